// Radial rays: the block, the fan's angles, swing, presence floor and random pattern, and the random sequence
// the fan leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "object_model/timing/timing.h"
#include "platform/base/random.h"
#include "tests/player/render_fixture.h"
#include "tests/sprites_generators/read_generator.h"

using sprites_test::ReadGenerator;

namespace {

SpriteGeneratorSpec Rays() {
  SpriteGeneratorSpec s;
  s.kind = SpriteGeneratorKind::kRadialRays;
  s.images = {{u"a.png", 1}};
  s.origin = {30.0f, 20.0f, 0.0f};
  s.rayLength = 10;
  s.rayWidth = 4;
  s.rayCount = 4;
  s.turnSpeed = 0;
  return s;
}

class RaysRuntime : public render_test::RenderDeviceTest {
 protected:
  // The fan built by a runtime object of the written description at presence p (time mode as it says).
  std::vector<QuadMeshLayer::Vertex> Build(const SpriteGeneratorSpec& s, float presence = 1.0f) {
    auto read = ReadGenerator<DS_RadialRays>(s);
    if (read == nullptr) return {};
    read->idValid = 1;
    DS_ParticlesObj object(static_cast<DS_RadialRays*>(read->Clone()));
    auto* rays = static_cast<DS_RadialRays*>(object.generator);
    if (presence < 1.0f) {
      rays->timing.Set(kKindRandom);
      rays->CurrentTimeLine()->presence = presence;
    }
    rays->BuildRays(&object);
    std::vector<QuadMeshLayer::Vertex> out(4 * object.QuadCount(0));
    if (!out.empty() && object.LockLayer(0)) {
      std::copy_n(static_cast<const QuadMeshLayer::Vertex*>(object.layers[0].locked), out.size(), out.begin());
      object.UnlockLayer(0);
    }
    return out;
  }
};

// The far end of ray i and its length and width.
D3DXVECTOR3 Tip(const std::vector<QuadMeshLayer::Vertex>& v, std::size_t i) {
  const auto& a = v[4 * i + 2];
  const auto& b = v[4 * i + 3];
  return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, 0.0f};
}
float Width(const std::vector<QuadMeshLayer::Vertex>& v, std::size_t i) {
  const auto& a = v[4 * i];
  const auto& b = v[4 * i + 1];
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

TEST(RadialRaysBlock, ReadsEveryField) {
  SpriteGeneratorSpec s = Rays();
  s.imageIndex = 2;
  s.randomRays = 1;
  s.seed = 9;
  s.shortestRay = 30;
  s.turnSpeed = 100;
  s.rotationMode = 2;
  s.presenceFloor = 25;
  s.swingAmplitude = 50;
  auto read = ReadGenerator<DS_RadialRays>(s);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->rayLength.value, 10u);
  EXPECT_EQ(read->rayWidth.value, 4u);
  EXPECT_EQ(read->rayCount.value, 4u);
  EXPECT_EQ(read->imageIndex.value, 2);
  EXPECT_EQ(read->random.value, 1);
  EXPECT_EQ(read->seed.value, 9u);
  EXPECT_FLOAT_EQ(read->shortestRay.scaled, 0.7f);
  EXPECT_FLOAT_EQ(read->rotationSpeed.scaled, 2.0f);
  EXPECT_EQ(read->rotationMode.value, 2);
  EXPECT_FLOAT_EQ(read->presenceFloor.scaled, 0.75f);
  EXPECT_FLOAT_EQ(read->swingAmplitude.scaled, 1.0f);
  EXPECT_EQ(read->origin.value, D3DXVECTOR3(30.0f, 20.0f, 0.0f));
}

TEST(RadialRaysTurn, ForwardBackwardAndSwing) {
  struct Case {
    std::int32_t mode;
    float least, most;
  };
  for (const Case c : {Case{0, 0.0f, 10.0f}, Case{1, -10.0f, 0.0f}, Case{2, -1.0f, 1.0f}}) {
    SpriteGeneratorSpec s = Rays();
    s.turnSpeed = 50;  // a radian a second
    s.rotationMode = c.mode;
    s.swingAmplitude = 50;
    auto read = ReadGenerator<DS_RadialRays>(s);
    ASSERT_NE(read, nullptr);
    std::unique_ptr<DS_RadialRays> live(static_cast<DS_RadialRays*>(read->Clone()));
    float least = 100.0f, most = -100.0f;
    for (float t = 0.0f; t <= 10.0f; t += 0.05f) {
      live->Update(t, nullptr);
      least = std::min(least, live->Angle());
      most = std::max(most, live->Angle());
    }
    // The clock starts at the first update: 9.95 s of turning.
    EXPECT_NEAR(least, c.least, 0.06f) << c.mode;
    EXPECT_NEAR(most, c.most, 0.06f) << c.mode;
  }
}

