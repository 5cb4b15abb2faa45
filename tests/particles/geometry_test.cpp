// The particle geometry base and the spawning geometries: the standard set-up of new particles, the particle
// list, the stored blocks and the worked values of the point, swarm, group and trace geometries.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <typeinfo>

#include "tests/particles/particle_fixture.h"

namespace {

using particle_fixture::WriteGeometryBase;

constexpr float kPi = std::numbers::pi_v<float>;

ParticleCell Parent(const D3DXVECTOR3& at = D3DXVECTOR3(0.0f, 0.0f, 0.0f)) { return ParticleCell(new ParticleRecord(at)); }

template <class T>
std::unique_ptr<T> ReadGeometry(const ArchiveWriter& w, std::size_t* remaining = nullptr) {
  RegisterSceneFamilies();
  MemoryArchive in(w);
  auto geometry = ReadPolymorphic<SVI_PtclSys_Geometry>(in.ar());
  if (remaining) *remaining = in.Remaining();
  return std::unique_ptr<T>(dynamic_cast<T*>(geometry.release()));
}

}  // namespace

TEST(GeometryBase, InitParticleAddsSevenTransformsInOrder) {
  SVI_PtclSys_Geometry g;
  ParticleRecord p;
  AddTransform<PtclTr_Kinematic>(p);
  g.InitParticle(p);
  ASSERT_EQ(p.transforms.size(), 8u);
  const std::type_info* expected[] = {&typeid(PtclTr_Kinematic),    &typeid(PtclTr_JitterCtrl), &typeid(PtclTr_JitterUpdater),
                                      &typeid(PtclTr_Oscilator),    &typeid(PtclTr_Oscilator),  &typeid(PtclTr_Oscilator),
                                      &typeid(PtclTr_Oscilator),    &typeid(PtclTr_StandardSpin)};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(typeid(*p.transforms[i]), *expected[i]) << i;
  const int indices[] = {kPtclScale, kPtclAlpha, kPtclAlong, kPtclAcross};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(static_cast<PtclTr_Oscilator&>(*p.transforms[3 + i]).harmonic.index, indices[i]);
}

TEST(GeometryBase, AtlasCellsTable) {
  struct Case {
    std::int32_t columns, rows;
    float scaleU, scaleV, stepU, stepV;
  };
  // A grid of 0 columns or rows counts as one cell instead of dividing by zero.
  const Case cases[] = {{1, 1, 1.0f, 1.0f, 1.0f, 1.0f}, {4, 2, 0.25f, 0.5f, 0.25f, 0.5f}, {0, 0, 1.0f, 1.0f, 1.0f, 1.0f},
                        {0, 2, 1.0f, 0.5f, 1.0f, 0.5f}};
  for (const Case& c : cases) {
    SVI_PtclSys_Geometry g;
    g.atlasColumns = c.columns;
    g.atlasRows = c.rows;
    for (int i = 0; i < 20; ++i) {
      ParticleRecord p;
      g.InitParticle(p);
      EXPECT_EQ(p.texTransform[0], c.scaleU);
      EXPECT_EQ(p.texTransform[1], c.scaleV);
      EXPECT_EQ(std::fmod(p.texTransform[2], c.stepU), 0.0f) << c.columns;
      EXPECT_EQ(std::fmod(p.texTransform[3], c.stepV), 0.0f) << c.rows;
      EXPECT_LT(p.texTransform[2], 1.0f);
      EXPECT_LT(p.texTransform[3], 1.0f);
    }
  }
}

TEST(GeometryBase, SizeAndTransparencyScaleEveryFrame) {
  SVI_PtclSys_Geometry g;
  g.size.value.Set(200);
  g.transparency.Set(75);
  ParticleCell root = Parent();
  ParticleRecord* p = g.CreateOwnParticle(root);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->Update(0.1f));
  EXPECT_FLOAT_EQ(p->scale(), 2.0f);
  EXPECT_FLOAT_EQ(p->alpha(), 0.25f);
}

