// Shader bytecode as the platform runs it: arithmetic where GLSL's built-ins leave the result undefined, vertex
// texture fetch, flat shading of shader colours, and the device state that goes with them (vertex samplers, world
// matrices). Bytecode from the platform's assembler is in tests/data/compiled_effects/ (visual_*: Wine 8.0's
// dlls/d3d9/tests/visual.c, fp_special_test and test_vertex_texture, with the colours the platform draws).
#include "tests/d3d9/shader_fixture.h"
#include "tests/d3dx9/compiled_files.h"

#include <limits>

namespace {

using d3d9_test::Near;
using d3d9_test::ShaderTest;

// Special values through log, pow, nrm, rcp, rsq and lit of 0 in a vertex shader, classified by the shaders' own
// arithmetic into a colour: red for 0 or +-inf in the vertex stage, green from the pixel stage, blue the value. The
// platform's drivers differ; each case accepts the colours its test gives for the cards it was run on.
TEST_F(ShaderTest, SpecialValuesAsTheDriversGiveThem) {
  const struct {
    const char* name;
    D3DCOLOR colours[4];
  } cases[] = {
      {"log", {0x00000000, 0x00000000, 0x00ff0000, 0x00ff7f00}},
      {"pow", {0x000000ff, 0x000000ff, 0x0000ff00, 0x000000ff}},  // pow(0, 0) is 1
      {"nrm", {0x00ff0000, 0x00ff0000, 0x0000ff00, 0x00ff0000}},  // the normal of a zero vector is 0
      {"rcp1", {0x000000ff, 0x000000ff, 0x00ff00ff, 0x00ff7f00}},
      {"rcp2", {0x000000ff, 0x00000000, 0x00ff0000, 0x00ff7f00}},
      {"rsq1", {0x000000ff, 0x000000ff, 0x00ff00ff, 0x00ff7f00}},
      {"rsq2", {0x000000ff, 0x000000ff, 0x00ff00ff, 0x00ff7f00}},
      {"lit", {0x00ff0000, 0x00ff0000, 0x00ff0000, 0x00ff0000}},
      {"def1", {0x000000ff, 0x00007f00, 0x0000ff00, 0x00007f00}},
      {"def2", {0x00ff0000, 0x00ff7f00, 0x00ff0000, 0x00ff7f00}},
      {"def3", {0x00ff00ff, 0x00ff7f00, 0x00ff00ff, 0x00ff7f00}},
  };
  struct V {
    float x, y, z, s;
  } quad[] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 0}, {1, -1, 1, 0}};
  const std::vector<DWORD> ps = ReadCompiledTokens("visual_fp_special_ps");
  IDirect3DPixelShader9* pixel = nullptr;
  ASSERT_EQ(device_->CreatePixelShader(ps.data(), &pixel), D3D_OK);
  Plain2D();
  device_->SetPixelShader(pixel);
  ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE1(0)), D3D_OK);
  for (const auto& c : cases) {
    const std::vector<DWORD> vs = ReadCompiledTokens(std::string("visual_fp_special_vs_") + c.name);
    IDirect3DVertexShader9* vertex = nullptr;
    ASSERT_EQ(device_->CreateVertexShader(vs.data(), &vertex), D3D_OK) << c.name;
    device_->SetVertexShader(vertex);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 0, 0);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
    const D3DCOLOR got = Capture().Pixel(kWidth / 2, kHeight / 2) & 0x00FFFFFF;
    bool any = false;
    for (D3DCOLOR expected : c.colours) any = any || Near(got, expected, 1);
    EXPECT_TRUE(any) << c.name << ": " << std::hex << got;
    device_->SetVertexShader(nullptr);
    vertex->Release();
  }
  device_->SetPixelShader(nullptr);
  pixel->Release();
}

