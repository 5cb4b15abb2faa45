// Compiled (fx_2_0) effects: read from bytes the test writer (and, for their shaders, the
// assembler) lays out, inspected through the D3DX calls, and drawn, their shaders through the
// device's shader objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/effect_fx2.h"
#include "platform/d3dx9/preshader.h"
#include "tests/d3d9/device_fixture.h"
#include "tests/d3dx9/effect_files.h"
#include "tests/support/fx2_writer.h"
#include "tests/support/shader_assembler.h"

namespace {

using d3d9_test::Near;

constexpr DWORD kNoTechnique = 0xFFFFFFFF;
// Bytecode the reader keeps raw: a version token and the end token.
const std::vector<DWORD> kShaderTokens = {0xFFFE0200, 0x0000FFFF};
// Bytecode no stage runs: ps_1_4, in a vertex stage.
const std::vector<DWORD> kUnrunnableTokens = {0xFFFF0104, 0x0000FFFF};

// Operands of preshader code: literal, input, output and temp components.
Fx2Operand Lit(DWORD c) { return {1, c}; }
Fx2Operand In(DWORD c) { return {2, c}; }
Fx2Operand Out(DWORD c) { return {4, c}; }

// c0.x = Input.x * factor.
std::vector<DWORD> ScaleExpression(const std::string& input, double factor) {
  return Fx2Preshader({{input, 2, 0, 1}}, {factor}, {{0x205, 1, {In(0), Lit(0)}, Out(0)}});
}

// Parameters of every class, techniques whose passes are fixed-function or hold shaders.
Fx2Effect SampleEffect() {
  Fx2Effect fx;
  fx.objectCount = 9;
  Fx2Parameter scale{Fx2Float("Scale"), Fx2Floats({0.5f})};
  scale.annotations.push_back({Fx2ObjectType("UIName", kFx2String), {1}});
  fx.parameters.push_back(scale);
  std::vector<DWORD> twelve = Fx2Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  fx.parameters.push_back({Fx2Matrix("Rows", 4, 3), twelve});
  fx.parameters.push_back({Fx2Matrix("Cols", 3, 4, kFx2MatrixColumns), twelve});
  fx.parameters.push_back({Fx2Vector("Dir", 3), Fx2Floats({1, 2, 3})});
  fx.parameters.push_back({Fx2Vector("Counts", 4, kFx2Int), {1, 2, 3, DWORD(-4)}});
  fx.parameters.push_back({Fx2Scalar("Flag", kFx2Bool), {1}});
  Fx2Type light;
  light.cls = kFx2Struct;
  light.type = 0;
  light.name = "L";
  light.members = {Fx2Vector("Colour", 3), Fx2Float("Power")};
  fx.parameters.push_back({light, Fx2Floats({0.1f, 0.2f, 0.3f, 8})});
  fx.parameters.push_back({Fx2ObjectType("Name", kFx2String), {2}});
  fx.parameters.push_back({Fx2ObjectType("Tex", kFx2Texture2D), {3}});
  Fx2Parameter sampler{Fx2ObjectType("Samp", kFx2Sampler2D), {}};
  sampler.sampler = {{Fx2ObjectState(kFx2Texture, kFx2Texture2D, 4), Fx2IntState(kFx2MinFilter, D3DTEXF_POINT),
                      Fx2IntState(kFx2MagFilter, D3DTEXF_POINT)}};
  fx.parameters.push_back(sampler);
  fx.parameters.push_back({Fx2Float("Weights", 3), Fx2Floats({1, 2, 3}), 1});
  fx.parameters.push_back({Fx2ObjectType("Shaders", kFx2VertexShaderType, 2), {5, 6}});

  Fx2Pass shaded{"S0", {}, {Fx2ObjectState(kFx2VertexShader, kFx2VertexShaderType, 7)}};
  fx.techniques.push_back({"Shaded", {}, {shaded}});
  Fx2Pass fixed{"P0", {{Fx2Scalar("Order", kFx2Int), {3}}},
                {Fx2IntState(kFx2ColorOp, D3DTOP_SELECTARG1), Fx2IntState(kFx2ColorArg1, D3DTA_TFACTOR),
                 Fx2IntState(kFx2AlphaOp, D3DTOP_SELECTARG1), Fx2IntState(kFx2AlphaArg1, D3DTA_TFACTOR),
                 Fx2IntState(kFx2TextureFactor, 0xFF00FF00), Fx2IntState(kFx2AlphaBlendEnable, FALSE)}};
  fx.techniques.push_back({"Fixed", {{Fx2ObjectType("Kind", kFx2String), {8}}}, {fixed}});
  // No shader here; SampleWithSelector gives it one chosen by an expression.
  fx.techniques.push_back({"Chosen", {}, {{"C0", {}, {Fx2ObjectState(kFx2VertexShader, kFx2VertexShaderType, 0)}}}});
  fx.smallObjects = {{1, Fx2Name("Scale it")}, {2, Fx2Name("hello")}, {4, Fx2Name("Tex")}, {8, Fx2Name("fixed")}};
  fx.largeObjects = {{kNoTechnique, 11, 0, 0, 0, Fx2Bytes(kShaderTokens)},
                     {kNoTechnique, 11, 1, 0, 0, Fx2Bytes({0xFFFE0300, 0x0000FFFF})},
                     {0, 0, 0, 0, 0, Fx2Bytes(kUnrunnableTokens)}};
  return fx;
}

// The sample with its third technique choosing a shader of the array by an expression.
Fx2Effect SampleWithSelector() {
  Fx2Effect fx = SampleEffect();
  fx.objectCount = 10;
  fx.techniques[2].passes[0].states[0].value = {9};
  fx.largeObjects.push_back({2, 0, 0, 0, 2, Fx2Selector("Shaders", Fx2Preshader({}, {1.0}, {{0x100, 1, {Lit(0)}, Out(0)}}))});
  return fx;
}

constexpr DWORD kAddressU = 165, kAddressV = 166, kMipFilter = 171, kStencilRef = 27;

// The body of assembled text: its tokens between the version and the end token.
std::vector<DWORD> Body(const std::string& text) {
  std::vector<DWORD> tokens = shader_test::Assemble(text);
  EXPECT_GE(tokens.size(), 2u) << text;
  if (tokens.size() < 2) return {};
  return std::vector<DWORD>(tokens.begin() + 1, tokens.end() - 1);
}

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

class D3DXFx2Effect : public d3d9_test::DeviceTest {
 protected:
  ID3DXEffect* Create(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCreateEffect(device_, bytes.data(), UINT(bytes.size()), nullptr, nullptr, 0, nullptr, &effect, &errors);
    std::string message = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    if (errors) errors->Release();
    if (error) *error = message;
    else EXPECT_EQ(hr, D3D_OK) << message;
    return effect;
  }

