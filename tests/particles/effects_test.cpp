// Particle effects: the effect clock of the per-particle effects vector, clones with their own draws and
// shared blocks, the stored base block, and the orientation effects with their worked angles.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "geometry/figures_2d.h"
#include "particles/core/particle_core.h"
#include "platform/base/random.h"
#include "tests/particles/effect_fixture.h"

using namespace effect_fixture;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A spin of `speed` degrees per unit of input, jitter 0, turning mode 0.
EffectCell SpinEffect(std::uint32_t speed, bool useEffectTime) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEffect_Spin", 1).U32(speed).U32(0).I32(0);
  w.Class(u"SVI_PtclSysEffect_Angle", 1);
  WriteEffectBase(w, 3, u"spin", useEffectTime);
  return ReadEffectCell(w);
}

EffectCell AngleBaseEffect(std::uint32_t base, std::uint32_t spread) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEffect_AngleBase", 1).U32(base).U32(spread);
  w.Class(u"SVI_PtclSysEffect_Angle", 1);
  WriteEffectBase(w);
  return ReadEffectCell(w);
}

EffectCell OrientationEffect(std::int32_t mode) {
  ArchiveWriter w;
  w.Class(u"SVI_OrientationInMotion", 1).I32(mode);
  WriteEffectBase(w);
  return ReadEffectCell(w);
}

}  // namespace

TEST(ParticleEffects, ClockStepIsCappedAndEveryInstanceSeesIt) {
  EffectList node{SpinEffect(100, true)};
  ParticleRecord p;
  PtclTr_EffectsVector effects(&node, nullptr);
  effects.Init(p);
  ASSERT_EQ(effects.instances().size(), 1u);
  const struct {
    float dt;
    float time;
  } frames[] = {{0.0f, 0.0f}, {0.5f, 0.2f}, {0.05f, 0.25f}};
  for (const auto& f : frames) {
    p.BeginFrame();
    EXPECT_TRUE(effects.Apply(f.dt, p));
    EXPECT_FLOAT_EQ(effects.time().time, f.time) << f.dt;
    // 100 degrees per second of effect time.
    EXPECT_NEAR(TurnDegrees(p), 100.0f * f.time, 1e-3f) << f.dt;
  }
}

TEST(ParticleEffects, NodeWithoutEffectsOrWithEmptyEntriesStillGetsAVector) {
  EffectList node{EffectCell(), SpinEffect(100, false), EffectCell()};
  ParticleRecord p;
  PtclTr_EffectsVector none(nullptr, nullptr);
  none.Init(p);
  EXPECT_TRUE(none.instances().empty());
  EXPECT_TRUE(none.Apply(0.1f, p));
  PtclTr_EffectsVector effects(&node, nullptr);
  effects.Init(p);
  EXPECT_EQ(effects.instances().size(), 1u);
  effects.Init(p);  // rebuilt, not appended
  EXPECT_EQ(effects.instances().size(), 1u);
}

TEST(ParticleEffects, ClonesDrawAnewAndShareTheBlocks) {
  svi_srand(7);
  EffectList node{AngleBaseEffect(0, 180)};
  auto& description = dynamic_cast<SVI_PtclSysEffect_AngleBase&>(*node[0]);
  ParticleRecord a, b;
  PtclTr_EffectsVector va(&node, nullptr), vb(&node, nullptr);
  va.Init(a);
  vb.Init(b);
  va.Apply(0.0f, a);
  vb.Apply(0.0f, b);
  auto& ca = dynamic_cast<SVI_PtclSysEffect_AngleBase&>(*va.instances()[0]);
  auto& cb = dynamic_cast<SVI_PtclSysEffect_AngleBase&>(*vb.instances()[0]);
  EXPECT_NE(ca.r, cb.r);
  EXPECT_GT(std::fabs(TurnDegrees(a) - TurnDegrees(b)), 1e-3f);
  EXPECT_EQ(ca.angles.get(), description.angles.get());
  EXPECT_EQ(description.angles.use_count(), 3);
  // Editing the description reaches the live instances.
  description.angles->jitter.Set(0);
  a.BeginFrame();
  va.Apply(0.0f, a);
  EXPECT_NEAR(TurnDegrees(a), 0.0f, 1e-3f);
}

