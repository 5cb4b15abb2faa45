// A headless device for the render tests, made the player's device, with a fresh render context made
// current, and read-back helpers.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3d9/capture.h"
#include "platform/d3d9/d3d9.h"
#include "player/render/render.h"

namespace render_test {

inline SDL_Window* g_window = nullptr;
inline HWND TestHwnd() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x2400)); }
inline SDL_Window* LookupWindow(HWND hwnd) { return hwnd == TestHwnd() ? g_window : nullptr; }

class RenderDeviceTest : public ::testing::Test {
 protected:
  static constexpr UINT kWidth = 64, kHeight = 48;

  void SetUp() override {
    if (!g_window) {
      ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
      g_window = SDL_CreateWindow("render test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      ASSERT_NE(g_window, nullptr) << SDL_GetError();
    }
    D3D9_SetWindowLookup(&LookupWindow);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    params_ = Params();
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, TestHwnd(), 0x42, &params_, &device_), D3D_OK);
    SetPlayerDevice(device_);
    PlayerDeviceValues().backBufferWidth = kWidth;
    PlayerDeviceValues().backBufferHeight = kHeight;
    RenderContext::SetCurrent(&context_);
    Plain2D();
  }

  void TearDown() override {
    RenderContext::SetCurrent(nullptr);
    for (ColorQuad& bar : context_.bars) bar.vb.Release();
    SetPlayerDevice(nullptr);
    if (device_) {
      EXPECT_EQ(device_->Release(), 0u) << "a device object was not released";
    }
    if (d3d_) d3d_->Release();
  }

  static D3DPRESENT_PARAMETERS Params() {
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

  // The states the slide renderer sets for 2D drawing.
  void Plain2D() {
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  }

  // The context's view and projection on the device, world from `world`.
  void UseContextTransforms(const D3DXMATRIX& world) {
    device_->SetTransform(D3DTS_VIEW, &context_.view);
    device_->SetTransform(D3DTS_PROJECTION, &context_.projection);
    context_.SetWorldTransform(world);
  }

  void Clear(D3DCOLOR color) { device_->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0); }

  CapturedImage Capture() {
    CapturedImage image;
    EXPECT_EQ(CaptureBackBuffer(device_, &image), D3D_OK);
    return image;
  }

  CapturedImage CaptureTexture(IDirect3DTexture9* texture) {
    CapturedImage image;
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    if (surface) {
      EXPECT_EQ(CaptureSurface(surface, &image), D3D_OK);
      surface->Release();
    }
    return image;
  }

  // A managed A8R8G8B8 texture filled row by row, top row first.
  IDirect3DTexture9* Texture(UINT w, UINT h, const std::vector<D3DCOLOR>& texels) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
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
  RenderContext context_;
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

}  // namespace render_test