  // A quad over the clip-space rectangle, textured 0..1 left to right and bottom to top, drawn with
  // every pass of the current technique.
  void Draw(ID3DXEffect* effect, float x0, float x1) {
    struct V {
      float x, y, z;
      D3DCOLOR c;
      float u, v;
    } v[4] = {{x0, -1, 0.5f, ~0u, 0, 1}, {x0, 1, 0.5f, ~0u, 0, 0}, {x1, -1, 0.5f, ~0u, 1, 1}, {x1, 1, 0.5f, ~0u, 1, 0}};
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

  DWORD RenderState(D3DRENDERSTATETYPE s) {
    DWORD v = 0;
    device_->GetRenderState(s, &v);
    return v;
  }

  CapturedImage DrawBlur(ID3DXEffect* e, IDirect3DTexture9* source) {
    EXPECT_EQ(e->SetTechnique("GaussianBlurH"), D3D_OK);
    EXPECT_EQ(e->SetTexture("Texture", source), D3D_OK);
    e->SetFloat("TexW", 32);
    e->SetFloat("TexH", 32);
    Plain2D();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    Draw(e, -1, 1);
    return Capture();
  }
};

TEST_F(D3DXFx2Effect, InspectionCallsShowWhatTheEffectHolds) {
  ID3DXEffect* e = Create(SampleWithSelector().Write());
  ASSERT_NE(e, nullptr);
  D3DXEFFECT_DESC desc;
  ASSERT_EQ(e->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Parameters, 12u);
  EXPECT_EQ(desc.Techniques, 3u);

  struct Case {
    const char* name;
    D3DXPARAMETER_CLASS cls;
    D3DXPARAMETER_TYPE type;
    UINT rows, columns, elements, members, annotations, bytes;
    DWORD flags;
  } cases[] = {
      {"Scale", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 0, 0, 1, 4, 0},
      {"Rows", D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 4, 3, 0, 0, 0, 48, 0},
      {"Cols", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 3, 4, 0, 0, 0, 48, 0},
      {"Dir", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 3, 0, 0, 0, 12, 0},
      {"Counts", D3DXPC_VECTOR, D3DXPT_INT, 1, 4, 0, 0, 0, 16, 0},
      {"Flag", D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 0, 0, 0, 4, 0},
      {"L", D3DXPC_STRUCT, D3DXPT_VOID, 0, 0, 0, 2, 0, 16, 0},
      {"Name", D3DXPC_OBJECT, D3DXPT_STRING, 0, 0, 0, 0, 0, sizeof(void*), 0},
      {"Tex", D3DXPC_OBJECT, D3DXPT_TEXTURE2D, 0, 0, 0, 0, 0, sizeof(void*), 0},
      {"Samp", D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 0, 0, 0, 0, 0, sizeof(void*), 0},
      {"Weights", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 3, 0, 0, 12, D3DX_PARAMETER_SHARED},
      {"Shaders", D3DXPC_OBJECT, D3DXPT_VERTEXSHADER, 0, 0, 2, 0, 0, 2 * sizeof(void*), 0},
  };
  for (UINT i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    D3DXHANDLE h = e->GetParameter(nullptr, i);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h, e->GetParameterByName(nullptr, c.name));
    D3DXPARAMETER_DESC d;
    ASSERT_EQ(e->GetParameterDesc(h, &d), D3D_OK);
    EXPECT_STREQ(d.Name, c.name);
    EXPECT_EQ(d.Class, c.cls);
    EXPECT_EQ(d.Type, c.type);
    EXPECT_EQ(d.Rows, c.rows);
    EXPECT_EQ(d.Columns, c.columns);
    EXPECT_EQ(d.Elements, c.elements);
    EXPECT_EQ(d.StructMembers, c.members);
    EXPECT_EQ(d.Annotations, c.annotations);
    EXPECT_EQ(d.Bytes, c.bytes);
    EXPECT_EQ(d.Flags, c.flags);
  }

  // Strings, annotations, struct members and array elements.
  LPCSTR s = nullptr;
  ASSERT_EQ(e->GetString("Name", &s), D3D_OK);
  EXPECT_STREQ(s, "hello");
  D3DXHANDLE uiName = e->GetAnnotationByName("Scale", "UIName");
  ASSERT_NE(uiName, nullptr);
  EXPECT_EQ(e->GetAnnotation("Scale", 0), uiName);
  ASSERT_EQ(e->GetString(uiName, &s), D3D_OK);
  EXPECT_STREQ(s, "Scale it");
  D3DXHANDLE power = e->GetParameter("L", 1);
  ASSERT_NE(power, nullptr);
  EXPECT_EQ(e->GetParameterByName("L", "Power"), power);
  float f = 0;
  ASSERT_EQ(e->GetFloat(power, &f), D3D_OK);
  EXPECT_EQ(f, 8.0f);
  D3DXVECTOR4 v;
  ASSERT_EQ(e->GetVector(e->GetParameterByName("L", "Colour"), &v), D3D_OK);
  EXPECT_EQ(v, D3DXVECTOR4(0.1f, 0.2f, 0.3f, 0));
  D3DXHANDLE third = e->GetParameterElement("Weights", 2);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(e->GetParameterElement("Weights", 3), nullptr);
  ASSERT_EQ(e->SetFloat(third, 9), D3D_OK);
  float weights[3];
  ASSERT_EQ(e->GetFloatArray("Weights", weights, 3), D3D_OK);
  EXPECT_EQ(weights[2], 9.0f);
  EXPECT_EQ(weights[0], 1.0f);

