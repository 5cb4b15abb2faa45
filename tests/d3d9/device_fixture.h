// A headless device for the tests: a hidden SDL window registered through the window seam, and small helpers
// that draw pre-transformed quads and read pixels back.
#pragma once

#include "platform/d3d9/capture.h"
#include "platform/d3d9/d3d9.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace d3d9_test {

// XYZRHW | DIFFUSE | TEX1
struct TlVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u = 0, v = 0;
};
constexpr DWORD kTlFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A device of Width x Height on a hidden SDL window registered through the window seam. Each size has its own
// window, made on first use.
template <UINT Width, UINT Height>
class BasicDeviceTest : public ::testing::Test {
 protected:
  static constexpr UINT kWidth = Width, kHeight = Height;

  static SDL_Window* Window() { return window_; }
  static HWND TestHwnd() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000)); }
  static SDL_Window* LookupWindow(HWND hwnd) { return hwnd == TestHwnd() ? window_ : nullptr; }

  void SetUp() override {
    // Video stays initialised for the whole program: quitting it would destroy the shared window.
    if (!window_) {
      ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
      window_ = SDL_CreateWindow("d3d9 test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      ASSERT_NE(window_, nullptr) << SDL_GetError();
    }
    D3D9_SetWindowLookup(&LookupWindow);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    params_ = DefaultParams();
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, TestHwnd(), 0x42, &params_, &device_), D3D_OK);
  }

  void TearDown() override {
    if (device_) {
      EXPECT_EQ(device_->Release(), 0u) << "a device object was not released";
    }
    if (d3d_) d3d_->Release();
    // Later tests in the process create devices on the window layer's own windows.
    D3D9_SetWindowLookup(nullptr);
  }

  static D3DPRESENT_PARAMETERS DefaultParams() {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.hDeviceWindow = TestHwnd();
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    return p;
  }

  // States most 2D draws of the player use: no lighting, no depth, no culling.
  void Plain2D() {
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }

  void Quad(float x0, float y0, float x1, float y1, D3DCOLOR color, float u0 = 0, float v0 = 0, float u1 = 1,
            float v1 = 1) {
    TlVertex v[4] = {{x0, y0, 0.5f, 1.f, color, u0, v0},
                     {x1, y0, 0.5f, 1.f, color, u1, v0},
                     {x0, y1, 0.5f, 1.f, color, u0, v1},
                     {x1, y1, 0.5f, 1.f, color, u1, v1}};
    ASSERT_EQ(device_->SetFVF(kTlFvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TlVertex)), D3D_OK);
  }

  // XYZ | DIFFUSE | TEX1
  struct Vertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
  };
  static constexpr DWORD kVertexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

  // Managed buffers of one quad at depth 0.5, (x0, y0) its top left, drawn as a list of two triangles.
  void QuadBuffers(float x0, float y0, float x1, float y1, D3DCOLOR color, IDirect3DVertexBuffer9** vb,
                   IDirect3DIndexBuffer9** ib) {
    ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kVertexFvf, D3DPOOL_MANAGED, vb,
                                          nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, ib, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ((*vb)->Lock(0, 0, &data, 0), D3D_OK);
    const Vertex quad[4] = {{x0, y0, 0.5f, color, 0, 0}, {x1, y0, 0.5f, color, 1, 0},
                            {x0, y1, 0.5f, color, 0, 1}, {x1, y1, 0.5f, color, 1, 1}};
    std::memcpy(data, quad, sizeof(quad));
    (*vb)->Unlock();
    ASSERT_EQ((*ib)->Lock(0, 0, &data, 0), D3D_OK);
    const WORD list[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, list, sizeof(list));
    (*ib)->Unlock();
  }

  CapturedImage Capture() {
    CapturedImage image;
    EXPECT_EQ(CaptureBackBuffer(device_, &image), D3D_OK);
    return image;
  }

  // A managed A8R8G8B8 texture filled row by row, top row first.
  IDirect3DTexture9* Texture(UINT w, UINT h, const std::vector<D3DCOLOR>& texels, D3DFORMAT format = D3DFMT_A8R8G8B8) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    if (!texture) return nullptr;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y)
      std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &texels[y * w], w * 4);
    texture->UnlockRect(0);
    return texture;
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  D3DPRESENT_PARAMETERS params_{};

 private:
  static inline SDL_Window* window_ = nullptr;
};

class DeviceTest : public BasicDeviceTest<32, 32> {};

// Channel-wise comparison with a tolerance, reporting colours in hex.
inline ::testing::AssertionResult Near(D3DCOLOR actual, D3DCOLOR expected, int tolerance = 2) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    if (std::abs(a - e) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " != 0x" << expected;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace d3d9_test
