// The device object, its resources, reference counts and the loss and reset cycle.
#include "platform/d3d9/gl.h"
#include "tests/d3d9/device_fixture.h"
#include "tests/support/headless_device.h"

namespace d3d9_test {
namespace {

using Direct3DTest = DeviceTest;

TEST_F(Direct3DTest, AdapterReportsWhatThePlayerChecks) {
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  EXPECT_EQ(d3d_->GetAdapterCount(), 1u);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_GT(mode.Width, 0u);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  const UINT modes = d3d_->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
  ASSERT_GT(modes, 0u);
  D3DDISPLAYMODE listed{};
  EXPECT_EQ(d3d_->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, &listed), D3D_OK);
  EXPECT_EQ(d3d_->EnumAdapterModes(0, D3DFMT_X8R8G8B8, modes, &listed), D3DERR_INVALIDCALL);

  D3DCAPS9 caps{};
  ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP);
  // Only what is drawn is claimed: shaders up to 3.0 (through the translator), no point sprites or sizes, no
  // positional lights.
  EXPECT_EQ(caps.MaxTextureWidth, 8192u);
  EXPECT_EQ(caps.MaxTextureHeight, 8192u);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
  EXPECT_EQ(caps.MaxVertexShaderConst, 256u);
  EXPECT_EQ(caps.MaxPointSize, 1.f);
  EXPECT_FALSE(caps.FVFCaps & D3DFVFCAPS_PSIZE);
  EXPECT_FALSE(caps.VertexProcessingCaps & D3DVTXPCAPS_POSITIONALLIGHTS);
  D3DCAPS9 deviceCaps{};
  ASSERT_EQ(device_->GetDeviceCaps(&deviceCaps), D3D_OK);
  EXPECT_EQ(std::memcmp(&caps, &deviceCaps, sizeof(caps)), 0);

  struct FormatCase {
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    HRESULT expected;
  } formats[] = {
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, D3D_OK},
      {D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_V8U8, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3D_OK},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_V8U8, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, D3DERR_NOTAVAILABLE},
  };
  for (const FormatCase& c : formats)
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.expected)
        << c.format;
  EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
  EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D24S8), D3D_OK);
  DWORD quality = 0;
  EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, &quality),
            D3D_OK);
  EXPECT_NE(d3d_->GetAdapterMonitor(0), nullptr);
}

TEST_F(Direct3DTest, CreateDeviceNeedsAKnownWindow) {
  D3DPRESENT_PARAMETERS p = DefaultParams();
  p.hDeviceWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x2000));
  IDirect3DDevice9* other = nullptr;
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, p.hDeviceWindow, 0x42, &p, &other), D3DERR_INVALIDCALL);
  EXPECT_EQ(other, nullptr);
}

// A device whose GL context cannot be made current (here: reset onto a window without GL) reports itself lost
// instead of running its GL calls in whatever context is current: releasing its texture leaves a texture of
// another device alone, and a reset onto a GL window brings it back.
TEST_F(Direct3DTest, ContextThatCannotBeMadeCurrentLosesTheDevice) {
  static SDL_Window* plain = nullptr;
  plain = SDL_CreateWindow("no gl", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
  ASSERT_NE(plain, nullptr) << SDL_GetError();
  const HWND plainHwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x3000));
  D3D9_SetWindowLookup([](HWND hwnd) {
    return hwnd == reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x3000)) ? plain : LookupWindow(hwnd);
  });
  IDirect3DTexture9* mine = Texture(1, 1, {0xFFFF0000});
  IDirect3DDevice9* other = nullptr;
  D3DPRESENT_PARAMETERS p = DefaultParams();
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, TestHwnd(), 0x42, &p, &other), D3D_OK);
  IDirect3DTexture9* theirs = nullptr;
  ASSERT_EQ(other->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &theirs, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(theirs->LockRect(0, &locked, nullptr, 0), D3D_OK);
  *static_cast<D3DCOLOR*>(locked.pBits) = 0xFF00FF00;
  theirs->UnlockRect(0);
  const auto drawTheirs = [&] {
    other->SetRenderState(D3DRS_LIGHTING, FALSE);
    other->SetRenderState(D3DRS_ZENABLE, FALSE);
    other->SetTexture(0, theirs);
    other->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    other->SetFVF(kTlFvf);
    const TlVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {8, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                           {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {8, 8, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    other->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    EXPECT_EQ(other->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TlVertex)), D3D_OK);
    CapturedImage image;
    EXPECT_EQ(CaptureBackBuffer(other, &image), D3D_OK);
    return image.Pixel(2, 2);
  };
  ASSERT_EQ(drawTheirs(), 0xFF00FF00u);

  p.hDeviceWindow = plainHwnd;
  EXPECT_EQ(device_->Reset(&p), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  IDirect3DTexture9* none = nullptr;
  EXPECT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &none, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(none, nullptr);
  mine->Release();
  EXPECT_EQ(drawTheirs(), 0xFF00FF00u) << "the lost device's texture release reached the other device's context";

  p.hDeviceWindow = TestHwnd();
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0), D3D_OK);
  EXPECT_EQ(Capture().Pixel(5, 5), 0xFF0000FFu);
  other->SetTexture(0, nullptr);
  theirs->Release();
  EXPECT_EQ(other->Release(), 0u);
  SDL_DestroyWindow(plain);
  plain = nullptr;
}

