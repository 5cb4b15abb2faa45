// The smoke generator: its block, a puff's opacity, growth, wind and turn over its life, the pre-warmed plume
// and the quads of a frame.
#include <gtest/gtest.h>

#include <cmath>

#include "object_model/timing/timing.h"
#include "tests/player/render_fixture.h"
#include "tests/sprites_generators/read_generator.h"

using sprites_test::ReadGenerator;

namespace {

SpriteGeneratorSpec Smoke() {
  SpriteGeneratorSpec s;
  s.kind = SpriteGeneratorKind::kSmoke;
  s.images = {{u"a.png", 1}};
  s.origin = {50.0f, 60.0f, 0.0f};
  s.recordLife = 50;  // 2 s
  s.recordRate = 10;
  s.recordSize = 40;
  s.sectorDirection = 90;
  s.sectorSpread = 0;
  return s;
}

std::unique_ptr<DS_Smoke> Live(const SpriteGeneratorSpec& s) {
  auto read = ReadGenerator<DS_Smoke>(s);
  if (read == nullptr) return nullptr;
  return std::unique_ptr<DS_Smoke>(static_cast<DS_Smoke*>(read->Clone()));
}

// One puff, stepped as StepRecords steps it.
void Step(EmitterRecord& r, float dt) {
  r.life -= dt;
  for (const RecordStep& step : r.steps) step.function(r, dt, step.parameters);
}

class SmokeRuntime : public render_test::RenderDeviceTest {};

}  // namespace

