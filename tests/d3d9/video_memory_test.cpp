// The device's video memory: default-pool images count against a budget and fail beyond it; released ones wait
// in a pool that serves the next creation of their size, gives way when room is needed and empties with time down
// to a few screens. And a managed image is held once: its CPU copy goes as soon as GL holds it, and rows of it are
// locked without a whole copy.
#include "platform/d3d9/device.h"
#include "tests/d3d9/device_fixture.h"

namespace {

using d3d9_test::DeviceTest;

constexpr UINT kMiB = 1u << 20;

class VideoMemoryTest : public DeviceTest {
 protected:
  d3d9::Device& Impl() { return *dynamic_cast<d3d9::Device*>(device_); }
  // The budget set to what is in use (the swap chain) plus `room` bytes.
  void LeaveRoom(UINT room) {
    const unsigned long long inUse = Impl().videoMemoryInUse();
    EXPECT_NE(D3D9_SetVideoMemoryBudget(device_, inUse + room), 0u);
    EXPECT_EQ(device_->GetAvailableTextureMem(), room);
  }
  IDirect3DTexture9* Target(UINT w, UINT h, HRESULT expected = D3D_OK) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                     nullptr),
              expected);
    return texture;
  }
  // Fills the texture's top level with `colour`, as a draw into it would.
  HRESULT Fill(IDirect3DTexture9* texture, D3DCOLOR colour) {
    IDirect3DSurface9* level = nullptr;
    HRESULT result = texture->GetSurfaceLevel(0, &level);
    if (SUCCEEDED(result)) result = device_->ColorFill(level, nullptr, colour);
    if (level) level->Release();
    return result;
  }
};

