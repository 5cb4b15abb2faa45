// Splashes, sprays and streams: where their particles start, where they fly, and their stored blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "particles/classic/routines.h"
#include "particles/classic/splash_stream.h"
#include "platform/base/random.h"
#include "player/render/render_context.h"
#include "tests/particles_classic/engine_blocks.h"
#include "tests/particles_classic/read_system.h"

namespace {

using classic_test::CanvasAngle;
using classic_test::LineOf;
using classic_test::ReadClassic;

TEST(SplashSystem, HeadingSpreadIsAHalfWidthWhateverTheStart) {
  svi_srand(3);
  SVI_SplashPtclSys splash;
  splash.area.area.SetCentredRect(D3DXVECTOR3(100.0f, 100.0f, 0.0f), 200.0f, 100.0f);
  splash.count.value = 400;
  splash.life.Set(100, nullptr);
  splash.particleSpeed.Set(50, nullptr);
  splash.heading.Set(30, nullptr);
  LineOf(splash).presence = 1.0f;
  // Spread 0: every particle flies along the heading.
  ASSERT_EQ(splash.EmitParticles(0.1f), 400u);
  for (const ParticleHolder& p : splash.particles) {
    EXPECT_NEAR(p->velocity.x, 50.0f * std::cos(30.0f * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_NEAR(p->velocity.y, -25.0f, 1e-3f);
    EXPECT_FLOAT_EQ(p->LifeSpan(), 1.0f);
    EXPECT_GE(p->position.x, 0.0f);
    EXPECT_LE(p->position.x, 200.0f);
  }
  // Spread 180: every direction; the thrown count is kept until the object is hidden.
  EXPECT_EQ(splash.EmitParticles(0.1f), 0u);
  splash.Reset();
  splash.heading.spread.value = 180;
  ASSERT_EQ(splash.EmitParticles(0.1f), 400u);
  int quadrants[4] = {};
  for (const ParticleHolder& p : splash.particles) ++quadrants[static_cast<int>(CanvasAngle(p->velocity) / 90.0f) % 4];
  for (int q : quadrants) EXPECT_GT(q, 50);
}

TEST(SplashSystem, StartsAtTheSpotOrInTheArea) {
  SVI_SplashPtclSys splash;
  splash.count.value = 20;
  splash.life.Set(100, nullptr);
  LineOf(splash).presence = 1.0f;
  // Corners 1 and 4 coincide: every particle starts there, at z 0.
  for (auto& corner : splash.area.area.corners) corner.value = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  splash.area.area.corners[0].value = D3DXVECTOR3(40.0f, 60.0f, 5.0f);
  splash.area.area.corners[3].value = D3DXVECTOR3(40.0f, 60.0f, 5.0f);
  ASSERT_EQ(splash.EmitParticles(0.0f), 20u);
  for (const ParticleHolder& p : splash.particles) EXPECT_EQ(p->position, D3DXVECTOR3(40.0f, 60.0f, 0.0f));
  // The spot: within its radius, inside its sector (direction 90 +- 45, up the canvas).
  splash.Reset();
  splash.useSpot.value = 1;
  splash.spot.position.value = D3DXVECTOR3(300.0f, 300.0f, 0.0f);
  splash.spot.radius.value = 50;
  splash.spot.sector.Set(90, nullptr);
  splash.spot.sector.spread.value = 90;
  ASSERT_EQ(splash.EmitParticles(0.0f), 20u);
  for (const ParticleHolder& p : splash.particles) {
    const D3DXVECTOR3 d = p->position - splash.spot.position.value;
    EXPECT_LE(std::hypot(d.x, d.y), 50.0f + 1e-3f);
    if (std::hypot(d.x, d.y) > 1e-3f) EXPECT_NEAR(CanvasAngle(d), 90.0f, 45.0f + 1e-2f);
  }
}

TEST(SplashSystem, UnplacedBindingCoversTheCanvas) {
  RenderContext context;
  context.imageWidth = 800;
  context.imageHeight = 600;
  RenderContext::SetCurrent(&context);
  SVI_SprayPtclSys spray;
  spray.idValid = 0;
  spray.BindMech(nullptr);
  RenderContext::SetCurrent(nullptr);
  EXPECT_EQ(spray.area.area.corners[0].value, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(spray.area.area.corners[3].value, D3DXVECTOR3(800.0f, 600.0f, 0.0f));
  EXPECT_EQ(spray.spot.position.value, D3DXVECTOR3(400.0f, 300.0f, 0.0f));
  EXPECT_EQ(spray.spot.radius.value, 400u);
  EXPECT_EQ(spray.spot.sector.spread.value, 90u);
  EXPECT_NE(spray.engine.flags.value & kEngineOscillations, 0u);
}

TEST(StreamSystem, FlowsAcrossTheQuadAtAJitteredSpeed) {
  svi_srand(11);
  DS_StreamPtclSys stream;
  stream.quad.SetCentredRect(D3DXVECTOR3(400.0f, 300.0f, 0.0f), 640.0f, 480.0f);
  stream.life.Set(500, nullptr);
  stream.counter.rate.Set(5000, nullptr);  // 1,000 a second
  stream.streamSpeed.Set(100, nullptr);
  stream.streamSpeed.jitter.Set(25, nullptr);
  LineOf(stream).presence = 1.0f;
  // Births are appended and advanced by the stream itself.
  EXPECT_EQ(stream.EmitParticles(0.5f), 0u);
  ASSERT_EQ(stream.particles.size(), 500u);
  float slowest = 1e9f, fastest = 0.0f;
  for (const ParticleHolder& p : stream.particles) {
    // Aim jitter 0: straight down from the top edge.
    EXPECT_NEAR(p->velocity.x, 0.0f, 1e-3f);
    EXPECT_GT(p->velocity.y, 0.0f);
    EXPECT_GE(p->position.y, 60.0f);
    const float s = p->velocity.y;
    slowest = std::min(slowest, s);
    fastest = std::max(fastest, s);
  }
  EXPECT_GE(slowest, 150.0f - 1e-3f);
  EXPECT_LE(fastest, 200.0f + 1e-3f);
  EXPECT_LT(slowest, 155.0f);
  EXPECT_GT(fastest, 195.0f);
  // The first birth starts on the edge itself; the later ones have moved on by their share of the step.
  EXPECT_FLOAT_EQ(stream.particles.front()->position.y, 60.0f);
  EXPECT_GT(stream.particles.back()->position.y, 60.0f + 70.0f);
}

// ---- Stored blocks ----

void WriteSplashHead(ArchiveWriter& w) {
  for (int i = 0; i < 4; ++i) w.Float(10.0f * i).Float(20.0f * i).Float(0.0f);
  w.Float(5.0f).Float(6.0f).Float(0.0f).U32(70).U32(45).U32(30).I32(1).U32(12);
}

TEST(SplashBlocks, CurrentSplashAndSprayAndTheirCopies) {
  ArchiveWriter w;
  w.Class(u"SVI_SprayPtclSys", 2).U32(250).Class(u"SVI_SplashPtclSys", 2);
  WriteSplashHead(w);
  w.U32(150).U32(270).U32(20).U32(80);
  classic_test::WriteSystemBlock(w, classic_test::EngineBlock{});
  std::unique_ptr<SVI_SprayPtclSys> spray = ReadClassic<SVI_SprayPtclSys>(w);
  ASSERT_NE(spray, nullptr);
  std::unique_ptr<SVI_ParticleSystemCtrl> copy(spray->Clone());
  auto* read = dynamic_cast<SVI_SprayPtclSys*>(copy.get());
  ASSERT_NE(read, nullptr);
  EXPECT_FLOAT_EQ(read->counter.rate.scaled, 50.0f);
  EXPECT_EQ(read->area.area.corners[3].value, D3DXVECTOR3(30.0f, 60.0f, 0.0f));
  EXPECT_EQ(read->spot.position.value, D3DXVECTOR3(5.0f, 6.0f, 0.0f));
  EXPECT_EQ(read->spot.radius.value, 70u);
  EXPECT_NEAR(read->spot.sector.direction.x, std::cos(45.0f * 3.14159265f / 180.0f), 1e-6f);
  EXPECT_EQ(read->spot.sector.spread.value, 30u);
  EXPECT_EQ(read->useSpot.value, 1);
  EXPECT_EQ(read->count.value, 12u);
  EXPECT_FLOAT_EQ(read->life.scaled, 1.5f);
  EXPECT_NEAR(read->heading.direction.y, -1.0f, 1e-6f);
  EXPECT_EQ(read->heading.spread.value, 20u);
  EXPECT_FLOAT_EQ(read->particleSpeed.scaled, 80.0f);
}

// The old timing: life t1 + t2 + t3, and the envelope the flag picks shaped by the times; three times of 0
// leave a life of 0 and both envelopes whole.
TEST(SplashBlocks, OldTimingShapesTheLifeAndOneEnvelope) {
  const struct {
    bool spray;
    std::uint32_t t1, t2, t3;
    std::int32_t flag;
    float life;
    std::uint32_t size[2], opacity[2];
  } cases[] = {
      {false, 50, 100, 50, 0, 2.0f, {0, 100}, {25, 75}},
      {false, 50, 100, 50, 1, 2.0f, {25, 75}, {0, 100}},
      {true, 10, 20, 70, 0, 1.0f, {0, 100}, {10, 30}},
      {false, 0, 0, 0, 0, 0.0f, {0, 100}, {0, 100}},
      {true, 0, 0, 0, 1, 0.0f, {0, 100}, {0, 100}},
  };
  for (const auto& c : cases) {
    ArchiveWriter w;
    if (c.spray) {
      w.Class(u"SVI_SprayPtclSys", 1).U32(100);
      for (int i = 0; i < 4; ++i) w.Float(1.0f).Float(2.0f).Float(0.0f);
    } else {
      w.Class(u"SVI_SplashPtclSys", 1);
      WriteSplashHead(w);
    }
    w.U32(35).I32(-1).U32(c.t1).U32(c.t2).U32(c.t3).I32(c.flag);
    // An engine level that carries no envelopes, so that the old timing's stay.
    w.Class(u"SVI_ParticleSystemCtrl", 1).U32(1).WString(u"dot.bmp").I64(3).I32(-1);
    w.WString(u"assetpack.dll").I64(185).U32(100).U32(8).U32(0xFFFFFF).U32(0);
    classic_test::WriteDescriptionBase(w);
    std::unique_ptr<SVI_SplashPtclSys> s = ReadClassic<SVI_SplashPtclSys>(w);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->life.scaled, c.life) << c.t1;
    EXPECT_EQ(s->engine.sizeEnvelope.p[0].value, c.size[0]) << c.t1;
    EXPECT_EQ(s->engine.sizeEnvelope.p[1].value, c.size[1]) << c.t1;
    EXPECT_EQ(s->engine.opacityEnvelope.p[0].value, c.opacity[0]) << c.t1;
    EXPECT_EQ(s->engine.opacityEnvelope.p[1].value, c.opacity[1]) << c.t1;
    EXPECT_FLOAT_EQ(s->engine.sizeJitter.scaled, 0.35f);
    EXPECT_EQ(s->heading.spread.value, 360u);
    EXPECT_EQ(s->particleSpeed.value, 0u);
    EXPECT_EQ(s->count.value, c.spray ? 0u : 12u);
  }
}

TEST(StreamBlocks, TheSecondSpeedPairStays) {
  ArchiveWriter w;
  w.Class(u"DS_StreamPtclSys", 1).U32(300);
  for (int i = 0; i < 4; ++i) w.Float(1.0f * i).Float(2.0f * i).Float(0.0f);
  w.U32(250).U32(40).U32(10).U32(100).U32(25).U32(50);
  classic_test::WriteSystemBlock(w, classic_test::EngineBlock{});
  std::unique_ptr<DS_StreamPtclSys> stream = ReadClassic<DS_StreamPtclSys>(w);
  ASSERT_NE(stream, nullptr);
  std::unique_ptr<SVI_ParticleSystemCtrl> copy(stream->Clone());
  auto* read = dynamic_cast<DS_StreamPtclSys*>(copy.get());
  ASSERT_NE(read, nullptr);
  EXPECT_FLOAT_EQ(read->counter.rate.scaled, 60.0f);
  EXPECT_EQ(read->quad.corners[2].value, D3DXVECTOR3(2.0f, 4.0f, 0.0f));
  EXPECT_FLOAT_EQ(read->life.scaled, 2.5f);
  EXPECT_FLOAT_EQ(read->streamSpeed.scaled, 200.0f);
  EXPECT_FLOAT_EQ(read->streamSpeed.jitter.scaled, 0.75f);
  EXPECT_FLOAT_EQ(read->aimJitter.scaled, 0.1f);
}

}  // namespace
