// The air brushes: stroke blocks by version (and a damaged point storing more attributes than there are), the
// bling sparkle over its rise and fall, the custom brush, twinkling stars and the aurora's blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "tests/sprites_generators/read_generator.h"

using sprites_test::ReadGenerator;

namespace {

SpriteGeneratorSpec Stroke(SpriteGeneratorKind kind) {
  SpriteGeneratorSpec s;
  s.kind = kind;
  SpriteStrokePointSpec p;
  p.x = 5.0f;
  p.y = 6.0f;
  for (int k = 0; k < 10; ++k) p.a[static_cast<std::size_t>(k)] = 0.5f + static_cast<float>(k);
  s.stroke = {p, p};
  return s;
}

}  // namespace

TEST(AirBrushBlock, PointsByVersion) {
  struct Case {
    std::int32_t version;
    std::uint32_t pairs;
    float a1, a6, a9;
  };
  const Case cases[] = {
      {1, 5, 1.0f, 1.0f, 1.0f},   // positions only: defaults
      {2, 5, 1.5f, 1.0f, 0.0f},   // a0 .. a4 from the file, a9 = 0
      {2, 12, 1.5f, 6.5f, 0.0f},  // entries beyond the ten places are read and dropped
      {3, 5, 1.5f, 6.5f, 9.5f},
      {3, 7, 1.5f, 6.5f, 9.5f},   // pairs beyond five likewise
  };
  for (const Case& c : cases) {
    SpriteGeneratorSpec s = Stroke(SpriteGeneratorKind::kTwinklingStars);
    s.airVersion = c.version;
    s.pairCount = c.pairs;
    s.brushSize = 33;
    auto stars = ReadGenerator<DS_TwinklingStars>(s);
    ASSERT_NE(stars, nullptr) << c.version;
    EXPECT_EQ(stars->brushSize.value, 33u);
    ASSERT_EQ(stars->stroke.size(), 2u);
    const SpriteParticle& p = stars->stroke.back();
    EXPECT_EQ(p.position, D3DXVECTOR3(5.0f, 6.0f, 0.0f));
    EXPECT_EQ(p.origin, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(p.a[1], c.a1) << c.version << " " << c.pairs;
    EXPECT_FLOAT_EQ(p.a[6], c.a6) << c.version << " " << c.pairs;
    EXPECT_FLOAT_EQ(p.a[9], c.a9) << c.version << " " << c.pairs;
    EXPECT_TRUE(p.processes.empty());
  }
}

TEST(AirBrushBlock, ConcreteBlocksReadWhole) {
  SpriteGeneratorSpec bling = Stroke(SpriteGeneratorKind::kBling);
  bling.riseTime = 50;
  bling.fallTime = 150;
  bling.minimumSize = 20;
  bling.blend = 2;
  auto b = ReadGenerator<DS_Bling>(bling);
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->riseTime.scaled, 0.5f);
  EXPECT_FLOAT_EQ(b->fallTime.scaled, 1.5f);
  EXPECT_FLOAT_EQ(b->minimumSize.scaled, 0.2f);
  EXPECT_TRUE(b->NeedsPrePass());

  // Version 1: no rotation speed or minimum size stored.
  bling.blingVersion = 1;
  b = ReadGenerator<DS_Bling>(bling);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->rotationSpeed.value, 1u);
  EXPECT_FLOAT_EQ(b->minimumSize.scaled, 0.0f);

  SpriteGeneratorSpec custom = Stroke(SpriteGeneratorKind::kCustomAirBrush);
  custom.sprite = {u"star.png", 9};
  custom.frameSpeed = 50;
  auto c = ReadGenerator<DS_CustomAirBrush>(custom);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->spriteImage.name, u"star.png");
  EXPECT_FLOAT_EQ(c->frameSpeed.scaled, 0.5f);

  SpriteGeneratorSpec aurora = Stroke(SpriteGeneratorKind::kAurora);
  aurora.waves = {{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}};
  aurora.swayDirection = 45;
  auto a = ReadGenerator<DS_Aurora>(aurora);
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->height.speed.scaled, 0.3f);
  EXPECT_FLOAT_EQ(a->brightness.amplitude.scaled, 0.5f);
  EXPECT_FLOAT_EQ(a->sway.amplitude.scaled, 80.0f);  // view units
  EXPECT_FLOAT_EQ(a->sway.wavelength.scaled, 91.0f);
  EXPECT_EQ(a->swayDirection.value, 45u);
}

