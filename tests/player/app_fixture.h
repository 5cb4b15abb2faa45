// Helpers of the app tests: solid-colour images, project files written to a temporary folder, and running the
// player's programs.
#pragma once

#include <FLAC/stream_encoder.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/project_writer.h"

namespace app_test {

// A 24-bit BMP of one colour, or of two: the left half (r, g, b), the right half `right` (0xRRGGBB).
inline std::vector<std::uint8_t> SolidBmp(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                          long right = -1) {
  const int row = (w * 3 + 3) & ~3;
  const std::uint32_t size = 54 + static_cast<std::uint32_t>(row * h);
  std::vector<std::uint8_t> out(size, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  out[26] = 1;
  out[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &out[54 + static_cast<std::size_t>(y * row + x * 3)];
      const bool useRight = right >= 0 && x >= w / 2;
      p[0] = useRight ? static_cast<std::uint8_t>(right) : b;
      p[1] = useRight ? static_cast<std::uint8_t>(right >> 8) : g;
      p[2] = useRight ? static_cast<std::uint8_t>(right >> 16) : r;
    }
  return out;
}

// A slide showing a solid image, with a still camera.
inline SlideSpec SolidSlide(const char16_t* name, std::uint8_t r, std::uint8_t g, std::uint8_t b, float fadeIn,
                            float show, float fadeOut) {
  SlideSpec s;
  s.imageName = name;
  s.imageBytes = SolidBmp(64, 36, r, g, b);
  s.fadeIn = fadeIn;
  s.showTime = show;
  s.fadeOut = fadeOut;
  return s;
}

// A FLAC file of a stereo tone at 44.1 kHz.
inline bool WriteFlacTone(const std::filesystem::path& path, double seconds) {
  const unsigned rate = 44100;
  std::vector<FLAC__int32> pcm(static_cast<std::size_t>(seconds * rate) * 2);
  for (std::size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<FLAC__int32>(8000 * std::sin(static_cast<double>(i / 2) * 0.0627));
  FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
  FLAC__stream_encoder_set_channels(encoder, 2);
  FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
  FLAC__stream_encoder_set_sample_rate(encoder, rate);
  bool ok = FLAC__stream_encoder_init_file(encoder, path.string().c_str(), nullptr, nullptr) ==
            FLAC__STREAM_ENCODER_INIT_STATUS_OK;
  ok = ok && FLAC__stream_encoder_process_interleaved(encoder, pcm.data(), static_cast<unsigned>(pcm.size() / 2));
  ok = FLAC__stream_encoder_finish(encoder) && ok;
  FLAC__stream_encoder_delete(encoder);
  return ok;
}

// A fresh folder for one test's files.
inline std::filesystem::path TestFolder(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / ("app_test_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct RunResult {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs a command line and collects what it prints.
inline RunResult Run(const std::string& command) {
  RunResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace app_test
