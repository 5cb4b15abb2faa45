// Sprite generators drawn by the player: render_frames plays a project written here at 320 x 180 over a grey
// slide, and the frames are checked by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/app_fixture.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/rendered_frames.h"
#include "tools/project_writer.h"
#include "tools/sprite_writer.h"

namespace {

using Picture = fixtures::RgbImage;

constexpr std::int64_t kSpriteId = 100, kFramesId = 101;
constexpr int kGrey = 100;

std::vector<std::uint8_t> White16() { return fixtures::Bmp(std::vector<BYTE>(16 * 16 * 4, 255), 16, 16); }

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
