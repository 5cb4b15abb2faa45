// Device objects of the slide backgrounds on a headless device: the glass ball's generated textures, and the
// water's buffers across slide starts and a device reset.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "slide_renderers/slide_renderers.h"
#include "tests/slide_renderers/canvas_scope.h"
#include "tests/support/headless_device.h"

namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = CreateHeadlessDevice(320, 180);
    ASSERT_NE(device_, nullptr) << "no headless device";
    SetPlayerDevice(device_);
  }
  void TearDown() override {
    if (device_ == nullptr) return;
    SetPlayerDevice(nullptr);
    device_->Release();
  }
  IDirect3DDevice9* device_ = nullptr;
};

// Level `level` of a texture, row by row, as 32-bit words (or bytes for A8).
template <class T>
std::vector<T> Texels(IDirect3DTexture9* texture, UINT level, UINT* width) {
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(level, &desc);
  *width = desc.Width;
  std::vector<T> out(static_cast<std::size_t>(desc.Width) * desc.Height);
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return {};
  for (UINT y = 0; y < desc.Height; ++y)
    std::memcpy(&out[static_cast<std::size_t>(y) * desc.Width], static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                desc.Width * sizeof(T));
  texture->UnlockRect(level);
  return out;
}

TEST_F(DeviceTest, GlassBallBumpMapIsAHemisphere) {
  DS_GlassBallLight ball;
  ASSERT_EQ(ball.CreateBumpMap(), S_OK);
  UINT w = 0;
  const auto texels = Texels<std::uint32_t>(ball.bumpMap.get(), 0, &w);
  ASSERT_EQ(w, 256u);
  auto u = [&](int x, int y) { return static_cast<std::int16_t>(texels[y * 256 + x] & 0xFFFF); };
  auto v = [&](int x, int y) { return static_cast<std::int16_t>(texels[y * 256 + x] >> 16); };
  // Nothing outside the circle of radius 128 around texel (128, 128).
  for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {10, 240}, {250, 250}})
    EXPECT_EQ(texels[y * 256 + x], 0u) << x << "," << y;
  EXPECT_GT(u(200, 128), 0) << "the surface falls towards the rim";
  EXPECT_GT(v(128, 200), 0);
  EXPECT_EQ(u(255, 128), 0) << "the last column is its own neighbour";
  EXPECT_EQ(v(128, 255), 0) << "the last row is its own neighbour";
}

TEST_F(DeviceTest, GlassBallDiscMaskAndGradient) {
  DS_GlassBallLight ball;
  ball.CreateDiscMask();
  UINT w = 0;
  const auto mask = Texels<std::uint8_t>(ball.discMask.get(), 0, &w);
  ASSERT_EQ(w, 1024u);
  auto at = [&](int x, int y) { return mask[static_cast<std::size_t>(y) * 1024 + x]; };
  EXPECT_EQ(at(512, 512), 0);
  EXPECT_EQ(at(0, 0), 255);
  EXPECT_EQ(at(512 + 508, 512), 0);
  EXPECT_EQ(at(512 + 509, 512), 255);
  EXPECT_EQ(at(512, 512 - 509), 255);
  // A flat gradient: every texel of every level the same colour, alpha 0 (the whole chain is filled).
  ball.topColor.value = ball.bottomColor.value = 0x3366CC;
  ball.CreateGradient();
  ASSERT_TRUE(ball.gradient);
  const UINT levels = ball.gradient->GetLevelCount();
  EXPECT_EQ(levels, 9u);
  for (UINT level : {0u, 4u, levels - 1}) {
    for (std::uint32_t texel : Texels<std::uint32_t>(ball.gradient.get(), level, &w))
      ASSERT_EQ(texel, 0x00CC6633u) << "level " << level;
  }
  // Top to bottom: row y = top + (bottom - top) y / 255.
  ball.topColor.value = 0x000000;
  ball.bottomColor.value = 0xFFFFFF;
  ball.CreateGradient();
  const auto ramp = Texels<std::uint32_t>(ball.gradient.get(), 0, &w);
  EXPECT_EQ(ramp[0], 0u);
  EXPECT_EQ(ramp[255 * 256], 0x00FFFFFFu);
  EXPECT_EQ(ramp[100 * 256 + 7], 0x00646464u);
}

TEST_F(DeviceTest, WaterRestartsFlatWithOneDropAtEverySlideStartAndAfterAReset) {
  slide_test::CanvasScope canvas(320, 240);
  DS_WaterRingLight rings;
  rings.surface->random = slide_test::SeededRandom(6);
  rings.CreateDeviceObjects();
  auto moving = [&] {
    int n = 0;
    for (const RippleSurface::Cell& cell : rings.surface->cells) n += cell.velocity != 0.0f || cell.height != 0.0f;
    return n;
  };
  for (float t = 0.0f; t < 3.0f; t += 0.1f) rings.Update(t);
  EXPECT_GT(moving(), 9);
  rings.SetDeviceStates();
  EXPECT_EQ(moving(), 9) << "flat water with one drop";
  EXPECT_NE(rings.surface->vertexBuffer, nullptr);
  EXPECT_NE(rings.surface->indexBuffer, nullptr);
  // Device loss releases the default-pool buffers; the next slide start makes them again.
  rings.ReleaseDeviceObjects();
  EXPECT_EQ(rings.surface->vertexBuffer, nullptr);
  rings.Update(3.1f);
  rings.SetDeviceStates();
  EXPECT_NE(rings.surface->vertexBuffer, nullptr);
  EXPECT_NE(rings.surface->indexBuffer, nullptr);
  rings.Update(3.2f);
}

TEST_F(DeviceTest, FlameWithoutItsDistortionEffectDrawsNoShimmer) {
  if (CurrentDocStore() != nullptr) GTEST_SKIP() << "a store is current";
  DS_FlameLight flame;
  ASSERT_TRUE(flame.NeedsPrePass());
  flame.CreateDeviceObjects();
  EXPECT_EQ(flame.distortOn.value, 0) << "no effect to be had: the distortion is turned off";
  EXPECT_FALSE(flame.NeedsPrePass());
  flame.Update(0.5f);
  flame.RenderFinal(nullptr);
  EXPECT_FALSE(flame.InPrePass());
  flame.ReleaseDeviceObjects();
}

}  // namespace
