// The colour and texture, time-function, force and multiplicator effects: their worked values, the faults
// they guard against (empty colour lists, unbounded channels) and their stored block chains.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/noise.h"
#include "particles/core/particle_core.h"
#include "platform/base/random.h"
#include "tests/particles/effect_fixture.h"

using namespace effect_fixture;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The colour block: mode, discrete list, colour stops.
ArchiveWriter& WriteColours(ArchiveWriter& w, std::int32_t mode, std::initializer_list<std::uint32_t> list,
                            std::initializer_list<std::pair<float, std::uint32_t>> stops) {
  w.I32(1).I32(mode).I32(static_cast<std::int32_t>(list.size()));
  for (std::uint32_t c : list) w.U32(c);
  w.I32(1).I32(static_cast<std::int32_t>(stops.size()));
  for (const auto& [position, colour] : stops) w.Float(position).U32(colour);
  return w;
}

// The TimeFunc level at `version` with the given oscillator values.
ArchiveWriter& WriteTimeFunc(ArchiveWriter& w, std::int32_t version, std::int32_t waveMode = 0,
                             std::uint32_t frequency = 50, std::uint32_t amplitude = 50, std::int32_t phaseMode = 0,
                             std::uint32_t phase = 0) {
  w.Class(u"SVI_PtclSysEffect_TimeFunc", version).U32(0).U32(0);
  w.I32(1).I32(waveMode).U32(frequency).U32(amplitude).U32(100);
  if (version >= 2) w.I32(phaseMode).U32(phase);
  return WriteEffectBase(w);
}

EffectCell Pulsation(std::int32_t channel, std::int32_t phaseMode = 0, std::int32_t waveMode = 0) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEffect_Pulsation", 1).I32(channel);
  WriteTimeFunc(w, 2, waveMode, 50, 50, phaseMode);
  return ReadEffectCell(w);
}

ArchiveWriter& WriteMultiplicator(ArchiveWriter& w, std::int32_t channel, std::int32_t mode, float wx, float wy) {
  w.Class(u"SVI_PtclSysEff_Multiplicator", 2).I32(channel).I32(mode).Float(wx).Float(wy).Float(0.0f);
  return WriteEffectBase(w);
}

EffectCell Variator(std::uint32_t level, std::uint32_t jitter, std::int32_t channel, std::int32_t mode = 0,
                    float wx = 0.0f, float wy = 0.0f) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEff_VariatorMF", 1).U32(level).U32(jitter);
  WriteMultiplicator(w, channel, mode, wx, wy);
  return ReadEffectCell(w);
}

// The effect clock at `seconds` of effect time.
EffectTimeState At(float seconds) { return EffectTimeState{1.0f, 0.0f, seconds, nullptr}; }

}  // namespace

// ---- Colour and texture -------------------------------------------------------------------------------------

TEST(ColourEffects, ColorDFollowsTheStopsOverLifeAndAnEmptyListKeepsTheColour) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEffect_ColorD", 1);
  WriteColours(w, 1, {}, {{0.0f, 0xFFFFFF}, {0.5f, 0x808080}, {1.0f, 0x000000}});
  WriteEffectBase(w);
  EffectCell colour = ReadEffectCell(w);
  ParticleRecord p;
  const struct {
    float life;
    float channel;
  } cases[] = {{0.25f, 191.0f / 255.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
  for (const auto& c : cases) {
    p.life() = c.life;
    ApplyClone(colour, p);
    ExpectNear(p.colour(), D3DXVECTOR3(c.channel, c.channel, c.channel), static_cast<int>(c.life * 100));
  }

  ArchiveWriter empty;
  empty.Class(u"SVI_PtclSysEffect_ColorD", 1);
  WriteColours(empty, 0, {}, {});
  WriteEffectBase(empty);
  p.colour() = D3DXVECTOR3(0.2f, 0.4f, 0.6f);
  ApplyClone(ReadEffectCell(empty), p);
  ExpectNear(p.colour(), D3DXVECTOR3(0.2f, 0.4f, 0.6f), 0);
}

TEST(ColourEffects, ColorVKeepsOneColourPerParticle) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEffect_ColorV", 1).Class(u"SVI_PtclSysEffect_ColorD", 1);
  WriteColours(w, 1, {}, {{0.0f, 0x0000FF}, {1.0f, 0xFF0000}});  // red to blue
  WriteEffectBase(w);
  EffectCell colour = ReadEffectCell(w);
  svi_srand(3);
  std::unique_ptr<SVI_ParticlSystem_Effect> a(colour->Clone()), b(colour->Clone());
  ParticleRecord p, q;
  a->Apply(At(0.0f), &p);
  b->Apply(At(0.0f), &q);
  EXPECT_GT(std::fabs(p.colour().x - q.colour().x), 1e-3f);
  const D3DXVECTOR3 first = p.colour();
  p.life() = 0.9f;
  a->Apply(At(3.0f), &p);
  ExpectNear(p.colour(), first, 0);
}

