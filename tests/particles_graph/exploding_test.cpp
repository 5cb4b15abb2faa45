// Exploding pictures: the phase clock, the pieces a burst makes, the cap, the stored block and the window of
// the picture each piece shows.
#include <gtest/gtest.h>

#include "particles/core/transforms.h"
#include "particles/graph/exploding.h"
#include "tests/particles/effect_fixture.h"
#include "tests/particles_graph/graph_fixture.h"

using namespace graph_fixture;

namespace {

using Spinner = SVI_PtclSysPhys_ExplodingPic::Spinner;

void SetRange(TimeRange& range, unsigned int minimum, unsigned int maximum) {
  range.minimum.Set(minimum, nullptr);
  range.maximum.Set(maximum, nullptr);
}

}  // namespace

TEST(ExplodingPic, WholeAndBurstPhasesFlipOncePerStep) {
  SVI_PtclSysPhys_ExplodingPic physics;
  ASSERT_FLOAT_EQ(physics.phaseLength, 1.0f);
  const ParticleCells roots = Parents(1);
  ParticleCells newborn;
  physics.Emit(newborn, &roots);  // the first whole picture, as the node's seed makes it
  ASSERT_EQ(physics.particles.size(), 1u);

  // A clock exactly at the length has not passed it.
  physics.Update(newborn, &roots, 1.0f);
  EXPECT_EQ(physics.phase, SVI_PtclSysPhys_ExplodingPic::kWhole);
  EXPECT_TRUE(newborn.empty());
  physics.KillAll();
  physics.Emit(newborn, &roots);
  const ParticleCell whole = physics.particles.front();

  // 2.5 s flips once and keeps 1.5 s: the whole picture dies, 100 pieces are born.
  physics.Update(newborn, &roots, 2.5f);
  EXPECT_EQ(physics.phase, SVI_PtclSysPhys_ExplodingPic::kBurst);
  EXPECT_FLOAT_EQ(physics.phaseClock, 1.5f);
  EXPECT_TRUE(whole->IsDead());
  EXPECT_EQ(newborn.size(), 100u);
  EXPECT_EQ(physics.particles.size(), 100u);

  // The next step flips back: one whole picture per root particle.
  physics.Update(newborn, &roots, 0.0f);
  EXPECT_EQ(physics.phase, SVI_PtclSysPhys_ExplodingPic::kWhole);
  EXPECT_FLOAT_EQ(physics.phaseClock, 0.5f);
  ASSERT_EQ(newborn.size(), 1u);
  EXPECT_EQ(newborn.front()->flags & kPtclDiesWithParent, kPtclDiesWithParent);
}

TEST(ExplodingPic, DefaultPiecesLieInTheirRanges) {
  SVI_PtclSysPhys_ExplodingPic physics;
  const ParticleCells roots = Parents(1);
  ParticleCells newborn;
  physics.Explode(newborn, &roots);
  ASSERT_EQ(newborn.size(), 100u);
  for (const ParticleCell& cell : newborn) {
    const ParticleRecord& p = *cell;
    EXPECT_EQ(p.flags, 0u);
    EXPECT_EQ(p.Parent(), roots.front().get());
    const auto* scale = FindTransform<PtclTr_PrmMultiplicator>(p);
    const auto* life = FindTransform<PtclTr_DieOnTimer>(p);
    ASSERT_NE(scale, nullptr);
    ASSERT_NE(life, nullptr);
    EXPECT_NE(FindTransform<Spinner>(p), nullptr);
    EXPECT_EQ(scale->index, kPtclScale);
    EXPECT_GE(scale->factor, 0.04f);
    EXPECT_LE(scale->factor, 0.08f);
    EXPECT_GE(life->limit, 0.25f);
    EXPECT_LE(life->limit, 0.5f);
    const float speed = D3DXVec3Length(&p.vec[kPtclVelocity]);
    EXPECT_GE(speed, 300.0f - 0.01f);
    EXPECT_LE(speed, 600.0f + 0.01f);
    // Out from the centre: half a unit along the unit direction, moving along it.
    EXPECT_NEAR(D3DXVec3Length(&p.vec[kPtclDirection]), 1.0f, 1e-5f);
    const D3DXVECTOR3 half = p.vec[kPtclDirection] * 0.5f;
    EXPECT_NEAR(p.vec[kPtclPosition].x, half.x, 1e-6f);
    EXPECT_NEAR(p.vec[kPtclPosition].y, half.y, 1e-6f);
    EXPECT_NEAR(D3DXVec3Dot(&p.vec[kPtclVelocity], &p.vec[kPtclDirection]), speed, 0.01f);
  }
  // The spinner: ten degrees per unit, any share of it, either way.
  ASSERT_TRUE(physics.spinner.speed);
  EXPECT_FLOAT_EQ(physics.spinner.speed->value.scaled, 1000.0f);
  EXPECT_FLOAT_EQ(physics.spinner.speed->jitter.scaled, 0.0f);
  EXPECT_EQ(physics.spinner.turning.turningMode->value, 2);
}

