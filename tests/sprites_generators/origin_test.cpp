// Generators at an origin: the origin generator's records (emission by rate and presence, ageing, reuse) and
// the firework (its block, bursts per appearance, continuous sparks, trails and quads).
#include <gtest/gtest.h>

#include <cmath>

#include "object_model/timing/timing.h"
#include "tests/player/render_fixture.h"
#include "tests/sprites_generators/read_generator.h"

using sprites_test::ReadGenerator;

namespace {

SpriteGeneratorSpec Firework() {
  SpriteGeneratorSpec s;
  s.kind = SpriteGeneratorKind::kFirework;
  s.images = {{u"a.png", 1}};
  s.origin = {100.0f, 80.0f, 0.0f};
  s.sparkCount = 10;
  s.launchSpeed = 25;  // 100 a second
  return s;
}

std::unique_ptr<DS_FireworkSimple> Live(const SpriteGeneratorSpec& s) {
  auto read = ReadGenerator<DS_FireworkSimple>(s);
  if (read == nullptr) return nullptr;
  auto live = std::unique_ptr<DS_FireworkSimple>(static_cast<DS_FireworkSimple*>(read->Clone()));
  live->emitters.clear();
  return live;
}

float LifeRate(const SpriteParticle& p) {
  auto* life = dynamic_cast<PLifeConst*>(p.processes.front().get());
  return life != nullptr ? life->rate : -1.0f;
}

class OriginRuntime : public render_test::RenderDeviceTest {};

}  // namespace

TEST(FireworkBlock, ReadsEveryLevelInBothOriginVersions) {
  for (const std::int32_t version : {1, 2}) {
    SpriteGeneratorSpec s = Firework();
    s.originVersion = version;
    s.spriteSize = 9;
    s.glowFactor = 50;
    s.recordLife = 75;
    s.recordRate = 12;
    s.recordSize = 30;
    s.sectorDirection = 45;
    s.sectorSpread = 10;
    s.clockSpeed = 100;
    s.rate = 0;
    auto live = Live(s);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->sparkCount.value, 10u);
    EXPECT_EQ(live->spriteSize.value, 9u);
    EXPECT_FLOAT_EQ(live->launchSpeed.scaled, 100.0f);
    EXPECT_FLOAT_EQ(live->glowFactor.scaled, 3.0f);
    EXPECT_FLOAT_EQ(live->gravity.scaled, 0.0f);
    EXPECT_FLOAT_EQ(live->recordLife.scaled, 3.0f);
    EXPECT_EQ(live->recordRate.value, 12u);
    EXPECT_EQ(live->recordSize.value, 30u);
    EXPECT_EQ(live->sector.value, 45u);
    EXPECT_EQ(live->sector.spread.value, version >= 2 ? 10u : 0u);
    EXPECT_FLOAT_EQ(live->clockSpeed.scaled, 2.0f);
    EXPECT_EQ(live->origin.value, D3DXVECTOR3(100.0f, 80.0f, 0.0f));
    // A trail rate of 0 still drops a sprite a second.
    EXPECT_FLOAT_EQ(live->rate.scaled, 1.0f);
  }
}

TEST(FireworkBlock, TruncatedBlocksReadWithoutHarm) {
  SpriteGeneratorSpec s = Firework();
  s.sparkCount = 1111, s.spriteSize = 2222, s.launchSpeed = 3333, s.glowFactor = 4444;
  s.recordLife = 5555, s.recordSize = 6666, s.sectorSpread = 7777, s.clockSpeed = 8888;
  s.origin = {100.5f, 80.25f, 3.125f};
  sprites_test::MarkTexturedLevels(s);
  const std::vector<std::uint8_t> bytes = SpriteGeneratorBytes(s);
  using test_support::EndOfValue;
  using Field = test_support::CutField<DS_FireworkSimple>;
  using F = const DS_FireworkSimple&;
  std::vector<Field> fields = {
      {"spark count", EndOfValue(bytes, 1111u), [](F f) { return f.sparkCount.value; }, 1111},
      {"sprite size", EndOfValue(bytes, 2222u), [](F f) { return f.spriteSize.value; }, 2222},
      {"launch speed", EndOfValue(bytes, 3333u), [](F f) { return f.launchSpeed.value; }, 3333},
      {"glow factor", EndOfValue(bytes, 4444u), [](F f) { return f.glowFactor.value; }, 4444},
      {"record life", EndOfValue(bytes, 5555u), [](F f) { return f.recordLife.value; }, 5555},
      {"record size", EndOfValue(bytes, 6666u), [](F f) { return f.recordSize.value; }, 6666},
      {"sector spread", EndOfValue(bytes, 7777u), [](F f) { return f.sector.spread.value; }, 7777},
      {"clock speed", EndOfValue(bytes, 8888u), [](F f) { return f.clockSpeed.value; }, 8888},
      {"origin x", EndOfValue(bytes, 100.5f), [](F f) { return f.origin.value.x; }, 100.5},
      {"origin z", EndOfValue(bytes, 3.125f), [](F f) { return f.origin.value.z; }, 3.125},
  };
  sprites_test::ExpectCutsKeepWhatWasRead(bytes, std::move(fields));
}