TEST(ColourEffects, ColourGradientUsesTheParentsPlace) {
  SVI_PtclSysEffect<SVI_PtclSysEff_ColorGradient> gradient;
  ParticleCell parent(new ParticleRecord(D3DXVECTOR3(50.0f, 50.0f, 0.0f)));
  ParticleRecord child(parent);
  // The default linear gradient runs 1 to 0 from (0, 0) to (100, 100): 0.5 here, the middle stop (grey).
  ASSERT_FLOAT_EQ(gradient.gradient.ValueAt(parent->position()), 0.5f);
  gradient.Apply(At(0.0f), &child);
  const float grey = 127.0f / 255.0f;
  ExpectNear(child.colour(), D3DXVECTOR3(grey, grey, grey), 0);

  ParticleRecord orphan;
  orphan.colour() = D3DXVECTOR3(0.1f, 0.2f, 0.3f);
  gradient.Apply(At(0.0f), &orphan);
  ExpectNear(orphan.colour(), D3DXVECTOR3(0.1f, 0.2f, 0.3f), 1);
  // A gradient class without a reader leaves an empty cell: the colour stays.
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEff_ColorGradient", 1);
  WriteColours(w, 1, {}, {});
  w.Class(u"SVI_VGradient_Unknown", 1);
  MemoryArchive in(w);
  std::unique_ptr<SVI_ParticlSystem_Effect> read = ReadEffect(in);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(dynamic_cast<SVI_PtclSysEff_ColorGradient&>(*read).gradient.object(), nullptr);
  child.colour() = D3DXVECTOR3(0.1f, 0.2f, 0.3f);
  read->Apply(At(0.0f), &child);
  ExpectNear(child.colour(), D3DXVECTOR3(0.1f, 0.2f, 0.3f), 2);
}

TEST(ColourEffects, BackgroundTextureBitHoldsForTheFrame) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEffect_BgTex", 1);
  WriteEffectBase(w);
  EffectCell bg = ReadEffectCell(w);
  ParticleRecord p;
  p.transforms.push_back(TransformCell(TransformSide(bg->Clone())));
  p.Update(0.04f);
  EXPECT_NE(p.flags & kPtclBackgroundTexture, 0u);
}

TEST(ColourEffects, ScrollTexMovesTheCellRectangleOnTheCappedClock) {
  const struct {
    std::int32_t direction;
    float rect[4];
  } cases[] = {
      {0, {-1, 0, 0, 1}}, {1, {1, 2, 0, 1}}, {2, {0, 1, -1, 0}}, {3, {0, 1, 1, 2}}, {4, {0, 1, -1, 0}},
  };
  for (const auto& c : cases) {
    ArchiveWriter w;
    w.Class(u"SVI_PtclSysEffect_ScrollTex", 1).U32(100).I32(c.direction);
    WriteEffectBase(w);
    EffectList node{ReadEffectCell(w)};
    ParticleRecord p;
    PtclTr_EffectsVector effects(&node, nullptr);
    effects.Init(p);
    for (int frame = 0; frame < 10; ++frame) effects.Apply(0.2f, p);  // 2 s at 0.5 per second
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p.cellRect[i], c.rect[i], 1e-4f) << c.direction << " " << i;
  }
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEffect_ScrollTex", 1).U32(100).I32(1);
  WriteEffectBase(w);
  EffectList node{ReadEffectCell(w)};
  ParticleRecord p;
  PtclTr_EffectsVector effects(&node, nullptr);
  effects.Init(p);
  effects.Apply(1.0f, p);  // counts as 0.2 s
  EXPECT_NEAR(p.cellRect[0], 0.1f, 1e-5f);
}

