// RIFF WAVE images of 16-bit PCM, as the mixer's recordings and the sound tests write them.
#pragma once

#include <cstdint>
#include <vector>

namespace audio {

// A whole RIFF WAVE file holding interleaved 16-bit samples; formatSize 16 or 18 writes that many bytes of
// format chunk (18 adds a zero cbSize).
std::vector<std::uint8_t> WaveFileBytes(const std::vector<std::int16_t>& pcm, int rate, int channels,
                                        int formatSize = 16);

}  // namespace audio
