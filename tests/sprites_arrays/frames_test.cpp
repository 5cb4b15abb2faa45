// Swarms drawn by the player: render_frames plays projects written here and the frames are checked by pixel.
// The slides are 320 x 180 image pixels drawn at that size, so canvas and frame pixels coincide.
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

ProjectSpec SwarmProject(std::uint8_t grey, const std::vector<SpriteArraySpec>& swarms) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.bmp";
  slide.imageBytes = app_test::SolidBmp(kWidth, kHeight, grey, grey, grey);
  slide.mode = 1;
  for (const SpriteArraySpec& s : swarms) slide.descriptions.push_back(SpriteArrayBytes(s));
  project.slides.push_back(std::move(slide));
  project.images.push_back({u"white.bmp", kWhiteId, app_test::SolidBmp(8, 8, 255, 255, 255)});
  return project;
}

SpriteArraySpec Swarm(SpriteArrayKind kind, std::uint32_t count, std::uint32_t size) {
  SpriteArraySpec s;
  s.kind = kind;
  s.count = count;
  s.size = size;
  s.imageName = u"white.bmp";
  s.imageId = kWhiteId;
  return s;
}

Picture Render(const std::string& name, const ProjectSpec& project, double at = 1.0) {
  return app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "swarms_" + name, ProjectBytes(project), {at}).at(0);
}

int Bright(const Picture& p, int x0, int y0, int x1, int y1, int level) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += p.Red(x, y) > level ? 1 : 0;
  return n;
}

}  // namespace

TEST(SwarmFrames, FishStayInsideTheirViewRectangle) {
  SpriteArraySpec fish = Swarm(SpriteArrayKind::kFish, 30, 8);
  fish.left = 0.5f, fish.right = 1.0f, fish.top = 0.5f, fish.bottom = 1.0f;
  fish.maxSpeedX = 10.0f, fish.maxSpeedY = 10.0f;
  const Picture p = Render("fish", SwarmProject(30, {fish}));
  ASSERT_EQ(p.w, kWidth);
  EXPECT_GT(Bright(p, 160, 90, kWidth, kHeight, 200), 100);
  EXPECT_EQ(Bright(p, 0, 0, 150, kHeight, 60), 0);
  EXPECT_EQ(Bright(p, 0, 0, kWidth, 80, 60), 0);
}

TEST(SwarmFrames, ARotatedPictureStandsOnItsCentre) {
  SpriteArraySpec picture = Swarm(SpriteArrayKind::kStatic, 1, 40);
  picture.centreX = 100, picture.centreY = 90, picture.rotation = 45;
  const Picture p = Render("picture", SwarmProject(30, {picture}));
  ASSERT_EQ(p.w, kWidth);
  EXPECT_GT(p.Red(100, 90), 240);
  EXPECT_GT(p.Red(100, 90 - 25), 240);  // a diamond: its corner reaches 28 pixels up
  EXPECT_NEAR(p.Red(100 - 17, 90 - 17), 30, 3);  // the square's unturned corner stays empty
  EXPECT_NEAR(p.Red(250, 90), 30, 3);
}

TEST(SwarmFrames, SparklesAddToThePictureBelow) {
  SpriteArraySpec sparkle = Swarm(SpriteArrayKind::kSparkle, 1, 60);
  sparkle.additive = 1;
  sparkle.colour = 0x000040;  // a dim red, added
  sparkle.left = sparkle.right = 0.5f;
  sparkle.top = sparkle.bottom = 0.5f;
  sparkle.fadeMin = sparkle.fadeMax = 1.0f;  // held at full opacity
  sparkle.viewSpeed = 0;                     // and still
  const Picture p = Render("sparkle", SwarmProject(100, {sparkle}));
  ASSERT_EQ(p.w, kWidth);
  EXPECT_NEAR(p.Red(160, 90), 100 + 64, 4);
  EXPECT_NEAR(p.Green(160, 90), 100, 3);
}

TEST(SwarmFrames, HiddenGhostsDrawNothing) {
  SpriteArraySpec ghost = Swarm(SpriteArrayKind::kGhost, 20, 30);
  ghost.timeLineKind = 1;
  ghost.presenceMode = 1;
  ghost.hidden = 5.0f, ghost.shown = 0.5f, ghost.fade = 0.1f;
  const Picture p = Render("ghosts", SwarmProject(30, {ghost}), 2.5);
  ASSERT_EQ(p.w, kWidth);
  EXPECT_EQ(Bright(p, 0, 0, kWidth, kHeight, 40), 0);
}
