// The classic particle system description: its stored forms, the emission step, the pre-run, the speed clock
// and the image-link listener, driven through a small concrete system.
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "object_model/timing/smart_timing.h"
#include "particles/classic/description.h"
#include "particles/classic/emitter_shapes.h"
#include "platform/base/random.h"
#include "tests/particles_classic/engine_blocks.h"
#include "tests/support/archive_writer.h"

using classic_test::EngineBlock;

namespace {

// Ages its particle by every step it is given.
class Ageing final : public InnerParticleRoutine {
 public:
  bool Step(float dt, RoutineParticle& particle) override {
    particle.age += dt;
    return true;
  }
};

// A system that gives birth to a set number of ageing particles every step and records the steps.
class TestSystem final : public SVI_ParticleSystemCtrl {
 public:
  SVI_ParticleSystemCtrl* Clone() const override { return new TestSystem(*this); }
  std::size_t EmitParticles(float dt) override {
    steps.push_back(dt);
    for (std::size_t i = 0; i < births; ++i) {
      ParticleHolder particle(new RoutineParticle(D3DXVECTOR3(0.0f, 0.0f, 0.0f)));
      particle->AddRoutine(ageing, false);
      particles.push_back(particle);
    }
    return births;
  }
  float PrewarmTime() override { return prewarm; }

  std::size_t births = 0;
  float prewarm = 5.0f;
  std::vector<float> steps;
  RoutineHolder ageing{new Ageing()};
};

// Reads a description block with its class name and version, as a concrete reader hands it over.
void ReadBlock(SVI_ParticleSystemCtrl& system, const ArchiveWriter& w) {
  MemoryArchive in(w);
  EXPECT_EQ(in.ar().ReadClassName(), u"SVI_ParticleSystemCtrl");
  const std::uint32_t version = in.ar().ReadVersion();
  EXPECT_TRUE(system.Read(in.ar(), version));
  EXPECT_EQ(in.Remaining(), 0u);
}

struct LegacyBlock {
  std::uint32_t version;
  std::vector<std::int32_t> shapes;  // versions 3 and 4: the list; older ones store the first value alone
  std::uint32_t links = 1;
};

ArchiveWriter Legacy(const LegacyBlock& b) {
  ArchiveWriter w;
  w.Class(u"SVI_ParticleSystemCtrl", static_cast<std::int32_t>(b.version)).U32(b.links);
  for (std::uint32_t i = 0; i < b.links; ++i) w.WString(u"drop.png").I64(9);
  if (b.version >= 3) {
    w.U32(static_cast<std::uint32_t>(b.shapes.size()));
    for (std::int32_t s : b.shapes) w.I32(s);
  } else {
    w.I32(b.shapes.empty() ? -1 : b.shapes.front());
  }
  w.WString(u"assetpack.dll").I64(185).U32(300).U32(24).U32(0x00336699).U32(20);
  if (b.version >= 2) w.I32(1).I32(1).I32(0);
  if (b.version == 4) w.U32(50);
  classic_test::WriteDescriptionBase(w, u"legacy");
  return w;
}

}  // namespace

// Only the screen glow (mode 2) draws over a capture of the scene, so only it asks for a pre-pass.
TEST(ClassicDescription, OnlyTheScreenGlowAsksForAPrePass) {
  for (const auto& [glowMode, count] : {std::pair{0, 0u}, std::pair{1, 0u}, std::pair{2, 1u}, std::pair{3, 0u}}) {
    TestSystem s;
    s.engine.glowMode.value = glowMode;
    EXPECT_EQ(s.PrePassCount(), count) << glowMode;
  }
}

// A new system runs at its stored speed of 100 %: its first frame steps nothing, the next the time between.
TEST(ClassicDescription, ANewSystemStepsByShowTime) {
  TestSystem s;
  for (float t : {2.0f, 2.1f, 2.3f}) s.Advance(t);
  ASSERT_EQ(s.steps.size(), 3u);
  EXPECT_FLOAT_EQ(s.steps[0], 0.0f);
  EXPECT_NEAR(s.steps[1], 0.1f, 1e-6f);
  EXPECT_NEAR(s.steps[2], 0.2f, 1e-6f);
}

