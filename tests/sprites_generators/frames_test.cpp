// Sprite generators drawn by the player: render_frames plays a project written here at 320 x 180 over a grey
// slide, and the frames are checked by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/player/app_fixture.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/rendered_frames.h"
#include "tools/project_writer.h"
#include "tools/sprite_writer.h"

namespace {

using Picture = fixtures::RgbImage;

constexpr std::int64_t kSpriteId = 100, kFramesId = 101, kHalvesId = 102;
constexpr int kGrey = 100;

std::vector<std::uint8_t> White16() { return fixtures::Bmp(std::vector<BYTE>(16 * 16 * 4, 255), 16, 16); }

// Red on its left half, blue on its right.
std::vector<std::uint8_t> Halves16() {
  std::vector<BYTE> rgba(16 * 16 * 4, 255);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      BYTE* px = &rgba[static_cast<std::size_t>(4 * (16 * y + x))];
      px[0] = x < 8 ? 255 : 0;
      px[1] = 0;
      px[2] = x < 8 ? 0 : 255;
    }
  return fixtures::Bmp(rgba, 16, 16);
}

std::vector<Picture> Render(const std::string& name, const std::vector<SpriteGeneratorSpec>& generators,
                            const std::vector<double>& at) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.bmp";
  slide.imageBytes = app_test::SolidBmp(320, 180, kGrey, kGrey, kGrey);
  slide.mode = 1;
  for (const SpriteGeneratorSpec& g : generators) slide.descriptions.push_back(SpriteGeneratorBytes(g));
  project.slides.push_back(std::move(slide));
  project.images.push_back({u"sprite.bmp", kSpriteId, White16()});
  project.images.push_back({u"halves.bmp", kHalvesId, Halves16()});
  project.framedImages.push_back(
      {u"frames.bmp", kFramesId, {{app_test::SolidBmp(16, 16, 255, 0, 0), 0.5f}, {app_test::SolidBmp(16, 16, 0, 0, 255), 1.0f}}});
  return app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "sprite_generators_" + name, ProjectBytes(project), at);
}

// A custom air brush of one 40-pixel sprite at (x, y) in the blend mode.
SpriteGeneratorSpec Brush(float x, float y, std::int32_t blend, std::uint32_t colour) {
  SpriteGeneratorSpec s;
  s.kind = SpriteGeneratorKind::kCustomAirBrush;
  s.images = {{u"sprite.bmp", kSpriteId}};
  s.sprite = s.images.front();
  s.brushSize = 40;
  s.blend = blend;
  s.colour1 = colour;
  SpriteStrokePointSpec p;
  p.x = x;
  p.y = y;
  s.stroke = {p};
  return s;
}

int Grey(const Picture& p, int x, int y) { return (p.Red(x, y) + p.Green(x, y) + p.Blue(x, y)) / 3; }

}  // namespace

TEST(SpriteGeneratorFrames, BlendModesLayTheSpriteOverTheScene) {
  // A mid-grey sprite (128) over grey 100: normal gives 128, screen 1 - (1 - 0.39)(1 - 0.5) = 177, colour dodge
  // 100 / 0.5 = 200, sum 228.
  struct Case {
    std::int32_t blend;
    int expected;
  };
  for (const Case c : {Case{0, 128}, Case{1, 177}, Case{2, 200}, Case{3, 228}}) {
    const std::vector<Picture> frames = Render("mode" + std::to_string(c.blend), {Brush(160, 90, c.blend, 0x808080)}, {1.0});
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].w, 320);
    EXPECT_NEAR(Grey(frames[0], 160, 90), c.expected, 6) << c.blend;
    EXPECT_NEAR(Grey(frames[0], 40, 40), kGrey, 3) << c.blend;  // away from the sprite the scene stays
  }
}

