// The particle path (a stream along a drawn path) and the particle trace (a pen dropping particles along it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/control_points.h"
#include "object_model/timing/smart_timing.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/particle_path.h"
#include "particles/classic/routines.h"
#include "particles/core/emitters.h"
#include "platform/base/random.h"
#include "tests/particles_classic/engine_blocks.h"
#include "tests/particles_classic/read_system.h"

namespace {

using classic_test::ReadClassic;

// A shown time line whose appearance lasts `cycle` seconds.
class CycleLine : public SVI_Timing {
 public:
  explicit CycleLine(float cycle) : cycle(cycle) {}
  float GetAppearanceLength() override { return cycle; }
  float cycle;
};

// A straight path from (0, 0) to (length, 0), sampled.
void StraightPath(SplinePath& path, float length) {
  path.points.clear();
  path.points.emplace_back(new DX_BSplinePnt(0.0f, 0.0f));
  path.points.emplace_back(new DX_BSplinePnt(length, 0.0f));
  path.Rebuild();
}

// A trace of `count` particles on a straight 400 path over a cycle of 4 s, bound without a runtime object.
struct TraceFixture {
  explicit TraceFixture(unsigned int count, float cycle = 4.0f) {
    trace.count.value = count;
    trace.lifetime.Set(500);
    trace.driftSpeed.Set(20);
    trace.timing.SetTimeLine(new CycleLine(cycle));
    StraightPath(trace.path, 400.0f);
    trace.cursor = DS_SafePtr<CurveCursor>(new CurveCursor(&trace.path.samples));
  }
  SVI_ParticleTrace trace;
};

TEST(ParticleTrace, DropsEvenlyAlongThePathOverTheCycle) {
  TraceFixture f(5);
  ASSERT_NEAR(f.trace.path.totalLength, 400.0f, 1e-3f);
  // Steps of 0.15 s: one drop at the start, then pending 15, 30 ... 90; the seventh step passes 100.
  for (int step = 1; step <= 6; ++step) {
    f.trace.EmitParticles(0.15f);
    EXPECT_NEAR(f.trace.pending, 15.0f * static_cast<float>(step), 1e-3f) << step;
    ASSERT_EQ(f.trace.particles.size(), 1u) << step;
  }
  f.trace.EmitParticles(0.15f);
  ASSERT_EQ(f.trace.particles.size(), 2u);
  EXPECT_NEAR(f.trace.pending, 5.0f, 1e-3f);
  const RoutineParticle& first = *f.trace.particles.front();
  const RoutineParticle& second = *f.trace.particles.back();
  EXPECT_NEAR(first.position.x, 0.0f, 1e-3f);
  EXPECT_NEAR(second.position.x, 100.0f, 1e-3f);
  EXPECT_NEAR(second.position.y, 0.0f, 1e-3f);
  // They leave across the trace at the drift speed: nothing along it.
  for (const RoutineParticle* p : {&first, &second}) {
    EXPECT_NEAR(p->velocity.x, 0.0f, 1e-4f);
    EXPECT_NEAR(D3DXVec3Length(&p->velocity), 20.0f, 1e-3f);
  }
  // The rest of the cycle drops the other three, the last at the path's end; nothing runs past it.
  for (int step = 0; step < 30; ++step) f.trace.EmitParticles(0.15f);
  ASSERT_EQ(f.trace.particles.size(), 5u);
  EXPECT_NEAR(f.trace.particles.back()->position.x, 400.0f, 1e-2f);
}

TEST(ParticleTrace, OutsideTheShownStateTheCursorRewinds) {
  TraceFixture f(5);
  for (int step = 0; step < 8; ++step) f.trace.EmitParticles(0.15f);
  ASSERT_EQ(f.trace.particles.size(), 2u);
  SVI_Timing& line = classic_test::LineOf(f.trace);
  line.state = kStateFadingOut;
  f.trace.EmitParticles(0.15f);
  EXPECT_EQ(f.trace.pending, 0.0f);
  EXPECT_EQ(f.trace.cursor->Distance(), 0.0f);
  EXPECT_EQ(f.trace.cursor->Index(), 0);
  // Shown again: the trace starts over at the path's start.
  line.state = kStateShown;
  f.trace.EmitParticles(0.15f);
  ASSERT_EQ(f.trace.particles.size(), 3u);
  EXPECT_NEAR(f.trace.particles.back()->position.x, 0.0f, 1e-3f);
}

TEST(ParticleTrace, DropsNothingWithoutACycleALengthOrTwoParticles) {
  struct Case {
    const char* what;
    unsigned int count;
    float cycle;
    float length;
  } cases[] = {{"continuous line", 5, 0.0f, 400.0f}, {"one particle", 1, 4.0f, 400.0f},
               {"path of no length", 5, 4.0f, 0.0f}};
  for (const Case& c : cases) {
    TraceFixture f(c.count, c.cycle);
    StraightPath(f.trace.path, c.length);
    for (int step = 0; step < 40; ++step) f.trace.EmitParticles(0.15f);
    EXPECT_TRUE(f.trace.particles.empty()) << c.what;
    EXPECT_EQ(f.trace.pending, 0.0f) << c.what;
  }
  // The default continuous line of a stored object.
  TraceFixture f(5);
  f.trace.timing.SetTimeLine(new SVI_ContinuesTimeLine());
  for (int step = 0; step < 40; ++step) f.trace.EmitParticles(0.15f);
  EXPECT_TRUE(f.trace.particles.empty());
}

TEST(ParticleTrace, AnOversizedCountKeepsToTheParticleCap) {
  // Four billion particles over one frame of the whole cycle: bounded by what a layer draws.
  TraceFixture f(0xFFFFFFFFu, 0.1f);
  f.trace.EmitParticles(0.2f);
  EXPECT_LE(f.trace.particles.size(), static_cast<std::size_t>(kMaxParticleBirths));
  EXPECT_GT(f.trace.particles.size(), 1000u);
}

// ---- Particle path ----

struct PathFixture {
  PathFixture() {
    system.counter.rate.Set(500);  // 100 a second
    system.pathSpeed.Set(100);
    StraightPath(system.path, 400.0f);
  }
  SVI_ParticlePath system;
};

float SpeedFactorOf(const RoutineParticle& p) {
  const auto* tracker = dynamic_cast<const IPR_PathTracker*>(p.lifeRoutine.get());
  EXPECT_NE(tracker, nullptr);
  return tracker != nullptr ? tracker->speedFactor : 0.0f;
}

TEST(ParticlePath, ParticlesRunThePathAndEndPastItsEnd) {
  PathFixture f;
  ASSERT_EQ(f.system.EmitParticles(0.01f), 1u);
  RoutineParticle& p = *f.system.particles.front();
  EXPECT_EQ(p.position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(SpeedFactorOf(p), 1.0f);
  EXPECT_NEAR(p.LifeSpan(), 400.0f, 1e-3f);
  ASSERT_TRUE(p.Update(2.0f));
  EXPECT_NEAR(p.position.x, 200.0f, 1e-3f);
  EXPECT_NEAR(p.position.y, 0.0f, 1e-4f);
  ASSERT_TRUE(p.Update(1.99f));
  EXPECT_FALSE(p.Update(0.02f));
}

TEST(ParticlePath, SpeedVariationSpreadsTheSpeedFactor) {
  svi_srand(3);
  const struct {
    unsigned int variation;
    float low, high;
  } cases[] = {{0, 1.0f, 1.0f}, {50, 1.0f, 1.5f}, {100, 1.0f, 2.0f}};
  for (const auto& c : cases) {
    PathFixture f;
    f.system.speedVariation.Set(c.variation);
    ASSERT_EQ(f.system.EmitParticles(2.0f), 200u);
    float lo = 10.0f, hi = 0.0f;
    for (const ParticleHolder& p : f.system.particles) {
      lo = std::min(lo, SpeedFactorOf(*p));
      hi = std::max(hi, SpeedFactorOf(*p));
    }
    EXPECT_GE(lo, c.low - 1e-6f) << c.variation;
    EXPECT_LE(hi, c.high + 1e-6f) << c.variation;
    EXPECT_NEAR(lo, c.low, 0.05f) << c.variation;
    EXPECT_NEAR(hi, c.high, 0.05f) << c.variation;
  }
}

// The band's width factor at distance s: the product of the particle's two ramps.
float RampAt(const RoutineParticle& born, float s) {
  RoutineParticle probe(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  probe.age = s;
  for (const RoutineHolder& r : born.routines)
    if (dynamic_cast<IPR_IncrementM*>(r.get()) != nullptr) r->Step(0.0f, probe);
  return probe.factors[RoutineParticle::kSideFactor];
}

TEST(ParticlePath, WidthRampsOpenTheBandOrCloseItAtBothEnds) {
  const struct {
    unsigned int startWidth, endWidth, startRamp, endRamp;
    float at[5];  // at 0, 5, 10, 50 and 100 percent of the path
  } cases[] = {
      {0, 40, 10, 90, {0.0f, 0.5f, 1.0f, 1.0f, 0.4f}},
      // Start ramp not below the end ramp: both ends close to 0, whatever the widths.
      {60, 60, 50, 50, {0.0f, 0.1f, 0.2f, 1.0f, 0.0f}},
      {60, 60, 90, 10, {0.0f, 0.0556f, 0.1111f, 0.5556f * 0.5556f, 0.0f}},
  };
  for (const auto& c : cases) {
    PathFixture f;
    f.system.startWidth.Set(c.startWidth);
    f.system.endWidth.Set(c.endWidth);
    f.system.startRamp.Set(c.startRamp);
    f.system.endRamp.Set(c.endRamp);
    ASSERT_EQ(f.system.EmitParticles(0.01f), 1u);
    const RoutineParticle& p = *f.system.particles.front();
    const float shares[5] = {0.0f, 0.05f, 0.1f, 0.5f, 1.0f};
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(RampAt(p, shares[i] * 400.0f), c.at[i], 2e-3f) << c.startRamp << " " << c.endRamp << " " << i;
  }
}

TEST(ParticlePath, HarmonicWaveWithoutFrequencyKeepsAFixedSideOffset) {
  svi_srand(11);
  PathFixture f;
  f.system.width.value = 40;
  f.system.startRamp.Set(0);
  f.system.endRamp.Set(100);
  f.system.startWidth.Set(100);
  f.system.endWidth.Set(100);
  ASSERT_EQ(f.system.EmitParticles(0.2f), 20u);
  for (const ParticleHolder& holder : f.system.particles) {
    RoutineParticle& p = *holder;
    EXPECT_GE(p.side, -0.5f);
    EXPECT_LE(p.side, 0.5f);
    ASSERT_TRUE(p.Update(1.0f));
    const float y = p.position.y;
    ASSERT_TRUE(p.Update(1.0f));
    EXPECT_NEAR(p.position.y, y, 1e-3f);
    EXPECT_LE(std::fabs(y), 20.0f + 1e-3f);
  }
}

TEST(ParticlePath, PrewarmFillsThePathOnlyWhenTheStreamMoves) {
  PathFixture f;
  EXPECT_NEAR(f.system.PrewarmTime(), 4.0f, 1e-3f);
  f.system.Reset();
  // 4 s of births at 100 a second, the oldest near the end of the path.
  EXPECT_NEAR(static_cast<float>(f.system.particles.size()), 400.0f, 15.0f);
  float farthest = 0.0f;
  for (const ParticleHolder& p : f.system.particles) farthest = std::max(farthest, p->position.x);
  EXPECT_GT(farthest, 380.0f);
  PathFixture still;
  still.system.pathSpeed.Set(0);
  EXPECT_EQ(still.system.PrewarmTime(), 0.0f);
  still.system.Reset();
  EXPECT_TRUE(still.system.particles.empty());
}

TEST(ParticlePath, APathOfOnePointEmitsNothing) {
  PathFixture f;
  f.system.path.points.resize(1);
  f.system.path.Rebuild();
  EXPECT_EQ(f.system.EmitParticles(1.0f), 0u);
  EXPECT_TRUE(f.system.particles.empty());
}

// ---- Stored blocks ----

void WritePoints(ArchiveWriter& w, const std::vector<std::pair<float, float>>& points) {
  w.I32(static_cast<std::int32_t>(points.size()));
  // Each point: version, position, then zero handles.
  for (const auto& [x, y] : points) {
    w.I32(1).Float(x).Float(y).Float(0.0f);
    for (int i = 0; i < 6; ++i) w.Float(0.0f);
  }
}

TEST(ParticlePathBlocks, EveryFieldInOrder) {
  ArchiveWriter w;
  w.Class(u"SVI_ParticlePath", 1);
  WritePoints(w, {{10.0f, 20.0f}, {110.0f, 20.0f}, {110.0f, 120.0f}});
  w.U32(250).U32(30).U32(50).U32(40).I32(1).U32(500).U32(10).U32(20).U32(15).U32(85);
  classic_test::WriteSystemBlock(w, classic_test::EngineBlock{});
  std::unique_ptr<SVI_ParticlePath> read = ReadClassic<SVI_ParticlePath>(w);
  ASSERT_NE(read, nullptr);
  std::unique_ptr<SVI_ParticleSystemCtrl> copy(read->Clone());
  auto* p = dynamic_cast<SVI_ParticlePath*>(copy.get());
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->path.points.size(), 3u);
  EXPECT_EQ(p->path.points[2]->value, D3DXVECTOR3(110.0f, 120.0f, 0.0f));
  EXPECT_FLOAT_EQ(p->counter.rate.scaled, 50.0f);
  EXPECT_FLOAT_EQ(p->pathSpeed.scaled, 30.0f);
  EXPECT_FLOAT_EQ(p->speedVariation.scaled, 0.5f);
  EXPECT_EQ(p->width.value, 40u);
  EXPECT_EQ(p->waveMode.value, 1);
  EXPECT_FLOAT_EQ(p->waveFrequency.scaled, 0.2f);
  EXPECT_FLOAT_EQ(p->startWidth.scaled, 0.1f);
  EXPECT_FLOAT_EQ(p->endWidth.scaled, 0.2f);
  EXPECT_FLOAT_EQ(p->startRamp.scaled, 0.15f);
  EXPECT_FLOAT_EQ(p->endRamp.scaled, 0.85f);
}

TEST(ParticleTraceBlocks, EveryFieldInOrderAndTheSamplesBounded) {
  // More control points than the sample bound allows: the path keeps the first ones.
  std::vector<std::pair<float, float>> many;
  for (int i = 0; i < 5000; ++i) many.emplace_back(static_cast<float>(i), 0.0f);
  ArchiveWriter w;
  w.Class(u"SVI_ParticleTrace", 1);
  WritePoints(w, many);
  w.U32(12).U32(150).U32(7).U32(25);
  classic_test::WriteSystemBlock(w, classic_test::EngineBlock{});
  std::unique_ptr<SVI_ParticleTrace> read = ReadClassic<SVI_ParticleTrace>(w);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->count.value, 12u);
  EXPECT_FLOAT_EQ(read->lifetime.scaled, 1.5f);
  EXPECT_EQ(read->scatter.value, 7u);
  EXPECT_FLOAT_EQ(read->driftSpeed.scaled, 25.0f);
  EXPECT_EQ(read->pending, 0.0f);
  EXPECT_FALSE(read->cursor);
  EXPECT_LT(read->path.points.size(), 5000u);
  EXPECT_EQ(read->path.points[1]->value.x, 1.0f);
  read->path.Rebuild();
  EXPECT_LE(read->path.samples.size(), kMaxPathSamples + 1);
}

}  // namespace