TEST(ParticleEffects, BaseBlockVersionGates) {
  const struct {
    std::int32_t version;
    bool flag;
    std::u16string attachment;
    bool expectedFlag;
  } cases[] = {{1, true, u"", false}, {2, true, u"extra", false}, {3, true, u"extra", true}, {7, true, u"", true}};
  for (const auto& c : cases) {
    ArchiveWriter w;
    w.Class(u"SVI_PtclSysEffect_AlignToSource", 1).Class(u"SVI_ParticlSystem_Effect", c.version);
    w.WString(u"name");
    if (c.version >= 2) w.WString(c.attachment);
    if (c.version >= 3) w.Bool(c.flag);
    MemoryArchive in(w);
    std::unique_ptr<SVI_ParticlSystem_Effect> effect = ReadEffect(in);
    ASSERT_NE(effect, nullptr) << c.version;
    EXPECT_EQ(in.Remaining(), 0u) << c.version;
    EXPECT_EQ(effect->name, u"name");
    EXPECT_EQ(effect->useEffectTime, c.expectedFlag) << c.version;
    EXPECT_FALSE(effect->attachment) << c.version;
    EXPECT_FALSE(effect->WantsWrappedTexture());
  }
  ArchiveWriter unknown;
  unknown.Class(u"SVI_PtclSysEffect_Unknown", 1);
  MemoryArchive in(unknown);
  EXPECT_EQ(ReadEffect(in), nullptr);
}

TEST(ParticleEffects, TransformSideRunsOnAFixedClock) {
  EffectCell spin = SpinEffect(100, true);
  ParticleRecord p;
  p.transforms.push_back(TransformCell(TransformSide(spin->Clone())));
  for (int frame = 0; frame < 3; ++frame) {
    p.BeginFrame();
    p.transforms.ApplyAll(0.1f, p);
    EXPECT_NEAR(TurnDegrees(p), 0.0f, 1e-4f);  // step 0 and time 0 every frame
  }
}

TEST(OrientationEffects, AngleAndSpinWorkedValues) {
  ParticleRecord p;
  p.life() = 0.5f;
  const EffectTimeState time{1.0f, 0.0f, 2.0f, nullptr};
  const struct {
    const char* name;
    EffectCell effect;
    float degrees;
  } cases[] = {
      {"AngleBase 30, spread 0", AngleBaseEffect(30, 0), -30.0f},
      {"Spin 100 by life 0.5", SpinEffect(100, false), 50.0f},
      {"Spin 100 by effect time 2 s", SpinEffect(100, true), 200.0f - 360.0f},
  };
  for (const auto& c : cases) {
    std::unique_ptr<SVI_ParticlSystem_Effect> instance(c.effect->Clone());
    for (int frame = 0; frame < 2; ++frame) {
      p.BeginFrame();
      EXPECT_TRUE(instance->Apply(time, &p));
      EXPECT_NEAR(TurnDegrees(p), c.degrees, 1e-3f) << c.name;
    }
  }
  p.life() = 1.0f;
  p.BeginFrame();
  std::unique_ptr<SVI_ParticlSystem_Effect>(SpinEffect(100, false)->Clone())->Apply(time, &p);
  EXPECT_NEAR(TurnDegrees(p), 100.0f, 1e-3f);
}

TEST(OrientationEffects, TurningModesAndTheSpiner) {
  ParticleRecord p;
  p.life() = 0.5f;
  EffectCell spin = SpinEffect(100, false);
  auto& description = dynamic_cast<SVI_PtclSysEffect_Spin&>(*spin);
  description.turning.turningMode->value = 1;
  std::unique_ptr<SVI_ParticlSystem_Effect> back(spin->Clone());
  p.BeginFrame();
  back->Apply(EffectTimeState{}, &p);
  EXPECT_NEAR(TurnDegrees(p), -50.0f, 1e-3f);

  // Mode 2: each clone keeps its own sign; over many clones both signs occur.
  description.turning.turningMode->value = 2;
  int forward = 0, backward = 0;
  for (int i = 0; i < 64; ++i) {
    std::unique_ptr<SVI_ParticlSystem_Effect> clone(spin->Clone());
    p.BeginFrame();
    clone->Apply(EffectTimeState{}, &p);
    const float first = TurnDegrees(p);
    p.BeginFrame();
    clone->Apply(EffectTimeState{}, &p);
    EXPECT_FLOAT_EQ(TurnDegrees(p), first);
    (first > 0.0f ? forward : backward) += 1;
  }
  EXPECT_GT(forward, 0);
  EXPECT_GT(backward, 0);

  // The spiner runs on the particle's age, whatever the flag.
  description.turning.turningMode->value = 0;
  SVI_PtclSysEffect<SVI_PtclSysEffect_Spiner> spiner(std::in_place, description);
  EXPECT_EQ(spiner.speed.get(), description.speed.get());
  p.age() = 0.25f;
  p.BeginFrame();
  spiner.Apply(EffectTimeState{}, &p);
  EXPECT_NEAR(TurnDegrees(p), 25.0f, 1e-3f);
}

