// Drawing with shaders assembled from text: a pixel shader over a pre-transformed quad (the fixed-function vertex
// stage feeds it), or a vertex shader over a quad in clip space, with the pixel read back.
#pragma once

#include "tests/d3d9/device_fixture.h"
#include "tests/support/shader_assembler.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace d3d9_test {

// The colour a render target stores for float channels (clamped, rounded to 8 bits).
inline D3DCOLOR Rgba(float r, float g, float b, float a) {
  auto c = [](float v) { return static_cast<D3DCOLOR>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

class ShaderTest : public DeviceTest {
 protected:
  // The float constants every pixel-shader case starts from.
  static constexpr float kConstants[4][4] = {
      {0.5f, 0.25f, 0.75f, 1.f}, {0.2f, 0.4f, 0.6f, 0.8f}, {0.f, -1.f, 0.5f, 2.f}, {-4.f, 2.f, 4.f, 0.25f}};

  IDirect3DPixelShader9* PixelShader(const std::string& text) {
    std::vector<DWORD> tokens;
    std::string error;
    EXPECT_TRUE(shader_test::Assemble(text, &tokens, &error)) << error;
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(device_->CreatePixelShader(tokens.data(), &shader), D3D_OK) << text;
    return shader;
  }

  IDirect3DVertexShader9* VertexShader(const std::string& text) {
    std::vector<DWORD> tokens;
    std::string error;
    EXPECT_TRUE(shader_test::Assemble(text, &tokens, &error)) << error;
    IDirect3DVertexShader9* shader = nullptr;
    EXPECT_EQ(device_->CreateVertexShader(tokens.data(), &shader), D3D_OK) << text;
    return shader;
  }

  // Draws a full-target quad through the pixel shader and answers the pixel at (x, y); the shader is released.
  D3DCOLOR DrawPixelShader(const std::string& text, UINT x = 8, UINT y = 8) {
    IDirect3DPixelShader9* shader = PixelShader(text);
    if (!shader) return 0xDEADBEEF;
    device_->SetPixelShaderConstantF(0, kConstants[0], 4);
    Plain2D();
    device_->SetPixelShader(shader);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.f, 0);
    Quad(0.f, 0.f, float(kWidth), float(kHeight), 0xFFFFFFFF);
    device_->SetPixelShader(nullptr);
    shader->Release();
    return Capture().Pixel(x, y);
  }

  // Draws a quad covering the target in clip space (XYZ | DIFFUSE | TEX1) through the given shaders.
  D3DCOLOR DrawClipQuad(IDirect3DVertexShader9* vs, IDirect3DPixelShader9* ps, UINT x = 8, UINT y = 8) {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    QuadBuffers(-1.f, 1.f, 1.f, -1.f, 0xFF808080, &vb, &ib);
    Plain2D();
    device_->SetVertexShader(vs);
    device_->SetPixelShader(ps);
    device_->SetFVF(kVertexFvf);
    device_->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device_->SetIndices(ib);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.f, 0);
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetIndices(nullptr);
    vb->Release();
    ib->Release();
    return Capture().Pixel(x, y);
  }
};

}  // namespace d3d9_test
