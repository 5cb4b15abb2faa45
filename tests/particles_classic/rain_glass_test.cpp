// Rain on glass: how drops land, run, merge and leave the pane, and the stored block.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "object_model/archive/registry.h"
#include "particles/classic/particle_classic.h"
#include "particles/classic/rain_glass.h"
#include "platform/base/random.h"
#include "tests/particles_classic/engine_blocks.h"
#include "tests/support/archive_writer.h"

namespace {

RoutineParticle& AddDrop(DS_RainOnGlass& rain, float x, float y, float size) {
  auto* p = new RoutineParticle(D3DXVECTOR3(x, y, 0.0f));
  p->random0 = size;
  rain.particles.push_back(ParticleHolder(p));
  return *p;
}

template <class R>
R* FindRoutine(RoutineParticle& p) {
  for (const RoutineHolder& r : p.routines)
    if (auto* found = dynamic_cast<R*>(r.get())) return found;
  return nullptr;
}

TEST(RainOnGlass, RunningDropsArePulledAlongTheFallDirection) {
  // Gravity value 200: a drop grown beyond size 1 accelerates at 200 units/s^2, down the canvas at 270.
  const struct {
    unsigned int direction;
    float ay;
  } cases[] = {{270, 200.0f}, {90, -200.0f}};
  for (const auto& c : cases) {
    DS_RainOnGlass rain;
    rain.fallDirection.Set(c.direction, nullptr);
    rain.dropGravity.Set(200, nullptr);
    rain.engine.size.value = 20;
    RoutineParticle& p = AddDrop(rain, 50.0f, 300.0f, 1.0f);
    rain.SetUpDrop(p);
    // Born ten sizes (200 units) up-stream of where it lands, invisible and landing.
    EXPECT_NEAR(p.position.y, 300.0f - c.ay, 1e-3f) << c.direction;
    EXPECT_NEAR(p.position.x, 50.0f, 1e-3f);
    EXPECT_EQ(p.random1, 0.0f);
    EXPECT_NE(p.stateFlags & kDropLanding, 0u);
    auto* dynamic = FindRoutine<IPR_RainDynamic>(p);
    ASSERT_NE(dynamic, nullptr);
    p.stateFlags = kDropRunning;
    p.random0 = 1.2f;
    dynamic->Step(0.1f, p);
    EXPECT_NEAR(p.acceleration.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.acceleration.y, c.ay, 1e-3f) << c.direction;
  }
}

TEST(RainOnGlass, AGrownDropRunsDownTwiceEveryFrameAndEndsBelowThePane) {
  DS_RainOnGlass rain;
  rain.engine.size.value = 20;
  rain.counter.rate.Set(0, nullptr);
  rain.glass.area.SetCentredRect(D3DXVECTOR3(50.0f, 50.0f, 0.0f), 100.0f, 100.0f);
  rain.MakeEdgeRoutine();
  RoutineParticle& p = AddDrop(rain, 50.0f, 50.0f, 1.2f);
  p.stateFlags = kDropRunning;
  p.AddRoutine(RoutineHolder(new IPR_RainDynamic(D3DXVECTOR3(0.0f, 200.0f, 0.0f), 1.0f, 1.0f)), false);
  p.AddRoutine(RoutineHolder(new IPR_Kinematic()), false);
  p.AddRoutine(rain.edgeRoutine, false);
  // One frame of 0.1 s is two updates of 0.1 s: 1 + 3 units down, at 40 units a second.
  rain.EmitStep(0.1f);
  EXPECT_NEAR(p.position.y, 54.0f, 1e-3f);
  EXPECT_NEAR(p.velocity.y, 40.0f, 1e-3f);
  int frames = 1;
  while (!rain.particles.empty() && frames < 100) {
    rain.EmitStep(0.1f);
    ++frames;
  }
  EXPECT_TRUE(rain.particles.empty());
  EXPECT_LT(frames, 10);
}

TEST(RainOnGlass, SmallRunningDropsAreBrakedAndZeroGravityLeavesThemStill) {
  // Size 0.5: drag / s^3 brakes; a pull against the motion stops the drop.
  RoutineParticle p(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  p.stateFlags = kDropRunning;
  p.random0 = 0.5f;
  p.velocity = D3DXVECTOR3(0.0f, 10.0f, 0.0f);
  IPR_RainDynamic pulled(D3DXVECTOR3(0.0f, 100.0f, 0.0f), 2.0f, 10.0f);
  pulled.Step(0.1f, p);
  EXPECT_NEAR(p.acceleration.y, 100.0f - 10.0f * 2.0f / 0.125f, 1e-3f);
  IPR_RainDynamic against(D3DXVECTOR3(0.0f, -100.0f, 0.0f), 2.0f, 10.0f);
  against.Step(0.1f, p);
  EXPECT_EQ(p.velocity, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(p.acceleration, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  // No gravity: the pull is 0, a still drop gets no acceleration and stays.
  IPR_RainDynamic none(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 2.0f, 10.0f);
  none.Step(0.1f, p);
  EXPECT_EQ(p.acceleration, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  // A resting drop is not moved at all.
  RoutineParticle resting(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  resting.random0 = 1.2f;
  pulled.Step(0.1f, resting);
  EXPECT_EQ(resting.acceleration, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

TEST(RainOnGlass, DropsTouchWithinNineTimesTheirSizeSharesAtSize20) {
  // Shares 0.6 and 0.8 at engine size 20: touching while the centres are within 9 x 1.4 = 12.6 on both axes.
  const struct {
    float dx, dy;
    bool merges;
  } cases[] = {{12.5f, 0.0f, true}, {12.7f, 0.0f, false}, {0.0f, 12.5f, true},
               {0.0f, 12.7f, false}, {-12.5f, 12.5f, true}, {-12.7f, 3.0f, false}};
  for (const auto& c : cases) {
    DS_RainOnGlass rain;
    rain.engine.size.value = 20;
    AddDrop(rain, 100.0f + c.dx, 100.0f + c.dy, 0.8f);
    AddDrop(rain, 100.0f, 100.0f, 0.6f);
    rain.MergePass();
    // Sorted by their top edges: the first flows into the second.
    const RoutineParticle& first = *rain.particles.front();
    const RoutineParticle& second = *rain.particles.back();
    EXPECT_LE(first.position.y - first.random0 * 9.0f, second.position.y - second.random0 * 9.0f);
    EXPECT_EQ((first.stateFlags & kDropMerging) != 0, c.merges) << c.dx << " " << c.dy;
    EXPECT_EQ(second.stateFlags & kDropMerging, 0u);
  }
}

TEST(RainOnGlass, TwoDropsOfSizePoint8MergeIntoARunningDropOf1008) {
  DS_RainOnGlass rain;
  rain.engine.size.value = 20;
  RoutineParticle& upper = AddDrop(rain, 100.0f, 100.0f, 0.8f);
  RoutineParticle& lower = AddDrop(rain, 104.0f, 110.0f, 0.8f);
  lower.atlasCell = {0.5f, 0.5f, 0.5f, 0.5f};
  D3DXMatrixRotationZ(&lower.orientation, 0.5f);
  rain.MergePass();
  ASSERT_NE(upper.stateFlags & kDropMerging, 0u);
  // Half of the 0.1 s: halfway there and half faded.
  EXPECT_TRUE(upper.Update(0.05f));
  EXPECT_NEAR(upper.position.x, 102.0f, 1e-4f);
  EXPECT_NEAR(upper.position.y, 105.0f, 1e-4f);
  EXPECT_NEAR(upper.random1, 0.5f, 1e-6f);
  EXPECT_TRUE(upper.Update(0.05f));
  // A still frame once the glide's time is used up: on the target, invisible, nothing undefined.
  EXPECT_TRUE(upper.Update(0.0f));
  EXPECT_FLOAT_EQ(upper.position.x, 104.0f);
  EXPECT_FLOAT_EQ(upper.random1, 0.0f);
  EXPECT_FALSE(upper.Update(0.01f));
  EXPECT_NEAR(lower.random0, 1.008f, 5e-4f);
  EXPECT_FLOAT_EQ(lower.random0, MergedDropSize(0.8f, 0.8f));
  EXPECT_NE(lower.stateFlags & kDropRunning, 0u);
  EXPECT_FLOAT_EQ(lower.atlasCell.left, 0.0f);
  EXPECT_FLOAT_EQ(lower.atlasCell.top, 0.0f);
  EXPECT_FLOAT_EQ(lower.orientation._12, 0.0f);
  EXPECT_FLOAT_EQ(lower.orientation._11, 1.0f);
  // Growth takes the cube root of the added volumes, capped at 1.3.
  EXPECT_FLOAT_EQ(MergedDropSize(1.2f, 1.2f), 1.3f);
  EXPECT_FLOAT_EQ(MergedDropSize(1.0f, 0.0f), static_cast<float>(std::pow(1.0, 0.3333333432674408)));
}

TEST(RainOnGlass, LandingDropsNeitherMergeNorEndAndDropsKeepTheirBoundEdges) {
  std::srand(3);
  DS_RainOnGlass rain;
  rain.engine.size.value = 20;
  rain.fallDirection.Set(270, nullptr);
  rain.glass.area.SetCentredRect(D3DXVECTOR3(50.0f, 50.0f, 0.0f), 100.0f, 100.0f);
  rain.MakeEdgeRoutine();
  // Moving the glass afterwards does not move the edges.
  rain.glass.area.SetCentredRect(D3DXVECTOR3(500.0f, 500.0f, 0.0f), 1000.0f, 1000.0f);
  RoutineParticle& p = AddDrop(rain, 50.0f, 2.0f, 1.0f);
  rain.SetUpDrop(p);
  ASSERT_LT(p.position.y, 0.0f);  // starts above the glass
  EXPECT_TRUE(p.Update(0.1f));
  // Landing: neither side of a merge takes it.
  RoutineParticle other(D3DXVECTOR3(50.0f, 2.0f, 0.0f));
  PRA_RainMerge& merge = PRA_RainMerge::Shared();
  EXPECT_FALSE(merge.Do(p, ParticleHolder()));
  EXPECT_EQ(p.stateFlags & kDropMerging, 0u);
  EXPECT_TRUE(merge.Do(other, rain.particles.front()));
  EXPECT_EQ(other.stateFlags & kDropMerging, 0u);
  // After 0.15 s it has landed, opaque, at its landing point, though the last step was longer than the rest
  // of its slide.
  EXPECT_TRUE(p.Update(0.1f));
  EXPECT_EQ(p.stateFlags & kDropLanding, 0u);
  EXPECT_FLOAT_EQ(p.random1, 1.0f);
  EXPECT_NEAR(p.position.y, 2.0f, 1e-3f);
  // Outside the first glass (inside the moved one) a landed drop ends.
  p.position = D3DXVECTOR3(150.0f, 50.0f, 0.0f);
  p.velocity = p.acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  EXPECT_FALSE(p.Update(0.01f));
}

TEST(RainOnGlass, EdgeConditionIsTheOutsideOfTheQuad) {
  MediaQuad quad;
  quad.SetCentredRect(D3DXVECTOR3(50.0f, 50.0f, 0.0f), 100.0f, 100.0f);
  PRC_CrossQuad outside(quad);
  ASSERT_EQ(outside.conditions.size(), 4u);
  const struct {
    float x, y;
    bool out;
  } cases[] = {{50, 50, false}, {1, 99, false}, {-1, 50, true}, {101, 50, true}, {50, -1, true}, {50, 101, true}};
  for (const auto& c : cases) {
    RoutineParticle p(D3DXVECTOR3(c.x, c.y, 0.0f));
    EXPECT_EQ(outside.Test(0.0f, p), c.out) << c.x << " " << c.y;
  }
  PRC_OR empty;
  RoutineParticle p(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  EXPECT_FALSE(empty.Test(0.0f, p));
}

TEST(RainOnGlass, ContinuousTimeLinePrefillsFifteenSeconds) {
  // 20 drops a second for 15 s; still drops of no size never touch, and no edge routine is bound.
  std::srand(5);
  DS_RainOnGlass rain;
  rain.engine.size.value = 0;
  rain.glass.area.SetCentredRect(D3DXVECTOR3(500.0f, 500.0f, 0.0f), 1000.0f, 1000.0f);
  rain.Reset();
  EXPECT_GE(rain.particles.size(), 300u);
  EXPECT_LE(rain.particles.size(), 304u);
}

TEST(RainOnGlass, StoredBlockReadsAndWritesBack) {
  classic_test::EngineBlock engine;
  ArchiveWriter w;
  w.Class(u"DS_RainOnGlass", 1).U32(250);
  const float corners[12] = {10, 20, 0, 10, 220, 0, 310, 20, 0, 310, 220, 0};
  for (float f : corners) w.Float(f);
  w.U32(150).U32(270);
  classic_test::WriteSystemBlock(w, engine);
  RegisterClassicParticleReaders();
  MemoryArchive in(w);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  auto* rain = dynamic_cast<DS_RainOnGlass*>(object.get());
  ASSERT_NE(rain, nullptr);
  EXPECT_FLOAT_EQ(rain->counter.rate.scaled, 50.0f);
  EXPECT_EQ(rain->glass.area.corners[3].value, D3DXVECTOR3(310.0f, 220.0f, 0.0f));
  EXPECT_FLOAT_EQ(rain->dropGravity.scaled, 150.0f);
  EXPECT_NEAR(rain->fallDirection.direction.y, -1.0f, 1e-6f);
  EXPECT_EQ(rain->engine.size.value, 32u);
  EXPECT_FALSE(rain->edgeRoutine);
  EXPECT_EQ(rain->glass.area.corners[1].value, D3DXVECTOR3(10.0f, 220.0f, 0.0f));
}

}  // namespace