TEST(ClassicDescription, CurrentFormReadsEngineByStoredVersion) {
  for (std::uint32_t engineVersion : {11u, 6u}) {
    EngineBlock b;
    b.size = 40;
    b.flags = 0x10;
    ArchiveWriter w;
    classic_test::WriteSystemBlock(w, b, engineVersion, 50, u"Sphere");
    TestSystem s;
    ReadBlock(s, w);
    EXPECT_EQ(s.engine.imageName.value, u"Sphere");
    EXPECT_EQ(s.engine.size.value, 40u);
    EXPECT_EQ(s.engine.flags.value, engineVersion == 11 ? 0x10u : 0u);
    EXPECT_FLOAT_EQ(s.speed.scaled, 0.5f);
    EXPECT_EQ(s.name, u"particles");
  }
}

TEST(ClassicDescription, LegacyForms) {
  const struct {
    LegacyBlock block;
    const char16_t* imageName;
    int mirrorV;
    float speed;
  } cases[] = {
      {{0, {0}}, u"Particle shape 1", 0, 1.0f},
      {{1, {1}}, u"Particle shape 2", 0, 1.0f},
      {{2, {2}}, u"Particle shape 3", 1, 1.0f},
      {{2, {3}}, u"Sphere", 1, 1.0f},
      {{3, {4, 1}}, u"Bubble", 1, 1.0f},
      {{3, {}}, u"kept", 1, 1.0f},
      {{4, {5}}, u"Rain dreop", 1, 0.5f},
      {{4, {6}}, u"kept", 1, 0.5f},
      {{2, {-1}}, u"kept", 1, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "version " << c.block.version << " shapes " << c.block.shapes.size());
    TestSystem s;
    s.engine.imageName.value = u"kept";
    s.engine.spinSpeed.Set(10);
    ReadBlock(s, Legacy(c.block));
    EXPECT_EQ(s.engine.imageName.value, c.imageName);
    EXPECT_EQ(s.engine.mirrorV.value, c.mirrorV);
    EXPECT_FLOAT_EQ(s.speed.scaled, c.speed);
    EXPECT_EQ(s.engine.image.value.currentName, u"drop.png");
    EXPECT_FLOAT_EQ(s.engine.frameSpeed.scaled, 3.0f);
    EXPECT_EQ(s.engine.size.value, 24u);
    EXPECT_EQ(s.engine.colors.colours.value.front(), 0x00336699u);
    EXPECT_EQ(s.engine.colors.alpha.value, 20u);
    // The legacy form holds no rotation: the engine keeps what the constructor gave it.
    EXPECT_EQ(s.engine.rotationMode.value, 0);
    EXPECT_EQ(s.name, u"legacy");
  }
}

TEST(ClassicDescription, LegacyBlockWithoutLinksKeepsTheCurrentLink) {
  TestSystem s;
  s.engine.image.value.currentName = u"before.png";
  ReadBlock(s, Legacy({3, {}, 0}));
  EXPECT_EQ(s.engine.image.value.currentName, u"before.png");
  EXPECT_EQ(s.engine.size.value, 24u);
}

