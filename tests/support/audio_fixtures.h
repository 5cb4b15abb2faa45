// Sound fixtures made at test time: PCM tones, WAVE bytes, and FLAC, Ogg Vorbis and MP3 files encoded
// with libFLAC and FFmpeg's encoders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

struct IGraphBuilder;
struct IMediaEventEx;

namespace fixtures {

// A sine tone, interleaved, the same on every channel.
std::vector<std::int16_t> Tone(int rate, int channels, double seconds, double frequency = 440.0,
                               double amplitude = 0.5);
// A constant level on every sample (easy to recognise in a mix).
std::vector<std::int16_t> Level(int rate, int channels, double seconds, std::int16_t value);

// A RIFF WAVE image; formatSize 16 or 18 writes that many bytes of format chunk.
std::vector<std::uint8_t> WaveBytes(const std::vector<std::int16_t>& pcm, int rate, int channels, int formatSize = 16);

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
bool WriteFlac(const std::filesystem::path& path, const std::vector<std::int16_t>& pcm, int rate, int channels);
// Encodes with FFmpeg's encoder `encoder` ("libvorbis", "libmp3lame"); the container follows the extension.
bool WriteEncoded(const std::filesystem::path& path, const char* encoder, const std::vector<std::int16_t>& pcm,
                  int rate, int channels);

// The number of filters in a music graph.
int FilterCount(IGraphBuilder* graph);
// The next queued graph event's code (its parameters freed), or -1 when none is queued.
LONG TakeEvent(IMediaEventEx* events);

// A fresh folder under the system temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace fixtures