TEST(SmokeBlock, ReadsTheWindAndTheOriginLevels) {
  struct Case {
    std::uint32_t wind;
    float push;
  };
  for (const Case c : {Case{50, 0.0f}, Case{0, -100.0f}, Case{100, 100.0f}}) {
    SpriteGeneratorSpec s = Smoke();
    s.wind = c.wind;
    auto live = Live(s);
    ASSERT_NE(live, nullptr);
    EXPECT_FLOAT_EQ(live->wind.scaled, c.push) << c.wind;
    EXPECT_FLOAT_EQ(live->recordLife.scaled, 2.0f);
    EXPECT_EQ(live->recordSize.value, 40u);
    EXPECT_EQ(live->origin.value, D3DXVECTOR3(50.0f, 60.0f, 0.0f));
    EmitterRecord r;
    live->EmitRecord(r);
    EXPECT_FLOAT_EQ(r.acceleration.x, c.push);
    // Straight up at 100 a second.
    EXPECT_NEAR(r.velocity.x, 0.0f, 1e-4f);
    EXPECT_NEAR(r.velocity.y, -100.0f, 1e-3f);
  }
  const std::vector<std::uint8_t> bytes = SpriteGeneratorBytes(Smoke());
  for (std::size_t n = 0; n < bytes.size(); n += 3) {
    MemoryArchive in(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
    if (auto* smoke = dynamic_cast<DS_Smoke*>(object.get())) EXPECT_LE(smoke->images.size(), 1u);
  }
}

TEST(SmokePuff, OpacityOverTheLifeByPresence) {
  struct Sample {
    float at, opacity;
  };
  struct Case {
    float presence;
    std::vector<Sample> samples;
  };
  const Case cases[] = {
      {1.0f, {{0.2f, 0.8f}, {0.4f, 1.6f}, {1.0f, 1.0f}, {1.6f, 0.4f}, {2.0f, 0.0f}}},
      {0.5f, {{0.4f, 0.6f}, {1.0f, 0.0f}, {2.0f, -1.0f}}},
  };
  for (const Case& c : cases) {
    auto live = Live(Smoke());
    ASSERT_NE(live, nullptr);
    live->timing.Set(kKindRandom);
    live->CurrentTimeLine()->presence = c.presence;
    EmitterRecord r;
    live->EmitRecord(r);
    EXPECT_FLOAT_EQ(r.opacity, 0.0f);
    EXPECT_FLOAT_EQ(r.size, 0.5f);
    float t = 0.0f;
    for (const Sample& sample : c.samples) {
      while (t < sample.at - 1e-4f) {
        Step(r, 0.01f);
        t += 0.01f;
      }
      EXPECT_NEAR(r.opacity, sample.opacity, 0.02f) << c.presence << " at " << sample.at;
    }
    // Grown to one and a half times the record size by the end of its life.
    EXPECT_NEAR(r.size, 1.5f, 0.02f);
    // Turned, yet its axes stay square and of unit length.
    EXPECT_NEAR(D3DXVec3Length(&r.axisA), 1.0f, 1e-4f);
    EXPECT_NEAR(D3DXVec3Dot(&r.axisA, &r.axisB), 0.0f, 1e-4f);
  }
}

TEST(SmokePuff, WindPushesSideways) {
  struct Case {
    std::uint32_t wind;
    float dx;  // after 1 s
  };
  for (const Case c : {Case{50, 0.0f}, Case{0, -50.0f}, Case{100, 50.0f}}) {
    SpriteGeneratorSpec s = Smoke();
    s.wind = c.wind;
    auto live = Live(s);
    EmitterRecord r;
    live->EmitRecord(r);
    for (int i = 0; i < 100; ++i) Step(r, 0.01f);
    EXPECT_NEAR(r.position.x - 50.0f, c.dx, 0.05f) << c.wind;
    EXPECT_NEAR(r.position.y - 60.0f, -100.0f, 0.05f);
  }
}

TEST(SmokePlume, NewPuffsAreNotSteppedAndPresenceZeroEmitsNone) {
  auto live = Live(Smoke());
  ASSERT_NE(live, nullptr);
  live->StepRecords(0.15f);
  ASSERT_EQ(live->records.size(), 1u);
  EXPECT_EQ(live->records.front().position, D3DXVECTOR3(50.0f, 60.0f, 0.0f));
  EXPECT_FLOAT_EQ(live->records.front().size, 0.5f);
  EXPECT_FLOAT_EQ(live->records.front().life, 2.0f);

  auto hidden = Live(Smoke());
  hidden->timing.Set(kKindRandom);
  hidden->CurrentTimeLine()->presence = 0.0f;
  hidden->AcquireResources(nullptr);  // the pre-warm at presence 0
  EXPECT_TRUE(hidden->records.empty());
  hidden->CurrentTimeLine()->presence = 1.0f;
  hidden->StepRecords(0.05f);
  EXPECT_LE(hidden->records.size(), 1u);
}

TEST_F(SmokeRuntime, FirstFrameShowsAPrewarmedPlumeAndAnEmptyOneDrawsNothing) {
  SpriteGeneratorSpec s = Smoke();
  auto read = ReadGenerator<DS_Smoke>(s);
  ASSERT_NE(read, nullptr);
  read->idValid = 1;
  DS_ParticlesObj object(static_cast<DS_Smoke*>(read->Clone()));
  auto* smoke = static_cast<DS_Smoke*>(object.generator);
  // Five seconds of puffs living 2 s at 10 a second: about 20 alive.
  EXPECT_NEAR(static_cast<double>(smoke->records.size()), 20.0, 1.0);
  object.Update(0.0f);
  EXPECT_EQ(object.QuadCount(0), smoke->records.size());
  // A puff's side is the record size times its size factor.
  const EmitterRecord& oldest = smoke->records.front();
  const QuadRectF box = object.rectangles[0][0];
  EXPECT_LE(box.w, 40.0f * oldest.size * 1.4143f + 1e-3f);
  EXPECT_GE(box.w, 40.0f * oldest.size - 1e-3f);

  smoke->recordRate.value = 0;
  for (float t = 0.1f; t < 3.0f; t += 0.1f) object.Update(t);
  EXPECT_TRUE(smoke->records.empty());
  EXPECT_EQ(object.QuadCount(0), 0u);
}
