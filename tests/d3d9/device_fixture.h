// A headless device for the tests: a hidden SDL window registered through the window seam, and small helpers
// that draw pre-transformed quads and read pixels back.
#pragma once

#include "platform/d3d9/capture.h"
#include "platform/d3d9/d3d9.h"

#include <SDL.h>
#include <gtest/gtest.h>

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

inline SDL_Window* g_window = nullptr;
inline HWND TestHwnd() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000)); }
inline SDL_Window* LookupWindow(HWND hwnd) { return hwnd == TestHwnd() ? g_window : nullptr; }

class DeviceTest : public ::testing::Test {
 protected:
  static constexpr UINT kWidth = 32, kHeight = 32;

  void SetUp() override {
    // Video stays initialised for the whole program: quitting it would destroy the shared window.
    if (!g_window) {
      ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
      g_window = SDL_CreateWindow("d3d9 test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      ASSERT_NE(g_window, nullptr) << SDL_GetError();
    }
    D3D9_SetWindowLookup(&LookupWindow);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    params_ = DefaultParams();
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, TestHwnd(), 0x42, &params_, &device_), D3D_OK);
  }

  void TearDown() override {
    if (device_) {
      EXPECT_EQ(device_->Release(), 0u);
    }
    if (d3d_) d3d_->Release();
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
};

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
