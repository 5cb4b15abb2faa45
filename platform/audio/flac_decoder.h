// FLAC decoding by file name, interleaved 16-bit frames: the small open/read/close interface the music
// worker uses, backed by libFLAC.
#pragma once

#include <cstdint>

struct FlacDecoderState;

struct drflac {
  std::uint32_t sampleRate = 0;
  std::uint8_t channels = 0;
  std::uint64_t totalPCMFrameCount = 0;  // 0 when the stream does not say
  FlacDecoderState* state = nullptr;
};

// Opens a FLAC file (UTF-8 path); nullptr when it is missing or not FLAC. Allocation callbacks are not
// supported and must be nullptr.
drflac* drflac_open_file(const char* path, const void* allocationCallbacks);
// Decodes up to `frames` frames into `out` (frames × channels samples); the number decoded, 0 at the end
// of the stream or on a decoding error.
std::uint64_t drflac_read_pcm_frames_s16(drflac* flac, std::uint64_t frames, std::int16_t* out);
void drflac_close(drflac* flac);
