// Bursts and fountains drawn by the player: render_frames plays projects written here and the frames are
// checked by pixel. The pictures are 320 x 180 image pixels drawn at that size, so image and frame pixels
// coincide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/player/app_fixture.h"
#include "tests/support/archive_writer.h"
#include "tests/support/image_fixtures.h"
#include "tools/project_writer.h"

namespace {

using app_test::Quoted;

constexpr int kWidth = 320, kHeight = 180;
constexpr std::int64_t kDotId = 100;

using Picture = fixtures::RgbImage;

Picture ReadPicture(const std::filesystem::path& png) { return fixtures::ReadRgbImage(png); }

// A held slide of a solid grey level showing the systems; the particles are 8 x 8 white squares.
ProjectSpec SystemsProject(std::uint8_t grey, const std::vector<ClassicSystemSpec>& systems) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.bmp";
  slide.imageBytes = app_test::SolidBmp(kWidth, kHeight, grey, grey, grey);
  slide.mode = 1;
  for (const ClassicSystemSpec& system : systems) slide.descriptions.push_back(ClassicSystemBytes(system));
  project.slides.push_back(std::move(slide));
  project.images.push_back({u"dot.bmp", kDotId, app_test::SolidBmp(8, 8, 255, 255, 255)});
  return project;
}

ClassicSystemSpec System(ClassicSystemKind kind, float x, float y) {
  ClassicSystemSpec s;
  s.kind = kind;
  s.x = x;
  s.y = y;
  s.imageName = u"dot.bmp";
  s.imageId = kDotId;
  s.size = 8;
  return s;
}

// A single particle resting at (x, y): a burst of one at speed 0.
ClassicSystemSpec StillDot(float x, float y, std::int32_t glowMode) {
  ClassicSystemSpec s = System(ClassicSystemKind::kBurst, x, y);
  s.count = 1;
  s.speed = 0;
  s.range = 100;
  s.spread = 0;
  s.glowMode = glowMode;
  s.glowColour = 0xFFFFFF;
  s.glowBrightness = 100;
  s.blurQuality = 0;
  return s;
}

// The frame of the project at 1 s.
Picture Render(const std::string& name, const ProjectSpec& project) {
  const auto dir = app_test::TestFolder("classic_" + name);
  app_test::WriteBytes(dir / "show.vod", ProjectBytes(project));
  const auto result = app_test::Run(std::string(SCENE_RENDER_FRAMES_PROGRAM) + " " + Quoted(dir / "show.vod") +
                                    " --out " + Quoted(dir / "out") + " --size 320x180 --fps 10 --at 1.0");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  Picture picture = ReadPicture(dir / "out" / "at-1000.png");
  if (std::getenv("CLASSIC_KEEP_FRAMES") == nullptr) std::filesystem::remove_all(dir);
  return picture;
}

int BrightPixels(const Picture& p, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, p.h); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, p.w); ++x) count += p.Red(x, y) > 128 ? 1 : 0;
  return count;
}

}  // namespace

TEST(ClassicFrames, FountainParticlesStayInsideTheirSectorAndRange) {
  // Straight up from (160, 160), 30 degrees wide, 100 pixels a second for 120 pixels.
  ClassicSystemSpec fountain = System(ClassicSystemKind::kFountain, 160.0f, 160.0f);
  fountain.direction = 90;
  fountain.spread = 30;
  fountain.speed = 25;
  fountain.range = 120;
  fountain.rate = 150;
  const Picture p = Render("fountain", SystemsProject(0, {fountain}));
  ASSERT_EQ(p.w, kWidth);
  ASSERT_EQ(p.h, kHeight);
  int inside = 0, outside = 0;
  const float edge = 15.0f / 180.0f * 3.14159265f;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (p.Red(x, y) <= 128) continue;
      // Within half a quad's diagonal of the sector: its axis points up, its edges 15 degrees off it.
      const float across = std::fabs(static_cast<float>(x) - 160.0f), up = 160.0f - static_cast<float>(y);
      const float distance = std::hypot(across, up);
      const float along = across * std::sin(edge) + up * std::cos(edge);
      const float beyondEdge = along > 0.0f ? across * std::cos(edge) - up * std::sin(edge) : distance;
      const bool inSector = distance <= 120.0f + 6.0f && beyondEdge <= 6.0f;
      (inSector ? inside : outside) += 1;
    }
  EXPECT_GT(inside, 200);
  EXPECT_EQ(outside, 0);
}