// ---- Time functions -----------------------------------------------------------------------------------------

TEST(TimeEffects, PulsationWorkedValuesAndChannels) {
  const float thetaPi = kPi / 2.5f;  // frequency 2.5
  const struct {
    std::int32_t channel;
    float time;
    float scale, alpha;
  } cases[] = {
      {1, 0.0f, 0.5f, 1.0f},
      {1, thetaPi, 1.0f, 1.0f},
      {2, 0.0f, 1.0f, 0.5f},
      {40, 0.0f, 1.0f, 1.0f},  // outside the float parameters: nothing
      {-1, 0.0f, 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    ParticleRecord p;
    ApplyClone(Pulsation(c.channel), p, At(c.time));
    EXPECT_NEAR(p.scale(), c.scale, 1e-5f) << c.channel << " " << c.time;
    EXPECT_NEAR(p.alpha(), c.alpha, 1e-5f) << c.channel << " " << c.time;
  }
}

TEST(TimeEffects, PhaseModesAndTheNoiseWave) {
  svi_srand(11);
  for (std::int32_t phaseMode : {0, 1}) {
    EffectCell pulse = Pulsation(1, phaseMode);
    ParticleRecord a, b;
    ApplyClone(pulse, a, At(0.3f));
    ApplyClone(pulse, b, At(0.3f));
    if (phaseMode == 0)
      EXPECT_FLOAT_EQ(a.scale(), b.scale());
    else
      EXPECT_NE(a.scale(), b.scale());
  }
  // Wave mode 1: the two-octave value noise of theta, the same in every run.
  EffectCell noise = Pulsation(1, 0, 1);
  const float theta = 2.5f * 0.7f;
  const float s = static_cast<float>(OctaveValueNoise1D(2, theta, 2.0, 0.5));
  for (int run = 0; run < 2; ++run) {
    ParticleRecord p;
    ApplyClone(noise, p, At(0.7f));
    EXPECT_NEAR(p.scale(), 1.0f - (s + 1.0f) * 0.25f, 1e-5f);
  }
}

TEST(TimeEffects, SwingingVibrationAndDeformation) {
  ArchiveWriter sw;
  sw.Class(u"SVI_PtclSysEffect_Swinging", 1);
  WriteTimeFunc(sw, 2);
  EffectCell swinging = ReadEffectCell(sw);
  ParticleRecord p;
  ApplyClone(swinging, p, At(0.0f));
  EXPECT_NEAR(TurnDegrees(p), 90.0f, 1e-3f);
  ApplyClone(swinging, p, At(kPi / 2.5f));
  EXPECT_NEAR(TurnDegrees(p), -90.0f, 1e-3f);

  // Vibration with defaults: 90 degrees, 50 units, displaced without moving.
  SVI_PtclSysEffect<SVI_PtclSysEffect_Vibration> vibration;
  ParticleRecord v(D3DXVECTOR3(10.0f, 20.0f, 0.0f));
  v.BeginFrame();
  vibration.Apply(At(0.0f), &v);
  ExpectNear(v.vec[kPtclPositionOffset], D3DXVECTOR3(0.0f, -50.0f, 0.0f), 0);
  ExpectNear(v.position(), D3DXVECTOR3(10.0f, 20.0f, 0.0f), 0);

  // Deformation at s = -1 with amplitude 1.0 collapses the particle along the direction only.
  ArchiveWriter dw;
  dw.Class(u"SVI_PtclSysEffect_Deformation", 1).Class(u"SVI_PtclSysEffect_Vibration", 2).U32(90).I32(0);
  WriteTimeFunc(dw, 2, 0, 50, 100);
  EffectCell deformation = ReadEffectCell(dw);
  ParticleRecord d;
  ApplyClone(deformation, d, At(kPi / 2.5f));
  D3DXVECTOR3 along, across;
  const D3DXVECTOR3 up(0.0f, -1.0f, 0.0f), side(1.0f, 0.0f, 0.0f);
  D3DXVec3TransformCoord(&along, &up, &d.shape);
  D3DXVec3TransformCoord(&across, &side, &d.shape);
  ExpectNear(along, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0);
  ExpectNear(across, side, 1);
}

TEST(TimeEffects, RelativeVibrationTurnsWithTheLastFramesWorld) {
  // The frame step keeps the world matrix of the last frame for a particle with a relative vibration: under a
  // parent turned by 90 degrees after the particle's birth, the default displacement (0, -50) turns with it.
  EffectList effects;
  auto* vibration = new SVI_PtclSysEffect<SVI_PtclSysEffect_Vibration>();
  vibration->relative->value = 1;
  effects.emplace_back(vibration);
  const ParticleCell parent(new ParticleRecord());
  ParticleRecord p(parent);
  AddTransform<PtclTr_EffectsVector>(p, &effects, nullptr);
  for (SVI_PtclTransform* transform : p.transforms) transform->Init(p);
  D3DXMatrixRotationZ(&parent->rotation, kPi / 2.0f);
  p.Update(0.0f);
  ExpectNear(p.vec[kPtclPositionOffset], D3DXVECTOR3(50.0f, 0.0f, 0.0f), 0);
}

TEST(TimeEffects, OlderBlocksKeepTheirDefaults) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEffect_Vibration", 1).U32(45);
  WriteTimeFunc(w, 1, 0, 20, 30);
  EffectCell cell = ReadEffectCell(w);
  auto& vibration = dynamic_cast<SVI_PtclSysEffect_Vibration&>(*cell);
  EXPECT_EQ(vibration.direction->value, 45u);
  EXPECT_EQ(vibration.relative->value, 0);
  EXPECT_EQ(vibration.phaseMode->value, 0);
  EXPECT_FLOAT_EQ(vibration.oscillator->frequency.scaled, 1.0f);
  EXPECT_FLOAT_EQ(vibration.Amplitude(), 30.0f);
}

