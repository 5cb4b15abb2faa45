// DirectSound-shaped device and buffers. A secondary buffer is a voice of the process mixer: it
// resamples its 8- or 16-bit PCM to the mix rate, applies volume and pan, advances its play cursor
// and signals the notification events that the cursor passes.
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/audio/dsound.h"
#include "platform/audio/mixer.h"
#include "platform/audio/win_sync.h"

namespace {

bool IsBaseUnknown(REFIID riid) { return riid == IID_IUnknown; }

// What a buffer needs of its device: the cooperative level, which gates Play.
struct DeviceState {
  std::atomic<DWORD> level{0};
};

bool ValidPcm(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels >= 1 && f.nChannels <= 8 &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
         f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
         f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

// Hundredths of a decibel to a linear factor; -10000 is silence.
float Attenuation(LONG hundredths) {
  if (hundredths <= DSBVOLUME_MIN) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

class SoundBuffer final : public IDirectSoundBuffer8, public IDirectSoundNotify, public audio::Voice {
 public:
  SoundBuffer(std::shared_ptr<DeviceState> device, DWORD flags, const WAVEFORMATEX& format,
              std::shared_ptr<std::vector<BYTE>> data)
      : device_(std::move(device)), flags_(flags), format_(format), data_(std::move(data)) {
    if (!Primary()) audio::ProcessMixer().Add(this);
  }
  ~SoundBuffer() override = default;

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (IsBaseUnknown(riid) || riid == IID_IDirectSoundBuffer || riid == IID_IDirectSoundBuffer8) {
      *object = static_cast<IDirectSoundBuffer8*>(this);
    } else if (riid == IID_IDirectSoundNotify && (flags_ & DSBCAPS_CTRLPOSITIONNOTIFY) && !Primary()) {
      *object = static_cast<IDirectSoundNotify*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) {
      if (!Primary()) audio::ProcessMixer().Remove(this);
      delete this;
    }
    return left;
  }

  HRESULT GetCaps(DSBCAPS* caps) override {
    if (caps == nullptr || caps->dwSize < sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
    caps->dwFlags = flags_ | DSBCAPS_LOCSOFTWARE;
    caps->dwBufferBytes = Size();
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
  }

  HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override {
    std::lock_guard lock(mutex_);
    const DWORD play = Primary() ? 0 : frame_ * format_.nBlockAlign;
    if (playCursor != nullptr) *playCursor = play;
    if (writeCursor != nullptr) {
      // The mixer reads about ten milliseconds ahead of what is heard.
      const DWORD lead = (format_.nSamplesPerSec / 100) * format_.nBlockAlign;
      *writeCursor = Size() == 0 ? 0 : (play + lead) % Size();
    }
    return DS_OK;
  }

  HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten) override {
    const DWORD size = sizeof(WAVEFORMATEX);
    if (format == nullptr) {
      if (sizeWritten == nullptr) return DSERR_INVALIDPARAM;
      *sizeWritten = size;
      return DS_OK;
    }
    std::lock_guard lock(mutex_);
    const DWORD n = sizeAllocated < size ? sizeAllocated : size;
    std::memcpy(format, &format_, n);
    if (sizeWritten != nullptr) *sizeWritten = n;
    return DS_OK;
  }

  HRESULT GetVolume(LONG* volume) override {
    if (volume == nullptr) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard lock(mutex_);
    *volume = volume_;
    return DS_OK;
  }
  HRESULT GetPan(LONG* pan) override {
    if (pan == nullptr) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard lock(mutex_);
    *pan = pan_;
    return DS_OK;
  }
  HRESULT GetFrequency(DWORD* frequency) override {
    if (frequency == nullptr) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard lock(mutex_);
    *frequency = frequency_;
    return DS_OK;
  }

  HRESULT GetStatus(DWORD* status) override {
    if (status == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard lock(mutex_);
    *status = playing_ ? (DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0)) : 0;
    return DS_OK;
  }

  HRESULT Lock(DWORD offset, DWORD bytes, void** audioPtr1, DWORD* audioBytes1, void** audioPtr2,
               DWORD* audioBytes2, DWORD flags) override {
    if (audioPtr1 == nullptr || audioBytes1 == nullptr) return DSERR_INVALIDPARAM;
    *audioPtr1 = nullptr;
    *audioBytes1 = 0;
    if (audioPtr2 != nullptr) *audioPtr2 = nullptr;
    if (audioBytes2 != nullptr) *audioBytes2 = 0;
    if (Primary()) return DSERR_PRIOLEVELNEEDED;
    const DWORD size = Size();
    if (flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    if (bytes == 0 || bytes > size || offset >= size) return DSERR_INVALIDPARAM;
    BYTE* base = data_->data();
    const DWORD first = bytes < size - offset ? bytes : size - offset;
    *audioPtr1 = base + offset;
    *audioBytes1 = first;
    if (first < bytes && audioPtr2 != nullptr && audioBytes2 != nullptr) {
      *audioPtr2 = base;
      *audioBytes2 = bytes - first;
    }
    return DS_OK;
  }

  HRESULT Unlock(void* audioPtr1, DWORD audioBytes1, void* audioPtr2, DWORD audioBytes2) override {
    if (Primary()) return DSERR_INVALIDCALL;
    if (!InBuffer(audioPtr1, audioBytes1) || (audioPtr2 != nullptr && !InBuffer(audioPtr2, audioBytes2)))
      return DSERR_INVALIDPARAM;
    return DS_OK;
  }

  HRESULT Play(DWORD, DWORD, DWORD flags) override {
    if (device_->level.load() == 0) return DSERR_PRIOLEVELNEEDED;
    std::lock_guard lock(mutex_);
    playing_ = true;
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
  }

  HRESULT SetCurrentPosition(DWORD position) override {
    if (Primary()) return DSERR_INVALIDCALL;
    if (position >= Size()) return DSERR_INVALIDPARAM;
    std::lock_guard lock(mutex_);
    frame_ = position / format_.nBlockAlign;
    fraction_ = 0.0;
    return DS_OK;
  }

  HRESULT SetFormat(const WAVEFORMATEX* format) override {
    if (!Primary()) return DSERR_INVALIDCALL;
    if (device_->level.load() < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    if (format == nullptr || !ValidPcm(*format)) return DSERR_BADFORMAT;
    std::lock_guard lock(mutex_);
    format_ = *format;
    format_.cbSize = 0;
    return DS_OK;
  }

  HRESULT SetVolume(LONG volume) override {
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard lock(mutex_);
    volume_ = volume;
    return DS_OK;
  }

  HRESULT SetPan(LONG pan) override {
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    std::lock_guard lock(mutex_);
    pan_ = pan;
    return DS_OK;
  }

  HRESULT SetFrequency(DWORD frequency) override {
    if (!(flags_ & DSBCAPS_CTRLFREQUENCY) || Primary()) return DSERR_CONTROLUNAVAIL;
    if (frequency == 0) frequency = format_.nSamplesPerSec;
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard lock(mutex_);
    frequency_ = frequency;
    return DS_OK;
  }

  HRESULT Stop() override {
    std::lock_guard lock(mutex_);
    if (playing_) SignalStop();
    playing_ = false;
    return DS_OK;
  }

  HRESULT Restore() override { return DS_OK; }

  HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* notifies) override {
    if (count > 0 && notifies == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard lock(mutex_);
    if (playing_) return DSERR_INVALIDCALL;
    std::vector<DSBPOSITIONNOTIFY> list;
    for (DWORD i = 0; i < count; ++i) {
      const DSBPOSITIONNOTIFY& n = notifies[i];
      if (n.hEventNotify == nullptr || (n.dwOffset >= Size() && n.dwOffset != DSBPN_OFFSETSTOP))
        return DSERR_INVALIDPARAM;
      list.push_back(n);
    }
    notifies_ = std::move(list);
    return DS_OK;
  }

  void Render(float* out, int frames, int rate) override {
    std::lock_guard lock(mutex_);
    if (!playing_ || rate <= 0) return;
    const DWORD total = Size() / format_.nBlockAlign;
    const float gain = Attenuation(volume_);
    const float left = gain * (pan_ > 0 ? Attenuation(-pan_) : 1.0f);
    const float right = gain * (pan_ < 0 ? Attenuation(pan_) : 1.0f);
    const double step = static_cast<double>(frequency_) / rate;
    for (int i = 0; i < frames && playing_; ++i) {
      DWORD next = frame_ + 1;
      if (next >= total) next = looping_ ? 0 : frame_;
      float l0, r0, l1, r1;
      ReadFrame(frame_, l0, r0);
      ReadFrame(next, l1, r1);
      const float t = static_cast<float>(fraction_);
      out[2 * i] += left * (l0 + (l1 - l0) * t);
      out[2 * i + 1] += right * (r0 + (r1 - r0) * t);
      fraction_ += step;
      while (fraction_ >= 1.0 && playing_) {
        fraction_ -= 1.0;
        ConsumeFrame(total);
      }
    }
  }

 private:
  bool Primary() const { return (flags_ & DSBCAPS_PRIMARYBUFFER) != 0; }
  DWORD Size() const { return static_cast<DWORD>(data_->size()); }
  bool InBuffer(const void* p, DWORD n) const {
    const BYTE* b = data_->data();
    const BYTE* q = static_cast<const BYTE*>(p);
    return q >= b && q <= b + data_->size() && n <= static_cast<DWORD>(b + data_->size() - q);
  }

  void ReadFrame(DWORD frame, float& l, float& r) const {
    const BYTE* p = data_->data() + static_cast<size_t>(frame) * format_.nBlockAlign;
    auto sample = [&](int channel) -> float {
      if (format_.wBitsPerSample == 8) return (static_cast<int>(p[channel]) - 128) / 128.0f;
      const auto v = static_cast<std::int16_t>(p[2 * channel] | (p[2 * channel + 1] << 8));
      return v / 32768.0f;
    };
    l = sample(0);
    r = format_.nChannels > 1 ? sample(1) : l;
  }

  // The play cursor moves past one frame: the events of the offsets inside it fire.
  void ConsumeFrame(DWORD total) {
    for (const DSBPOSITIONNOTIFY& n : notifies_)
      if (n.dwOffset != DSBPN_OFFSETSTOP && n.dwOffset / format_.nBlockAlign == frame_) SetEvent(n.hEventNotify);
    if (++frame_ < total) return;
    frame_ = 0;
    if (!looping_) {
      playing_ = false;
      fraction_ = 0.0;
      SignalStop();
    }
  }

  void SignalStop() {
    for (const DSBPOSITIONNOTIFY& n : notifies_)
      if (n.dwOffset == DSBPN_OFFSETSTOP) SetEvent(n.hEventNotify);
  }

  std::atomic<ULONG> refs_{1};
  std::shared_ptr<DeviceState> device_;
  const DWORD flags_;
  WAVEFORMATEX format_;
  std::shared_ptr<std::vector<BYTE>> data_;
  std::mutex mutex_;
  bool playing_ = false;
  bool looping_ = false;
  DWORD frame_ = 0;
  double fraction_ = 0.0;
  LONG volume_ = 0;
  LONG pan_ = 0;
  DWORD frequency_ = format_.nSamplesPerSec;
  std::vector<DSBPOSITIONNOTIFY> notifies_;

  friend class SoundDevice;
};

class SoundDevice final : public IDirectSound8 {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!IsBaseUnknown(riid) && riid != IID_IDirectSound8) return E_NOINTERFACE;
    *object = static_cast<IDirectSound8*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) override {
    if (buffer == nullptr) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer != nullptr) return DSERR_NOAGGREGATION;
    if (desc == nullptr) return DSERR_INVALIDPARAM;
    // 20: the first version of the description; 36: a 32-bit program's; and this build's own size.
    if (desc->dwSize != 20 && desc->dwSize != kDSBufferDescSize32 && desc->dwSize != sizeof(DSBUFFERDESC))
      return DSERR_INVALIDPARAM;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
      WAVEFORMATEX mix{WAVE_FORMAT_PCM, 2, audio::kMixRate, audio::kMixRate * 4, 4, 16, 0};
      return Make(desc->dwFlags, mix, 0, buffer);
    }
    if (desc->lpwfxFormat == nullptr) return DSERR_INVALIDPARAM;
    const WAVEFORMATEX& format = *desc->lpwfxFormat;
    if (!ValidPcm(format)) return DSERR_BADFORMAT;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    const DWORD bytes = desc->dwBufferBytes - desc->dwBufferBytes % format.nBlockAlign;
    if (bytes == 0) return DSERR_INVALIDPARAM;
    WAVEFORMATEX kept = format;
    kept.cbSize = 0;
    return Make(desc->dwFlags, kept, bytes, buffer);
  }