TEST(SpriteGeneratorFrames, TwoScreenGeneratorsBothReachTheBackBuffer) {
  const std::vector<Picture> frames =
      Render("two_screens", {Brush(80, 90, 1, 0x0000FF), Brush(240, 90, 1, 0xFF0000)}, {1.0});
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].w, 320);
  EXPECT_GT(frames[0].Red(80, 90), 240);
  EXPECT_NEAR(frames[0].Blue(80, 90), kGrey, 4);
  EXPECT_GT(frames[0].Blue(240, 90), 240);
  EXPECT_NEAR(frames[0].Red(240, 90), kGrey, 4);
  EXPECT_NEAR(Grey(frames[0], 160, 90), kGrey, 3);
}

TEST(SpriteGeneratorFrames, JoinedLayersShowTheirColoursAndNotTheMaskClear) {
  // A bling: layer 0 (colour 2, blue) under layer 1 (colour 1, red), both the same sparkle, drawn through the join
  // mask (cleared to transparent white) and composed normally.
  SpriteGeneratorSpec bling;
  bling.kind = SpriteGeneratorKind::kBling;
  bling.images = {{u"sprite.bmp", kSpriteId}, {u"sprite.bmp", kSpriteId}};
  bling.colour1 = 0x0000FF;
  bling.colour2 = 0xFF0000;
  bling.brushSize = 60;
  bling.riseTime = 1000;  // a slow sparkle: near full size all along
  bling.fallTime = 1000;
  bling.minimumSize = 100;
  bling.rotationSpeed = 0;
  SpriteStrokePointSpec p;
  p.x = 160;
  p.y = 90;
  p.a[9] = 0.0f;
  bling.stroke = {p};
  const std::vector<Picture> frames = Render("join", {bling}, {1.0});
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].w, 320);
  EXPECT_GT(frames[0].Red(160, 90), 240);
  EXPECT_LT(frames[0].Blue(160, 90), 15);
  EXPECT_NEAR(Grey(frames[0], 40, 40), kGrey, 3);
  EXPECT_NEAR(Grey(frames[0], 220, 90), kGrey, 3);
}

TEST(SpriteGeneratorFrames, ReversedAnimationStepsBackwardsThroughItsFrames) {
  SpriteGeneratorSpec animation;
  animation.kind = SpriteGeneratorKind::kStaticAnimation;
  animation.images = {{u"frames.bmp", kFramesId}};
  animation.effect = {u"assetpack.dll", 116};
  animation.corners = {{{100, 50, 0}, {100, 130, 0}, {220, 50, 0}, {220, 130, 0}}};
  animation.reverse = 1;
  // Red (0.5 s) then, backwards from the first frame, the last: blue (1.0 s), then red again.
  const std::vector<Picture> frames = Render("reversed", {animation}, {0.3, 1.0, 1.8});
  ASSERT_EQ(frames.size(), 3u);
  const char expected[] = {'r', 'b', 'r'};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(frames[i].w, 320);
    const bool red = frames[i].Red(160, 90) > 200 && frames[i].Blue(160, 90) < 50;
    const bool blue = frames[i].Blue(160, 90) > 200 && frames[i].Red(160, 90) < 50;
    EXPECT_EQ(red ? 'r' : blue ? 'b' : '-', expected[i]) << i;
    EXPECT_NEAR(Grey(frames[i], 40, 40), kGrey, 3);
  }
}

TEST(SpriteGeneratorFrames, HiddenGeneratorDrawsNothing) {
  SpriteGeneratorSpec stars = Brush(160, 90, 0, 0xFFFFFF);
  stars.kind = SpriteGeneratorKind::kTwinklingStars;
  // Shown from 2 s to 3 s of every 10 s: hidden at 1 s, drawn at 2.5 s.
  stars.showStart = 2.0f;
  stars.showEnd = 3.0f;
  stars.period = 10.0f;
  const std::vector<Picture> frames = Render("hidden", {stars}, {1.0, 2.5});
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_EQ(frames[0].w, 320);
  ASSERT_EQ(frames[1].w, 320);
  EXPECT_NEAR(Grey(frames[0], 160, 90), kGrey, 3);
  EXPECT_GT(Grey(frames[1], 160, 90), 240);
}