// ---- Forces -------------------------------------------------------------------------------------------------

TEST(ForceEffects, GravitationAndDrag) {
  ArchiveWriter g;
  g.Class(u"SVI_PtclSysEffect_ForceGravitation", 1).U32(270).U32(10);
  WriteEffectBase(g);
  EffectCell gravitation = ReadEffectCell(g);
  ParticleRecord p;
  ApplyClone(gravitation, p, At(5.0f));
  ExpectNear(p.acceleration(), D3DXVECTOR3(0.0f, 10.0f, 0.0f), 0);
  SVI_PtclSysEffect<SVI_PtclSysEffect_ForceGravitation> none;  // strength 0
  ParticleRecord q;
  ApplyClone(EffectCell(none.Clone()), q);
  ExpectNear(q.acceleration(), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1);

  ArchiveWriter d;
  d.Class(u"SVI_PtclSysEffect_ForceDrag", 1).U32(100);
  WriteEffectBase(d);
  EffectCell drag = ReadEffectCell(d);
  ParticleRecord moving;
  moving.velocity() = D3DXVECTOR3(100.0f, 0.0f, 0.0f);
  ApplyClone(drag, moving);
  ExpectNear(moving.acceleration(), D3DXVECTOR3(-100.0f, 0.0f, 0.0f), 2, 1e-3f);
  ParticleRecord rest;
  ApplyClone(drag, rest);
  ExpectNear(rest.acceleration(), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 3);
  // A child drags with its world velocity and changes only its own acceleration.
  ParticleCell parent(new ParticleRecord());
  parent->velocity() = D3DXVECTOR3(100.0f, 0.0f, 0.0f);
  ParticleRecord child(parent);
  ApplyClone(drag, child);
  ExpectNear(child.acceleration(), D3DXVECTOR3(-100.0f, 0.0f, 0.0f), 4, 1e-3f);
  ExpectNear(parent->acceleration(), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 5);
}

// ---- Multiplicators -----------------------------------------------------------------------------------------