  // Techniques, passes and the shaders they hold.
  D3DXTECHNIQUE_DESC t;
  ASSERT_EQ(e->GetTechniqueDesc("Fixed", &t), D3D_OK);
  EXPECT_STREQ(t.Name, "Fixed");
  EXPECT_EQ(t.Passes, 1u);
  EXPECT_EQ(t.Annotations, 1u);
  ASSERT_EQ(e->GetString(e->GetAnnotationByName("Fixed", "Kind"), &s), D3D_OK);
  EXPECT_STREQ(s, "fixed");
  D3DXHANDLE pass = e->GetPass("Fixed", 0);
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(e->GetPassByName("Fixed", "P0"), pass);
  D3DXPASS_DESC p;
  ASSERT_EQ(e->GetPassDesc(pass, &p), D3D_OK);
  EXPECT_STREQ(p.Name, "P0");
  EXPECT_EQ(p.Annotations, 1u);
  EXPECT_EQ(p.pVertexShaderFunction, nullptr);
  INT order = 0;
  ASSERT_EQ(e->GetInt(e->GetAnnotation(pass, 0), &order), D3D_OK);
  EXPECT_EQ(order, 3);
  ASSERT_EQ(e->GetPassDesc(e->GetPass("Shaded", 0), &p), D3D_OK);
  ASSERT_NE(p.pVertexShaderFunction, nullptr);
  EXPECT_EQ(p.pVertexShaderFunction[0], kUnrunnableTokens[0]);
  EXPECT_EQ(p.pPixelShaderFunction, nullptr);
  e->Release();
}

// A typedef stores a vector as columns then rows, a matrix as rows then columns; a columns-class
// matrix keeps its numbers column by column. SetMatrix and GetMatrix honour both.
TEST_F(D3DXFx2Effect, MatrixClassesKeepTheirShape) {
  ID3DXEffect* e = Create(SampleEffect().Write());
  ASSERT_NE(e, nullptr);
  D3DXMATRIX m;
  ASSERT_EQ(e->GetMatrix("Rows", &m), D3D_OK);  // 4 rows of 3
  EXPECT_EQ(m._11, 1.0f);
  EXPECT_EQ(m._13, 3.0f);
  EXPECT_EQ(m._21, 4.0f);
  EXPECT_EQ(m._43, 12.0f);
  EXPECT_EQ(m._14, 0.0f);
  ASSERT_EQ(e->GetMatrix("Cols", &m), D3D_OK);  // 3 rows of 4, stored as 4 columns of 3
  EXPECT_EQ(m._11, 1.0f);
  EXPECT_EQ(m._21, 2.0f);
  EXPECT_EQ(m._12, 4.0f);
  EXPECT_EQ(m._34, 12.0f);
  EXPECT_EQ(m._41, 0.0f);

  D3DXMATRIX set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  const struct {
    const char* name;
    std::vector<float> stored;
  } cases[] = {
      {"Rows", {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}},
      {"Cols", {1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(e->SetMatrix(c.name, &set), D3D_OK);
    std::vector<float> stored(12);
    ASSERT_EQ(e->GetFloatArray(c.name, stored.data(), 12), D3D_OK);
    EXPECT_EQ(stored, c.stored);
    D3DXMATRIX back;
    ASSERT_EQ(e->GetMatrix(c.name, &back), D3D_OK);
    D3DXMATRIX expect = set;
    if (std::string(c.name) == "Rows") expect._14 = expect._24 = expect._34 = expect._44 = 0;
    else expect._41 = expect._42 = expect._43 = expect._44 = 0;
    for (int k = 0; k < 16; ++k) EXPECT_EQ((&back._11)[k], (&expect._11)[k]) << k;
  }
  e->Release();
}

// Bool, int and float parameters take and give one another's values, converted.
TEST_F(D3DXFx2Effect, GettersAndSettersConvertBetweenNumberTypes) {
  ID3DXEffect* e = Create(SampleEffect().Write());
  ASSERT_NE(e, nullptr);
  INT i = 0;
  float f = 0;
  BOOL b = FALSE;
  ASSERT_EQ(e->GetFloat("Flag", &f), D3D_OK);
  EXPECT_EQ(f, 1.0f);
  ASSERT_EQ(e->SetFloat("Flag", 0.0f), D3D_OK);
  ASSERT_EQ(e->GetBool("Flag", &b), D3D_OK);
  EXPECT_EQ(b, FALSE);
  ASSERT_EQ(e->SetInt("Flag", 7), D3D_OK);
  ASSERT_EQ(e->GetInt("Flag", &i), D3D_OK);
  EXPECT_EQ(i, 1);  // a bool holds 0 or 1

  INT counts[4];
  ASSERT_EQ(e->GetIntArray("Counts", counts, 4), D3D_OK);
  EXPECT_EQ(counts[3], -4);
  const D3DXVECTOR4 v(1.9f, -2.7f, 3.2f, 400000.5f);
  ASSERT_EQ(e->SetVector("Counts", &v), D3D_OK);
  ASSERT_EQ(e->GetIntArray("Counts", counts, 4), D3D_OK);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], -2);
  EXPECT_EQ(counts[2], 3);
  EXPECT_EQ(counts[3], 400000);
  D3DXVECTOR4 back;
  ASSERT_EQ(e->GetVector("Counts", &back), D3D_OK);
  EXPECT_EQ(back, D3DXVECTOR4(1, -2, 3, 400000));

  ASSERT_EQ(e->SetBool("Scale", TRUE), D3D_OK);
  ASSERT_EQ(e->GetFloat("Scale", &f), D3D_OK);
  EXPECT_EQ(f, 1.0f);
  ASSERT_EQ(e->SetFloat("Scale", 2.75f), D3D_OK);
  ASSERT_EQ(e->GetInt("Scale", &i), D3D_OK);
  EXPECT_EQ(i, 2);
  ASSERT_EQ(e->GetBool("Scale", &b), D3D_OK);
  EXPECT_EQ(b, TRUE);
  const INT raw[4] = {5, 0, -1, 2};
  ASSERT_EQ(e->SetValue("Counts", raw, sizeof raw), D3D_OK);
  ASSERT_EQ(e->GetIntArray("Counts", counts, 4), D3D_OK);
  EXPECT_EQ(counts[2], -1);

  // Objects take no numbers; strings are read, not set as numbers.
  EXPECT_EQ(e->SetFloat("Name", 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(e->GetFloat("Tex", &f), D3DERR_INVALIDCALL);
  LPCSTR s;
  EXPECT_EQ(e->GetString("Scale", &s), D3DERR_INVALIDCALL);
  e->Release();
}

// A technique holding a shader of the wrong stage is kept but invalid; the first valid one is
// current. Creation fails only when no technique is valid. (Validity as real effects show it,
// and the walk of FindNextValidTechnique, are in compiled_effects_test.cpp.)
TEST_F(D3DXFx2Effect, TechniquesThatCannotRunAreInvalid) {
  ID3DXEffect* e = Create(SampleWithSelector().Write());
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->GetCurrentTechnique(), "Fixed");
  EXPECT_EQ(e->ValidateTechnique("Shaded"), E_FAIL);
  e->Release();

  Fx2Effect onlyShaders = SampleEffect();
  onlyShaders.techniques.erase(onlyShaders.techniques.begin() + 1, onlyShaders.techniques.end());
  std::string error;
  EXPECT_EQ(Create(onlyShaders.Write(), &error), nullptr);
  EXPECT_NE(error.find("technique Shaded pass 0"), std::string::npos) << error;

  // Point sprites are not drawn: a pass turning them on is invalid, off is accepted.
  for (DWORD on : {TRUE, FALSE}) {
    Fx2Effect sprites;
    sprites.techniques.push_back({"T", {}, {{"P", {}, {Fx2IntState(kFx2PointSpriteEnable, on)}}}});
    ID3DXEffect* s = Create(sprites.Write(), &error);
    EXPECT_EQ(s != nullptr, on == FALSE) << error;
    if (s) s->Release();
  }
}

// A fixed-function pass sets its states, transforms, material and lights at BeginPass and End
// puts back what was there.
TEST_F(D3DXFx2Effect, FixedFunctionPassAppliesAndRestoresStates) {
  Fx2Effect fx = SampleEffect();
  D3DXMATRIX right;
  D3DXMatrixTranslation(&right, 1, 0, 0);
  std::vector<DWORD> rightWords(16);
  std::memcpy(rightWords.data(), &right, sizeof right);
  std::vector<Fx2State>& states = fx.techniques[1].passes[0].states;
  states.push_back({kFx2WorldTransform, 0, Fx2Matrix("", 4, 4), rightWords});
  states.push_back({kFx2MaterialDiffuse, 0, Fx2Vector("", 4), Fx2Floats({0.25f, 0.5f, 0.75f, 1})});
  states.push_back(Fx2FloatState(kFx2MaterialPower, 5));
  states.push_back(Fx2FloatState(kFx2LightRange, 7, 1));
  states.push_back(Fx2IntState(kFx2LightEnable, TRUE, 1));
  states.push_back(Fx2FloatState(kFx2FogStart, 0.25f));
  states.push_back(Fx2IntState(kFx2StencilMask, 0x7F123457));  // every bit kept
  states.push_back(Fx2IntState(kFx2FVF, D3DFVF_XYZ | D3DFVF_DIFFUSE));
  ID3DXEffect* e = Create(fx.Write());
  ASSERT_NE(e, nullptr);
  Plain2D();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF0000FF);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  D3DMATERIAL9 material = {};
  material.Power = 2;
  device_->SetMaterial(&material);
  device_->SetFVF(d3d9_test::kTlFvf);

  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(passes, 1u);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), 0xFF00FF00u);
  EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  const float fogStart = 0.25f;
  EXPECT_EQ(RenderState(D3DRS_FOGSTART), *reinterpret_cast<const DWORD*>(&fogStart));
  EXPECT_EQ(RenderState(D3DRS_STENCILMASK), 0x7F123457u);
  D3DMATERIAL9 m;
  device_->GetMaterial(&m);
  EXPECT_EQ(m.Power, 5.0f);
  EXPECT_EQ(m.Diffuse.b, 0.75f);
  D3DLIGHT9 l;
  ASSERT_EQ(device_->GetLight(1, &l), D3D_OK);
  EXPECT_EQ(l.Range, 7.0f);
  BOOL on = FALSE;
  device_->GetLightEnable(1, &on);
  EXPECT_NE(on, FALSE);
  // The quad drawn over the left half lands on the right half, in the texture factor's green.
  struct V {
    float x, y, z;
    D3DCOLOR c;
  } v[4] = {{-1, -1, 0.5f, 0}, {-1, 1, 0.5f, 0}, {0, -1, 0.5f, 0}, {0, 1, 0.5f, 0}};
  DWORD fvf = 0;
  device_->GetFVF(&fvf);
  EXPECT_EQ(fvf, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));  // the pass's, which the quad is drawn in
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
  e->EndPass();
  ASSERT_EQ(e->End(), D3D_OK);
  device_->GetFVF(&fvf);
  EXPECT_EQ(fvf, d3d9_test::kTlFvf);
  const CapturedImage img = Capture();
  EXPECT_TRUE(Near(img.Pixel(8, 16), 0xFF000000));
  EXPECT_TRUE(Near(img.Pixel(24, 16), 0xFF00FF00));

  EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), 0xFF0000FFu);
  EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  EXPECT_EQ(RenderState(D3DRS_FOGSTART), 0u);
  DWORD op = 0;
  device_->GetTextureStageState(0, D3DTSS_COLOROP, &op);
  EXPECT_EQ(op, DWORD(D3DTOP_MODULATE));
  D3DXMATRIX world;
  device_->GetTransform(D3DTS_WORLD, &world);
  EXPECT_EQ(world, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
  device_->GetMaterial(&m);
  EXPECT_EQ(m.Power, 2.0f);
  EXPECT_EQ(m.Diffuse.b, 0.0f);
  device_->GetLightEnable(1, &on);
  EXPECT_EQ(on, FALSE);
  e->Release();
}

