// Compiled (fx_2_0) effects whose passes hold shaders: written with the test writer and the
// shader assembler, drawn through the device's shader objects and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "tests/d3d9/device_fixture.h"
#include "tests/support/fx2_writer.h"
#include "tests/support/shader_assembler.h"

namespace {


constexpr DWORD kAddressU = 165, kAddressV = 166, kMipFilter = 171;

// The body of assembled text: its tokens between the version and the end token.
std::vector<DWORD> Body(const std::string& text) {
  std::vector<DWORD> tokens = shader_test::Assemble(text);
  EXPECT_GE(tokens.size(), 2u) << text;
  if (tokens.size() < 2) return {};
  return std::vector<DWORD>(tokens.begin() + 1, tokens.end() - 1);
}

Fx2Operand Lit(DWORD c) { return {1, c}; }
Fx2Operand In(DWORD c) { return {2, c}; }
Fx2Operand Out(DWORD c) { return {4, c}; }
Fx2Operand Temp(DWORD c) { return {7, c}; }

// The library blur's horizontal pass as a compiler lays it out: the vertex shader transforms by
// a column-class WorldViewProj and adds the half texel its preshader computes from TexW and TexH
// into c4; the pixel shader's preshader puts one texel's step, 1 / TexW, in c0.
std::vector<std::uint8_t> CompiledBlurH() {
  Fx2Effect fx;
  fx.objectCount = 5;
  fx.parameters.push_back({Fx2Float("TexW"), Fx2Floats({256})});
  fx.parameters.push_back({Fx2Float("TexH"), Fx2Floats({256})});
  fx.parameters.push_back({Fx2ObjectType("Texture", kFx2Texture2D), {1}});
  Fx2Parameter source{Fx2ObjectType("Source", kFx2Sampler2D), {}};
  source.sampler = {{Fx2ObjectState(kFx2Texture, kFx2Texture2D, 2), Fx2IntState(kFx2MinFilter, D3DTEXF_LINEAR),
                     Fx2IntState(kFx2MagFilter, D3DTEXF_LINEAR), Fx2IntState(kMipFilter, D3DTEXF_NONE),
                     Fx2IntState(kAddressU, D3DTADDRESS_CLAMP), Fx2IntState(kAddressV, D3DTADDRESS_CLAMP)}};
  fx.parameters.push_back(source);
  fx.parameters.push_back({Fx2Matrix("WorldViewProj", 4, 4),
                           Fx2Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})});
  fx.smallObjects = {{2, Fx2Name("Texture")}};

  const std::vector<DWORD> halfTexel = Fx2Preshader(
      {{"TexW", 2, 0, 1}, {"TexH", 2, 1, 1}}, {0.5},
      {{0x103, 1, {In(0)}, Temp(0)}, {0x103, 1, {In(4)}, Temp(1)},
       {0x205, 2, {Lit(0), Temp(0)}, Out(16), true}});
  const std::vector<DWORD> vs = Fx2Shader(0xFFFE0200, {{"WorldViewProj", 2, 0, 4, kFx2MatrixColumns, 4, 4}}, halfTexel,
                                          Body("vs_2_0\n"
                                               "dcl_position v0\n"
                                               "dcl_texcoord0 v1\n"
                                               "m4x4 oPos, v0, c0\n"
                                               "add oT0.xy, v1, c4\n"));
  const std::vector<DWORD> step = Fx2Preshader({{"TexW", 2, 0, 1}}, {}, {{0x103, 1, {In(0)}, Out(0)}});
  std::string ps =
      "ps_2_0\n"
      "def c1, 0.2270270, 0.1945946, 0.1216216, 0.0540540\n"
      "def c2, 0.0162162, 1, 2, 3\n"
      "def c3, 4, 0, 0, 0\n"
      "dcl t0.xy\n"
      "dcl_2d s0\n"
      "texld r0, t0, s0\n"
      "mul r0, r0, c1.x\n";
  const char* offsets[] = {"c2.y", "c2.z", "c2.w", "c3.x"};
  const char* weights[] = {"c1.y", "c1.z", "c1.w", "c2.x"};
  for (int k = 0; k < 4; ++k) {
    ps += std::string("mad r1.xy, c0, ") + offsets[k] + ", t0\n";
    ps += std::string("mad r2.xy, c0, -") + offsets[k] + ", t0\n";
    ps += "texld r3, r1, s0\ntexld r4, r2, s0\nadd r3, r3, r4\n";
    ps += std::string("mad r0, r3, ") + weights[k] + ", r0\n";
  }
  ps += "mov oC0, r0\n";
  const std::vector<DWORD> pixel = Fx2Shader(0xFFFF0200, {{"Source", 3, 0, 1, kFx2Object}}, step, Body(ps));
  Fx2Pass pass{"P", {}, {Fx2IntState(kFx2AlphaBlendEnable, FALSE), Fx2IntState(kFx2ZEnable, FALSE),
                         Fx2IntState(kFx2CullMode, D3DCULL_NONE),
                         Fx2ObjectState(kFx2VertexShader, kFx2VertexShaderType, 3),
                         Fx2ObjectState(kFx2PixelShader, kFx2PixelShaderType, 4)}};
  fx.techniques.push_back({"GaussianBlurH", {}, {pass}});
  fx.largeObjects = {{0, 0, 0, 3, 0, Fx2Bytes(vs)}, {0, 0, 0, 4, 0, Fx2Bytes(pixel)}};
  return fx.Write();
}

