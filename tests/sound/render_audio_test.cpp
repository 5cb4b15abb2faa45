// render_frames --audio: a project whose slide holds a WAVE sound (from a resource module beside the project)
// and an MP3 sound (carried in the project) is rendered, and the written mix holds both, each on its side.
// Play lists: the same music on every run, each track starting in step with the last one's end, and every
// track at its own level whatever its rate and channel count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/mmio.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/archive_writer.h"
#include "tests/win/pe_resources_builder.h"
#include "tools/project_writer.h"

namespace {

constexpr int kRate = audio::kMixRate;

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A 2 x 2 24-bit BMP of one grey.
std::vector<std::uint8_t> GreyBmp() {
  ArchiveWriter w;
  w.Raw({'B', 'M'}).U32(54 + 16).U32(0).U32(54);
  w.U32(40).I32(2).I32(2).U16(1).U16(24).U32(0).U32(16).I32(2835).I32(2835).U32(0).U32(0);
  for (int row = 0; row < 2; ++row) w.Raw({128, 128, 128, 128, 128, 128, 0, 0});
  return w.Bytes();
}

// Runs render_frames on `project` with --audio `wave` and the further `options`, and reads the mix back.
bool RenderMix(const std::filesystem::path& project, const std::filesystem::path& wave, const std::string& options,
               WaveData& mix) {
  const std::string command = std::string(SCENE_RENDER_FRAMES_PROGRAM) + " '" + project.string() + "' --out '" +
                              (project.parent_path() / "frames").string() + "' --size 64x36 " + options +
                              " --audio '" + wave.string() + "' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << command;
    return false;
  }
  const auto bytes = ReadAll(wave);
  return ReadWaveFromMemory(bytes.data(), bytes.size(), mix) && mix.format.nChannels == 2 &&
         mix.format.nSamplesPerSec == static_cast<DWORD>(kRate);
}

// One sample of the recorded mix, in [-1, 1).
float Sample(const WaveData& mix, std::size_t frame, int channel) {
  std::int16_t v;
  std::memcpy(&v, &mix.samples[(frame * 2 + channel) * 2], 2);
  return v / 32768.0f;
}

// A project of one grey slide whose play list is the given files, in order.
bool WritePlayListProject(const std::filesystem::path& project, const std::vector<std::filesystem::path>& files) {
  ProjectSpec plan;
  SlideSpec slide;
  slide.imageName = u"grey.bmp";
  slide.imageBytes = GreyBmp();
  plan.slides.push_back(slide);
  for (const auto& file : files) {
    TrackSpec track;
    const std::string path = file.string();
    track.path = std::u16string(path.begin(), path.end());
    plan.tracks.push_back(track);
  }
  return fixtures::WriteFile(project, ProjectBytes(plan));
}

std::vector<std::uint8_t> SoundBlock(bool wav, unsigned pan, const std::vector<std::uint8_t>& mp3) {
  ArchiveWriter w;
  if (wav)
    w.Class(u"DS_WAV_Constructor", 1).WString(u"soundobj_render.dll").U32(9).I32(0);
  else
    w.Class(u"DS_MP3_Constructor", 1).Embedded(mp3, u"C:\\Music\\tone.mp3");
  w.Class(u"DS_Sound_Ctrl", 3).U32(100).U32(pan);
  w.Class(u"DS_ABObj_Constructor", 1).WString(wav ? u"wave" : u"mp3");
  return w.Bytes();
}

TEST(RenderFramesAudio, MixOfTheRenderedSpanHoldsTheSlidesSounds) {
  fixtures::TempDir dir;
  const auto wave = fixtures::WaveBytes(fixtures::Level(kRate, 1, 0.5, 16384), kRate, 1);
  ASSERT_TRUE(fixtures::WriteFile(dir / "soundobj_render.dll", pe_test::BuildPe({{u"", 10, 9, wave}})));
  ASSERT_TRUE(fixtures::WriteEncoded(dir / "tone.mp3", "libmp3lame", fixtures::Tone(kRate, 2, 3.0, 440, 0.5), kRate, 2));

  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"grey.bmp";
  slide.imageBytes = GreyBmp();
  slide.descriptions.push_back(SoundBlock(true, 0, {}));                         // left
  slide.descriptions.push_back(SoundBlock(false, 100, ReadAll(dir / "tone.mp3")));  // right
  project.slides.push_back(slide);
  ASSERT_TRUE(fixtures::WriteFile(dir / "show.vod", ProjectBytes(project)));

  WaveData mix;
  ASSERT_TRUE(RenderMix(dir / "show.vod", dir / "mix.wav", "--at 2", mix));
  const std::size_t frames = mix.samples.size() / 4;
  EXPECT_NEAR(static_cast<double>(frames), 2.0 * kRate, kRate / 10.0);
  auto peak = [&](double from, double to, int channel) {
    int best = 0;
    for (auto f = static_cast<std::size_t>(from * kRate); f < std::min(frames, static_cast<std::size_t>(to * kRate)); ++f)
      best = std::max(best, static_cast<int>(std::lround(std::abs(Sample(mix, f, channel)) * 32768.0f)));
    return best;
  };
  // The WAVE sound loops on the continuous time line, on the left; the MP3 tone plays on the right.
  EXPECT_NEAR(peak(0.2, 0.4, 0), 16384 + 16384 / 100, 1200);
  EXPECT_NEAR(peak(0.7, 0.9, 0), 16384 + 16384 / 100, 1200);
  EXPECT_NEAR(peak(0.2, 1.9, 1), 16384 + 16384 / 100, 2000);
}

