// Particle paths, traces and fireflies drawn by the player: render_frames plays projects written here and the
// frames are checked by pixel. The pictures are 320 x 180 image pixels drawn at that size.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/player/app_fixture.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/rendered_frames.h"
#include "tools/project_writer.h"

namespace {

using Picture = fixtures::RgbImage;

constexpr int kWidth = 320, kHeight = 180;
constexpr std::int64_t kDotId = 100;

// A held black slide showing the systems; the particles are 6 x 6 white squares tinted by their colours.
ProjectSpec WanderersProject(const std::vector<ClassicWandererSpec>& systems) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.bmp";
  slide.imageBytes = app_test::SolidBmp(kWidth, kHeight, 0, 0, 0);
  slide.mode = 1;
  for (const ClassicWandererSpec& system : systems) slide.descriptions.push_back(ClassicWandererBytes(system));
  project.slides.push_back(std::move(slide));
  project.images.push_back({u"dot.bmp", kDotId, app_test::SolidBmp(8, 8, 255, 255, 255)});
  return project;
}

ClassicSystemSpec DotLook(std::uint32_t colour) {
  ClassicSystemSpec look;
  look.imageName = u"dot.bmp";
  look.imageId = kDotId;
  look.size = 6;
  look.colours = {colour};
  return look;
}

// The frame of the project at `at` seconds.
Picture Render(const std::string& name, const ProjectSpec& project, double at = 1.0) {
  return app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "classic_paths_" + name, ProjectBytes(project), {at})
      .at(0);
}

// Pixels within the box (x0..x1, y0..y1) that the test asks for.
int Count(const Picture& p, int x0, int y0, int x1, int y1, const std::function<bool(int, int)>& wanted) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, p.h); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, p.w); ++x) n += wanted(x, y) ? 1 : 0;
  return n;
}

}  // namespace

TEST(ClassicPathFrames, AStreamFillsItsPathAndATraceDrawsItsShownShare) {
  // A stream of 100 a second at 100 pixels a second on a line at y 40, pre-run so it fills the line at once.
  ClassicWandererSpec stream;
  stream.kind = ClassicWandererKind::kPath;
  stream.look = DotLook(0xFFFFFF);
  stream.look.rate = 500;
  stream.look.speed = 100;
  stream.points = {{20.0f, 40.0f}, {300.0f, 40.0f}};
  // A trace of 8 particles on a line at y 130, shown for the first 2 s of every 4 s: 140 pixels a second,
  // so at 1 s it has dropped the particles at 20, 60, 100 and 140.
  ClassicWandererSpec trace;
  trace.kind = ClassicWandererKind::kTrace;
  trace.look = DotLook(0xFFFFFF);
  trace.look.count = 8;
  trace.look.speed = 0;
  trace.life = 500;
  trace.points = {{20.0f, 130.0f}, {300.0f, 130.0f}};
  trace.showStart = 0.0f;
  trace.showEnd = 2.0f;
  trace.period = 4.0f;
  const Picture p = Render("stream_trace", WanderersProject({stream, trace}));
  ASSERT_EQ(p.w, kWidth);
  const auto bright = [&p](int x, int y) { return p.Red(x, y) > 128; };
  // The stream: along the whole line and only on it.
  for (int x0 = 20; x0 < 300; x0 += 40) EXPECT_GT(Count(p, x0, 34, x0 + 40, 47, bright), 0) << x0;
  EXPECT_EQ(Count(p, 0, 0, kWidth, 34, bright), 0);
  EXPECT_EQ(Count(p, 0, 47, kWidth, 124, bright), 0);
  // The trace: the four dropped particles and nothing beyond the cursor.
  for (int x : {20, 60, 100, 140}) EXPECT_GT(p.Red(x, 130), 200) << x;
  EXPECT_EQ(Count(p, 0, 124, 16, 137, bright), 0);
  EXPECT_EQ(Count(p, 24, 124, 56, 137, bright), 0);
  EXPECT_EQ(Count(p, 144, 124, kWidth, 137, bright), 0);
}

