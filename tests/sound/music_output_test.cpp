#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include "platform/audio/dshow.h"
#include "platform/audio/dsound.h"
#include "platform/audio/mixer.h"
#include "sound/music_output.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/wide.h"

namespace {

// A pulled mix returns once the worker has handled what the pull's notifications asked of it, so every
// step below is checked at once, without waiting.

bool BufferPlaying(IDirectSoundBuffer* b) {
  DWORD status = 0;
  return b != nullptr && SUCCEEDED(b->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

// The left channel of `frames` mixed frames, in 16-bit units.
std::vector<int> PullLeft(int frames) {
  std::vector<float> mix = audio::ProcessMixer().Pull(frames);
  std::vector<int> left(frames);
  for (int i = 0; i < frames; ++i) left[i] = static_cast<int>(std::lround(mix[2 * i] * 32768.0f));
  return left;
}

// Seconds of constant levels, one level per piece.
std::vector<std::int16_t> Steps(std::initializer_list<std::pair<double, std::int16_t>> pieces) {
  std::vector<std::int16_t> pcm;
  for (auto [seconds, level] : pieces) {
    auto piece = fixtures::Level(audio::kMixRate, 2, seconds, level);
    pcm.insert(pcm.end(), piece.begin(), piece.end());
  }
  return pcm;
}

TEST(MusicVolume, WorkedValues) {
  struct Case {
    int percent;
    float gain;
    LONG expected;
  } cases[] = {{100, 1.0f, 0},     {50, 1.0f, -2000}, {0, 1.0f, -4000},   {100, 0.8f, -800},
               {100, 0.5f, -2000}, {100, 0.01f, -3960}, {100, 1.5f, 2000}, {80, 0.5f, -2400}};
  for (const Case& c : cases) EXPECT_EQ(MusicVolumeValue(c.percent, c.gain), c.expected) << c.percent << "×" << c.gain;
}

TEST(MusicBackEnd, ChosenByTheLowerCasedExtension) {
  struct Case {
    const char16_t* path;
    MusicBackEnd expected;
  } cases[] = {
      {u"C:\\music\\a.flac", MusicBackEnd::Flac},  {u"a.Flac", MusicBackEnd::Flac},
      {u"a.FLAC", MusicBackEnd::Flac},             {u"b.OGG", MusicBackEnd::Ogg},
      {u"b.Ogg", MusicBackEnd::Ogg},               {u"c.mp3", MusicBackEnd::DirectShow},
      {u"c.wav", MusicBackEnd::DirectShow},        {u"c.flac.mp3", MusicBackEnd::DirectShow},
      {u"noext", MusicBackEnd::DirectShow},        {u"", MusicBackEnd::DirectShow},
      // The extension runs from a folder's "." across the separator: neither name matches.
      {u"C:\\songs.flac\\track", MusicBackEnd::DirectShow},
  };
  for (const Case& c : cases) {
    const std::u16string p = c.path;
    EXPECT_EQ(ChooseMusicBackEnd(c.path), c.expected) << std::string(p.begin(), p.end());
  }
}

class FlacStreamTest : public ::testing::Test {
 protected:
  void TearDown() override { music_.StopMusic(); }
  fixtures::TempDir dir_;
  MusicOutput music_;
};

TEST_F(FlacStreamTest, StreamsEverySecondInOrderThenStopsAfterTheLastSound) {
  ASSERT_TRUE(fixtures::WriteFlac(dir_ / "steps.flac", Steps({{1.0, 1000}, {1.0, 2000}, {0.5, 3000}}), audio::kMixRate, 2));
  ASSERT_TRUE(music_.PlayFlacMusic(Wide(dir_ / "steps.flac")));
  EXPECT_TRUE(music_.running);
  EXPECT_TRUE(BufferPlaying(music_.musicBuffer));
  const int second = audio::kMixRate;

  std::vector<int> heard = PullLeft(second);  // half 0: the first second; event 0 then fires
  EXPECT_EQ(heard.front(), 1000);
  EXPECT_EQ(heard.back(), 1000);
  ASSERT_EQ(music_.halvesServed, 1);  // half 0 now holds the last half second

  heard = PullLeft(second);  // half 1: the second second
  EXPECT_EQ(heard.front(), 2000);
  EXPECT_EQ(heard.back(), 2000);
  ASSERT_EQ(music_.halvesServed, 2);  // half 1 silenced

  heard = PullLeft(second);  // half 0: the last half second, then silence; event 0 stops the buffer
  EXPECT_EQ(heard[second / 2 - 1], 3000);
  EXPECT_EQ(heard[second / 2], 0);
  ASSERT_FALSE(music_.running);
  EXPECT_FALSE(BufferPlaying(music_.musicBuffer));
  heard = PullLeft(2 * second);  // nothing cycles afterwards
  EXPECT_EQ(*std::max_element(heard.begin(), heard.end()), 0);
  EXPECT_NE(music_.musicBuffer, nullptr);  // kept until the next track or StopMusic
}

TEST_F(FlacStreamTest, ShortFileEndsAtTheFirstNotification) {
  ASSERT_TRUE(fixtures::WriteFlac(dir_ / "short.flac", Steps({{0.25, 500}}), audio::kMixRate, 2));
  ASSERT_TRUE(music_.PlayFlacMusic(Wide(dir_ / "short.flac")));
  std::vector<int> heard = PullLeft(audio::kMixRate);
  EXPECT_EQ(heard[audio::kMixRate / 4 - 1], 500);
  EXPECT_EQ(heard[audio::kMixRate / 4], 0);
  ASSERT_FALSE(music_.running);
  EXPECT_EQ(music_.halvesServed, 1);
  EXPECT_FALSE(BufferPlaying(music_.musicBuffer));
}

TEST_F(FlacStreamTest, LowRateFileStreamsThroughSmallChunks) {
  // 2000 Hz: one-second halves of 2000 frames filled in chunks of 256 frames.
  auto pcm = fixtures::Level(2000, 1, 3.0, 4000);
  ASSERT_TRUE(fixtures::WriteFlac(dir_ / "low.flac", pcm, 2000, 1));
  ASSERT_TRUE(music_.PlayFlacMusic(Wide(dir_ / "low.flac")));
  for (int i = 1; i <= 2; ++i) {
    std::vector<int> heard = PullLeft(audio::kMixRate);
    EXPECT_EQ(heard[audio::kMixRate / 2], 4000) << i;
    ASSERT_EQ(music_.halvesServed, i);
  }
  std::vector<int> heard = PullLeft(audio::kMixRate - 100);
  EXPECT_EQ(heard[audio::kMixRate / 2], 4000);
}

TEST_F(FlacStreamTest, SecondTrackJoinsTheFirstWorker) {
  ASSERT_TRUE(fixtures::WriteFlac(dir_ / "a.flac", Steps({{3.0, 1000}}), audio::kMixRate, 2));
  ASSERT_TRUE(fixtures::WriteFlac(dir_ / "b.flac", Steps({{3.0, 2000}}), audio::kMixRate, 2));
  ASSERT_TRUE(music_.PlayFlacMusic(Wide(dir_ / "a.flac")));
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(music_.PlayFlacMusic(Wide(dir_ / "b.flac")));
  // The first worker was woken, waited its 150 ms and was joined before the new buffer was made.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
  EXPECT_EQ(PullLeft(10)[5], 2000);
}

TEST_F(FlacStreamTest, FailuresLeaveNothingBehind) {
  ASSERT_TRUE(fixtures::WriteFile(dir_ / "fake.flac", fixtures::WaveBytes(fixtures::Tone(8000, 1, 0.1), 8000, 1)));
  for (const svi_string& path : {svi_string(), Wide(dir_ / "missing.flac"), Wide(dir_ / "fake.flac")}) {
    EXPECT_FALSE(music_.PlayFlacMusic(path));
    EXPECT_EQ(music_.musicBuffer, nullptr);
    EXPECT_EQ(music_.notifyEvents[0], nullptr);
    EXPECT_FALSE(music_.worker.joinable());
  }
}

TEST_F(FlacStreamTest, WorkerThatCannotStartEndsTheStreamCleanly) {
  ASSERT_TRUE(fixtures::WriteFlac(dir_ / "a.flac", Steps({{1.5, 1000}}), audio::kMixRate, 2));
  music_.startThread = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  EXPECT_FALSE(music_.PlayFlacMusic(Wide(dir_ / "a.flac")));
  EXPECT_FALSE(music_.running);
  EXPECT_EQ(music_.musicBuffer, nullptr);
  EXPECT_EQ(music_.notifyEvents[1], nullptr);
  EXPECT_EQ(PullLeft(10)[5], 0);
}

TEST(OggMusic, DecodesWholeAndPlaysOnce) {
  fixtures::TempDir dir;
  ASSERT_TRUE(fixtures::WriteEncoded(dir / "tone.ogg", "libvorbis", fixtures::Tone(audio::kMixRate, 2, 0.5), audio::kMixRate, 2));
  MusicOutput music;
  EXPECT_FALSE(music.PlayOggMusic(Wide(dir / "missing.ogg")));
  EXPECT_FALSE(music.PlayOggMusic(u""));
  ASSERT_TRUE(music.PlayOggMusic(Wide(dir / "tone.ogg")));
  EXPECT_TRUE(BufferPlaying(music.musicBuffer));
  std::vector<int> heard = PullLeft(audio::kMixRate / 4);
  EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 10000);
  PullLeft(audio::kMixRate / 2);
  EXPECT_FALSE(BufferPlaying(music.musicBuffer));  // once, no loop
  music.StopMusic();
  EXPECT_EQ(music.musicBuffer, nullptr);
  EXPECT_EQ(music.musicDevice, nullptr);
}

class GraphMusicTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(music_.CreateGraph(reinterpret_cast<HWND>(0x10))); }
  int FilterCount() { return fixtures::FilterCount(music_.graph); }
  LONG TakeEvent() { return fixtures::TakeEvent(music_.mediaEvents); }
  fixtures::TempDir dir_;
  MusicOutput music_;
};