TEST(OrientationEffects, AngleDynFollowsItsGraphAndKeepsItWhenTheStoredClassIsUnknown) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEffect_AngleDyn", 1);
  w.Class(u"SVI_VGraph_Unregistered", 1);
  MemoryArchive in(w);
  std::unique_ptr<SVI_ParticlSystem_Effect> effect = ReadEffect(in);
  ASSERT_NE(effect, nullptr);
  auto& dyn = dynamic_cast<SVI_PtclSysEffect_AngleDyn&>(*effect);
  ASSERT_NE(dyn.graph.object(), nullptr);
  EXPECT_STREQ(dyn.graph.object()->ClassName(), "SVI_VGraph_Const");
  ParticleRecord p;
  p.life() = 0.3f;
  p.BeginFrame();
  dyn.Apply(EffectTimeState{}, &p);
  EXPECT_NEAR(TurnDegrees(p), 0.0f, 1e-3f);  // a full turn

  ArchiveWriter stored;
  stored.Class(u"SVI_PtclSysEffect_AngleDyn", 1).Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1).I32(1);
  stored.Class(u"SVI_PtclSysEffect_Angle", 1);
  WriteEffectBase(stored);
  MemoryArchive whole(stored);
  effect = ReadEffect(whole);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(whole.Remaining(), 0u);
  EXPECT_EQ(dynamic_cast<SVI_PtclSysEffect_AngleDyn&>(*effect).turning.turningMode->value, 1);
}

TEST(OrientationEffects, OrientationInMotionTable) {
  const struct {
    std::int32_t mode;
    D3DXVECTOR3 velocity;
    D3DXVECTOR3 xAxis;  // where the local x axis ends up
    D3DXVECTOR3 yAxis;
  } cases[] = {
      {1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},     // at rest: unturned
      {1, {0, 5, 0}, {0, 1, 0}, {-1, 0, 0}},    // along +y: a quarter turn
      {1, {-3, 0, 0}, {-1, 0, 0}, {0, -1, 0}},  // exactly along -x: the half turn
      {2, {-1, 0, 0}, {-1, 0, 0}, {0, 1, 0}},   // mirrored left-right
      {2, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},     // v.x = 0: unmirrored
      {3, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}},    // mirrored up-down
      {0, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    ParticleRecord p;
    p.velocity() = c.velocity;
    std::unique_ptr<SVI_ParticlSystem_Effect> effect(OrientationEffect(c.mode)->Clone());
    p.BeginFrame();
    effect->Apply(EffectTimeState{}, &p);
    ExpectNear(Turned(p, {1, 0, 0}), c.xAxis, c.mode);
    ExpectNear(Turned(p, {0, 1, 0}), c.yAxis, c.mode);
  }
  // A child's velocity counts in the world, with its parent's.
  ParticleCell parent(new ParticleRecord());
  parent->velocity() = D3DXVECTOR3(-10, 0, 0);
  ParticleRecord child(parent);
  child.velocity() = D3DXVECTOR3(10, 10, 0);
  std::unique_ptr<SVI_ParticlSystem_Effect> effect(OrientationEffect(1)->Clone());
  child.BeginFrame();
  effect->Apply(EffectTimeState{}, &child);
  ExpectNear(Turned(child, {1, 0, 0}), {0, 1, 0}, 1);
}

