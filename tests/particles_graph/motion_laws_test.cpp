// Motion laws: stored blocks through the registry at their version gates, and the start each law gives a
// fresh particle, with and without a shape.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/figures_2d.h"
#include "geometry/geometry.h"
#include "particles/core/path_transforms.h"
#include "particles/graph/motion_laws.h"
#include "tests/particles_graph/graph_blocks.h"

namespace {

using graph_blocks::Graphed;
// The speed as stored: constant graph, value, jitter percent.
ArchiveWriter& Speed(ArchiveWriter& w, std::uint32_t value) { return Graphed(w, value); }

ArchiveWriter& LawLevel(ArchiveWriter& w, std::int32_t version, std::uint32_t detach = 0) {
  w.Class(u"SVI_PtclSys_MotionLaw", version);
  return version >= 2 ? w.U32(detach) : w;
}

ArchiveWriter& KinematicLevel(ArchiveWriter& w, std::uint32_t speed) {
  return LawLevel(Speed(w.Class(u"SVI_PtclSysMLaw_Kinematic", 1), speed), 2);
}

ArchiveWriter& CentredLevel(ArchiveWriter& w, std::uint32_t speed, D3DXVECTOR3 offset, std::uint32_t detach = 0) {
  Speed(w.Class(u"SVI_PtclSysMLaw_Centred", 1), speed).Float(offset.x).Float(offset.y).Float(offset.z);
  return LawLevel(w, 2, detach);
}

// The loop block: version, step (graph, value, jitter), direction in degrees, from version 2 the mode.
ArchiveWriter& LoopBlock(ArchiveWriter& w, std::int32_t version, std::uint32_t step) {
  Speed(w.I32(version), step).U32(0);
  return version >= 2 ? w.I32(0) : w;
}

template <class Law>
std::unique_ptr<Law> ReadLaw(const ArchiveWriter& w, std::size_t* remaining = nullptr) {
  MemoryArchive in(w);
  std::unique_ptr<SVI_PtclSys_MotionLaw> law = ReadPolymorphic<SVI_PtclSys_MotionLaw>(in.ar());
  if (remaining) *remaining = in.Remaining();
  return std::unique_ptr<Law>(dynamic_cast<Law*>(law.release()));
}

// A rectangle of no size: every placement lands on its centre.
SVI_VGeom2D_Rect PointRect(float x, float y) {
  SVI_VGeom2D_Rect rect;
  rect.centre.value = D3DXVECTOR3(x, y, 0.0f);
  rect.width.value = 0;
  rect.height.value = 0;
  return rect;
}

void ExpectVector(const D3DXVECTOR3& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-3f) << what;
  EXPECT_NEAR(v.y, y, 1e-3f) << what;
  EXPECT_NEAR(v.z, z, 1e-3f) << what;
}

class MotionLaws : public testing::Test {
 protected:
  void SetUp() override {
    RegisterGeometryReaders();
    RegisterMotionLawReaders();
  }
};

}  // namespace

TEST_F(MotionLaws, VectorAtVersionsOneAndTwo) {
  for (std::int32_t version : {1, 2}) {
    ArchiveWriter w;
    w.Class(u"SVI_PtclSysMLaw_Vector", version).U32(90);
    if (version >= 2) w.U32(0);
    KinematicLevel(w, 100);
    std::size_t remaining = 1;
    auto law = ReadLaw<SVI_PtclSysMLaw_Vector>(w, &remaining);
    ASSERT_TRUE(law) << version;
    EXPECT_EQ(remaining, 0u) << version;
    EXPECT_EQ(law->spread.value, 0u) << version;
    ParticleRecord p;
    law->MakeTransform(p, nullptr);
    ExpectVector(p.direction(), 0.0f, -1.0f, 0.0f, "direction 90 points up the canvas");
    ExpectVector(p.velocity(), 0.0f, -100.0f, 0.0f, "speed G(0) x F");
  }
}

TEST_F(MotionLaws, RadialAtVersionsTwoAndThree) {
  ArchiveWriter v2;
  v2.Class(u"SVI_PtclSysMLaw_Radial", 2).U32(1);
  LawLevel(Speed(v2.Class(u"SVI_PtclSysMLaw_Centred", 1), 70), 1);  // the older layout: no centre offset
  ArchiveWriter v3;
  v3.Class(u"SVI_PtclSysMLaw_Radial", 3).U32(2);
  CentredLevel(v3, 80, D3DXVECTOR3(1.0f, 2.0f, 3.0f), 1);
  struct Case {
    const ArchiveWriter* block;
    unsigned sign;
    float speed;
    D3DXVECTOR3 offset;
    unsigned detach;
  };
  const Case cases[] = {{&v2, 1, 70.0f, {0, 0, 0}, 0}, {&v3, 2, 80.0f, {1, 2, 3}, 1}};
  for (const Case& c : cases) {
    std::size_t remaining = 1;
    auto law = ReadLaw<SVI_PtclSysMLaw_Radial>(*c.block, &remaining);
    ASSERT_TRUE(law);
    EXPECT_EQ(remaining, 0u);
    EXPECT_EQ(law->signMode.value, c.sign);
    EXPECT_FLOAT_EQ(law->speed.pair.value.scaled, c.speed);
    EXPECT_EQ(law->centreOffset.value, c.offset);
    EXPECT_EQ(law->detach.value, c.detach);
  }
}