std::string ReadEffectFile(const char* name) {
  std::ifstream in(std::string(D3DX9_EFFECTS_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class D3DXFx2Shaders : public d3d9_test::DeviceTest {
 protected:
  ID3DXEffect* Create(const void* data, size_t size, std::string* error = nullptr) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCreateEffect(device_, data, UINT(size), nullptr, nullptr, 0, nullptr, &effect, &errors);
    const std::string message = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    if (errors) errors->Release();
    if (error) *error = message;
    else EXPECT_EQ(hr, D3D_OK) << message;
    return effect;
  }
  ID3DXEffect* Create(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr) {
    return Create(bytes.data(), bytes.size(), error);
  }

  // A quad over the whole target, textured 0..1 top to bottom, drawn with every pass.
  void Draw(ID3DXEffect* effect) {
    struct V {
      float x, y, z;
      D3DCOLOR c;
      float u, v;
    } v[4] = {{-1, -1, 0.5f, ~0u, 0, 1}, {-1, 1, 0.5f, ~0u, 0, 0}, {1, -1, 0.5f, ~0u, 1, 1}, {1, 1, 0.5f, ~0u, 1, 0}};
    Plain2D();
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    for (UINT p = 0; p < passes; ++p) {
      ASSERT_EQ(effect->BeginPass(p), D3D_OK);
      ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
      effect->EndPass();
    }
    ASSERT_EQ(effect->End(), D3D_OK);
  }

  CapturedImage DrawBlur(ID3DXEffect* e, IDirect3DTexture9* source) {
    EXPECT_EQ(e->SetTechnique("GaussianBlurH"), D3D_OK);
    EXPECT_EQ(e->SetTexture("Texture", source), D3D_OK);
    e->SetFloat("TexW", 32);
    e->SetFloat("TexH", 32);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    Draw(e);
    return Capture();
  }
};

// The compiled blur draws the pixels of the text form's: constants from the preshaders, the
// transposed matrix and the sampler on its s# stage all land where the shaders read them.
TEST_F(D3DXFx2Shaders, CompiledBlurDrawsAsItsTextForm) {
  std::vector<D3DCOLOR> texels(32 * 32, 0xFF000000);
  for (int y = 0; y < 32; ++y) texels[y * 32 + 16] = 0xFFFFFFFF;
  for (int x = 0; x < 32; ++x) texels[5 * 32 + x] = 0xFF00FF00;
  IDirect3DTexture9* source = Texture(32, 32, texels);
  const std::string text = ReadEffectFile("blur.fxt");
  ID3DXEffect* textForm = Create(text.data(), text.size());
  ID3DXEffect* compiled = Create(CompiledBlurH());
  ASSERT_NE(textForm, nullptr);
  ASSERT_NE(compiled, nullptr);
  const CapturedImage expect = DrawBlur(textForm, source);
  const CapturedImage got = DrawBlur(compiled, source);
  EXPECT_NEAR((got.Pixel(16, 10) >> 16) & 0xFF, 58, 3);  // the white column spread: 0.227 at its centre
  int worst = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((got.Pixel(x, y) >> shift) & 0xFF) - int((expect.Pixel(x, y) >> shift) & 0xFF)));
  EXPECT_LE(worst, 2);
  // The shader objects the pass set are gone again after End.
  IDirect3DVertexShader9* vs = reinterpret_cast<IDirect3DVertexShader9*>(1);
  device_->GetVertexShader(&vs);
  EXPECT_EQ(vs, nullptr);
  textForm->Release();
  compiled->Release();
  source->Release();
}

