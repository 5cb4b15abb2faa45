// Particle trees drawn by the player: render_frames plays projects written here and the frames are checked by
// pixel. The pictures are 320 x 180 image pixels drawn at that size, so image and frame pixels coincide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/app_fixture.h"
#include "tests/support/image_fixtures.h"


namespace {

using app_test::Quoted;

constexpr int kWidth = 320, kHeight = 180;
constexpr std::int64_t kDotId = 100;

using Picture = fixtures::RgbImage;

Picture ReadPicture(const std::filesystem::path& png) { return fixtures::ReadRgbImage(png); }

// One held slide of a solid grey level with the given trees; the particles are 8 x 8 white squares.
ProjectSpec TreeProject(std::uint8_t grey, std::vector<ParticleTreeSpec> trees) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.bmp";
  slide.imageBytes = app_test::SolidBmp(kWidth, kHeight, grey, grey, grey);
  slide.mode = 1;
  slide.trees = std::move(trees);
  project.slides.push_back(std::move(slide));
  project.images.push_back({u"dot.bmp", kDotId, app_test::SolidBmp(8, 8, 255, 255, 255)});
  return project;
}

ParticleLeafSpec Leaf(ParticleGeometryKind kind, std::uint32_t size) {
  ParticleLeafSpec leaf;
  leaf.geometry.kind = kind;
  leaf.imageName = u"dot.bmp";
  leaf.imageId = kDotId;
  leaf.size = size;
  return leaf;
}

ParticleTreeSpec Tree(float x, float y, ParticleLeafSpec leaf) {
  ParticleTreeSpec tree;
  tree.x = x;
  tree.y = y;
  tree.leaves.push_back(std::move(leaf));
  return tree;
}

// The frames of the project at the given whole tenths of a second, rendered at the picture's own size.
std::vector<Picture> RenderAt(const std::string& name, const ProjectSpec& project, std::vector<int> tenths) {
  const auto dir = app_test::TestFolder("particles_" + name);
  app_test::WriteBytes(dir / "show.vod", ProjectBytes(project));
  std::string at;
  for (int t : tenths) at += (at.empty() ? "" : ",") + std::to_string(t / 10) + "." + std::to_string(t % 10);
  const auto result = app_test::Run(std::string(SCENE_RENDER_FRAMES_PROGRAM) + " " + Quoted(dir / "show.vod") +
                                    " --out " + Quoted(dir / "out") + " --size 320x180 --fps 10 --at " + at);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::vector<Picture> pictures;
  for (int t : tenths) pictures.push_back(ReadPicture(dir / "out" / ("at-" + std::to_string(t * 100) + ".png")));
  std::filesystem::remove_all(dir);
  return pictures;
}

// The frame at 1 s of the project.
Picture Render(const std::string& name, const ProjectSpec& project) { return RenderAt(name, project, {10}).front(); }

// A swarm of 40 still particles 4 pixels wide in a 120 x 60 rectangle about (160, 90).
ParticleTreeSpec StillSwarm(std::uint32_t transparency) {
  ParticleLeafSpec leaf = Leaf(ParticleGeometryKind::kSwarm, 4);
  leaf.geometry.count = 40;
  leaf.geometry.width = 120;
  leaf.geometry.height = 60;
  leaf.geometry.speed = 0;  // the wander moves nothing
  ParticleTreeSpec tree = Tree(160.0f, 90.0f, leaf);
  tree.transparency = transparency;
  return tree;
}

int BrightPixels(const Picture& p, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) count += p.Red(x, y) > 128 ? 1 : 0;
  return count;
}

}  // namespace

TEST(ParticleFrames, SwarmParticlesLieInsideTheirRectangleAndTransparency100DrawsNothing) {
  const Picture p = Render("swarm", TreeProject(0, {StillSwarm(0)}));
  ASSERT_EQ(p.w, kWidth);
  ASSERT_EQ(p.h, kHeight);
  // The rectangle grown by half a quad on every side.
  const int x0 = 160 - 60 - 3, x1 = 160 + 60 + 3, y0 = 90 - 30 - 3, y1 = 90 + 30 + 3;
  const int inside = BrightPixels(p, x0, y0, x1, y1);
  EXPECT_GT(inside, 40 * 4);
  EXPECT_EQ(BrightPixels(p, 0, 0, kWidth, kHeight), inside) << "particles outside the rectangle";

  const Picture hidden = Render("hidden", TreeProject(0, {StillSwarm(100)}));
  ASSERT_EQ(hidden.w, kWidth);
  EXPECT_EQ(BrightPixels(hidden, 0, 0, kWidth, kHeight), 0);
}