// Instructions whose GLSL built-ins are undefined or differ for these inputs give Direct3D's results: pow of a zero
// base, 0 x inf as 0 in lrp, dp2add, crs and dst, the normal of a zero vector, pow of a negative base by |x|.
TEST_F(ShaderTest, ArithmeticKeepsDirect3DsResultsAtTheEdges) {
  const float inf = std::numeric_limits<float>::infinity();
  const float c5[4] = {inf, inf, inf, inf}, c6[4] = {0, 0, 0, 0.5f};
  device_->SetPixelShaderConstantF(5, c5, 1);
  device_->SetPixelShaderConstantF(6, c6, 1);
  const struct {
    const char* body;
    D3DCOLOR expected;
  } cases[] = {
      {"pow r0.x, c6.x, c6.x\npow r0.y, c6.x, c3.y\npow r0.z, -c6.w, c3.y\nmov r0.w, c0.w", 0xFFFF0040},  // 1, 0, 0.25
      {"pow r1.x, c6.x, -c3.y\nmin r0.x, r1.x, c0.w\nmov r0.yz, c6.x\nmov r0.w, c0.w", 0xFFFF0000},      // 0^-2 = inf
      {"lrp r0, c6.x, c5, c6.w\nmov r0.w, c0.w", 0xFF808080},                                           // 0 x inf + 0.5
      {"dp2add r0, c5, c6, c6.w\nmov r0.w, c0.w", 0xFF808080},
      {"crs r1.xyz, c6, c5\nadd r0.xyz, r1, c6.w\nmov r0.w, c0.w", 0xFF808080},
      {"dst r1, c6, c5\nmov r0.x, r1.y\nmov r0.yz, r1.x\nmov r0.w, c0.w", 0xFF00FFFF},  // (1, 0 x inf, ...)
      {"nrm r1.xyz, c6.x\nadd r0.xyz, r1, c6.w\nmov r0.w, c0.w", 0xFF808080},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("ps_3_0\n") + c.body + "\nmov oC0, r0\n";
    EXPECT_TRUE(Near(DrawPixelShader(text), c.expected)) << text;
  }
}

// A vertex shader reads vertex sampler 0 (D3DVERTEXTEXTURESAMPLER0) with texldl; a texture on pixel stage 0 does
// not reach it, each stage's samplers having texture units of their own.
TEST_F(ShaderTest, VertexShadersFetchFromVertexSamplers) {
  D3DCAPS9 caps = {};
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_TRUE(caps.VertexTextureFilterCaps & D3DPTFILTERCAPS_MINFPOINT);
  IDirect3DTexture9* vertexTexture = Texture(2, 2, {0x00ffff00, 0x00ffff00, 0x00ffff00, 0x00ffff00});
  IDirect3DTexture9* pixelTexture = Texture(2, 2, {0xff0000ff, 0xff0000ff, 0xff0000ff, 0xff0000ff});
  ASSERT_EQ(device_->SetTexture(D3DVERTEXTEXTURESAMPLER0, vertexTexture), D3D_OK);
  ASSERT_EQ(device_->SetTexture(0, pixelTexture), D3D_OK);
  ASSERT_EQ(device_->SetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3D_OK);
  IDirect3DBaseTexture9* held = nullptr;
  ASSERT_EQ(device_->GetTexture(D3DVERTEXTEXTURESAMPLER0, &held), D3D_OK);
  EXPECT_EQ(held, vertexTexture);
  if (held) held->Release();
  const std::vector<DWORD> vs = ReadCompiledTokens("visual_vertex_texture_vs"),
                           ps = ReadCompiledTokens("visual_vertex_texture_ps");
  IDirect3DVertexShader9* vertex = nullptr;
  IDirect3DPixelShader9* pixel = nullptr;
  ASSERT_EQ(device_->CreateVertexShader(vs.data(), &vertex), D3D_OK);
  ASSERT_EQ(device_->CreatePixelShader(ps.data(), &pixel), D3D_OK);
  const float quad[4][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
  Plain2D();
  device_->SetFVF(D3DFVF_XYZ);
  device_->SetVertexShader(vertex);
  device_->SetPixelShader(pixel);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffffffff, 0, 0);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0])), D3D_OK);
  EXPECT_EQ(Capture().Pixel(8, 24), 0x00ffff00u);
  // Without a texture the vertex sampler reads black, whatever pixel stage 0 holds.
  device_->SetTexture(D3DVERTEXTEXTURESAMPLER0, nullptr);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0])), D3D_OK);
  EXPECT_EQ(Capture().Pixel(8, 24) & 0x00FFFFFF, 0u);
  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(nullptr);
  device_->SetTexture(0, nullptr);
  vertex->Release();
  pixel->Release();
  vertexTexture->Release();
  pixelTexture->Release();
}

