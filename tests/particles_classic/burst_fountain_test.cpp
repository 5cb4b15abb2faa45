// Bursts and fountains: how many particles they throw, where and how fast, and their stored blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "object_model/archive/registry.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/burst_fountain.h"
#include "particles/classic/particle_classic.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "tests/support/archive_writer.h"
#include "tools/project_writer.h"

namespace {

constexpr float kDegrees = 180.0f / 3.14159265f;

SVI_Timing& LineOf(SVI_ParticleSystemCtrl& system) {
  SVI_Timing* line = system.CurrentTimeLine();
  EXPECT_NE(line, nullptr);
  return *line;
}

TEST(BurstSystem, ThrowsItsCountInProportionToThePresence) {
  SVI_BurstPtclSys burst;
  burst.count.value = 10;
  burst.particleSpeed.Set(50, nullptr);
  burst.range.value = 400;
  SVI_Timing& line = LineOf(burst);
  // A fade-in: the presence grows, the burst releases its particles in proportion.
  const struct {
    float presence;
    std::size_t total;
  } steps[] = {{0.05f, 0}, {0.1f, 1}, {0.3f, 3}, {0.5f, 5}, {1.0f, 10}, {1.0f, 10}};
  for (const auto& step : steps) {
    line.presence = step.presence;
    burst.EmitParticles(0.1f);
    EXPECT_EQ(burst.particles.size(), step.total) << step.presence;
  }
  EXPECT_EQ(burst.emittedCount, 10);
  // Hidden, it throws nothing and forgets; shown again, it throws its count anew.
  line.state = kStateHidden;
  line.presence = 0.0f;
  burst.EmitParticles(0.1f);
  EXPECT_EQ(burst.emittedCount, 0);
  line.state = kStateShown;
  line.presence = 1.0f;
  burst.EmitParticles(0.1f);
  EXPECT_EQ(burst.particles.size(), 20u);
  burst.Reset();
  EXPECT_TRUE(burst.particles.empty());
  EXPECT_EQ(burst.emittedCount, 0);
}

TEST(BurstSystem, ParticlesLiveForRangeOverSpeedAndFlyAtTheSpeed) {
  // Range 400 at speed value 50 (200 pixels a second): 2 s. Spread 0 and radius 0 at 90 degrees: straight up.
  SVI_BurstPtclSys burst;
  burst.count.value = 3;
  burst.particleSpeed.Set(50, nullptr);
  burst.range.value = 400;
  burst.sector.Set(90, nullptr);
  burst.emitter.position.value = D3DXVECTOR3(100.0f, 100.0f, 0.0f);
  LineOf(burst).presence = 1.0f;
  ASSERT_EQ(burst.EmitParticles(0.0f), 3u);
  for (const ParticleHolder& holder : burst.particles) {
    const RoutineParticle& p = *holder;
    EXPECT_FLOAT_EQ(p.LifeSpan(), 2.0f);
    EXPECT_NEAR(p.velocity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.velocity.y, -200.0f, 1e-3f);
    EXPECT_FLOAT_EQ(p.position.x, 100.0f);
    EXPECT_FLOAT_EQ(p.random1, 0.0f);
  }
  // After 2 s of flight the particle is 400 pixels up, and the next step ends it.
  RoutineParticle& first = *burst.particles.front();
  EXPECT_TRUE(first.Update(1.0f));
  EXPECT_TRUE(first.Update(1.0f));
  EXPECT_NEAR(first.position.y, 100.0f - 400.0f, 0.01f);
  EXPECT_FALSE(first.Update(0.01f));
}

TEST(BurstSystem, FocusModeAimsEveryParticleThroughOneFocusPoint) {
  // Spread 90, radius 100 along +x: the focus lies k = 100 / sin 45 = 141.42 along the axis.
  std::srand(7);
  SVI_BurstPtclSys burst;
  burst.count.value = 200;
  burst.particleSpeed.Set(25, nullptr);
  burst.range.value = 100;
  burst.sector.Set(0, nullptr);
  burst.sector.spread.value = 90;
  burst.focusMode.value = 1;
  burst.radius.value = 100;
  LineOf(burst).presence = 1.0f;
  ASSERT_EQ(burst.EmitParticles(0.0f), 200u);
  float widest = 0.0f;
  for (const ParticleHolder& holder : burst.particles) {
    const RoutineParticle& p = *holder;
    EXPECT_NEAR(std::hypot(p.velocity.x, p.velocity.y), 100.0f, 1e-3f);
    EXPECT_LE(std::hypot(p.position.x, p.position.y), 100.0f + 1e-3f);
    if (std::fabs(p.velocity.y) < 1e-3f) continue;
    // Where the particle's line crosses the axis.
    const float x = p.position.x - p.velocity.x * p.position.y / p.velocity.y;
    EXPECT_NEAR(x, 141.42f, 0.02f);
    widest = std::max(widest, std::atan2(std::fabs(p.velocity.y), p.velocity.x) * kDegrees);
  }
  // A start 100 units off the axis at right angles flies atan(100 / 141.42) = 35.26 degrees off it; none
  // flies more than 45.
  EXPECT_LE(widest, 45.0f);
  EXPECT_GT(widest, 30.0f);
  EXPECT_NEAR(std::atan(100.0f / 141.42f) * kDegrees, 35.26f, 0.01f);
}

TEST(FountainSystem, EmitsTheRateScaledByThePresence) {
  // Rate value 100 (20 a second) at presence 0.5: 10 a second, in steps of 0.1 s.
  SVI_FontainPtclSys fountain;
  fountain.particleSpeed.Set(10, nullptr);
  fountain.range.value = 1000;
  LineOf(fountain).presence = 0.5f;
  std::size_t total = 0;
  for (int i = 0; i < 10; ++i) total += fountain.EmitParticles(0.1f);
  EXPECT_EQ(total, 10u);
  EXPECT_EQ(fountain.particles.size(), 10u);
  LineOf(fountain).presence = 0.0f;
  EXPECT_EQ(fountain.EmitParticles(1.0f), 0u);
}

TEST(FountainSystem, BirthsBeyondOneLayerOfQuadsAreDropped) {
  SVI_BurstPtclSys burst;
  burst.count.value = 20000;
  burst.particleSpeed.Set(10, nullptr);
  burst.range.value = 100;
  LineOf(burst).presence = 1.0f;
  EXPECT_EQ(burst.EmitParticles(0.1f), kMaxLayerQuads);
  EXPECT_EQ(burst.particles.size(), kMaxLayerQuads);
  EXPECT_EQ(burst.EmitParticles(0.1f), 0u);
}

// ---- Stored blocks ----

// The oldest description level (version 1): the engine inline without gravity or envelopes, so the values
// the burst level gives them stay.
void WriteLegacySystemLevel(ArchiveWriter& w) {
  w.Class(u"SVI_ParticleSystemCtrl", 1).U32(1).WString(u"dot.bmp").I64(3).I32(-1);
  w.WString(u"assetpack.dll").I64(185).U32(100).U32(8).U32(0xFFFFFF).U32(0);
  w.Class(u"DS_ABObj_Constructor", 1).WString(u"system");
}

std::unique_ptr<SVI_BurstPtclSys> ReadSystem(const ArchiveWriter& w) {
  RegisterClassicParticleReaders();
  MemoryArchive in(w);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  auto* system = dynamic_cast<SVI_BurstPtclSys*>(object.get());
  if (system != nullptr) object.release();
  return std::unique_ptr<SVI_BurstPtclSys>(system);
}

TEST(BurstBlocks, CurrentFormsOfBurstAndFountain) {
  ClassicSystemSpec settings;
  settings.kind = ClassicSystemKind::kFountain;
  settings.x = 12.5f;
  settings.y = 40.0f;
  settings.count = 7;
  settings.speed = 50;
  settings.range = 400;
  settings.direction = 90;
  settings.spread = 30;
  settings.focusMode = 1;
  settings.radius = 25;
  settings.rate = 250;
  settings.imageName = u"dot.bmp";
  settings.imageId = 3;
  ArchiveWriter w;
  WriteClassicSystem(w, settings);
  std::unique_ptr<SVI_BurstPtclSys> read = ReadSystem(w);
  auto* fountain = dynamic_cast<SVI_FontainPtclSys*>(read.get());
  ASSERT_NE(fountain, nullptr);
  EXPECT_FLOAT_EQ(fountain->counter.rate.scaled, 50.0f);
  EXPECT_EQ(fountain->emitter.position.value, D3DXVECTOR3(12.5f, 40.0f, 0.0f));
  EXPECT_EQ(fountain->count.value, 7u);
  EXPECT_FLOAT_EQ(fountain->particleSpeed.scaled, 200.0f);
  EXPECT_EQ(fountain->range.value, 400u);
  EXPECT_EQ(fountain->sector.value, 90u);
  EXPECT_NEAR(fountain->sector.direction.y, 1.0f, 1e-6f);
  EXPECT_EQ(fountain->sector.spread.value, 30u);
  EXPECT_EQ(fountain->focusMode.value, 1);
  EXPECT_EQ(fountain->radius.value, 25u);
  EXPECT_EQ(fountain->engine.effectFile.id, 185);
  // A copy keeps every field.
  std::unique_ptr<SVI_ParticleSystemCtrl> copy(fountain->Clone());
  auto* copied = dynamic_cast<SVI_FontainPtclSys*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->radius.value, 25u);
  EXPECT_FLOAT_EQ(copied->counter.rate.scaled, 50.0f);
  EXPECT_FLOAT_EQ(copied->particleSpeed.scaled, 200.0f);
}