TEST(GeometryBase, AdvanceRemovesTheDeadAndKeepsOrder) {
  SVI_PtclSys_Geometry g;
  ParticleCell root = Parent();
  for (int i = 0; i < 5; ++i) {
    ParticleRecord* p = g.CreateOwnParticle(root);
    p->position().x = static_cast<float>(i);
    if (i % 2 == 1) AddTransform<PtclTr_MaxAge>(*p, 0.0f);
  }
  g.AdvanceParticles(0.1f);
  ASSERT_EQ(g.particles.size(), 3u);
  EXPECT_EQ(g.particles[0]->position().x, 0.0f);
  EXPECT_EQ(g.particles[1]->position().x, 2.0f);
  EXPECT_EQ(g.particles[2]->position().x, 4.0f);
  for (const ParticleCell& cell : g.particles) AddTransform<PtclTr_MaxAge>(*cell, 0.0f);
  g.AdvanceParticles(0.1f);
  EXPECT_TRUE(g.particles.empty());
}

TEST(GeometryBase, BareGeometryMakesNothing) {
  SVI_PtclSys_Geometry g;
  ParticleCells out;
  g.SpawnFromParent(out, Parent());
  g.Emit(out, 0.1f, Parent());
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(g.particles.empty());
}

TEST(SpawningGeometries, PointBlockAndOneChildFollowingItsParent) {
  ArchiveWriter w;
  w.Class(u"SVI_PSGeometry_Point", 1);
  WriteGeometryBase(w, {5.0f, 6.0f, 150, 0, 0, 0});
  std::size_t remaining = 1;
  auto point = ReadGeometry<SVI_PSGeometry_Point>(w, &remaining);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(point->spawnOffset.value, D3DXVECTOR3(5.0f, 6.0f, 0.0f));
  EXPECT_FLOAT_EQ(point->size.value.scaled, 1.5f);
  EXPECT_FLOAT_EQ(point->alongOscillation.second.scaled, 50.0f);

  ParticleCell parent = Parent(D3DXVECTOR3(100.0f, 0.0f, 0.0f));
  parent->velocity() = D3DXVECTOR3(0.0f, -2.0f, 0.0f);
  parent->life() = 0.3f;
  parent->Update(0.0f);
  ParticleCells out;
  point->SpawnFromParent(out, parent);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(point->particles.size(), 1u);
  ParticleRecord& child = *out[0];
  EXPECT_EQ(child.flags & (kPtclParentRelative | kPtclDiesWithParent), kPtclParentRelative | kPtclDiesWithParent);
  point->AdvanceParticles(0.1f);
  EXPECT_FLOAT_EQ(child.life(), 0.3f);
  EXPECT_EQ(child.GetWorldPosition(), D3DXVECTOR3(105.0f, 6.0f, 0.0f));
}

TEST(SpawningGeometries, SwarmStaysInsideItsRectangle) {
  ArchiveWriter w;
  w.Class(u"SVI_PSGeometry_Swarm", 1).U32(20).U32(25).U32(50).U32(20).U32(200).U32(100);
  WriteGeometryBase(w);
  std::size_t remaining = 1;
  auto swarm = ReadGeometry<SVI_PSGeometry_Swarm>(w, &remaining);
  ASSERT_NE(swarm, nullptr);
  EXPECT_EQ(remaining, 0u);
  EXPECT_FLOAT_EQ(swarm->speedScale.scaled, 1.0f);
  EXPECT_FLOAT_EQ(swarm->changeRate.scaled, 1.1f);
  ParticleCells out;
  swarm->SpawnFromParent(out, Parent());
  ASSERT_EQ(out.size(), 20u);
  for (int frame = 0; frame < 200; ++frame) swarm->AdvanceParticles(0.05f);
  ASSERT_EQ(swarm->particles.size(), 20u);
  // Wandering may overshoot a little before it steers home; it never strays far.
  for (const ParticleCell& cell : swarm->particles) {
    EXPECT_LT(std::fabs(cell->position().x), 100.0f + 60.0f);
    EXPECT_LT(std::fabs(cell->position().y), 50.0f + 60.0f);
  }
}