TEST_F(GraphMusicTest, EachTrackReplacesTheFiltersOfTheLast) {
  for (int i = 1; i <= 3; ++i) {
    const auto name = "t" + std::to_string(i) + ".wav";
    ASSERT_TRUE(fixtures::WriteFile(dir_ / name, fixtures::WaveBytes(Steps({{0.05, static_cast<std::int16_t>(1000 * i)}}),
                                                                    audio::kMixRate, 2)));
    music_.PlayTrack(Wide(dir_ / name));
    EXPECT_EQ(FilterCount(), 2) << i;  // its source and its renderer only
    EXPECT_EQ(PullLeft(10)[5], 1000 * i) << i;
  }
  PullLeft(audio::kMixRate / 10);
  EXPECT_EQ(TakeEvent(), EC_COMPLETE);
  EXPECT_EQ(TakeEvent(), -1);
}

TEST_F(GraphMusicTest, PlayDirectShowOutputPinRefusesWhatItCannotPlay) {
  EXPECT_FALSE(music_.PlayDirectShowOutputPin(nullptr));
  MusicOutput bare;  // no graph at all
  bare.PlayTrack(Wide(dir_ / "missing.mp3"));
  music_.PlayTrack(Wide(dir_ / "missing.mp3"));  // falls back to rendering the file, which fails too
  EXPECT_EQ(FilterCount(), 0);
}

