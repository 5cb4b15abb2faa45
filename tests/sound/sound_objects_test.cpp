// Sound scene objects: their stored blocks (with the legacy time line), the volume and pan values, and
// what the mix holds as their time lines show and hide them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "object_model/timing/smart_timing.h"
#include "object_model/timing/time_lines.h"
#include "platform/audio/dshow.h"
#include "platform/audio/dsound.h"
#include "platform/audio/mixer.h"
#include "player/resources/resource_cache.h"
#include "player/resources/resource_store.h"
#include "platform/audio/mmio.h"
#include "sound/mix_recorder.h"
#include "sound/objects/sound_objects.h"
#include "sound/temp_files.h"
#include "platform/base/process_temp.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/archive_writer.h"
#include "tests/win/pe_resources_builder.h"

namespace {

constexpr int kRate = audio::kMixRate;

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The largest left-channel magnitude of the next `seconds` of the mix.
float Peak(double seconds) {
  const std::vector<float> mix = audio::ProcessMixer().Pull(static_cast<int>(seconds * kRate));
  float peak = 0.0f;
  for (std::size_t i = 0; i < mix.size(); i += 2) peak = std::max(peak, std::abs(mix[i]));
  return peak;
}

// A description's base block of version 1 (name only: a continuous time line).
void WritePlainBase(ArchiveWriter& w) { w.Class(u"DS_ABObj_Constructor", 1).WString(u"sound"); }

// A base block of version 4 whose stored time line is random (hidden 1 to 2 s, shown 3 to 4 s).
void WriteRandomBase(ArchiveWriter& w) {
  w.Class(u"DS_ABObj_Constructor", 4).WString(u"sound").U32(100);
  w.Class(u"SVI_RenderObjData", 2).Guid(GUID{0x11, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}});
  w.Class(u"SVI_SmartTiming", 1).I32(kKindRandom).I32(0).I32(0);
  w.Class(u"SVI_RandomTimeLine", 1).U32(100).U32(200).U32(300).U32(400).U32(0).U32(0).Class(u"SVI_Timing", 1);
  w.U32(1);
}

void WriteCtrl(ArchiveWriter& w, std::int32_t version, std::uint32_t volume, std::uint32_t pan, std::int32_t legacyKind,
               std::uint32_t first, std::uint32_t second, bool randomBase) {
  w.Class(u"DS_Sound_Ctrl", version).U32(volume).U32(pan);
  if (version < 3) w.I32(legacyKind).U32(first).U32(second);
  if (randomBase)
    WriteRandomBase(w);
  else
    WritePlainBase(w);
}

// The sound blocks are read through the readers the start-up registers.
class SoundObjects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterSceneFamilies(); }
};

TEST_F(SoundObjects, ReadsBlocksAndConvertsTheLegacyTimeLine) {
  struct Case {
    const char* what;
    std::int32_t version;
    std::int32_t legacyKind;
    bool randomBase;
    int kind;
    std::uint32_t hiddenMin, hiddenMax;  // of the random line in force; 0 when continuous
  } cases[] = {
      {"current block keeps the stored line", 3, 0, true, kKindRandom, 100, 200},
      {"legacy random", 2, 1, false, kKindRandom, 300, 700},
      {"legacy continuous", 2, 0, true, kKindContinuous, 0, 0},
      {"legacy manual keeps the base's line", 1, 2, true, kKindManual, 100, 200},
  };
  for (const Case& c : cases) {
    for (bool wav : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (wav ? " (wav)" : " (mp3)"));
      ArchiveWriter w;
      if (wav)
        w.Class(u"DS_WAV_Constructor", 1).WString(u"sounds.dll").U32(7).I32(0);
      else
        w.Class(u"DS_MP3_Constructor", 1).Embedded({1, 2, 3}, u"C:\\music\\a.mp3");
      WriteCtrl(w, c.version, 80, 20, c.legacyKind, 3, 7, c.randomBase);
      MemoryArchive in(w);
      std::unique_ptr<DS_ABObj_Constructor> read = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
      auto* sound = dynamic_cast<DS_Sound_Ctrl*>(read.get());
      ASSERT_NE(sound, nullptr);
      EXPECT_EQ(in.Remaining(), 0u);
      EXPECT_EQ(sound->volume.value, 80u);
      EXPECT_EQ(sound->pan.value, 20u);
      EXPECT_EQ(sound->timing.Kind(), c.kind);
      auto* random = dynamic_cast<SVI_RandomTimeLine*>(sound->CurrentTimeLine());
      if (c.hiddenMax == 0) {
        EXPECT_NE(dynamic_cast<SVI_ContinuesTimeLine*>(sound->CurrentTimeLine()), nullptr);
      } else {
        ASSERT_NE(random, nullptr);
        EXPECT_EQ(random->params.hiddenMin.value, c.hiddenMin);
        EXPECT_EQ(random->params.hiddenMax.value, c.hiddenMax);
      }
      if (auto* w3 = dynamic_cast<DS_WAV_Constructor*>(sound)) {
        EXPECT_EQ(w3->link.name, u"sounds.dll");
        EXPECT_EQ(w3->link.id, 7);
        // Set before reading: a stored time-line choice brings its own flags (0 here).
        EXPECT_EQ(w3->timing.flags & 1, c.randomBase ? 0 : 1);
        EXPECT_EQ(w3->extra, 1);
      } else {
        auto* m = dynamic_cast<DS_MP3_Constructor*>(sound);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->file.name, u"C:\\music\\a.mp3");
        EXPECT_EQ(m->file.size, 3u);
      }
    }
  }
}

