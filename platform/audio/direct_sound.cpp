// DirectSound-shaped device and buffers. A secondary buffer is a voice of the process mixer: it
// resamples its 8- or 16-bit PCM to the mix rate (band-limited), applies volume and pan, advances its
// play cursor and signals the notification events that the cursor passes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/audio/dsound.h"
#include "platform/audio/mixer.h"
#include "platform/audio/resampler.h"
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
    Rewind();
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
    Rewind();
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
    const float gain = Attenuation(volume_);
    const float left = gain * (pan_ > 0 ? Attenuation(-pan_) : 1.0f);
    const float right = gain * (pan_ < 0 ? Attenuation(pan_) : 1.0f);
    Produce(frames, rate);
    const int ready = static_cast<int>(std::min<std::size_t>(heard_.size() / 2, static_cast<std::size_t>(frames)));
    for (int i = 0; i < ready; ++i) {
      out[2 * i] += left * heard_[2 * i];
      out[2 * i + 1] += right * heard_[2 * i + 1];
    }
    heard_.erase(heard_.begin(), heard_.begin() + 2 * ready);
    if (ended_ && heard_.empty()) {
      // A one-shot buffer stops once the last of its sound has been heard.
      playing_ = false;
      Rewind();
      SignalStop();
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
    r = format_.nChannels > 1 ? sample(1) : l;  // a mono buffer plays at its own level on both sides
  }

  // Fills heard_ with at least `frames` frames at the mix rate, or with all that is left of a one-shot
  // buffer. Data at another rate goes through a band-limited resampler, which reads a little ahead.
  void Produce(int frames, int rate) {
    const bool direct = frequency_ == static_cast<DWORD>(rate);
    if (!direct && !resampler_.Configure(static_cast<int>(frequency_), rate)) return;
    // Bounded, so that a converter that gives nothing cannot hold the mixing thread.
    for (int step = 0; step < 64 && !ended_ && heard_.size() / 2 < static_cast<std::size_t>(frames); ++step) {
      const double missing = static_cast<double>(frames) - static_cast<double>(heard_.size() / 2);
      const int wanted = direct ? static_cast<int>(missing)
                                : static_cast<int>(std::min(std::ceil(missing * frequency_ / rate) + 16.0, 4096.0));
      std::vector<float>& into = direct ? heard_ : input_;
      if (!direct) input_.clear();
      const int read = ReadInput(wanted, into);
      if (!direct) resampler_.Convert(input_.data(), read, heard_);
      if (read < wanted) {
        ended_ = true;
        if (!direct) resampler_.Convert(nullptr, 0, heard_);
      }
    }
  }

  // Appends up to `frames` frames from the play cursor, which moves on; fewer when a one-shot buffer
  // plays its last frame.
  int ReadInput(int frames, std::vector<float>& into) {
    const DWORD total = Size() / format_.nBlockAlign;
    for (int i = 0; i < frames; ++i) {
      float l, r;
      ReadFrame(frame_, l, r);
      into.push_back(l);
      into.push_back(r);
      if (!ConsumeFrame(total)) return i + 1;
    }
    return frames;
  }

  // The play cursor moves past one frame: the events of the offsets inside it fire. False when that was
  // the last frame of a one-shot buffer.
  bool ConsumeFrame(DWORD total) {
    for (const DSBPOSITIONNOTIFY& n : notifies_)
      if (n.dwOffset != DSBPN_OFFSETSTOP && n.dwOffset / format_.nBlockAlign == frame_) SetEvent(n.hEventNotify);
    if (++frame_ < total) return true;
    frame_ = 0;
    return looping_;
  }

  // Forgets the sound read ahead of the play cursor, as after a stop or a jump.
  void Rewind() {
    heard_.clear();
    ended_ = false;
    resampler_.Reset();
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
  bool ended_ = false;        // a one-shot buffer has read its last frame; what is read ahead still plays
  std::vector<float> heard_;  // stereo frames at the mix rate, read ahead of what has been mixed
  std::vector<float> input_;  // stereo frames at the buffer's rate, on their way to the resampler
  audio::StereoResampler resampler_;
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
