// The sprite processes: each one's rule over a few steps, and the list update that removes a sprite whose
// processes did not all answer true.
#include <gtest/gtest.h>

#include <cmath>

#include "sprites/generators/sprite_generators.h"

namespace {

// Runs the sprite's processes `steps` times with dt; the number of the step on which they first answered false
// (0 when they never did).
int RunUntilEnd(SpriteParticle& p, float dt, int steps) {
  for (int i = 1; i <= steps; ++i)
    if (!p.RunProcesses(dt)) return i;
  return 0;
}

}  // namespace

TEST(SpriteProcesses, LifeAndAgeEndTheSpriteOnTheStepThatReachesTheirLimit) {
  SpriteParticle life;
  life.AddProcess(new PLifeConst(0.5f));
  EXPECT_EQ(RunUntilEnd(life, 0.5f, 10), 4);  // a0 = 1.0 after 2 s
  EXPECT_FLOAT_EQ(life.a[SpriteParticle::kLife], 1.0f);

  SpriteParticle age;
  age.AddProcess(new PAgeConst(1.0f));
  EXPECT_EQ(RunUntilEnd(age, 0.25f, 10), 4);
}

TEST(SpriteProcesses, FadeWaitsForItsStartAndAppliesTheRestOnceItsEndIsPassed) {
  struct Case {
    float from, to, amount;
    std::vector<float> ages;  // the sprite's age before each step
    float expected;
  };
  const Case cases[] = {
      {1.0f, 2.0f, -1.0f, {0.5f}, 1.0f},                // before `from`: untouched
      {0.0f, 2.0f, -1.0f, {1.0f}, 0.5f},                // half-way
      {0.0f, 2.0f, -1.0f, {0.5f, 1.0f, 1.5f}, 0.25f},   // the line holds whatever the steps
      {0.0f, 2.0f, -1.0f, {0.5f, 3.0f}, 0.0f},          // past `to`: the remaining amount at once
      {0.0f, 2.0f, -1.0f, {0.5f, 3.0f, 4.0f}, 0.0f},    // and nothing more
      {0.0f, 1.0f, -1.0f, {1.0f}, 0.0f},
  };
  for (const Case& c : cases) {
    SpriteParticle p;
    PFade fade(SpriteParticle::kOpacity, c.from, c.to, c.amount);
    for (float age : c.ages) {
      p.a[SpriteParticle::kAge] = age;
      EXPECT_TRUE(fade.Apply(0.1f, p));
    }
    EXPECT_NEAR(p.a[SpriteParticle::kOpacity], c.expected, 1e-5f) << c.from << " " << c.ages.size();
  }
}

TEST(SpriteProcesses, SteadyActsOnlyStrictlyInsideItsLifeWindow) {
  // From 0: nothing while a0 is still exactly 0; a life process before it drives it on the first step.
  SpriteParticle alone;
  alone.AddProcess(new PSteady(SpriteParticle::kSize, 0.0f, 1.0f, 2.0f));
  alone.RunProcesses(0.1f);
  EXPECT_FLOAT_EQ(alone.a[SpriteParticle::kSize], 1.0f);

  SpriteParticle led;
  led.AddProcess(new PLifeConst(1.0f));
  led.AddProcess(new PSteady(SpriteParticle::kSize, 0.0f, 0.5f, 2.0f));
  led.RunProcesses(0.1f);
  EXPECT_FLOAT_EQ(led.a[SpriteParticle::kSize], 1.2f);
  for (int i = 0; i < 6; ++i) led.RunProcesses(0.1f);  // a0 = 0.7: past the window
  EXPECT_NEAR(led.a[SpriteParticle::kSize], 1.8f, 1e-5f);  // a0 = 0.1 .. 0.4 inside
}

TEST(SpriteProcesses, KineticSpinAndTwinkle) {
  SpriteParticle p(D3DXVECTOR3(10.0f, 20.0f, 0.0f));
  p.AddProcess(new PKinetic({2.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 0.0f}));
  p.AddProcess(new PSpin(3.0f));
  p.RunProcesses(0.5f);
  EXPECT_FLOAT_EQ(p.position.x, 11.0f);
  EXPECT_FLOAT_EQ(p.position.y, 20.5f);  // a dt^2 / 2
  EXPECT_FLOAT_EQ(p.a[SpriteParticle::kRotation], 1.5f);
  p.RunProcesses(0.5f);
  EXPECT_FLOAT_EQ(p.position.y, 22.0f);  // the velocity grew by 2

  // A twinkle never ends its sprite and sets the base or a flash of up to 1.5 times it once its period passes.
  SpriteParticle star;
  star.a[SpriteParticle::kSize] = 7.0f;
  star.AddProcess(new PTwinkle(SpriteParticle::kSize, 0.0f, 2.0f, 0.0f));
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(star.RunProcesses(0.1f));
    EXPECT_GE(star.a[SpriteParticle::kSize], 2.0f);
    EXPECT_LE(star.a[SpriteParticle::kSize], 3.0f);
  }
}