// The headless device of the benchmarks and fuzz targets leaves the window lookup it found: devices on this
// test's window are still made after it.
TEST_F(Direct3DTest, HeadlessDeviceLeavesTheWindowLookupInPlace) {
  IDirect3DDevice9* headless = CreateHeadlessDevice(16, 16);
  ASSERT_NE(headless, nullptr);
  EXPECT_EQ(headless->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0), D3D_OK);
  EXPECT_EQ(headless->Release(), 0u);
  D3DPRESENT_PARAMETERS p = DefaultParams();
  IDirect3DDevice9* other = nullptr;
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, TestHwnd(), 0x42, &p, &other), D3D_OK);
  EXPECT_EQ(other->Release(), 0u);
}

// A second device on the same window (as the 1x1 capability probe makes one) draws into its own back buffer.
TEST_F(Direct3DTest, TwoDevicesKeepTheirOwnState) {
  D3DPRESENT_PARAMETERS p = DefaultParams();
  p.BackBufferWidth = p.BackBufferHeight = 1;
  p.EnableAutoDepthStencil = FALSE;
  IDirect3DDevice9* probe = nullptr;
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, TestHwnd(), 0x42, &p, &probe), D3D_OK);
  ASSERT_EQ(probe->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.f, 0), D3D_OK);
  CapturedImage image;
  ASSERT_EQ(CaptureBackBuffer(probe, &image), D3D_OK);
  EXPECT_EQ(image.width, 1u);
  EXPECT_EQ(image.Pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(Capture().Pixel(5, 5), 0xFFFF0000u);
  // Objects of one device cannot be bound on the other, nor can a system-memory texture be drawn from.
  IDirect3DTexture9 *texture = nullptr, *system = nullptr;
  ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
  EXPECT_EQ(probe->SetTexture(0, texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetTexture(0, system), D3DERR_INVALIDCALL);
  texture->Release();
  system->Release();
  EXPECT_EQ(probe->Release(), 0u);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0), D3D_OK);
  EXPECT_EQ(Capture().Pixel(5, 5), 0xFF0000FFu);
}

TEST_F(Direct3DTest, ResourcesHoldTheDeviceAndReleaseCounts) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  EXPECT_EQ(device_->AddRef(), 3u);  // ours, the texture's, this one
  EXPECT_EQ(device_->Release(), 2u);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  EXPECT_EQ(texture->AddRef(), 3u);  // a level counts through its texture
  EXPECT_EQ(texture->Release(), 2u);
  EXPECT_EQ(level->Release(), 1u);
  // A texture left set on a stage does not keep the device alive, and stays usable until unset.
  device_->SetTexture(0, texture);
  EXPECT_EQ(texture->Release(), 0u);
  IDirect3DBaseTexture9* bound = nullptr;
  EXPECT_EQ(device_->GetTexture(0, &bound), D3D_OK);
  EXPECT_EQ(bound, texture);
  bound->Release();
}