TEST_F(VideoMemoryTest, DefaultPoolImagesCountAgainstTheBudget) {
  // Default: 1 GiB, or a quarter of the machine's memory when smaller; the swap chain is already counted.
  EXPECT_LE(Impl().videoMemoryBudget(), 1ull << 30);
  EXPECT_EQ(Impl().videoMemoryInUse(), 2u * kWidth * kHeight * 4);
  LeaveRoom(kMiB);

  IDirect3DTexture9* quarter = Target(256, 256);  // 256 KB
  ASSERT_NE(quarter, nullptr);
  EXPECT_EQ(device_->GetAvailableTextureMem(), kMiB - 256 * 1024);
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(device_->CreateDepthStencilSurface(256, 256, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr),
            D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(device_->CreateRenderTarget(256, 256, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &surface, nullptr),
            D3D_OK);
  EXPECT_EQ(device_->GetAvailableTextureMem(), kMiB - 3 * 256 * 1024);

  // Beyond the budget: every kind of default-pool creation fails as on a full card, and nothing is counted.
  EXPECT_EQ(Target(512, 256, D3DERR_OUTOFVIDEOMEMORY), nullptr);
  IDirect3DSurface9* refused = nullptr;
  EXPECT_EQ(device_->CreateRenderTarget(512, 256, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &refused, nullptr),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device_->CreateDepthStencilSurface(512, 256, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &refused,
                                               nullptr),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(device_->GetAvailableTextureMem(), kMiB - 3 * 256 * 1024);

  // Managed textures are not video memory: they still succeed.
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(device_->CreateTexture(1024, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  managed->Release();

  quarter->Release();
  depth->Release();
  surface->Release();
  EXPECT_EQ(device_->GetAvailableTextureMem(), kMiB);  // pooled images are room a creation can take
}

TEST_F(VideoMemoryTest, ThePoolServesTheNextCreationOfTheSameKeyCleared) {
  IDirect3DTexture9* first = Target(64, 32);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(Fill(first, 0xFFFF0000), D3D_OK);
  first->Release();
  EXPECT_EQ(Impl().pooledBytes(), 64u * 32 * 4);

  const std::uint64_t reusesBefore = Impl().counters().pooledReuses;
  IDirect3DTexture9* other = Target(32, 64);  // another size: made anew
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Impl().counters().pooledReuses, reusesBefore);
  IDirect3DTexture9* again = Target(64, 32);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Impl().counters().pooledReuses, reusesBefore + 1);
  EXPECT_EQ(Impl().pooledBytes(), 0u);
  // The old picture does not show through: a served image starts cleared, as a new one does.
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(again->GetSurfaceLevel(0, &level), D3D_OK);
  CapturedImage image;
  ASSERT_EQ(CaptureSurface(level, &image), D3D_OK);
  level->Release();
  EXPECT_EQ(image.Pixel(10, 10), 0u);
  again->Release();
  other->Release();
}

// Of the released images of a key, one that already has its GL texture serves first: making another costs the
// driver a new texture's memory, filled.
TEST_F(VideoMemoryTest, ThePoolServesAnImageWithItsGlTextureFirst) {
  IDirect3DTexture9* drawn = Target(64, 32);
  IDirect3DTexture9* unused = Target(64, 32);
  ASSERT_NE(drawn, nullptr);
  ASSERT_NE(unused, nullptr);
  ASSERT_EQ(Fill(drawn, 0xFFFF0000), D3D_OK);
  drawn->Release();
  unused->Release();  // the most recently released, but never given a GL texture
  const std::uint64_t made = Impl().counters().texturesMade;
  IDirect3DTexture9* again = Target(64, 32);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(Fill(again, 0xFF00FF00), D3D_OK);
  EXPECT_EQ(Impl().counters().texturesMade, made);
  again->Release();
}

// The driver fills a new texture's memory at once, so an image gets its GL texture only when first used: one
// released unused costs none, and the first read of one never drawn finds zeros.
TEST_F(VideoMemoryTest, AnImageGetsItsGlTextureAtItsFirstUse) {
  const std::uint64_t before = Impl().counters().texturesMade;
  Target(64, 32)->Release();
  IDirect3DTexture9* again = Target(64, 32);  // served from the pool
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Impl().counters().texturesMade, before);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(again->GetSurfaceLevel(0, &level), D3D_OK);
  CapturedImage image;
  ASSERT_EQ(CaptureSurface(level, &image), D3D_OK);
  EXPECT_EQ(Impl().counters().texturesMade, before + 1);
  EXPECT_EQ(image.Pixel(0, 0), 0u);
  EXPECT_EQ(image.Pixel(63, 31), 0u);
  // Drawn into, it keeps its texture: no other is made.
  ASSERT_EQ(device_->ColorFill(level, nullptr, 0xFF00FF00), D3D_OK);
  ASSERT_EQ(CaptureSurface(level, &image), D3D_OK);
  EXPECT_EQ(image.Pixel(5, 5), 0xFF00FF00u);
  EXPECT_EQ(Impl().counters().texturesMade, before + 1);
  level->Release();
  again->Release();
}

// A served image owes its clear until its next use: a clear of part of it leaves the rest cleared, and a clear of
// all of it stands for that clear.
TEST_F(VideoMemoryTest, AServedTargetIsClearedBeforeItsFirstUse) {
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(device_->GetRenderTarget(0, &backBuffer), D3D_OK);
  for (const bool whole : {false, true}) {
    IDirect3DTexture9* first = Target(64, 32);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(Fill(first, 0xFFFF0000), D3D_OK);
    first->Release();
    IDirect3DTexture9* again = Target(64, 32);  // served from the pool
    ASSERT_NE(again, nullptr);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(again->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, level), D3D_OK);
    const D3DRECT left{0, 0, 32, 32};
    ASSERT_EQ(device_->Clear(whole ? 0 : 1, whole ? nullptr : &left, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, backBuffer), D3D_OK);
    CapturedImage image;
    ASSERT_EQ(CaptureSurface(level, &image), D3D_OK);
    EXPECT_EQ(image.Pixel(5, 5), 0xFF0000FFu) << whole;
    EXPECT_EQ(image.Pixel(50, 5), whole ? 0xFF0000FFu : 0u) << "the old picture does not show through";
    level->Release();
    again->Release();
  }
  backBuffer->Release();
}

TEST_F(VideoMemoryTest, ThePoolGivesWayToACreationAndEmptiesWithTime) {
  LeaveRoom(kMiB);
  Target(512, 512)->Release();  // the whole room, now pooled
  EXPECT_EQ(Impl().pooledBytes(), kMiB);
  IDirect3DTexture9* half = Target(512, 256);  // another key: the pooled image is freed for it
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(Impl().pooledBytes(), 0u);
  half->Release();
  EXPECT_EQ(Impl().pooledBytes(), kMiB / 2);
  // Released images no creation takes go after a slide's worth of presents.
  for (std::uint64_t i = 0; i < d3d9::Device::kPoolPresents; ++i) device_->Present(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Impl().pooledBytes(), kMiB / 2);
  device_->Present(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Impl().pooledBytes(), 0u);
  EXPECT_EQ(device_->GetAvailableTextureMem(), kMiB);
}