TEST(ParticleFrames, GlowTwoLeafGlowsOverThePictureAndAPlainLeafDoesNot) {
  ParticleLeafSpec plain = Leaf(ParticleGeometryKind::kPoint, 8);
  ParticleLeafSpec glowing = plain;
  glowing.glowMode = 2;
  glowing.glowBrightness = 100;
  glowing.glowBlur = 2;
  glowing.glowQuality = 0;
  const Picture p = Render("glow", TreeProject(60, {Tree(80.0f, 90.0f, plain), Tree(240.0f, 90.0f, glowing)}));
  ASSERT_EQ(p.w, kWidth);
  EXPECT_GT(p.Red(80, 90), 240);   // both particles are drawn
  EXPECT_GT(p.Red(240, 90), 240);
  EXPECT_NEAR(p.Red(80 + 8, 90), 60, 3);   // no glow beside the plain leaf
  EXPECT_GT(p.Red(240 + 8, 90), 60 + 15);  // the glow spreads past the quad's edge (4 pixels out)
  EXPECT_NEAR(p.Red(160, 20), 60, 3);      // the picture itself is kept
}

TEST(ParticleFrames, TwoGlowTwoTreesEndTheirPrePassOnTheBackBuffer) {
  ParticleLeafSpec glowing = Leaf(ParticleGeometryKind::kPoint, 8);
  glowing.glowMode = 2;
  glowing.glowBrightness = 100;
  glowing.glowBlur = 2;
  glowing.glowQuality = 0;
  const Picture p = Render("twoglows", TreeProject(60, {Tree(80.0f, 90.0f, glowing), Tree(240.0f, 90.0f, glowing)}));
  ASSERT_EQ(p.w, kWidth);
  for (int x : {80, 240}) {
    EXPECT_GT(p.Red(x, 90), 240) << x;
    EXPECT_GT(p.Red(x + 8, 90), 60 + 15) << x;
  }
  // Everything away from the trees is the background, so the frame came back to the back buffer whole.
  for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{{5, 5}, {160, 90}, {314, 174}, {160, 170}})
    EXPECT_NEAR(p.Red(x, y), 60, 3) << x << "," << y;
}


namespace {

// A tree whose stem is a sector emitter at (x, y) throwing `count` particles a `period` (then resting for
// `pause` seconds) along +x at `speed` pixels a second (spread 0, all from the root), drawn by `leaves`.
ParticleTreeSpec SectorEmitterTree(float x, float y, std::uint32_t count, float period, float pause,
                                   std::uint32_t speed, std::vector<ParticleLeafSpec> leaves) {
  ParticleTreeSpec tree;
  tree.x = x;
  tree.y = y;
  ParticleGeometrySpec& stem = tree.stems.front();
  stem.kind = ParticleGeometryKind::kEmitSector;
  stem.count = count;
  stem.speed = speed;
  stem.width = stem.height = 0;
  stem.emitter.life = 20.0f;
  stem.emitter.period = period;
  stem.emitter.pause = pause;
  stem.emitter.direction = 0;
  stem.emitter.spread = 0;
  tree.leaves = std::move(leaves);
  return tree;
}

}  // namespace

TEST(ParticleFrames, EmitterReleasesParticlesOverTimeAlongItsDirection) {
  // 10 particles a second at 40 pixels a second from (40, 90): after t seconds they reach 40 + 40 t.
  const ProjectSpec project = TreeProject(0, {SectorEmitterTree(40.0f, 90.0f, 10, 1.0f, 0.0f, 40, {Leaf(ParticleGeometryKind::kPoint, 4)})});
  const std::vector<Picture> frames = RenderAt("emission", project, {5, 15, 25});
  ASSERT_EQ(frames.size(), 3u);
  const int regions[4][2] = {{30, 66}, {66, 106}, {106, 146}, {146, 320}};
  // Lit regions per frame: the particles have reached the first, then the second, then the third region.
  const bool expected[3][4] = {{true, false, false, false}, {true, true, false, false}, {true, true, true, false}};
  int previous = 0;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const Picture& p = frames[f];
    ASSERT_EQ(p.w, kWidth) << f;
    for (int r = 0; r < 4; ++r)
      EXPECT_EQ(BrightPixels(p, regions[r][0], 84, regions[r][1], 96) > 0, expected[f][r]) << "frame " << f << " region " << r;
    const int all = BrightPixels(p, 0, 0, kWidth, kHeight);
    EXPECT_EQ(BrightPixels(p, 0, 84, kWidth, 96), all) << "spread 0 keeps the particles on their row";
    EXPECT_GT(all, previous) << "frame " << f;
    previous = all;
  }
}