TEST(MultiplicatorEffects, VariatorDrawsOneConstantFactorPerParticle) {
  EffectCell variator = Variator(100, 50, kPtclScale);
  float lowest = 1.0f, highest = 0.0f;
  for (int i = 0; i < 50; ++i) {
    std::unique_ptr<SVI_ParticlSystem_Effect> instance(variator->Clone());
    ParticleRecord p;
    instance->Apply(At(0.0f), &p);
    const float factor = p.scale();
    p.BeginFrame();
    instance->Apply(At(1.0f), &p);
    EXPECT_FLOAT_EQ(p.scale(), factor);
    lowest = std::min(lowest, factor);
    highest = std::max(highest, factor);
  }
  EXPECT_GE(lowest, 0.5f);
  EXPECT_LE(highest, 1.0f);
  EXPECT_LT(lowest, highest);
}

TEST(MultiplicatorEffects, GraphFadesOverLifeAndVectorModeWeighsTheComponents) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEff_Graph", 1);
  w.Class(u"SVI_VGraph_Line", 1).U32(2).Float(0.0f).Float(1.0f).Float(1.0f).Float(0.0f).Class(u"SVI_VGraph", 1);
  WriteMultiplicator(w, kPtclAlpha, 0, 0.0f, 0.0f);
  EffectCell fade = ReadEffectCell(w);
  ParticleRecord p;
  p.life() = 0.25f;
  ApplyClone(fade, p);
  EXPECT_NEAR(p.alpha(), 0.75f, 1e-5f);

  // Factor 0.5 on the velocity, weights (1, 0): x halves every frame, y stays.
  std::unique_ptr<SVI_ParticlSystem_Effect> half(Variator(50, 0, kPtclVelocity, 1, 1.0f, 0.0f)->Clone());
  ParticleRecord v;
  v.velocity() = D3DXVECTOR3(8.0f, 8.0f, 8.0f);
  for (float expected : {4.0f, 2.0f, 1.0f}) {
    half->Apply(At(0.0f), &v);
    ExpectNear(v.velocity(), D3DXVECTOR3(expected, 8.0f, 8.0f), static_cast<int>(expected));
  }
  // A channel outside the vector parameters and an unknown mode change nothing.
  for (auto [channel, mode] : {std::pair{7, 1}, std::pair{1, 2}}) {
    ParticleRecord q;
    q.velocity() = D3DXVECTOR3(8.0f, 8.0f, 8.0f);
    ApplyClone(Variator(50, 0, channel, mode, 1.0f, 1.0f), q);
    ExpectNear(q.velocity(), D3DXVECTOR3(8.0f, 8.0f, 8.0f), channel);
    EXPECT_FLOAT_EQ(q.scale(), 1.0f);
  }
}

TEST(MultiplicatorEffects, GradientNeedsAParentAndOldBlocksReadOnlyTheChannel) {
  SVI_PtclSysEffect<SVI_PtclSysEff_Gradient> gradient;
  gradient.channel = kPtclScale;
  ParticleCell parent(new ParticleRecord(D3DXVECTOR3(25.0f, 25.0f, 0.0f)));
  ParticleRecord child(parent), orphan;
  child.BeginFrame();
  gradient.Apply(At(0.0f), &child);
  EXPECT_NEAR(child.scale(), 0.75f, 1e-5f);
  orphan.BeginFrame();
  gradient.Apply(At(0.0f), &orphan);
  EXPECT_FLOAT_EQ(orphan.scale(), 1.0f);

  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEff_VariatorMF", 1).U32(50).U32(0);
  w.Class(u"SVI_PtclSysEff_Multiplicator", 1).I32(kPtclAlpha);
  WriteEffectBase(w);
  EffectCell old = ReadEffectCell(w);
  auto& multiplicator = dynamic_cast<SVI_PtclSysEff_Multiplicator&>(*old);
  EXPECT_EQ(multiplicator.channel, kPtclAlpha);
  EXPECT_EQ(multiplicator.mode, 0);
  ParticleRecord p;
  ApplyClone(old, p);
  EXPECT_FLOAT_EQ(p.alpha(), 0.5f);
}