TEST_F(Direct3DTest, TextureLevelsDescriptionsAndPitch) {
  struct Case {
    D3DFORMAT requested, held;
    UINT width, height, pitch;
  } cases[] = {
      {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 5, 3, 20},
      {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, 5, 3, 20},  // held as 32-bit, as the platform does
      {D3DFMT_R5G6B5, D3DFMT_R5G6B5, 5, 3, 10},
      {D3DFMT_A8, D3DFMT_A8, 5, 3, 5},
      {D3DFMT_V16U16, D3DFMT_V16U16, 5, 3, 20},
      {D3DFMT_DXT1, D3DFMT_DXT1, 8, 8, 16},   // a row of 4x4 blocks
      {D3DFMT_DXT5, D3DFMT_DXT5, 8, 8, 32},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(c.width, c.height, 0, 0, c.requested, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, c.held);
    EXPECT_EQ(desc.Width, c.width);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_GT(texture->GetLevelCount(), 1u);  // 0 levels: the full chain
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, static_cast<INT>(c.pitch)) << c.requested;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->GetLevelDesc(texture->GetLevelCount(), &desc), D3DERR_INVALIDCALL);
    texture->Release();
  }
  IDirect3DTexture9* bad = nullptr;
  EXPECT_EQ(device_->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &bad, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &bad, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, static_cast<D3DFORMAT>(999), D3DPOOL_MANAGED, &bad, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateTexture(8192, 8192, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &bad, nullptr),
            D3DERR_OUTOFVIDEOMEMORY);  // 1 GiB: refused rather than allocated
  EXPECT_EQ(device_->CreateTexture(8193, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &bad, nullptr), D3DERR_INVALIDCALL);
  // Render targets in the default pool cannot be locked.
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &bad, nullptr),
            D3D_OK);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(bad->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  bad->Release();
}

TEST_F(Direct3DTest, BufferLockRanges) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0x142, D3DPOOL_DEFAULT, &vb, nullptr),
            D3D_OK);
  void* data = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);  // nested
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Lock(90, 8, &data, 0), D3DERR_INVALIDCALL);  // past the end
  EXPECT_EQ(vb->Lock(48, 0, &data, 0), D3D_OK);
  vb->Unlock();
  D3DVERTEXBUFFER_DESC desc{};
  vb->GetDesc(&desc);
  EXPECT_EQ(desc.Size, 96u);
  EXPECT_EQ(desc.FVF, 0x142u);
  vb->Release();
  IDirect3DIndexBuffer9* ib = nullptr;
  EXPECT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(Direct3DTest, PrivateData) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  const GUID key = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  const WORD value = 0xBEEF;
  ASSERT_EQ(texture->SetPrivateData(key, &value, 2, 0), D3D_OK);
  WORD read = 0;
  DWORD size = 1;
  EXPECT_EQ(texture->GetPrivateData(key, &read, &size), D3DERR_MOREDATA);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(texture->GetPrivateData(key, &read, &size), D3D_OK);
  EXPECT_EQ(read, 0xBEEF);
  EXPECT_EQ(texture->FreePrivateData(key), D3D_OK);
  EXPECT_EQ(texture->GetPrivateData(key, &read, &size), D3DERR_NOTFOUND);
  texture->Release();
}

TEST_F(Direct3DTest, StatesKeepTheirDefaultsAndValues) {
  struct Case {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } defaults[] = {{D3DRS_ZENABLE, D3DZB_TRUE},          {D3DRS_CULLMODE, D3DCULL_CCW},
                  {D3DRS_LIGHTING, TRUE},               {D3DRS_SRCBLEND, D3DBLEND_ONE},
                  {D3DRS_DESTBLEND, D3DBLEND_ZERO},     {D3DRS_COLORWRITEENABLE, 0xF},
                  {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},      {D3DRS_CLIPPLANEENABLE, 0},
                  {D3DRS_AMBIENT, 0},                   {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}};
  for (const Case& c : defaults) {
    DWORD value = 12345;
    EXPECT_EQ(device_->GetRenderState(c.state, &value), D3D_OK);
    EXPECT_EQ(value, c.value) << c.state;
  }
  device_->SetRenderState(D3DRS_CLIPPLANEENABLE, 3);
  DWORD value = 0;
  device_->GetRenderState(D3DRS_CLIPPLANEENABLE, &value);
  EXPECT_EQ(value, 3u);
  device_->GetTextureStageState(1, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(device_->SetVertexShader(nullptr), D3D_OK);
  EXPECT_EQ(device_->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), D3DERR_INVALIDCALL);
}

