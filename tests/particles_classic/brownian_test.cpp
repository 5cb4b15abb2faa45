// Wandering particles (steering, changes, the count kept through resets) and the fireflies' trails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "object_model/timing/smart_timing.h"
#include "particles/classic/brownian.h"
#include "particles/classic/routines.h"
#include "platform/base/random.h"
#include "tests/particles_classic/engine_blocks.h"
#include "tests/particles_classic/read_system.h"

namespace {

using classic_test::ReadClassic;

// A Brownian system over the area (0, 0) to (100, 100) with the stored values given.
struct WanderFixture {
  explicit WanderFixture(unsigned int n = 10) {
    system.count.value = n;
    system.area.area.SetCentredRect(D3DXVECTOR3(50.0f, 50.0f, 0.0f), 100.0f, 100.0f);
  }
  IPR_Brownian* RoutineOf(const RoutineParticle& p) {
    return p.routines.empty() ? nullptr : dynamic_cast<IPR_Brownian*>(p.routines.front().get());
  }
  SVI_BrownAnimation system;
};

TEST(Brownian, ALeavingParticleIsSteeredBackAtTheReturnSpeed) {
  WanderFixture f(1);
  f.system.motionScale.Set(0);  // velocities change, positions never do
  f.system.SetParticleCount();
  RoutineParticle& p = *f.system.particles.front();
  IPR_Brownian& b = *f.RoutineOf(p);
  p.position = D3DXVECTOR3(200.0f, 50.0f, 0.0f);
  b.velocity = D3DXVECTOR3(80.0f, 30.0f, 0.0f);
  b.changeLeft = 0.05f;
  // The turn takes the steering time (0.02 s), also within a longer step (the pre-run's 0.1 s).
  ASSERT_FLOAT_EQ(f.system.steeringTime.scaled, 0.02f);
  ASSERT_TRUE(b.Step(0.01f, p));
  EXPECT_EQ(b.inside, 0);
  EXPECT_NEAR(b.velocity.x, (80.0f - 100.0f) / 2.0f, 1e-3f);
  ASSERT_TRUE(b.Step(0.1f, p));
  EXPECT_NEAR(b.velocity.x, -100.0f, 1e-3f);
  EXPECT_NEAR(b.velocity.y, 0.0f, 1e-3f);
  // Outside, the random changes wait: the velocity holds however long it stays out.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(b.Step(0.1f, p));
  EXPECT_NEAR(b.velocity.x, -100.0f, 1e-3f);
  EXPECT_NEAR(b.velocity.y, 0.0f, 1e-3f);
  EXPECT_EQ(p.position, D3DXVECTOR3(200.0f, 50.0f, 0.0f));
  // Back inside, the next change turns it towards a new random velocity of 75 to 100.
  p.position = D3DXVECTOR3(50.0f, 50.0f, 0.0f);
  for (int i = 0; i < 200 && b.velocity.x == -100.0f; ++i) ASSERT_TRUE(b.Step(0.1f, p));
  EXPECT_EQ(b.inside, 1);
  const float speed = D3DXVec3Length(&b.velocity);
  EXPECT_GE(speed, 75.0f - 1e-3f);
  EXPECT_LE(speed, 100.0f + 1e-3f);
}

TEST(Brownian, WanderersStayAboutTheirAreaWhateverTheStep) {
  // 5 s of pre-run (0.1 s steps), then 10 s of frames of 1/60 s: a particle that leaves the area is turned
  // back, so none strays further than about a second of travel.
  svi_srand(8);
  WanderFixture f(50);
  f.system.motionScale.Set(25);
  f.system.changeRate.Set(50);
  const auto near = [&f](const char* when) {
    for (const ParticleHolder& p : f.system.particles) {
      EXPECT_GT(p->position.x, -110.0f) << when;
      EXPECT_LT(p->position.x, 210.0f) << when;
      EXPECT_GT(p->position.y, -110.0f) << when;
      EXPECT_LT(p->position.y, 210.0f) << when;
    }
  };
  f.system.SetParticleCount();  // as the binding does before the reset
  f.system.Reset();
  near("after the pre-run");
  for (int frame = 0; frame < 600; ++frame) UpdateRoutineParticles(f.system.particles, 1.0f / 60.0f);
  near("after the frames");
}

TEST(Brownian, ParticlesMoveByTheMotionScale) {
  // Value 25: a step of 0.1 s moves a particle by a tenth of its velocity.
  WanderFixture f(1);
  f.system.motionScale.Set(25);
  f.system.SetParticleCount();
  RoutineParticle& p = *f.system.particles.front();
  IPR_Brownian& b = *f.RoutineOf(p);
  p.position = D3DXVECTOR3(50.0f, 50.0f, 0.0f);
  b.velocity = D3DXVECTOR3(10.0f, -20.0f, 0.0f);
  b.changeLeft = 100.0f;
  ASSERT_TRUE(b.Step(0.1f, p));
  EXPECT_NEAR(p.position.x, 51.0f, 1e-4f);
  EXPECT_NEAR(p.position.y, 48.0f, 1e-4f);
}

TEST(Brownian, ChangeRateZeroKeepsAVelocityFiveToFifteenSeconds) {
  svi_srand(21);
  WanderFixture f(300);
  f.system.SetParticleCount();
  ASSERT_EQ(f.system.particles.size(), 300u);
  float lo = 100.0f, hi = 0.0f;
  for (const ParticleHolder& p : f.system.particles) {
    const IPR_Brownian* b = f.RoutineOf(*p);
    ASSERT_NE(b, nullptr);
    lo = std::min(lo, b->changeLeft);
    hi = std::max(hi, b->changeLeft);
    const float speed = D3DXVec3Length(&b->velocity);
    EXPECT_GE(speed, 75.0f - 1e-3f);
    EXPECT_LE(speed, 100.0f + 1e-3f);
    // Placed inside the area.
    EXPECT_GE(p->position.x, 0.0f);
    EXPECT_LE(p->position.y, 100.0f);
  }
  EXPECT_GE(lo, 5.0f);
  EXPECT_LE(hi, 15.0f);
  EXPECT_LT(lo, 5.5f);
  EXPECT_GT(hi, 14.5f);
}

TEST(Brownian, EveryResetShowsTheCountWhateverTheTimeLine) {
  for (int kind : {kKindContinuous, kKindRandom, kKindManual}) {
    WanderFixture f(7);
    f.system.motionScale.Set(25);
    f.system.timing.Set(kind);
    f.system.SetParticleCount();
    std::vector<D3DXVECTOR3> before;
    for (const ParticleHolder& p : f.system.particles) before.push_back(p->position);
    f.system.Reset();
    ASSERT_EQ(f.system.particles.size(), 7u) << kind;
    // The continuous line pre-runs the wanderers (5 s), so they start scattered.
    if (kind == kKindContinuous) EXPECT_NE(f.system.particles.front()->position, before.front());
  }
}

TEST(Brownian, ALowerCountRemovesTheNewestAndTheCountIsCapped) {
  WanderFixture f(6);
  f.system.SetParticleCount();
  std::vector<RoutineParticle*> first;
  for (const ParticleHolder& p : f.system.particles) first.push_back(p.get());
  f.system.count.value = 4;
  f.system.SetParticleCount();
  ASSERT_EQ(f.system.particles.size(), 4u);
  EXPECT_EQ(f.system.particles.back().get(), first[3]);
  f.system.count.value = 0xFFFFFFFFu;
  f.system.SetParticleCount();
  EXPECT_EQ(f.system.particles.size(), static_cast<std::size_t>(kMaxParticleBirths));
}

// ---- Fireflies ----

TEST(FireflyTrail, SpreadDrawsInKeepsOrSpreadsTheTrail) {
  // Trail particles of 2 s about a firefly of size 40 at (100, 100), born up to 3 units from it.
  enum Outcome { kDrawnIn, kKept, kSpread };
  const struct {
    unsigned int spread;
    Outcome outcome;
  } cases[] = {{0, kDrawnIn}, {50, kKept}, {100, kSpread}};
  const D3DXVECTOR3 centre(100.0f, 100.0f, 0.0f);
  for (const auto& c : cases) {
    svi_srand(4);
    SVI_ParticleTracer tracer;
    tracer.lifetime.Set(200);
    tracer.spread.Set(c.spread);
    float farthest = 0.0f;
    for (int i = 0; i < 40; ++i) {
      const D3DXVECTOR3 born = centre + D3DXVECTOR3(static_cast<float>(i % 5) - 2.0f, 2.0f, 0.0f);
      ParticleHolder particle(new RoutineParticle(born));
      tracer.InitParticle(particle, centre, 40.0f);
      RoutineParticle& p = *particle;
      EXPECT_EQ(p.random1, 0.0f);
      // Almost the whole life.
      for (int step = 0; step < 20; ++step) ASSERT_TRUE(p.Update(0.0999f));
      const D3DXVECTOR3 toCentre = p.position - centre, moved = p.position - born;
      if (c.outcome == kDrawnIn) EXPECT_NEAR(D3DXVec3Length(&toCentre), 0.0f, 0.01f);
      if (c.outcome == kKept) EXPECT_EQ(p.position, born);
      if (c.outcome == kSpread) EXPECT_LE(D3DXVec3Length(&moved), 40.0f);
      farthest = std::max(farthest, D3DXVec3Length(&moved));
    }
    if (c.outcome == kSpread) EXPECT_GT(farthest, 30.0f);
  }
}

struct FireflyFixture {
  FireflyFixture() {
    fireflies.count.value = 20;
    fireflies.motionScale.Set(25);
    fireflies.area.area.SetCentredRect(D3DXVECTOR3(200.0f, 200.0f, 0.0f), 200.0f, 200.0f);
    fireflies.engine.size.value = 20;
    fireflies.engine.colors.colours.value = {0x123456u, 0xFFFFFFu};
    fireflies.tracer.counter.rate.Set(100);  // 20 a second per firefly
    fireflies.tracer.lifetime.Set(50);
    fireflies.tracer.diameterShare.Set(100);
    fireflies.tracer.spread.Set(100);
    fireflies.SetParticleCount();
  }
  SVI_Firefly fireflies;
};

TEST(Firefly, FirefliesTakeTheFirstColourAndShedTrails) {
  FireflyFixture f;
  for (int frame = 1; frame <= 30; ++frame) f.fireflies.Advance(0.05f * static_cast<float>(frame));
  for (const ParticleHolder& p : f.fireflies.particles) EXPECT_EQ(p->color, 0x123456u);
  // 20 a second for each of 20 fireflies, each living 0.5 s: about 200 at a time.
  const std::size_t trail = f.fireflies.tracer.particles.size();
  EXPECT_GT(trail, 150u);
  EXPECT_LT(trail, 250u);
  for (const ParticleHolder& p : f.fireflies.tracer.particles) EXPECT_LE(p->age, 0.5f);
}

TEST(Firefly, TheTrailKeepsToTheParticleCap) {
  FireflyFixture f;
  f.fireflies.tracer.counter.rate.Set(5000000);  // a million a second per firefly
  f.fireflies.tracer.lifetime.Set(10000);
  for (int frame = 1; frame <= 5; ++frame) f.fireflies.Advance(0.2f * static_cast<float>(frame));
  EXPECT_EQ(f.fireflies.tracer.particles.size(), static_cast<std::size_t>(kMaxParticleBirths));
}

TEST(Firefly, ARandomTimeLineStillShowsTheFireflies) {
  FireflyFixture f;
  f.fireflies.timing.Set(kKindRandom);
  f.fireflies.Reset();
  EXPECT_EQ(f.fireflies.particles.size(), 20u);
}

TEST(Firefly, PrePassesCountEachGlowingLayer) {
  const struct {
    int trail, fly;
    std::uint32_t passes;
  } cases[] = {{0, 0, 0}, {2, 0, 1}, {1, 2, 1}, {2, 2, 2}};
  for (const auto& c : cases) {
    SVI_Firefly f;
    f.tracer.engine.glowMode.value = c.trail;
    f.engine.glowMode.value = c.fly;
    EXPECT_EQ(f.PrePassCount(), c.passes) << c.trail << " " << c.fly;
  }
}

// ---- Stored blocks ----

// The image link data (version 5) of an engine with several links, the first current.
void WriteLinks(ArchiveWriter& w, const std::vector<std::u16string>& names) {
  w.WString(names.front()).U32(static_cast<std::uint32_t>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) w.WString(names[i]).I64(static_cast<std::int64_t>(10 + i));
  w.U32(5).I32(1).I32(1).WString(names.front()).I64(10).U8(0).Float(0.0f).Float(0.0f).Float(0.0f).I32(-1);
}

// The engine block (version 11) with the given links, colours and effect.
void WriteEngineWithLinks(ArchiveWriter& w, const std::vector<std::u16string>& names, std::uint32_t colour,
                          std::int64_t effect) {
  ArchiveWriter rest;
  classic_test::EngineBlock b;
  b.colours = {colour};
  b.effectId = effect;
  classic_test::WriteEngine(rest, b, 11);
  WriteLinks(w, names);
  // The engine block after its image link data, as the shared writer lays it out.
  ArchiveWriter links;
  classic_test::WriteImageLinkData(links, b);
  const std::vector<std::uint8_t>& all = rest.Bytes();
  w.Raw(std::vector<std::uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(links.Bytes().size()), all.end()));
}

