// The vortex (arms, turn, pattern rotation) and the field (slots kept filled to a share).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "particles/classic/field.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "particles/classic/splash_stream.h"
#include "particles/classic/vortex.h"
#include "platform/base/random.h"
#include "tests/particles_classic/engine_blocks.h"
#include "tests/particles_classic/read_system.h"

namespace {

using classic_test::CanvasAngle;
using classic_test::LineOf;
using classic_test::ReadClassic;

// A vortex at (100, 100) giving 100 births a second, radial speed value 50 (100 units a second).
struct VortexFixture {
  VortexFixture() {
    vortex.emitter.position.value = D3DXVECTOR3(100.0f, 100.0f, 0.0f);
    vortex.counter.rate.Set(500, nullptr);
    vortex.radialSpeed.Set(50, nullptr);
    vortex.range.value = 500;
    LineOf(vortex).presence = 1.0f;
  }
  SVI_VortexPtclSys vortex;
};

TEST(VortexSystem, ArmsShareTheCircle) {
  svi_srand(5);
  // Four arms at 0, 90, 180, 270 degrees; no arms stored counts as one arm.
  const struct {
    unsigned int arms;
    std::set<int> angles;
  } cases[] = {{4, {0, 90, 180, 270}}, {0, {30}}, {1, {30}}};
  for (const auto& c : cases) {
    VortexFixture f;
    f.vortex.arms.value = c.arms;
    f.vortex.sector.Set(c.arms == 4 ? 0 : 30, nullptr);
    ASSERT_EQ(f.vortex.EmitParticles(4.0f), 400u);
    std::map<int, int> seen;
    for (const ParticleHolder& p : f.vortex.particles) {
      EXPECT_NEAR(std::hypot(p->velocity.x, p->velocity.y), 100.0f, 1e-3f);
      ++seen[static_cast<int>(std::lround(CanvasAngle(p->velocity))) % 360];
    }
    ASSERT_EQ(seen.size(), c.angles.size()) << c.arms;
    for (const auto& [angle, n] : seen) {
      EXPECT_TRUE(c.angles.count(angle)) << angle;
      EXPECT_GT(n, 400 / static_cast<int>(c.angles.size()) / 2) << angle;
    }
  }
}

TEST(VortexSystem, WithoutTurnParticlesFlyStraightOutForTheirRange) {
  VortexFixture f;
  f.vortex.arms.value = 3;
  ASSERT_EQ(f.vortex.EmitParticles(0.01f), 1u);
  RoutineParticle& p = *f.vortex.particles.front();
  EXPECT_FLOAT_EQ(p.LifeSpan(), 5.0f);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(p.Update(0.5f));
  const D3DXVECTOR3 d = p.position - f.vortex.emitter.position.value;
  EXPECT_NEAR(std::hypot(d.x, d.y), 500.0f, 1e-2f);
  EXPECT_FALSE(p.Update(0.01f));
}

TEST(VortexSystem, ThePatternTurnsWithItsSpeedAndSense) {
  // Pattern speed value 10: 20 degrees a second, 60 after 3 s; sense 0 towards smaller angles.
  for (int sense : {0, 1}) {
    VortexFixture f;
    f.vortex.arms.value = 1;
    f.vortex.patternSpeed.Set(10, nullptr);
    f.vortex.patternSense.value = sense;
    for (int i = 0; i < 30; ++i) f.vortex.EmitParticles(0.1f);
    EXPECT_NEAR(f.vortex.patternSpeed.time, 60.0f, 1e-3f);
    EXPECT_NEAR(CanvasAngle(f.vortex.particles.back()->velocity), sense == 0 ? 300.0f : 60.0f, 0.01f);
  }
}

TEST(VortexSystem, TurnFollowsTheReverseSwitchOnLivingParticles) {
  // Radial speed 0 and angular speed value 100 (1 radian a second): a particle 10 units right of the centre
  // moves down the canvas (clockwise on screen), reversed up it.
  VortexFixture f;
  f.vortex.radialSpeed.Set(0, nullptr);
  f.vortex.angularSpeed.Set(100, nullptr);
  ASSERT_EQ(f.vortex.EmitParticles(0.01f), 1u);
  RoutineParticle& p = *f.vortex.particles.front();
  p.position = f.vortex.emitter.position.value + D3DXVECTOR3(10.0f, 0.0f, 0.0f);
  ASSERT_TRUE(p.Update(0.0f));
  EXPECT_NEAR(p.velocity.x, 0.0f, 1e-5f);
  EXPECT_NEAR(p.velocity.y, 10.0f, 1e-5f);
  f.vortex.reverseTurn.value = 1;
  ASSERT_TRUE(p.Update(0.0f));
  EXPECT_NEAR(p.velocity.y, -10.0f, 1e-5f);
}

TEST(VortexBlocks, EveryFieldInOrder) {
  ArchiveWriter w;
  w.Class(u"SVI_VortexPtclSys", 1).U32(250).Float(3.0f).Float(4.0f).Float(0.0f).U32(50).U32(100).I32(1);
  w.U32(90).U32(20).U32(6).U32(10).I32(1).U32(700);
  classic_test::WriteSystemBlock(w, classic_test::EngineBlock{});
  std::unique_ptr<SVI_VortexPtclSys> read = ReadClassic<SVI_VortexPtclSys>(w);
  ASSERT_NE(read, nullptr);
  std::unique_ptr<SVI_ParticleSystemCtrl> copy(read->Clone());
  auto* v = dynamic_cast<SVI_VortexPtclSys*>(copy.get());
  ASSERT_NE(v, nullptr);
  EXPECT_FLOAT_EQ(v->counter.rate.scaled, 50.0f);
  EXPECT_EQ(v->emitter.position.value, D3DXVECTOR3(3.0f, 4.0f, 0.0f));
  EXPECT_FLOAT_EQ(v->radialSpeed.scaled, 100.0f);
  EXPECT_FLOAT_EQ(v->angularSpeed.scaled, 1.0f);
  EXPECT_EQ(v->reverseTurn.value, 1);
  EXPECT_NEAR(v->sector.direction.y, 1.0f, 1e-6f);
  EXPECT_EQ(v->sector.spread.value, 20u);
  EXPECT_EQ(v->arms.value, 6u);
  EXPECT_FLOAT_EQ(v->patternSpeed.scaled, 20.0f);
  EXPECT_EQ(v->patternSense.value, 1);
  EXPECT_EQ(v->range.value, 700u);
}

// ---- Field ----

void GiveSlots(SVI_FieldPtclSys& field, int n) {
  for (int i = 0; i < n; ++i) {
    field.slots.slots.push_back({10.0f * static_cast<float>(i), 5.0f, 0.0f, nullptr});
    field.slots.freeSlots.push_back(static_cast<std::uint32_t>(i));
  }
}

std::set<float> SlotsInUse(const SVI_FieldPtclSys& field) {
  std::set<float> xs;
  for (const ParticleHolder& p : field.particles) xs.insert(p->position.x);
  return xs;
}

TEST(FieldSystem, KeepsItsShareOfTheSlotsOccupied) {
  svi_srand(9);
  const struct {
    int slots;
    unsigned int fill;
    std::size_t living;
  } cases[] = {{10, 50, 5}, {10, 100, 10}, {10, 150, 10}, {29, 10, 2}, {0, 50, 0}};
  for (const auto& c : cases) {
    SVI_FieldPtclSys field;
    GiveSlots(field, c.slots);
    field.fill.Set(c.fill, nullptr);
    field.lifetime.Set(200, nullptr);
    field.Reset();
    ASSERT_EQ(field.particles.size(), c.living) << c.slots << " " << c.fill;
    EXPECT_EQ(SlotsInUse(field).size(), c.living);
    EXPECT_EQ(field.slots.freeSlots.size(), static_cast<std::size_t>(c.slots) - c.living);
    std::set<float> ages;
    for (const ParticleHolder& p : field.particles) {
      EXPECT_GE(p->age, 0.0f);
      EXPECT_LE(p->age, 2.0f);
      ages.insert(p->age);
    }
    if (c.living > 2) EXPECT_GT(ages.size(), 1u);
    // Frames: deaths free their slots, births refill the share, never two particles on one slot.
    for (int frame = 0; frame < 40; ++frame) {
      field.EmitStep(0.1f);
      ASSERT_EQ(field.particles.size(), c.living);
      ASSERT_EQ(SlotsInUse(field).size(), c.living);
    }
  }
}

TEST(FieldSystem, LifetimeZeroReplacesEveryParticleEachFrame) {
  SVI_FieldPtclSys field;
  GiveSlots(field, 10);
  field.fill.Set(50, nullptr);
  field.Reset();
  ASSERT_EQ(field.particles.size(), 5u);
  for (int frame = 0; frame < 3; ++frame) {
    field.EmitStep(0.1f);
    ASSERT_EQ(field.particles.size(), 5u);
    // Every particle is new: an older one would be at least a step old.
    for (const ParticleHolder& p : field.particles) EXPECT_LT(p->age, 0.1f);
  }
}

TEST(FieldSystem, SpreadZeroLeavesAlongTheDirection) {
  const struct {
    unsigned int direction;
    float x, y;
  } cases[] = {{0, 1.0f, 0.0f}, {90, 0.0f, -1.0f}, {180, -1.0f, 0.0f}};
  for (const auto& c : cases) {
    SVI_FieldPtclSys field;
    GiveSlots(field, 4);
    field.fill.Set(100, nullptr);
    field.lifetime.Set(100, nullptr);
    field.speed.Set(30, nullptr);
    field.direction.Set(c.direction, nullptr);
    ASSERT_EQ(field.EmitParticles(0.1f), 4u);
    for (const ParticleHolder& p : field.particles) {
      EXPECT_NEAR(p->velocity.x, 30.0f * c.x, 1e-3f) << c.direction;
      EXPECT_NEAR(p->velocity.y, 30.0f * c.y, 1e-3f) << c.direction;
      EXPECT_FLOAT_EQ(p->velocity.z, 0.0f);
      EXPECT_FLOAT_EQ(p->age, 0.0f);
    }
  }
}

void WriteFieldTail(ArchiveWriter& w) {
  w.U32(45).U32(10).U32(20);
  classic_test::WriteSystemBlock(w, classic_test::EngineBlock{});
}

TEST(FieldBlocks, SlotsAreReadFreeAndBoundedByTheData) {
  ArchiveWriter w;
  w.Class(u"SVI_FieldPtclSys", 1).U32(150).U32(50).I32(3);
  for (int i = 0; i < 3; ++i) w.Float(1.0f + i).Float(2.0f).Float(3.0f);
  WriteFieldTail(w);
  std::unique_ptr<SVI_FieldPtclSys> read = ReadClassic<SVI_FieldPtclSys>(w);
  ASSERT_NE(read, nullptr);
  std::unique_ptr<SVI_ParticleSystemCtrl> copy(read->Clone());
  auto* field = dynamic_cast<SVI_FieldPtclSys*>(copy.get());
  ASSERT_NE(field, nullptr);
  EXPECT_FLOAT_EQ(field->lifetime.scaled, 1.5f);
  EXPECT_FLOAT_EQ(field->fill.scaled, 0.5f);
  ASSERT_EQ(field->slots.slots.size(), 3u);
  EXPECT_FLOAT_EQ(field->slots.slots[2].x, 3.0f);
  EXPECT_EQ(field->slots.freeSlots, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(field->direction.value, 45u);
  EXPECT_EQ(field->direction.spread.value, 10u);
  EXPECT_FLOAT_EQ(field->speed.scaled, 20.0f);
  EXPECT_EQ(field->TargetCount(), 1u);

  // A count beyond the data reads no more slots than the bytes hold; a negative count reads none.
  for (std::int32_t count : {0x7FFFFFFF, -5}) {
    ArchiveWriter bad;
    bad.Class(u"SVI_FieldPtclSys", 1).U32(150).U32(50).I32(count).Float(1.0f).Float(2.0f).Float(3.0f);
    RegisterClassicParticleReaders();
    MemoryArchive in(bad);
    std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
    auto* f = dynamic_cast<SVI_FieldPtclSys*>(object.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->slots.slots.size(), count > 0 ? 1u : 0u);
    EXPECT_EQ(f->slots.freeSlots.size(), f->slots.slots.size());
  }
}

}  // namespace

namespace {

// However high the rate, a system holds no more particles than one layer draws.
TEST(ClassicParticleCap, ContinuousSystemsStopAtOneLayer) {
  SVI_SprayPtclSys spray;
  DS_StreamPtclSys stream;
  SVI_VortexPtclSys vortex;
  SVI_ParticleSystemCtrl* systems[] = {&spray, &stream, &vortex};
  spray.counter.rate.Set(200000, nullptr);
  stream.counter.rate.Set(200000, nullptr);
  vortex.counter.rate.Set(200000, nullptr);
  spray.life.Set(1000, nullptr);
  stream.life.Set(1000, nullptr);
  vortex.range.value = 100;
  vortex.radialSpeed.Set(1, nullptr);
  for (SVI_ParticleSystemCtrl* system : systems) {
    LineOf(*system).presence = 1.0f;
    for (int i = 0; i < 3; ++i) system->EmitStep(0.5f);
    EXPECT_EQ(system->particles.size(), kMaxLayerQuads);
  }
}

}  // namespace