TEST(TexGeneratorBlock, MirrorsAndArchiveSwitchByVersion) {
  struct Case {
    std::int32_t version;
    int mirror;
    std::int32_t archive;
  };
  for (const Case c : {Case{1, 0, 0}, Case{2, 1, 0}, Case{3, 1, 1}}) {
    SpriteGeneratorSpec s = Stroke(SpriteGeneratorKind::kTwinklingStars);
    s.texVersion = c.version;
    s.mirrorH = s.mirrorV = 1;
    s.archive = 1;
    s.colour1 = 0x123456;
    s.transparency2 = 40;
    auto stars = ReadGenerator<DS_TwinklingStars>(s);
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->mirrorH.value, c.mirror);
    EXPECT_EQ(stars->mirrorV.value, c.mirror);
    EXPECT_EQ(stars->imageArchive, c.archive);
    EXPECT_EQ(stars->colour1.colour.value, 0x123456u);
    EXPECT_EQ(stars->colour2.alpha.value, 40u);
  }
}

TEST(TexGenerator, PrePassOnlyForScreenAndColourDodge) {
  DS_TwinklingStars g;
  const bool expected[] = {false, true, true, false, false, false};
  const int modes[] = {0, 1, 2, 3, 4, -1};
  for (int i = 0; i < 6; ++i) {
    g.blendMode.value = modes[i];
    EXPECT_EQ(g.NeedsPrePass(), expected[i]) << modes[i];
  }
  // A preview without images is empty; clones name the same target set.
  ObjectPreview preview;
  g.GetPreview(preview, false);
  EXPECT_EQ(preview.image, nullptr);
  EXPECT_EQ(preview.kind, 0);
  EXPECT_FLOAT_EQ(preview.scale, 1.0f);
  std::unique_ptr<DS_ParticleGenerator> clone(g.Clone());
  EXPECT_TRUE(static_cast<DS_TexParticleGenerator*>(clone.get())->targetKey == g.targetKey);
  EXPECT_FALSE(DS_TwinklingStars().targetKey == g.targetKey);
}

TEST(BlingSparkle, GrowsOverTheRiseShrinksOverTheFallAndRestartsInPlace) {
  DS_Bling bling;
  bling.riseTime.Set(50);
  bling.fallTime.Set(150);
  SpriteParticle p;
  EXPECT_FLOAT_EQ(bling.AddSparkleProcesses(p), 2.0f);
  // 0.01 s steps: full size at 0.5 s, half at 1.25 s, gone at 2 s.
  int step = 0;
  auto runTo = [&](int last) {
    bool alive = true;
    for (; step < last && alive; ++step) alive = p.RunProcesses(0.01f);
    return alive;
  };
  EXPECT_TRUE(runTo(50));
  EXPECT_NEAR(p.a[SpriteParticle::kSize], 1.0f, 0.03f);
  EXPECT_TRUE(runTo(125));
  EXPECT_NEAR(p.a[SpriteParticle::kSize], 0.5f, 0.03f);
  EXPECT_TRUE(runTo(198));
  EXPECT_FALSE(runTo(203));
  EXPECT_GE(step, 199);
  std::vector<const PProcess*> before;
  for (const auto& process : p.processes) before.push_back(process.get());
  bling.RestartSparkle(p);
  std::vector<const PProcess*> after;
  for (const auto& process : p.processes) after.push_back(process.get());
  EXPECT_EQ(before, after);  // re-armed, not made anew
  EXPECT_FLOAT_EQ(p.a[SpriteParticle::kSize], 0.0f);
  EXPECT_FLOAT_EQ(p.a[SpriteParticle::kLife], 0.0f);
  for (int i = 0; i < 50; ++i) p.RunProcesses(0.01f);
  EXPECT_NEAR(p.a[SpriteParticle::kSize], 1.0f, 0.03f);
}