void WriteBrownLevel(ArchiveWriter& w, const std::vector<std::u16string>& links, std::uint32_t colour) {
  w.Class(u"SVI_BrownAnimation", 1).U32(30).U32(50).U32(100).U32(40);
  for (float v : {0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 200.0f, 0.0f, 0.0f, 200.0f, 100.0f, 0.0f}) w.Float(v);
  w.Class(u"SVI_ParticleSystemCtrl", 5).I32(11).WString(u"");
  WriteEngineWithLinks(w, links, colour, 185);
  w.U32(100);
  classic_test::WriteDescriptionBase(w);
}

TEST(BrownianBlocks, EveryFieldInOrder) {
  ArchiveWriter w;
  WriteBrownLevel(w, {u"dot.png"}, 0xFFFFFF);
  std::unique_ptr<SVI_BrownAnimation> read = ReadClassic<SVI_BrownAnimation>(w);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->count.value, 30u);
  EXPECT_FLOAT_EQ(read->motionScale.scaled, 2.0f);
  EXPECT_FLOAT_EQ(read->changeRate.scaled, 2.1f);
  EXPECT_FLOAT_EQ(read->steeringTime.scaled, 0.82f);
  EXPECT_EQ(read->area.area.corners[3].value, D3DXVECTOR3(200.0f, 100.0f, 0.0f));
}

