#include "platform/audio/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>

#include "platform/audio/win_sync.h"

namespace audio {
namespace {

// How long a pulled mix waits for released threads before it goes on without them.
constexpr DWORD kSettleTimeoutMs = 5000;

}  // namespace

void Mixer::Add(Voice* voice) {
  std::lock_guard lock(mutex_);
  if (std::find(voices_.begin(), voices_.end(), voice) == voices_.end()) voices_.push_back(voice);
}

void Mixer::Remove(Voice* voice) {
  std::lock_guard lock(mutex_);
  voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void Mixer::Mix(float* out, int frames) {
  std::fill(out, out + frames * kMixChannels, 0.0f);
  {
    std::lock_guard lock(mutex_);
    for (Voice* voice : voices_) voice->Render(out, frames, rate_);
  }
  for (int i = 0; i < frames * kMixChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

std::vector<float> Mixer::Pull(int frames) {
  std::vector<float> out(static_cast<size_t>(std::max(frames, 0)) * kMixChannels);
  for (int done = 0; done < frames; done += kMixBlockFrames) {
    Mix(out.data() + static_cast<size_t>(done) * kMixChannels, std::min(kMixBlockFrames, frames - done));
    WaitForReleasedThreads(kSettleTimeoutMs);
  }
  return out;
}

Mixer& ProcessMixer() {
  static Mixer* const mixer = new Mixer;
  return *mixer;
}

namespace {

std::atomic<bool> g_manual{false};
std::mutex g_deviceMutex;
SDL_AudioDeviceID g_device = 0;
bool g_deviceTried = false;

void SDLCALL FillDevice(void*, Uint8* stream, int len) {
  const int frames = len / static_cast<int>(sizeof(float) * kMixChannels);
  ProcessMixer().Mix(reinterpret_cast<float*>(stream), frames);
}

SDL_AudioDeviceID OpenDevice() {
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = kMixChannels;
  want.samples = kMixBlockFrames;
  want.callback = FillDevice;
  return SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
}

// Closes the device at exit, so that no mix runs while the process's objects go away.
struct DeviceCloser {
  ~DeviceCloser() {
    std::lock_guard lock(g_deviceMutex);
    if (g_device != 0) SDL_CloseAudioDevice(g_device);
    g_device = 0;
  }
};

}  // namespace

void SetManualMixing(bool manual) { g_manual = manual; }
bool ManualMixing() { return g_manual; }

bool StartOutputDevice() {
  if (g_manual) return true;
  static DeviceCloser closer;
  std::lock_guard lock(g_deviceMutex);
  if (g_deviceTried) return g_device != 0;
  g_deviceTried = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) g_device = OpenDevice();
  if (g_device == 0) {
    // No usable sound card: SDL's dummy driver keeps the mix (and its notifications) running.
    SDL_AudioQuit();
    if (SDL_AudioInit("dummy") == 0) g_device = OpenDevice();
  }
  if (g_device != 0) SDL_PauseAudioDevice(g_device, 0);
  return g_device != 0;
}

}  // namespace audio