// Constant tables pack each parameter class into its registers: matrices of either class,
// transposed when the table wants the other; int and bool files; arrays of scalars; a state
// of the pass setting a register directly. CommitChanges sends what changed.
TEST_F(D3DXFx2Shaders, ConstantTablesPackParametersIntoRegisters) {
  const std::vector<DWORD> twelve = Fx2Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  Fx2Effect fx;
  fx.objectCount = 2;
  fx.parameters.push_back({Fx2Matrix("Rows", 4, 3), twelve});                       // rows 1 2 3 / 4 5 6 / ...
  fx.parameters.push_back({Fx2Matrix("Cols", 4, 3, kFx2MatrixColumns), twelve});    // columns 1 2 3 4 / 5 6 7 8 / ...
  fx.parameters.push_back({Fx2Vector("Counts", 4, kFx2Int), {1, 2, 3, DWORD(-4)}});
  fx.parameters.push_back({Fx2Scalar("Flag", kFx2Bool), {1}});
  fx.parameters.push_back({Fx2Float("Weights", 3), Fx2Floats({0.5f, 0.25f, 0.125f})});
  const std::vector<DWORD> vs = Fx2Shader(
      0xFFFE0300,
      {{"Rows", 2, 0, 4, kFx2MatrixRows, 4, 3},       // c0..c3: the rows
       {"Rows", 2, 4, 3, kFx2MatrixColumns, 4, 3},    // c4..c6: its columns
       {"Cols", 2, 7, 3, kFx2MatrixColumns, 4, 3},    // c7..c9: columns as stored
       {"Cols", 2, 10, 4, kFx2MatrixRows, 4, 3},      // c10..c13: its rows
       {"Weights", 2, 14, 3, kFx2Scalar, 1, 1},       // c14..c16, one a register
       {"Counts", 1, 2, 1, kFx2Vector, 1, 4},         // i2
       {"Flag", 0, 3, 1, kFx2Scalar, 1, 1}},          // b3
      {}, Body("vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n"));
  Fx2Pass pass{"P", {}, {Fx2ObjectState(kFx2VertexShader, kFx2VertexShaderType, 1),
                         {151, 20, Fx2Vector("", 4), Fx2Floats({9, 8, 7, 6})}}};  // VertexShaderConstant[20]
  fx.techniques.push_back({"T", {}, {pass}});
  fx.largeObjects = {{0, 0, 0, 0, 0, Fx2Bytes(vs)}};
  ID3DXEffect* e = Create(fx.Write());
  ASSERT_NE(e, nullptr);
  const float before[4] = {-1, -1, -1, -1};
  device_->SetVertexShaderConstantF(20, before, 1);
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  float c[21][4];
  ASSERT_EQ(device_->GetVertexShaderConstantF(0, &c[0][0], 21), D3D_OK);
  const struct {
    int reg;
    float expect[4];
  } cases[] = {
      {0, {1, 2, 3, 0}},  {3, {10, 11, 12, 0}}, {4, {1, 4, 7, 10}}, {6, {3, 6, 9, 12}},
      {7, {1, 2, 3, 4}},  {9, {9, 10, 11, 12}}, {10, {1, 5, 9, 0}}, {13, {4, 8, 12, 0}},
      {14, {0.5f, 0, 0, 0}}, {16, {0.125f, 0, 0, 0}}, {20, {9, 8, 7, 6}},
  };
  for (const auto& k : cases)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c[k.reg][i], k.expect[i]) << "c" << k.reg << "[" << i << "]";
  int ints[4] = {};
  device_->GetVertexShaderConstantI(2, ints, 1);
  EXPECT_EQ(ints[0], 1);
  EXPECT_EQ(ints[3], -4);
  BOOL flag = FALSE;
  device_->GetVertexShaderConstantB(3, &flag, 1);
  EXPECT_NE(flag, FALSE);

  // A matrix set through SetMatrix reaches both layouts at CommitChanges.
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 5, 6, 7);
  ASSERT_EQ(e->SetMatrix("Rows", &m), D3D_OK);
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  device_->GetVertexShaderConstantF(0, &c[0][0], 21);
  EXPECT_EQ(c[3][0], 5.0f);  // the fourth row: the translation
  EXPECT_EQ(c[3][2], 7.0f);
  EXPECT_EQ(c[4][3], 5.0f);  // the first column's fourth number
  e->EndPass();
  ASSERT_EQ(e->End(), D3D_OK);
  device_->GetVertexShaderConstantF(20, &c[20][0], 1);
  EXPECT_EQ(c[20][0], -1.0f);  // the state's register comes back
  e->Release();
}