TEST(ClassicFrames, FocusedFountainCrossesAtItsFocusAndABurstFliesOutAsARing) {
  // A focused fountain along +x from (60, 50): spread 60, radius 20, so k = 20 / sin 30 = 40 and every particle
  // passes (100, 50). A burst of 24 at (250, 130) at 40 pixels a second: a ring of radius about 40 at 1 s.
  ClassicSystemSpec focused = System(ClassicSystemKind::kFountain, 60.0f, 50.0f);
  focused.direction = 0;
  focused.spread = 60;
  focused.focusMode = 1;
  focused.radius = 20;
  focused.speed = 25;
  focused.range = 100;
  focused.rate = 200;
  focused.size = 4;
  ClassicSystemSpec burst = System(ClassicSystemKind::kBurst, 250.0f, 130.0f);
  burst.count = 24;
  burst.direction = 0;
  burst.spread = 360;
  burst.speed = 10;
  burst.range = 400;
  const Picture p = Render("focus", SystemsProject(0, {focused, burst}));
  ASSERT_EQ(p.w, kWidth);
  // The focused stream is narrow at the focus and wide at the disc and beyond the focus.
  const int atFocus = BrightPixels(p, 98, 0, 102, 120);
  EXPECT_GT(atFocus, 0);
  EXPECT_EQ(BrightPixels(p, 98, 0, 102, 50 - 8), 0);
  EXPECT_EQ(BrightPixels(p, 98, 50 + 8, 102, 120), 0);
  EXPECT_GT(BrightPixels(p, 125, 0, 160, 50 - 10) + BrightPixels(p, 125, 50 + 10, 160, 120), 0);
  // The burst: nothing near its centre, everything on the ring.
  EXPECT_EQ(BrightPixels(p, 250 - 20, 130 - 20, 250 + 20, 130 + 20), 0);
  int ring = 0, elsewhere = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 195; x < kWidth; ++x) {
      if (p.Red(x, y) <= 128) continue;
      const float r = std::hypot(static_cast<float>(x) - 250.0f, static_cast<float>(y) - 130.0f);
      (r > 28.0f && r < 48.0f ? ring : elsewhere) += 1;
    }
  EXPECT_GT(ring, 24 * 8);
  EXPECT_EQ(elsewhere, 0);
}

TEST(ClassicFrames, GlowModesGlowAroundTheParticleAndKeepThePicture) {
  const Picture p = Render("glow", SystemsProject(60, {StillDot(60.0f, 90.0f, 0), StillDot(160.0f, 90.0f, 1),
                                                       StillDot(260.0f, 90.0f, 2)}));
  ASSERT_EQ(p.w, kWidth);
  for (int x : {60, 160, 260}) EXPECT_GT(p.Red(x, 90), 240) << x;
  EXPECT_NEAR(p.Red(60 + 7, 90), 60, 3);   // no glow beside the plain system
  EXPECT_GT(p.Red(160 + 7, 90), 60 + 10);  // glow mode 1
  EXPECT_GT(p.Red(260 + 7, 90), 60 + 10);  // glow mode 2 over the scene
  EXPECT_NEAR(p.Red(110, 20), 60, 3);      // the picture itself is kept
  EXPECT_NEAR(p.Red(210, 170), 60, 3);
}

TEST(ClassicFrames, TwoScreenGlowsOnOneSlideEndOnTheBackBuffer) {
  const Picture p = Render("twoglows", SystemsProject(60, {StillDot(80.0f, 90.0f, 2), StillDot(240.0f, 90.0f, 2)}));
  ASSERT_EQ(p.w, kWidth);
  for (int x : {80, 240}) {
    EXPECT_GT(p.Red(x, 90), 240) << x;
    EXPECT_GT(p.Red(x + 7, 90), 60 + 10) << x;
  }
  for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{{5, 5}, {160, 90}, {314, 174}, {160, 170}})
    EXPECT_NEAR(p.Red(x, y), 60, 3) << x << "," << y;
}

TEST(ClassicFrames, SmokeDriftsWithItsWind) {
  // Smoke thrown up from (60, 160) at 20 pixels a second into its wind (value 60: +100 pixels a second) at
  // air resistance 1: the wind takes the rise away and carries the puffs right. After t seconds a puff is
  // 20 (1 - e^-t) up and 100 (t - 1 + e^-t) right.
  ClassicSystemSpec base = System(ClassicSystemKind::kFountain, 60.0f, 160.0f);
  base.direction = 90;
  base.spread = 0;
  base.speed = 5;
  base.range = 1000;
  base.rate = 100;
  base.airResistance = 100;
  ArchiveWriter smoke;
  smoke.Class(u"DS_PtclSmoke", 1).U32(0).U32(60);
  WriteClassicSystem(smoke, base);
  ProjectSpec project = SystemsProject(0, {});
  project.slides[0].descriptions.push_back(smoke.Bytes());
  const Picture p = Render("smoke", project);
  ASSERT_EQ(p.w, kWidth);
  // Nothing goes left or rises more than 20 pixels; the puffs reach the right edge.
  EXPECT_EQ(BrightPixels(p, 0, 0, 60 - 6, kHeight), 0);
  EXPECT_EQ(BrightPixels(p, 0, 0, kWidth, 160 - 20 - 6), 0);
  EXPECT_GT(BrightPixels(p, 60 - 6, 160 - 10, 60 + 20, 160 + 6), 0);
  EXPECT_GT(BrightPixels(p, 280, 160 - 20 - 6, kWidth, 160 - 20 + 6), 20);
}

