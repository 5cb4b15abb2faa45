// The sprite-array runtime stepped without a device: the sprite list follows the count, the quads follow
// the sprites, the strip animation, the whole-texture mapping and the static geometry.
#include <cmath>

#include "tests/sprites_arrays/swarm_fixture.h"

using swarm_test::ReadSwarm;
using swarm_test::RuntimeOf;
using swarm_test::Spec;

namespace {

class SpriteRuntime : public swarm_test::SwarmTest {
 protected:
  // A still picture of `count` sprites 40 pixels wide at (100, 200).
  std::unique_ptr<DS_StatObjConstructor> Picture(std::uint32_t count) {
    SpriteArraySpec s = Spec(SpriteArrayKind::kStatic, count);
    s.size = 40;
    s.centreX = 100;
    s.centreY = 200;
    return ReadSwarm<DS_StatObjConstructor>(s);
  }
};

TEST_F(SpriteRuntime, TheListFollowsTheCountNewestFirstToGo) {
  auto fog = ReadSwarm<DS_FogConstructor>(Spec(SpriteArrayKind::kFog, 5));
  ASSERT_TRUE(fog);
  auto runtime = RuntimeOf(*fog);
  ParticleGeomArray& g = runtime->geometry;
  ASSERT_EQ(g.sprites.size(), 5u);
  const SpriteRecord* first = g.sprites[0].get();
  const D3DXVECTOR3 firstCentre = first->centre;
  runtime->Settings()->count.Set(2);
  ASSERT_EQ(g.sprites.size(), 2u);
  EXPECT_EQ(g.sprites[0]->centre, firstCentre);
  EXPECT_EQ(g.QuadCapacity(), 2u);
  runtime->Settings()->count.Set(4);
  ASSERT_EQ(g.sprites.size(), 4u);
  EXPECT_EQ(g.QuadCapacity(), 4u);
  // A new sprite is started by its owner: inside the view, not at the record's default (100, 100).
  EXPECT_NE(g.sprites[3]->centre, D3DXVECTOR3(100.0f, 100.0f, 0.0f));
}

TEST_F(SpriteRuntime, CountZeroKeepsTheBuffersAndDrawsNothing) {
  auto fog = ReadSwarm<DS_FogConstructor>(Spec(SpriteArrayKind::kFog, 3));
  auto runtime = RuntimeOf(*fog);
  runtime->Settings()->count.Set(0);
  EXPECT_TRUE(runtime->geometry.sprites.empty());
  EXPECT_EQ(runtime->geometry.QuadCapacity(), 3u);
  EXPECT_EQ(runtime->geometry.vertexCount, 12u);
  EXPECT_EQ(runtime->SpriteCount(), 0);
  runtime->Update(0.1f);  // no geometry built while the buffers hold another count
  EXPECT_EQ(runtime->SpriteCount(), 0);
}

TEST_F(SpriteRuntime, AHostileCountIsCappedForListAndBuffersAlike) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kSparkle, 0xFFFFFFF0u);
  auto sparkle = ReadSwarm<DS_SparkleConstructor>(s);
  auto runtime = RuntimeOf(*sparkle);
  EXPECT_EQ(runtime->geometry.sprites.size(), QuadBatch::kMaxQuads);
  EXPECT_EQ(runtime->geometry.QuadCapacity(), QuadBatch::kMaxQuads);
  EXPECT_EQ(runtime->SpriteCount(), static_cast<std::int32_t>(QuadBatch::kMaxQuads));
}

TEST_F(SpriteRuntime, QuadsSpanTheSpriteWithStripCorners) {
  auto picture = Picture(1);
  auto runtime = RuntimeOf(*picture);
  runtime->Update(0.1f);
  const auto& v = runtime->geometry.vertices;
  ASSERT_EQ(v.size(), 4u);
  // Vertex 0 bottom-left, 1 top-left, 2 bottom-right, 3 top-right; an image of aspect 1 without a texture.
  EXPECT_FLOAT_EQ(v[0].x, 80.0f);
  EXPECT_FLOAT_EQ(v[0].y, 220.0f);
  EXPECT_FLOAT_EQ(v[1].y, 180.0f);
  EXPECT_FLOAT_EQ(v[3].x, 120.0f);
  EXPECT_EQ(v[0].u, 0.0f);
  EXPECT_EQ(v[0].v, 1.0f);
  EXPECT_EQ(v[3].u, 1.0f);
  EXPECT_EQ(v[3].v, 0.0f);
  EXPECT_EQ(v[0].color, 0xFFFFFFFFu);
}