TEST(FireflyBlocks, CurrentTracerAndTheOldestFormsMigrated) {
  {
    // Version 2 with a tracer of version 4: the tracer engine block is its own.
    ArchiveWriter w;
    w.Class(u"SVI_Firefly", 2).I32(4).I32(11).WString(u"");
    WriteEngineWithLinks(w, {u"trail.png"}, 0x00FF00, 185);
    w.U32(50).U32(80).U32(60).U32(100);
    WriteBrownLevel(w, {u"fly.png"}, 0x0000FF);
    std::unique_ptr<SVI_Firefly> read = ReadClassic<SVI_Firefly>(w);
    ASSERT_NE(read, nullptr);
    const SVI_ParticleTracer& t = read->tracer;
    EXPECT_FLOAT_EQ(t.counter.rate.scaled, 10.0f);
    EXPECT_FLOAT_EQ(t.lifetime.scaled, 0.8f);
    EXPECT_FLOAT_EQ(t.diameterShare.scaled, 0.6f);
    EXPECT_FLOAT_EQ(t.spread.scaled, 1.0f);
    EXPECT_EQ(t.engine.image.value.links.front().name, u"trail.png");
    EXPECT_EQ(t.engine.flags.value & kEngineMotion, 0u);
    EXPECT_EQ(read->engine.image.value.links.front().name, u"fly.png");
    EXPECT_EQ(read->count.value, 30u);
  }
  {
    // Version 1 with a tracer of version 1: one engine held the trail image first, the firefly image second.
    ArchiveWriter w;
    w.Class(u"SVI_Firefly", 1).I32(1).U32(50).U32(80).U32(24).U32(60).U32(0).I32(0);
    WriteBrownLevel(w, {u"trail.png", u"fly.png"}, 0x00FF00);
    std::unique_ptr<SVI_Firefly> read = ReadClassic<SVI_Firefly>(w);
    ASSERT_NE(read, nullptr);
    const ClassicParticleEngine& t = read->tracer.engine;
    ASSERT_EQ(t.image.value.links.size(), 1u);
    EXPECT_EQ(t.image.value.links.front().name, u"trail.png");
    ASSERT_EQ(read->engine.image.value.links.size(), 1u);
    EXPECT_EQ(read->engine.image.value.links.front().name, u"fly.png");
    EXPECT_EQ(t.colors.colours.value.front(), 0x00FF00u);
    EXPECT_EQ(t.effectFile.id, 185);
    EXPECT_EQ(t.size.value, 24u);
    EXPECT_EQ(t.flags.value & kEngineMotion, kEngineMotion);
    EXPECT_EQ(t.sizeEnvelope.p[0].value, 0u);
    EXPECT_EQ(t.sizeEnvelope.p[1].value, 0u);
    EXPECT_EQ(t.opacityEnvelope.p[0].value, 10u);
    EXPECT_EQ(t.opacityEnvelope.p[1].value, 0u);
    EXPECT_FLOAT_EQ(read->tracer.spread.scaled, -1.0f);
  }
}

}  // namespace