TEST_F(RaysRuntime, FourRaysAQuarterTurnApart) {
  const std::vector<QuadMeshLayer::Vertex> v = Build(Rays());
  ASSERT_EQ(v.size(), 16u);
  const D3DXVECTOR3 tips[4] = {{40, 20, 0}, {30, 30, 0}, {20, 20, 0}, {30, 10, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(Tip(v, i).x, tips[i].x, 1e-4f) << i;
    EXPECT_NEAR(Tip(v, i).y, tips[i].y, 1e-4f) << i;
    EXPECT_NEAR(Width(v, i), 4.0f, 1e-4f) << i;
    EXPECT_FLOAT_EQ(v[4 * i].u, 0.01f);
    EXPECT_FLOAT_EQ(v[4 * i].v, 0.99f);
  }
}

TEST_F(RaysRuntime, PresenceFloorSizesTheHiddenFan) {
  struct Case {
    std::uint32_t floor;
    float presence, length;
  };
  for (const Case c : {Case{100, 0.0f, 0.0f}, Case{0, 0.0f, 10.0f}, Case{100, 0.5f, 5.0f}, Case{50, 0.0f, 5.0f}}) {
    SpriteGeneratorSpec s = Rays();
    s.presenceFloor = c.floor;
    const std::vector<QuadMeshLayer::Vertex> v = Build(s, c.presence);
    ASSERT_EQ(v.size(), 16u);
    const D3DXVECTOR3 tip = Tip(v, 0);
    EXPECT_NEAR(tip.x - 30.0f, c.length, 1e-4f) << c.floor << " " << c.presence;
  }
}

TEST_F(RaysRuntime, RandomFansKeepTheirPatternAndShortestRayBoundsIt) {
  SpriteGeneratorSpec plain = Rays();
  plain.rayCount = 12;
  SpriteGeneratorSpec equal = plain;
  equal.randomRays = 1;
  equal.seed = 5;
  equal.shortestRay = 0;  // k = 1: the same as a plain fan
  const auto a = Build(plain), b = Build(equal);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_NEAR(Tip(a, i).x, Tip(b, i).x, 1e-3f);
    EXPECT_NEAR(Tip(a, i).y, Tip(b, i).y, 1e-3f);
  }
  SpriteGeneratorSpec wild = equal;
  wild.shortestRay = 100;  // k = 0
  const auto c = Build(wild), d = Build(wild);
  ASSERT_EQ(c.size(), 48u);
  bool differs = false;
  for (std::size_t i = 0; i < 12; ++i) {
    const D3DXVECTOR3 ray = Tip(c, i) - D3DXVECTOR3(30, 20, 0);
    EXPECT_LE(D3DXVec3Length(&ray), 10.0f + 1e-3f);
    EXPECT_EQ(Tip(c, i), Tip(d, i));  // the same seed, the same fan
    differs = differs || std::fabs(D3DXVec3Length(&ray) - 10.0f) > 0.01f;
  }
  EXPECT_TRUE(differs);
}

TEST_F(RaysRuntime, SequenceGoesOnFromTheSeedDrawnBefore) {
  svi_srand(99);
  const int saved = svi_rand();
  svi_srand(static_cast<unsigned int>(saved));
  const int expected = svi_rand();

  SpriteGeneratorSpec s = Rays();
  s.randomRays = 1;
  s.seed = 3;
  auto read = ReadGenerator<DS_RadialRays>(s);
  ASSERT_NE(read, nullptr);
  read->idValid = 1;
  DS_ParticlesObj object(static_cast<DS_RadialRays*>(read->Clone()));
  svi_srand(99);
  static_cast<DS_RadialRays*>(object.generator)->BuildRays(&object);
  EXPECT_EQ(svi_rand(), expected);

  // A hostile count stops at a layer.
  static_cast<DS_RadialRays*>(object.generator)->rayCount.value = 4000000000u;
  static_cast<DS_RadialRays*>(object.generator)->BuildRays(&object);
  EXPECT_EQ(object.QuadCount(0), QuadBatch::kMaxQuads);
  svi_srand(1);
}