// Sampler[0] = sampler binds that sampler parameter's texture and states to stage 0.
TEST_F(D3DXFx2Effect, FixedFunctionPassSamplesASamplerParameter) {
  Fx2Effect fx;
  fx.objectCount = 3;
  fx.parameters.push_back({Fx2ObjectType("Tex", kFx2Texture2D), {1}});
  Fx2Parameter sampler{Fx2ObjectType("Samp", kFx2Sampler2D), {}};
  sampler.sampler = {{Fx2ObjectState(kFx2Texture, kFx2Texture2D, 2), Fx2IntState(kFx2MinFilter, D3DTEXF_POINT)}};
  fx.parameters.push_back(sampler);
  fx.smallObjects = {{2, Fx2Name("Tex")}};
  fx.techniques.push_back({"T", {}, {{"P", {},
      {Fx2IntState(kFx2ColorOp, D3DTOP_SELECTARG1), Fx2IntState(kFx2ColorArg1, D3DTA_TEXTURE),
       Fx2IntState(kFx2AlphaOp, D3DTOP_SELECTARG1), Fx2IntState(kFx2AlphaArg1, D3DTA_TEXTURE),
       {kFx2Sampler, 0, Fx2ObjectType("", kFx2Sampler2D), {0}}}}}});
  fx.largeObjects = {{0, 0, 0, 4, 1, Fx2Name("Samp")}};
  ID3DXEffect* e = Create(fx.Write());
  ASSERT_NE(e, nullptr);
  IDirect3DTexture9* red = Texture(1, 1, {0xFFFF0000});
  ASSERT_EQ(e->SetTexture("Tex", red), D3D_OK);
  Plain2D();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  Draw(e, -1, 1);
  EXPECT_TRUE(Near(Capture().Pixel(16, 16), 0xFFFF0000));
  IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(0x1);
  device_->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);  // the stage's texture before Begin comes back
  e->Release();
  red->Release();

  // Without the object naming its sampler parameter, the pass cannot run.
  fx.largeObjects.clear();
  std::string error;
  EXPECT_EQ(Create(fx.Write(), &error), nullptr);
  EXPECT_NE(error.find("names no sampler"), std::string::npos) << error;
}

