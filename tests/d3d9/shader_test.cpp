// Shader bytecode drawn through the device: each instruction and modifier against the pixels it writes.
// Constants c0..c3 are ShaderTest::kConstants:
//   c0 = (0.5, 0.25, 0.75, 1)  c1 = (0.2, 0.4, 0.6, 0.8)  c2 = (0, -1, 0.5, 2)  c3 = (-4, 2, 4, 0.25)
#include "platform/d3d9/device.h"
#include "tests/d3d9/shader_fixture.h"

#include <cctype>
#include <cstring>

namespace d3d9_test {
namespace {

// A case's name as a test name: letters and digits, the rest as underscores.
template <class T>
std::string CaseName(const ::testing::TestParamInfo<T>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

struct Case {
  const char* name;
  const char* body;  // ends with r0 holding the colour
  D3DCOLOR expected;
};

const Case kArithmetic[] = {
    {"mov", "mov r0, c0", Rgba(0.5f, 0.25f, 0.75f, 1.f)},
    {"swizzle", "mov r0, c0.wzyx", Rgba(1.f, 0.75f, 0.25f, 0.5f)},
    {"replicate", "mov r0, c0.y", Rgba(0.25f, 0.25f, 0.25f, 0.25f)},
    {"write mask", "mov r0, c0\nmov r0.yw, c1", Rgba(0.5f, 0.4f, 0.75f, 0.8f)},
    {"add", "add r0, c0, c1", Rgba(0.7f, 0.65f, 1.f, 1.f)},
    {"negate", "add r0, -c1, c0", Rgba(0.3f, 0.f, 0.15f, 0.2f)},
    {"sub", "sub r0, c0, c1", Rgba(0.3f, 0.f, 0.15f, 0.2f)},
    {"mul", "mul r0, c0, c1", Rgba(0.1f, 0.1f, 0.45f, 0.8f)},
    {"mad", "mad r0, c0, c1, c2.z", Rgba(0.6f, 0.6f, 0.95f, 1.f)},
    {"rcp", "rcp r0, c3.z", Rgba(0.25f, 0.25f, 0.25f, 0.25f)},
    {"rsq of |x|", "rsq r0, c3.x", Rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    {"dp3", "dp3 r0, c0, c1", Rgba(0.65f, 0.65f, 0.65f, 0.65f)},
    {"dp4", "dp4 r0, c1, c3.w", Rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    {"dp2add", "dp2add r0, c0, c1, c2.z", Rgba(0.7f, 0.7f, 0.7f, 0.7f)},
    {"min", "min r0, c0, c1", Rgba(0.2f, 0.25f, 0.6f, 0.8f)},
    {"max", "max r0, c0, c1", Rgba(0.5f, 0.4f, 0.75f, 1.f)},
    {"exp", "exp r0, c2.y", Rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    {"log of |x|", "log r1, c3.x\nmul r0, r1, c3.w", Rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    {"pow of |x|", "pow r1, c3.x, c2.z\nmul r0, r1, c3.w", Rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    {"frc", "frc r0, -c0", Rgba(0.5f, 0.75f, 0.25f, 0.f)},
    {"lrp", "lrp r0, c0, c1, c2", Rgba(0.1f, 0.f, 0.575f, 0.8f)},
    {"cmp", "cmp r0, c3, c0, c1", Rgba(0.2f, 0.25f, 0.75f, 1.f)},
    {"abs", "abs r1, c3\nmul r0, r1, c3.w", Rgba(1.f, 0.5f, 1.f, 0.0625f)},
    {"abs modifier", "mul r0, c3_abs, c3.w", Rgba(1.f, 0.5f, 1.f, 0.0625f)},
    {"nrm", "nrm r0, c3", Rgba(0.f, 1.f / 3.f, 2.f / 3.f, 0.25f / 6.f)},
    {"crs", "mov r0, c0\ncrs r0.xyz, c1, c0", Rgba(0.15f, 0.15f, 0.f, 1.f)},
    {"sincos", "mov r0, c2\nsincos r0.xy, c3.w", Rgba(std::cos(0.25f), std::sin(0.25f), 0.5f, 1.f)},
    {"slt", "slt r0, c0, c1", Rgba(0.f, 1.f, 0.f, 0.f)},
    {"sge", "sge r0, c0, c1", Rgba(1.f, 0.f, 1.f, 1.f)},
    {"saturate", "add_sat r1, c3, c2\nmul r0, r1, c3.w", Rgba(0.f, 0.25f, 0.25f, 0.25f)},
    {"def overrides", "def c1, 0.125, 0.5, 0.875, 1\nmov r0, c1", Rgba(0.125f, 0.5f, 0.875f, 1.f)},
    {"lit", "def c4, 0.5, 0.25, 0, 2\nlit r0, c4", Rgba(1.f, 0.5f, 0.0625f, 1.f)},
    // Direct3D's 0 x inf is 0 in mul, mad and the dot products, where GLSL gives NaN.
    {"mad 0 x inf", "rcp r1, c2.x\nmad r0, c2.x, r1, c2.z", Rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    {"dp3 0 x inf", "rcp r1, c2.x\ndp3 r2, r1, c2.x\nadd r0, r2, c2.z", Rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    {"rcp 0 is infinite", "rcp r1, c2.x\nmin r0, r1, c0", Rgba(0.5f, 0.25f, 0.75f, 1.f)},
    // Predication: setp writes p0 per component; a predicated write changes only the components it selects.
    {"predicated", "setp_gt p0, c0, c1\nmov r0, c2.x\n(p0) mov r0, c0", Rgba(0.5f, 0.f, 0.75f, 1.f)},
    {"predicate not", "setp_gt p0, c0, c1\nmov r0, c2.x\n(!p0) mov r0, c1", Rgba(0.f, 0.4f, 0.f, 0.f)},
    {"predicate swizzle", "setp_lt p0, c1, c0\nmov r0, c2.x\n(p0.x) mov r0, c0", Rgba(0.5f, 0.25f, 0.75f, 1.f)},
};

class ArithmeticTest : public ShaderTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ArithmeticTest, WritesTheExpectedPixel) {
  const Case& c = GetParam();
  const std::string text = std::string("ps_3_0\n") + c.body + "\nmov oC0, r0\n";
  EXPECT_TRUE(Near(DrawPixelShader(text), c.expected, 3)) << c.name << "\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Instructions, ArithmeticTest, ::testing::ValuesIn(kArithmetic),
                         CaseName<Case>);

// Flow control in ps_3_0: static and dynamic branches, loops with counts from integer registers, subroutines.
const Case kFlow[] = {
    {"if b# true", "mov r0, c1\nif b0\nmov r0, c0\nendif", Rgba(0.5f, 0.25f, 0.75f, 1.f)},
    {"if b# false", "mov r0, c1\nif b1\nmov r0, c0\nelse\nmov r0, c2.z\nendif", Rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    {"if_gt", "mov r0, c1\nif_gt c0.x, c1.x\nmov r0, c0\nendif", Rgba(0.5f, 0.25f, 0.75f, 1.f)},
    {"if_lt else", "if_lt c0.x, c1.x\nmov r0, c0\nelse\nmov r0, c1\nendif", Rgba(0.2f, 0.4f, 0.6f, 0.8f)},
    {"if predicate", "setp_gt p0, c0, c1\nmov r0, c1\nif !p0.y\nmov r0, c0\nendif", Rgba(0.5f, 0.25f, 0.75f, 1.f)},
    {"rep", "mov r0, c2.x\nrep i0\nadd r0, r0, c3.w\nendrep", Rgba(0.75f, 0.75f, 0.75f, 0.75f)},
    {"break_ge", "mov r0, c2.x\nrep i1\nbreak_ge r0.x, c0.x\nadd r0, r0, c3.w\nendrep", Rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    {"breakp", "mov r0, c2.x\nrep i1\nsetp_ge p0, r0, c0.x\nbreakp p0.x\nadd r0, r0, c3.w\nendrep",
     Rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    {"loop aL", "mov r0, c2.x\nloop aL, i2\nadd r0, r0, c3.w\nendloop", Rgba(0.5f, 0.5f, 0.5f, 0.5f)},
    {"nested rep", "mov r0, c2.x\nrep i0\nrep i0\nadd r0, r0, c1.x\nendrep\nendrep\nmul r0, r0, c3.w",
     Rgba(0.45f, 0.45f, 0.45f, 0.45f)},
    {"loop count clamped", "mov r0, c2.x\nrep i3\nadd r0, r0, c3.w\nendrep", Rgba(1.f, 1.f, 1.f, 1.f)},
    {"call", "mov r0, c1\ncall l0\nmov oC0, r0\nret\nlabel l0\nmov r0, c0\nret", Rgba(0.5f, 0.25f, 0.75f, 1.f)},
    {"callnz false", "mov r0, c1\ncallnz l2, b1\nmov oC0, r0\nret\nlabel l2\nmov r0, c0\nret", Rgba(0.2f, 0.4f, 0.6f, 0.8f)},
    {"ret inside if", "mov r0, c1\ncall l0\nmov oC0, r0\nret\nlabel l0\nif b0\nret\nendif\nmov r0, c0\nret",
     Rgba(0.2f, 0.4f, 0.6f, 0.8f)},
};

class FlowTest : public ShaderTest, public ::testing::WithParamInterface<Case> {};

TEST_P(FlowTest, WritesTheExpectedPixel) {
  const Case& c = GetParam();
  const BOOL bools[2] = {TRUE, FALSE};
  // i0: 3 times; i1: 10 times; i2: aL from 0, 2 times; i3: more than the platform's limit.
  const int ints[4][4] = {{3, 0, 1, 0}, {10, 0, 1, 0}, {2, 0, 1, 0}, {100000, 0, 1, 0}};
  device_->SetPixelShaderConstantB(0, bools, 2);
  device_->SetPixelShaderConstantI(0, ints[0], 4);
  std::string text = std::string("ps_3_0\n") + c.body + "\n";
  if (text.find("oC0") == std::string::npos) text += "mov oC0, r0\n";
  EXPECT_TRUE(Near(DrawPixelShader(text), c.expected, 3)) << c.name << "\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Branches, FlowTest, ::testing::ValuesIn(kFlow),
                         CaseName<Case>);

TEST_F(ShaderTest, TextureSamplingVariants) {
  IDirect3DTexture9* texture = Texture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  device_->SetTexture(0, texture);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  struct Sample {
    const char* text;
    UINT x, y;
    D3DCOLOR expected;
  };
  const Sample samples[] = {
      {"ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0", 4, 4, 0xFFFF0000},
      {"ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0", 24, 24, 0xFFFFFFFF},
      // texldp divides by w: coordinates doubled with w = 2 sample the same texel.
      {"ps_2_0\ndcl t0\ndcl_2d s0\nmul r1, t0, c3.y\nmov r1.w, c3.y\ntexldp r0, r1, s0\nmov oC0, r0", 24, 4,
       0xFF00FF00},
      {"ps_3_0\ndcl_texcoord0 v0.xy\ndcl_2d s0\ntexld r0, v0, s0\nmov oC0, r0.bgra", 4, 24, 0xFFFF0000},
      {"ps_3_0\ndcl_texcoord0 v0\ndcl_2d s0\nmov r1, v0\nmov r1.w, c2.x\ntexldl r0, r1, s0\nmov oC0, r0", 24, 24,
       0xFFFFFFFF},
  };
  for (const Sample& s : samples) EXPECT_TRUE(Near(DrawPixelShader(s.text, s.x, s.y), s.expected)) << s.text;
  device_->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(ShaderTest, TexkillTestsAllFourComponents) {
  const struct {
    const char* value;
    bool killed;
  } cases[] = {{"c1", false}, {"c3", true}, {"c2.xxxy", true}, {"c2.xxxx", false}};
  for (const auto& c : cases) {
    const std::string text = std::string("ps_2_0\nmov r1, ") + c.value + "\ntexkill r1\nmov oC0, c0\n";
    EXPECT_EQ(DrawPixelShader(text), c.killed ? 0x00000000u : Rgba(0.5f, 0.25f, 0.75f, 1.f)) << c.value;
  }
}

TEST_F(ShaderTest, PixelPositionAndInputs) {
  // vPos is the pixel's integer position, row 0 at the top; ps_2_0 reads v0 as the diffuse colour.
  EXPECT_TRUE(Near(DrawPixelShader("ps_3_0\ndef c4, 0.015625, 0, 0, 0\ndcl vPos.xy\nmov r0, c0\n"
                                   "mul r0.xy, vPos, c4.x\nmov oC0, r0",
                                   8, 4),
                   Rgba(8.f / 64.f, 4.f / 64.f, 0.75f, 1.f)));
  EXPECT_TRUE(Near(DrawPixelShader("ps_2_0\ndcl v0\nmul r0, v0, c0\nmov oC0, r0"), Rgba(0.5f, 0.25f, 0.75f, 1.f)));
  // Coordinates the vertex format gives two components of read 0 and 1 for z and w.
  EXPECT_TRUE(Near(DrawPixelShader("ps_2_0\ndcl t0\nmov r0, t0\nmov oC0, r0.zwzw"), Rgba(0.f, 1.f, 0.f, 1.f)));
  // An input of a usage the vertex stage does not write still links (its value is undefined: here multiplied by 0).
  EXPECT_EQ(DrawPixelShader("ps_3_0\ndcl_color v0\ndcl_normal v1\nmul r1, v1, c2.x\nadd oC0, v0, r1"), 0xFFFFFFFFu);
}

// ---- Vertex shaders ----

const char* kPassColour = "ps_3_0\ndcl_color0 v0\nmov oC0, v0\n";

struct VertexCase {
  const char* name;
  const char* text;
  D3DCOLOR expected;
};

// c0..c3: identity, c4 = (1.7, 0, 0, 0), c5..c7 colours, c8 = (300, 0, 0, 0).
const VertexCase kVertexCases[] = {
    {"vs_1_1 mov a0 floors",
     "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\nmov a0.x, c4.x\nmov oD0, c[a0.x + 5]", Rgba(0.f, 1.f, 0.f, 1.f)},
    {"vs_2_0 mova rounds",
     "vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\nmova a0.x, c4.x\nmov oD0, c[a0.x + 5]", Rgba(0.f, 0.f, 1.f, 1.f)},
    {"index past the file reads 0",
     "vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\nmova a0.x, c8.x\nadd oD0, c[a0.x + 5], c3", Rgba(0.f, 0.f, 0.f, 1.f)},
    {"def in the indexed file",
     "vs_2_0\ndef c20, 0.25, 0.5, 0.75, 1\ndcl_position v0\nm4x4 oPos, v0, c0\nmova a0.x, c4.y\nmov oD0, c[a0.x + 20]",
     Rgba(0.25f, 0.5f, 0.75f, 1.f)},
    {"colours clamped below 3.0",
     "vs_2_0\ndef c10, 2, -1, 0.5, 1\ndcl_position v0\nm4x4 oPos, v0, c0\nmov oD0, c10", Rgba(1.f, 0.f, 0.5f, 1.f)},
    {"vs_3_0 loop over aL",
     "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color o1\nm4x4 o0, v0, c0\nmov r0, c9\n"
     "loop aL, i0\nadd r0, r0, c[aL + 4]\nendloop\nmov o1, r0",
     Rgba(1.f, 1.f, 0.f, 1.f)},
    {"vertex colour input",
     "vs_2_0\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov oD0, v1", Rgba(0.5f, 0.5f, 0.5f, 1.f)},
    {"input no format feeds", "vs_2_0\ndcl_position v0\ndcl_tangent v1\nm4x4 oPos, v0, c0\nmov oD0, v1",
     Rgba(0.f, 0.f, 0.f, 1.f)},
};

class VertexShaderTest : public ShaderTest, public ::testing::WithParamInterface<VertexCase> {};

TEST_P(VertexShaderTest, WritesTheExpectedPixel) {
  const VertexCase& c = GetParam();
  const float constants[10][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1.7f, 0, 0, 0},
                                  {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {300, 0, 0, 0}, {0, 0, 0, 0}};
  const int loop[4] = {2, 1, 1, 0};  // twice, aL from 1
  device_->SetVertexShaderConstantF(0, constants[0], 10);
  device_->SetVertexShaderConstantI(0, loop, 1);
  IDirect3DVertexShader9* vs = VertexShader(c.text);
  IDirect3DPixelShader9* ps = PixelShader(kPassColour);
  ASSERT_TRUE(vs && ps);
  EXPECT_TRUE(Near(DrawClipQuad(vs, ps), c.expected, 3)) << c.name;
  // The same vertex shader with the fixed-function pixel stage (stage 0 modulates the untextured diffuse).
  EXPECT_TRUE(Near(DrawClipQuad(vs, nullptr), c.expected, 3)) << c.name << " (fixed-function pixel stage)";
  vs->Release();
  ps->Release();
}

INSTANTIATE_TEST_SUITE_P(Vertex, VertexShaderTest, ::testing::ValuesIn(kVertexCases),
                         CaseName<VertexCase>);

TEST_F(ShaderTest, StagesMeetBySemantic) {
  const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  device_->SetVertexShaderConstantF(0, identity[0], 4);
  // vs_3_0 writes a texture coordinate to o3 and the position to o1; ps_3_0 finds them by usage.
  IDirect3DVertexShader9* vs = VertexShader(
      "vs_3_0\ndef c4, 0.25, 0.5, 0.75, 1\ndcl_position v0\ndcl_texcoord2 o3\ndcl_position o1\n"
      "m4x4 o1, v0, c0\nmov o3, c4");
  IDirect3DPixelShader9* ps = PixelShader("ps_3_0\ndcl_texcoord2 v5\nmov oC0, v5.wzyx");
  ASSERT_TRUE(vs && ps);
  EXPECT_TRUE(Near(DrawClipQuad(vs, ps), Rgba(1.f, 0.75f, 0.5f, 0.25f)));
  // vs_2_0's oT2 reaches ps_2_0's t2.
  IDirect3DVertexShader9* vs2 =
      VertexShader("vs_2_0\ndef c4, 0.25, 0.5, 0.75, 1\ndcl_position v0\nm4x4 oPos, v0, c0\nmov oT2, c4");
  IDirect3DPixelShader9* ps2 = PixelShader("ps_2_0\ndcl t2\nmov oC0, t2");
  EXPECT_TRUE(Near(DrawClipQuad(vs2, ps2), Rgba(0.25f, 0.5f, 0.75f, 1.f)));
  vs->Release();
  ps->Release();
  vs2->Release();
  ps2->Release();
}

// ---- Fog: the device's fog follows pixel shaders below 3.0 and the fixed-function stages ----

DWORD Bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

TEST_F(ShaderTest, FogFollowsShadersBelow30AndFixedFunction) {
  device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device_->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000);
  device_->SetRenderState(D3DRS_FOGSTART, Bits(0.f));
  device_->SetRenderState(D3DRS_FOGEND, Bits(1.f));
  // Pixel fog on the depth (0.5 for these quads): linear gives a factor of 0.5, exp with density 2 gives e^-1.
  device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  EXPECT_TRUE(Near(DrawPixelShader("ps_2_0\nmov oC0, c0"), Rgba(0.75f, 0.125f, 0.375f, 1.f)));
  EXPECT_TRUE(Near(DrawPixelShader("ps_3_0\nmov oC0, c0"), Rgba(0.5f, 0.25f, 0.75f, 1.f))) << "ps_3_0 owns its fog";
  device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
  device_->SetRenderState(D3DRS_FOGDENSITY, Bits(2.f));
  const float f = std::exp(-1.f);
  EXPECT_TRUE(Near(DrawPixelShader("ps_2_0\nmov oC0, c0"), Rgba(0.5f * f + (1 - f), 0.25f * f, 0.75f * f, 1.f)));

  // Vertex fog: a vertex shader's oFog is the factor; the fixed-function vertex stage makes it from the depth.
  device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  device_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  const float fog[4] = {0.25f, 0, 0, 0};
  device_->SetVertexShaderConstantF(0, identity[0], 4);
  device_->SetVertexShaderConstantF(4, fog, 1);
  IDirect3DVertexShader9* vs = VertexShader("vs_2_0\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\n"
                                            "mov oD0, v1\nmov oFog, c4.x");
  ASSERT_NE(vs, nullptr);
  EXPECT_TRUE(Near(DrawClipQuad(vs, nullptr), Rgba(0.875f, 0.125f, 0.125f, 1.f), 3));
  vs->Release();
  IDirect3DPixelShader9* ps = PixelShader("ps_2_0\ndcl v0\nmov oC0, v0");
  EXPECT_TRUE(Near(DrawClipQuad(nullptr, ps), Rgba(0.75f, 0.25f, 0.25f, 1.f), 3));
  ps->Release();
  device_->SetRenderState(D3DRS_FOGENABLE, FALSE);
  EXPECT_TRUE(Near(DrawPixelShader("ps_2_0\nmov oC0, c0"), Rgba(0.5f, 0.25f, 0.75f, 1.f)));
}

// ---- The device's shader interface ----

TEST_F(ShaderTest, ObjectsAnswerTheirFunctionAndBinding) {
  std::vector<DWORD> tokens = shader_test::Assemble("ps_2_0\n// a comment\nmov oC0, c0\n");
  // A comment block is kept in the function as given.
  tokens.insert(tokens.begin() + 1, {0x0002FFFE, 0x47554244, 0x12345678});
  IDirect3DPixelShader9* shader = nullptr;
  ASSERT_EQ(device_->CreatePixelShader(tokens.data(), &shader), D3D_OK);
  UINT size = 0;
  ASSERT_EQ(shader->GetFunction(nullptr, &size), D3D_OK);
  ASSERT_EQ(size, tokens.size() * sizeof(DWORD));
  std::vector<DWORD> back(tokens.size());
  ASSERT_EQ(shader->GetFunction(back.data(), &size), D3D_OK);
  EXPECT_EQ(back, tokens);
  UINT small = 4;
  EXPECT_EQ(shader->GetFunction(back.data(), &small), D3DERR_INVALIDCALL);

  ASSERT_EQ(device_->SetPixelShader(shader), D3D_OK);
  IDirect3DPixelShader9* current = nullptr;
  ASSERT_EQ(device_->GetPixelShader(&current), D3D_OK);
  EXPECT_EQ(current, shader);
  current->Release();
  // The device holds the shader it draws with.
  EXPECT_EQ(shader->Release(), 0u);
  ASSERT_EQ(device_->GetPixelShader(&current), D3D_OK);
  EXPECT_EQ(current, shader);
  current->Release();
  device_->SetPixelShader(nullptr);

  IDirect3DVertexShader9* vertex = nullptr;
  EXPECT_EQ(device_->CreateVertexShader(tokens.data(), &vertex), D3DERR_INVALIDCALL);  // a pixel shader
  EXPECT_EQ(vertex, nullptr);
}

TEST_F(ShaderTest, CreationRefusesWhatCannotRun) {
  const char* refused[] = {
      "ps_1_4\nmov r0, c0",                      // ps_1_x
      "ps_2_0\nbem r0.xy, c0, c1\nmov oC0, r0",  // not an opcode handled here
      "ps_2_0\nmov oC0, c40",                    // beyond ps_2_0's constants
      "ps_2_0\ntexld r0, t0, s9\nmov oC0, r0",   // beyond the texture stages
      "vs_3_0\ndcl_2d s4\ntexldl r0, c0, s4",    // beyond the vertex samplers
      "vs_3_0\ndcl_2d s0\ntexld r0, c0, s0",     // a vertex shader samples at an explicit level only
      // Cube and volume textures are never made here: a shader sampling one cannot run (never a silent black).
      "ps_3_0\ndcl_texcoord0 v0\ndcl_cube s0\ntexld r0, v0, s0\nmov oC0, r0",
      "ps_2_0\ndcl t0\ndcl_volume s1\ntexld r0, t0, s1\nmov oC0, r0",
      "ps_3_0\nendif",
      "ps_3_0\nbreak",
      "ps_3_0\ncall l3",
      "ps_3_0\ncall l0\nret\nlabel l0\ncall l1\nret\nlabel l1\ncall l0\nret",  // recursion
  };
  for (const char* text : refused) {
    std::vector<DWORD> tokens = shader_test::Assemble(text);
    ASSERT_FALSE(tokens.empty()) << text;
    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    EXPECT_EQ(device_->CreatePixelShader(tokens.data(), &ps), D3DERR_INVALIDCALL) << text;
    EXPECT_EQ(device_->CreateVertexShader(tokens.data(), &vs), D3DERR_INVALIDCALL) << text;
  }
  IDirect3DPixelShader9* ps = nullptr;
  EXPECT_EQ(device_->CreatePixelShader(nullptr, &ps), D3DERR_INVALIDCALL);
}

TEST_F(ShaderTest, ConstantsRoundTripWithinTheirFiles) {
  const float f[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  float back[8] = {};
  ASSERT_EQ(device_->SetVertexShaderConstantF(254, f, 2), D3D_OK);
  ASSERT_EQ(device_->GetVertexShaderConstantF(254, back, 2), D3D_OK);
  EXPECT_EQ(std::vector<float>(back, back + 8), std::vector<float>(f, f + 8));
  EXPECT_EQ(device_->SetVertexShaderConstantF(255, f, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetPixelShaderConstantF(223, f, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetPixelShaderConstantF(0xFFFFFFFF, f, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetPixelShaderConstantF(0, nullptr, 1), D3DERR_INVALIDCALL);
  const int i[4] = {7, -1, 3, 9};
  int iback[4] = {};
  ASSERT_EQ(device_->SetPixelShaderConstantI(15, i, 1), D3D_OK);
  ASSERT_EQ(device_->GetPixelShaderConstantI(15, iback, 1), D3D_OK);
  EXPECT_EQ(iback[3], 9);
  EXPECT_EQ(device_->SetPixelShaderConstantI(16, i, 1), D3DERR_INVALIDCALL);
  const BOOL b[2] = {TRUE, FALSE};
  BOOL bback[2] = {};
  ASSERT_EQ(device_->SetVertexShaderConstantB(14, b, 2), D3D_OK);
  ASSERT_EQ(device_->GetVertexShaderConstantB(14, bback, 2), D3D_OK);
  EXPECT_EQ(bback[0], TRUE);
  EXPECT_EQ(device_->GetVertexShaderConstantB(15, bback, 2), D3DERR_INVALIDCALL);
}

TEST_F(ShaderTest, DrawsSendOnlyChangedConstants) {
  auto* impl = dynamic_cast<d3d9::Device*>(device_);
  ASSERT_NE(impl, nullptr);
  IDirect3DPixelShader9* shader = PixelShader("ps_2_0\nadd r0, c0, c1\nadd r0, r0, c5\nmov oC0, r0");
  Plain2D();
  device_->SetPixelShader(shader);
  device_->SetPixelShaderConstantF(0, kConstants[0], 4);
  Quad(0.f, 0.f, 32.f, 32.f, 0xFFFFFFFF);
  const auto uploads = [&] { return impl->counters().uniformUploads; };
  std::uint64_t before = uploads();
  Quad(0.f, 0.f, 32.f, 32.f, 0xFFFFFFFF);
  EXPECT_EQ(uploads(), before) << "nothing changed, nothing sent";
  device_->SetPixelShaderConstantF(0, kConstants[0], 4);  // the same values
  Quad(0.f, 0.f, 32.f, 32.f, 0xFFFFFFFF);
  EXPECT_EQ(uploads(), before);
  device_->SetPixelShaderConstantF(1, kConstants[3], 1);  // one register the shader reads
  device_->SetPixelShaderConstantF(3, kConstants[0], 1);  // one it does not
  Quad(0.f, 0.f, 32.f, 32.f, 0xFFFFFFFF);
  EXPECT_EQ(uploads(), before + 1);
  EXPECT_TRUE(Near(Capture().Pixel(8, 8), Rgba(0.f, 1.f, 1.f, 1.f)));
  device_->SetPixelShader(nullptr);
  shader->Release();
}

// A shader released and made again from the same code takes its program back, linking nothing, and draws with the
// constants set since: they are all sent again to the program taken back.
TEST_F(ShaderTest, AShaderMadeAgainTakesItsProgramBack) {
  auto* impl = dynamic_cast<d3d9::Device*>(device_);
  ASSERT_NE(impl, nullptr);
  const std::string text = "ps_2_0\nadd r0, c0, c1\nmov oC0, r0";
  device_->SetPixelShaderConstantF(0, kConstants[0], 4);
  const std::uint64_t links = impl->counters().programLinks;
  EXPECT_TRUE(Near(DrawPixelShader(text), Rgba(0.7f, 0.65f, 1.f, 1.f)));
  EXPECT_EQ(impl->counters().programLinks, links + 1);
  const float other[4] = {0.1f, 0.1f, 0.1f, 0.1f};
  IDirect3DPixelShader9* again = PixelShader(text);
  ASSERT_NE(again, nullptr);
  Plain2D();
  device_->SetPixelShader(again);
  device_->SetPixelShaderConstantF(1, other, 1);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.f, 0);
  Quad(0.f, 0.f, float(kWidth), float(kHeight), 0xFFFFFFFF);
  EXPECT_TRUE(Near(Capture().Pixel(8, 8), Rgba(0.6f, 0.35f, 0.85f, 1.f)));
  EXPECT_EQ(impl->counters().programLinks, links + 1);
  // Other code links a program of its own.
  device_->SetPixelShader(nullptr);
  again->Release();
  EXPECT_TRUE(Near(DrawPixelShader("ps_2_0\nmov r0, c1\nmov oC0, r0"), Rgba(0.2f, 0.4f, 0.6f, 0.8f)));
  EXPECT_EQ(impl->counters().programLinks, links + 2);
}

}  // namespace
}  // namespace d3d9_test
