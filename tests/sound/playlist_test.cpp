// A project's play list of an Ogg, a FLAC and an MP3 track, carried inside the project: every track is
// extracted, then they play in order, each starting when the last reports its end, and the list wraps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "platform/audio/dshow.h"
#include "platform/audio/mixer.h"
#include "sound/audio_file.h"
#include "sound/music_output.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/archive_writer.h"

namespace {

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

float Peak(double seconds) {
  std::vector<float> mix = audio::ProcessMixer().Pull(static_cast<int>(seconds * audio::kMixRate));
  float peak = 0.0f;
  for (size_t i = 0; i < mix.size(); i += 2) peak = std::max(peak, std::abs(mix[i]));
  return peak;
}

TEST(PlayList, OggFlacAndMp3TracksPlayInOrderAndWrap) {
  const int rate = audio::kMixRate;
  fixtures::TempDir dir;
  ASSERT_TRUE(fixtures::WriteEncoded(dir / "one.ogg", "libvorbis", fixtures::Tone(rate, 2, 0.5, 440, 0.2), rate, 2));
  ASSERT_TRUE(fixtures::WriteFlac(dir / "two.flac", fixtures::Tone(rate, 2, 0.5, 440, 0.4), rate, 2));
  ASSERT_TRUE(fixtures::WriteEncoded(dir / "three.mp3", "libmp3lame", fixtures::Tone(rate, 2, 0.5, 440, 0.6), rate, 2));

  // The project's track list, each track carrying its file under a path that does not exist here.
  ArchiveWriter w;
  const char* names[] = {"one.ogg", "two.flac", "three.mp3"};
  for (const char* name : names) {
    const std::string n = name;
    w.Class(u"DS_AudioFile", 3).WString(u"").Embedded(ReadAll(dir / name), u"C:\\Project\\" + svi_string(n.begin(), n.end()));
    w.U32(100).Float(0).Float(0);
  }
  MemoryArchive in(w);
  std::vector<std::unique_ptr<DS_AudioFile>> tracks;
  for (int i = 0; i < 3; ++i) tracks.emplace_back(ReadAudioFile(in.ar()));
  for (auto& t : tracks) t->ExtractEmbedded();

  MusicOutput music;
  ASSERT_TRUE(music.CreateGraph(reinterpret_cast<HWND>(0x10)));
  size_t next = 0;
  auto playNext = [&] {
    DS_AudioFile& track = *tracks[next];
    next = (next + 1) % tracks.size();
    music.PlayTrack(track.Path());
    music.basicAudio->put_Volume(MusicVolumeValue(100, track.Gain()));
  };
  auto completed = [&] {
    LONG code = 0;
    LONG_PTR p1, p2;
    for (int i = 0; i < 500; ++i) {
      if (SUCCEEDED(music.mediaEvents->GetEvent(&code, &p1, &p2, 0))) return code == EC_COMPLETE;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };

  struct Expected {
    float peak;
    double untilEnd;  // seconds to pull after the first quarter for the end to be reported
  } order[] = {{0.2f, 0.35}, {0.4f, 0.75}, {0.6f, 0.35}, {0.2f, 0.35}};
  playNext();
  for (const Expected& e : order) {
    EXPECT_NEAR(Peak(0.25), e.peak, 0.05);
    Peak(e.untilEnd);
    ASSERT_TRUE(completed());
    playNext();
  }
  music.StopMusic();
}

}  // namespace