TEST(BlingSparkle, ARiseOrFallOfNoTimeSkipsThatPhase) {
  struct Case {
    const char* what;
    unsigned int rise, fall;  // hundredths of a second
    float start;              // the size before the first step
    std::array<float, 4> sizes;  // after each step of a quarter second (the sparkle ends on the fourth)
    bool endsOnTheFourth;
  };
  const Case cases[] = {
      // No rise: at full size at once, then the fall over the whole second.
      {"no rise", 0, 100, 1.0f, {0.75f, 0.5f, 0.25f, 0.25f}, true},
      // No fall: the rise over the whole second, and the sparkle ends without shrinking.
      {"no fall", 100, 0, 0.0f, {0.25f, 0.5f, 0.75f, 0.75f}, true},
      // Neither: a sparkle at full size that never ends.
      {"neither", 0, 0, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_Bling bling;
    bling.riseTime.Set(c.rise);
    bling.fallTime.Set(c.fall);
    SpriteParticle p;
    bling.AddSparkleProcesses(p);
    EXPECT_EQ(p.processes.size(), 1u + (c.rise > 0 ? 1u : 0u) + (c.fall > 0 ? 1u : 0u));
    EXPECT_EQ(p.a[SpriteParticle::kSize], c.start);
    for (std::size_t step = 0; step < c.sizes.size(); ++step) {
      const bool alive = p.RunProcesses(0.25f);
      EXPECT_EQ(alive, step < 3 || !c.endsOnTheFourth) << step;
      EXPECT_FLOAT_EQ(p.a[SpriteParticle::kSize], c.sizes[step]) << step;
    }
  }
  // Running on, the steady sparkle stays whole.
  DS_Bling steady;
  steady.riseTime.Set(0);
  steady.fallTime.Set(0);
  SpriteParticle p;
  steady.AddSparkleProcesses(p);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(p.RunProcesses(1.0f));
  EXPECT_EQ(p.a[SpriteParticle::kSize], 1.0f);
}

TEST(AirBrushBlock, TruncatedBlocksReadWithoutHarm) {
  SpriteGeneratorSpec s = Stroke(SpriteGeneratorKind::kBling);
  s.sparkleSpeed = 1111, s.fallTime = 2222, s.riseTime = 3333, s.rotationSpeed = 4444, s.minimumSize = 5555;
  s.brushSize = 6666;
  s.stroke.front().y = 6.25f;
  s.stroke.back().a[9] = 19.5f;
  sprites_test::MarkTexturedLevels(s);
  const std::vector<std::uint8_t> bytes = SpriteGeneratorBytes(s);
  using test_support::EndOfValue;
  using Field = test_support::CutField<DS_Bling>;
  std::vector<Field> fields = {
      {"sparkle speed", EndOfValue(bytes, 1111u), [](const DS_Bling& b) { return b.sparkleSpeed.value; }, 1111},
      {"fall time", EndOfValue(bytes, 2222u), [](const DS_Bling& b) { return b.fallTime.value; }, 2222},
      {"rise time", EndOfValue(bytes, 3333u), [](const DS_Bling& b) { return b.riseTime.value; }, 3333},
      {"rotation speed", EndOfValue(bytes, 4444u), [](const DS_Bling& b) { return b.rotationSpeed.value; }, 4444},
      {"minimum size", EndOfValue(bytes, 5555u), [](const DS_Bling& b) { return b.minimumSize.value; }, 5555},
      {"brush size", EndOfValue(bytes, 6666u), [](const DS_Bling& b) { return b.brushSize.value; }, 6666},
      // A stored count the bytes left cannot hold at 16 bytes a point is refused: no point is read before then.
      {"the first point's y", std::max(EndOfValue(bytes, 6.25f), EndOfValue(bytes, 6666u) + 4 + 2 * 16),
       [](const DS_Bling& b) { return b.stroke.empty() ? 0.0 : b.stroke.front().position.y; }, 6.25},
      // A point the stored count announces is there, at its defaults, until its own values are read.
      {"the last point's a9", EndOfValue(bytes, 19.5f),
       [](const DS_Bling& b) { return b.stroke.size() < 2 ? SpriteParticle().a[9] : b.stroke.back().a[9]; }, 19.5},
  };
  sprites_test::ExpectCutsKeepWhatWasRead(bytes, std::move(fields));
}