// Steps of 0.1 s counted by single-precision additions until the pre-run time is passed; a time that is not
// finite runs nothing, a huge one stops after 60 s.
TEST(ClassicDescription, PrewarmStepCounts) {
  const struct {
    float time;
    std::size_t steps;
  } cases[] = {
      {5.0f, 51},
      {0.0f, 0},
      {0.25f, 3},
      {-1.0f, 0},
      {std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {1e9f, 600},
  };
  for (const auto& c : cases) {
    TestSystem s;
    s.prewarm = c.time;
    s.births = 1;
    s.Reset();
    EXPECT_EQ(s.steps.size(), c.steps) << c.time;
    EXPECT_EQ(s.particles.size(), c.steps) << c.time;
    for (float dt : s.steps) EXPECT_FLOAT_EQ(dt, 0.1f);
  }
}

TEST(ClassicDescription, PrewarmWithOtherTimeLinesClearsTheParticles) {
  TestSystem s;
  s.births = 2;
  s.EmitStep(0.1f);
  ASSERT_EQ(s.particles.size(), 2u);
  s.timing.Set(kKindRandom);
  s.Reset();
  EXPECT_TRUE(s.particles.empty());
  EXPECT_EQ(s.steps.size(), 1u);
}

// The living particles advance by the whole step before the births (the lone first birth not at all); the
// births are spread over the step.
TEST(ClassicDescription, BirthsAreSpreadOverTheStep) {
  TestSystem s;
  s.births = 1;
  s.EmitStep(0.1f);
  s.births = 3;
  s.EmitStep(0.3f);
  ASSERT_EQ(s.particles.size(), 4u);
  const float expected[] = {0.3f, 0.0f, 0.1f, 0.2f};
  int i = 0;
  for (const ParticleHolder& p : s.particles) EXPECT_NEAR(p->age, expected[i++], 1e-6f) << i;
  EXPECT_FLOAT_EQ(s.steps.back(), 0.3f);
}

TEST(ClassicDescription, BirthsBeyondOneLayerAreDropped) {
  TestSystem s;
  s.births = static_cast<std::size_t>(kMaxParticleBirths) - 3;
  s.EmitStep(0.1f);
  EXPECT_EQ(s.BirthRoom(), 3u);
  s.births = 10;
  s.EmitStep(0.1f);
  EXPECT_EQ(s.particles.size(), static_cast<std::size_t>(kMaxParticleBirths));
  EXPECT_EQ(s.BirthRoom(), 0u);
  // The three kept births were spread over the step like any others.
  auto it = std::prev(s.particles.end(), 3);
  EXPECT_NEAR((*it)->age, 0.0f, 1e-6f);
  EXPECT_NEAR((*std::next(it, 2))->age, 0.2f / 3.0f, 1e-6f);
}

// The speed clock caps a frame at 0.2 s and scales it by the speed; the engine clocks run on local time.
TEST(ClassicDescription, AdvanceStepsByTheSpeedClock) {
  TestSystem s;
  s.speed.Set(50);
  s.engine.spinSpeed.Set(20);
  for (float t : {1.0f, 1.1f, 1.6f, 1.5f}) s.Advance(t);
  ASSERT_EQ(s.steps.size(), 4u);
  EXPECT_FLOAT_EQ(s.steps[0], 0.0f);
  EXPECT_FLOAT_EQ(s.steps[1], 0.05f);
  EXPECT_FLOAT_EQ(s.steps[2], 0.1f);
  EXPECT_FLOAT_EQ(s.steps[3], 0.0f);  // time going back steps nothing
  EXPECT_NEAR(s.engine.spinSpeed.time, 0.3f, 1e-6f);
}

// A copy shares the particles and starts unbound.
TEST(ClassicDescription, CopySharesParticlesAndStartsUnbound) {
  TestSystem s;
  s.births = 2;
  s.EmitStep(0.1f);
  s.engine.size.value = 12;
  s.BindMech(nullptr);
  const TestSystem copy(s);
  ASSERT_EQ(copy.particles.size(), 2u);
  EXPECT_EQ(copy.particles.front().get(), s.particles.front().get());
  EXPECT_EQ(copy.particles.front().use_count(), 2);
  EXPECT_EQ(copy.engine.size.value, 12u);
  EXPECT_EQ(copy.mech, nullptr);
  EXPECT_TRUE(copy.controls.controls.empty());
}

// Once bound, a change of the image link gives every living particle a new cell of the atlas grid.
TEST(ClassicDescription, ImageChangeDrawsNewAtlasCells) {
  TestSystem s;
  s.births = 3;
  s.EmitStep(0.1f);
  s.BindMech(nullptr);
  DS_NamedFileLinkData data = s.engine.image.value;
  data.links.emplace_back(u"atlas.png", 4);
  data.setting1 = 4;
  data.setting2 = 2;
  svi_srand(5);
  std::vector<AtlasCell> expected;
  for (int i = 0; i < 3; ++i) {
    const int column = svi_rand() % 4;
    const int row = svi_rand() % 2;
    expected.push_back({0.25f, 0.5f, column * 0.25f, row * 0.5f});
  }
  svi_srand(5);
  s.engine.image.value = data;
  s.engine.image.NotifyControls(nullptr);
  int i = 0;
  for (const ParticleHolder& p : s.particles) {
    EXPECT_FLOAT_EQ(p->atlasCell.width, 0.25f);
    EXPECT_FLOAT_EQ(p->atlasCell.left, expected[i].left) << i;
    EXPECT_FLOAT_EQ(p->atlasCell.top, expected[i].top) << i;
    ++i;
  }
}