TEST_F(MotionLaws, RadialDirectionBySignAndAtTheCentre) {
  SVI_VGeom2D_Rect rect = PointRect(100.0f, 0.0f);
  for (unsigned mode : {0u, 1u}) {
    SVI_PtclSysMLaw_Radial law;
    law.signMode.value = mode;
    // The particle lands 100 to the right of the shape's centre moved back to the origin by the offset.
    law.centreOffset.value = D3DXVECTOR3(-100.0f, 0.0f, 0.0f);
    ParticleRecord p;
    law.MakeTransform(p, &rect);
    ExpectVector(p.velocity(), mode == 0 ? 50.0f : -50.0f, 0.0f, 0.0f, "outward, then inward");
  }
  // On the centre the shape's random direction is taken instead of a division by zero.
  SVI_PtclSysMLaw_Radial law;
  ParticleRecord on;
  law.MakeTransform(on, &rect);
  EXPECT_NEAR(D3DXVec3Length(&on.direction()), 1.0f, 1e-4f);
  EXPECT_NEAR(D3DXVec3Length(&on.velocity()), 50.0f, 1e-3f);
  // Without a shape the centre is the origin and the particle there moves along (0, 1, 0).
  ParticleRecord bare;
  law.MakeTransform(bare, nullptr);
  ExpectVector(bare.velocity(), 0.0f, 50.0f, 0.0f, "no shape");
}

TEST_F(MotionLaws, NormalAndLoopWithoutAShapeStartAtTheOrigin) {
  SVI_PtclSysMLaw_Normal normal;
  ParticleRecord p(D3DXVECTOR3(5.0f, 5.0f, 0.0f));
  normal.MakeTransform(p, nullptr);
  EXPECT_FALSE(p.IsDead());
  ExpectVector(p.position(), 0.0f, 0.0f, 0.0f, "normal: origin");
  ExpectVector(p.velocity(), 0.0f, 100.0f, 0.0f, "normal: along (0, 1, 0)");

  SVI_PtclSysMLaw_Loop loop;
  ParticleRecord q(D3DXVECTOR3(5.0f, 5.0f, 0.0f));
  loop.MakeTransform(q, nullptr);
  EXPECT_FALSE(q.IsDead());
  ExpectVector(q.position(), 0.0f, 0.0f, 0.0f, "loop: origin");
  ASSERT_EQ(q.transforms.size(), 1u);
  EXPECT_TRUE(q.transforms[0]->Apply(0.1f, q));  // a loop without a figure moves only its (u, v)
}

TEST_F(MotionLaws, NormalTakesTheShapesPointAndNormal) {
  SVI_VGeom2D_Rect rect = PointRect(30.0f, 40.0f);
  SVI_PtclSysMLaw_Normal law;
  ParticleRecord p;
  law.MakeTransform(p, &rect);
  ExpectVector(p.position(), 30.0f, 40.0f, 0.0f, "on the shape");
  EXPECT_NEAR(D3DXVec3Length(&p.velocity()), 100.0f, 1e-3f);
}

TEST_F(MotionLaws, LoopModesAndTheVersionOneBlock) {
  ArchiveWriter w;
  LoopBlock(w.Class(u"SVI_PtclSysMLaw_Loop", 1), 1, 100);
  LawLevel(w, 1);  // neither level has its word at version 1
  std::size_t remaining = 1;
  auto law = ReadLaw<SVI_PtclSysMLaw_Loop>(w, &remaining);
  ASSERT_TRUE(law);
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(law->placementMode.value, 2u);

  SVI_VGeom2D_Rect rect;
  for (unsigned mode : {1u, 2u}) {
    law->placementMode.value = mode;
    ParticleCell parent(new ParticleRecord());
    ParticleRecord p(parent);
    law->MakeTransform(p, &rect);
    EXPECT_EQ(p.Parent() == nullptr, mode == 1) << "mode 1 detaches, mode 2 keeps the parent";
    EXPECT_EQ(p.transforms.size(), mode == 2 ? 1u : 0u) << "only mode 2 loops";
    if (mode == 2) {
      EXPECT_NE(dynamic_cast<PtclTr_Loop*>(p.transforms[0]), nullptr);
    }
  }
}