// States bound to a parameter (or an element or member of one) or to an expression take its value
// at BeginPass and again at CommitChanges.
TEST_F(D3DXFx2Effect, StatesFollowParametersAndExpressions) {
  Fx2Effect fx;
  fx.parameters.push_back({Fx2Scalar("Colour", kFx2Int), {0xFF00FF00}});
  fx.parameters.push_back({Fx2Float("Level"), Fx2Floats({0.5f})});
  fx.parameters.push_back({Fx2Float("Refs", 2), Fx2Floats({10, 20})});
  Fx2Type masks;
  masks.cls = kFx2Struct;
  masks.name = "L";
  masks.members = {Fx2Float("Power"), Fx2Float("Mask")};
  fx.parameters.push_back({masks, Fx2Floats({8, 7})});
  fx.techniques.push_back({"T", {}, {{"P", {},
      {Fx2IntState(kFx2ColorOp, D3DTOP_SELECTARG1), Fx2IntState(kFx2ColorArg1, D3DTA_TFACTOR),
       Fx2IntState(kFx2TextureFactor, 0), Fx2IntState(kFx2AlphaRef, 0), Fx2FloatState(kFx2FogStart, 0),
       Fx2IntState(kStencilRef, 0), Fx2IntState(kFx2StencilMask, 0)}}}});
  fx.largeObjects = {{0, 0, 0, 2, 1, Fx2Name("Colour")},
                     {0, 0, 0, 3, 0, Fx2Bytes(ScaleExpression("Level", 255))},
                     {0, 0, 0, 4, 0, Fx2Bytes(ScaleExpression("Level", -2))},
                     {0, 0, 0, 5, 1, Fx2Name("Refs[1]")},
                     {0, 0, 0, 6, 1, Fx2Name("L.Mask")}};
  ID3DXEffect* e = Create(fx.Write());
  ASSERT_NE(e, nullptr);
  Plain2D();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  struct V {
    float x, y, z;
    D3DCOLOR c;
  } left[4] = {{-1, -1, 0.5f, 0}, {-1, 1, 0.5f, 0}, {0, -1, 0.5f, 0}, {0, 1, 0.5f, 0}},
    right[4] = {{0, -1, 0.5f, 0}, {0, 1, 0.5f, 0}, {1, -1, 0.5f, 0}, {1, 1, 0.5f, 0}};
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  UINT passes;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), 0xFF00FF00u);
  EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 127u);
  float fog;
  DWORD bits = RenderState(D3DRS_FOGSTART);
  std::memcpy(&fog, &bits, 4);
  EXPECT_EQ(fog, -1.0f);
  EXPECT_EQ(RenderState(D3DRS_STENCILREF), 20u);
  EXPECT_EQ(RenderState(D3DRS_STENCILMASK), 7u);
  device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left, sizeof(V));
  ASSERT_EQ(e->SetInt("Colour", INT(0xFFFF0000)), D3D_OK);
  ASSERT_EQ(e->SetFloat("Level", 1), D3D_OK);
  ASSERT_EQ(e->SetFloat("Refs[1]", 30), D3D_OK);
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  EXPECT_EQ(RenderState(D3DRS_STENCILREF), 30u);
  EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 255u);
  bits = RenderState(D3DRS_FOGSTART);
  std::memcpy(&fog, &bits, 4);
  EXPECT_EQ(fog, -2.0f);
  device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, right, sizeof(V));
  e->EndPass();
  e->End();
  const CapturedImage img = Capture();
  EXPECT_TRUE(Near(img.Pixel(8, 16), 0xFF00FF00));
  EXPECT_TRUE(Near(img.Pixel(24, 16), 0xFFFF0000));
  e->Release();
}

