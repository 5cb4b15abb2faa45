// Shooting and waving lines drawn by the player: render_frames plays projects written here and the frames are
// checked by pixel. The pictures are 320 x 180 image pixels drawn at that size, so image and frame pixels
// coincide.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/player/app_fixture.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/rendered_frames.h"
#include "tools/project_writer.h"
#include "tools/shot_writer.h"

namespace {

using Picture = fixtures::RgbImage;

constexpr int kWidth = 320, kHeight = 180;
constexpr std::int64_t kDotId = 100, kRibbonId = 101;

// A 16 x 16 image, white in its middle 4 x 4 and transparent around it.
std::vector<BYTE> CentreDotPng() {
  std::vector<BYTE> rgba(16 * 16 * 4, 0);
  for (int y = 6; y < 10; ++y)
    for (int x = 6; x < 10; ++x)
      for (int c = 0; c < 4; ++c) rgba[static_cast<std::size_t>((y * 16 + x) * 4 + c)] = 255;
  return fixtures::Png(rgba, 16, 16);
}

// A held slide of a solid grey level showing the lines.
ProjectSpec LinesProject(std::uint8_t grey, const std::vector<ShotLineSpec>& lines) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.bmp";
  slide.imageBytes = app_test::SolidBmp(kWidth, kHeight, grey, grey, grey);
  slide.mode = 1;
  for (const ShotLineSpec& line : lines) slide.descriptions.push_back(ShotLineBytes(line));
  project.slides.push_back(std::move(slide));
  project.images.push_back({u"dot.png", kDotId, CentreDotPng()});
  project.images.push_back({u"ribbon.bmp", kRibbonId, app_test::SolidBmp(8, 8, 255, 255, 255)});
  return project;
}

ShotLineSpec Line(ShotLineKind kind, std::vector<std::pair<float, float>> points) {
  ShotLineSpec s;
  s.kind = kind;
  s.points = std::move(points);
  s.look.imageName = u"dot.png";
  s.look.imageId = kDotId;
  s.look.size = 32;
  s.line.imageName = u"ribbon.bmp";
  s.line.imageId = kRibbonId;
  return s;
}

// The frame of the project at 1 s.
Picture Render(const std::string& name, const ProjectSpec& project) {
  return app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "shots_" + name, ProjectBytes(project), {1.0}).at(0);
}

// Pixels of the row y between x0 and x1 whose red is above `level`.
int BrightInRow(const Picture& p, int y, int x0, int x1, int level) {
  int count = 0;
  for (int x = std::max(x0, 0); x < std::min(x1, p.w); ++x) count += p.Red(x, y) > level ? 1 : 0;
  return count;
}

}  // namespace

TEST(ShotFrames, TrailsAreDashesOfTheirLengthAlongThePath) {
  // Shots every second at 100 pixels a second with trails of 30 along y 90 from x 20 to 300: whatever the
  // phase, every 100 pixels of the path hold one trail 30 long, 10 wide.
  ShotLineSpec shot = Line(ShotLineKind::kShooting, {{20.0f, 90.0f}, {300.0f, 90.0f}});
  shot.minInterval = shot.maxInterval = 1.0f;
  shot.trailLength = 30;
  shot.width = 10;
  shot.particles = 0;
  const Picture p = Render("trail", LinesProject(40, {shot}));
  ASSERT_EQ(p.w, kWidth);
  const int bright = BrightInRow(p, 90, 20, 300, 200);
  EXPECT_GE(bright, 55);
  EXPECT_LE(bright, 100);
  int longestGap = 0;
  for (int x = 20, gap = 0; x < 300; ++x) {
    gap = p.Red(x, 90) > 200 ? 0 : gap + 1;
    longestGap = std::max(longestGap, gap);
  }
  EXPECT_GE(longestGap, 60);
  EXPECT_EQ(BrightInRow(p, 82, 0, kWidth, 60), 0);  // ten pixels wide: nothing eight pixels off
  EXPECT_EQ(BrightInRow(p, 98, 0, kWidth, 60), 0);
  EXPECT_GT(BrightInRow(p, 87, 20, 300, 200), 0);
  EXPECT_NEAR(p.Red(160, 20), 40, 3);
}

TEST(ShotFrames, ScreenGlowingShotsKeepThePictureAroundThem) {
  // A shot standing on the path's start (speed 0) with glow mode 2: the transparent part of its quad shows
  // the picture (and the glow), never a hole.
  ShotLineSpec shot = Line(ShotLineKind::kShooting, {{160.0f, 90.0f}, {300.0f, 90.0f}});
  shot.speed = 0;
  shot.minInterval = shot.maxInterval = 100.0f;
  shot.look.glowMode = 2;
  shot.look.glowColour = 0xFFFFFF;
  shot.look.glowBrightness = 100;
  shot.look.blurQuality = 0;
  const Picture p = Render("shotglow", LinesProject(60, {shot}));
  ASSERT_EQ(p.w, kWidth);
  EXPECT_GT(p.Red(160, 90), 240);
  for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{{148, 80}, {172, 100}, {147, 100}, {160, 76}})
    EXPECT_GE(p.Red(x, y), 57) << x << "," << y;
  EXPECT_NEAR(p.Red(40, 20), 60, 3);
}

TEST(ShotFrames, AStillWavingLineIsAStraightRibbonWithItsHeadAtTheEnd) {
  ShotLineSpec rope = Line(ShotLineKind::kWaving, {{40.0f, 60.0f}, {280.0f, 60.0f}});
  rope.amplitude = 0;
  rope.width = 12;
  const Picture p = Render("rope", LinesProject(30, {rope}));
  ASSERT_EQ(p.w, kWidth);
  EXPECT_EQ(BrightInRow(p, 60, 42, 266, 200), 224);
  EXPECT_EQ(BrightInRow(p, 50, 42, 266, 60), 0);  // six pixels wide on each side
  EXPECT_GT(p.Red(280, 60), 240);                 // the head particle's dot on the end point
  EXPECT_EQ(BrightInRow(p, 60, 0, 36, 60), 0);
}