TEST_F(MotionLaws, SpiralVersionOneGoesStraightToTheBaseLevel) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysMLaw_Spiral", 1);
  w.I32(1).U32(100).U32(0).U32(20).U32(0).Float(0).Float(0).Float(0).I32(0);  // spiral block
  LawLevel(w, 2, 1);
  std::size_t remaining = 1;
  auto law = ReadLaw<SVI_PtclSysMLaw_Spiral>(w, &remaining);
  ASSERT_TRUE(law);
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(law->detach.value, 1u);
  EXPECT_FLOAT_EQ(law->speed.pair.value.scaled, 50.0f);  // the Centred default, not read
  ParticleRecord p;
  law->MakeTransform(p, nullptr);
  ASSERT_EQ(p.transforms.size(), 1u);
  EXPECT_NE(dynamic_cast<PtclTr_Spiral*>(p.transforms[0]), nullptr);
}

TEST_F(MotionLaws, TunnelReadAndDepthZeroOnlyTurns) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysMLCentred_Tunel", 1).U32(0).U32(0).U32(0).U32(100);
  CentredLevel(w, 45, D3DXVECTOR3(0, 0, 0));
  std::size_t remaining = 1;
  auto law = ReadLaw<SVI_PtclSysMLCentred_Tunel>(w, &remaining);
  ASSERT_TRUE(law);
  EXPECT_EQ(remaining, 0u);
  EXPECT_FLOAT_EQ(law->speed.pair.value.scaled, 90.0f);  // speed value scale 2
  EXPECT_FLOAT_EQ(law->focal.scaled, 11.0f);
  EXPECT_TRUE(law->OwnsMotion());

  ParticleRecord p(D3DXVECTOR3(100.0f, 0.0f, 0.0f));
  law->MakeTransform(p, nullptr);
  EXPECT_NE(p.flags & kPtclNoKinematic, 0u);
  ASSERT_EQ(p.transforms.size(), 1u);
  p.prm[kPtclLife] = 0.5f;
  EXPECT_TRUE(p.transforms[0]->Apply(1.0f, p));  // 90 degrees a second about the origin (no reference shape)
  ExpectVector(p.position(), 0.0f, 100.0f, 0.0f, "turned a quarter");
  EXPECT_FLOAT_EQ(p.scale(), 1.0f);
  ExpectVector(p.vec[kPtclPositionOffset], 0.0f, 0.0f, 0.0f, "no pull");
  ExpectVector(p.direction(), 0.0f, -1.0f, 0.0f, "towards the centre");

  // With depth 10 at half age: z 5, f = 5 / 16 of the way to the centre, the scale 11 / 16.
  law->depth.value = 10;
  law->depth.Recompute();
  ParticleRecord q(D3DXVECTOR3(0.0f, 160.0f, 0.0f));
  law->turnMode = 0;
  law->speed.pair.value.value = 0;
  law->speed.pair.value.Recompute();
  law->MakeTransform(q, nullptr);
  q.prm[kPtclLife] = 0.5f;
  q.transforms[q.transforms.size() - 1]->Apply(0.1f, q);
  EXPECT_FLOAT_EQ(q.position().z, 5.0f);
  EXPECT_FLOAT_EQ(q.scale(), 11.0f / 16.0f);
  ExpectVector(q.vec[kPtclPositionOffset], 0.0f, -50.0f, 0.0f, "pulled by f");
}

TEST_F(MotionLaws, KinematicAndVelocityFieldBlocks) {
  ArchiveWriter k;
  KinematicLevel(k, 30);
  ArchiveWriter f;
  KinematicLevel(f.Class(u"SVI_PtclSysMLaw_VelocityField", 1), 40);  // version 1 has no field block
  std::size_t remaining = 1;
  auto kinematic = ReadLaw<SVI_PtclSysMLaw_Kinematic>(k, &remaining);
  ASSERT_TRUE(kinematic);
  EXPECT_EQ(remaining, 0u);
  EXPECT_FLOAT_EQ(kinematic->speed.pair.value.scaled, 30.0f);
  auto field = ReadLaw<SVI_PtclSysMLaw_VelocityField>(f, &remaining);
  ASSERT_TRUE(field);
  EXPECT_EQ(remaining, 0u);
  ParticleRecord p;
  field->MakeTransform(p, nullptr);
  ASSERT_EQ(p.transforms.size(), 1u);
  EXPECT_NE(dynamic_cast<PtclTr_VelocityField*>(p.transforms[0]), nullptr);
}