TEST(SpriteProcesses, BrownianOutsideItsRegionTurnsHome) {
  BrownianSettings settings;
  settings.left = 0.0f;
  settings.top = 0.0f;
  settings.right = 100.0f;
  settings.bottom = 100.0f;
  settings.changeInterval = 100.0f;
  settings.turningTime = 1.0f;
  SpriteParticle p(D3DXVECTOR3(300.0f, 50.0f, 0.0f));
  auto* brownian = new PBrownian(&settings);
  brownian->velocity = {0.0f, 0.0f, 0.0f};
  brownian->changeTimer = 100.0f;
  p.AddProcess(brownian);
  p.RunProcesses(0.5f);
  // Steering towards (50, 50): velocity (-100, 0) reached after T = 1 s.
  EXPECT_FLOAT_EQ(brownian->acceleration.x, -100.0f);
  EXPECT_FLOAT_EQ(brownian->acceleration.y, 0.0f);
  p.RunProcesses(0.5f);
  EXPECT_NEAR(brownian->velocity.x, -100.0f, 1e-3f);
  p.RunProcesses(0.1f);  // the steering is over: it drifts on
  EXPECT_FLOAT_EQ(brownian->acceleration.x, 0.0f);
  EXPECT_LT(p.position.x, 300.0f);

  // Clones share the settings and carry the running state.
  std::unique_ptr<PProcess> copy(brownian->Clone());
  auto* cloned = dynamic_cast<PBrownian*>(copy.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(cloned->settings, &settings);
  EXPECT_EQ(cloned->velocity, brownian->velocity);
}

TEST(SpriteProcesses, ListUpdateRemovesEndedSpritesAndKeepsTheOthers) {
  SpriteParticleList list;
  for (float rate : {1.0f, 10.0f, 2.0f}) list.emplace_back().AddProcess(new PLifeConst(rate));
  list.emplace_back();  // no process: stays
  UpdateSpriteParticles(list, 0.2f);
  ASSERT_EQ(list.size(), 3u);
  UpdateSpriteParticles(list, 0.4f);  // the rate-2 sprite reaches 1.2
  EXPECT_EQ(list.size(), 2u);

  // A copy clones the processes: stepping it leaves the original alone.
  SpriteParticle original;
  original.AddProcess(new PLifeConst(1.0f));
  SpriteParticle copy = original;
  copy.RunProcesses(0.5f);
  original.RunProcesses(0.25f);
  EXPECT_FLOAT_EQ(copy.a[SpriteParticle::kLife], 0.5f);
  EXPECT_FLOAT_EQ(original.a[SpriteParticle::kLife], 0.25f);
}

TEST(SpriteProcesses, PooledSpritesComeBackWithTheirProcessesInPlace) {
  SpriteParticleList list, spare;
  SpriteParticle& p = ReuseSprite(list, spare, D3DXVECTOR3(1.0f, 2.0f, 0.0f));
  p.SetProcess<PAgeConst>(0, 0.1f);
  p.SetProcess<PSpin>(1, 2.0f);
  p.a[SpriteParticle::kOpacity] = 0.25f;
  const PProcess* age = p.processes.front().get();
  UpdateSpriteParticles(list, 0.2f, &spare);  // its age passes its life
  ASSERT_TRUE(list.empty());
  ASSERT_EQ(spare.size(), 1u);

  SpriteParticle& q = ReuseSprite(list, spare, D3DXVECTOR3(5.0f, 6.0f, 0.0f));
  EXPECT_TRUE(spare.empty());
  EXPECT_EQ(q.position, D3DXVECTOR3(5.0f, 6.0f, 0.0f));
  EXPECT_EQ(q.origin, q.position);
  EXPECT_FLOAT_EQ(q.a[SpriteParticle::kAge], 0.0f);
  EXPECT_FLOAT_EQ(q.a[SpriteParticle::kOpacity], 1.0f);
  q.SetProcess<PAgeConst>(0, 1.0f);  // the same kind: set in place
  q.SetProcess<PKinetic>(1, D3DXVECTOR3(1.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));  // another kind
  q.SetProcess<PSpin>(2, 1.0f);
  q.KeepProcesses(2);
  ASSERT_EQ(q.processes.size(), 2u);
  EXPECT_EQ(q.processes.front().get(), age);
  EXPECT_FLOAT_EQ(static_cast<const PAgeConst*>(age)->lifetime, 1.0f);
  EXPECT_NE(dynamic_cast<PKinetic*>(q.processes.back().get()), nullptr);
  EXPECT_TRUE(q.RunProcesses(0.5f));
  EXPECT_FLOAT_EQ(q.position.x, 5.5f);
}
