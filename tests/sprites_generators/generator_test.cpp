// The generator base: its stored block by version, its clock, the emission along emitter sprites and the
// default processes of an emitted sprite, and the colour rule of its quads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/sprites_generators/read_generator.h"

using sprites_test::ReadGenerator;

namespace {

SpriteGeneratorSpec Plant() {
  SpriteGeneratorSpec s;
  s.kind = SpriteGeneratorKind::kPlant;
  return s;
}

}  // namespace

TEST(SpriteGeneratorBlock, OlderVersionsTakeTheStoredDefaults) {
  struct Case {
    std::int32_t version;
    std::size_t emitters;
  };
  for (const Case c : {Case{1, 0}, Case{2, 2}}) {
    SpriteGeneratorSpec s = Plant();
    s.baseVersion = c.version;
    s.emitters = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}};
    s.lifetime = 7;
    s.rate = 8;
    s.emission = 1;
    auto plant = ReadGenerator<DS_Plant>(s);
    ASSERT_NE(plant, nullptr);
    EXPECT_EQ(plant->lifetime.value, 20u);
    EXPECT_FLOAT_EQ(plant->lifetime.scaled, 20.0f);
    EXPECT_EQ(plant->rate.value, 30u);
    EXPECT_EQ(plant->emission.value, 0);
    ASSERT_EQ(plant->emitters.size(), c.emitters);
    if (c.emitters > 0) {
      // Stored positions only: default attributes and the origin at zero.
      const SpriteParticle& e = plant->emitters.back();
      EXPECT_EQ(e.position, D3DXVECTOR3(4.0f, 5.0f, 6.0f));
      EXPECT_EQ(e.origin, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
      EXPECT_FLOAT_EQ(e.a[SpriteParticle::kPhase], 1.0f);
    }
  }
}

TEST(SpriteGeneratorBlock, CurrentVersionKeepsItsValuesAndCopiesRecomputeTheRate) {
  SpriteGeneratorSpec s = Plant();
  s.lifetime = 3;
  s.rate = 10;
  s.size = 12;
  s.speed = 40;
  s.emission = 1;
  auto plant = ReadGenerator<DS_Plant>(s);
  ASSERT_NE(plant, nullptr);
  EXPECT_FLOAT_EQ(plant->lifetime.scaled, 3.0f);
  EXPECT_FLOAT_EQ(plant->initialSpeed.scaled, 40.0f);
  EXPECT_EQ(plant->emission.value, 1);
  std::unique_ptr<DS_ParticleGenerator> clone(plant->Clone());
  EXPECT_FLOAT_EQ(clone->rate.scaled, 10.0f);
  EXPECT_FLOAT_EQ(clone->speed.scaled, 1.0f);  // 50 x 0.02
}

TEST(SpriteGeneratorClock, StepIsCappedAndNeverNegative) {
  DS_Plant g;
  struct Step {
    float t, expectedStep;
  };
  // The first step anchors the clock; 1.0 s later only 0.2 s count; going back gives 0.
  const Step steps[] = {{5.0f, 0.0f}, {5.1f, 0.1f}, {6.1f, 0.2f}, {4.0f, 0.0f}, {4.05f, 0.05f}};
  for (const Step& s : steps) EXPECT_NEAR(g.StepClock(s.t), s.expectedStep, 1e-5f) << s.t;
  // At speed value 100 (x 0.02 = 2) a long step counts 0.4 s.
  g.speed.Set(100);
  EXPECT_NEAR(g.StepClock(10.0f), 0.4f, 1e-5f);
}

