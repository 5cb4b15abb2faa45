// The point-group physics: emission counts and caps, spots, motions, life periods, the root particle and the
// stored blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "particles/core/path_transforms.h"
#include "tests/particles_graph/graph_fixture.h"

using namespace graph_fixture;

namespace {

// A shape that cannot place points at (u, v), as a text shape.
class UnmappedShape final : public SVI_VGeom2D_Rect {
 public:
  bool SupportsMapping() const override { return false; }
};

TEST(ConstPntGroup, CountPerParent) {
  SVI_PtclSysPhys_ConstPntGroup group;
  group.countPerParent.value = 3;
  const ParticleCells parents = Parents(2);
  ParticleCells newborn;
  group.Emit(newborn, &parents);
  ASSERT_EQ(newborn.size(), 6u);
  ASSERT_EQ(group.particles.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(newborn[i]->Parent(), parents[i / 3].get()) << i;
    EXPECT_EQ(newborn[i]->flags, static_cast<std::uint32_t>(kPtclDiesWithParent)) << i;
    EXPECT_EQ(group.particles[i].get(), newborn[i].get()) << i;
  }

  group.Emit(newborn, nullptr);
  EXPECT_TRUE(newborn.empty());
  group.countPerParent.value = 0;
  group.Emit(newborn, &parents);
  EXPECT_TRUE(newborn.empty());
  EXPECT_EQ(group.particles.size(), 6u);
}

TEST(ConstPntGroup, BirthsStopAtTheCap) {
  SVI_PtclSysPhys_ConstPntGroup group;
  group.countPerParent.value = 0xFFFFFFFFu;
  const ParticleCells parents = Parents(2);
  ParticleCells newborn;
  group.Emit(newborn, &parents);
  EXPECT_EQ(newborn.size(), kMaxPhysicsParticles);
  EXPECT_EQ(group.particles.size(), kMaxPhysicsParticles);
  group.Emit(newborn, &parents);
  EXPECT_TRUE(newborn.empty());
  EXPECT_EQ(group.particles.size(), kMaxPhysicsParticles);
}

TEST(FixedSpots, GridColumnsFastest) {
  SVI_PtclSysPhys_FixedSpots spots;
  auto* rect = new SVI_VGeom2D_Rect();  // 600 x 400 about the origin
  spots.SetGeometry(rect);
  spots.columns.value = 3;
  spots.rows.value = 2;
  const ParticleCells parents = Parents(1);
  ParticleCells newborn;
  spots.Emit(newborn, &parents);
  ASSERT_EQ(newborn.size(), 6u);
  const float us[] = {1.0f / 6, 0.5f, 5.0f / 6}, vs[] = {0.25f, 0.75f};
  for (std::size_t k = 0; k < 6; ++k) {
    const ParticleRecord& p = *newborn[k];
    const float u = us[k % 3], v = vs[k / 3];
    EXPECT_FLOAT_EQ(p.vec[kPtclFigureCoords].x, u) << k;
    EXPECT_FLOAT_EQ(p.vec[kPtclFigureCoords].y, v) << k;
    EXPECT_NEAR(p.vec[kPtclPosition].x, 600.0f * (u - 0.5f), 1e-3f) << k;
    EXPECT_NEAR(p.vec[kPtclPosition].y, 400.0f * (v - 0.5f), 1e-3f) << k;
    EXPECT_NE(p.flags & kPtclDiesWithParent, 0u) << k;
    EXPECT_NE(FindTransform<PtclTr_PhoenixLife>(p), nullptr) << k;
  }
  EXPECT_EQ(spots.particles.size(), 6u);
}

TEST(FixedSpots, NothingToPlace) {
  struct Case {
    const char* what;
    unsigned columns, rows;
    int shape;  // 0 none, 1 rectangle, 2 a shape without (u, v) placement
    bool withParents;
  };
  const Case cases[] = {
      {"no rows", 3, 0, 1, true},     {"no columns", 0, 3, 1, true}, {"no shape", 3, 3, 0, true},
      {"text-like shape", 3, 3, 2, true}, {"no parent list", 3, 3, 1, false},
  };
  for (const Case& c : cases) {
    SVI_PtclSysPhys_FixedSpots spots;
    spots.columns.value = c.columns;
    spots.rows.value = c.rows;
    if (c.shape == 1) spots.SetGeometry(new SVI_VGeom2D_Rect());
    if (c.shape == 2) spots.SetGeometry(new UnmappedShape());
    const ParticleCells parents = Parents(2);
    ParticleCells newborn(1);
    spots.Emit(newborn, c.withParents ? &parents : nullptr);
    EXPECT_TRUE(newborn.empty()) << c.what;
    EXPECT_TRUE(spots.particles.empty()) << c.what;
  }
}

TEST(FixedSpots, GridProductIsCountedIn64Bits) {
  SVI_PtclSysPhys_FixedSpots spots;
  spots.SetGeometry(new SVI_VGeom2D_Rect());
  spots.columns.value = 65536;  // 65536 x 65536 is 0 in 32 bits
  spots.rows.value = 65536;
  const ParticleCells parents = Parents(1);
  ParticleCells newborn;
  spots.Emit(newborn, &parents);
  EXPECT_EQ(newborn.size(), kMaxPhysicsParticles);
  EXPECT_FLOAT_EQ(newborn[1]->vec[kPtclFigureCoords].x, 1.5f / 65536);
}

TEST(FixedSpots, OnlyLoopFlagOneTravels) {
  for (int flag : {0, 1, 2}) {
    SVI_PtclSysPhys_FixedSpots spots;
    spots.SetGeometry(new SVI_VGeom2D_Rect());
    spots.loopFlag.value = flag;
    const ParticleCells parents = Parents(1);
    ParticleCells newborn;
    spots.Emit(newborn, &parents);
    ASSERT_EQ(newborn.size(), 9u);
    EXPECT_EQ(FindTransform<PtclTr_Loop>(*newborn[0]) != nullptr, flag == 1) << flag;
  }
}

TEST(LifeEndless, PeriodFromLifeJitterAndCurve) {
  SVI_PtclSysPhys_FixedSpots spots;
  EXPECT_FLOAT_EQ(spots.LifePeriod(), 1.0f);  // raw 10 x 0.1 s
  spots.life.pair.value.Set(20, nullptr);
  spots.life.pair.jitter.Set(50, nullptr);
  EXPECT_FLOAT_EQ(spots.LifePeriod(), 1.0f);  // 0.5 x 2 s x 1
  // A life curve without a graph counts as the constant 1.
  spots.life.graph.Set(DS_SafePtr<SVI_VGraph>(), nullptr);
  EXPECT_FLOAT_EQ(spots.LifePeriod(), 1.0f);

  spots.SetGeometry(new SVI_VGeom2D_Rect());
  const ParticleCells parents = Parents(1);
  ParticleCells newborn;
  spots.Emit(newborn, &parents);
  ASSERT_FALSE(newborn.empty());
  const auto* life = FindTransform<PtclTr_PhoenixLife>(*newborn[0]);
  ASSERT_NE(life, nullptr);
  EXPECT_FLOAT_EQ(life->period, 1.0f);
}

TEST(ShapeGroups, NoShapeNoBirths) {
  SVI_PtclSysPhys_PntNest nest;
  SVI_PtclSysPhys_Swarm swarm;
  SVI_PtclSysPhys_Flow flow;
  const ParticleCells parents = Parents(2);
  for (SVI_PtclSysPhys_ConstPntGroup* group : {static_cast<SVI_PtclSysPhys_ConstPntGroup*>(&nest),
                                               static_cast<SVI_PtclSysPhys_ConstPntGroup*>(&swarm),
                                               static_cast<SVI_PtclSysPhys_ConstPntGroup*>(&flow)}) {
    ParticleCells newborn;
    group->Emit(newborn, &parents);
    EXPECT_TRUE(newborn.empty());
    EXPECT_TRUE(group->particles.empty());
  }
}

TEST(ShapeGroups, MotionsOnTheShape) {
  SVI_PtclSysPhys_PntNest nest;
  SVI_PtclSysPhys_Swarm swarm;
  SVI_PtclSysPhys_Flow flow;
  const ParticleCells parents = Parents(1);
  for (SVI_PtclSysPhys_ConstPntGroup* group : {static_cast<SVI_PtclSysPhys_ConstPntGroup*>(&nest),
                                               static_cast<SVI_PtclSysPhys_ConstPntGroup*>(&swarm),
                                               static_cast<SVI_PtclSysPhys_ConstPntGroup*>(&flow)}) {
    group->SetGeometry(new SVI_VGeom2D_Rect());
    group->countPerParent.value = 20;
    ParticleCells newborn;
    group->Emit(newborn, &parents);
    ASSERT_EQ(newborn.size(), 20u);
    for (const ParticleCell& cell : newborn) {
      const D3DXVECTOR3 uv = cell->vec[kPtclFigureCoords];
      EXPECT_NEAR(cell->position().x, 600.0f * (uv.x - 0.5f), 1e-3f);
      EXPECT_NEAR(cell->position().y, 400.0f * (uv.y - 0.5f), 1e-3f);
      EXPECT_EQ(cell->flags, 0u);  // no dies-with-parent flag
    }
  }
  EXPECT_EQ(nest.particles[0]->transforms.size(), 0u);
  const auto* fly = FindTransform<PtclTr_RandomFly>(*swarm.particles[0]);
  ASSERT_NE(fly, nullptr);
  EXPECT_EQ(fly->area, swarm.Geometry());
  EXPECT_EQ(fly->inside, 1);
  const float speed = D3DXVec3Length(&fly->velocity);
  EXPECT_GE(speed, 75.0f);
  EXPECT_LE(speed, 100.0f);
  const float k = swarm.swarm.changeRate.scaled;
  EXPECT_GE(fly->toChange, 0.5f / k);
  EXPECT_LE(fly->toChange, 1.5f / k);
  const auto* stream = FindTransform<PtclTr_Flow>(*flow.particles[0]);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->flow, &flow.flow);
}

