// Multimedia-file-shaped RIFF reading over a block of memory (the "MEM " I/O procedure), bounds-checked:
// every chunk size is clamped to the bytes that are really there.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/audio/dsound.h"
#include "platform/base/win_types.h"

using FOURCC = DWORD;
using MMRESULT = UINT;
struct MMIOFILE;
using HMMIO = MMIOFILE*;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
  return static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) |
         (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24);
}
inline constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
inline constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
inline constexpr FOURCC FOURCC_MEM = mmioFOURCC('M', 'E', 'M', ' ');

inline constexpr DWORD MMIO_READ = 0x0;
inline constexpr UINT MMIO_FINDCHUNK = 0x10;
inline constexpr UINT MMIO_FINDRIFF = 0x20;
inline constexpr UINT MMIO_FINDLIST = 0x40;
inline constexpr UINT MMIO_TOUPPER = 0x10;
inline constexpr int SEEK_SET_ = 0;  // mmioSeek origins, as the C library numbers them
inline constexpr int SEEK_CUR_ = 1;
inline constexpr int SEEK_END_ = 2;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;
inline constexpr MMRESULT MMIOERR_CANNOTREAD = 261;

struct MMIOINFO {
  DWORD dwFlags = 0;
  FOURCC fccIOProc = 0;
  void* pIOProc = nullptr;
  UINT wErrorRet = 0;
  void* htask = nullptr;
  LONG cchBuffer = 0;
  char* pchBuffer = nullptr;
  char* pchNext = nullptr;
  char* pchEndRead = nullptr;
  char* pchEndWrite = nullptr;
  LONG lBufOffset = 0;
  LONG lDiskOffset = 0;
  DWORD adwInfo[3] = {};
  DWORD dwReserved1 = 0;
  DWORD dwReserved2 = 0;
  HMMIO hmmio = nullptr;
};

struct MMCKINFO {
  FOURCC ckid = 0;
  DWORD cksize = 0;
  FOURCC fccType = 0;
  DWORD dwDataOffset = 0;
  DWORD dwFlags = 0;
};

// Opens a read-only view of info->pchBuffer (info->cchBuffer bytes) when fccIOProc is "MEM ".
// Files by name are not opened: the player reads WAVE data only from memory. nullptr on failure,
// with the reason in info->wErrorRet.
HMMIO mmioOpenW(LPWSTR fileName, MMIOINFO* info, DWORD flags);
MMRESULT mmioClose(HMMIO file, UINT flags);
// Reads up to `count` bytes; the count read (0 at the end), or -1 on error.
LONG mmioRead(HMMIO file, char* buffer, LONG count);
// The new offset, or -1 when it would leave the data.
LONG mmioSeek(HMMIO file, LONG offset, int origin);
// Finds the next chunk (within `parent` when given) and enters it: the read position is then its data.
MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags);
// Leaves a chunk entered by mmioDescend: the read position moves past its (padded) data.
MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT flags);
// The first four characters, padded with blanks ("fmt" gives "fmt ").
FOURCC mmioStringToFOURCCW(LPCWSTR text, UINT flags);

// A PCM WAVE image read from memory: its format and its sample bytes.
struct WaveData {
  WAVEFORMATEX format{};
  std::vector<BYTE> samples;
};

// Reads a RIFF "WAVE" image through the calls above: the "fmt " chunk by its own size (at least the
// 16 bytes of a PCM format; an 18-byte chunk brings cbSize), then the "data" chunk, clamped to the bytes
// present. Fails on any missing step and on a zero byte rate or block alignment.
bool ReadWaveFromMemory(const void* bytes, std::size_t size, WaveData& wave);