TEST_F(VideoMemoryTest, ThePoolKeepsAFewScreensPastTheirTime) {
  // 32 x 32 screens: the floor is 128 KB. The older, larger image goes first and the pool is then within it.
  static_assert(d3d9::Device::kPoolScreens * kWidth * kHeight * 4 == 128 * 1024);
  Target(256, 256)->Release();  // 256 KB
  Target(128, 128)->Release();  // 64 KB
  for (std::uint64_t i = 0; i <= 3 * d3d9::Device::kPoolPresents; ++i)
    device_->Present(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Impl().pooledBytes(), 64u * 1024);
  const std::uint64_t reuses = Impl().counters().pooledReuses;
  IDirect3DTexture9* again = Target(128, 128);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Impl().counters().pooledReuses, reuses + 1);
  EXPECT_EQ(Impl().pooledBytes(), 0u);
  again->Release();
}

TEST_F(VideoMemoryTest, ResetFreesThePool) {
  Target(128, 128)->Release();
  EXPECT_GT(Impl().pooledBytes(), 0u);
  D3DPRESENT_PARAMETERS params = DefaultParams();
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  EXPECT_EQ(Impl().pooledBytes(), 0u);
  EXPECT_EQ(Impl().videoMemoryInUse(), 2u * kWidth * kHeight * 4);
}

// A loaded image goes to GL when its level is unlocked, so its CPU copy is gone before the texture is first drawn;
// a later lock reads the pixels back.
TEST_F(VideoMemoryTest, AManagedLevelGoesToGlWhenUnlocked) {
  const std::uint64_t before = Impl().counters().textureUploads;
  IDirect3DTexture9* texture = Texture(2, 2, {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0});
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(Impl().counters().textureUploads, before + 1);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<const D3DCOLOR*>(locked.pBits)[1], 0xFF405060u);
  texture->UnlockRect(0);
  EXPECT_EQ(Impl().counters().textureUploads, before + 1);  // read only: nothing sent again
  texture->Release();
}

// Once GL alone holds a managed level, a locked rectangle is a band of its rows on their own: read back, sent again
// only when written, the other rows kept; a level never written reads zeros.
TEST_F(VideoMemoryTest, RowsOfALevelGlHoldsAreLockedOnTheirOwn) {
  std::vector<D3DCOLOR> pixels(16);
  for (D3DCOLOR i = 0; i < 16; ++i) pixels[i] = 0xFF000000u | i;
  IDirect3DTexture9* texture = Texture(4, 4, pixels);
  ASSERT_NE(texture, nullptr);
  const std::uint64_t before = Impl().counters().textureUploads;
  auto at = [](const D3DLOCKED_RECT& locked, int x, int y) {
    return reinterpret_cast<const D3DCOLOR*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
  };
  D3DLOCKED_RECT locked{};
  const RECT middle{1, 1, 3, 3};
  ASSERT_EQ(texture->LockRect(0, &locked, &middle, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(at(locked, 0, 0), 0xFF000005u);
  EXPECT_EQ(at(locked, 1, 1), 0xFF00000Au);
  texture->UnlockRect(0);
  EXPECT_EQ(Impl().counters().textureUploads, before);
  const RECT third{0, 2, 4, 3};
  ASSERT_EQ(texture->LockRect(0, &locked, &third, 0), D3D_OK);
  EXPECT_EQ(at(locked, 3, 0), 0xFF00000Bu);
  static_cast<D3DCOLOR*>(locked.pBits)[1] = 0xFF123456u;
  texture->UnlockRect(0);
  EXPECT_EQ(Impl().counters().textureUploads, before + 1);
  pixels[9] = 0xFF123456u;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(at(locked, i % 4, i / 4), pixels[i]) << i;
  texture->UnlockRect(0);
  texture->Release();

  IDirect3DTexture9* fresh = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &fresh, nullptr), D3D_OK);
  ASSERT_EQ(fresh->LockRect(0, &locked, &middle, 0), D3D_OK);
  EXPECT_EQ(at(locked, 1, 1), 0u);
  fresh->UnlockRect(0);
  fresh->Release();
}

}  // namespace