TEST(SpriteGeneratorEmission, SpritesAreSpacedAlongTheWayTheEmitterWent) {
  DS_Plant g;
  g.rate.Set(10);
  g.emission.Set(1);
  g.lifetime.Set(5);
  SpriteParticle& e = g.emitters.emplace_back(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  e.position = {30.0f, 60.0f, 0.0f};

  // 0.05 s: none due, the last emission time stays.
  g.EmitFromEmitters(0.05f);
  EXPECT_TRUE(g.emitted.empty());
  EXPECT_FLOAT_EQ(g.rate.lastTime, 0.0f);
  EXPECT_EQ(e.origin, D3DXVECTOR3(0.0f, 0.0f, 0.0f));

  // 0.25 s: two, at a third and two thirds of the way.
  g.EmitFromEmitters(0.25f);
  ASSERT_EQ(g.emitted.size(), 2u);
  EXPECT_NEAR(g.emitted.front().position.x, 10.0f, 1e-4f);
  EXPECT_NEAR(g.emitted.back().position.y, 40.0f, 1e-4f);
  EXPECT_EQ(g.emitted.front().origin, g.emitted.front().position);
  EXPECT_FLOAT_EQ(g.rate.lastTime, 0.25f);
  EXPECT_EQ(e.origin, e.position);
}

TEST(SpriteGeneratorEmission, SwitchOffStillAdvancesTheEmissionTime) {
  DS_Plant g;
  g.rate.Set(10);
  g.emission.Set(0);
  SpriteParticle& e = g.emitters.emplace_back(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  e.position = {30.0f, 0.0f, 0.0f};
  g.EmitFromEmitters(0.5f);
  EXPECT_TRUE(g.emitted.empty());
  EXPECT_FLOAT_EQ(g.rate.lastTime, 0.5f);
  EXPECT_EQ(e.origin, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

TEST(SpriteGeneratorEmission, BirthsAreCappedAtOneLayer) {
  DS_Plant g;
  g.rate.Set(4000000000u);
  g.emission.Set(1);
  g.emitters.emplace_back(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  g.EmitFromEmitters(1000.0f);
  EXPECT_EQ(g.emitted.size(), std::size_t{QuadBatch::kMaxQuads});
  // A product that is not finite makes none.
  g.emitted.clear();
  g.EmitFromEmitters(std::numeric_limits<float>::infinity());
  EXPECT_TRUE(g.emitted.empty());
}

TEST(SpriteGeneratorEmission, DefaultProcessesFadeToTheEndOfTheLife) {
  struct Case {
    float emitterOpacity, halfWay, lastBefore;
  };
  // An emitter of opacity 0.5 fades to -0.5 (the colour rule clamps it).
  for (const Case c : {Case{1.0f, 0.5f, 0.1f}, Case{0.5f, 0.0f, -0.4f}}) {
    DS_Plant g;
    g.lifetime.Set(1);
    SpriteParticle e;
    e.a[SpriteParticle::kOpacity] = c.emitterOpacity;
    SpriteParticle p;
    g.AddDefaultProcesses(p, e);
    EXPECT_FLOAT_EQ(p.a[SpriteParticle::kOpacity], c.emitterOpacity);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(p.RunProcesses(0.1f));
    EXPECT_NEAR(p.a[SpriteParticle::kOpacity], c.halfWay, 1e-5f);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(p.RunProcesses(0.1f));
    EXPECT_NEAR(p.a[SpriteParticle::kOpacity], c.lastBefore, 1e-4f);
    // The step on which the age reaches the lifetime takes the last of the fade and ends the sprite.
    EXPECT_FALSE(p.RunProcesses(0.1f + 1e-6f));
    EXPECT_NEAR(p.a[SpriteParticle::kOpacity], c.emitterOpacity - 1.0f, 1e-4f);
  }
}

TEST(SpriteColourRule, ChannelsAreClampedAndRounded) {
  ColorAlphaParams colour;
  colour.colour.value = 0x0000FF;  // red
  struct Case {
    unsigned int transparency;
    float opacity;
    D3DCOLOR expected;
  };
  const Case cases[] = {{0, 1.0f, 0xFFFF0000u},  {0, 0.5f, 0x80FF0000u}, {0, -0.5f, 0x00FF0000u},
                        {0, 2.0f, 0xFFFF0000u},  {50, 1.0f, 0x7FFF0000u}};
  for (const Case& c : cases) {
    colour.alpha.Set(c.transparency);
    EXPECT_EQ(SpriteColour(colour, c.opacity), c.expected) << c.transparency << " " << c.opacity;
  }
}

TEST(SpriteQuads, BuildersPlaceVerticesAndTextureCorners) {
  QuadMeshLayer::Vertex v[4];
  BuildSpriteQuad(v, {10.0f, 20.0f, 0.0f}, 4.0f, 6.0f);
  EXPECT_FLOAT_EQ(v[0].x, 8.0f);
  EXPECT_FLOAT_EQ(v[0].y, 23.0f);
  EXPECT_FLOAT_EQ(v[3].x, 12.0f);
  EXPECT_FLOAT_EQ(v[3].y, 17.0f);
  EXPECT_FLOAT_EQ(v[0].v, 1.0f);  // the bottom edge
  EXPECT_FLOAT_EQ(v[1].v, 0.0f);
  EXPECT_EQ(v[2].color, 0xFFFFFFFFu);

  BuildOrientedQuad(v, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 2.0f);  // a quarter turn
  EXPECT_FLOAT_EQ(v[0].x, -1.0f);
  EXPECT_FLOAT_EQ(v[0].y, -1.0f);
  EXPECT_FLOAT_EQ(v[2].x, -1.0f);
  EXPECT_FLOAT_EQ(v[2].y, 1.0f);
}
