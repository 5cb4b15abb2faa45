// Routine particles and their inner routines: the frame step, ages, colour, value ramps, oscillations and
// position-array slots.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "particles/classic/particle_classic.h"
#include "platform/base/random.h"

namespace {

ParticleHolder NewParticle(const D3DXVECTOR3& at = D3DXVECTOR3(0.0f, 0.0f, 0.0f)) {
  return ParticleHolder(new RoutineParticle(at));
}

// Answers `answer` and counts its steps.
class ProbeRoutine : public InnerParticleRoutine {
 public:
  explicit ProbeRoutine(bool answer, int* steps) : answer_(answer), steps_(steps) {}
  bool Step(float, RoutineParticle& particle) override {
    ++*steps_;
    particle.factors[RoutineParticle::kSizeFactor] *= 0.5f;
    return answer_;
  }

 private:
  bool answer_;
  int* steps_;
};

TEST(RoutineParticle, UpdateRunsLifeThenRoutinesAndRecomputesDirection) {
  ParticleHolder p = NewParticle(D3DXVECTOR3(5.0f, 6.0f, 0.0f));
  EXPECT_FLOAT_EQ(p->random0, 1.0f);
  EXPECT_TRUE(p->Update(0.1f));
  // No routines: the position stays, the direction defaults to +y.
  EXPECT_EQ(p->position, D3DXVECTOR3(5.0f, 6.0f, 0.0f));
  EXPECT_EQ(p->direction, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(p->normal, D3DXVECTOR3(-1.0f, 0.0f, 0.0f));

  int firstSteps = 0, secondSteps = 0, runNowSteps = 0;
  p->AddRoutine(RoutineHolder(new ProbeRoutine(true, &runNowSteps)), true);
  EXPECT_EQ(runNowSteps, 1);  // run at once with dt 0
  p->AddRoutine(RoutineHolder(new ProbeRoutine(false, &firstSteps)), false);
  p->AddRoutine(RoutineHolder(new ProbeRoutine(true, &secondSteps)), false);
  p->velocity = D3DXVECTOR3(3.0f, 4.0f, 0.0f);
  EXPECT_FALSE(p->Update(0.1f));
  EXPECT_EQ(firstSteps, 1);
  EXPECT_EQ(secondSteps, 0);  // after the routine that ended the particle
  EXPECT_FLOAT_EQ(p->factors[RoutineParticle::kSizeFactor], 0.25f);
  EXPECT_FLOAT_EQ(p->direction.x, 0.6f);
  EXPECT_FLOAT_EQ(p->normal.x, -0.8f);

  // A life routine that ends the particle leaves this frame's values as they were.
  p->SetLifeRoutine(LifeRoutineHolder(new IPR_ConstantAge(0.0f)));
  p->velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  EXPECT_FALSE(p->Update(0.1f));
  EXPECT_FLOAT_EQ(p->factors[RoutineParticle::kSizeFactor], 0.25f);
  EXPECT_FLOAT_EQ(p->direction.x, 0.6f);
}

TEST(RoutineParticle, ListUpdateRemovesEndedParticlesAtOnce) {
  RoutineParticleList list;
  for (float life : {1.0f, 0.05f, 1.0f, 0.05f}) {
    list.push_back(NewParticle());
    list.back()->SetLifeRoutine(LifeRoutineHolder(new IPR_ConstantAge(life)));
  }
  const RoutineParticle* survivor = list.front().get();
  UpdateRoutineParticles(list, 0.1f);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.front().get(), survivor);
  list.push_back(ParticleHolder());  // an empty holder is dropped, not stepped
  UpdateRoutineParticles(list, 0.1f);
  EXPECT_EQ(list.size(), 2u);
  ClearRoutineParticleList(list);
  EXPECT_TRUE(list.empty());
}

TEST(InnerRoutines, AgeLimits) {
  RoutineParticle p(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  IPR_ConstantAge life(2.0f);
  EXPECT_TRUE(life.Step(1.0f, p));
  EXPECT_TRUE(life.Step(1.0f, p));  // exactly 2 is still alive
  EXPECT_FLOAT_EQ(p.age, 2.0f);
  EXPECT_FALSE(life.Step(0.01f, p));

  IPR_HeadAge head(0.5f);
  EXPECT_TRUE(head.Step(10.0f, p));
  EXPECT_FLOAT_EQ(head.LifeSpan(), 0.5f);

  UINTSclaleTo<float> speed(0.01f, 0.0f, 0);
  IPR_ConstDistance distance(1.0f, &speed);
  RoutineParticle q(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(distance.Step(1.0f, q));  // speed 0 never ends it
  speed.Set(100, nullptr);
  EXPECT_TRUE(distance.Step(1.0f, q));
  EXPECT_FALSE(distance.Step(0.5f, q));
}

TEST(InnerRoutines, KinematicAndForces) {
  RoutineParticle p(D3DXVECTOR3(1.0f, 2.0f, 0.0f));
  p.velocity = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
  p.acceleration = D3DXVECTOR3(0.0f, 4.0f, 0.0f);
  IPR_AirResist drag(0.5f);
  IPR_Wind wind(D3DXVECTOR3(0.0f, 0.0f, 2.0f), 1.0f);
  IPR_Kinematic motion;
  EXPECT_TRUE(drag.Step(0.5f, p));
  EXPECT_TRUE(wind.Step(0.5f, p));
  EXPECT_EQ(p.force, D3DXVECTOR3(-15.0f, 0.0f, 2.0f));
  EXPECT_TRUE(motion.Step(0.5f, p));
  // a = (-15, 4, 2): x = 1 + 5 - 1.875, y = 2 + 0.5, z = 0.25.
  EXPECT_FLOAT_EQ(p.position.x, 4.125f);
  EXPECT_FLOAT_EQ(p.position.y, 2.5f);
  EXPECT_FLOAT_EQ(p.position.z, 0.25f);
  EXPECT_EQ(p.velocity, D3DXVECTOR3(2.5f, 2.0f, 1.0f));
}

struct ColourCase {
  int mode;
  std::vector<COLORREF> colours;
  float phase;  // used with colour timing 1; NaN: timing 0 with the given life span
  float lifeSpan;
  COLORREF expected;
};

TEST(InnerRoutines, ColourModesTable) {
  const float kByAge = std::numeric_limits<float>::quiet_NaN();
  const std::vector<COLORREF> four = {0x10, 0x20, 0x30, 0x40};
  const ColourCase cases[] = {
      {0, {0x123456, 0xFFFFFF}, 0.9f, 1.0f, 0x123456},
      {1, {0x000000, 0x0000FF}, 0.5f, 1.0f, 0x00007F},  // 127.5 truncated
      {1, {0x00FF0000, 0x000000FF}, 0.25f, 1.0f, 0x00BF003F},
      {1, {0x00808080}, 0.7f, 1.0f, 0x00808080},  // one colour blends with itself
      {2, four, 0.5f, 1.0f, 0x30},                 // 1.5 goes to the even neighbour 2
      {2, four, 0.3f, 1.0f, 0x20},
      {2, four, 1.0f, 1.0f, 0x40},
      {2, four, 7.0f, 1.0f, 0x40},  // a phase outside 0..1 stays in the list
      {2, four, -3.0f, 1.0f, 0x10},
      {2, four, kByAge, 0.0f, 0x40},  // life span 0
      {3, four, kByAge, 4.0f, 0x20},  // age 1 of 4: 0.75 -> 1
  };
  for (const ColourCase& c : cases) {
    ColorListParams block;
    block.first.value = c.mode;
    block.second.value = std::isnan(c.phase) ? 0 : 1;
    block.colours.value = c.colours;
    RoutineParticle p(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    p.SetLifeRoutine(LifeRoutineHolder(new IPR_ConstantAge(c.lifeSpan)));
    p.age = 1.0f;
    IPR_Color colour(&block, std::isnan(c.phase) ? 0.0f : c.phase);
    EXPECT_TRUE(colour.Step(0.0f, p));
    EXPECT_EQ(p.color, c.expected) << "mode " << c.mode << " phase " << c.phase;
  }
}

TEST(InnerRoutines, ColourByAgeWithoutLifeRoutineStaysInTheList) {
  ColorListParams block;
  block.first.value = 2;
  block.colours.value = {1, 2, 3};
  RoutineParticle p(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  p.age = 25.0f;  // divided by 1
  IPR_Color(&block, 0.0f).Step(0.0f, p);
  EXPECT_EQ(p.color, 3u);
}

TEST(InnerRoutines, IncrementMovesAValueByItsRemainingAmount) {
  for (float rate : {1.0f, -1.0f}) {
    RoutineParticle p(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    IPR_Increment increment(3, 0.0f, 1.0f, rate);  // value 3: spin
    const float ages[] = {0.25f, 0.75f, 1.5f, 3.0f};
    const float spins[] = {0.25f, 0.75f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
      p.age = ages[i];
      EXPECT_TRUE(increment.Step(0.0f, p));
      EXPECT_FLOAT_EQ(p.spin, rate * spins[i]) << "age " << ages[i];
    }
  }
  RoutineParticle q(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  q.age = 1.0f;
  IPR_Increment outside(9, 0.0f, 1.0f, 1.0f);
  EXPECT_TRUE(outside.Step(0.0f, q));  // an index outside the run changes nothing
  EXPECT_FLOAT_EQ(q.age, 1.0f);
}

TEST(InnerRoutines, RampMultiplier) {
  const struct {
    float rampStart, rampEnd, age, factor;
  } cases[] = {{1, 3, 0.5f, 2}, {1, 3, 2, 3}, {1, 3, 5, 4}, {2, 2, 2, 2}, {2, 2, 2.01f, 4}};
  for (const auto& c : cases) {
    RoutineParticle p(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    p.age = c.age;
    IPR_IncrementM ramp(RoutineParticle::kOpacityFactor, 2.0f, 4.0f, c.rampStart, c.rampEnd);
    ramp.Step(0.0f, p);
    EXPECT_FLOAT_EQ(p.factors[RoutineParticle::kOpacityFactor], c.factor) << c.age;
  }
}

TEST(InnerRoutines, OscillationBuilders) {
  IntScaledParams group;  // amplitude raw 100 -> 0.5, frequency raw 50 -> 5
  RoutineParticle none(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  AddOscillationRoutine(group, RoutineParticle::kOpacityFactor, none);
  EXPECT_TRUE(none.routines.empty());
  EXPECT_FLOAT_EQ(none.factors[RoutineParticle::kOpacityFactor], 1.0f);

  group.mode.value = 1;
  svi_srand(7);
  for (int n = 0; n < 20; ++n) {
    RoutineParticle p(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    AddOscillationRoutine(group, RoutineParticle::kSizeFactor, p);
    ASSERT_EQ(p.routines.size(), 1u);
    for (int frame = 0; frame < 50; ++frame) {
      ASSERT_TRUE(p.Update(0.037f));
      const float f = p.factors[RoutineParticle::kSizeFactor];
      EXPECT_GE(f, 0.0f);
      EXPECT_LE(f, 1.0f);
      p.age += 0.037f;
    }
  }

  group.mode.value = 2;
  RoutineParticle perlin(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  AddZeroBasedOscillationRoutine(group, RoutineParticle::kAlongFactor, perlin);
  ASSERT_EQ(perlin.routines.size(), 1u);
  auto* routine = dynamic_cast<IPR_Perlin*>(perlin.routines[0].get());
  ASSERT_NE(routine, nullptr);
  EXPECT_DOUBLE_EQ(routine->noise->amplitude, 1.0);  // 4 x 0.5, halved
  EXPECT_DOUBLE_EQ(routine->noise->baseFrequency, 5.0);
  EXPECT_TRUE(std::isfinite(perlin.factors[RoutineParticle::kAlongFactor]));
}

TEST(InnerRoutines, PathPointsOnAShortOrMissingPathEndTheParticle) {
  CurveSamples samples(1);
  DS_SafePtr<CurveCursor> cursor(new CurveCursor(&samples));
  MediaParamT<unsigned int> width(10);
  RoutineParticle p(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  EXPECT_FALSE(IPR_IndexedPathPoint(cursor, &width).Step(0.0f, p));
  EXPECT_FALSE(IPR_PathPoint(DS_SafePtr<CurveCursor>(), &width).Step(0.0f, p));
  UINTSclaleTo<float> speed(1.0f, 0.0f, 10);
  IPR_PathTracker tracker(&samples, &width, &speed, 1.0f);
  EXPECT_FLOAT_EQ(tracker.LifeSpan(), 0.0f);
  EXPECT_FALSE(tracker.Step(0.1f, p));

  // Two samples: the indexed point clamps the index and sits beside the sample by the side's width.
  samples = {CurveSample{{0, 0, 0}, {1, 0, 0}, 10, 10}, CurveSample{{10, 0, 0}, {1, 0, 0}, 0, 0}};
  p.pathIndex = 7;
  p.side = 0.5f;
  IPR_IndexedPathPoint indexed(cursor, &width);
  EXPECT_EQ(cursor.use_count(), 2);
  EXPECT_TRUE(indexed.Step(0.0f, p));
  EXPECT_EQ(p.position, D3DXVECTOR3(10.0f, -5.0f, 0.0f));
  EXPECT_EQ(p.velocity, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(tracker.LifeSpan(), 10.0f);
}
// ---- Standard set-up ----------------------------------------------------------------------------------------

TEST(ParticleSetup, DrawsInItsFixedOrder) {
  ClassicParticleEngine engine;
  engine.image.value.setting1 = 4;
  engine.image.value.setting2 = 2;
  engine.colors.first.value = 2;   // palette
  engine.colors.second.value = 1;  // by the routine's phase
  engine.colors.colours.value = {0x10, 0x20, 0x30, 0x40};
  engine.spinJitter.Set(50, nullptr);  // magnitude in [0.5, 1]
  engine.spinDirection.value = 2;
  engine.angle.value = 30;
  engine.angleJitter.value = 10;
  engine.opacityOscillation.mode.value = 1;
  engine.alongOscillation.mode.value = 1;
  engine.flags.value = kEngineMotion | kEngineOscillations;
  engine.gravityDirection.value = 1;
  engine.gravity.Set(4, nullptr);         // 20 px/s^2
  engine.airResistance.Set(10, nullptr);  // 0.1

  svi_srand(1234);
  int r[11];
  for (int& v : r) v = svi_rand();
  auto unit = [&r](int i) { return static_cast<float>(r[i]) / 32767.0f; };

  svi_srand(1234);
  ParticleHolder p = NewParticle();
  InitRoutineParticle(engine, p, LifeRoutineHolder(new IPR_ConstantAge(3.0f)));
  EXPECT_FLOAT_EQ(p->atlasCell.left, static_cast<float>(r[0] % 4) * 0.25f);
  EXPECT_FLOAT_EQ(p->atlasCell.top, static_cast<float>(r[1] % 2) * 0.5f);
  ASSERT_TRUE(p->lifeRoutine);
  EXPECT_FLOAT_EQ(p->LifeSpan(), 3.0f);
  EXPECT_EQ(p->color, engine.colors.colours.value[static_cast<std::size_t>(std::nearbyint(3.0f * unit(2)))]);
  const float magnitude = unit(3) * 0.5f + 0.5f;
  EXPECT_FLOAT_EQ(p->random0, unit(4));
  EXPECT_FLOAT_EQ(p->random1, unit(5));
  EXPECT_FLOAT_EQ(p->spin, (r[6] & 1) ? -magnitude : magnitude);
  const float a = (30.0f + unit(7) * 20.0f - 10.0f) * 3.14159265358979f / 180.0f;
  EXPECT_NEAR(p->orientation._11, std::cos(a), 1e-5f);
  EXPECT_NEAR(p->orientation._12, -std::sin(a), 1e-5f);
  EXPECT_EQ(p->acceleration, D3DXVECTOR3(0.0f, 20.0f, 0.0f));

  // Colour, opacity harmonic, along harmonic (size and across have kind 0), drag.
  ASSERT_EQ(p->routines.size(), 4u);
  EXPECT_NE(dynamic_cast<IPR_Color*>(p->routines[0].get()), nullptr);
  auto* opacity = dynamic_cast<IPR_Harmonic*>(p->routines[1].get());
  auto* along = dynamic_cast<IPR_Harmonic*>(p->routines[2].get());
  auto* drag = dynamic_cast<IPR_AirResist*>(p->routines[3].get());
  ASSERT_TRUE(opacity && along && drag);
  EXPECT_EQ(opacity->factorIndex, RoutineParticle::kOpacityFactor);
  EXPECT_FLOAT_EQ(opacity->phase, unit(8) * 6.2831855f);
  EXPECT_FLOAT_EQ(opacity->offset, 0.5f);
  EXPECT_EQ(along->factorIndex, RoutineParticle::kAlongFactor);
  EXPECT_FLOAT_EQ(along->phase, unit(9) * 6.2831855f);
  EXPECT_FLOAT_EQ(along->offset, 0.0f);
  EXPECT_FLOAT_EQ(drag->k, 0.1f);
  EXPECT_EQ(svi_rand(), r[10]);  // ten draws, no more
}

TEST(ParticleSetup, SpinDirections) {
  ClassicParticleEngine engine;  // spin jitter 0: every magnitude is 1
  const struct {
    int direction;
    float low, high;
  } cases[] = {{0, 1, 1}, {1, -1, -1}, {2, -1, 1}, {7, 0, 0}};
  for (const auto& c : cases) {
    engine.spinDirection.value = c.direction;
    int negative = 0;
    for (int i = 0; i < 400; ++i) {
      ParticleHolder p = NewParticle();
      InitRoutineParticle(engine, p, LifeRoutineHolder());
      EXPECT_TRUE(p->spin == c.low || p->spin == c.high) << c.direction << " " << p->spin;
      negative += p->spin < 0.0f;
      EXPECT_EQ(p->routines.size(), 1u);  // the colour only
      EXPECT_FALSE(p->lifeRoutine);
    }
    if (c.direction == 2) {
      EXPECT_GT(negative, 150);
      EXPECT_LT(negative, 250);
    }
  }
}

}  // namespace
