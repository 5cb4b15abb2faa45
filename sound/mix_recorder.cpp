#include "sound/mix_recorder.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/audio/mixer.h"
#include "platform/audio/wave_file.h"

void MixRecorder::UseManualMixing() { audio::SetManualMixing(true); }

void MixRecorder::AdvanceTo(double seconds) {
  audio::Mixer& mixer = audio::ProcessMixer();
  const double target = std::floor(std::max(0.0, seconds) * mixer.Rate() + 0.5);
  // Bounded so that an absurd time cannot ask for an unbounded allocation (an hour at most per call).
  const double wanted = std::min(target - static_cast<double>(Frames()), 3600.0 * mixer.Rate());
  if (!(wanted >= 1.0)) return;
  const std::vector<float> mix = mixer.Pull(static_cast<int>(wanted));
  samples_.insert(samples_.end(), mix.begin(), mix.end());
}

std::vector<std::uint8_t> MixRecorder::WaveBytes() const {
  std::vector<std::int16_t> pcm;
  pcm.reserve(samples_.size());
  for (float s : samples_) {
    const float clamped = std::clamp(s, -1.0f, 1.0f);
    pcm.push_back(static_cast<std::int16_t>(std::lround(clamped * 32767.0f)));
  }
  return audio::WaveFileBytes(pcm, audio::ProcessMixer().Rate(), audio::kMixChannels);
}

bool MixRecorder::WriteWave(const std::filesystem::path& path) const {
  const std::vector<std::uint8_t> bytes = WaveBytes();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}