// The loss switch drives the framework's loss path; Reset fails while default-pool resources live, then restores
// the back buffer and every state to its default while managed resources keep their contents.
TEST_F(Direct3DTest, DeviceLossAndResetCycle) {
  IDirect3DTexture9* managed = Texture(1, 1, {0xFF112233});
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  ASSERT_EQ(D3D9_SimulateDeviceLoss(device_, 2), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0), D3D_OK);  // draws succeed and do nothing

  D3DPRESENT_PARAMETERS p = DefaultParams();
  p.BackBufferWidth = 16;
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);  // the default-pool target is alive
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  IDirect3DSurface9* back = nullptr;
  target->Release();
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);  // so is a reference to the back buffer
  back->Release();
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 16u);
  back->Release();
  DWORD lighting = 0;
  device_->GetRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));

  // The managed texture still draws its texel.
  Plain2D();
  device_->SetTexture(0, managed);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Quad(0, 0, 4, 4, 0xFFFFFFFF);
  EXPECT_EQ(Capture().Pixel(1, 1), 0xFF112233u);
  device_->SetTexture(0, nullptr);
  managed->Release();
}

// Full screen takes the desktop-sized window; a reset to windowed gives the window back.
TEST_F(Direct3DTest, FullScreenAndBackThroughReset) {
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &mode), D3D_OK);
  D3DPRESENT_PARAMETERS p = DefaultParams();
  p.Windowed = FALSE;
  p.BackBufferWidth = mode.Width;
  p.BackBufferHeight = mode.Height;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_TRUE(SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.f, 0), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  p = DefaultParams();
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_FALSE(SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(Direct3DTest, PresentAndCaptureToPng) {
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.f, 0), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  CapturedImage image = Capture();
  ASSERT_EQ(image.width, kWidth);
  EXPECT_EQ(image.Pixel(0, 0), 0xFF336699u);
  EXPECT_EQ(image.rgba[0], 0x33);  // R, G, B, A bytes
  const std::string path = testing::TempDir() + "d3d9_capture.png";
  EXPECT_TRUE(WritePng(path, image));
  EXPECT_FALSE(WritePng(path, CapturedImage{}));
  std::remove(path.c_str());
}

// Present copies the back buffer to the window the right way up: the window's bottom row (GL row 0) is the back
// buffer's last row.
TEST_F(Direct3DTest, PresentFlipsIntoTheWindow) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
  const D3DRECT top = {0, 0, static_cast<LONG>(kWidth), 4};
  device_->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1.f, 0);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(Window(), &w, &h);
  ASSERT_GT(h, 4);
  BYTE bottom[4] = {}, upper[4] = {};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadPixels(1, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom);
  glReadPixels(1, h - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, upper);
  EXPECT_EQ(bottom[2], 0xFF);  // blue at the bottom
  EXPECT_EQ(upper[0], 0xFF);   // red band at the top
}

// A lockable render target locked after drawing holds what was drawn; what is written through the lock is shown.
TEST_F(Direct3DTest, LockableRenderTargetReadsDrawnPixels) {
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(device_->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr), D3D_OK);
  ASSERT_EQ(device_->ColorFill(target, nullptr, 0xFF204080), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(target->LockRect(&locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(static_cast<D3DCOLOR*>(locked.pBits)[5], 0xFF204080u);
  static_cast<D3DCOLOR*>(locked.pBits)[0] = 0xFF00FF00;
  ASSERT_EQ(target->UnlockRect(), D3D_OK);
  CapturedImage image;
  ASSERT_EQ(CaptureSurface(target, &image), D3D_OK);
  EXPECT_EQ(image.Pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(image.Pixel(1, 1), 0xFF204080u);
  target->Release();
}

TEST_F(Direct3DTest, CursorFromScratchSurface) {
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &surface, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, 128);
  std::memset(locked.pBits, 0xFF, 128 * 32);
  surface->UnlockRect();
  EXPECT_EQ(device_->SetCursorProperties(3, 4, surface), D3D_OK);
  EXPECT_EQ(device_->SetCursorProperties(40, 4, surface), D3DERR_INVALIDCALL);
  device_->ShowCursor(TRUE);
  CapturedImage image;
  ASSERT_EQ(CaptureSurface(surface, &image), D3D_OK);
  EXPECT_EQ(image.Pixel(5, 5), 0xFFFFFFFFu);
  surface->Release();
}

}  // namespace
}  // namespace d3d9_test
