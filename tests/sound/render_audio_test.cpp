// render_frames --audio: a project whose slide holds a WAVE sound (from a resource module beside the project)
// and an MP3 sound (carried in the project) is rendered, and the written mix holds both, each on its side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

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

  const std::string command = std::string(SCENE_RENDER_FRAMES_PROGRAM) + " '" + (dir / "show.vod").string() + "' --out '" +
                              (dir / "frames").string() + "' --size 64x36 --at 2 --audio '" +
                              (dir / "mix.wav").string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const auto bytes = ReadAll(dir / "mix.wav");
  WaveData mix;
  ASSERT_TRUE(ReadWaveFromMemory(bytes.data(), bytes.size(), mix));
  ASSERT_EQ(mix.format.nChannels, 2);
  const std::size_t frames = mix.samples.size() / 4;
  EXPECT_NEAR(static_cast<double>(frames), 2.0 * kRate, kRate / 10.0);
  auto peak = [&](double from, double to, int channel) {
    int best = 0;
    for (auto f = static_cast<std::size_t>(from * kRate); f < std::min(frames, static_cast<std::size_t>(to * kRate)); ++f) {
      std::int16_t v;
      std::memcpy(&v, &mix.samples[(f * 2 + channel) * 2], 2);
      best = std::max(best, std::abs(static_cast<int>(v)));
    }
    return best;
  };
  // The WAVE sound loops on the continuous time line, on the left; the MP3 tone plays on the right.
  EXPECT_NEAR(peak(0.2, 0.4, 0), 16384 + 16384 / 100, 1200);
  EXPECT_NEAR(peak(0.7, 0.9, 0), 16384 + 16384 / 100, 1200);
  EXPECT_NEAR(peak(0.2, 1.9, 1), 16384 + 16384 / 100, 2000);
}

}  // namespace