TEST(FireworkLaunch, OneBurstEachTimeTheRandomTimeLineComesIntoView) {
  SpriteGeneratorSpec s = Firework();
  s.hidden = 1.0f;
  s.fade = 0.5f;
  s.shown = 2.0f;
  auto live = Live(s);
  ASSERT_NE(live, nullptr);
  SVI_Timing* line = live->CurrentTimeLine();
  ASSERT_NE(line, nullptr);
  int bursts = 0;
  bool wasHidden = false, hiddenAtFirst = false;
  std::size_t before = 0;
  for (int frame = 0; frame <= 400; ++frame) {
    const float t = static_cast<float>(frame) * 0.05f;
    line->Advance(t);
    if (frame == 0) hiddenAtFirst = line->GetState() == kStateHidden;
    live->LaunchSparks(t);
    const std::size_t now = live->emitters.size();
    if (now > before) {
      ++bursts;
      EXPECT_EQ(now - before, 10u);
      EXPECT_TRUE(wasHidden || (frame == 0 && !hiddenAtFirst)) << "a burst without an appearance at " << t;
      // Sparks live the appearance: fade in, show and fade out.
      EXPECT_NEAR(LifeRate(live->emitters.back()), 1.0f / 3.0f, 1e-5f);
      EXPECT_EQ(live->emitters.back().position, D3DXVECTOR3(100.0f, 80.0f, 0.0f));
    }
    wasHidden = line->GetState() == kStateHidden;
    before = now;
  }
  // 20 s of a 4-second cycle (1 s hidden, 3 s in view).
  EXPECT_GE(bursts, 4);
  EXPECT_LE(bursts, 5);
}

TEST(FireworkLaunch, HiddenAtTheFirstUpdateFiresWhenItShows) {
  auto live = Live(Firework());
  ASSERT_NE(live, nullptr);
  live->timing.Set(1);  // random
  SVI_Timing* line = live->CurrentTimeLine();
  ASSERT_NE(line, nullptr);
  line->state = kStateHidden;
  live->LaunchSparks(0.0f);
  live->LaunchSparks(0.1f);
  EXPECT_TRUE(live->emitters.empty());
  line->state = kStateFadingIn;
  live->LaunchSparks(0.2f);
  EXPECT_EQ(live->emitters.size(), 10u);
  live->LaunchSparks(0.3f);
  EXPECT_EQ(live->emitters.size(), 10u);
}

TEST(FireworkLaunch, ContinuousCountFourLaunchesASparkEveryEighthOfASecond) {
  SpriteGeneratorSpec s = Firework();
  s.sparkCount = 4;
  auto live = Live(s);
  ASSERT_NE(live, nullptr);
  struct Step {
    float t;
    std::size_t sparks;
  };
  for (const Step st : {Step{0.01f, 1}, Step{0.1f, 1}, Step{0.14f, 2}, Step{0.2f, 2}, Step{0.27f, 3}, Step{0.4f, 4}}) {
    live->LaunchSparks(st.t);
    EXPECT_EQ(live->emitters.size(), st.sparks) << st.t;
  }
  // Half a second of flight, in a straight line at the launch speed.
  SpriteParticle spark = live->emitters.front();
  EXPECT_FLOAT_EQ(LifeRate(spark), 2.0f);
  spark.RunProcesses(0.2f);
  spark.RunProcesses(0.2f);
  const D3DXVECTOR3 moved = spark.position - D3DXVECTOR3(100.0f, 80.0f, 0.0f);
  EXPECT_NEAR(D3DXVec3Length(&moved), 40.0f, 1e-3f);
  EXPECT_FALSE(spark.RunProcesses(0.2f));

  // A count of 0 launches one spark and never another.
  live->sparkCount.value = 0;
  live->emitters.clear();
  live->nextLaunch = 0.0f;
  for (float t = 1.0f; t < 3.0f; t += 0.1f) live->LaunchSparks(t);
  EXPECT_EQ(live->emitters.size(), 1u);
}

