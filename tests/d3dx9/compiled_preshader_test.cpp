// Preshaders as the platform's effect compiler writes them: the expressions of real effects
// (tests/data/compiled_effects/, see its README) run through D3DXCreateEffect and the device,
// with the values the platform's runtime gives for them. Inputs and expected values are those of
// Wine 8.0's dlls/d3dx9_36/tests/effect.c (test_effect_preshader, test_effect_preshader_ops,
// test_effect_preshader_relative_addressing), which records what the platform's runtime answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/effect_fx2.h"
#include "platform/d3dx9/effect_params.h"
#include "platform/d3dx9/preshader.h"
#include "tests/d3d9/device_fixture.h"
#include "tests/d3dx9/compiled_files.h"
#include "tests/support/fx2_writer.h"
#include "tests/support/shader_assembler.h"

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = 3.402823466e+38f;
constexpr DWORD kNanBits = 0xffc00000;  // any NaN: its sign and payload are not compared

float Bits(DWORD bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Within `ulps` units in the last place of the expected bits (+0 and -0 are one unit apart).
::testing::AssertionResult SameFloat(float got, DWORD expected, int ulps = 0) {
  DWORD g;
  std::memcpy(&g, &got, 4);
  if ((expected & 0x7f800000) == 0x7f800000 && (expected & 0x007fffff)) {
    if (std::isnan(got)) return ::testing::AssertionSuccess();
  } else {
    auto ordered = [](DWORD bits) {
      const std::int64_t v = static_cast<std::int32_t>(bits);
      return v < 0 ? std::int64_t(INT32_MIN) - v : v;
    };
    if (std::llabs(ordered(g) - ordered(expected)) <= ulps) return ::testing::AssertionSuccess();
  }
  char text[96];
  std::snprintf(text, sizeof text, "got %#x (%g), expected %#x (%g)", g, got, expected, Bits(expected));
  return ::testing::AssertionFailure() << text;
}

class CompiledPreshader : public d3d9_test::DeviceTest {
 protected:
  // The effect of a test data file; null, with the reason, when it does not create.
  ID3DXEffect* Create(const char* name, std::string* error, DWORD flags = 0) {
    const std::vector<std::uint8_t> bytes = ReadCompiledFile(name);
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    D3DXCreateEffect(device_, bytes.data(), UINT(bytes.size()), nullptr, nullptr, flags, nullptr, &effect, &errors);
    if (errors) {
      *error = static_cast<const char*>(errors->GetBufferPointer());
      errors->Release();
    }
    return effect;
  }

  D3DLIGHT9 Light(DWORD index) {
    D3DLIGHT9 l = {};
    EXPECT_EQ(device_->GetLight(index, &l), D3D_OK) << index;
    return l;
  }
  DWORD Sampler(DWORD sampler, D3DSAMPLERSTATETYPE type) {
    DWORD v = 0xdeadbeef;
    EXPECT_EQ(device_->GetSamplerState(sampler, type, &v), D3D_OK);
    return v;
  }
  float RenderFloat(D3DRENDERSTATETYPE state) {
    DWORD v = 0;
    device_->GetRenderState(state, &v);
    return Bits(v);
  }
};

// Expression opcodes one by one: LightDiffuse[0..7] and LightAmbient[0] of the effect follow
// opvect1..3 through exp, log, asin, acos, atan, atan2, mul, div (its native evaluator answers 0)
// and cmp; 0 x inf is NaN here, unlike in shaders.
TEST_F(CompiledPreshader, OperationsGiveThePlatformsResults) {
  std::string error;
  ID3DXEffect* effect = Create("effect_test_effect_preshader_ops_blob", &error);
  ASSERT_NE(effect, nullptr) << error;
  const struct {
    const char* name;
    DWORD expected[4];
    DWORD light;
    bool ambient;
    D3DXVECTOR4 opvect1, opvect2, opvect3;
  } cases[] = {
      {"exp", {0x3f800000, 0x3f800000, 0x3e5edc66, 0x7f800000}, 0, false, {0, -0.f, -2.2f, kMax}, {1, 2, -3, 4}},
      {"log", {0, 0x40000000, 0x3f9199b7, 0x43000000}, 1, false, {0, 4, -2.2f, kMax}, {1, 2, -3, 4}},
      {"asin", {0xbe9c00ad, kNanBits, kNanBits, kNanBits}, 2, false, {-0.3f, 4, -2.2f, kMax}, {1, 2, -3, 4}},
      {"acos", {0x3ff01006, kNanBits, kNanBits, kNanBits}, 3, false, {-0.3f, 4, -2.2f, kMax}, {1, 2, -3, 4}},
      {"atan", {0xbe9539d4, 0x3fa9b465, 0xbf927420, 0x3fc90fdb}, 4, false, {-0.3f, 4, -2.2f, kMax}, {1, 2, -3, 4}},
      {"atan2 #1", {0xbfc90fdb, 0x40490fdb, 0x80000000, kNanBits}, 5, false, {-0.3f, 0, -0.f, kNan}, {0, -0.f, 0, 1}},
      {"atan2 #2", {0xbfc90fdb, 0, 0xc0490fdb, 0}, 5, false, {-0.3f, 0, -0.f, -0.f}, {-0.f, 0, -0.f, 1}},
      {"div", {0, 0, 0, 0}, 7, false, {-0.3f, 0, -2.2f, kNan}, {0, -0.f, -3, 1}},
      {"cmp", {0x40a00000, 0x40000000, 0x40400000, 0x41000000}, 0, true, {-0.3f, 0, 2.2f, kNan}, {1, 2, 3, 4},
       {5, 6, 7, 8}},
      {"0 * inf", {kNanBits, kNanBits, 0xc0d33334, 0x7f800000}, 6, false, {0, -0.f, -2.2f, kMax}, {kInf, kInf, 3, 4}},
  };
  UINT passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(effect->SetVector("opvect1", &c.opvect1), D3D_OK);
    ASSERT_EQ(effect->SetVector("opvect2", &c.opvect2), D3D_OK);
    ASSERT_EQ(effect->SetVector("opvect3", &c.opvect3), D3D_OK);
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    const D3DLIGHT9 l = Light(c.light);
    const float* v = c.ambient ? &l.Ambient.r : &l.Diffuse.r;
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(SameFloat(v[k], c.expected[k])) << "component " << k;
  }
  effect->EndPass();
  effect->End();
  effect->Release();
}

