// Effect sprites and 3D scenes drawn by the player: render_frames plays projects written here and the frames
// are checked by pixel. The slides are 320 x 180 image pixels drawn at that size, so canvas and frame pixels
// coincide. The effects, the clock's meshes and images and the discharge's images come from the player's own
// resources, as the module they name is absent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/app_fixture.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/rendered_frames.h"
#include "tools/project_writer.h"
#include "tools/sprite_array_writer.h"

namespace {

using Picture = fixtures::RgbImage;

constexpr int kWidth = 320, kHeight = 180;
constexpr std::int64_t kWhiteId = 100;

ProjectSpec ActorProject(std::uint8_t grey, const std::vector<SpriteArraySpec>& objects) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.bmp";
  slide.imageBytes = app_test::SolidBmp(kWidth, kHeight, grey, grey, grey);
  slide.mode = 1;
  for (const SpriteArraySpec& s : objects) slide.descriptions.push_back(SpriteArrayBytes(s));
  project.slides.push_back(std::move(slide));
  project.images.push_back({u"white.bmp", kWhiteId, app_test::SolidBmp(8, 8, 255, 255, 255)});
  return project;
}

Picture Render(const std::string& name, const ProjectSpec& project, double at = 1.0, const std::string& options = "") {
  return app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "actors_" + name, ProjectBytes(project), {at}, options)
      .at(0);
}

// Pixels in the rectangle whose red is above `level`.
int Bright(const Picture& p, int x0, int y0, int x1, int y1, int level) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += p.Red(x, y) > level ? 1 : 0;
  return n;
}

// The darkest red in a small square around (x, y).
int DarkestAround(const Picture& p, int x, int y) {
  int least = 255;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) least = std::min(least, p.Red(x + dx, y + dy));
  return least;
}

// A straight glowing bolt across the middle, 60 pixels tall: its glow image covers the whole quad.
SpriteArraySpec GlowBolt(std::int32_t additive) {
  SpriteArraySpec s;
  s.kind = SpriteArrayKind::kGlowDischarge;
  s.count = 1;
  s.size = 60;
  s.additive = additive;
  s.glowColour = 0x0000FF;  // red
  s.start[0] = 40.0f, s.start[1] = 90.0f;
  s.end[0] = 280.0f, s.end[1] = 90.0f;
  s.secondName = u"white.bmp";
  s.secondId = kWhiteId;
  return s;
}

}  // namespace

TEST(ActorFrames, TheGlowColoursTheSceneAroundTheSharpBolt) {
  const struct {
    std::int32_t additive;
    int greenAtGlow;
  } cases[] = {{1, 200}, {0, 0}};  // screen keeps the light grey's green, normal replaces it with the red
  for (const auto& c : cases) {
    const Picture p = Render("glow" + std::to_string(c.additive), ActorProject(200, {GlowBolt(c.additive)}));
    ASSERT_EQ(p.w, kWidth);
    EXPECT_GT(p.Red(160, 110), 240) << c.additive;
    EXPECT_NEAR(p.Green(160, 110), c.greenAtGlow, 25) << c.additive;
    EXPECT_GT(p.Blue(160, 90), 210) << c.additive;  // the sharp bolt's bluish-white core
    EXPECT_NEAR(p.Green(160, 140), 200, 3) << c.additive;  // below the glow: the scene as it was
    EXPECT_NEAR(p.Red(20, 90), 200, 3) << c.additive;      // before the start point
  }
}

TEST(ActorFrames, ClockHandsPointAtTheSetTime) {
  SpriteArraySpec clock;
  clock.kind = SpriteArrayKind::kClock;
  clock.count = 1;
  clock.size = 160;
  clock.centre[0] = 160.0f, clock.centre[1] = 90.0f;
  const Picture p = Render("clock", ActorProject(60, {clock}), 1.0, "--clock 3:00:00");
  ASSERT_EQ(p.w, kWidth);
  EXPECT_GT(p.Red(160 - 30, 90 + 30), 200);          // the light face
  EXPECT_LT(DarkestAround(p, 160 + 25, 90), 100);    // the hour hand at 3
  EXPECT_LT(DarkestAround(p, 160, 90 - 35), 100);    // the minute hand at 12
  EXPECT_GT(DarkestAround(p, 160 - 25, 90), 200);    // nothing at 9
  EXPECT_GT(DarkestAround(p, 160, 90 + 35), 200);    // nor at 6
  EXPECT_NEAR(p.Red(20, 20), 60, 3);                 // outside the face
}

TEST(ActorFrames, FallingLeavesKeepComingInAtTheTop) {
  SpriteArraySpec leaves;
  leaves.kind = SpriteArrayKind::kLeaves;
  leaves.count = 40;
  leaves.size = 12;
  leaves.leafFlowSpeed = 50;  // 175 pixels a second or more: every first leaf is gone within 1.1 s
  leaves.leafAngle = 270;
  leaves.leafSpin = 0;
  const std::string mesh =
      "xof 0303txt 0032\nMesh Leaf { 4; -10;-10;0;, 10;-10;0;, 10;10;0;, -10;10;0;; 2; 3;0,1,2;, 3;0,2,3;;\n"
      " MeshTextureCoords { 4; 0;1;, 1;1;, 1;0;, 0;0;; } }\n";
  leaves.leafMesh.assign(mesh.begin(), mesh.end());
  leaves.leafTexture = app_test::SolidBmp(8, 8, 255, 255, 255);
  leaves.leafTextureName = u"leaf.bmp";
  const Picture p = Render("leaves", ActorProject(40, {leaves}), 2.0);
  ASSERT_EQ(p.w, kWidth);
  EXPECT_GT(Bright(p, 0, 0, kWidth, kHeight / 2, 200), 20);  // leaves come in again from the top
  EXPECT_GT(Bright(p, 0, kHeight / 2, kWidth, kHeight, 200), 20);
}

TEST(ActorFrames, AHiddenExplosionDrawsNothing) {
  // The random time line shows first: shown for 0.5 s it hides at 0.6 s, for 10 s it is still shown at 2.5 s.
  for (const auto& [shown, drawn] : {std::pair{0.5f, false}, {10.0f, true}}) {
    SpriteArraySpec explosion;
    explosion.kind = SpriteArrayKind::kExplosion;
    explosion.size = 120;
    explosion.centre[0] = 160.0f, explosion.centre[1] = 90.0f;
    explosion.effectName = u"assetpack.dll";
    explosion.effectId = 1101;
    explosion.imageName = explosion.secondName = u"white.bmp";
    explosion.imageId = explosion.secondId = kWhiteId;
    explosion.timeLineKind = 1;
    explosion.hidden = 5.0f, explosion.shown = shown, explosion.fade = 0.1f;
    const Picture p = Render(drawn ? "explosion_shown" : "explosion_hidden", ActorProject(30, {explosion}), 2.5);
    ASSERT_EQ(p.w, kWidth);
    EXPECT_EQ(Bright(p, 0, 0, kWidth, kHeight, 60) > 0, drawn) << shown;
    EXPECT_EQ(p.Red(160, 90) > 100, drawn) << shown;
  }
}