TEST(ParticleFrames, TraceLeafDrawsATrailBehindAMovingParticle) {
  // One particle each from (40, 50) and (40, 130) in the first frame, moving right at 100 pixels a second;
  // only the first tree has a trace leaf.
  ParticleLeafSpec trail = Leaf(ParticleGeometryKind::kPoint, 6);
  trail.type = ParticleLeafType::kTrace;
  trail.trailLifetime = 5.0f;
  const ParticleLeafSpec dot = Leaf(ParticleGeometryKind::kPoint, 6);
  const Picture p = Render("trail", TreeProject(0, {SectorEmitterTree(40.0f, 50.0f, 1, 0.1f, 100.0f, 100, {dot, trail}),
                                                    SectorEmitterTree(40.0f, 130.0f, 1, 0.1f, 100.0f, 100, {dot})}));
  ASSERT_EQ(p.w, kWidth);
  // The heads have travelled about 100 pixels.
  EXPECT_GT(BrightPixels(p, 125, 45, 155, 55), 0);
  EXPECT_GT(BrightPixels(p, 125, 125, 155, 135), 0);
  // Behind the first head the trail lights every column back to the start; behind the second, nothing.
  for (int x = 50; x < 120; x += 10) EXPECT_GT(p.Red(x, 50), 128) << x;
  EXPECT_EQ(BrightPixels(p, 44, 120, 120, 140), 0);
  // Nothing ahead of the heads.
  EXPECT_EQ(BrightPixels(p, 160, 0, kWidth, kHeight), 0);
}

TEST(ParticleFrames, BalloonAddsItsLightMapsByTheirOpacities) {
  // A grey base, a red and a blue light map; left balloon at opacities (0, 0), right one at (100, 50).
  ProjectSpec project = TreeProject(0, {});
  project.images.push_back({u"base.bmp", 201, app_test::SolidBmp(8, 8, 80, 80, 80)});
  project.images.push_back({u"red.bmp", 202, app_test::SolidBmp(8, 8, 100, 0, 0)});
  project.images.push_back({u"blue.bmp", 203, app_test::SolidBmp(8, 8, 0, 0, 160)});
  auto balloon = [](std::uint32_t first, std::uint32_t second) {
    ParticleLeafSpec leaf = Leaf(ParticleGeometryKind::kPoint, 40);
    leaf.type = ParticleLeafType::kBalloon;
    leaf.imageName = u"base.bmp";
    leaf.imageId = 201;
    leaf.lightMaps = {{u"red.bmp", 202}, {u"blue.bmp", 203}};
    leaf.lightOpacity[0] = first;
    leaf.lightOpacity[1] = second;
    return leaf;
  };
  project.slides.front().trees = {Tree(80.0f, 90.0f, balloon(0, 0)), Tree(240.0f, 90.0f, balloon(100, 50))};
  const Picture p = Render("balloon", project);
  ASSERT_EQ(p.w, kWidth);
  const unsigned char* dark = p.At(80, 90);
  const unsigned char* lit = p.At(240, 90);
  // (1, 0, 0): the base alone.
  EXPECT_NEAR(dark[0], 80, 4);
  EXPECT_NEAR(dark[1], 80, 4);
  EXPECT_NEAR(dark[2], 80, 4);
  // (1, 1, 0.5): base + red + half the blue.
  EXPECT_NEAR(lit[0], 180, 4);
  EXPECT_NEAR(lit[1], 80, 4);
  EXPECT_NEAR(lit[2], 160, 4);
  EXPECT_EQ(p.Red(160, 90), 0);  // between the balloons the ground is kept
}