// A block cut anywhere gives no object while its header is incomplete, and otherwise an object holding
// exactly the fields that were there in full, with the defaults for the rest and a time line in force.
TEST_F(SoundObjects, TruncatedBlocksReadWithoutFault) {
  ArchiveWriter full;
  full.Class(u"DS_MP3_Constructor", 1);
  const std::size_t headerEnd = full.Size();
  full.Embedded({1, 2, 3, 4}, u"a.mp3");
  const std::size_t fileEnd = full.Size();
  full.Class(u"DS_Sound_Ctrl", 2);
  const std::size_t volumeEnd = full.Size() + 4, panEnd = full.Size() + 8;
  full = ArchiveWriter();
  full.Class(u"DS_MP3_Constructor", 1).Embedded({1, 2, 3, 4}, u"a.mp3");
  WriteCtrl(full, 2, 30, 70, 1, 3, 7, true);
  for (std::size_t keep = 0; keep <= full.Size(); ++keep) {
    SCOPED_TRACE(keep);
    std::vector<std::uint8_t> bytes(full.Bytes().begin(), full.Bytes().begin() + static_cast<long>(keep));
    MemoryArchive in(std::move(bytes));
    std::unique_ptr<DS_ABObj_Constructor> read = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
    EXPECT_EQ(in.Remaining(), 0u);
    if (keep < headerEnd - 4) {  // the class name is cut: no reader found
      EXPECT_EQ(read, nullptr);
      continue;
    }
    auto* sound = dynamic_cast<DS_MP3_Constructor*>(read.get());
    ASSERT_NE(sound, nullptr);
    if (keep >= fileEnd) {
      EXPECT_EQ(sound->file.size, 4u);
      EXPECT_EQ(sound->file.name, u"a.mp3");
    } else if (keep < headerEnd + 4) {
      EXPECT_EQ(sound->file.size, 0u);
    }
    EXPECT_EQ(sound->volume.value, keep >= volumeEnd ? 30u : 100u);
    EXPECT_EQ(sound->pan.value, keep >= panEnd ? 70u : 50u);
    EXPECT_NE(sound->CurrentTimeLine(), nullptr);
    if (keep == full.Size()) {
      auto* random = dynamic_cast<SVI_RandomTimeLine*>(sound->CurrentTimeLine());
      ASSERT_NE(random, nullptr);
      EXPECT_EQ(random->params.hiddenMin.value, 300u);
      EXPECT_EQ(random->params.hiddenMax.value, 700u);
    }
  }
}