  HRESULT SetCooperativeLevel(HWND, DWORD level) override {
    // Any window is accepted, even none: the music may start before the player's window is shown.
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    state_->level = level;
    return DS_OK;
  }

  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override {
    if (original == nullptr || duplicate == nullptr) return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    auto* source = static_cast<SoundBuffer*>(static_cast<IDirectSoundBuffer8*>(original));
    if (source->Primary()) return DSERR_INVALIDCALL;
    auto* copy = new (std::nothrow) SoundBuffer(state_, source->flags_, source->format_, source->data_);
    if (copy == nullptr) return DSERR_OUTOFMEMORY;
    *duplicate = copy;
    return DS_OK;
  }

 private:
  HRESULT Make(DWORD flags, const WAVEFORMATEX& format, DWORD bytes, IDirectSoundBuffer** buffer) {
    std::shared_ptr<std::vector<BYTE>> data;
    try {
      data = std::make_shared<std::vector<BYTE>>(bytes, static_cast<BYTE>(format.wBitsPerSample == 8 ? 0x80 : 0));
    } catch (const std::bad_alloc&) {
      return DSERR_OUTOFMEMORY;
    }
    auto* made = new (std::nothrow) SoundBuffer(state_, flags, format, std::move(data));
    if (made == nullptr) return DSERR_OUTOFMEMORY;
    *buffer = made;
    return DS_OK;
  }

  std::atomic<ULONG> refs_{1};
  std::shared_ptr<DeviceState> state_ = std::make_shared<DeviceState>();
};

}  // namespace

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** sound, IUnknown* outer) {
  if (sound == nullptr) return DSERR_INVALIDPARAM;
  *sound = nullptr;
  if (outer != nullptr) return DSERR_NOAGGREGATION;
  if (device != nullptr && !(*device == GUID{})) return DSERR_NODRIVER;
  if (!audio::StartOutputDevice()) return DSERR_NODRIVER;
  auto* made = new (std::nothrow) SoundDevice;
  if (made == nullptr) return DSERR_OUTOFMEMORY;
  *sound = made;
  return DS_OK;
}