// An expression reads a matrix parameter by rows or by columns as its input table asks,
// whichever class the parameter has.
TEST_F(D3DXFx2Effect, ExpressionInputsFollowMatrixClasses) {
  const struct {
    const char* param;
    WORD tableClass, registers;
    DWORD component;  // register * 4 + component
    DWORD expect;
  } cases[] = {
      {"Rows", kFx2MatrixRows, 4, 1 * 4 + 2, 6},     // row 1, column 2
      {"Rows", kFx2MatrixColumns, 3, 2 * 4 + 1, 6},  // column 2, row 1
      {"Rows", kFx2MatrixColumns, 3, 0 * 4 + 3, 10},
      {"Cols", kFx2MatrixColumns, 4, 1 * 4 + 2, 6},  // column 1, row 2
      {"Cols", kFx2MatrixRows, 3, 2 * 4 + 1, 6},     // row 2, column 1
      {"Cols", kFx2MatrixRows, 3, 0 * 4 + 3, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.param) + " component " + std::to_string(c.component));
    Fx2Effect fx;
    std::vector<DWORD> twelve = Fx2Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    fx.parameters.push_back({Fx2Matrix("Rows", 4, 3), twelve});
    fx.parameters.push_back({Fx2Matrix("Cols", 3, 4, kFx2MatrixColumns), twelve});
    fx.techniques.push_back({"T", {}, {{"P", {}, {Fx2IntState(kFx2AlphaRef, 0)}}}});
    Fx2Constant input{c.param, 2, 0, c.registers, c.tableClass};
    fx.largeObjects = {{0, 0, 0, 0, 0, Fx2Bytes(Fx2Preshader({input}, {}, {{0x100, 1, {In(c.component)}, Out(0)}}))}};
    ID3DXEffect* e = Create(fx.Write());
    ASSERT_NE(e, nullptr);
    UINT passes;
    ASSERT_EQ(e->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(e->BeginPass(0), D3D_OK);
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), c.expect);
    e->EndPass();
    e->End();
    e->Release();
  }
}

// Each preshader opcode in double, against literal inputs x = -2.5 and y = 4 (components of
// literal registers 0 and 1), and the expression's own parameter input.
TEST(Fx2Preshader, OpcodesEvaluateInDouble) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    DWORD opcode;
    std::vector<Fx2Operand> inputs;
    double expect;
  } cases[] = {
      {"mov", 0x100, {Lit(0)}, -2.5},
      {"neg", 0x101, {Lit(0)}, 2.5},
      {"rcp", 0x103, {Lit(1)}, 0.25},
      {"rcp of zero", 0x103, {Lit(2)}, inf},
      {"frc", 0x104, {Lit(0)}, 0.5},
      {"exp", 0x105, {Lit(1)}, 16},
      {"log of |x|", 0x106, {Lit(1)}, 2},
      {"rsq of |x|", 0x107, {Lit(1)}, 0.5},
      {"sin", 0x108, {Lit(2)}, 0},
      {"cos", 0x109, {Lit(2)}, 1},
      {"min", 0x200, {Lit(0), Lit(1)}, -2.5},
      {"max", 0x201, {Lit(0), Lit(1)}, 4},
      {"lt", 0x202, {Lit(0), Lit(1)}, 1},
      {"ge", 0x203, {Lit(0), Lit(1)}, 0},
      {"add", 0x204, {Lit(0), Lit(1)}, 1.5},
      {"mul", 0x205, {Lit(0), Lit(1)}, -10},
      {"atan2", 0x206, {Lit(2), Lit(1)}, 0},
      {"cmp", 0x300, {Lit(0), Lit(1), Lit(2)}, 0},
      {"cmp not negative", 0x300, {Lit(1), Lit(1), Lit(2)}, 4},
      {"dot of the input and (x, y)", 0x500, {In(0), Lit(0)}, 0.5 * -2.5 + 3 * 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<DWORD> stream =
        Fx2Preshader({{"P", 2, 0, 1}}, {-2.5, 4, 0}, {{c.opcode, c.opcode == 0x500 ? 2u : 1u, c.inputs, Out(1)}});
    d3dx::Preshader p;
    std::string error;
    ASSERT_TRUE(d3dx::ReadPreshader(stream.data(), stream.size(), &p, &error)) << error;
    ASSERT_EQ(p.inputs.size(), 1u);
    EXPECT_EQ(p.inputs[0].parameter, "P");
    d3dx::PreshaderTables t;
    t.Size(p);
    t.input[0] = 0.5;
    t.input[1] = 3;
    d3dx::RunPreshader(p, &t);
    ASSERT_GE(t.output.size(), 2u);
    EXPECT_DOUBLE_EQ(t.output[1], c.expect);
  }
}

