// The particle record's frame step and the core, force and oscillation transforms, with the worked values
// of their rules.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "particles/core/particle_core.h"
#include "tests/support/archive_writer.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A transform that answers as told and counts its calls.
class Answer final : public SVI_PtclTransform {
 public:
  Answer(bool alive, int* calls) : alive(alive), calls(calls) {}
  bool Apply(float, ParticleRecord&) override {
    ++*calls;
    return alive;
  }
  bool alive;
  int* calls;
};

ParticleCell NewParticle(const ParticleCell& parent = ParticleCell()) { return ParticleCell(new ParticleRecord(parent)); }

}  // namespace

TEST(ParticleRecord, ResetDefaultsAndDirectionOfRest) {
  ParticleRecord p(D3DXVECTOR3(3.0f, 4.0f, 0.0f));
  EXPECT_EQ(p.position(), D3DXVECTOR3(3.0f, 4.0f, 0.0f));
  EXPECT_EQ(p.colour(), D3DXVECTOR3(1.0f, 1.0f, 1.0f));
  EXPECT_EQ(p.texTransform[0], 1.0f);
  EXPECT_EQ(p.texTransform[2], 0.0f);
  EXPECT_EQ(p.secondTexTransform[3], 1.0f);
  EXPECT_EQ(p.cellRect[1], 1.0f);
  EXPECT_GE(p.prm[kPtclJitter + kPtclScale], 0.0f);
  EXPECT_LE(p.prm[kPtclJitter + kPtclScale], 1.0f);
  ASSERT_TRUE(p.Update(0.1f));
  EXPECT_EQ(p.direction(), D3DXVECTOR3(0.0f, 1.0f, 0.0f));  // zero velocity
  p.velocity() = D3DXVECTOR3(3.0f, 4.0f, 0.0f);
  ASSERT_TRUE(p.Update(0.1f));
  EXPECT_FLOAT_EQ(p.direction().x, 0.6f);
  EXPECT_FLOAT_EQ(p.direction().y, 0.8f);
  EXPECT_FLOAT_EQ(p.age(), 0.2f);
}

TEST(ParticleRecord, DiesWithDeadParentWithoutRunningTransforms) {
  ParticleCell parent = NewParticle();
  ParticleCell child = NewParticle(parent);
  int calls = 0;
  AddTransform<Answer>(*child, true, &calls);
  child->flags |= kPtclDiesWithParent;
  parent->flags |= kPtclDead;
  EXPECT_FALSE(child->Update(0.5f));
  EXPECT_TRUE(child->IsDead());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(child->age(), 0.0f);
  // Without bit 2 the dead parent changes nothing.
  ParticleCell other = NewParticle(parent);
  EXPECT_TRUE(other->Update(0.5f));
}

// A transform that appends its number to a log when it runs and counts its destruction.
class Numbered final : public SVI_PtclTransform {
 public:
  Numbered(int number, std::vector<int>* log, int* destroyed) : number(number), log(log), destroyed(destroyed) {}
  ~Numbered() override { ++*destroyed; }
  bool Apply(float, ParticleRecord&) override {
    log->push_back(number);
    return true;
  }
  int number;
  std::vector<int>* log;
  int* destroyed;
  char padding[40] = {};  // a few of them fill a storage block
};

TEST(ParticleRecord, TransformsRunInOrderAcrossStorageBlocksAndCellsAndAreDestroyedOnce) {
  std::vector<int> log;
  int destroyed = 0;
  {
    ParticleRecord p;
    // Enough to need several blocks, with handed-over cells (one empty) in between.
    for (int i = 0; i < 40; ++i) {
      if (i % 10 == 5) p.transforms.push_back(TransformCell(new Numbered(100 + i, &log, &destroyed)));
      if (i == 20) p.transforms.push_back(TransformCell());
      AddTransform<Numbered>(p, i, &log, &destroyed);
    }
    ASSERT_EQ(p.transforms.size(), 45u);
    EXPECT_EQ(p.transforms[22], nullptr);
    EXPECT_EQ(static_cast<Numbered&>(*p.transforms[5]).number, 105);
    EXPECT_TRUE(p.Update(0.1f));
    std::vector<int> expected;
    for (int i = 0; i < 40; ++i) {
      if (i % 10 == 5) expected.push_back(100 + i);
      expected.push_back(i);
    }
    EXPECT_EQ(log, expected);
  }
  EXPECT_EQ(destroyed, 44);
}

