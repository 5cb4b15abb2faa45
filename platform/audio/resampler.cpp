#include "platform/audio/resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace audio {

StereoResampler::~StereoResampler() { swr_free(&context_); }

bool StereoResampler::Configure(int inRate, int outRate) {
  if (Matches(inRate, outRate)) return true;
  swr_free(&context_);
  inRate_ = inRate;
  outRate_ = outRate;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (swr_alloc_set_opts2(&context_, &stereo, AV_SAMPLE_FMT_FLT, outRate, &stereo, AV_SAMPLE_FMT_FLT, inRate, 0,
                          nullptr) < 0 ||
      swr_init(context_) < 0) {
    swr_free(&context_);
    return false;
  }
  return true;
}

void StereoResampler::Convert(const float* in, int frames, std::vector<float>& out) {
  if (context_ == nullptr || frames < 0) return;
  const int room = swr_get_out_samples(context_, frames);
  if (room <= 0) return;
  const std::size_t old = out.size();
  out.resize(old + static_cast<std::size_t>(room) * 2);
  auto* target = reinterpret_cast<uint8_t*>(out.data() + old);
  const auto* source = reinterpret_cast<const uint8_t*>(in);
  const int made = swr_convert(context_, &target, room, frames > 0 ? &source : nullptr, frames);
  out.resize(old + static_cast<std::size_t>(made > 0 ? made : 0) * 2);
}

void StereoResampler::Reset() {
  if (context_ == nullptr) return;
  swr_close(context_);
  if (swr_init(context_) < 0) swr_free(&context_);
}

}  // namespace audio