namespace {

ClassicAreaSpec Area(ClassicAreaKind kind, float left, float top, float right, float bottom) {
  ClassicAreaSpec s;
  s.kind = kind;
  s.left = left;
  s.top = top;
  s.right = right;
  s.bottom = bottom;
  s.look = System(ClassicSystemKind::kFountain, 0.0f, 0.0f);
  return s;
}

ProjectSpec AreaProject(const ClassicAreaSpec& system) {
  ProjectSpec project = SystemsProject(0, {});
  project.slides.back().descriptions.push_back(ClassicAreaSystemBytes(system));
  return project;
}

// The mean red level of the columns x0..x1 over the rows y0..y1.
double MeanRed(const Picture& p, int x0, int x1, int y0, int y1) {
  double sum = 0.0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += p.Red(x, y);
  return sum / static_cast<double>((x1 - x0) * (y1 - y0));
}

}  // namespace

TEST(ClassicFrames, RaindropsFillThePaneAndStayOnIt) {
  // A pane 120 x 140 from (100, 20), pre-filled for 15 s; grown drops are pulled down at 400 pixels a second
  // squared and end where they leave the pane.
  ClassicAreaSpec rain = Area(ClassicAreaKind::kRainOnGlass, 100.0f, 20.0f, 220.0f, 160.0f);
  rain.rate = 1000;
  rain.gravity = 400;
  const Picture p = Render("rain", AreaProject(rain));
  ASSERT_EQ(p.w, kWidth);
  const int inside = BrightPixels(p, 100, 20, 220, 160);
  EXPECT_GT(inside, 500);
  // Nothing beyond the pane's edges and half a grown drop's quad (1.3 x 8 / 2).
  EXPECT_EQ(BrightPixels(p, 0, 0, 94, kHeight) + BrightPixels(p, 226, 0, kWidth, kHeight), 0);
  EXPECT_EQ(BrightPixels(p, 0, 0, kWidth, 14) + BrightPixels(p, 0, 166, kWidth, kHeight), 0);
}

TEST(ClassicFrames, RaysAreFadedAtTheBeamsSidesAndEnds) {
  // A 200 x 140 beam from (60, 20) of 40 still rays 12 wide; the sides fade over a fifth of the width and the
  // ends over a fifth of the length.
  ClassicAreaSpec rays = Area(ClassicAreaKind::kRayOfLight, 60.0f, 20.0f, 260.0f, 160.0f);
  rays.count = 40;
  rays.life = 40;
  rays.width = 12;
  rays.drift = 0;
  rays.sideFade = 40;
  rays.headFade = 20;
  rays.tailFade = 20;
  const Picture p = Render("rays", AreaProject(rays));
  ASSERT_EQ(p.w, kWidth);
  const double middle = MeanRed(p, 120, 200, 60, 120);
  EXPECT_GT(middle, 20.0);
  EXPECT_LT(MeanRed(p, 60, 70, 60, 120), middle * 0.5);
  EXPECT_LT(MeanRed(p, 250, 260, 60, 120), middle * 0.5);
  EXPECT_LT(MeanRed(p, 120, 200, 20, 26), middle * 0.5);
  EXPECT_LT(MeanRed(p, 120, 200, 154, 160), middle * 0.5);
  EXPECT_EQ(BrightPixels(p, 0, 0, 50, kHeight) + BrightPixels(p, 270, 0, kWidth, kHeight), 0);
}

TEST(ClassicFrames, ThroughSpaceParticlesGrowTowardsTheEdges) {
  // Born 2 pixels wide over the whole picture, they come nearer and are drawn larger the farther out from
  // the middle they have moved.
  ClassicAreaSpec space = Area(ClassicAreaKind::kThroughSpace, 0.0f, 0.0f, kWidth, kHeight);
  space.look.size = 2;
  space.rate = 2000;
  const Picture p = Render("space", AreaProject(space));
  ASSERT_EQ(p.w, kWidth);
  // The longest bright run of a row in the picture's outer band and in its middle.
  auto longestRun = [&p](int x0, int x1, int y0, int y1) {
    int longest = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0, run = 0; x < x1; ++x) {
        run = p.Red(x, y) > 128 ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    return longest;
  };
  EXPECT_GE(std::max(longestRun(0, 40, 0, kHeight), longestRun(kWidth - 40, kWidth, 0, kHeight)), 8);
  EXPECT_LE(longestRun(150, 170, 80, 100), 4);
}