TEST(ParticleRecord, EveryTransformRunsAfterAFalseAnswer) {
  ParticleRecord p;
  int first = 0, second = 0;
  AddTransform<Answer>(p, false, &first);
  AddTransform<Answer>(p, false, &second);
  EXPECT_FALSE(p.Update(0.1f));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(ParticleRecord, WorldAlphaIsClampedAboveOnly) {
  ParticleCell parent = NewParticle();
  ParticleCell child = NewParticle(parent);
  parent->alpha() = 0.5f;
  child->alpha() = 3.0f;
  EXPECT_EQ(child->GetWorldAlpha(), 1.0f);
  child->alpha() = -0.5f;
  EXPECT_FLOAT_EQ(child->GetWorldAlpha(), -0.25f);
}

TEST(ParticleRecord, ColourChannelsSaturateInsteadOfOverflowing) {
  // Stored colours and alphas reach the vertex bytes through this one conversion; values far outside the
  // byte (and NaN) would otherwise be undefined integer conversions.
  const struct {
    float value;
    std::uint32_t byte;
  } cases[] = {{0.0f, 0},     {12.9f, 12},  {254.99f, 254}, {255.0f, 255},     {256.0f, 255},          {-0.5f, 0},
               {-1e30f, 0},   {1e30f, 255}, {NAN, 0},       {INFINITY, 255},   {-INFINITY, 0}};
  for (const auto& c : cases) EXPECT_EQ(ClampedByte(c.value), c.byte) << c.value;
}

TEST(ParticleRecord, WorldPositionAndScaleFollowTheParentChain) {
  ParticleCell parent = NewParticle();
  parent->position() = D3DXVECTOR3(100.0f, 50.0f, 0.0f);
  parent->scale() = 2.0f;
  ParticleCell child = NewParticle(parent);
  child->position() = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
  EXPECT_EQ(child->GetWorldPosition(), D3DXVECTOR3(10.0f, 0.0f, 0.0f));
  child->flags |= kPtclParentRelative;
  EXPECT_EQ(child->GetWorldPosition(), D3DXVECTOR3(110.0f, 50.0f, 0.0f));
  child->scale() = 3.0f;
  EXPECT_EQ(child->GetWorldScale(), 6.0f);
  // Offsets are turned by the direction: along (0, 1) moves up y, across moves -x.
  child->prm[kPtclAlong] = 5.0f;
  child->prm[kPtclAcross] = 2.0f;
  EXPECT_EQ(child->GetWorldPosition(), D3DXVECTOR3(108.0f, 55.0f, 0.0f));
}

TEST(ParticleRecord, ParentlessParticleIsScaledAboutItsPositionTwice) {
  ParticleRecord p(D3DXVECTOR3(10.0f, 20.0f, 0.0f));
  class Grow final : public SVI_PtclTransform {
   public:
    bool Apply(float, ParticleRecord& q) override {
      q.scale() = 2.0f;
      return true;
    }
  };
  AddTransform<Grow>(p);
  ASSERT_TRUE(p.Update(0.0f));
  D3DXVECTOR3 corner(11.0f, 20.0f, 0.0f), out;
  D3DXVec3TransformCoord(&out, &corner, &p.render);
  EXPECT_FLOAT_EQ(out.x, 14.0f);  // 1 unit from the position becomes 4: scale squared
  EXPECT_FLOAT_EQ(out.y, 20.0f);
}

TEST(ParticleRecord, EmptyParentCellBehavesAsNoParent) {
  ParticleRecord p;
  EXPECT_EQ(p.Parent(), nullptr);
  p.position() = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
  const D3DXVECTOR3 origin = p.GetWorldOrigin();
  EXPECT_EQ(origin, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
}

TEST(ParticleRecord, JumpInChainLastsOneFrame) {
  ParticleCell parent = NewParticle();
  ParticleCell child = NewParticle(parent);
  parent->flags |= kPtclJumped;
  EXPECT_TRUE(child->HasJumpedInChain());
  parent->Update(0.1f);
  EXPECT_FALSE(child->HasJumpedInChain());
}

TEST(ParticleRecord, DetachKeepsTheWorldFrame) {
  ParticleCell parent = NewParticle();
  parent->position() = D3DXVECTOR3(5.0f, 6.0f, 0.0f);
  ParticleCell child = NewParticle(parent);
  child->position() = D3DXVECTOR3(1.0f, 1.0f, 0.0f);
  const D3DXVECTOR3 before = child->GetWorldOrigin();
  child->DetachFromParent();
  EXPECT_EQ(child->Parent(), nullptr);
  EXPECT_EQ(parent.use_count(), 1);
  EXPECT_EQ(child->GetWorldOrigin(), before);
}

TEST(CoreTransforms, LifeTransformsTable) {
  struct Case {
    const char* name;
    float lifetime;
    float dt;
    int frames;
    float life;
    bool alive;
  };
  const Case cases[] = {
      {"lifetime 0 kills at once, life unchanged", 0.0f, 0.1f, 1, 0.0f, false},
      {"1 s at dt 0.6, first frame", 1.0f, 0.6f, 1, 0.6f, true},
      {"1 s at dt 0.6, second frame", 1.0f, 0.6f, 2, 1.0f, false},
  };
  for (const Case& c : cases) {
    ParticleRecord p;
    AddTransform<PtclTr_MaxAge>(p, c.lifetime);
    bool alive = true;
    for (int i = 0; i < c.frames; ++i) alive = p.Update(c.dt);
    EXPECT_FLOAT_EQ(p.life(), c.life) << c.name;
    EXPECT_EQ(alive, c.alive) << c.name;
  }
}

TEST(CoreTransforms, PhoenixLifeWrapsEveryPeriodAndNeverDies) {
  ParticleRecord p;
  AddTransform<PtclTr_PhoenixLife>(p, 2.0f);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(p.Update(0.2f));
  EXPECT_NEAR(std::fmod(p.life(), 1.0f), 0.0f, 1e-5f);
  EXPECT_LT(p.life(), 1.0f);
}

TEST(CoreTransforms, DieOnTimerAndKinematic) {
  ParticleRecord p;
  AddTransform<PtclTr_DieOnTimer>(p, 3.0f);
  AddTransform<PtclTr_Kinematic>(p);
  p.velocity() = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
  EXPECT_TRUE(p.Update(2.9f));
  EXPECT_FLOAT_EQ(p.position().x, 29.0f);
  EXPECT_FALSE(p.Update(0.2f));
}

TEST(CoreTransforms, ColorPicksByTAndKeepsColourOnEmptyList) {
  ColorListParams colours;
  colours.colours.value = {0x0000FF, 0x00FF00, 0xFF0000};
  colours.first.value = 2;
  colours.second.value = 1;  // random pick: t is the transform's value
  struct Case {
    float t;
    D3DXVECTOR3 colour;
  };
  const Case cases[] = {{0.0f, {255, 0, 0}}, {0.5f, {0, 255, 0}}, {0.999f, {0, 0, 255}}, {1.0f, {0, 0, 255}}};
  for (const Case& c : cases) {
    ParticleRecord p;
    AddTransform<PtclTr_Color>(p, &colours, c.t);
    p.Update(0.0f);
    EXPECT_EQ(p.colour(), c.colour) << "t " << c.t;
  }
  // Mode 1 blends the first two colours.
  colours.first.value = 1;
  ParticleRecord blended;
  AddTransform<PtclTr_Color>(blended, &colours, 0.5f);
  blended.Update(0.0f);
  EXPECT_EQ(blended.colour(), D3DXVECTOR3(127.5f, 127.5f, 0.0f));
  // An empty list keeps the particle's colour.
  colours.colours.value.clear();
  ParticleRecord kept;
  AddTransform<PtclTr_Color>(kept, &colours, 0.5f);
  EXPECT_TRUE(kept.Update(0.0f));
  EXPECT_EQ(kept.colour(), D3DXVECTOR3(1.0f, 1.0f, 1.0f));
}

TEST(CoreTransforms, AtlasAnimationLoopModeZeroEndsAfterOnePass) {
  const float fps = 10.0f;
  MediaParamT<int> loopMode{0};
  ParticleRecord p;
  AddTransform<PtclTr_TexAtlasAnimation>(p, 2, 2, &fps, &loopMode);
  // 2 x 2 cells, one step per frame of 0.11 s: (1,0), (0,1), (1,1), then back to (0,0) and dead.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(p.Update(0.11f)) << i;
  EXPECT_EQ(p.atlasCell[0], 1.0f);
  EXPECT_EQ(p.atlasCell[2], 1.0f);
  EXPECT_FALSE(p.Update(0.11f));
  EXPECT_EQ(p.atlasCell[0], 0.0f);
  EXPECT_EQ(p.atlasCell[2], 0.0f);
  loopMode.value = 1;
  ParticleRecord looping;
  AddTransform<PtclTr_TexAtlasAnimation>(looping, 1, 1, &fps, &loopMode);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(looping.Update(0.11f));
}

TEST(CoreTransforms, EnvelopeTable) {
  PercentParams7 envelope;  // neutral: rise end 0, fall start 1, levels 0, multiplier 1
  EXPECT_EQ(EnvelopeAt(envelope, 0.5f), 1.0f);
  EXPECT_EQ(EnvelopeAt(envelope, 1.0f), 1.0f);
  envelope.p[1].Set(20);   // rise until 0.2
  envelope.p[2].Set(60);   // fall from 0.6
  envelope.p[4].Set(50);   // birth level 0.5
  envelope.p[5].Set(0);    // death level 0
  envelope.p[6].Set(2);    // multiplier 2
  EXPECT_FLOAT_EQ(EnvelopeAt(envelope, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(EnvelopeAt(envelope, 0.1f), 1.5f);
  EXPECT_FLOAT_EQ(EnvelopeAt(envelope, 0.4f), 2.0f);
  EXPECT_FLOAT_EQ(EnvelopeAt(envelope, 0.8f), 1.0f);
}

TEST(CoreTransforms, SpinTurnsByStartAngleAndSpeed) {
  GeomSharedParams spin;
  spin.startAngle.value.Set(90);
  spin.spinMode.value = 2;  // spinning at 2.5 rad/s, turning +1
  ParticleRecord p;
  AddTransform<PtclTr_StandardSpin>(p, &spin, 0.0f, 0.0f, 1.0f);
  p.Update(0.2f);
  D3DXMATRIX expected;
  D3DXMatrixRotationZ(&expected, -kPi / 2 + 0.5f);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&p.rotation._11)[i], (&expected._11)[i], 1e-5f) << i;
}

TEST(ForceTransforms, GravityAndDragTable) {
  struct Case {
    int gravityMode;
    unsigned gravity;
    int dragMode;
    D3DXVECTOR3 acceleration;
  };
  // Velocity (10, 0, 0).
  const Case cases[] = {
      {2, 10, 0, {0.0f, -50.0f, 0.0f}},
      {1, 10, 0, {0.0f, 50.0f, 0.0f}},
      {0, 10, 3, {-5.0f, 0.0f, 0.0f}},  // default drag 50: -0.5 x velocity
      {0, 0, 2, {-1.0f, 0.0f, 0.0f}},   // quadratic: direction x (-0.5 x 0.02) x 100
  };
  ScaledFloatPair size;
  for (const Case& c : cases) {
    ForceParams forces;
    forces.gravityMode.value = c.gravityMode;
    forces.gravity.Set(c.gravity);
    forces.dragMode.value = c.dragMode;
    ParticleRecord p;
    p.velocity() = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
    p.direction() = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    PtclTr_StandardForces(&forces, &size).Apply(0.1f, p);
    EXPECT_EQ(p.acceleration(), c.acceleration) << c.gravityMode << " " << c.dragMode;
  }
}

TEST(ForceTransforms, ForceParamsVersionGate) {
  ArchiveWriter old;
  old.I32(1).I32(2).U32(10).U32(30);  // version 1: no drag mode
  MemoryArchive oldIn(old);
  ForceParams a;
  a.Read(oldIn.ar());
  EXPECT_EQ(oldIn.Remaining(), 0u);
  EXPECT_EQ(a.dragMode.value, 3);
  EXPECT_EQ(a.gravityMode.value, 2);
  EXPECT_FLOAT_EQ(a.gravity.scaled, 50.0f);
  EXPECT_FLOAT_EQ(a.drag.scaled, -0.3f);
  ArchiveWriter current;
  current.I32(2).I32(1).I32(1).U32(0).U32(50);
  MemoryArchive in(current);
  ForceParams b;
  b.Read(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(b.dragMode.value, 1);
  EXPECT_EQ(b.gravityMode.value, 1);
}

TEST(ForceTransforms, OscillationModes) {
  IntScaledParams block;
  block.second.Set(100);  // depth 0.5
  PtclTr_Oscilator off(kPtclScale, &block, 1.0f, 0.0f);
  ParticleRecord p;
  p.scale() = 2.0f;
  off.Apply(0.0f, p);
  EXPECT_EQ(p.scale(), 2.0f);  // mode 0 leaves the parameter alone
  block.mode.value = 1;
  PtclTr_Harmonic harmonic(kPtclScale, &block, 1.0f, 0.0f);
  harmonic.Apply(0.0f, p);
  EXPECT_FLOAT_EQ(p.scale(), 2.0f);  // cos 0 = 1: factor 1
  PtclTr_Harmonic half(kPtclScale, &block, 1.0f, kPi);
  half.Apply(0.0f, p);
  EXPECT_NEAR(p.scale(), 0.0f, 1e-6f);  // cos pi = -1: factor (-2 x 0.5 + 1) = 0
  PtclTr_Harmonic additive(kPtclAlong, &block, 0.0f, 0.0f);
  additive.Apply(0.0f, p);
  EXPECT_FLOAT_EQ(p.prm[kPtclAlong], 0.5f);
  block.mode.value = 2;
  PtclTr_Oscilator noise(kPtclAcross, &block, 0.0f, 0.0f);
  noise.Apply(0.1f, p);
  EXPECT_TRUE(std::isfinite(p.prm[kPtclAcross]));
}

TEST(ForceTransforms, RadialInwardPassesTheCentre) {
  ScaledFloatPair speed;
  speed.value.Set(100);
  MediaParamT<int> inward{1};
  ParticleRecord p(D3DXVECTOR3(10.0f, 0.0f, 0.0f));
  PtclTr_Radial radial(0.0f, D3DXVECTOR3(0.0f, 0.0f, 0.0f), &speed, &inward);
  radial.Apply(0.05f, p);
  EXPECT_FLOAT_EQ(p.position().x, 5.0f);
  radial.Apply(0.1f, p);
  EXPECT_FLOAT_EQ(p.position().x, -5.0f);
}

TEST(ForceTransforms, CircularAtZeroStepSetsTheTangent) {
  ScaledFloatPair speed;
  speed.value.Set(90);
  MediaParamT<int> mode{0};
  ParticleRecord p(D3DXVECTOR3(10.0f, 0.0f, 0.0f));
  PtclTr_Circular circular(0.0f, 1.0f, D3DXVECTOR3(0.0f, 0.0f, 0.0f), &speed, &mode);
  circular.Apply(0.0f, p);
  EXPECT_EQ(p.velocity(), D3DXVECTOR3(0.0f, 10.0f, 0.0f));
  circular.Apply(1.0f, p);  // a quarter turn
  EXPECT_NEAR(p.position().x, 0.0f, 1e-4f);
  EXPECT_NEAR(p.position().y, 10.0f, 1e-4f);
}
