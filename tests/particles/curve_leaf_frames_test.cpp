// Curve leaves drawn by the player: render_frames plays a project written here and the frame is checked by
// pixel. The picture is 320 x 180 image pixels drawn at that size, so image and frame pixels coincide.
#include <gtest/gtest.h>

#include <string>

#include "tests/player/app_fixture.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/rendered_frames.h"

namespace {


constexpr int kWidth = 320, kHeight = 180;
constexpr std::uint8_t kGrey = 60;

// A tree at (160, y) whose curve leaf draws one straight curve 200 units long as a white stripe 40 wide, with an
// inner glow of `quality` in red.
ParticleTreeSpec CurveTree(float y, std::uint32_t quality) {
  ParticleLeafSpec leaf;
  leaf.type = ParticleLeafType::kCurve;
  leaf.imageName = u"white.bmp";
  leaf.imageId = 100;
  leaf.size = 40;
  leaf.curve.depth = 3;
  leaf.curve.amplitude = 0;  // no displacement: a straight curve
  leaf.curve.length = 200;
  leaf.curve.glowQuality = quality;
  leaf.curve.glowColour = 0x0000FF;
  ParticleTreeSpec tree;
  tree.x = 160.0f;
  tree.y = y;
  tree.leaves.push_back(leaf);
  return tree;
}

fixtures::RgbImage RenderAtOneSecond(const ProjectSpec& project) {
  return app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "particles_curves", ProjectBytes(project), {1.0}).at(0);
}

}  // namespace

TEST(CurveLeafFrames, InnerGlowTintsTheStripeAndNothingOutsideIt) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.bmp";
  slide.imageBytes = app_test::SolidBmp(kWidth, kHeight, kGrey, kGrey, kGrey);
  slide.mode = 1;
  slide.trees = {CurveTree(50.0f, 10), CurveTree(130.0f, 0)};
  project.slides.push_back(std::move(slide));
  project.images.push_back({u"white.bmp", 100, app_test::SolidBmp(8, 8, 255, 255, 255)});
  const fixtures::RgbImage p = RenderAtOneSecond(project);
  ASSERT_EQ(p.w, kWidth);
  ASSERT_EQ(p.h, kHeight);
  // The plain stripe is white from x 60 to 260, y 110 to 150.
  EXPECT_GT(p.Red(160, 130), 240);
  EXPECT_GT(p.Green(160, 130), 240);
  EXPECT_NEAR(p.Green(160, 130 + 26), kGrey, 3);
  // The glowing one is tinted red inside...
  for (int x : {100, 160, 220}) {
    EXPECT_GT(p.Red(x, 50), 240) << x;
    EXPECT_LT(p.Green(x, 50), 160) << x;
  }
  // ...and its glow does not spread past the stripe's edges or ends.
  for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{
           {160, 50 - 26}, {160, 50 + 26}, {160, 90}, {50, 50}, {270, 50}, {160, 5}}) {
    EXPECT_NEAR(p.Red(x, y), kGrey, 3) << x << "," << y;
    EXPECT_NEAR(p.Green(x, y), kGrey, 3) << x << "," << y;
  }
}
