// Binding an engine block to the device: texture records per image link with the filter the flags ask for,
// the particle effect, and the glow's blur targets sized to the design canvas with their effect.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "particles/classic/engine.h"
#include "player/resources/resource_store.h"
#include "tests/player/render_fixture.h"
#include "tests/support/image_fixtures.h"

namespace {

// A 3 x 3 PNG file in the test folder: its texture is 4 x 4, so an unfiltered image covers 3/4 of it.
svi_string WriteImage(const std::string& name) {
  const std::string folder = ::testing::TempDir() + "classic_binding/";
  std::filesystem::create_directories(folder);
  const std::vector<BYTE> pixels(3 * 3 * 4, 0xFF);
  const std::vector<BYTE> png = fixtures::Png(pixels, 3, 3);
  std::ofstream(folder + name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  const std::string path = folder + name;
  return svi_string(path.begin(), path.end());
}

// The project's copy of an effect of the resource module, from the effect sources beside the tests.
void StoreEffect(DS_DocResManager& store, std::int64_t id, const char* file) {
  const std::filesystem::path path =
      std::filesystem::path(SCENE_EFFECTS_DIR) / file;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  StoredResource record;
  record.SetData(text.data(), static_cast<DWORD>(text.size()));
  store.StoredRecords(DS_FileLink3(u"assetpack.dll", id)).push_back(std::move(record));
}

// A device, a document store and a render context whose design canvas is 200 x 100, all current.
class EngineBinding : public render_test::RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    store_ = std::make_unique<DS_DocResManager>();
    SetCurrentDocResManager(store_.get());
    context_.imageWidth = 200.0f;
    context_.imageHeight = 100.0f;
  }
  void TearDown() override {
    SetCurrentDocResManager(nullptr);
    store_.reset();
    RenderDeviceTest::TearDown();
  }

  std::unique_ptr<DS_DocResManager> store_;
};

}  // namespace

TEST_F(EngineBinding, TexturesFollowTheFilterFlag) {
  const struct {
    const char* file;
    std::uint32_t flags;
    float uScale;
  } cases[] = {{"mip.png", kEngineMipTextures, 1.0f}, {"plain.png", 0, 0.75f}};
  for (const auto& c : cases) {
    ClassicParticleEngine e;
    e.flags.value = c.flags;
    e.image.value.links.emplace_back(WriteImage(c.file), 1);
    e.image.value.links.emplace_back(u"missing.png", 2);
    e.LoadTextures();
    ASSERT_EQ(e.textures.size(), 2u) << c.file;  // a link without textures keeps its place
    EXPECT_NE(e.textures[0].CurrentTexture(), nullptr) << c.file;
    EXPECT_FLOAT_EQ(e.textures[0].uScale, c.uScale) << c.file;
    EXPECT_EQ(e.textures[0].imageWidth, 3u);
    EXPECT_EQ(e.textures[1].CurrentTexture(), nullptr);
    EXPECT_EQ(e.FirstTexture(), &e.textures[0]);
  }
}

TEST_F(EngineBinding, EffectsAndBlurTargetsFromTheDesignCanvas) {
  StoreEffect(*store_, 185, "particle_blend.fxt");
  StoreEffect(*store_, 202, "blur.fxt");
  ClassicParticleEngine e;
  e.effectFile = DS_HLSLEffectFile(u"assetpack.dll", 185);
  e.AcquireEffects();
  EXPECT_TRUE(e.effect);
  EXPECT_NE(e.blur.effect, nullptr);
  EXPECT_EQ(e.blur.baseWidth, 200);
  EXPECT_EQ(e.blur.baseHeight, 100);
  EXPECT_EQ(e.blur.workWidth, 100);  // quality 50 halves each side
  // The targets wait for the first glow drawn: an engine that never glows has none.
  EXPECT_EQ(e.blur.targetA, nullptr);
  ASSERT_TRUE(e.blur.EnsureTargets());
  D3DSURFACE_DESC desc{};
  e.blur.targetB->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 100u);

  // No effect behind the link, no design canvas: no effect and no targets, and nothing fails.
  ClassicParticleEngine bare;
  bare.effectFile = DS_HLSLEffectFile(u"assetpack.dll", 999);
  context_.imageWidth = 0.0f;
  bare.AcquireEffects();
  EXPECT_FALSE(bare.effect);
  EXPECT_EQ(bare.blur.targetA, nullptr);
}