// A broadcast first input, temps, and relative reads: an index out of its table reads 0.
TEST(Fx2Preshader, BroadcastTempsAndRelativeReads) {
  Fx2Operand relative = Lit(0);
  relative.relative = true;
  relative.indexTable = 2;  // input c0.x holds the register index
  relative.indexOffset = 0;
  std::vector<Fx2Instruction> code = {
      {0x205, 4, {Lit(1), Lit(4)}, {7, 0}, true},  // temp = 2 * (1, 2, 3, 4)
      {0x204, 4, {{7, 0}, {7, 0}}, Out(0)},        // out c0 = temp + temp
      {0x100, 1, {relative}, Out(4)},              // out c1.x = literal register [index].x
  };
  const std::vector<DWORD> stream = Fx2Preshader({{"Index", 2, 0, 1}}, {5, 2, 0, 0, 1, 2, 3, 4}, code);
  d3dx::Preshader p;
  std::string error;
  ASSERT_TRUE(d3dx::ReadPreshader(stream.data(), stream.size(), &p, &error)) << error;
  d3dx::PreshaderTables t;
  t.Size(p);
  // An index beyond the two literal registers wraps around them; one beyond any register reads 0.
  const struct {
    double index, value;
  } reads[] = {{1.0, 1}, {1.9, 1}, {2.0, 5}, {-1.0, 1}, {1e30, 0}};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.index);
    t.input[0] = r.index;
    d3dx::RunPreshader(p, &t);
    EXPECT_EQ(t.output[0], 4);
    EXPECT_EQ(t.output[3], 16);
    EXPECT_EQ(t.output[4], r.value);
  }
}