TEST_F(SoundObjects, VolumePanAndDurationValues) {
  struct Case {
    LONG got, want;
  } cases[] = {
      {GraphVolumeValue(100), 0},    {GraphVolumeValue(50), -2000},   {GraphVolumeValue(0), -4000},
      {GraphBalanceValue(50), 0},    {GraphBalanceValue(0), -4000},   {GraphBalanceValue(100), 4000},
      {BufferVolumeValue(100), 0},   {BufferVolumeValue(0), -5000},   {BufferPanValue(50), 0},
      {BufferPanValue(0), -5000},    {BufferPanValue(100), 5000},
      // An odd stored percentage stays within the calls' range instead of overflowing.
      {GraphVolumeValue(0xFFFFFFFFll), 10000}, {BufferPanValue(0xFFFFFFFFll), 10000},
      {WaveDurationHundredths(88200, 44100), 200}, {WaveDurationHundredths(100, 44100), 0},
      {WaveDurationHundredths(66150, 44100), 150}, {WaveDurationHundredths(100, 0), 0},
      // A long sound does not wrap around in hundredths.
      {WaveDurationHundredths(441000000, 44100), 1000000},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST_F(SoundObjects, AdaptRandomTimeLineShowsTheWholeSoundWithoutFades) {
  DS_WAV_Constructor d;
  d.duration = 250;
  SVI_RandomTimeLine random;
  SVI_ContinuesTimeLine continuous;
  EXPECT_FALSE(d.AdaptRandomTimeLine(&random, 0));
  EXPECT_FALSE(d.AdaptRandomTimeLine(&continuous, 0));
  EXPECT_FALSE(d.AdaptRandomTimeLine(nullptr, 0));
  EXPECT_EQ(random.params.shownMin.value, 250u);
  EXPECT_EQ(random.params.shownMax.value, 250u);
  EXPECT_EQ(random.params.fadeIn.value, 0u);
  EXPECT_EQ(random.params.fadeOut.value, 0u);
  EXPECT_FLOAT_EQ(random.params.fadeIn.scaled, 0.0f);
}

// ---- WAVE objects ----

// A resource store made current, holding WAVE bytes under a file link.
class WavSoundTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentDocResManager(store_.get()); }
  void TearDown() override { SetCurrentDocResManager(nullptr); }

  // A description whose link names `bytes` in the store (none: nothing stored).
  std::unique_ptr<DS_WAV_Constructor> Describe(const std::vector<std::uint8_t>* bytes, int kind = kKindContinuous,
                                               unsigned volume = 100, unsigned pan = 50) {
    auto d = std::make_unique<DS_WAV_Constructor>();
    d->link = DS_FileLink3(u"C:\\sounds\\beep.wav", ++nextId_);
    d->timing.value = kind;
    d->volume.value = volume;
    d->pan.value = pan;
    if (bytes != nullptr) {
      StoredResource record;
      record.name = d->link.name;
      record.SetData(bytes->data(), static_cast<DWORD>(bytes->size()));
      store_->StoredRecords(d->link).push_back(std::move(record));
    }
    return d;
  }

  static DS_Sound* Make(DS_WAV_Constructor& d) { return static_cast<DS_Sound*>(d.CreateRenderObject()); }
  static void Show(DS_Sound& s, std::int32_t state) {
    s.sound->CurrentTimeLine()->state = state;
    s.Update(0.0f);
  }

  std::unique_ptr<DS_DocResManager> store_ = std::make_unique<DS_DocResManager>();
  std::int64_t nextId_ = 0;
};

TEST_F(WavSoundTest, PreparedCloneIsHeardOnTheProcessWideDevice) {
  // No device exists yet: preparing makes it, so the sound is heard.
  ReleaseSoundObjectDevice();
  const auto bytes = fixtures::WaveBytes(fixtures::Level(kRate, 2, 2.0, 16384), kRate, 2, 18);
  auto description = Describe(&bytes);
  std::unique_ptr<DS_Sound> sound(Make(*description));
  auto& clone = static_cast<DS_WAV_Constructor&>(*sound->sound);
  ASSERT_NE(clone.soundBuffer, nullptr);
  EXPECT_NE(SoundObjectDevice(), nullptr);
  EXPECT_EQ(description->soundBuffer, nullptr);  // the description itself is never prepared
  EXPECT_EQ(clone.duration, 200);
  EXPECT_FLOAT_EQ(clone.timing.defaultShown, 2.0f);
  EXPECT_EQ(clone.timing.defaultFadeIn, 0.0f);
  EXPECT_EQ(clone.timing.flags & 0xE, 0xE);

  EXPECT_EQ(Peak(0.1), 0.0f);  // idle until the first update
  Show(*sound, kStateShown);
  EXPECT_NEAR(Peak(0.1), 0.5f, 0.01f);
  sound->SetEnabled(false);
  EXPECT_EQ(Peak(0.1), 0.0f);
}

