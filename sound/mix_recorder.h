// Records what would be heard: the process mix pulled in step with a rendered time span, written as a
// WAVE file (16-bit stereo PCM at the mix rate). Offline tools turn manual mixing on before any sound is
// made, so the mix advances only as they pull it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

class MixRecorder {
 public:
  // No output device is opened from now on; call before the first sound object or track is made.
  static void UseManualMixing();

  // Pulls the mix up to `seconds` after the start of the recording (nothing when that lies before what
  // has been pulled already).
  void AdvanceTo(double seconds);
  // Stereo frames recorded so far.
  std::size_t Frames() const { return samples_.size() / 2; }
  const std::vector<float>& Samples() const { return samples_; }
  // The recording as a RIFF WAVE image, and written to a file (false when it cannot be written).
  std::vector<std::uint8_t> WaveBytes() const;
  bool WriteWave(const std::filesystem::path& path) const;

 private:
  std::vector<float> samples_;
};