// The expressions of the preshader effect as read into the model and run on the CPU: dotswiz,
// relative reads of the literal and input tables, struct parameters as inputs and sampler states
// that expressions give. (The effect's own draws are below.)
TEST(CompiledPreshaderModel, ExpressionsOfTheEffectRunOnTheirParameters) {
  const std::vector<std::uint8_t> bytes = ReadCompiledFile("effect_test_effect_preshader_effect_blob");
  d3dx::EffectDesc desc;
  std::string error;
  ASSERT_TRUE(d3dx::ReadEffectFx2(bytes.data(), bytes.size(), &desc, &error)) << error;
  d3dx::ParamTable params(desc);
  auto run = [&](const d3dx::EffectState& s) {
    EXPECT_EQ(s.source, d3dx::StateSource::Expression);
    std::vector<double> out;
    if (s.expression < 0) return out;
    const d3dx::Preshader& code = desc.expressions[s.expression];
    std::vector<int> inputs;
    for (const d3dx::PreshaderInput& in : code.inputs) inputs.push_back(params.TopLevel(in.parameter.c_str()));
    d3dx::PreshaderTables tables;
    tables.Size(code);
    d3dx::FillPreshaderInputs(code, desc.parameters, inputs, [&](int p) { return params.Numbers(p); }, &tables);
    d3dx::RunPreshader(code, &tables);
    return tables.output;
  };
  ASSERT_FALSE(desc.techniques.empty());
  const d3dx::EffectPass& pass = desc.techniques[0].passes[0];
  auto light = [&](DWORD index, DWORD field) -> const d3dx::EffectState* {
    for (const d3dx::EffectState& s : pass.states)
      if (s.kind == d3dx::StateKind::Light && s.index == index && s.state == field) return &s;
    return nullptr;
  };
  constexpr DWORD kSpecular = 2;  // D3DLIGHT9 order: Type, Diffuse, Specular, Ambient ...
  // LightSpecular[0]: dot(opvect1.zx, opvect2.xy), dot(opvect1.zzx, opvect2.xyz) and dot(opvect1.zzzx, opvect2.xxyy),
  // the last two as dotswiz of 6 and 8 inputs.
  const d3dx::EffectState* dots = light(0, kSpecular);
  ASSERT_NE(dots, nullptr);
  const std::vector<double> d = run(*dots);
  ASSERT_GE(d.size(), 4u);
  const DWORD dotswiz[4] = {0xc00ccccd, 0xc0d33334, 0xc10ccccd, 0};
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(SameFloat(float(d[k]), dotswiz[k])) << k;
  // LightSpecular[1] and [2] index vectors, literal rows and struct members by parameters.
  const struct {
    DWORD light;
    DWORD expected[4];
  } relative[] = {{1, {0xc00ccccd, 0x3f800000, 0, 0x41200000}}, {2, {0, 0, 0x447ac000, 0x40000000}}};
  for (const auto& r : relative) {
    const d3dx::EffectState* s = light(r.light, kSpecular);
    ASSERT_NE(s, nullptr);
    const std::vector<double> v = run(*s);
    ASSERT_GE(v.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(SameFloat(float(v[k]), r.expected[k])) << r.light << " " << k;
  }
  // FogStart = ts2[1].fv, PointScale_B = ts3.ts[1].fv: members of struct arrays, one register each.
  for (const d3dx::EffectState& s : pass.states)
    if (s.kind == d3dx::StateKind::Render && s.state == D3DRS_FOGSTART) EXPECT_EQ(run(s).at(0), 4.0);
  // sampler1: MinFilter = g_iVect.y, MagFilter = vect_sampler.x + vect_sampler.y.
  for (const d3dx::EffectSampler& sampler : desc.samplers) {
    if (sampler.name != "sampler1") continue;
    ASSERT_EQ(sampler.computed.size(), 2u);
    for (const d3dx::EffectState& s : sampler.computed) EXPECT_EQ(run(s).at(0), 3.0) << s.state;
  }
}

// The effect's pass as the device sees it: light colours from every opcode, a shader's
// preshader output register, fog and point states from struct members, and the filters of pixel
// and vertex samplers that expressions give.
TEST_F(CompiledPreshader, PassSetsWhatItsExpressionsGive) {
  std::string error;
  ID3DXEffect* effect = Create("effect_test_effect_preshader_effect_blob", &error);
  ASSERT_NE(effect, nullptr) << error;
  const struct {
    const char* name;
    DWORD expected[4];
    int ulps;
  } ops[] = {
      {"1 / op", {0x7f800000, 0xff800000, 0xbee8ba2e, 0x00200000}, 0},
      {"rsq", {0x7f800000, 0x7f800000, 0x3f2c985c, 0x1f800001}, 1},
      {"mul", {0x00000000, 0x80000000, 0x40d33334, 0x7f800000}, 0},
      {"add", {0x3f800000, 0x40000000, 0xc0a66666, 0x7f7fffff}, 0},
      {"lt", {0x3f800000, 0x3f800000, 0x00000000, 0x00000000}, 0},
      {"ge", {0x00000000, 0x00000000, 0x3f800000, 0x3f800000}, 0},
      {"neg", {0x80000000, 0x00000000, 0x400ccccd, 0xff7fffff}, 0},
      {"rcp", {0x7f800000, 0xff800000, 0xbee8ba2e, 0x00200000}, 0},
      {"frac", {0x00000000, 0x00000000, 0x3f4ccccc, 0x00000000}, 0},
      {"min", {0x00000000, 0x80000000, 0xc0400000, 0x40800000}, 0},
      {"max", {0x3f800000, 0x40000000, 0xc00ccccd, 0x7f7fffff}, 0},
      {"sin", {0x00000000, 0x80000000, 0xbf4ef99e, 0xbf0599b3}, 0},
      {"cos", {0x3f800000, 0x3f800000, 0xbf16a803, 0x3f5a5f96}, 0},
      {"den mul", {0x7f800000, 0xff800000, 0xbb94f209, 0x000051ec}, 0},
      {"dot", {0x00000000, 0x7f800000, 0x41f00000, 0x00000000}, 0},
      {"prec", {0x2b8cbccc, 0x2c0cbccc, 0xac531800, 0x00000000}, 0},
      {"dotswiz", {0xc00ccccd, 0xc0d33334, 0xc10ccccd, 0}, 0},
      {"reladdr", {0xc00ccccd, 0x3f800000, 0, 0x41200000}, 0},
      {"reladdr2", {0, 0, 0x447ac000, 0x40000000}, 0},
  };
  const D3DXVECTOR4 pos2(28, 29, 30, 31);
  // The pixel stage's registers filled first: the pass's ps_3_0 shader sets only its own.
  const D3DXVECTOR4 filler(-9999, -9999, -9999, -9999);
  const int noInts[4] = {-1, -1, -1, -1};
  const BOOL kBools[6] = {TRUE, FALSE, TRUE, FALSE, TRUE, TRUE};
  for (UINT r = 0; r < 224; ++r) ASSERT_EQ(device_->SetPixelShaderConstantF(r, &filler.x, 1), D3D_OK);
  for (UINT r = 0; r < 16; ++r) {
    const BOOL b = r < 6 ? !kBools[r] : FALSE;
    ASSERT_EQ(device_->SetPixelShaderConstantB(r, &b, 1), D3D_OK);
    ASSERT_EQ(device_->SetPixelShaderConstantI(r, noInts, 1), D3D_OK);
  }
  UINT passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(effect->SetVector("g_Pos2", &pos2), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);  // a pass is begun
  EXPECT_EQ(effect->BeginPass(1), D3DERR_INVALIDCALL);
  // The pixel shader's constants: c0 to c13 from the matrices its constant table names, i0 = g_iVect, b0 to b5 from
  // mb2x3row; nothing else.
  const D3DXVECTOR4 kPixelFloats[14] = {{11, 21, 0, 0}, {12, 22, 0, 0}, {13, 23, 0, 0},     {11, 12, 0, 0},
                                        {21, 22, 0, 0}, {31, 32, 0, 0}, {11, 12, 0, 0},     {21, 22, 0, 0},
                                        {11, 21, 0, 0}, {12, 22, 0, 0}, {11, 12, 13, 0},    {21, 22, 23, 0},
                                        {11, 21, 31, 0}, {12, 22, 32, 0}};
  std::vector<D3DXVECTOR4> pf(224);
  ASSERT_EQ(device_->GetPixelShaderConstantF(0, &pf[0].x, 224), D3D_OK);
  for (UINT r = 0; r < 224; ++r) EXPECT_EQ(pf[r], r < 14 ? kPixelFloats[r] : filler) << "c" << r;
  int pi[16][4];
  ASSERT_EQ(device_->GetPixelShaderConstantI(0, pi[0], 16), D3D_OK);
  EXPECT_EQ(std::vector<int>(pi[0], pi[0] + 4), std::vector<int>({4, 3, 2, 1}));
  for (UINT r = 1; r < 16; ++r) EXPECT_EQ(std::vector<int>(pi[r], pi[r] + 4), std::vector<int>(noInts, noInts + 4)) << r;
  BOOL pb[16];
  ASSERT_EQ(device_->GetPixelShaderConstantB(0, pb, 16), D3D_OK);
  for (UINT r = 0; r < 16; ++r) EXPECT_EQ(pb[r] != FALSE, r < 6 && kBools[r]) << "b" << r;
  for (DWORD i = 0; i < std::size(ops); ++i) {
    const D3DLIGHT9 l = Light(i % 8);
    const float* v = i < 8 ? &l.Diffuse.r : i < 16 ? &l.Ambient.r : &l.Specular.r;
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(SameFloat(v[k], ops[i].expected[k], ops[i].ulps)) << ops[i].name << " " << k;
  }
  // The vertex shader's preshader: c33 = -g_Pos1 * 2 - (-4, -5, -6, -7), g_Selector[1].y being above 0.5.
  float c33[4] = {};
  ASSERT_EQ(device_->GetVertexShaderConstantF(33, c33, 1), D3D_OK);
  EXPECT_EQ(std::vector<float>(c33, c33 + 4), std::vector<float>({4, 5, 6, 7}));
  EXPECT_EQ(RenderFloat(D3DRS_FOGDENSITY), 0.0f);  // ts2[0].fv
  EXPECT_EQ(RenderFloat(D3DRS_FOGSTART), 4.0f);    // ts2[1].fv
  EXPECT_EQ(RenderFloat(D3DRS_POINTSCALE_A), 4.0f);   // ts3.ts[0].fv
  EXPECT_EQ(RenderFloat(D3DRS_POINTSCALE_B), 12.0f);  // ts3.ts[1].fv
  // Pixel s0 is sampler1 (MinFilter = g_iVect.y, MagFilter = vect_sampler.x + .y), s1 samplers_array[0]; the
  // vertex shader has samplers_array[0], [1] and sampler1 on vertex samplers 0 to 2.
  const struct {
    DWORD sampler, filter;
  } filters[] = {{0, 3}, {1, 1}, {D3DVERTEXTEXTURESAMPLER0, 1}, {D3DVERTEXTEXTURESAMPLER0 + 2, 3}};
  for (const auto& f : filters) {
    EXPECT_EQ(Sampler(f.sampler, D3DSAMP_MINFILTER), f.filter) << f.sampler;
    EXPECT_EQ(Sampler(f.sampler, D3DSAMP_MAGFILTER), f.filter) << f.sampler;
  }
  ASSERT_EQ(effect->EndPass(), D3D_OK);
  // Pass p1: VertexShader = vs_arr[g_iVect.z], the second element for z = 1; none once z is 30.
  const std::vector<std::uint32_t> file = ReadCompiledTokens("effect_test_effect_preshader_effect_blob");
  const D3DXVECTOR4 select1(0, 0, 1, 0);
  ASSERT_EQ(effect->SetVector("g_iVect", &select1), D3D_OK);
  ASSERT_EQ(effect->BeginPass(1), D3D_OK);
  IDirect3DVertexShader9* vs = nullptr;
  ASSERT_EQ(device_->GetVertexShader(&vs), D3D_OK);
  ASSERT_NE(vs, nullptr);
  DWORD function[11] = {};
  UINT size = sizeof function;
  EXPECT_EQ(vs->GetFunction(function, &size), D3D_OK);
  EXPECT_EQ(size, sizeof function);
  EXPECT_EQ(std::memcmp(function, &file[2991 + 13], sizeof function), 0);
  vs->Release();
  device_->SetVertexShader(nullptr);
  ASSERT_EQ(effect->SetVector("g_iVect", &pos2), D3D_OK);
  ASSERT_EQ(effect->CommitChanges(), D3D_OK);
  ASSERT_EQ(device_->GetVertexShader(&vs), D3D_OK);
  EXPECT_EQ(vs, nullptr);
  if (vs) vs->Release();
  effect->EndPass();
  effect->End();
  effect->Release();

  // Without saving states, vertex sampler 1 has samplers_array[1]'s: MinFilter 2, MagFilter = vect_sampler.y.
  effect = Create("effect_test_effect_preshader_effect_blob", &error);
  ASSERT_NE(effect, nullptr) << error;
  ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  EXPECT_EQ(Sampler(D3DVERTEXTEXTURESAMPLER0 + 1, D3DSAMP_MINFILTER), 2u);
  EXPECT_EQ(Sampler(D3DVERTEXTEXTURESAMPLER0 + 1, D3DSAMP_MAGFILTER), 2u);
  // A parameter a sampler state follows is read again at CommitChanges.
  const D3DXVECTOR4 sampler(2, 0, 0, 0);
  ASSERT_EQ(effect->SetVector("vect_sampler", &sampler), D3D_OK);
  ASSERT_EQ(effect->CommitChanges(), D3D_OK);
  EXPECT_EQ(Sampler(0, D3DSAMP_MAGFILTER), 2u);
  EXPECT_EQ(Sampler(D3DVERTEXTEXTURESAMPLER0 + 1, D3DSAMP_MAGFILTER), 0u);
  effect->EndPass();
  effect->End();
  effect->Release();
}

// Relative reads outside a table wrap around it as the platform's evaluator does: the literals
// by their own count of registers, the inputs by a power of two of registers (16 here).
TEST_F(CompiledPreshader, RelativeReadsWrapAroundTheirTable) {
  std::string error;
  ID3DXEffect* effect = Create("effect_test_effect_preshader_effect_blob", &error);
  ASSERT_NE(effect, nullptr) << error;
  UINT passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  const D3DXVECTOR4 opvect1(1001, 1002, 1003, 1004), selector0(2001, 2002, 2003, 2004),
      selector1(3001, 3002, 3003, 3004);
  ASSERT_EQ(effect->SetVector("opvect1", &opvect1), D3D_OK);
  ASSERT_EQ(effect->SetVector("g_Selector[0]", &selector0), D3D_OK);
  ASSERT_EQ(effect->SetVector("g_Selector[1]", &selector1), D3D_OK);
  // LightSpecular[1] = float4(opvect1[g_iVect.z], g_iVect[opvect2.y + 1], g_Selector[4 + g_iVect.w].x +
  // g_Selector[7 + g_iVect.w].y, g_Selector[g_iVect.w].x + g_Selector[g_iVect.x].y).
  const struct {
    D3DXVECTOR4 opvect2, iVect;
    DWORD expected[4];
  } indices[] = {
      {{1, 2, 3, 4}, {101, 101, 101, 101}, {0, 0x42ca0000, 0x3f800000, 0}},
      {{1, 2, 3, 4}, {3333, 1094, 2222, 3333}, {0x447ac000, 0x45505000, 0x3f800000, 0}},
      {{1, 2, 3, 4}, {3333, 1094, 2222, 1}, {0x447ac000, 0x3f800000, 0x447a8000, 0x453b9000}},
      {{1, 2, 3, 4}, {1, 1094, 2222, 3333}, {0x447ac000, 0x45505000, 0x3f800000, 0x453ba000}},
      {{1, 2, 3, 4}, {1111, 1094, 2222, 1111}, {0x447ac000, 0x448ae000, 0, 0}},
      {{1, 2, 3, 4}, {1111, 1094, 2222, 3333}, {0x447ac000, 0x45505000, 0x3f800000, 0}},
      {{-1111, 1094, -2222, -3333}, {4, 3, 2, 1}, {0x447ac000, 0x40800000, 0x447a8000, 0x453b9000}},
      {{1, 2, 3, 4}, {-1, -1, -1, -1}, {0, 0xbf800000, 0, 0}},
      {{1, 2, 3, 4}, {-2, -2, -2, -2}, {0, 0xc0000000, 0x459c4800, 0}},
      {{1, 2, 3, 4}, {-3, -3, -3, -3}, {0, 0xc0400000, 0x453b9000, 0}},
      {{1, 2, 3, 4}, {-4, -4, -4, -4}, {0, 0xc0800000, 0x44fa2000, 0}},
      {{1, 2, 3, 4}, {-5, -5, -5, -5}, {0, 0xc0a00000, 0x459c5000, 0}},
      {{1, 2, 3, 4}, {-6, -6, -6, -6}, {0, 0xc0c00000, 0x453ba000, 0xc1400000}},
      {{1, 2, 3, 4}, {-7, -7, -7, -7}, {0, 0xc0e00000, 0x44fa4000, 0x40400000}},
      {{1, 2, 3, 4}, {-8, -8, -8, -8}, {0, 0xc1000000, 0, 0x44fa6000}},
      {{1, 2, 3, 4}, {-9, -9, -9, -9}, {0, 0xc1100000, 0, 0}},
      {{1, 2, 3, 4}, {-10, -10, -10, -10}, {0, 0xc1200000, 0xc1200000, 0}},
      {{1, 2, 3, 4}, {-11, -11, -11, -11}, {0, 0xc1300000, 0x3f800000, 0}},
      {{1, 2, 3, 4}, {-12, -12, -12, -12}, {0, 0xc1400000, 0x447a4000, 0}},
      {{1, 2, 3, 4}, {5, 5, 5, 5}, {0, 0x40a00000, 0x3f800000, 0}},
      {{1, 2, 3, 4}, {-1111, 1094, -2222, -3333}, {0x447ac000, 0xc5505000, 0x459c5000, 0x40000000}},
      {{1, 2, 3, 4}, {-3333, 1094, -2222, -1111}, {0x447ac000, 0xc48ae000, 0x44fa4000, 0x3f800000}},
      {{1, 2, 3, 4}, {-3333, 1094, -2222, -3333}, {0x447ac000, 0xc5505000, 0x459c5000, 0}},
      {{1, 2, 3, 4}, {-1111, 1094, -2222, -1111}, {0x447ac000, 0xc48ae000, 0x44fa4000, 0x40400000}},
  };
  for (size_t i = 0; i < std::size(indices); ++i) {
    ASSERT_EQ(effect->SetVector("opvect2", &indices[i].opvect2), D3D_OK);
    ASSERT_EQ(effect->SetVector("g_iVect", &indices[i].iVect), D3D_OK);
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    const D3DLIGHT9 l = Light(1);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(SameFloat((&l.Specular.r)[k], indices[i].expected[k])) << i << " " << k;
  }
  // g_iVect = (-1, -1, -1, w): the last two components repeat every 16 values of w.
  const DWORD zw[16][2] = {{0, 0x44fa2000},          {0x447a8000, 0x453b9000}, {0x40000000, 0x459c4800},
                           {0xbf800000, 0},          {0x447a4000, 0},          {0x3f800000, 0},
                           {0xbf800000, 0},          {0, 0},                   {0, 0x447a4000},
                           {0x44fa4000, 0x3f800000}, {0x453ba000, 0xbf800000}, {0x459c5000, 0},
                           {0x44fa2000, 0},          {0x453b9000, 0},          {0x459c4800, 0},
                           {0, 0}};
  for (int w = -100; w < 100; ++w) {
    const D3DXVECTOR4 iVect(-1, -1, -1, float(w));
    ASSERT_EQ(effect->SetVector("g_iVect", &iVect), D3D_OK);
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    const D3DLIGHT9 l = Light(1);
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(SameFloat((&l.Specular.b)[k], zw[unsigned(w) % 16][k])) << w << " " << k;
  }
  // LightSpecular[2] = float4(dot(m4x4[3 + g_iVect.z], m4x4[g_iVect.w * 2]), ts3.ts[g_iVect.x].fv, vec3[g_iVect.z],
  // float3(1, 2, 3)[g_iVect.w]): indices into the literal table's rows.
  const struct {
    int index;
    DWORD expected[4];
  } literals[] = {
      {-1000000, {0, 0x40800000, 0x45bbd800, 0x41300000}}, {-1001, {0x448d4000, 0x41300000, 0, 0}},
      {-32, {0x448d4000, 0x40800000, 0, 0}},               {-31, {0x45843000, 0x41400000, 0, 0}},
      {-30, {0x46a64000, 0x41400000, 0x447a4000, 0x3f800000}}, {-29, {0, 0x447a4000, 0x447a8000, 0x40000000}},
      {-28, {0, 0, 0x447ac000, 0x40400000}},              {-27, {0, 0x3f800000, 0, 0}},
      {-26, {0, 0x41100000, 0x45bbd800, 0x41300000}},      {-25, {0, 0x41300000, 0, 0}},
      {-24, {0, 0x41600000, 0, 0}},                        {-23, {0, 0, 0, 0}},
      {-22, {0, 0, 0, 0}},                                 {-21, {0, 0x40a00000, 0, 0}},
      {-20, {0, 0x41500000, 0, 0}},                        {-19, {0, 0x41500000, 0, 0}},
      {-18, {0, 0xc1900000, 0, 0}},                        {-17, {0, 0, 0, 0}},
      {-16, {0, 0x40800000, 0, 0}},                        {-15, {0, 0x41400000, 0, 0}},
      {-14, {0, 0x41400000, 0, 0}},                        {-13, {0, 0x447a4000, 0x447a4000, 0x3f800000}},
      {-12, {0, 0, 0, 0}},                                 {-11, {0, 0x3f800000, 0, 0}},
      {-10, {0, 0x41100000, 0, 0}},                        {-9, {0, 0x41300000, 0, 0}},
      {-8, {0, 0x41600000, 0, 0}},                         {-7, {0, 0, 0, 0}},
      {-6, {0, 0, 0, 0}},                                  {-5, {0, 0x40a00000, 0, 0}},
      {-4, {0, 0x41500000, 0, 0}},                         {-3, {0, 0x41500000, 0, 0}},
      {-2, {0, 0xc0000000, 0, 0}},                         {-1, {0, 0, 0, 0}},
      {0, {0x45052000, 0x40800000, 0x447a4000, 0x3f800000}}, {1, {0x467e6000, 0x41400000, 0x447a8000, 0x40000000}},
      {2, {0, 0x41400000, 0x447ac000, 0x40400000}},        {3, {0, 0x447a4000, 0, 0}},
      {4, {0, 0, 0x45bbd800, 0x41300000}},                 {5, {0, 0x3f800000, 0, 0}},
      {6, {0, 0x41100000, 0, 0}},                          {7, {0, 0x41300000, 0, 0}},
      {8, {0, 0x41600000, 0, 0}},                          {9, {0, 0, 0, 0}},
      {10, {0, 0, 0, 0}},                                  {11, {0, 0x40a00000, 0, 0}},
      {12, {0, 0x41500000, 0, 0}},                         {13, {0, 0x41500000, 0, 0}},
      {14, {0, 0x41600000, 0, 0}},                         {15, {0, 0, 0, 0}},
      {16, {0, 0x40800000, 0, 0}},                         {17, {0x45052000, 0x41400000, 0x447a4000, 0x3f800000}},
      {18, {0x467e6000, 0x41400000, 0x447a8000, 0x40000000}}, {19, {0, 0x447a4000, 0x447ac000, 0x40400000}},
      {20, {0, 0, 0, 0}},                                  {21, {0, 0x3f800000, 0x45bbd800, 0x41300000}},
      {22, {0, 0x41100000, 0, 0}},                         {23, {0, 0x41300000, 0, 0}},
      {24, {0, 0x41600000, 0, 0}},                         {25, {0, 0, 0, 0}},
      {26, {0, 0, 0, 0}},                                  {27, {0, 0x40a00000, 0, 0}},
      {28, {0, 0x41500000, 0, 0}},                         {29, {0, 0x41500000, 0, 0}},
      {30, {0, 0x41f00000, 0, 0}},                         {31, {0, 0, 0, 0}},
      {1001, {0, 0, 0, 0}},                                {1000000, {0, 0x40800000, 0, 0}},
  };
  for (const auto& c : literals) {
    const float v = float(c.index);
    const D3DXVECTOR4 iVect(v, v, v, v);
    ASSERT_EQ(effect->SetVector("g_iVect", &iVect), D3D_OK);
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    const D3DLIGHT9 l = Light(2);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(SameFloat((&l.Specular.r)[k], c.expected[k])) << c.index << " " << k;
  }
  effect->EndPass();
  effect->End();
  effect->Release();
}

// Preshader outputs to the bool (table 5, one component a register) and int (table 6) files, which
// no compiler output in the test data writes: b1 = Level >= 0.5 and i2 = Level * (1, 2, 3, 4), sent
// with the shader and again when Level changes.
TEST_F(CompiledPreshader, BoolAndIntOutputsReachTheirRegisters) {
  const std::vector<DWORD> preshader = Fx2Preshader(
      {{"Level", 2, 0, 1}}, {0.5, 0, 0, 0, 1, 2, 3, 4},
      {{0x203, 1, {{2, 0}, {1, 0}}, {5, 1}}, {0x205, 4, {{2, 0}, {1, 4}}, {6, 8}, true}});
  const std::vector<DWORD> body = shader_test::Assemble(
      "ps_3_0\ndef c1, 1, 0, 0, 1\ndef c2, 0, 0, 1, 1\nif b1\nmov oC0, c1\nelse\nmov oC0, c2\nendif\n");
  ASSERT_GE(body.size(), 2u);
  const std::vector<DWORD> shader =
      Fx2Shader(0xFFFF0300, {{"Level", 2, 0, 1}}, preshader, std::vector<DWORD>(body.begin() + 1, body.end() - 1));
  Fx2Effect fx;
  fx.objectCount = 2;
  fx.parameters.push_back({Fx2Float("Level"), Fx2Floats({1})});
  fx.techniques.push_back({"T", {}, {{"P", {}, {Fx2ObjectState(kFx2PixelShader, kFx2PixelShaderType, 1)}}}});
  fx.largeObjects = {{0, 0, 0, 0, 0, Fx2Bytes(shader)}};
  const std::vector<std::uint8_t> bytes = fx.Write();
  ID3DXEffect* effect = nullptr;
  ASSERT_EQ(D3DXCreateEffect(device_, bytes.data(), UINT(bytes.size()), nullptr, nullptr, 0, nullptr, &effect, nullptr),
            D3D_OK);
  auto draw = [&]() {
    Plain2D();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    Quad(0, 0, float(kWidth), float(kHeight), 0xFFFFFFFF);
    return Capture().Pixel(4, 4);
  };
  UINT passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  BOOL b[3] = {};
  int i[4] = {};
  ASSERT_EQ(device_->GetPixelShaderConstantB(0, b, 3), D3D_OK);
  EXPECT_EQ(std::vector<BOOL>(b, b + 3), std::vector<BOOL>({FALSE, TRUE, FALSE}));
  ASSERT_EQ(device_->GetPixelShaderConstantI(2, i, 1), D3D_OK);
  EXPECT_EQ(std::vector<int>(i, i + 4), std::vector<int>({1, 2, 3, 4}));
  EXPECT_TRUE(d3d9_test::Near(draw(), 0xFFFF0000));
  ASSERT_EQ(effect->SetFloat("Level", 0.25f), D3D_OK);
  ASSERT_EQ(effect->CommitChanges(), D3D_OK);
  ASSERT_EQ(device_->GetPixelShaderConstantB(1, b, 1), D3D_OK);
  EXPECT_EQ(b[0], FALSE);
  ASSERT_EQ(effect->SetFloat("Level", 3.0f), D3D_OK);
  ASSERT_EQ(effect->CommitChanges(), D3D_OK);
  ASSERT_EQ(device_->GetPixelShaderConstantI(2, i, 1), D3D_OK);
  EXPECT_EQ(std::vector<int>(i, i + 4), std::vector<int>({3, 6, 9, 12}));
  ASSERT_EQ(effect->SetFloat("Level", 0.25f), D3D_OK);
  ASSERT_EQ(effect->CommitChanges(), D3D_OK);
  EXPECT_TRUE(d3d9_test::Near(draw(), 0xFF0000FF));
  effect->EndPass();
  effect->End();
  effect->Release();
}

}  // namespace
