#include "sound/mix_recorder.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/audio/mixer.h"

namespace {

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

}  // namespace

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
  const auto rate = static_cast<std::uint32_t>(audio::ProcessMixer().Rate());
  const std::uint32_t channels = audio::kMixChannels;
  const auto dataBytes = static_cast<std::uint32_t>(samples_.size() * 2);
  std::vector<std::uint8_t> b;
  b.reserve(44 + dataBytes);
  PutTag(b, "RIFF");
  Put32(b, 36 + dataBytes);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * channels * 2);
  Put16(b, channels * 2);
  Put16(b, 16);
  PutTag(b, "data");
  Put32(b, dataBytes);
  for (float s : samples_) {
    const float clamped = std::clamp(s, -1.0f, 1.0f);
    Put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767.0f))));
  }
  return b;
}

bool MixRecorder::WriteWave(const std::filesystem::path& path) const {
  const std::vector<std::uint8_t> bytes = WaveBytes();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}
