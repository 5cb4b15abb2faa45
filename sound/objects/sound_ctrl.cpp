// The sound description base, the runtime sound object and the sound device of the WAVE objects.
#include <algorithm>
#include <memory>

#include "object_model/timing/timing.h"
#include "platform/audio/dsound.h"
#include "platform/win/windows.h"
#include "sound/objects/sound_objects.h"

namespace {

// Hundredths of a decibel kept within what the platform's calls take, so that an odd stored percentage
// cannot overflow the conversion; positive volumes stay positive and are refused by the calls.
LONG ClampHundredths(double value) { return static_cast<LONG>(std::clamp(value, -10000.0, 10000.0)); }

// Sets a stored duration "with notification": assigned and the listeners told even when equal.
void SetNotified(MediaParamT<unsigned int>& param, unsigned int value) {
  param.value = value;
  param.NotifyControls(nullptr);
}

}  // namespace

LONG GraphVolumeValue(std::int64_t volumePercent) {
  return ClampHundredths(static_cast<double>(static_cast<float>((volumePercent - 100) * 100) * 0.4));
}
LONG GraphBalanceValue(std::int64_t panPercent) {
  return ClampHundredths(static_cast<double>(static_cast<float>((panPercent - 50) * 200) * 0.4));
}
LONG BufferVolumeValue(std::int64_t volumePercent) {
  return ClampHundredths(static_cast<double>((volumePercent - 100) * 50));
}
LONG BufferPanValue(std::int64_t panPercent) { return ClampHundredths(static_cast<double>((panPercent - 50) * 100)); }

std::int32_t WaveDurationHundredths(std::uint32_t bytes, std::uint32_t bytesPerSecond) {
  if (bytesPerSecond == 0) return 0;
  // 64-bit product: a long sound must not wrap around.
  const float value = static_cast<float>(static_cast<std::uint64_t>(bytes) * 100) / static_cast<float>(bytesPerSecond);
  return static_cast<std::int32_t>(value + 0.5f);
}

// ---- the sound device ----

namespace {

struct SoundDeviceHolder {
  ~SoundDeviceHolder() { Release(); }
  void Release() {
    if (device != nullptr) device->Release();
    device = nullptr;
  }
  IDirectSound8* device = nullptr;
};

SoundDeviceHolder& DeviceHolder() {
  static SoundDeviceHolder holder;
  return holder;
}

}  // namespace

IDirectSound8* CreateSoundObjectDevice() {
  SoundDeviceHolder& holder = DeviceHolder();
  if (holder.device != nullptr) return holder.device;
  IDirectSound8* device = nullptr;
  if (FAILED(DirectSoundCreate8(nullptr, &device, nullptr)) || device == nullptr) {
    if (device != nullptr) device->Release();
    return nullptr;
  }
  if (FAILED(device->SetCooperativeLevel(GetForegroundWindow(), DSSCL_PRIORITY))) {
    device->Release();
    return nullptr;
  }
  holder.device = device;
  return device;
}

IDirectSound8* SoundObjectDevice() { return DeviceHolder().device; }

void ReleaseSoundObjectDevice() { DeviceHolder().Release(); }

// ---- DS_Sound_Ctrl ----

DS_Sound_Ctrl::DS_Sound_Ctrl(const DS_Sound_Ctrl& other)
    : DS_ABObj_Constructor(other), volume(other.volume), pan(other.pan), duration(other.duration) {}

void DS_Sound_Ctrl::ReadCtrlBlock(DS_IOF_Archive& ar) {
  const std::uint32_t version = ar.ReadBaseHeader();
  ar.ReadUInt32(volume.value);
  ar.ReadUInt32(pan.value);
  std::int32_t legacyKind = 0;
  std::uint32_t first = 0, second = 0;
  if (version < 3) {
    ar.ReadInt32(legacyKind);
    ar.ReadUInt32(first);
    ar.ReadUInt32(second);
  }
  DS_ABObj_Constructor::Read(ar, ar.ReadBaseHeader());
  if (version >= 3) return;
  timing.value = legacyKind;
  if (legacyKind == kKindContinuous) {
    timing.SetTimeLine(new SVI_ContinuesTimeLine());
  } else if (legacyKind == kKindRandom) {
    std::unique_ptr<SVI_Timing> made(CreateTimingByName(u"SVI_RandomTimeLine"));
    if (auto* random = dynamic_cast<SVI_RandomTimeLine*>(made.get())) {
      SetNotified(random->params.hiddenMin, first * 100u);
      SetNotified(random->params.hiddenMax, second * 100u);
      timing.SetTimeLine(made.release());
    }
  }
}

bool DS_Sound_Ctrl::AdaptRandomTimeLine(SVI_Timing* timeLine, std::int32_t) {
  if (auto* random = dynamic_cast<SVI_RandomTimeLine*>(timeLine)) {
    SetNotified(random->params.shownMax, static_cast<unsigned int>(duration));
    SetNotified(random->params.shownMin, random->params.shownMax.value);
    random->params.fadeOut.Set(0);
    random->params.fadeIn.Set(0);
  }
  return false;
}

DS_ABObj* DS_Sound_Ctrl::CreateRenderObject() {
  DS_Sound_Ctrl* clone = Clone();
  auto* object = new DS_Sound(clone);
  clone->Prepare();
  return object;
}

std::int32_t DS_Sound_Ctrl::TimeLineState() const {
  SVI_Timing* line = CurrentTimeLine();
  return line != nullptr ? line->GetState() : kStateHidden;
}

void DS_Sound_Ctrl::SetShowTimeFromDuration() {
  timing.defaultFadeIn = 0.0f;
  timing.defaultShown = static_cast<float>(duration) * 0.01f;
  timing.defaultFadeOut = 0.0f;
}

// ---- DS_Sound ----

DS_Sound::DS_Sound(DS_Sound_Ctrl* clone) : DS_ABObj(clone), sound(clone) {}

void DS_Sound::SetEnabled(bool enabled) {
  if (!enabled && sound != nullptr) sound->StopSound();
  active = enabled;
}

void DS_Sound::Update(float localTime) {
  if (active && sound != nullptr) sound->UpdateSound(localTime);
}
