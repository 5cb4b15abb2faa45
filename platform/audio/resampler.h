// Band-limited rate conversion of interleaved stereo floats, through libswresample. Used by the
// DirectSound-shaped buffers, whose data may be at any rate while the mix runs at one.
#pragma once

#include <vector>

struct SwrContext;

namespace audio {

class StereoResampler {
 public:
  StereoResampler() = default;
  ~StereoResampler();
  StereoResampler(const StereoResampler&) = delete;
  StereoResampler& operator=(const StereoResampler&) = delete;

  // Converts from `inRate` to `outRate` from now on; the held samples are dropped when the rates change.
  // False when no converter can be made.
  bool Configure(int inRate, int outRate);
  // Converts `frames` input frames and appends what comes out to `out`. With no input (`frames` 0) the
  // samples still held inside the filter come out: the tail of a sound that has ended.
  void Convert(const float* in, int frames, std::vector<float>& out);
  // Drops what the filter holds, as after a jump in the input.
  void Reset();
  bool Matches(int inRate, int outRate) const { return context_ != nullptr && inRate == inRate_ && outRate == outRate_; }

 private:
  SwrContext* context_ = nullptr;
  int inRate_ = 0;
  int outRate_ = 0;
};

}  // namespace audio