TEST(BurstBlocks, OlderFormsBringGravityAndTheirEnvelopes) {
  // Burst version 1: gravity 3 upwards, no focus mode or radius; the old envelopes.
  ArchiveWriter burst;
  burst.Class(u"SVI_BurstPtclSys", 1).Float(1.0f).Float(2.0f).Float(0.0f).U32(5).U32(10).U32(100).I32(0).U32(45).U32(20);
  burst.U32(3).I32(1);
  WriteLegacySystemLevel(burst);
  std::unique_ptr<SVI_BurstPtclSys> b = ReadSystem(burst);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->count.value, 5u);
  EXPECT_EQ(b->engine.flags.value & kEngineMotion, kEngineMotion);
  EXPECT_EQ(b->engine.gravityDirection.value, 2);
  EXPECT_FLOAT_EQ(b->engine.gravity.scaled, 15.0f);
  EXPECT_EQ(b->focusMode.value, 0);
  EXPECT_EQ(b->engine.sizeEnvelope.p[0].value, 0u);
  EXPECT_EQ(b->engine.sizeEnvelope.p[1].value, 100u);
  EXPECT_EQ(b->engine.opacityEnvelope.p[0].value, 10u);
  EXPECT_EQ(b->engine.opacityEnvelope.p[1].value, 60u);

  // Fountain version 1: the throw inline, gravity down, no count, focus mode or radius.
  ArchiveWriter fountain;
  fountain.Class(u"SVI_FontainPtclSys", 1).U32(150).Float(5.0f).Float(6.0f).Float(0.0f).U32(20).U32(300).I32(0);
  fountain.U32(270).U32(10).U32(2).I32(0);
  WriteLegacySystemLevel(fountain);
  std::unique_ptr<SVI_BurstPtclSys> f = ReadSystem(fountain);
  auto* read = dynamic_cast<SVI_FontainPtclSys*>(f.get());
  ASSERT_NE(read, nullptr);
  EXPECT_FLOAT_EQ(read->counter.rate.scaled, 30.0f);
  EXPECT_EQ(read->emitter.position.value, D3DXVECTOR3(5.0f, 6.0f, 0.0f));
  EXPECT_FLOAT_EQ(read->particleSpeed.scaled, 80.0f);
  EXPECT_EQ(read->range.value, 300u);
  EXPECT_EQ(read->sector.value, 270u);
  EXPECT_EQ(read->count.value, 0u);
  EXPECT_EQ(read->radius.value, 0u);
  EXPECT_EQ(read->engine.gravityDirection.value, 1);
  EXPECT_EQ(read->engine.opacityEnvelope.p[1].value, 60u);
}

}  // namespace
