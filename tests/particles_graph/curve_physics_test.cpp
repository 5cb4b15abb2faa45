// The curve and trace-line physics: point counts and their caps, the moving points, trails behind a head and
// the stored blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "geometry/value_graphs.h"
#include "particles/graph/curve_physics.h"
#include "tests/particles_graph/graph_fixture.h"

using namespace graph_fixture;

namespace {

// The stripe made for one parent.
const ParticleCells& EmitOne(SVI_PtclSysPhys_Curves& curves, const ParticleCells& parents) {
  ParticleCells newborn;
  curves.Emit(newborn, &parents);
  EXPECT_EQ(newborn.size(), 1u);
  return curves.stripes.back().stripe->particles;
}

TEST(CurvePhysics, PointCounts) {
  struct Case {
    const char* name;
    std::function<SVI_PtclSysPhys_Curves*()> make;
    std::size_t points;
  };
  auto fractal = [](unsigned depth) {
    auto* c = new SVI_PtclSysPhys_FractalCurv();
    c->count.value = depth;
    return c;
  };
  auto line = [](unsigned n) {
    auto* c = new SVI_PtclSysPhys_LineCurv();
    c->count.value = n;
    return c;
  };
  auto random = [](unsigned n) {
    auto* c = new SVI_PtclSysPhys_RandomCurv();
    c->count.value = n;
    return c;
  };
  auto perlin = [](unsigned octaves, unsigned base, unsigned n) {
    auto* c = new SVI_PtclSysPhys_PerlinCurv();
    c->octaves.value = octaves;
    c->knotBase.value = base;
    c->count.value = n;
    return c;
  };
  const Case cases[] = {
      {"fractal depth 0", [&] { return fractal(0); }, 2},
      {"fractal depth 5", [&] { return fractal(5); }, 33},
      {"fractal depth 12", [&] { return fractal(12); }, 4097},
      {"fractal depth cut", [&] { return fractal(0xFFFFFFFFu); }, 4097},
      {"line count 0 acts as 1", [&] { return line(0); }, 2},
      {"line count 10", [&] { return line(10); }, 11},
      {"line count cut", [&] { return line(0xFFFFFFFFu); }, 4097},
      {"random count 0 acts as 1", [&] { return random(0); }, 2},
      {"random count 1", [&] { return random(1); }, 2},
      {"random count cut", [&] { return random(1u << 31); }, 4097},
      {"perlin 2 octaves, base 1, count 5", [&] { return perlin(2, 1, 5); }, 13},
      {"perlin 1 octave, base 2, count 0", [&] { return perlin(1, 2, 0); }, 4},
      {"perlin no octaves", [&] { return perlin(0, 1, 5); }, 0},
      {"perlin knot base 0", [&] { return perlin(2, 0, 5); }, 0},
      {"perlin count cut", [&] { return perlin(2, 1, 0xFFFFFFFFu); }, 4097},
      {"perlin octaves and base cut", [&] { return perlin(40, 0xFFFFFFFFu, 3); }, 4097},
  };
  const ParticleCells parents = Parents(1);
  for (const Case& c : cases) {
    std::unique_ptr<SVI_PtclSysPhys_Curves> curves(c.make());
    EXPECT_EQ(curves->StripePointCount(), c.points) << c.name;
    EXPECT_EQ(EmitOne(*curves, parents).size(), c.points) << c.name;
  }
}

TEST(CurvePhysics, HeadsFollowTheirParents) {
  SVI_PtclSysPhys_LineCurv curves;
  ParticleCells parents = Parents(2);
  ParticleCells newborn;
  curves.Emit(newborn, &parents);
  ASSERT_EQ(newborn.size(), 2u);
  ASSERT_EQ(curves.stripes.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(newborn[i]->Parent(), parents[i].get());
    EXPECT_EQ(newborn[i]->flags, static_cast<std::uint32_t>(kPtclParentRelative | kPtclDiesWithParent));
    EXPECT_EQ(curves.stripes[i].head.get(), newborn[i].get());
  }
  // A curve's points lie evenly from (0,0,0) to (1,0,0).
  const ParticleCells& points = curves.stripes[0].stripe->particles;
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_FLOAT_EQ(points[i]->position().x, i / 10.0f);

  curves.Emit(newborn, nullptr);
  EXPECT_TRUE(newborn.empty());

  parents[0]->flags |= kPtclDead;
  curves.Update(newborn, nullptr, 0.02f);
  ASSERT_EQ(curves.stripes.size(), 1u);
  EXPECT_EQ(curves.stripes[0].head->Parent(), parents[1].get());
  curves.KillAll();
  EXPECT_TRUE(curves.stripes.empty());
  EXPECT_FALSE(parents[1]->IsDead());
}

TEST(CurvePhysics, CurvesStopAtThePointCap) {
  SVI_PtclSysPhys_FractalCurv curves;
  curves.count.value = 12;
  const ParticleCells parents = Parents(40);
  ParticleCells newborn;
  curves.Emit(newborn, &parents);
  const std::size_t fit = kMaxStripePoints / kMaxCurvePoints;
  EXPECT_EQ(newborn.size(), fit);
  EXPECT_EQ(curves.stripes.size(), fit);
  EXPECT_EQ(curves.HeldPoints(), fit * kMaxCurvePoints);
  curves.Emit(newborn, &parents);
  EXPECT_TRUE(newborn.empty());
}

TEST(CurvePhysics, LineShapeValues) {
  SVI_PtclSysPhys_FractalCurv curves;
  curves.shape0.pair.value.Set(3, nullptr);
  const ParticleCells parents = Parents(1);
  EmitOne(curves, parents);
  ParticleCells newborn;
  curves.Update(newborn, nullptr, 0.02f);
  // Width 3, length 1, start 0 (its default graph is 0 everywhere), end 1; no jitter.
  const float* shape = curves.stripes[0].head->secondTexTransform;
  EXPECT_FLOAT_EQ(shape[0], 3.0f);
  EXPECT_FLOAT_EQ(shape[1], 1.0f);
  EXPECT_FLOAT_EQ(shape[2], 0.0f);
  EXPECT_FLOAT_EQ(shape[3], 1.0f);
}

TEST(CurvePhysics, FractalPointsDisplaceAcrossTheirNeighbours) {
  SVI_PtclSysPhys_FractalCurv curves;
  curves.count.value = 2;
  const ParticleCells parents = Parents(1);
  const ParticleCells& points = EmitOne(curves, parents);
  ASSERT_EQ(points.size(), 5u);
  ParticleCells newborn;
  for (int frame = 0; frame < 20; ++frame) curves.Update(newborn, nullptr, 0.05f);
  EXPECT_EQ(points[0]->position(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(points[4]->position(), D3DXVECTOR3(1.0f, 0.0f, 0.0f));
  const float a = curves.amplitude.scaled;
  for (std::size_t m : {std::size_t{2}, std::size_t{1}, std::size_t{3}}) {
    const auto* t = FindTransform<PtclTr_FractalPnt>(*points[m]);
    ASSERT_NE(t, nullptr);
    const float p = t->phase;
    const float d = t->from + p * p * p * (p * (6 * p - 15) + 10) * (t->to - t->from);
    const D3DXVECTOR3 l = t->left->position(), r = t->right->position();
    EXPECT_NEAR(points[m]->position().x, (l.x + r.x) / 2 - (r.y - l.y) * d * a, 1e-5f) << m;
    EXPECT_NEAR(points[m]->position().y, (l.y + r.y) / 2 + (r.x - l.x) * d * a, 1e-5f) << m;
    EXPECT_LE(t->phase, 1.0f);
  }
  EXPECT_EQ(FindTransform<PtclTr_FractalPnt>(*points[2])->left.get(), points[0].get());
  EXPECT_EQ(FindTransform<PtclTr_FractalPnt>(*points[1])->right.get(), points[2].get());
}

TEST(CurvePhysics, RandomCurveOfOneSegmentIsStraight) {
  SVI_PtclSysPhys_RandomCurv curves;
  curves.count.value = 1;
  const ParticleCells parents = Parents(1);
  const ParticleCells& points = EmitOne(curves, parents);
  ASSERT_EQ(points.size(), 2u);
  ParticleCells newborn;
  for (int frame = 0; frame < 30; ++frame) curves.Update(newborn, nullptr, 0.1f);
  EXPECT_EQ(points[0]->position(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(points[1]->position(), D3DXVECTOR3(1.0f, 0.0f, 0.0f));
}

TEST(CurvePhysics, RandomPointsReachTheirTargetsInOneUnit) {
  SVI_PtclSysPhys_RandomCurv curves;
  curves.count.value = 4;
  const ParticleCells parents = Parents(1);
  const ParticleCells& points = EmitOne(curves, parents);
  ASSERT_EQ(points.size(), 5u);
  std::vector<D3DXVECTOR3> targets;
  for (const ParticleCell& p : points) targets.push_back(p->position() + p->velocity());
  // Speed 5 a second: 0.1 s is half a unit, so two frames reach the targets.
  ParticleCells newborn;
  curves.Update(newborn, nullptr, 0.1f);
  curves.Update(newborn, nullptr, 0.1f);
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    EXPECT_NEAR(points[i]->position().x, targets[i].x, 1e-5f) << i;
    EXPECT_NEAR(points[i]->position().y, targets[i].y, 1e-5f) << i;
  }
}

TEST(CurvePhysics, PerlinOctavesAddIntoTheOffsetAcross) {
  SVI_PtclSysPhys_PerlinCurv curves;  // two octaves (weights 1 and 1/2), amplitude 0.1
  const ParticleCells parents = Parents(1);
  const ParticleCells& points = EmitOne(curves, parents);
  const auto* curve = FindTransform<PtclTr_PerlinCurve>(*curves.stripes[0].head);
  ASSERT_NE(curve, nullptr);
  ASSERT_EQ(curve->octaves.size(), 2u);
  // Knots at rest on 0.4: every point sits 0.4 x 0.1 x 1.5 across the curve.
  curves.speed.Set(0, nullptr);
  for (const TransformCell& cell : curve->octaves)
    for (PerlinKnot& k : static_cast<PtclTr_PerlinOctave*>(cell.get())->knots) k = PerlinKnot{0.4f, 0.4f, 0.0f, 0.4f};
  ParticleCells newborn;
  curves.Update(newborn, nullptr, 0.02f);
  for (const ParticleCell& p : points) {
    EXPECT_NEAR(p->GetWorldPosition().y, 0.06f, 1e-6f);
    EXPECT_EQ(p->transforms.size(), 2u);
  }
  EXPECT_EQ(static_cast<PtclTr_PerlinOctave*>(curve->octaves[1].get())->knots.size(), 3u);
}

// ---- Trace line ----------------------------------------------------------------------------------------------

TEST(TraceLine, PointEveryThreeUnits) {
  SVI_PtclSysPhys_TraceLine trace;
  ParticleCell head(new ParticleRecord());
  trace.AddStripe(head);
  ASSERT_EQ(trace.stripes.size(), 1u);
  const ParticleCells& points = trace.stripes[0].stripe->particles;
  struct Step {
    float x;
    std::size_t points;
  };
  // The first two positions start the trail; then the last point is dragged and left behind at 3 units.
  const Step steps[] = {{0, 1}, {1, 2}, {2, 2}, {2.9f, 2}, {3, 3}, {4, 3}, {5.5f, 3}, {6, 4}};
  ParticleCells newborn;
  for (const Step& s : steps) {
    head->position() = D3DXVECTOR3(s.x, 0.0f, 0.0f);
    head->Update(0.0f);
    trace.Update(newborn, nullptr, 0.01f);
    ASSERT_EQ(points.size(), s.points) << s.x;
    EXPECT_FLOAT_EQ(points.back()->position().x, s.x);
  }
  // The points left behind: at 3 and at 6.
  EXPECT_FLOAT_EQ(points[1]->position().x, 3.0f);
  EXPECT_FLOAT_EQ(points[2]->position().x, 6.0f);
}

TEST(TraceLine, JumpStartsANewTrailAndTheOldOneFades) {
  SVI_PtclSysPhys_TraceLine trace;
  trace.life.pair.value.Set(1, nullptr);  // 0.1 s
  ParticleCell head(new ParticleRecord());
  trace.AddStripe(head);
  ParticleCells newborn;
  for (int i = 0; i < 3; ++i) {
    head->position().x += 5.0f;
    trace.Update(newborn, nullptr, 0.01f);
  }
  head->flags |= kPtclJumped;
  trace.Update(newborn, nullptr, 0.01f);
  ASSERT_EQ(trace.stripes.size(), 2u);
  EXPECT_EQ(trace.stripes[0].head.get(), nullptr);
  EXPECT_EQ(trace.stripes[1].head.get(), head.get());
  EXPECT_EQ(trace.stripes[1].stripe->particles.size(), 1u);
  head->flags &= ~kPtclJumped;

  // The old trail draws on until its last point dies; then it goes.
  trace.Update(newborn, nullptr, 0.05f);
  EXPECT_EQ(trace.stripes.size(), 2u);
  trace.Update(newborn, nullptr, 0.1f);
  ASSERT_EQ(trace.stripes.size(), 1u);
  EXPECT_EQ(trace.stripes[0].head.get(), head.get());

  // A dead head's trail also lives until its points die.
  head->flags |= kPtclDead;
  trace.Update(newborn, nullptr, 0.01f);
  EXPECT_EQ(trace.stripes.size(), 1u);
  trace.Update(newborn, nullptr, 0.2f);
  EXPECT_TRUE(trace.stripes.empty());
}

TEST(TraceLine, PointsCarryTheHeadsScaleAndAlpha) {
  SVI_PtclSysPhys_TraceLine trace;
  ParticleCell parent(new ParticleRecord());
  ParticleCell head(new ParticleRecord(parent));
  trace.AddStripe(head);
  ParticleCells newborn;
  head->prm[kPtclScale] = 2.0f;
  head->prm[kPtclAlpha] = 0.8f;
  parent->prm[kPtclScale] = 1.5f;
  parent->prm[kPtclAlpha] = 0.5f;
  trace.Update(newborn, nullptr, 0.0f);
  const ParticleRecord& p = *trace.stripes[0].stripe->particles[0];
  // Size 20 x 3; alpha: the graph's 1 at age 0 x min(1, 0.4).
  EXPECT_FLOAT_EQ(p.prm[kPtclScale], 60.0f);
  EXPECT_FLOAT_EQ(p.prm[kPtclAlpha], 0.4f);
}

TEST(TraceLine, LifeThatIsNotPositiveEndsPointsAtOnce) {
  for (float factor : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    SVI_PtclSysPhys_TraceLine trace;
    Rescale(trace.life.pair.value, factor, 0.0f);
    ParticleCell head(new ParticleRecord());
    trace.AddStripe(head);
    ParticleCells newborn;
    for (int i = 0; i < 10; ++i) {
      head->position().x += 5.0f;
      trace.Update(newborn, nullptr, 0.01f);
      EXPECT_LE(trace.stripes[0].stripe->particles.size(), 1u) << factor;
    }
  }
}

// ---- Stored blocks -------------------------------------------------------------------------------------------

ArchiveWriter& Graphed(ArchiveWriter& w, std::uint32_t value, std::uint32_t jitter) {
  return ConstGraph(w).U32(value).U32(jitter);
}

// The Curves level of `version` with shape values 11, 10, alpha 12, then 13 and 14 from version 2; then the
// stripes level and the base block.
ArchiveWriter& CurvesLevel(ArchiveWriter& w, std::int32_t version) {
  w.Class(u"SVI_PtclSysPhys_Curves", version).I32(1).I32(1).U32(70).U32(5).I32(2).U32(30).U32(10);
  Graphed(w, 11, 0);
  Graphed(w, 10, 0);
  Graphed(w, 12, 20);
  if (version >= 2) Graphed(Graphed(w, 13, 0), 14, 0);
  w.Class(u"SVI_PtclSysPhys_PntStripes", 1);
  return PhysicsBase(w);
}

TEST(CurvePhysicsBlocks, CurvesLevelVersions) {
  for (std::int32_t version : {1, 2}) {
    ArchiveWriter w;
    w.Class(u"SVI_PtclSysPhys_LineCurv", 1).U32(7);
    CurvesLevel(w, version);
    std::size_t remaining = 1;
    auto curves = ReadPhysics<SVI_PtclSysPhys_LineCurv>(w, &remaining);
    ASSERT_NE(curves, nullptr) << version;
    EXPECT_EQ(remaining, 0u) << version;
    EXPECT_EQ(curves->count.value, 7u);
    EXPECT_EQ(curves->spin.turningDirection.value, 1);
    EXPECT_EQ(curves->spin.spin.value.value, 70u);
    EXPECT_EQ(curves->spin.spinMode.value, 2);
    EXPECT_EQ(curves->shape1.pair.value.value, 11u);
    EXPECT_EQ(curves->shape0.pair.value.value, 10u);
    EXPECT_EQ(curves->alpha.pair.value.value, 12u);
    EXPECT_FLOAT_EQ(curves->alpha.pair.jitter.scaled, 0.8f);
    EXPECT_EQ(curves->shape2.pair.value.value, version >= 2 ? 13u : 1u);
    EXPECT_EQ(curves->shape3.pair.value.value, version >= 2 ? 14u : 1u);
  }
}

TEST(CurvePhysicsBlocks, FractalAndRandom) {
  for (std::int32_t version : {1, 2}) {
    ArchiveWriter w;
    w.Class(u"SVI_PtclSysPhys_FractalCurv", version).U32(3).U32(100);
    if (version >= 2) w.U32(20);
    CurvesLevel(w, 2);
    std::size_t remaining = 1;
    auto fractal = ReadPhysics<SVI_PtclSysPhys_FractalCurv>(w, &remaining);
    ASSERT_NE(fractal, nullptr);
    EXPECT_EQ(remaining, 0u);
    EXPECT_EQ(fractal->count.value, 3u);
    EXPECT_FLOAT_EQ(fractal->amplitude.scaled, 0.4f);
    EXPECT_FLOAT_EQ(fractal->speed.scaled, version >= 2 ? 2.0f : 5.0f);
  }
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysPhys_RandomCurv", 1).U32(8).U32(25).U32(30);
  CurvesLevel(w, 2);
  std::size_t remaining = 1;
  auto random = ReadPhysics<SVI_PtclSysPhys_RandomCurv>(w, &remaining);
  ASSERT_NE(random, nullptr);
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(random->count.value, 8u);
  EXPECT_FLOAT_EQ(random->amplitude.scaled, 0.4f);
  EXPECT_FLOAT_EQ(random->speed.scaled, 3.0f);
}

TEST(CurvePhysicsBlocks, PerlinVersions) {
  struct Expect {
    std::int32_t version;
    std::uint32_t amplitude, octaves, base;
    float speed, scroll;
  };
  const Expect cases[] = {
      {1, 0, 2, 1, 2.5f, 0.0f},
      {2, 40, 2, 1, 2.5f, 0.0f},
      {3, 60, 4, 3, 1.0f, 0.0f},
      {4, 60, 4, 3, 1.0f, 0.5f},
  };
  for (const Expect& c : cases) {
    ArchiveWriter w;
    w.Class(u"SVI_PtclSysPhys_PerlinCurv", c.version).U32(6);
    if (c.version == 2) w.U32(40);
    if (c.version >= 3) Graphed(w, 60, 0).U32(4).U32(3).U32(20);
    if (c.version >= 4) w.U32(50);
    CurvesLevel(w, 2);
    std::size_t remaining = 1;
    auto perlin = ReadPhysics<SVI_PtclSysPhys_PerlinCurv>(w, &remaining);
    ASSERT_NE(perlin, nullptr) << c.version;
    EXPECT_EQ(remaining, 0u) << c.version;
    EXPECT_EQ(perlin->count.value, 6u);
    EXPECT_EQ(perlin->amplitude.pair.value.value, c.amplitude) << c.version;
    EXPECT_EQ(perlin->octaves.value, c.octaves) << c.version;
    EXPECT_EQ(perlin->knotBase.value, c.base) << c.version;
    EXPECT_FLOAT_EQ(perlin->speed.scaled, c.speed) << c.version;
    EXPECT_FLOAT_EQ(perlin->scrollSpeed.scaled, c.scroll) << c.version;
  }
}

TEST(CurvePhysicsBlocks, TraceLine) {
  SVI_PtclSysPhys_TraceLine defaults;
  EXPECT_FLOAT_EQ(defaults.life.pair.value.scaled, 1.0f);
  EXPECT_FLOAT_EQ(defaults.size.pair.value.scaled, 20.0f);
  EXPECT_FLOAT_EQ(defaults.alpha.pair.value.scaled, 1.0f);
  EXPECT_FLOAT_EQ(defaults.alpha.graph.ValueAt(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(defaults.alpha.graph.ValueAt(0.5f), 0.0f);

  ArchiveWriter w;
  w.Class(u"SVI_PtclSysPhys_TraceLine", 1);
  Graphed(Graphed(Graphed(w, 25, 10), 30, 0), 50, 0);
  w.Class(u"SVI_PtclSysPhys_PntStripes", 1);
  PhysicsBase(w);
  std::size_t remaining = 1;
  auto trace = ReadPhysics<SVI_PtclSysPhys_TraceLine>(w, &remaining);
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(remaining, 0u);
  EXPECT_FLOAT_EQ(trace->life.pair.value.scaled, 2.5f);
  EXPECT_FLOAT_EQ(trace->life.pair.jitter.scaled, 0.9f);
  EXPECT_FLOAT_EQ(trace->size.pair.value.scaled, 30.0f);
  EXPECT_FLOAT_EQ(trace->alpha.pair.value.scaled, 0.5f);
  EXPECT_STREQ(trace->alpha.graph.object()->ClassName(), "SVI_VGraph_Const");
}

}  // namespace
