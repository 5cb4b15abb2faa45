// A headless device for the render tests, made the player's device, with a fresh render context made
// current, and read-back helpers.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3d9/capture.h"
#include "platform/d3d9/d3d9.h"
#include "player/render/render.h"
#include "tests/d3d9/device_fixture.h"

namespace render_test {

using d3d9_test::Near;

class RenderDeviceTest : public d3d9_test::BasicDeviceTest<64, 48> {
 protected:
  void SetUp() override {
    BasicDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    SetPlayerDevice(device_);
    PlayerDeviceValues().backBufferWidth = kWidth;
    PlayerDeviceValues().backBufferHeight = kHeight;
    RenderContext::SetCurrent(&context_);
    Plain2D();
  }

  void TearDown() override {
    RenderContext::SetCurrent(nullptr);
    context_.ReleaseBars();
    PlayerDeviceValues() = PlayerDeviceState{};
    BasicDeviceTest::TearDown();
  }

  static D3DPRESENT_PARAMETERS Params() { return DefaultParams(); }

  // The states the slide renderer sets for 2D drawing.
  void Plain2D() {
    BasicDeviceTest::Plain2D();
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

  RenderContext context_;
};

}  // namespace render_test