// ---- Root point ------------------------------------------------------------------------------------------

TEST(RootPnt, UpdatePlacesAndTurnsTheRootParticle) {
  SVI_PtclSysPhys_RootPnt root(D3DXVECTOR3(10.0f, 20.0f, 0.0f));
  root.inputPosition = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
  root.angle.Set(90, nullptr);
  root.spinDirection.value = 1;
  root.scale->SetChronoFactor(0.5f);  // effective scale 0.5
  ParticleCells newborn(2);
  root.Update(newborn, nullptr, 0.5f);
  EXPECT_TRUE(newborn.empty());
  ASSERT_EQ(root.particles.size(), 1u);
  const ParticleRecord& p = *root.Root();
  EXPECT_EQ(p.vec[kPtclPosition], D3DXVECTOR3(11.0f, 22.0f, 3.0f));
  EXPECT_FLOAT_EQ(p.prm[kPtclScale], 0.5f);
  EXPECT_FLOAT_EQ(p.prm[kPtclAlpha], 1.0f);
  // Spin speed raw 0: no spin whatever the direction; the frame turn is minus the angle.
  D3DXMATRIX expected;
  D3DXMatrixRotationZ(&expected, -0.5f * 3.14159265f);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&p.rotation._11)[i], (&expected._11)[i], 1e-5f) << i;

  root.angle.Set(0, nullptr);
  root.spinSpeed.Set(100, nullptr);  // 0.698 rad/s, direction 1 turns negatively
  root.Update(newborn, nullptr, 0.5f);
  D3DXMatrixRotationZ(&expected, -0.5f * 100 * 0.0069813174f);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&root.Root()->rotation._11)[i], (&expected._11)[i], 1e-5f) << i;
}