TEST_F(WavSoundTest, LoopingFollowsTheTimeLineKind) {
  const auto bytes = fixtures::WaveBytes(fixtures::Level(kRate, 1, 0.2, 16384), kRate, 1);
  struct Case {
    int kind;
    bool loops;
  } cases[] = {{kKindContinuous, true}, {kKindRandom, false}, {kKindManual, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto description = Describe(&bytes, c.kind);
    std::unique_ptr<DS_Sound> sound(Make(*description));
    Show(*sound, kStateShown);
    Peak(0.15);
    Show(*sound, kStateHidden);
    // Hiding stops a looping sound; a sound playing once finishes.
    EXPECT_EQ(Peak(0.04) > 0.4f, !c.loops);
    Peak(0.1);
    // Past the end: only the looping sound, had it not been stopped, would still be heard.
    EXPECT_EQ(Peak(0.1), 0.0f);
    // Shown again, both start from the beginning.
    Show(*sound, kStateShown);
    EXPECT_NEAR(Peak(0.1), 0.5f, 0.01f);
  }
}

TEST_F(WavSoundTest, VolumeAndPanReachTheBuffer) {
  const auto bytes = fixtures::WaveBytes(fixtures::Level(kRate, 1, 0.2, 1000), kRate, 1);
  struct Case {
    unsigned volume, pan;
    LONG wantVolume, wantPan;
  } cases[] = {{100, 50, 0, 0}, {0, 0, -5000, -5000}, {60, 100, -2000, 5000}};
  for (const Case& c : cases) {
    auto description = Describe(&bytes, kKindContinuous, c.volume, c.pan);
    std::unique_ptr<DS_Sound> sound(Make(*description));
    auto& clone = static_cast<DS_WAV_Constructor&>(*sound->sound);
    ASSERT_NE(clone.soundBuffer, nullptr);
    LONG v = 1, p = 1;
    clone.soundBuffer->GetVolume(&v);
    clone.soundBuffer->GetPan(&p);
    EXPECT_EQ(v, c.wantVolume);
    EXPECT_EQ(p, c.wantPan);
  }
}

TEST_F(WavSoundTest, MissingOrBadDataLeavesTheObjectSilent) {
  auto wave = fixtures::WaveBytes(fixtures::Level(kRate, 1, 1.0, 1000), kRate, 1);
  std::vector<std::uint8_t> truncated(wave.begin(), wave.begin() + 44 + 4410 * 2);  // data chunk cut short
  std::vector<std::uint8_t> noise = {'R', 'I', 'F', 'F', 1, 2, 3};
  std::vector<std::uint8_t> zeroRate = wave;
  std::fill(zeroRate.begin() + 24, zeroRate.begin() + 32, 0);  // sample and byte rate
  struct Case {
    const char* what;
    const std::vector<std::uint8_t>* bytes;
    bool heard;
    std::int32_t duration;
  } cases[] = {
      {"nothing stored", nullptr, false, 0},
      {"not a WAVE", &noise, false, 0},
      {"zero byte rate", &zeroRate, false, 0},
      {"truncated data chunk plays what is there", &truncated, true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto description = Describe(c.bytes);
    std::unique_ptr<DS_Sound> sound(Make(*description));
    auto& clone = static_cast<DS_WAV_Constructor&>(*sound->sound);
    EXPECT_EQ(clone.soundBuffer != nullptr, c.heard);
    EXPECT_EQ(clone.duration, c.duration);
    Show(*sound, kStateShown);
    sound->SetEnabled(false);
  }
  // Without a current store nothing is looked up.
  SetCurrentDocResManager(nullptr);
  auto description = Describe(&wave);
  std::unique_ptr<DS_Sound> sound(Make(*description));
  EXPECT_EQ(static_cast<DS_WAV_Constructor&>(*sound->sound).soundBuffer, nullptr);
}

TEST_F(WavSoundTest, ModuleResourcesAreFetchedOnce) {
  const auto bytes = fixtures::WaveBytes(fixtures::Level(kRate, 1, 0.5, 1000), kRate, 1);
  fixtures::TempDir dir;
  SetResourceModuleFolder(dir.Path().string() + "/");
  const std::uint16_t kRcData = 10;
  ASSERT_TRUE(fixtures::WriteFile(dir / "soundobj_sounds.dll", pe_test::BuildPe({{u"", kRcData, 9, bytes}})));
  struct Case {
    const char16_t* module;
    bool heard;
  } cases[] = {{u"soundobj_sounds.dll", true}, {u"soundobj_missing.DLL", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.heard));
    DS_WAV_Constructor d;
    d.link = DS_FileLink3(c.module, 9);
    std::unique_ptr<DS_Sound> sound(static_cast<DS_Sound*>(d.CreateRenderObject()));
    EXPECT_EQ(static_cast<DS_WAV_Constructor&>(*sound->sound).soundBuffer != nullptr, c.heard);
    EXPECT_EQ(static_cast<DS_WAV_Constructor&>(*sound->sound).duration, c.heard ? 50 : 0);
    // The record made for the module stays in the store, with or without bytes.
    EXPECT_EQ(store_->StoredRecords(d.link).size(), 1u);
  }
  SetResourceModuleFolder("");
}

TEST_F(WavSoundTest, PreviewPlaysOnceAndClonesShareTheBuffer) {
  const auto bytes = fixtures::WaveBytes(fixtures::Level(kRate, 1, 0.1, 16384), kRate, 1);
  auto description = Describe(&bytes);
  ObjectPreview preview;
  description->GetPreview(preview, false);
  EXPECT_EQ(description->soundBuffer, nullptr);
  description->GetPreview(preview, true);
  ASSERT_NE(description->soundBuffer, nullptr);
  EXPECT_FLOAT_EQ(preview.scale, 1.0f);
  EXPECT_NEAR(Peak(0.05), 0.5f, 0.01f);
  Peak(0.1);
  EXPECT_EQ(Peak(0.1), 0.0f);  // once, no loop
  std::unique_ptr<DS_Sound> sound(Make(*description));
  EXPECT_EQ(static_cast<DS_WAV_Constructor&>(*sound->sound).soundBuffer, description->soundBuffer);
  description.reset();  // the clone keeps its reference
  Show(*sound, kStateShown);
  EXPECT_NEAR(Peak(0.05), 0.5f, 0.01f);
}

TEST_F(WavSoundTest, RecorderWritesWhatIsHeardOverATimeSpan) {
  const auto bytes = fixtures::WaveBytes(fixtures::Level(kRate, 2, 1.0, 16384), kRate, 2);
  auto description = Describe(&bytes, kKindContinuous, 100, 100);  // panned right
  std::unique_ptr<DS_Sound> sound(Make(*description));
  fixtures::TempDir dir;
  MixRecorder recorder;
  recorder.AdvanceTo(0.1);
  Show(*sound, kStateShown);
  recorder.AdvanceTo(0.3);
  recorder.AdvanceTo(0.2);  // time going back pulls nothing
  recorder.AdvanceTo(-1.0);
  ASSERT_EQ(recorder.Frames(), static_cast<std::size_t>(0.3 * kRate));
  ASSERT_TRUE(recorder.WriteWave(dir / "mix.wav"));
  EXPECT_FALSE(recorder.WriteWave(dir / "missing-folder" / "mix.wav"));

  const auto written = ReadAll(dir / "mix.wav");
  WaveData wave;
  ASSERT_TRUE(ReadWaveFromMemory(written.data(), written.size(), wave));
  EXPECT_EQ(wave.format.nChannels, 2);
  EXPECT_EQ(wave.format.nSamplesPerSec, static_cast<DWORD>(kRate));
  EXPECT_EQ(wave.format.wBitsPerSample, 16);
  ASSERT_EQ(wave.samples.size(), recorder.Frames() * 4);
  auto sample = [&](std::size_t frame, int channel) {
    std::int16_t v;
    std::memcpy(&v, &wave.samples[(frame * 2 + channel) * 2], 2);
    return v;
  };
  EXPECT_EQ(sample(kRate / 20, 0), 0);  // before the object was shown
  EXPECT_EQ(sample(kRate / 20, 1), 0);
  EXPECT_NEAR(sample(kRate / 4, 0), 52, 2);  // panned right: the left side 50 dB down
  EXPECT_NEAR(sample(kRate / 4, 1), 16384, 200);
}

// ---- MP3 objects ----

class Mp3SoundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterSceneFamilies();
    dir_ = new fixtures::TempDir;
    ASSERT_TRUE(fixtures::WriteEncoded(*dir_ / "tone.mp3", "libmp3lame", fixtures::Tone(kRate, 2, 2.9, 440, 0.5),
                                       kRate, 2));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::filesystem::path Tone() { return *dir_ / "tone.mp3"; }

  static DS_Sound* Make(DS_MP3_Constructor& d) { return static_cast<DS_Sound*>(d.CreateRenderObject()); }
  static DS_MP3_Constructor& Clone(DS_Sound& s) { return static_cast<DS_MP3_Constructor&>(*s.sound); }
  static void Show(DS_Sound& s, std::int32_t state) {
    s.sound->CurrentTimeLine()->state = state;
    s.Update(0.0f);
  }

  static fixtures::TempDir* dir_;
};
fixtures::TempDir* Mp3SoundTest::dir_ = nullptr;