TEST_F(GraphMusicTest, BackEndsReplaceEachOther) {
  ASSERT_TRUE(fixtures::WriteFile(dir_ / "a.wav", fixtures::WaveBytes(Steps({{0.5, 1000}}), audio::kMixRate, 2)));
  ASSERT_TRUE(fixtures::WriteFlac(dir_ / "b.FLAC", Steps({{1.5, 2000}}), audio::kMixRate, 2));
  music_.PlayTrack(Wide(dir_ / "a.wav"));
  EXPECT_EQ(PullLeft(10)[5], 1000);
  music_.PlayTrack(Wide(dir_ / "b.FLAC"));  // the graph stops; the FLAC stream plays alone
  EXPECT_TRUE(music_.running);
  EXPECT_EQ(PullLeft(10)[5], 2000);
  music_.PlayTrack(Wide(dir_ / "a.wav"));  // the stream ends: worker joined, buffer and device released
  EXPECT_FALSE(music_.running);
  EXPECT_EQ(music_.musicBuffer, nullptr);
  EXPECT_EQ(music_.musicDevice, nullptr);
  EXPECT_EQ(PullLeft(10)[5], 1000);
  music_.StopMusic();
}

TEST_F(GraphMusicTest, FlacAndOggTracksReportTheirEndLikeGraphTracks) {
  ASSERT_TRUE(fixtures::WriteEncoded(dir_ / "a.ogg", "libvorbis", fixtures::Tone(audio::kMixRate, 2, 0.2), audio::kMixRate, 2));
  ASSERT_TRUE(fixtures::WriteFlac(dir_ / "b.flac", Steps({{0.3, 1000}}), audio::kMixRate, 2));
  ASSERT_TRUE(fixtures::WriteFile(dir_ / "c.wav", fixtures::WaveBytes(Steps({{0.1, 500}}), audio::kMixRate, 2)));

  music_.PlayTrack(Wide(dir_ / "a.ogg"));
  PullLeft(audio::kMixRate / 2);
  ASSERT_FALSE(music_.running);
  EXPECT_EQ(TakeEvent(), EC_COMPLETE);

  music_.PlayTrack(Wide(dir_ / "b.flac"));
  PullLeft(audio::kMixRate);
  ASSERT_FALSE(music_.running);
  EXPECT_EQ(TakeEvent(), EC_COMPLETE);

  // A stream stopped for the next track reports nothing.
  music_.PlayTrack(Wide(dir_ / "a.ogg"));
  music_.PlayTrack(Wide(dir_ / "c.wav"));
  EXPECT_EQ(TakeEvent(), -1);
  music_.PlayTrack(Wide(dir_ / "b.flac"));
  music_.StopMusic();
  EXPECT_EQ(TakeEvent(), -1);
}

}  // namespace
