// The process-wide mixer and its output device.
// Every playing sound (DirectSound-shaped buffers, music graphs) is a voice that the mixer pulls from.
// The output device is SDL's (its dummy driver when there is no sound card); with manual mixing no
// device is opened and the caller pulls the mix itself, which is how tests and offline tools hear.
#pragma once

#include <mutex>
#include <vector>

namespace audio {

inline constexpr int kMixRate = 44100;
inline constexpr int kMixChannels = 2;
// Frames per block of the output device, and of a pulled mix.
inline constexpr int kMixBlockFrames = 1024;

// A source of sound for the mixer. Render runs on the mixing thread.
class Voice {
 public:
  virtual ~Voice() = default;
  // Adds `frames` stereo frames at `rate` into `out` (interleaved left, right).
  virtual void Render(float* out, int frames, int rate) = 0;
};

class Mixer {
 public:
  explicit Mixer(int rate = kMixRate) : rate_(rate) {}
  int Rate() const { return rate_; }
  void Add(Voice* voice);
  // After Remove returns the voice is never rendered again, so its owner may destroy it.
  void Remove(Voice* voice);
  // Writes `frames` stereo frames: the sum of every voice, clamped to [-1, 1].
  void Mix(float* out, int frames);
  // Mixes `frames` frames and hands them back (tests and offline rendering). The mix goes block by block
  // as a device would take it; after each block the threads its notifications released have done their
  // work, so whatever they change (a refilled buffer, a track's end) lands at the same mix position on
  // every run.
  std::vector<float> Pull(int frames);

 private:
  int rate_;
  std::mutex mutex_;
  std::vector<Voice*> voices_;
};

// The process-wide mixer. It is never destroyed, so sounds released during exit can still leave it.
Mixer& ProcessMixer();

// With manual mixing on, no output device is opened: the mix advances only when someone pulls it.
// Set it before the first sound object is made.
void SetManualMixing(bool manual);
bool ManualMixing();

// Opens the output device once (SDL, falling back to its dummy driver); true when the mix runs,
// which it always does under manual mixing.
bool StartOutputDevice();

}  // namespace audio