TEST_F(Mp3SoundTest, PlaysWhileShownFromItsOwnCopy) {
  DS_MP3_Constructor description;
  const auto bytes = ReadAll(Tone());
  description.file.SetData(bytes.data(), static_cast<DWORD>(bytes.size()));
  description.file.name = u"C:\\My Music\\tone.mp3";
  std::unique_ptr<DS_Sound> sound(Make(description));
  DS_MP3_Constructor& clone = Clone(*sound);
  EXPECT_TRUE(description.tempPath.empty());  // the description is never prepared
  ASSERT_FALSE(clone.tempPath.empty());
  EXPECT_TRUE(std::filesystem::exists(NativeFromWide(clone.tempPath)));
  EXPECT_EQ(clone.duration, 200);  // whole seconds of 2.9
  EXPECT_FLOAT_EQ(clone.timing.defaultShown, 2.0f);

  EXPECT_EQ(Peak(0.2), 0.0f);  // stopped after preparing
  Show(*sound, kStateShown);
  EXPECT_NEAR(Peak(0.3), 0.5f, 0.06f);
  Show(*sound, kStateFadingOut);  // fades leave it playing
  EXPECT_GT(Peak(0.2), 0.4f);
  Show(*sound, kStateHidden);
  EXPECT_EQ(Peak(0.2), 0.0f);
  // Shown again after its end: it stops there and starts again from the beginning.
  Show(*sound, kStateShown);
  Peak(3.2);
  Show(*sound, kStateShown);
  EXPECT_EQ(Peak(0.1), 0.0f);
  Show(*sound, kStateShown);
  EXPECT_NEAR(Peak(0.3), 0.5f, 0.06f);

  // Volume and balance reach the graph at every start.
  clone.volume.value = 0;
  clone.pan.value = 100;
  Show(*sound, kStateHidden);
  Show(*sound, kStateShown);
  LONG v = 0, b = 0;
  clone.basicAudio->get_Volume(&v);
  clone.basicAudio->get_Balance(&b);
  EXPECT_EQ(v, -4000);
  EXPECT_EQ(b, 4000);
}