TEST_F(SpriteRuntime, AStripWithoutAFrameRateShowsItsFirstFrameForEver) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kStatic);
  s.frameCount = 4, s.frameStrip = true, s.frameRate = 0.0f, s.centreX = 50, s.centreY = 50;
  auto picture = ReadSwarm<DS_StatObjConstructor>(s);
  auto runtime = RuntimeOf(*picture);
  for (int i = 1; i <= 40; ++i) runtime->Update(0.1f * static_cast<float>(i));
  EXPECT_EQ(runtime->geometry.stripFrame, 0);
  EXPECT_FLOAT_EQ(runtime->geometry.vertices[2].u, 0.25f);
}

TEST_F(SpriteRuntime, AStripAdvancesByTheViewClockAndARestartStartsItAgain) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kStatic);
  s.frameCount = 4, s.frameStrip = true, s.frameRate = 5.0f, s.centreX = 50, s.centreY = 50;
  auto picture = ReadSwarm<DS_StatObjConstructor>(s);
  auto runtime = RuntimeOf(*picture);
  for (int i = 1; i <= 5; ++i) runtime->Update(0.1f * static_cast<float>(i));
  EXPECT_GT(runtime->geometry.stripFrame, 0);
  EXPECT_GT(runtime->Settings()->viewTime, 0.4f);
  runtime->Restart();
  EXPECT_EQ(runtime->Settings()->viewTime, 0.0f);
  EXPECT_EQ(runtime->Settings()->viewPrevTime, 0.0f);
  runtime->Update(0.05f);  // the strip time now lies ahead of the view clock: it starts again from 0
  EXPECT_EQ(runtime->geometry.stripTime, 0.0f);
}

TEST_F(SpriteRuntime, ARestartClearsTheSpritesTimers) {
  auto ghost = ReadSwarm<DS_GhostConstructor>(Spec(SpriteArrayKind::kGhost, 3));
  auto runtime = RuntimeOf(*ghost);
  for (int i = 1; i <= 30; ++i) runtime->Update(0.1f * static_cast<float>(i));
  for (const auto& sprite : runtime->geometry.sprites) sprite->delay = sprite->value = 1.0f;
  runtime->RestartWithSlide();
  for (const auto& sprite : runtime->geometry.sprites) {
    EXPECT_EQ(sprite->timer, 0.0f);
    EXPECT_EQ(sprite->delay, 0.0f);
    EXPECT_EQ(sprite->value, 0.0f);
  }
  EXPECT_EQ(runtime->Settings()->viewTime, 0.0f);
}

TEST_F(SpriteRuntime, WholeTextureModeOverridesEverySpritesMapping) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kStatic);
  s.textureMode = 2, s.frameCount = 4, s.frameStrip = true, s.flipHorizontal = 1, s.centreX = 50, s.centreY = 50;
  auto picture = ReadSwarm<DS_StatObjConstructor>(s);
  auto runtime = RuntimeOf(*picture);
  runtime->images.uScale = 0.5f;
  runtime->images.vScale = 0.75f;
  runtime->Update(0.1f);
  const auto& v = runtime->geometry.vertices;
  EXPECT_FLOAT_EQ(v[0].u, 0.5f);  // flipped: left takes the right edge
  EXPECT_FLOAT_EQ(v[0].v, 0.75f);
  EXPECT_FLOAT_EQ(v[3].u, 0.0f);
  EXPECT_FLOAT_EQ(v[3].v, 0.0f);
}

TEST_F(SpriteRuntime, StaticGeometryIsRebuiltOnlyWhenTheImageFrameChanges) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kFog, 1);
  s.staticGeometry = 1;
  auto fog = ReadSwarm<DS_FogConstructor>(s);
  auto runtime = RuntimeOf(*fog);
  runtime->Update(0.1f);
  EXPECT_EQ(runtime->geometry.vertices[1].x, 0.0f);  // never built: no image frames
  runtime->images.durations = {0.25f, 0.25f};
  runtime->Update(0.2f);  // sprite clock 0.1 (it anchors at the first update): the first frame still shows
  EXPECT_EQ(runtime->geometry.vertices[1].x, 0.0f);
  runtime->Update(0.4f);  // 0.3 >= 0.25: the frame changes and the quads are built
  EXPECT_EQ(runtime->images.frameIndex, 1u);
  const float built = runtime->geometry.vertices[1].x;
  EXPECT_NE(built, 0.0f);
  runtime->Update(0.5f);
  EXPECT_EQ(runtime->geometry.vertices[1].x, built);
}

TEST_F(SpriteRuntime, TheDescriptionReadIsNeverChangedByPlaying) {
  auto fish = ReadSwarm<DS_FishConstructor>(Spec(SpriteArrayKind::kFish, 4));
  auto runtime = RuntimeOf(*fish);
  for (int i = 1; i <= 10; ++i) runtime->Update(0.1f * static_cast<float>(i));
  EXPECT_EQ(fish->viewTime, 0.0f);
  EXPECT_NE(runtime->Settings(), fish.get());
  EXPECT_GT(runtime->Settings()->viewTime, 0.0f);
}

}  // namespace