// The samplers and matrices the device accepts it keeps: vertex samplers' and the displacement map's states, and
// the world matrices of vertex blending; sampler numbers the platform does not have are refused.
TEST_F(ShaderTest, DeviceKeepsVertexSamplersAndWorldMatrices) {
  for (DWORD sampler : {DWORD(D3DDMAPSAMPLER), DWORD(D3DVERTEXTEXTURESAMPLER0), DWORD(D3DVERTEXTEXTURESAMPLER0 + 3)}) {
    DWORD value = 0;
    ASSERT_EQ(device_->GetSamplerState(sampler, D3DSAMP_ADDRESSU, &value), D3D_OK) << sampler;
    EXPECT_EQ(value, DWORD(D3DTADDRESS_WRAP)) << sampler;
    ASSERT_EQ(device_->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK) << sampler;
    ASSERT_EQ(device_->GetSamplerState(sampler, D3DSAMP_ADDRESSU, &value), D3D_OK) << sampler;
    EXPECT_EQ(value, DWORD(D3DTADDRESS_CLAMP)) << sampler;
  }
  DWORD value = 0;
  EXPECT_EQ(device_->GetSamplerState(0, D3DSAMP_ADDRESSU, &value), D3D_OK);
  EXPECT_EQ(value, DWORD(D3DTADDRESS_WRAP));  // the vertex samplers' states are their own
  for (DWORD sampler : {DWORD(16), DWORD(D3DVERTEXTEXTURESAMPLER0 + 4), DWORD(1000)}) {
    EXPECT_EQ(device_->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3DERR_INVALIDCALL) << sampler;
    EXPECT_EQ(device_->SetTexture(sampler, nullptr), D3DERR_INVALIDCALL) << sampler;
  }
  D3DMATRIX m = {}, back = {};
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = float(i + 1);
  for (unsigned index : {1u, 2u, 255u}) {
    ASSERT_EQ(device_->SetTransform(D3DTS_WORLDMATRIX(index), &m), D3D_OK) << index;
    ASSERT_EQ(device_->GetTransform(D3DTS_WORLDMATRIX(index), &back), D3D_OK) << index;
    EXPECT_EQ(std::memcmp(&m, &back, sizeof m), 0) << index;
  }
  ASSERT_EQ(device_->GetTransform(D3DTS_WORLDMATRIX(3), &back), D3D_OK);
  EXPECT_EQ(back.m[0][0], 1.f);
  EXPECT_EQ(back.m[0][1], 0.f);  // never set: identity
  ASSERT_EQ(device_->GetTransform(D3DTS_WORLD, &back), D3D_OK);
  EXPECT_EQ(back.m[3][0], 0.f);  // the first world matrix is its own
}

// Flat shading gives a triangle its first vertex's colour through shaders as through the fixed-function stages: a
// vs_3_0 / ps_3_0 pair, and a vs_2_0 beside the fixed-function pixel stage.
TEST_F(ShaderTest, FlatShadingAppliesToShaderColours) {
  struct V {
    float x, y, z;
    D3DCOLOR c;
  } quad[] = {{-1, 1, 0.5f, 0xffff0000}, {1, 1, 0.5f, 0xff00ff00}, {-1, -1, 0.5f, 0xff0000ff}, {1, -1, 0.5f, 0xffffffff}};
  const struct {
    const char* vs;
    const char* ps;
  } pairs[] = {
      {"vs_3_0\ndcl_position v0\ndcl_color v1\ndcl_position o0\ndcl_color o1\nmov o0, v0\nmov o1, v1",
       "ps_3_0\ndcl_color v0\nmov oC0, v0"},
      {"vs_2_0\ndcl_position v0\ndcl_color v1\nmov oPos, v0\nmov oD0, v1", nullptr},
  };
  Plain2D();
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  for (const auto& pair : pairs) {
    IDirect3DVertexShader9* vs = VertexShader(pair.vs);
    IDirect3DPixelShader9* ps = pair.ps ? PixelShader(pair.ps) : nullptr;
    device_->SetVertexShader(vs);
    device_->SetPixelShader(ps);
    for (DWORD mode : {DWORD(D3DSHADE_FLAT), DWORD(D3DSHADE_GOURAUD)}) {
      device_->SetRenderState(D3DRS_SHADEMODE, mode);
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
      ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
      const D3DCOLOR near = Capture().Pixel(kWidth / 4, kHeight / 4);  // inside the first triangle, off its corners
      if (mode == D3DSHADE_FLAT) EXPECT_EQ(near, 0xffff0000u) << pair.vs;
      else EXPECT_NE(near, 0xffff0000u) << pair.vs;
    }
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    vs->Release();
    if (ps) ps->Release();
  }
  device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
}

}  // namespace