TEST(OrientationEffects, AlignToSourceTurnsAlongTheOutwardNormal) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEffect_AlignToSource", 1);
  WriteEffectBase(w);
  EffectCell align = ReadEffectCell(w);
  SVI_VGeom2D_Sector ring;  // normals point away from the centre (0, 0)
  const struct {
    D3DXVECTOR3 position;
    const SVI_VGeom2D* figure;
    D3DXVECTOR3 xAxis;
  } cases[] = {
      {{0, 100, 0}, &ring, {0, 1, 0}},
      {{-100, 0, 0}, &ring, {-1, 0, 0}},  // the half turn
      {{0, 100, 0}, nullptr, {1, 0, 0}},  // no source figure: unchanged
  };
  for (const auto& c : cases) {
    ParticleRecord p(c.position);
    std::unique_ptr<SVI_ParticlSystem_Effect> effect(align->Clone());
    p.BeginFrame();
    effect->Apply(EffectTimeState{1.0f, 0.0f, 0.0f, c.figure}, &p);
    ExpectNear(Turned(p, {1, 0, 0}), c.xAxis, 0);
  }
}

TEST(OrientationEffects, RotationDrawsPerCloneAndSavesItsAngles) {
  SVI_PtclSysEffect<SVI_PtclSysEffect_Rotation> rotation;
  rotation.angles->value.Set(90);
  rotation.angles->jitter.Set(0);
  std::unique_ptr<SVI_ParticlSystem_Effect> clone(rotation.Clone());
  ParticleRecord p;
  p.BeginFrame();
  clone->Apply(EffectTimeState{}, &p);
  EXPECT_NEAR(TurnDegrees(p), -90.0f, 1e-3f);
  // Its stored level as a picture node reads it: two angles, then the base level.
  ArchiveWriter w;
  w.U32(45).U32(10);
  WriteEffectBase(w, 3, u"turn");
  MemoryArchive in(w);
  SVI_PtclSysEffect<SVI_PtclSysEffect_Rotation> read;
  read.Read(in.ar(), 1);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_FLOAT_EQ(read.angles->value.scaled, 45.0f * kPi / 180.0f);
  EXPECT_FLOAT_EQ(read.angles->jitter.scaled, 10.0f * kPi / 180.0f);
  EXPECT_EQ(read.name, u"turn");
}

TEST(ParticleEffects, AcceptCallsTheOperationOfTheEffectsFamily) {
  struct Recorder final : EffectVisitor {
    void Visit(SVI_PtclSysEffect_Spin&) override { seen = "spin"; }
    void Visit(SVI_PtclSysEffect_ColorD&) override { seen = "colour"; }
    void Visit(SVI_PtclSysEffect_Vibration&) override { seen = "vibration"; }
    void Visit(SVI_PtclSysEffect_TimeFunc&) override { seen = "time function"; }
    void Visit(SVI_PtclSysEff_VariatorMF&) override { seen = "variator"; }
    void Visit(SVI_PtclSysEffect_Rotation&) override { seen = "rotation"; }
    std::string seen;
  };
  SVI_PtclSysEffect<SVI_PtclSysEffect_Spin> spin;
  SVI_PtclSysEffect<SVI_PtclSysEffect_Spiner> spiner;
  SVI_PtclSysEffect<SVI_PtclSysEffect_ColorV> colourV;
  SVI_PtclSysEffect<SVI_PtclSysEffect_Deformation> deformation;
  SVI_PtclSysEffect<SVI_PtclSysEffect_Pulsation> pulsation;
  SVI_PtclSysEffect<SVI_PtclSysEffect_Swinging> swinging;
  SVI_PtclSysEffect<SVI_PtclSysEff_VariatorMF> variator;
  SVI_PtclSysEffect<SVI_PtclSysEffect_Rotation> rotation;
  const std::pair<SVI_ParticlSystem_Effect*, const char*> cases[] = {
      {&spin, "spin"},          {&spiner, "spin"},           {&colourV, "colour"},
      {&deformation, "vibration"}, {&pulsation, "time function"}, {&swinging, "time function"},
      {&variator, "variator"},  {&rotation, "rotation"},
  };
  for (const auto& [effect, expected] : cases) {
    Recorder recorder;
    std::unique_ptr<SVI_ParticlSystem_Effect> clone(effect->Clone());
    clone->Accept(recorder);
    EXPECT_EQ(recorder.seen, expected);
  }
}