TEST(SpriteGeneratorFrames, ScreenGeneratorWithoutItsImageKeepsTheScene) {
  SpriteGeneratorSpec missing = Brush(160, 90, 1, 0xFFFFFF);
  missing.sprite = {u"absent.bmp", 999};
  missing.images = {missing.sprite};
  const std::vector<Picture> frames = Render("missing_image", {missing, Brush(60, 60, 0, 0x0000FF)}, {1.0});
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].w, 320);
  EXPECT_NEAR(Grey(frames[0], 160, 90), kGrey, 3);
  EXPECT_NEAR(Grey(frames[0], 250, 150), kGrey, 3);
  EXPECT_GT(frames[0].Red(60, 60), 240);  // the object after it still draws
}

// ---- Generators with motion of their own --------------------------------------------------------------------

namespace {

// Pixels within a ring of radius r about (x, y) brighter than 200 (eight directions, radii r - 4 to r + 4).
int BrightOnRing(const Picture& p, int x, int y, int r) {
  int n = 0;
  for (int k = 0; k < 64; ++k) {
    const double a = k * 6.283185307179586 / 64.0;
    for (int d = -4; d <= 4; d += 4) {
      const int px = x + static_cast<int>(std::lround((r + d) * std::cos(a)));
      const int py = y + static_cast<int>(std::lround((r + d) * std::sin(a)));
      if (px >= 0 && py >= 0 && px < p.w && py < p.h && Grey(p, px, py) > 200) ++n;
    }
  }
  return n;
}

bool SameRegion(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (a.Red(x, y) != b.Red(x, y) || a.Green(x, y) != b.Green(x, y) || a.Blue(x, y) != b.Blue(x, y)) return false;
  return true;
}

}  // namespace

TEST(SpriteGeneratorFrames, FireworkBurstsAtEachAppearanceAndKeepsWhatWasDrawnBefore) {
  // Random time line: fading in over 0.25 s, shown 1 s, fading out 0.25 s, hidden 1 s, from the start. Sparks
  // fly 40 units a second and live the 1.5 s appearance; the trails live 0.2 s.
  SpriteGeneratorSpec firework;
  firework.kind = SpriteGeneratorKind::kFirework;
  firework.images = {{u"sprite.bmp", kSpriteId}};
  firework.effect = {u"assetpack.dll", kSpriteGlowEffectId};
  firework.origin = {220.0f, 90.0f, 0.0f};
  firework.sparkCount = 48;
  firework.spriteSize = 8;
  firework.launchSpeed = 10;
  firework.glowFactor = 0;
  firework.lifetime = 20;
  firework.emission = 1;
  firework.hidden = 1.0f;
  firework.fade = 0.25f;
  firework.shown = 1.0f;
  const std::vector<Picture> frames =
      Render("firework", {Brush(60, 90, 0, 0x0000FF), firework}, {0.8, 2.2, 3.3});
  ASSERT_EQ(frames.size(), 3u);
  for (const Picture& f : frames) {
    ASSERT_EQ(f.w, 320);
    EXPECT_GT(f.Red(60, 90), 240);  // the brush drawn before stays
    EXPECT_LT(f.Blue(60, 90), 15);
    EXPECT_NEAR(Grey(f, 40, 160), kGrey, 3);
  }
  // 0.8 s into each appearance the sparks are about 32 units out; between appearances there are none.
  EXPECT_GT(BrightOnRing(frames[0], 220, 90, 31), 20);
  EXPECT_EQ(BrightOnRing(frames[1], 220, 90, 31), 0);
  EXPECT_EQ(BrightOnRing(frames[1], 220, 90, 60), 0);
  EXPECT_GT(BrightOnRing(frames[2], 220, 90, 31), 20);
  EXPECT_NEAR(Grey(frames[0], 220, 20), kGrey, 3);
}

