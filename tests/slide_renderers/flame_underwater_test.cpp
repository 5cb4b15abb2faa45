// The flame and underwater backgrounds: their blocks from the writer read back whole (older versions
// included), the fire band's placement, the shimmer's scale and the pre-pass each asks for.
#include <gtest/gtest.h>

#include "tests/slide_renderers/read_renderer.h"
#include "tools/background_writer.h"

namespace {

using slide_test::ReadRenderer;

TEST(FlameBackground, ReadsBothVersions) {
  FlameSpec desc;
  desc.fireOffset = 40;
  desc.distortSpeed = 70;
  desc.strength = 30;
  desc.fireSpeed = 80;
  desc.brightness = 40;
  auto r = ReadRenderer<DS_FlameLight>(FlameBytes(desc));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->fireOffset.value, 40u);
  EXPECT_NEAR(r->distortLayer.speed.scaled, 0.07f, 1e-6f);
  EXPECT_NEAR(r->distortLayer.strength.scaled, 0.06f, 1e-6f);
  EXPECT_EQ(r->fire.speed.value, 80u) << "the fire block's speed";
  EXPECT_EQ(r->fire.brightness.value, 40u);
  EXPECT_EQ(r->fire.patternLink.id, 7);

  // Version 1: the fire speed as item 4, two image links dropped, the other fire settings the defaults.
  desc.version = 1;
  desc.fireSpeed = 33;
  r = ReadRenderer<DS_FlameLight>(FlameBytes(desc));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->fire.speed.value, 33u);
  EXPECT_EQ(r->fire.brightness.value, 15u);
  EXPECT_EQ(r->fire.patternLink.id, 7);
  EXPECT_EQ(r->fire.noiseLink.id, 8);
  EXPECT_EQ(r->distortLayer.bumpImage.id, 62);
}

TEST(FlameBackground, OnlyAStoredOneAsksForThePrePass) {
  for (const auto& [stored, asks] : {std::pair{1, true}, std::pair{0, false}, std::pair{2, false}}) {
    FlameSpec desc;
    desc.distortOn = stored;
    const auto r = ReadRenderer<DS_FlameLight>(FlameBytes(desc));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->NeedsPrePass(), asks) << stored;
  }
}

TEST(FlameBackground, BandAndShimmerScale) {
  DS_FlameLight flame;
  EXPECT_FLOAT_EQ(flame.BandTop(600.0f), 210.0f) << "the lower 65 percent of the image";
  EXPECT_FLOAT_EQ(flame.BandBottom(600.0f), 600.0f);
  flame.fireOffset.value = 200;
  EXPECT_FLOAT_EQ(flame.BandTop(600.0f), 1.35f * 600.0f);
  EXPECT_FLOAT_EQ(flame.BandBottom(600.0f), 2.0f * 600.0f);

  flame.distortLayer.Layout(300.0f, 600.0f);
  EXPECT_FLOAT_EQ(flame.distortLayer.aspect, 2.0f);
  EXPECT_NEAR(flame.distortLayer.bumpScale.scaled, 0.208f, 1e-6f);
  EXPECT_NEAR(flame.distortLayer.aspect * flame.distortLayer.bumpScale.scaled, 0.416f, 1e-6f);
  EXPECT_NEAR(flame.distortLayer.speed.scaled, 0.05f, 1e-7f);
}

TEST(UnderwaterBackground, ReadsBothVersions) {
  UnderwaterSpec desc;
  desc.version = 1;
  desc.speed = 51;
  auto r = ReadRenderer<FakeUndervater>(UnderwaterBytes(desc));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->effect.speed.value, 25u) << "a version-1 speed is halved";
  EXPECT_EQ(r->effect.amplitude.value, 50u);

  desc.version = 2;
  desc.speed = 40;
  desc.amplitude = 80;
  desc.wavelength = 20;
  r = ReadRenderer<FakeUndervater>(UnderwaterBytes(desc));
  ASSERT_NE(r, nullptr);
  const DS_UnderwaterFX defaults;
  EXPECT_EQ(r->effect.speed.value, 40u);
  EXPECT_EQ(r->effect.amplitude.value, 80u);
  EXPECT_EQ(r->effect.wavelength.value, 20u);
  EXPECT_EQ(r->effect.amplitude.factor, defaults.amplitude.factor);
  EXPECT_FLOAT_EQ(r->effect.wavelength.scaled, 20 * 0.002f + 0.001f);
  EXPECT_EQ(r->effect.effectLink.id, 88);
  EXPECT_TRUE(r->NeedsPrePass()) << "every frame, even without scene objects";
}

}  // namespace