// A technique whose pixel stage cannot run is invalid and draws nothing; the valid one beside it
// is chosen at creation and draws the colour its preshader computes.
TEST_F(D3DXFx2Shaders, InvalidTechniqueBesideAValidOne) {
  Fx2Effect fx;
  fx.objectCount = 3;
  fx.parameters.push_back({Fx2Float("Level"), Fx2Floats({0.25f})});
  // c0 = (Level * 2, 0, 0, 0) from the preshader; alpha 1 from a def.
  const std::vector<DWORD> pres = Fx2Preshader({{"Level", 2, 0, 1}}, {2.0}, {{0x205, 1, {In(0), Lit(0)}, Out(0)}});
  const std::vector<DWORD> ps = Fx2Shader(0xFFFF0200, {}, pres,
                                          Body("ps_2_0\ndef c1, 0, 0, 0, 1\nadd r0, c0, c1\nmov oC0, r0\n"));
  fx.techniques.push_back({"Old", {}, {{"P", {}, {Fx2ObjectState(kFx2PixelShader, kFx2PixelShaderType, 1)}}}});
  fx.techniques.push_back({"New", {}, {{"P", {}, {Fx2ObjectState(kFx2PixelShader, kFx2PixelShaderType, 2)}}}});
  fx.largeObjects = {{0, 0, 0, 0, 0, Fx2Bytes({0xFFFF0104, 0x0000FFFF})}, {1, 0, 0, 0, 0, Fx2Bytes(ps)}};
  ID3DXEffect* e = Create(fx.Write());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ValidateTechnique("Old"), E_FAIL);
  EXPECT_EQ(e->ValidateTechnique("New"), D3D_OK);
  EXPECT_STREQ(e->GetCurrentTechnique(), "New");
  for (float level : {0.25f, 0.375f}) {
    e->SetFloat("Level", level);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    Draw(e);
    EXPECT_NEAR((Capture().Pixel(16, 16) >> 16) & 0xFF, level * 2 * 255, 2);
  }
  ASSERT_EQ(e->SetTechnique("Old"), D3D_OK);
  EXPECT_EQ(e->Begin(nullptr, 0), D3DERR_INVALIDCALL);
  e->Release();

  // Only the technique that cannot run: creation fails with its reason.
  fx.techniques.pop_back();
  fx.largeObjects.pop_back();
  std::string error;
  EXPECT_EQ(Create(fx.Write(), &error), nullptr);
  EXPECT_NE(error.find("technique Old"), std::string::npos) << error;
}

}  // namespace