TEST(ClassicPathFrames, FirefliesTakeTheirFirstColourAndShedTrailsOfTheTrailEngine) {
  // Still fireflies (motion 0) in the left half, red; their green trails stay where they are born.
  ClassicWandererSpec flies;
  flies.kind = ClassicWandererKind::kFireflies;
  flies.look = DotLook(0x0000FF);
  flies.look.count = 12;
  flies.look.size = 8;
  flies.left = 20.0f;
  flies.top = 20.0f;
  flies.right = 150.0f;
  flies.bottom = 160.0f;
  flies.motion = 0;
  flies.trail = DotLook(0x00FF00);
  flies.trail.size = 4;
  flies.trailRate = 200;
  flies.trailLife = 50;
  flies.trailShare = 300;
  flies.trailSpread = 50;
  const Picture p = Render("fireflies", WanderersProject({flies}));
  ASSERT_EQ(p.w, kWidth);
  const auto red = [&p](int x, int y) { return p.Red(x, y) > 200 && p.Green(x, y) < 60; };
  const auto green = [&p](int x, int y) { return p.Green(x, y) > 100 && p.Red(x, y) < 60; };
  const auto lit = [&p](int x, int y) { return p.Red(x, y) > 40 || p.Green(x, y) > 40 || p.Blue(x, y) > 40; };
  EXPECT_GE(Count(p, 16, 16, 154, 164, red), 12 * 8);
  EXPECT_GT(Count(p, 0, 0, kWidth, kHeight, green), 12 * 4);
  // Trails of 12-pixel discs about the fireflies: nothing far from the area.
  EXPECT_EQ(Count(p, 170, 0, kWidth, kHeight, lit), 0);
}

TEST(ClassicPathFrames, ScreenGlowingFirefliesBlendOverThePicture) {
  // Fireflies of a 16 x 16 image opaque only in its middle 4 x 4, both layers glowing over the scene (mode 2),
  // on a grey picture: the clear part of every quad leaves the picture as it was, the glow only brightens it.
  std::vector<BYTE> rgba(16 * 16 * 4, 0);
  for (int y = 6; y < 10; ++y)
    for (int x = 6; x < 10; ++x)
      for (int c = 0; c < 4; ++c) rgba[(y * 16 + x) * 4 + c] = 255;
  ClassicWandererSpec flies;
  flies.kind = ClassicWandererKind::kFireflies;
  flies.look = DotLook(0xFFFFFF);
  flies.look.imageName = u"spot.png";
  flies.look.imageId = kDotId + 1;
  flies.look.size = 32;
  flies.look.count = 6;
  flies.look.glowMode = 2;
  flies.look.glowColour = 0xFFFFFF;
  flies.look.glowBrightness = 30;
  flies.left = 40.0f;
  flies.top = 40.0f;
  flies.right = 280.0f;
  flies.bottom = 140.0f;
  flies.motion = 0;
  flies.trail = flies.look;
  flies.trail.size = 16;
  flies.trailLife = 50;
  flies.trailSpread = 50;
  ProjectSpec project = WanderersProject({flies});
  project.slides[0].imageBytes = app_test::SolidBmp(kWidth, kHeight, 90, 90, 90);
  project.images.push_back({u"spot.png", kDotId + 1, fixtures::Png(rgba, 16, 16)});
  const Picture p = Render("glowing_fireflies", project);
  ASSERT_EQ(p.w, kWidth);
  const auto white = [&p](int x, int y) { return p.Red(x, y) > 240; };
  const auto darker = [&p](int x, int y) { return p.Red(x, y) < 86 || p.Green(x, y) < 86 || p.Blue(x, y) < 86; };
  EXPECT_GE(Count(p, 0, 0, kWidth, kHeight, white), 100);
  EXPECT_EQ(Count(p, 0, 0, kWidth, kHeight, darker), 0);
}
