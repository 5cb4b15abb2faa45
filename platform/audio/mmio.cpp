#include "platform/audio/mmio.h"

#include <algorithm>
#include <cstring>
#include <new>

struct MMIOFILE {
  const BYTE* data = nullptr;
  DWORD size = 0;
  DWORD position = 0;
};

namespace {

bool ReadDword(HMMIO f, DWORD& value) {
  if (f->size - f->position < 4) return false;
  const BYTE* p = f->data + f->position;
  value = static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
          (static_cast<DWORD>(p[3]) << 24);
  f->position += 4;
  return true;
}

}  // namespace

HMMIO mmioOpenW(LPWSTR, MMIOINFO* info, DWORD flags) {
  if (info == nullptr) return nullptr;
  if (info->fccIOProc != FOURCC_MEM || (flags & 0x3) != MMIO_READ || info->cchBuffer < 0 ||
      (info->pchBuffer == nullptr && info->cchBuffer > 0)) {
    info->wErrorRet = MMSYSERR_INVALPARAM;
    return nullptr;
  }
  auto* f = new (std::nothrow) MMIOFILE;
  if (f == nullptr) {
    info->wErrorRet = MMSYSERR_INVALPARAM;
    return nullptr;
  }
  f->data = reinterpret_cast<const BYTE*>(info->pchBuffer);
  f->size = static_cast<DWORD>(info->cchBuffer);
  info->wErrorRet = MMSYSERR_NOERROR;
  info->hmmio = f;
  return f;
}

MMRESULT mmioClose(HMMIO file, UINT) {
  if (file == nullptr) return MMSYSERR_INVALPARAM;
  delete file;
  return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO file, char* buffer, LONG count) {
  if (file == nullptr || count < 0 || (buffer == nullptr && count > 0)) return -1;
  const DWORD n = std::min<DWORD>(static_cast<DWORD>(count), file->size - file->position);
  if (n > 0) std::memcpy(buffer, file->data + file->position, n);
  file->position += n;
  return static_cast<LONG>(n);
}

LONG mmioSeek(HMMIO file, LONG offset, int origin) {
  if (file == nullptr) return -1;
  std::int64_t base = 0;
  if (origin == SEEK_CUR_) base = file->position;
  else if (origin == SEEK_END_) base = file->size;
  else if (origin != SEEK_SET_) return -1;
  const std::int64_t target = base + offset;
  if (target < 0 || target > file->size) return -1;
  file->position = static_cast<DWORD>(target);
  return static_cast<LONG>(target);
}

MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags) {
  if (file == nullptr || chunk == nullptr) return MMSYSERR_INVALPARAM;
  // The search stays inside the parent's data, which itself never runs past the end of the bytes.
  DWORD end = file->size;
  if (parent != nullptr) {
    const DWORD parentData = parent->dwDataOffset;
    if (parentData > file->size) return MMIOERR_CHUNKNOTFOUND;
    end = parentData + std::min(parent->cksize, file->size - parentData);
  }
  const FOURCC wantedId = chunk->ckid;
  const FOURCC wantedType = chunk->fccType;
  while (file->position < end && end - file->position >= 8) {
    const DWORD start = file->position;
    MMCKINFO found{};
    ReadDword(file, found.ckid);
    ReadDword(file, found.cksize);
    const bool hasType = found.ckid == FOURCC_RIFF || found.ckid == FOURCC_LIST;
    if (hasType && !ReadDword(file, found.fccType)) break;
    found.dwDataOffset = start + 8;
    // A size that runs past the bytes present is clamped to them.
    found.cksize = std::min(found.cksize, end - found.dwDataOffset);
    bool match = false;
    if (flags & MMIO_FINDRIFF) match = found.ckid == FOURCC_RIFF && found.fccType == wantedType;
    else if (flags & MMIO_FINDLIST) match = found.ckid == FOURCC_LIST && found.fccType == wantedType;
    else if (flags & MMIO_FINDCHUNK) match = found.ckid == wantedId;
    else match = true;
    if (match) {
      *chunk = found;
      return MMSYSERR_NOERROR;
    }
    // Skip the chunk and its pad byte; a clamped chunk reaches the end and ends the search.
    const std::uint64_t next = static_cast<std::uint64_t>(found.dwDataOffset) + found.cksize + (found.cksize & 1);
    if (next > end) break;
    file->position = static_cast<DWORD>(next);
  }
  file->position = std::min(file->position, file->size);
  return MMIOERR_CHUNKNOTFOUND;
}

MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT) {
  if (file == nullptr || chunk == nullptr) return MMSYSERR_INVALPARAM;
  const std::uint64_t next = static_cast<std::uint64_t>(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
  file->position = static_cast<DWORD>(std::min<std::uint64_t>(next, file->size));
  return MMSYSERR_NOERROR;
}

FOURCC mmioStringToFOURCCW(LPCWSTR text, UINT flags) {
  char c[4] = {' ', ' ', ' ', ' '};
  for (int i = 0; i < 4 && text != nullptr && text[i] != 0; ++i) {
    char16_t ch = text[i];
    if ((flags & MMIO_TOUPPER) && ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
    c[i] = static_cast<char>(ch & 0xFF);
  }
  return mmioFOURCC(c[0], c[1], c[2], c[3]);
}

bool ReadWaveFromMemory(const void* bytes, std::size_t size, WaveData& wave) {
  if (bytes == nullptr || size == 0 || size > 0x7FFFFFFF) return false;
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = static_cast<char*>(const_cast<void*>(bytes));
  info.cchBuffer = static_cast<LONG>(size);
  HMMIO file = mmioOpenW(nullptr, &info, MMIO_READ);
  if (file == nullptr) return false;
  struct Closer {
    HMMIO f;
    ~Closer() { mmioClose(f, 0); }
  } closer{file};

  MMCKINFO riff{};
  riff.fccType = mmioStringToFOURCCW(u"WAVE", 0);
  if (mmioSeek(file, 0, SEEK_SET_) != 0 || mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
    return false;
  MMCKINFO fmt{};
  fmt.ckid = mmioStringToFOURCCW(u"fmt", 0);
  if (mmioDescend(file, &fmt, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return false;
  // The format chunk is read by its own size: 16 bytes for plain PCM, 18 with cbSize, more is ignored.
  if (fmt.cksize < 16) return false;
  BYTE raw[18] = {};
  const LONG want = static_cast<LONG>(std::min<DWORD>(fmt.cksize, sizeof raw));
  if (mmioRead(file, reinterpret_cast<char*>(raw), want) != want) return false;
  WAVEFORMATEX& f = wave.format;
  f = WAVEFORMATEX{};
  auto u16 = [&](int at) { return static_cast<WORD>(raw[at] | (raw[at + 1] << 8)); };
  auto u32 = [&](int at) { return static_cast<DWORD>(u16(at) | (static_cast<DWORD>(u16(at + 2)) << 16)); };
  f.wFormatTag = u16(0);
  f.nChannels = u16(2);
  f.nSamplesPerSec = u32(4);
  f.nAvgBytesPerSec = u32(8);
  f.nBlockAlign = u16(12);
  f.wBitsPerSample = u16(14);
  f.cbSize = want >= 18 ? u16(16) : 0;
  // Durations divide by the byte rate, and frames by the block alignment.
  if (f.nAvgBytesPerSec == 0 || f.nBlockAlign == 0) return false;

  MMCKINFO data{};
  data.ckid = mmioStringToFOURCCW(u"data", 0);
  if (mmioSeek(file, 0, SEEK_SET_) != 0 || mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR ||
      mmioDescend(file, &data, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
    return false;
  try {
    wave.samples.assign(data.cksize, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const LONG got = mmioRead(file, reinterpret_cast<char*>(wave.samples.data()), static_cast<LONG>(data.cksize));
  if (got < 0) return false;
  wave.samples.resize(static_cast<size_t>(got));
  return true;
}
