// Emitter shapes and emission counters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "particles/classic/particle_classic.h"
#include "platform/base/random.h"

namespace {

TEST(EmissionCounters, EvenCounterCarriesTheRemainder) {
  SVI_EvenImitter even;  // default raw 100 -> 20 per second
  EXPECT_FLOAT_EQ(even.rate.scaled, 20.0f);
  EXPECT_EQ(even.Count(0.1f), 2);
  SVI_EvenImitter steady;
  int total = 0;
  for (int i = 0; i < 60; ++i) total += steady.Count(1.0f / 60.0f);
  EXPECT_GE(total, 19);
  EXPECT_LE(total, 20);
  total += steady.Count(0.001f);
  EXPECT_EQ(total, 20);

  SVI_EvenImitter off;
  off.rate.Set(0, nullptr);
  off.elapsed = 0.3f;
  EXPECT_EQ(off.Count(1.0f), 0);
  EXPECT_FLOAT_EQ(off.elapsed, 0.3f);
}

TEST(EmissionCounters, CountersNeverReturnMoreThanOneLayer) {
  SVI_EvenImitter even;
  even.rate.Set(0xFFFFFFFFu, nullptr);
  EXPECT_EQ(even.Count(1000.0f), kMaxParticleBirths);
  EXPECT_LE(even.Count(0.01f), kMaxParticleBirths);  // the dropped births do not come back
  EXPECT_EQ(even.Count(std::numeric_limits<float>::infinity()), 0);

  SVI_RndImitter rnd;
  rnd.minInterval.value = 1e-3f;
  rnd.maxInterval.value = 1e-3f;
  EXPECT_EQ(rnd.Count(1e6f), kMaxParticleBirths);
  EXPECT_LE(rnd.Count(0.01f), 11);
}

TEST(EmissionCounters, RandomIntervalCounter) {
  SVI_RndImitter rnd;
  rnd.minInterval.value = 0.5f;
  rnd.maxInterval.value = 0.5f;
  EXPECT_EQ(rnd.Count(1.2f), 3);
  EXPECT_FLOAT_EQ(rnd.next, 1.5f);
  EXPECT_EQ(rnd.Count(0.2f), 0);
  EXPECT_EQ(rnd.Count(0.2f), 1);

  // Both bounds 0, and bounds that give no positive interval: one particle a call, the time unmoved.
  const struct {
    float lo, hi;
  } still[] = {{0.0f, 0.0f}, {-1.0f, 0.0f}, {-2.0f, -1.0f}};
  for (const auto& b : still) {
    SVI_RndImitter r;
    r.minInterval.value = b.lo;
    r.maxInterval.value = b.hi;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.Count(0.1f), 1) << b.lo << " " << b.hi;
    EXPECT_FLOAT_EQ(r.next, 0.0f);
  }
}

TEST(EmitterShapes, PointCircleSectorAndRectangle) {
  SVI_PointImitter point;
  point.position.value = D3DXVECTOR3(3.0f, 4.0f, 5.0f);
  EXPECT_TRUE(point.Emit(0).empty());
  EXPECT_TRUE(point.Emit(-4).empty());
  const RoutineParticleList at = point.Emit(3);
  ASSERT_EQ(at.size(), 3u);
  for (const ParticleHolder& p : at) EXPECT_EQ(p->position, D3DXVECTOR3(3.0f, 4.0f, 5.0f));

  SVI_CircleImitter circle;
  circle.position.value = D3DXVECTOR3(100.0f, 50.0f, 0.0f);
  circle.diameter = 40.0f;
  for (const ParticleHolder& p : circle.Emit(200)) {
    const D3DXVECTOR3 d = p->position - circle.position.value;
    EXPECT_LE(std::hypot(d.x, d.y), 20.001f);
  }

  SVI_SectorImitter sector;  // spread 0, direction 90 degrees: straight up the canvas
  sector.sector.Set(90, nullptr);
  sector.radius.value = 30;
  float farthest = 0.0f;
  for (const ParticleHolder& p : sector.Emit(200)) {
    EXPECT_NEAR(p->position.x, 0.0f, 1e-4f);
    EXPECT_LE(p->position.y, 1e-4f);
    EXPECT_GE(p->position.y, -30.0001f);
    farthest = std::max(farthest, -p->position.y);
  }
  EXPECT_GT(farthest, 20.0f);

  SVI_RectImitter rect;
  for (auto& corner : rect.area.corners) corner.value = D3DXVECTOR3(7.0f, 8.0f, 9.0f);
  for (const ParticleHolder& p : rect.Emit(5)) EXPECT_EQ(p->position, D3DXVECTOR3(7.0f, 8.0f, 0.0f));
}

TEST(EmitterShapes, PositionArrayHandsOutFreeSlotsOnce) {
  SVI_PosArrImitter array;
  array.slots = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  EXPECT_TRUE(array.Emit(2).empty());  // no free slot

  array.freeSlots = {0, 1, 2};
  RoutineParticleList first = array.Emit(5);  // more than the free slots: as many as there are
  ASSERT_EQ(first.size(), 3u);
  EXPECT_TRUE(array.freeSlots.empty());
  float xs = 0.0f;
  for (const ParticleHolder& p : first) xs += p->position.x;
  EXPECT_FLOAT_EQ(xs, 6.0f);
  for (const auto& slot : array.slots) EXPECT_NE(slot.routine, nullptr);

  // A dying particle gives its slot back; a detached one does not.
  ASSERT_EQ(first.front()->routines.size(), 1u);
  first.pop_front();
  ASSERT_EQ(array.freeSlots.size(), 1u);
  EXPECT_EQ(array.slots[array.freeSlots[0]].routine, nullptr);
  auto* detached = static_cast<IPR_ArrayPtclDeath*>(first.front()->routines[0].get());
  detached->detached = true;
  EXPECT_FALSE(first.front()->Update(0.1f));
  first.pop_front();
  EXPECT_EQ(array.freeSlots.size(), 1u);

  EXPECT_EQ(array.Emit(1).size(), 1u);  // the particle is dropped at once: its slot comes back
  EXPECT_EQ(array.freeSlots.size(), 1u);
}

TEST(EmitterShapes, ParticlesMayOutliveTheirPositionArray) {
  RoutineParticleList kept;
  {
    SVI_PosArrImitter array;
    array.slots.resize(2);
    array.freeSlots = {0, 1, 7};  // a number the owner never filled in is skipped
    kept = array.Emit(3);
    EXPECT_EQ(kept.size(), 2u);
  }
  EXPECT_TRUE(kept.front()->Update(0.1f));
  kept.clear();  // the slot routines no longer reach the emitter
}

}  // namespace
