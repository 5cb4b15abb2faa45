// The air brushes: stroke blocks by version (and a damaged point storing more attributes than there are), the
// bling sparkle over its rise and fall, the custom brush, twinkling stars and the aurora's blocks.
#include <gtest/gtest.h>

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
    unsigned int rise, fall;
  };
  for (const Case c : {Case{0, 100}, Case{100, 0}, Case{0, 0}}) {
    DS_Bling bling;
    bling.riseTime.Set(c.rise);
    bling.fallTime.Set(c.fall);
    SpriteParticle p;
    bling.AddSparkleProcesses(p);
    p.RunProcesses(0.1f);
    p.RunProcesses(0.1f);  // from 0 the window opens on the second step
    const float size = p.a[SpriteParticle::kSize];
    EXPECT_TRUE(std::isfinite(size)) << c.rise << " " << c.fall;
    EXPECT_GE(size, 0.0f);
    EXPECT_LE(size, 1.0f);
  }
}

TEST(AirBrushBlock, TruncatedBlocksReadWithoutHarm) {
  SpriteGeneratorSpec s = Stroke(SpriteGeneratorKind::kBling);
  s.images = {{u"a.png", 1}, {u"b.png", 2}};
  const std::vector<std::uint8_t> bytes = SpriteGeneratorBytes(s);
  RegisterSpriteGeneratorReaders();
  for (std::size_t n = 0; n < bytes.size(); n += 3) {
    MemoryArchive in(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
    if (auto* bling = dynamic_cast<DS_Bling*>(object.get())) {
      EXPECT_LE(bling->stroke.size(), 2u) << n;
    }
  }
}