TEST(SpawningGeometries, CountsThatMultiplyAreBoundedByOneRecord) {
  SVI_PSGeometry_Swarm swarm;
  swarm.count.value = 0;
  ParticleCells out;
  swarm.SpawnFromParent(out, Parent());
  EXPECT_TRUE(out.empty());
  swarm.count.value = 0xFFFFFFFFu;
  swarm.changeRate.Set(50);
  swarm.SpawnFromParent(out, Parent());
  EXPECT_EQ(swarm.particles.size(), kMaxGeometryParticles);
  swarm.SpawnFromParent(out, Parent());  // further births are dropped
  EXPECT_EQ(swarm.particles.size(), kMaxGeometryParticles);

  SVI_PSSource_Group group;
  group.rows.value = 0;
  group.columns.value = 5;
  out.clear();
  group.SpawnFromParent(out, Parent());
  EXPECT_TRUE(out.empty());
  // 65,536 x 65,536 wraps to 0 in 32 bits; in 64 bits it is a full record.
  group.rows.value = 65536;
  group.columns.value = 65536;
  group.SpawnFromParent(out, Parent());
  EXPECT_EQ(group.particles.size(), kMaxGeometryParticles);
}

TEST(SpawningGeometries, GroupPhasesStepAcrossTheGrid) {
  ArchiveWriter w;
  w.Class(u"SVI_PSSource_Group", 1).U32(2).U32(3).I32(0).U32(180).U32(90);
  w.Class(u"SVI_PtclSys_Source", 1).Class(u"SVI_VFigure_Rect", 1).U32(300).U32(200).Class(u"SVI_VFigure", 1);
  w.Float(0.0f).Float(0.0f).Float(0.0f);
  WriteGeometryBase(w);
  std::size_t remaining = 1;
  auto group = ReadGeometry<SVI_PSSource_Group>(w, &remaining);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(remaining, 0u);
  ParticleCells out;
  group->SpawnFromParent(out, Parent());
  ASSERT_EQ(out.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const float expected = static_cast<float>(i) * kPi / 6.0f;
    auto& scaleOscillator = static_cast<PtclTr_Oscilator&>(*out[i]->transforms[2]);
    EXPECT_NEAR(scaleOscillator.harmonic.phase, expected, 1e-5f) << i;
  }
  // Grid points of a 300 x 200 rectangle: cells 100 x 100 about the centre.
  EXPECT_EQ(out[0]->position(), D3DXVECTOR3(-100.0f, -50.0f, 0.0f));
  EXPECT_EQ(out[5]->position(), D3DXVECTOR3(100.0f, 50.0f, 0.0f));
}

TEST(SpawningGeometries, TracePointsFollowAMovingParent) {
  SVI_PSGeometry_Trace trace;
  ParticleCell parent = Parent();
  parent->velocity() = D3DXVECTOR3(40.0f, 0.0f, 0.0f);
  std::vector<int> newFrames;
  for (int frame = 0; frame < 8; ++frame) {
    parent->position().x = 4.0f * static_cast<float>(frame);
    ParticleCells out;
    trace.Emit(out, 0.1f, parent);
    if (!out.empty()) newFrames.push_back(frame);
    EXPECT_EQ(trace.particles.back()->position().x, parent->position().x);  // the last point is on the parent
    trace.AdvanceParticles(0.1f);
  }
  EXPECT_EQ(newFrames, (std::vector<int>{0, 1, 3, 5, 7}));
  ASSERT_EQ(trace.particles.size(), 5u);
  for (std::size_t i = 1; i + 1 < trace.particles.size(); ++i)
    EXPECT_EQ(trace.particles[i]->position().x - trace.particles[i - 1]->position().x, 8.0f);
  // Every point lives 2 seconds: the newest has had one update of its twenty.
  for (int i = 0; i < 18; ++i) trace.AdvanceParticles(0.1f);
  EXPECT_EQ(trace.particles.size(), 1u);
  trace.AdvanceParticles(0.1f);
  EXPECT_TRUE(trace.particles.empty());
}

TEST(SpawningGeometries, TraceOfAParentAtRestPointsUp) {
  SVI_PSGeometry_Trace trace;
  ParticleCell parent = Parent(D3DXVECTOR3(3.0f, 3.0f, 0.0f));
  for (int frame = 0; frame < 5; ++frame) {
    ParticleCells out;
    trace.Emit(out, 0.1f, parent);
    EXPECT_LE(trace.particles.size(), 2u);
    EXPECT_EQ(trace.particles.back()->direction(), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
  }
}