TEST(ExplodingPic, PieceCountsAndTheCap) {
  struct Case {
    unsigned int pieces;
    std::size_t parents;
    std::size_t expected;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{3, 2, 6}, Case{100, 200, kMaxPhysicsParticles}}) {
    SVI_PtclSysPhys_ExplodingPic physics;
    physics.pieceCount.value = c.pieces;
    const ParticleCells roots = Parents(c.parents);
    ParticleCells newborn;
    physics.Explode(newborn, &roots);
    EXPECT_EQ(newborn.size(), c.expected) << c.pieces << " x " << c.parents;
    EXPECT_EQ(physics.particles.size(), c.expected);
  }
  SVI_PtclSysPhys_ExplodingPic physics;
  ParticleCells newborn;
  physics.Explode(newborn, nullptr);
  EXPECT_TRUE(newborn.empty());
}

TEST(ExplodingPic, AMinimumAboveTheMaximumDrawsFromTheReversedRange) {
  TimeRange range;
  SetRange(range, 300, 100);
  for (int i = 0; i < 50; ++i) {
    const float drawn = range.Draw();
    EXPECT_GE(drawn, 1.0f);
    EXPECT_LE(drawn, 3.0f);
  }
}

TEST(ExplodingPic, ReadsItsStoredBlock) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysPhys_ExplodingPic", 1).U32(200).U32(200).U32(50).U32(70).U32(7);
  w.U32(10).U32(0).U32(20).U32(100).U32(30).U32(0);
  w.Class(u"SVI_PtclSysEffect_Spin", 1).U32(45).U32(20).I32(1).Class(u"SVI_PtclSysEffect_Angle", 1);
  effect_fixture::WriteEffectBase(w);
  ConstGroupLevel(w, 2);
  std::size_t remaining = 1;
  const auto physics = ReadPhysics<SVI_PtclSysPhys_ExplodingPic>(w, &remaining);
  ASSERT_NE(physics, nullptr);
  EXPECT_EQ(remaining, 0u);
  EXPECT_FLOAT_EQ(physics->wholeTime.minimum.scaled, 2.0f);
  EXPECT_FLOAT_EQ(physics->burstTime.maximum.scaled, 0.7f);
  // The first whole phase already follows the stored range.
  EXPECT_FLOAT_EQ(physics->phaseLength, 2.0f);
  EXPECT_EQ(physics->pieceCount.value, 7u);
  EXPECT_FLOAT_EQ(physics->pieceScale.value.scaled, 0.1f);
  EXPECT_FLOAT_EQ(physics->pieceLife.jitter.scaled, 0.0f);
  EXPECT_FLOAT_EQ(physics->pieceSpeed.value.scaled, 300.0f);
  // The spin speed keeps its factor of ten.
  EXPECT_FLOAT_EQ(physics->spinner.speed->value.scaled, 450.0f);
  EXPECT_EQ(physics->spinner.turning.turningMode->value, 1);
  EXPECT_EQ(physics->countPerParent.value, 2u);
}

TEST(ExplodeNode, EachPieceShowsItsWindowOfThePicture) {
  struct Case {
    float x, y, scale;
    float u0, u1, v0, v1;
  };
  for (const Case& c : {Case{0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f},
                        Case{0.25f, -0.25f, 0.5f, 0.5f, 1.0f, 0.0f, 0.5f}}) {
    SVI_PtclSysNodePic_Explode node;
    ASSERT_NE(dynamic_cast<SVI_PtclSysPhys_ExplodingPic*>(node.physics.get()), nullptr);
    node.size.value = 200;
    node.upAxis.y = 0.5f;  // a picture half as high as wide
    const ParticleCell piece(new ParticleRecord(D3DXVECTOR3(c.x, c.y, 0.0f)));
    AddTransform<PtclTr_PrmMultiplicator>(*piece, static_cast<int>(kPtclScale), c.scale);
    node.SetupParticle(piece);
    const ParticleRecord& p = *piece;
    EXPECT_FLOAT_EQ(p.cellRect[0], c.u0);
    EXPECT_FLOAT_EQ(p.cellRect[1], c.u1);
    EXPECT_FLOAT_EQ(p.cellRect[2], c.v0);
    EXPECT_FLOAT_EQ(p.cellRect[3], c.v1);
    // A quarter picture width to the right, a quarter picture height up (y points down).
    EXPECT_FLOAT_EQ(p.vec[kPtclPosition].x, c.x * 200.0f);
    EXPECT_FLOAT_EQ(p.vec[kPtclPosition].y, c.y * 100.0f);
  }
}

TEST(ExplodeNode, ReadersAreRegistered) {
  RegisterSceneFamilies();
  EXPECT_NE(FindReader<SVI_IOF_Item>(u"SVI_PtclSysPhys_ExplodingPic"), nullptr);
  EXPECT_NE(FindReader<SVI_IOF_Item>(u"SVI_PtclSysNodePic_Explode"), nullptr);
}
