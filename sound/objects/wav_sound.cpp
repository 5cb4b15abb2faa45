// The WAVE sound object: RIFF WAVE bytes from the document's resource store, played by a buffer with
// volume and pan control on the sound objects' device.
#include <algorithm>
#include <cstring>

#include "object_model/timing/timing.h"
#include "platform/audio/dsound.h"
#include "platform/base/com_ref.h"
#include "platform/audio/mmio.h"
#include "player/resources/resource_store.h"
#include "sound/objects/sound_objects.h"

namespace {

constexpr std::int32_t kFlagLoaded = 0x1;
constexpr std::int32_t kFlagsPrepared = 0xE;  // bits 1, 2 and 3
constexpr DWORD kWaveBufferFlags = DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;

// The stored records of a link in the current store, created empty when missing; null without a store.
std::vector<StoredResource>* FindStoredResources(const DS_FileLink3& link) {
  DS_DocResManager* store = CurrentDocStore();
  return store != nullptr ? &store->StoredRecords(link) : nullptr;
}

}  // namespace

DS_WAV_Constructor::DS_WAV_Constructor(const DS_WAV_Constructor& other)
    : DS_Sound_Ctrl(other), link(other.link), soundBuffer(other.soundBuffer) {
  if (soundBuffer != nullptr) soundBuffer->AddRef();
}

DS_WAV_Constructor::~DS_WAV_Constructor() { SafeRelease(soundBuffer); }

void DS_WAV_Constructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  timing.flags |= kFlagLoaded;
  extra = 1;
  ReadFileLink(ar, link);
  ReadCtrlBlock(ar);
}

DS_Sound_Ctrl* DS_WAV_Constructor::Clone() const { return new DS_WAV_Constructor(*this); }

bool DS_WAV_Constructor::LoadWave() {
  std::vector<StoredResource>* records = FindStoredResources(link);
  if (records == nullptr) return false;
  if (records->empty() && GetLinkExtension(link.name) == u".dll") {
    records->push_back(MakeModuleRecord(link));
    LoadStoredResourceFromModule(records->back());
  }
  if (records->empty() || records->front().data == nullptr || records->front().size == 0) return false;
  const StoredResource& record = records->front();

  WaveData wave;
  if (!ReadWaveFromMemory(record.data.get(), record.size, wave)) return false;
  const auto size = static_cast<DWORD>(wave.samples.size());
  duration = WaveDurationHundredths(size, wave.format.nAvgBytesPerSec);
  SetShowTimeFromDuration();

  // The device is made before the slides are prepared; made here if the player has not.
  IDirectSound8* device = SoundObjectDevice();
  if (device == nullptr) device = CreateSoundObjectDevice();
  if (device == nullptr) return false;
  DSBUFFERDESC desc{};
  desc.dwSize = kDSBufferDescSize32;
  desc.dwFlags = kWaveBufferFlags;
  desc.dwBufferBytes = size;
  desc.lpwfxFormat = &wave.format;
  IDirectSoundBuffer* made = nullptr;
  if (FAILED(device->CreateSoundBuffer(&desc, &made, nullptr)) || made == nullptr) return false;
  SafeRelease(soundBuffer);
  if (FAILED(made->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&soundBuffer)))) {
    soundBuffer = nullptr;
    made->Release();
    return false;
  }
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (SUCCEEDED(soundBuffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER))) {
    std::memcpy(p1, wave.samples.data(), std::min<DWORD>(n1, size));
    soundBuffer->Unlock(p1, n1, p2, n2);
  }
  made->Release();
  return true;
}

void DS_WAV_Constructor::Prepare() {
  if (soundBuffer == nullptr) LoadWave();
  if (soundBuffer != nullptr) {
    soundBuffer->SetVolume(BufferVolumeValue(volume.value));
    soundBuffer->SetPan(BufferPanValue(pan.value));
  }
  timing.flags |= kFlagsPrepared;
}

void DS_WAV_Constructor::UpdateSound(float) {
  if (soundBuffer == nullptr) return;
  DWORD status = 0;
  if (FAILED(soundBuffer->GetStatus(&status))) return;
  const std::int32_t state = TimeLineState();
  if (status & DSBSTATUS_PLAYING) {
    // A sound playing once is left to finish even when hidden.
    if (state == kStateHidden && (status & DSBSTATUS_LOOPING)) soundBuffer->Stop();
  } else if (state == kStateShown) {
    if (SUCCEEDED(soundBuffer->SetCurrentPosition(0)))
      soundBuffer->Play(0, 0, timing.Kind() == kKindContinuous ? DSBPLAY_LOOPING : 0);
  }
}

void DS_WAV_Constructor::StopSound() {
  if (soundBuffer != nullptr) soundBuffer->Stop();
}

void DS_WAV_Constructor::GetPreview(ObjectPreview& out, bool play) {
  if (play) {
    if (soundBuffer == nullptr) LoadWave();
    if (soundBuffer != nullptr && SUCCEEDED(soundBuffer->SetCurrentPosition(0))) soundBuffer->Play(0, 0, 0);
  }
  DS_Sound_Ctrl::GetPreview(out, play);
}