TEST(SpriteGeneratorFrames, LightningShowsTheSameBoltAfterAHideAndShow) {
  SpriteGeneratorSpec bolt;
  bolt.kind = SpriteGeneratorKind::kLightning;
  bolt.images = {{u"sprite.bmp", kSpriteId}};
  bolt.effect = {u"assetpack.dll", kSpriteGlowEffectId};
  bolt.boltStart = {160.0f, 20.0f, 0.0f};
  bolt.boltEnd = {170.0f, 170.0f, 0.0f};
  bolt.coreWidth = 6;
  bolt.glowWidth = 12;
  bolt.iterations = 5;
  bolt.jaggedness = 80;
  bolt.branches = {2, 2, 0};
  bolt.flicker = 0;
  bolt.taper = 0;
  bolt.hidden = 1.0f;
  bolt.fade = 0.25f;
  bolt.shown = 1.0f;
  const std::vector<Picture> frames = Render("lightning", {bolt}, {0.8, 2.2, 3.3});
  ASSERT_EQ(frames.size(), 3u);
  for (const Picture& f : frames) ASSERT_EQ(f.w, 320);
  int lit = 0;
  for (int y = 30; y < 150; ++y)
    for (int x = 100; x < 230; ++x) lit += Grey(frames[0], x, y) > 200 ? 1 : 0;
  EXPECT_GT(lit, 200);
  EXPECT_TRUE(SameRegion(frames[0], frames[2], 0, 0, 320, 180));
  EXPECT_NEAR(Grey(frames[1], 165, 90), kGrey, 3);  // hidden
}

TEST(SpriteGeneratorFrames, RaysStandAtTheirAnglesAndThePlumeIsThereAtOnce) {
  SpriteGeneratorSpec rays;
  rays.kind = SpriteGeneratorKind::kRadialRays;
  rays.images = {{u"sprite.bmp", kSpriteId}};
  rays.origin = {100.0f, 90.0f, 0.0f};
  rays.rayLength = 60;
  rays.rayWidth = 10;
  rays.rayCount = 4;
  rays.turnSpeed = 0;
  rays.colour1 = 0x0000FF;
  SpriteGeneratorSpec smoke;
  smoke.kind = SpriteGeneratorKind::kSmoke;
  smoke.images = {{u"sprite.bmp", kSpriteId}};
  smoke.effect = {};
  smoke.origin = {250.0f, 170.0f, 0.0f};
  smoke.recordLife = 50;
  smoke.recordRate = 20;
  smoke.recordSize = 20;
  smoke.sectorDirection = 90;
  smoke.sectorSpread = 0;
  smoke.wind = 50;
  const std::vector<Picture> frames = Render("rays_smoke", {rays, smoke}, {0.05});
  ASSERT_EQ(frames.size(), 1u);
  const Picture& f = frames[0];
  ASSERT_EQ(f.w, 320);
  // Right, down, left and up from the origin; nothing between them.
  for (const auto& [x, y] : {std::pair{140, 90}, std::pair{100, 130}, std::pair{60, 90}, std::pair{100, 50}}) {
    EXPECT_GT(f.Red(x, y), 240) << x << "," << y;
    EXPECT_LT(f.Blue(x, y), 15) << x << "," << y;
  }
  EXPECT_NEAR(Grey(f, 130, 120), kGrey, 3);
  // The pre-warmed plume already rises far above its origin in the first frame.
  EXPECT_GT(Grey(f, 250, 60), kGrey + 20);
  EXPECT_NEAR(Grey(f, 200, 60), kGrey, 3);
}

TEST(SpriteGeneratorFrames, PathPictureMirrorsWhenItTurns) {
  SpriteGeneratorSpec walk;
  walk.kind = SpriteGeneratorKind::kPathAnimation;
  walk.images = {{u"halves.bmp", kHalvesId}};
  walk.effect = {};
  walk.pathPoints = {{60.0f, 90.0f, 0.0f}, {260.0f, 90.0f, 0.0f}};
  walk.travelSpeed = 20;  // 60 units a second
  walk.pictureSize = 200;
  walk.orientation = 2;
  // Moving right at 1 s (x 120), left at 4.5 s (x 190).
  const std::vector<Picture> frames = Render("walk", {walk}, {1.0, 4.5});
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_EQ(frames[0].w, 320);
  ASSERT_EQ(frames[1].w, 320);
  EXPECT_GT(frames[0].Red(112, 90), 240);
  EXPECT_GT(frames[0].Blue(128, 90), 240);
  EXPECT_GT(frames[1].Blue(182, 90), 240);
  EXPECT_GT(frames[1].Red(198, 90), 240);
}