TEST_F(Mp3SoundTest, EveryCloneHasItsOwnTemporaryFile) {
  // A stored object naming a file on disk (no bytes carried): the file is copied, readable by this user alone,
  // into the process's private folder; the source is never deleted.
  ArchiveWriter w;
  w.Class(u"DS_MP3_Constructor", 1).Embedded({}, WideFromNative(Tone()));
  WriteCtrl(w, 3, 80, 20, 0, 3, 7, true);
  MemoryArchive in(w);
  std::unique_ptr<DS_ABObj_Constructor> read = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  auto* description = dynamic_cast<DS_MP3_Constructor*>(read.get());
  ASSERT_NE(description, nullptr);
  auto first = std::unique_ptr<DS_Sound>(Make(*description));
  auto second = std::unique_ptr<DS_Sound>(Make(*description));
  const auto a = NativeFromWide(Clone(*first).tempPath);
  const auto b = NativeFromWide(Clone(*second).tempPath);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  EXPECT_NE(a, Tone());
  EXPECT_EQ(a.parent_path(), std::filesystem::path(ProcessTempFolder()));
  EXPECT_EQ(a.extension(), ".mp3");
  EXPECT_EQ(ReadAll(a), ReadAll(Tone()));
  for (const auto& [path, mode] : {std::pair{a, 0600u}, std::pair{b, 0600u}, std::pair{a.parent_path(), 0700u}}) {
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_mode & 07777, mode) << path;
    EXPECT_EQ(info.st_uid, ::geteuid()) << path;
  }
  first.reset();
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_TRUE(std::filesystem::exists(b));
  second.reset();
  EXPECT_FALSE(std::filesystem::exists(b));
  EXPECT_TRUE(std::filesystem::exists(Tone()));
}

TEST_F(Mp3SoundTest, UnplayableFileStaysSilent) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    svi_string path;
  } cases[] = {
      {"missing file", {}, u"C:\\nowhere\\gone.mp3"},
      {"no path at all", {}, u""},
      {"not audio", std::vector<std::uint8_t>(4000, 0x5A), u"C:\\x\\noise.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_MP3_Constructor description;
    if (!c.bytes.empty()) description.file.SetData(c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    description.file.name = c.path;
    std::unique_ptr<DS_Sound> sound(Make(description));
    EXPECT_EQ(Clone(*sound).duration, 0);
    Show(*sound, kStateShown);
    EXPECT_EQ(Peak(0.1), 0.0f);
    Show(*sound, kStateHidden);
  }
}

}  // namespace