TEST(RenderFramesAudio, MusicIsTheSameOnEveryRunAndTheNextTrackStartsWithinAFrame) {
  fixtures::TempDir dir;
  ASSERT_TRUE(fixtures::WriteEncoded(dir / "one.ogg", "libvorbis", fixtures::Tone(kRate, 2, 1.05, 440, 0.3), kRate, 2));
  ASSERT_TRUE(fixtures::WriteEncoded(dir / "two.ogg", "libvorbis", fixtures::Tone(kRate, 2, 1.0, 660, 0.7), kRate, 2));
  ASSERT_TRUE(WritePlayListProject(dir / "music.vod", {dir / "one.ogg", dir / "two.ogg"}));

  // Ten frames a second: the tool runs far faster than the music would play.
  WaveData first, second;
  ASSERT_TRUE(RenderMix(dir / "music.vod", dir / "first.wav", "--fps 10 --at 2.5", first));
  ASSERT_TRUE(RenderMix(dir / "music.vod", dir / "second.wav", "--fps 10 --at 2.5", second));
  EXPECT_EQ(first.samples, second.samples);

  // The first track ends at its own length; the second starts at the next frame, no later.
  const std::size_t frames = first.samples.size() / 4;
  auto quiet = [&](std::size_t f) { return std::abs(Sample(first, f, 0)) < 0.02f; };
  // The first track's end: the start of the first run of 100 quiet frames.
  std::size_t firstEnd = 0, run = 0;
  for (std::size_t f = 0; f < frames && run < 100; ++f) run = quiet(f) ? run + 1 : 0, firstEnd = f + 1 - run;
  std::size_t secondStart = firstEnd;
  while (secondStart < frames && quiet(secondStart)) ++secondStart;
  ASSERT_LT(secondStart, frames);
  EXPECT_NEAR(static_cast<double>(firstEnd) / kRate, 1.05, 0.01);
  EXPECT_LE(secondStart - firstEnd, static_cast<std::size_t>(kRate / 10 + kRate / 100));
  float secondPeak = 0.0f;  // the second track plays
  for (std::size_t f = secondStart + kRate / 2; f < secondStart + kRate / 2 + 100; ++f)
    secondPeak = std::max(secondPeak, std::abs(Sample(first, f, 0)));
  EXPECT_NEAR(secondPeak, 0.7f, 0.1f);
}

// 20 log10 of the RMS of `channel` over [from, to) seconds, against a sine of amplitude 0.5.
double LevelDb(const WaveData& mix, double from, double to, int channel) {
  double sum = 0.0;
  const auto first = static_cast<std::size_t>(from * kRate), last = static_cast<std::size_t>(to * kRate);
  for (std::size_t f = first; f < last; ++f) sum += static_cast<double>(Sample(mix, f, channel)) * Sample(mix, f, channel);
  return 20.0 * std::log10(std::sqrt(sum / static_cast<double>(last - first)) / (0.5 / std::sqrt(2.0)));
}

TEST(RenderFramesAudio, TracksKeepTheirLevelAtAnyRateAndChannelCount) {
  fixtures::TempDir dir;
  // A mono WAVE track (the graph), then 15 kHz at 48 kHz as WAVE (the graph) and as FLAC (a sound buffer).
  ASSERT_TRUE(fixtures::WriteFile(dir / "mono.wav", fixtures::WaveBytes(fixtures::Tone(kRate, 1, 1.0, 1000, 0.5), kRate, 1)));
  ASSERT_TRUE(fixtures::WriteFile(dir / "high.wav", fixtures::WaveBytes(fixtures::Tone(48000, 2, 1.0, 15000, 0.5), 48000, 2)));
  ASSERT_TRUE(fixtures::WriteFlac(dir / "high.flac", fixtures::Tone(48000, 2, 1.5, 15000, 0.5), 48000, 2));
  ASSERT_TRUE(WritePlayListProject(dir / "levels.vod", {dir / "mono.wav", dir / "high.wav", dir / "high.flac"}));
  WaveData mix;
  ASSERT_TRUE(RenderMix(dir / "levels.vod", dir / "levels.wav", "--fps 10 --at 4", mix));
  ASSERT_GE(mix.samples.size() / 4, static_cast<std::size_t>(4 * kRate - 1));

  // Each track starts within two frames of the last one's end; the spans lie inside its steady part.
  struct Span {
    const char* track;
    double from, to;
  } spans[] = {{"mono.wav", 0.1, 0.9}, {"high.wav", 1.3, 1.9}, {"high.flac", 2.5, 3.3}};
  for (const Span& span : spans) {
    for (int channel = 0; channel < 2; ++channel)
      EXPECT_NEAR(LevelDb(mix, span.from, span.to, channel), 0.0, 0.1) << span.track << ", channel " << channel;
  }
}

}  // namespace