// Shader bytecode keeps its constant table and preshader beside its tokens; a preshader that does
// not read leaves the shader unable to run, with the reason, and the rest of the effect read.
TEST(Fx2Reader, ShadersKeepTheirConstantTableAndPreshader) {
  const std::vector<Fx2Constant> constants = {{"World", 2, 0, 4, kFx2MatrixColumns, 4, 4}, {"Scale", 2, 4, 1}};
  const std::vector<DWORD> body = {0x02000001, 0x800F0000, 0xA0E40004};  // mov r0, c4
  const struct {
    const char* name;
    std::vector<DWORD> preshader;
    const char* error;
  } cases[] = {
      {"with a preshader", ScaleExpression("Scale", 2), ""},
      {"without one", {}, ""},
      {"with a broken one", Fx2Preshader({}, {1}, {{0x100, 1, {Lit(7)}, Out(0)}}), "out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fx2Effect fx;
    fx.objectCount = 2;
    fx.techniques.push_back({"T", {}, {{"P", {}, {Fx2ObjectState(kFx2VertexShader, kFx2VertexShaderType, 1)}}}});
    fx.largeObjects = {{0, 0, 0, 0, 0, Fx2Bytes(Fx2Shader(0xFFFE0200, constants, c.preshader, body))}};
    const std::vector<std::uint8_t> bytes = fx.Write();
    d3dx::EffectDesc desc;
    std::string error;
    ASSERT_TRUE(d3dx::ReadEffectFx2(bytes.data(), bytes.size(), &desc, &error)) << error;
    ASSERT_EQ(desc.shaders.size(), 1u);
    const d3dx::EffectShader& shader = desc.shaders[0];
    EXPECT_EQ(shader.tokens.back(), 0x0000FFFFu);
    EXPECT_NE(shader.error.find(c.error), std::string::npos) << shader.error;
    EXPECT_EQ(shader.hasPreshader, !c.preshader.empty());
    if (!shader.error.empty()) continue;
    ASSERT_EQ(shader.constants.size(), 2u);
    EXPECT_EQ(shader.constants[0].name, "World");
    EXPECT_EQ(shader.constants[0].cls, DWORD(kFx2MatrixColumns));
    EXPECT_EQ(shader.constants[0].registerCount, 4u);
    EXPECT_EQ(shader.constants[0].rows, 4u);
    EXPECT_EQ(shader.constants[1].registerIndex, 4u);
    if (shader.hasPreshader) {
      EXPECT_EQ(shader.preshader.code.size(), 1u);
      ASSERT_EQ(shader.preshader.inputs.size(), 1u);
      EXPECT_EQ(shader.preshader.inputs[0].parameter, "Scale");
    }
  }
}

// Parameters whose records all point at one large array value: far more numbers than bytes.
std::vector<std::uint8_t> SharedValues(DWORD count) {
  Fx2Effect fx;
  fx.parameters.push_back({Fx2Float("Big", 4096), std::vector<DWORD>(4096, 0)});
  const std::vector<std::uint8_t> one = fx.Write();
  DWORD poolSize;
  std::memcpy(&poolSize, &one[4], 4);
  const size_t body = 8 + poolSize;
  std::vector<std::uint8_t> out(one.begin(), one.begin() + body + 16);
  std::memcpy(&out[body], &count, 4);
  for (DWORD i = 0; i < count; ++i) out.insert(out.end(), one.begin() + body + 16, one.begin() + body + 32);
  out.insert(out.end(), 8, 0);  // no objects
  return out;
}

TEST(Fx2Reader, HostileBytesFailWithAReason) {
  const std::vector<std::uint8_t> good = SampleWithSelector().Write();
  d3dx::EffectDesc desc;
  std::string error;
  ASSERT_TRUE(d3dx::ReadEffectFx2(good.data(), good.size(), &desc, &error)) << error;
  EXPECT_EQ(desc.shaders.size(), 3u);
  EXPECT_EQ(desc.techniques[2].passes[0].vertexCode.source, d3dx::PassShader::Source::Selector);
  EXPECT_EQ(desc.techniques[2].passes[0].vertexCode.parameter, "Shaders");
  ASSERT_EQ(desc.samplers.size(), 1u);
  EXPECT_EQ(desc.samplers[0].texture, "Tex");
  EXPECT_EQ(desc.samplers[0].states.size(), 2u);
  // Every shorter prefix fails.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(d3dx::ReadEffectFx2(good.data(), n, &desc, &error)) << n;

  auto word = [](std::vector<std::uint8_t> bytes, size_t at, DWORD v) {
    std::memcpy(&bytes[at], &v, 4);
    return bytes;
  };
  auto with = [](void (*change)(Fx2Effect*)) {
    Fx2Effect fx = SampleEffect();
    change(&fx);
    return fx.Write();
  };
  const DWORD poolSize = *reinterpret_cast<const DWORD*>(&good[4]);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"pool beyond the file", word(good, 4, 0x7FFFFFF0), "pool beyond"},
      {"parameter count beyond the file", word(good, 8 + poolSize, 0x10000000), "counts beyond"},
      {"object id beyond the table", word(good, 8 + poolSize + 12, 3), "object id out of range"},
      {"five columns", with([](Fx2Effect* fx) { fx->parameters[3].type.columns = 5; }), "dimensions"},
      {"unknown state", with([](Fx2Effect* fx) { fx->techniques[1].passes[0].states[0].op = 179; }), "unknown state"},
      {"the row naming no state", with([](Fx2Effect* fx) { fx->techniques[1].passes[0].states[0].op = 120; }),
       "unknown state"},
      {"state value beyond the registers",
       with([](Fx2Effect* fx) {
         fx->techniques[1].passes[0].states.push_back({148, 0, Fx2Matrix("", 1025, 1), std::vector<DWORD>(1025, 0)});
       }),
       "dimensions"},
      {"object of a missing state", with([](Fx2Effect* fx) { fx->largeObjects[2].state = 5; }), "does not exist"},
      {"structs nested too deeply",
       with([](Fx2Effect* fx) {
         Fx2Type t = Fx2Float("x");
         for (int i = 0; i < 12; ++i) {
           Fx2Type s;
           s.type = 0;
           s.cls = kFx2Struct;
           s.members = {t};
           t = s;
         }
         fx->parameters.push_back({t, Fx2Floats({1})});
       }),
       "nested"},
      {"expression reaching past its literals",
       with([](Fx2Effect* fx) {
         fx->largeObjects.push_back({1, 0, 0, 5, 0, Fx2Bytes(Fx2Preshader({}, {1}, {{0x100, 1, {Lit(3)}, Out(0)}}))});
         fx->techniques[1].passes[0].states.push_back(Fx2IntState(kFx2AlphaRef, 0));
       }),
       "out of range"},
      {"expression opcode not handled",
       with([](Fx2Effect* fx) {
         fx->largeObjects.push_back({1, 0, 0, 5, 0, Fx2Bytes(Fx2Preshader({}, {1}, {{0x7ff, 1, {Lit(0)}, Out(0)}}))});
         fx->techniques[1].passes[0].states.push_back(Fx2IntState(kFx2AlphaRef, 0));
       }),
       "not handled"},
      {"values beyond the budget", SharedValues(2000), "too large"},
      {"array longer than the pool", with([](Fx2Effect* fx) { fx->parameters[0].type.elements = 0x40000000; }), "array beyond"},
      {"array of empty structs",
       with([](Fx2Effect* fx) {
         Fx2Type empty;
         empty.type = 0;
         empty.cls = kFx2Struct;
         empty.elements = 4;
         fx->parameters.push_back({empty, {}});
       }),
       "without members"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    error.clear();
    EXPECT_FALSE(d3dx::ReadEffectFx2(c.bytes.data(), c.bytes.size(), &desc, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(desc.parameters.empty());
  }
}

// The compiled blur draws the pixels of the text form's: constants from the preshaders, the
// transposed matrix and the sampler on its s# stage all land where the shaders read them.
TEST_F(D3DXFx2Effect, CompiledBlurDrawsAsItsTextForm) {
  std::vector<D3DCOLOR> texels(32 * 32, 0xFF000000);
  for (int y = 0; y < 32; ++y) texels[y * 32 + 16] = 0xFFFFFFFF;
  for (int x = 0; x < 32; ++x) texels[5 * 32 + x] = 0xFF00FF00;
  IDirect3DTexture9* source = Texture(32, 32, texels);
  const std::string text = ReadEffectFile("blur.fxt");
  ID3DXEffect* textForm = Create(std::vector<std::uint8_t>(text.begin(), text.end()));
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
TEST_F(D3DXFx2Effect, ConstantTablesPackParametersIntoRegisters) {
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

// A technique whose pixel stage cannot run is invalid and draws with the fixed-function pixel
// stage; the valid one beside it is chosen at creation and draws the colour its preshader computes.
TEST_F(D3DXFx2Effect, InvalidTechniqueBesideAValidOne) {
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
    Plain2D();
    Draw(e, -1, 1);
    EXPECT_NEAR((Capture().Pixel(16, 16) >> 16) & 0xFF, level * 2 * 255, 2);
  }
  ASSERT_EQ(e->SetTechnique("Old"), D3D_OK);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  Draw(e, -1, 1);
  EXPECT_TRUE(Near(Capture().Pixel(16, 16), 0xFFFFFFFF));  // the quad's white diffuse, unshaded
  e->Release();

  // Only the technique that cannot run: creation fails with its reason.
  fx.techniques.pop_back();
  fx.largeObjects.pop_back();
  std::string error;
  EXPECT_EQ(Create(fx.Write(), &error), nullptr);
  EXPECT_NE(error.find("technique Old"), std::string::npos) << error;
}

}  // namespace
