// Renderer blocks from the writer read back with no byte left, older versions keeping the defaults of what
// they lack; the embedded project's description lines write them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/slide_renderers/read_renderer.h"
#include "tools/background_writer.h"

namespace {

using slide_test::ReadRenderer;

TEST(SlideBackgroundReaders, MatrixCodeReadsEveryVersion) {
  struct Case {
    std::int32_t version;
    std::int64_t glyphId;   // the link read, or the default 40
    std::int32_t inFront;  // the value read, or the default 0
  };
  for (const Case& c : {Case{1, 40, 0}, Case{2, 41, 0}, Case{3, 41, 1}}) {
    MatrixCodeSpec desc;
    desc.version = c.version;
    desc.cellSize = 12;
    desc.speed = 150;
    desc.transparency = 30;
    desc.glyphColor = 0x123456;
    desc.glyphImage.id = 41;
    desc.inFront = 1;
    const auto r = ReadRenderer<DS_MatrixCodeLight>(MatrixCodeBytes(desc));
    ASSERT_NE(r, nullptr) << c.version;
    EXPECT_EQ(r->cellSize.value, 12u);
    EXPECT_EQ(r->speed.value, 150u);
    EXPECT_EQ(r->glyphColor.value, 0x123456u);
    EXPECT_FLOAT_EQ(r->transparency.scaled, 0.7f) << "the brightness follows the stored transparency";
    EXPECT_EQ(r->glyphImage.id, c.glyphId) << c.version;
    EXPECT_EQ(r->inFront.value, c.inFront) << c.version;
  }
}

TEST(SlideBackgroundReaders, WaterRingsReadsBothVersions) {
  WaterRingsSpec desc;
  desc.waveGain = 5;
  desc.dropRate = 120;
  desc.shininess = 10;
  desc.sceneMode = 1;
  auto r = ReadRenderer<DS_WaterRingLight>(WaterRingsBytes(desc));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->waveGain.value, 5u);
  EXPECT_FLOAT_EQ(r->dropRate.scaled, 2.0f);
  EXPECT_FLOAT_EQ(r->shininess.scaled, 8.0f);
  EXPECT_TRUE(r->NeedsPrePass());
  desc.version = 1;
  r = ReadRenderer<DS_WaterRingLight>(WaterRingsBytes(desc));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->waveGain.value, 0u);
  EXPECT_FLOAT_EQ(r->dropRate.scaled, 0.5f);
  EXPECT_EQ(r->sceneMode.value, 1);
}

TEST(SlideBackgroundReaders, GlassBallConvertsAVersionOneSpeed) {
  struct Case {
    std::int32_t version;
    std::uint32_t stored, speed;
    float derived;
  };
  for (const Case& c : {Case{1, 30, 53, 1.59f}, Case{2, 30, 30, 0.9f}}) {
    GlassBallSpec desc;
    desc.version = c.version;
    desc.rotationSpeed = c.stored;
    desc.ballX = -40;
    desc.magnification = 3;
    desc.backdrop.id = 77;
    desc.topColor = 0x0000FF;
    const auto r = ReadRenderer<DS_GlassBallLight>(GlassBallBytes(desc));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->rotationSpeed.value, c.speed) << c.version;
    EXPECT_NEAR(r->rotationSpeed.scaled, c.derived, 1e-5f) << c.version;
    EXPECT_EQ(r->ballPosition.value.x, -40);
    EXPECT_EQ(r->magnification.value, 3u);
    EXPECT_EQ(r->backdropImage.id, 77);
    EXPECT_EQ(r->topColor.value, 0x0000FFu);
  }
}

TEST(SlideBackgroundReaders, LakeReadsItsNormalMapKeyAndOlderBlocks) {
  LakeSpec desc;
  desc.horizon = 0;
  desc.reflectionLevel = 2;
  desc.normalMapName = u"ripples";
  auto r = ReadRenderer<FakeLake2D>(LakeBytes(desc));
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->horizon.scaled, 0.5f);
  EXPECT_EQ(r->reflectionLevel.value, 2);
  EXPECT_EQ(std::memcmp(&r->normalMapGuid, &desc.normalMap, sizeof(GUID)), 0);
  EXPECT_EQ(r->normalMapName, u"ripples");
  // A version-1 block holds only the normal-map key.
  desc.version = 1;
  r = ReadRenderer<FakeLake2D>(LakeBytes(desc));
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->horizon.scaled, 0.375f);
  EXPECT_EQ(r->reflectionLevel.value, 1);
  EXPECT_EQ(r->lakeColor.value, 0x408000u);
  EXPECT_EQ(std::memcmp(&r->normalMapGuid, &desc.normalMap, sizeof(GUID)), 0);
}

}  // namespace

namespace {

TEST(SlideBackgroundReaders, DescriptionLinesWriteRendererBlocks) {
  ProjectSpec project;
  std::string error;
  ASSERT_TRUE(ParseProjectDescription("slide One\n  background rings scene 1 rate 60\nslide Two\n  background lake horizon 0\n",
                                      std::filesystem::temp_directory_path(), &project, &error))
      << error;
  ASSERT_EQ(project.slides.size(), 2u);
  WaterRingsSpec rings;
  rings.sceneMode = 1;
  rings.dropRate = 60;
  EXPECT_EQ(project.slides[0].renderer, WaterRingsBytes(rings));
  LakeSpec lake;
  lake.horizon = 0;
  EXPECT_EQ(project.slides[1].renderer, LakeBytes(lake));
  ASSERT_EQ(project.guidImages.size(), 1u) << "the lake's normal map is stored under its GUID";
  EXPECT_EQ(std::memcmp(&project.guidImages[0].guid, &lake.normalMap, sizeof(GUID)), 0);
  for (const char* bad : {"slide A\n  background rings wobble 3\n", "slide A\n  background fog\n"}) {
    ProjectSpec ignored;
    EXPECT_FALSE(ParseProjectDescription(bad, std::filesystem::temp_directory_path(), &ignored, &error)) << bad;
    EXPECT_NE(error.find("background"), std::string::npos) << error;
  }
}

}  // namespace