TEST(FireworkTrails, FadeAndGrowOverTheirLife) {
  SpriteGeneratorSpec s = Firework();
  s.lifetime = 200;  // 2 s
  s.size = 10;       // grows by 1 over the life
  auto live = Live(s);
  ASSERT_NE(live, nullptr);
  SpriteParticle trail(D3DXVECTOR3(0, 0, 0));
  live->AddDefaultProcesses(trail, trail);
  EXPECT_FLOAT_EQ(trail.a[SpriteParticle::kOpacity], 1.0f);
  EXPECT_TRUE(trail.RunProcesses(1.0f));
  EXPECT_NEAR(trail.a[SpriteParticle::kOpacity], 0.5f, 1e-5f);
  EXPECT_NEAR(trail.a[SpriteParticle::kSize], 1.5f, 1e-5f);
  EXPECT_FALSE(trail.RunProcesses(1.0f));
}

TEST(OriginRecords, NoRecordWhilePresenceIsZeroAndNonePiledUpAfter) {
  SpriteGeneratorSpec s = Firework();
  s.recordRate = 10;
  s.recordLife = 25;  // 1 s
  auto live = Live(s);
  ASSERT_NE(live, nullptr);
  live->timing.Set(1);
  SVI_Timing* line = live->CurrentTimeLine();
  ASSERT_NE(line, nullptr);
  line->presence = 0.0f;
  for (int i = 0; i < 100; ++i) live->StepRecords(0.1f);
  EXPECT_TRUE(live->records.empty());
  line->presence = 1.0f;
  live->StepRecords(0.1f);
  EXPECT_LE(live->records.size(), 1u);  // no flood of the ten seconds that passed
  for (int i = 0; i < 5; ++i) live->StepRecords(0.1f);
  EXPECT_NEAR(static_cast<double>(live->records.size()), 6.0, 1.0);
  const EmitterRecord& r = live->records.front();
  EXPECT_EQ(r.position, D3DXVECTOR3(100.0f, 80.0f, 0.0f));
  EXPECT_NEAR(D3DXVec3Length(&r.velocity), 100.0f, 1e-3f);
  // Records end when their life runs out and come back from the pool.
  line->presence = 0.0f;
  for (int i = 0; i < 11; ++i) live->StepRecords(0.1f);
  EXPECT_TRUE(live->records.empty());
  EXPECT_GE(live->spareRecords.size(), 5u);
}

TEST(OriginRecords, HostileRateEmitsAtMostALayer) {
  SpriteGeneratorSpec s = Firework();
  s.recordRate = UINT32_MAX;
  s.recordLife = 2500;
  auto live = Live(s);
  ASSERT_NE(live, nullptr);
  live->StepRecords(0.2f);
  live->StepRecords(0.2f);
  EXPECT_EQ(live->records.size(), QuadBatch::kMaxQuads);
}

TEST_F(OriginRuntime, SparksAndTrailsShareBothLayers) {
  SpriteGeneratorSpec s = Firework();
  s.sparkCount = 4;
  s.spriteSize = 10;
  s.glowFactor = 25;
  s.emission = 1;
  s.rate = 10;
  s.lifetime = 100;
  auto read = ReadGenerator<DS_FireworkSimple>(s);
  ASSERT_NE(read, nullptr);
  read->idValid = 1;
  DS_ParticlesObj object(static_cast<DS_FireworkSimple*>(read->Clone()));
  auto* firework = static_cast<DS_FireworkSimple*>(object.generator);
  ASSERT_EQ(object.LayerCount(), 2u);
  for (float t = 0.0f; t < 0.45f; t += 0.05f) object.Update(t);
  ASSERT_FALSE(firework->emitters.empty());
  ASSERT_FALSE(firework->emitted.empty());
  const std::size_t n = firework->emitters.size() + firework->emitted.size();
  EXPECT_EQ(object.QuadCount(0), n);
  EXPECT_EQ(object.QuadCount(1), n);
  EXPECT_FLOAT_EQ(object.rectangles[1][0].w, 2.0f * object.rectangles[0][0].w);
}