ArchiveWriter RootBlock(std::int32_t version, std::int32_t subVersion, std::uint32_t angle) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysPhys_RootPnt", version).Float(5.0f).Float(6.0f).Float(7.0f);
  w.I32(subVersion).I32(1).U32(50).U32(angle);
  if (version == 2) w.U32(50).U32(25);
  if (version >= 3) {
    for (std::uint32_t raw : {50u, 25u}) {
      w.I32(1).U32(raw).Class(u"SVI_Chrono_Default", 1).I32(0).Float(1.0f).Float(1.0f);
      ConstGraph(w).U32(100).U32(0).Class(u"SVI_ChronoCtrl", 1);
    }
  }
  PointsBase(w);
  return w;
}

TEST(RootPnt, StoredBlocks) {
  struct Case {
    std::int32_t version, subVersion;
    std::uint32_t angle, expectedAngle;
    float scale, opacity;
  };
  const Case cases[] = {
      {3, 1, 90, 270, 0.5f, 0.75f}, {3, 2, 90, 90, 0.5f, 0.75f}, {2, 2, 30, 30, 0.5f, 0.75f},
      {1, 2, 30, 30, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    std::size_t remaining = 1;
    auto root = ReadPhysics<SVI_PtclSysPhys_RootPnt>(RootBlock(c.version, c.subVersion, c.angle), &remaining);
    ASSERT_TRUE(root) << c.version;
    EXPECT_EQ(remaining, 0u) << c.version;
    EXPECT_EQ(root->offset.value, D3DXVECTOR3(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(root->spinDirection.value, 1);
    EXPECT_FLOAT_EQ(root->spinSpeed.scaled, 50 * 0.0069813174f);
    EXPECT_EQ(root->angle.value, c.expectedAngle) << c.version << "/" << c.subVersion;
    EXPECT_FLOAT_EQ(root->scale->effective, c.scale) << c.version;
    EXPECT_FLOAT_EQ(root->transparency->effective, c.opacity) << c.version;
    EXPECT_EQ(root->particles.size(), 1u);
  }
}

// ---- Stored blocks of the groups -------------------------------------------------------------------------

TEST(PointGroupBlocks, SwarmAndFlowLayouts) {
  const ArchiveWriter rect = RectBlock(300, 200);
  ArchiveWriter swarm1;  // version 1: the shape first, no nest level
  swarm1.Class(u"SVI_PtclSysPhys_Swarm", 1).Raw(rect.Bytes()).I32(1).U32(10).U32(20).U32(30).U32(40);
  ConstGroupLevel(swarm1, 5);
  ArchiveWriter swarm2;  // version 2: the parameters, then the nest level with the shape in the base block
  swarm2.Class(u"SVI_PtclSysPhys_Swarm", 2).I32(1).U32(10).U32(20).U32(30).U32(40);
  swarm2.Class(u"SVI_PtclSysPhys_PntNest", 2);
  ConstGroupLevel(swarm2, 5, &rect);
  for (const ArchiveWriter* w : {&swarm1, &swarm2}) {
    std::size_t remaining = 1;
    auto swarm = ReadPhysics<SVI_PtclSysPhys_Swarm>(*w, &remaining);
    ASSERT_TRUE(swarm);
    EXPECT_EQ(remaining, 0u);
    EXPECT_EQ(swarm->countPerParent.value, 5u);
    const auto* shape = dynamic_cast<const SVI_VGeom2D_Rect*>(swarm->Geometry());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->width.value, 300u);
    EXPECT_EQ(swarm->swarm.speedFactor.value, 10u);
    EXPECT_EQ(swarm->swarm.steeringTime.value, 40u);
  }

  ArchiveWriter flow;
  flow.Class(u"SVI_PtclSysPhys_Flow", 2).I32(1).U32(80).U32(10).U32(45).U32(30);
  flow.Class(u"SVI_PtclSysPhys_PntNest", 1).Raw(rect.Bytes());  // a version-1 nest carries the shape
  ConstGroupLevel(flow, 2);
  std::size_t remaining = 1;
  auto read = ReadPhysics<SVI_PtclSysPhys_Flow>(flow, &remaining);
  ASSERT_TRUE(read);
  EXPECT_EQ(remaining, 0u);
  EXPECT_NE(read->Geometry(), nullptr);
  EXPECT_EQ(read->flow.speed.value.value, 80u);
  EXPECT_EQ(read->flow.direction.value, 45u);
  EXPECT_EQ(read->flow.spread.value, 30u);
}

TEST(PointGroupBlocks, FixedSpotsLayouts) {
  const ArchiveWriter rect = RectBlock(100, 100);
  for (std::int32_t version : {1, 2}) {
    ArchiveWriter w;
    w.Class(u"SVI_PtclSysPhys_FixedSpots", version).U32(4).U32(5);
    if (version >= 2) {
      w.I32(1).I32(2);
      ConstGraph(w).U32(300).U32(0).U32(90).I32(1);
    }
    w.Class(u"SVI_PtclSysPhys_LifeEndless", 1);
    ConstGraph(w).U32(25).U32(20);
    PointsBase(w, &rect);
    std::size_t remaining = 1;
    auto spots = ReadPhysics<SVI_PtclSysPhys_FixedSpots>(w, &remaining);
    ASSERT_TRUE(spots) << version;
    EXPECT_EQ(remaining, 0u) << version;
    EXPECT_EQ(spots->columns.value, 4u);
    EXPECT_EQ(spots->rows.value, 5u);
    EXPECT_EQ(spots->loopFlag.value, version >= 2 ? 1 : 0);
    EXPECT_EQ(spots->loop.step.pair.value.value, version >= 2 ? 300u : 100u);
    EXPECT_FLOAT_EQ(spots->LifePeriod(), 0.8f * 2.5f);
    EXPECT_NE(spots->Geometry(), nullptr);
  }
}

}  // namespace
