// Sound scene objects: a slide's MP3 and WAVE sounds. Each is a description (volume, balance, the sound
// itself) whose time line decides when the sound plays, and a runtime object made from a prepared clone
// of it when the slide is prepared.
#pragma once

#include <cstdint>

#include "object_model/archive/archive.h"
#include "player/document/document.h"
#include "player/resources/resource_store.h"

struct IGraphBuilder;
struct IMediaControl;
struct IMediaSeeking;
struct IMediaEventEx;
struct IBasicAudio;
struct IBaseFilter;
struct IDirectSound8;
struct IDirectSoundBuffer8;
class SVI_Timing;

// The family's entry: the readers of "DS_MP3_Constructor" and "DS_WAV_Constructor", and the sound
// objects' output device made once the player's device exists.
extern const SceneFamily kSoundObjectsFamily;

// Base of the sound descriptions: volume and balance in percent and the length of the sound.
class DS_Sound_Ctrl : public DS_ABObj_Constructor {
 public:

  DS_Sound_Ctrl() = default;
  // Copies the description part, volume, pan and duration.
  DS_Sound_Ctrl(const DS_Sound_Ctrl& other);
  ~DS_Sound_Ctrl() override = default;

  // The "DS_Sound_Ctrl" block, header included, down to the description's base block; blocks older than
  // version 3 carry a legacy time line, converted into the description's time-line choice.
  void ReadCtrlBlock(DS_IOF_Archive& ar);

  // Shows the random time line exactly the sound's length, without fades. Always false.
  bool AdaptRandomTimeLine(SVI_Timing* timeLine, std::int32_t unused) override;
  // A prepared clone of this description plays; the description itself never does.
  DS_ABObj* CreateRenderObject() override;

  virtual void Prepare() = 0;
  virtual void StopSound() = 0;
  virtual void UpdateSound(float localTime) = 0;
  virtual DS_Sound_Ctrl* Clone() const = 0;

  // The state of the time line in force; hidden when there is none.
  std::int32_t TimeLineState() const;
  // Sets the description's three default times to 0, the sound's length, 0.
  void SetShowTimeFromDuration();

  MediaParamT<unsigned int> volume{100u};
  MediaParamT<unsigned int> pan{50u};
  std::int32_t duration = 0;  // hundredths of a second, set by Prepare
};

// A sound played through a music graph of its own, from a copy of the file in the temporary folder.
class DS_MP3_Constructor final : public DS_Sound_Ctrl {
 public:

  DS_MP3_Constructor() = default;
  ~DS_MP3_Constructor() override;
  DS_MP3_Constructor& operator=(const DS_MP3_Constructor&) = delete;

  // The block after its class name and version.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  void Prepare() override;
  void StopSound() override;
  void UpdateSound(float localTime) override;
  DS_Sound_Ctrl* Clone() const override;
  // Plays the source filter's "Output" pin from the start on the object's own graph.
  void StartSource(IBaseFilter* source);

  EmbeddedFile file;
  IGraphBuilder* graph = nullptr;
  IMediaControl* mediaControl = nullptr;
  IMediaSeeking* seeking = nullptr;
  IMediaEventEx* mediaEvents = nullptr;
  IBasicAudio* basicAudio = nullptr;
  IBaseFilter* sourceFilter = nullptr;
  // The copy this object made (its own, unique file; deleted with the object); empty until Prepare.
  svi_string tempPath;

 private:
  DS_MP3_Constructor(const DS_MP3_Constructor& other);
  void CreateGraph();
  void MakeTempCopy();
};

// A RIFF WAVE sound from the document's resource store, played by a buffer with volume and pan control.
class DS_WAV_Constructor final : public DS_Sound_Ctrl {
 public:

  DS_WAV_Constructor() = default;
  ~DS_WAV_Constructor() override;
  DS_WAV_Constructor& operator=(const DS_WAV_Constructor&) = delete;

  // The block after its class name and version.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // With a non-null argument (asked to play) the sound plays once from the start.
  void GetPreview(ObjectPreview& out, bool play) override;
  void Prepare() override;
  void StopSound() override;
  void UpdateSound(float localTime) override;
  DS_Sound_Ctrl* Clone() const override;
  // Makes the sound buffer from the link's stored WAVE bytes; false leaves the object silent.
  bool LoadWave();

  DS_FileLink3 link;
  IDirectSoundBuffer8* soundBuffer = nullptr;  // shared with clones through its reference count

 private:
  DS_WAV_Constructor(const DS_WAV_Constructor& other);
};

// The runtime object: steps its sound every frame while active.
class DS_Sound final : public DS_ABObj {
 public:
  explicit DS_Sound(DS_Sound_Ctrl* clone);

  // Disabling stops the sound; enabling starts nothing until the next update.
  void SetEnabled(bool enabled) override;
  void Update(float localTime) override;

  DS_Sound_Ctrl* sound;
  bool active = true;
};

// The one process-wide device of the WAVE sound objects. The player makes it before it prepares the
// first slide; LoadWave makes it on first use otherwise. Null when no output can run.
IDirectSound8* CreateSoundObjectDevice();
IDirectSound8* SoundObjectDevice();
// Released at exit; the player may release it earlier (buffers made on it keep playing).
void ReleaseSoundObjectDevice();

// Hundredths of a decibel for the graph: volume 100 -> 0, 0 -> -4000; pan 50 -> 0, 0 -> -4000, 100 -> 4000.
LONG GraphVolumeValue(std::int64_t volumePercent);
LONG GraphBalanceValue(std::int64_t panPercent);
// Hundredths of a decibel for a WAVE buffer: volume 0 -> -5000; pan 0 -> -5000, 100 -> 5000.
LONG BufferVolumeValue(std::int64_t volumePercent);
LONG BufferPanValue(std::int64_t panPercent);
// Hundredths of a second that `bytes` of sound last at `bytesPerSecond`, rounded to the nearest.
std::int32_t WaveDurationHundredths(std::uint32_t bytes, std::uint32_t bytesPerSecond);
