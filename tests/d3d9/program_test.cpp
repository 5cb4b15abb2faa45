// Application GLSL programs drawn through the device, as the effect runtime draws.
#include "platform/d3d9/shader_program.h"
#include "tests/d3d9/device_fixture.h"

namespace d3d9_test {
namespace {

using ProgramTest = DeviceTest;

const char* kScreenVertex = R"(
layout(location = D3D9_ATTRIB_POSITION) in vec4 position;
layout(location = D3D9_ATTRIB_DIFFUSE) in vec4 diffuse;
layout(location = D3D9_ATTRIB_TEXCOORD0) in vec2 uv;
out vec4 colour;
out vec2 coord;
void main() {
  gl_Position = d3d9_FromScreen(position);
  colour = diffuse;
  coord = uv;
}
)";

const char* kTintFragment = R"(
uniform sampler2D image;
uniform vec4 tint;
in vec4 colour;
in vec2 coord;
layout(location = 0) out vec4 result;
void main() { result = texture(image, coord) * tint * colour; }
)";

TEST_F(ProgramTest, ProgramReplacesFixedFunctionUntilUnset) {
  GlslProgram* program = nullptr;
  std::string log;
  ASSERT_EQ(CreateGlslProgram(device_, kScreenVertex, kTintFragment, &program, &log), S_OK) << log;
  IDirect3DTexture9* texture = Texture(2, 1, {0xFFFF0000, 0xFF00FF00});
  const float tint[4] = {1.f, 1.f, 1.f, 0.5f};
  program->SetVec4s(program->UniformLocation("tint"), tint, 1);
  program->SetSampler(program->UniformLocation("image"), 1);  // stage 1
  EXPECT_EQ(program->UniformLocation("missing"), -1);
  program->SetVec4s(-1, tint, 1);  // ignored

  Plain2D();
  device_->SetTexture(1, texture);
  ASSERT_EQ(SetGlslProgram(device_, program), S_OK);
  EXPECT_EQ(GetGlslProgram(device_), program);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  Quad(-0.5f, -0.5f, 1.5f, 0.5f, 0xFFFFFFFF);
  CapturedImage image = Capture();
  EXPECT_TRUE(Near(image.Pixel(0, 0), 0x80FF0000));  // render state (no blending) still from the device
  EXPECT_TRUE(Near(image.Pixel(1, 0), 0x8000FF00));

  // Blending comes from the device's render states while the program draws.
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
  Quad(-0.5f, -0.5f, 1.5f, 0.5f, 0xFFFFFFFF);
  EXPECT_TRUE(Near(Capture().Pixel(0, 0), 0xBF80007F));
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

  // Back to fixed function: the diffuse colour alone.
  ASSERT_EQ(SetGlslProgram(device_, nullptr), S_OK);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  Quad(-0.5f, -0.5f, 1.5f, 0.5f, 0xFF123456);
  EXPECT_EQ(Capture().Pixel(0, 0), 0xFF123456u);

  device_->SetTexture(1, nullptr);
  texture->Release();
  EXPECT_EQ(program->Release(), 0u);
}

TEST_F(ProgramTest, ClipSpaceHelperMatchesFixedFunction) {
  const char* vertex = R"(
layout(location = D3D9_ATTRIB_POSITION) in vec4 position;
uniform mat4 wvp;
void main() { gl_Position = d3d9_FromClip(position * wvp); }
)";
  const char* fragment = "layout(location = 0) out vec4 result;\nvoid main() { result = vec4(1.0); }\n";
  GlslProgram* program = nullptr;
  ASSERT_EQ(CreateGlslProgram(device_, vertex, fragment, &program), S_OK);
  // Scale by 0.5 and move right by 0.5: the quad covers x in [0, 1] of the right half of NDC.
  D3DMATRIX wvp = {{{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1}}};
  program->SetMatrices(program->UniformLocation("wvp"), &wvp, 1);
  struct V {
    float x, y, z;
  } quad[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
  Plain2D();
  SetGlslProgram(device_, program);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  device_->SetFVF(D3DFVF_XYZ);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  CapturedImage image = Capture();
  // NDC x 0..1 is pixels 16..31 (edges on pixel centres 16 and 32), y 0.5..-0.5 rows 8..23.
  EXPECT_EQ(image.Pixel(15, 16), 0xFF000000u);
  EXPECT_EQ(image.Pixel(16, 16), 0xFFFFFFFFu);
  EXPECT_EQ(image.Pixel(31, 8), 0xFFFFFFFFu);
  EXPECT_EQ(image.Pixel(31, 7), 0xFF000000u);
  EXPECT_EQ(image.Pixel(20, 23), 0xFFFFFFFFu);
  EXPECT_EQ(image.Pixel(20, 24), 0xFF000000u);
  SetGlslProgram(device_, nullptr);
  program->Release();
}

// d3d9_FromObject follows the device's transforms, changed between draws while the program stays set.
TEST_F(ProgramTest, ObjectHelperFollowsDeviceTransforms) {
  const char* vertex = R"(
layout(location = D3D9_ATTRIB_POSITION) in vec4 position;
void main() { gl_Position = d3d9_FromObject(position.xyz); }
)";
  const char* fragment = "layout(location = 0) out vec4 result;\nvoid main() { result = vec4(1.0); }\n";
  GlslProgram* program = nullptr;
  ASSERT_EQ(CreateGlslProgram(device_, vertex, fragment, &program), S_OK);
  struct V {
    float x, y, z;
  } quad[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
  Plain2D();
  SetGlslProgram(device_, program);
  device_->SetFVF(D3DFVF_XYZ);
  struct Case {
    D3DMATRIX world;
    int x;  // a column inside, with x - 1 outside
  } cases[] = {
      {{{{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1}}}, 16},  // right half
      {{{{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}}, 8},      // centred
  };
  for (const Case& c : cases) {
    device_->SetTransform(D3DTS_WORLD, &c.world);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
    CapturedImage image = Capture();
    EXPECT_EQ(image.Pixel(c.x, 16), 0xFFFFFFFFu) << c.x;
    EXPECT_EQ(image.Pixel(c.x - 1, 16), 0xFF000000u) << c.x;
  }
  SetGlslProgram(device_, nullptr);
  program->Release();
}

// The device's alpha test and user clip planes (in clip space, as for any program) hold for program draws too.
TEST_F(ProgramTest, AlphaTestAndClipPlanesApplyToPrograms) {
  const char* vertex = R"(
layout(location = D3D9_ATTRIB_POSITION) in vec4 position;
layout(location = D3D9_ATTRIB_DIFFUSE) in vec4 diffuse;
out vec4 colour;
void main() { gl_Position = d3d9_FromClip(vec4(position.xyz, 1.0)); colour = diffuse; }
)";
  const char* fragment = "in vec4 colour;\nout vec4 shade;\nvoid main() { if (colour.a < 0.0) return; shade = colour; }\n";
  GlslProgram* program = nullptr;
  std::string log;
  ASSERT_EQ(CreateGlslProgram(device_, vertex, fragment, &program, &log), S_OK) << log;
  struct V {
    float x, y, z;
    D3DCOLOR colour;
  };
  // Left half faint (alpha 0x20), right half opaque.
  const V left[4] = {{-1, 1, 0.5f, 0x20FF0000}, {0, 1, 0.5f, 0x20FF0000}, {-1, -1, 0.5f, 0x20FF0000},
                     {0, -1, 0.5f, 0x20FF0000}};
  const V right[4] = {{0, 1, 0.5f, 0xFF00FF00}, {1, 1, 0.5f, 0xFF00FF00}, {0, -1, 0.5f, 0xFF00FF00},
                      {1, -1, 0.5f, 0xFF00FF00}};
  const V whole[4] = {{-1, 1, 0.5f, 0xFF0000FF}, {1, 1, 0.5f, 0xFF0000FF}, {-1, -1, 0.5f, 0xFF0000FF},
                      {1, -1, 0.5f, 0xFF0000FF}};
  Plain2D();
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  SetGlslProgram(device_, program);
  auto draw = [&](const V* quad) {
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  };

  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  draw(left);
  draw(right);
  CapturedImage image = Capture();
  EXPECT_EQ(image.Pixel(4, 16), 0xFF000000u) << "transparent pixels are discarded";
  EXPECT_EQ(image.Pixel(28, 16), 0xFF00FF00u);

  // A new function and reference reach the program without relinking it.
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  draw(left);
  draw(right);
  image = Capture();
  EXPECT_EQ(image.Pixel(4, 16), 0x20FF0000u);
  EXPECT_EQ(image.Pixel(28, 16), 0xFF000000u);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  draw(left);
  EXPECT_EQ(Capture().Pixel(4, 16), 0x20FF0000u) << "test off";

  // Clip plane x >= 0 in clip space keeps the right half only; disabling it draws the whole quad again.
  const float plane[4] = {1.f, 0.f, 0.f, 0.f};
  device_->SetClipPlane(0, plane);
  device_->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  draw(whole);
  image = Capture();
  EXPECT_EQ(image.Pixel(4, 16), 0xFF000000u) << "clipped";
  EXPECT_EQ(image.Pixel(28, 16), 0xFF0000FFu);
  device_->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  draw(whole);
  EXPECT_EQ(Capture().Pixel(4, 16), 0xFF0000FFu);

  SetGlslProgram(device_, nullptr);
  program->Release();
}

// The alpha test reads the location-0 output, whichever output a program declares first and however it declares
// them.
TEST_F(ProgramTest, AlphaTestReadsTheLocationZeroOutput) {
  const char* vertex = R"(
layout(location = D3D9_ATTRIB_POSITION) in vec4 position;
layout(location = D3D9_ATTRIB_DIFFUSE) in vec4 diffuse;
out vec4 colour;
void main() { gl_Position = d3d9_FromClip(vec4(position.xyz, 1.0)); colour = diffuse; }
)";
  const char* fragments[] = {
      "in vec4 colour;\nout vec4 shade;\nvoid main() { shade = colour; }\n",
      "in vec4 colour;\nlayout(location = 1) out vec4 glow;\nlayout(location = 0) out vec4 shade;\n"
      "void main() { glow = vec4(1.0); shade = colour; }\n",
      "in vec4 colour;\nout vec4 shade[1];\nvoid main() { shade[0] = colour; }\n",
  };
  struct V {
    float x, y, z;
    D3DCOLOR colour;
  };
  // Left half faint (alpha 0x20), right half opaque.
  const V left[4] = {{-1, 1, 0.5f, 0x20FF0000}, {0, 1, 0.5f, 0x20FF0000}, {-1, -1, 0.5f, 0x20FF0000},
                     {0, -1, 0.5f, 0x20FF0000}};
  const V right[4] = {{0, 1, 0.5f, 0xFF00FF00}, {1, 1, 0.5f, 0xFF00FF00}, {0, -1, 0.5f, 0xFF00FF00},
                      {1, -1, 0.5f, 0xFF00FF00}};
  Plain2D();
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
  for (const char* fragment : fragments) {
    GlslProgram* program = nullptr;
    std::string log;
    ASSERT_EQ(CreateGlslProgram(device_, vertex, fragment, &program, &log), S_OK) << log;
    SetGlslProgram(device_, program);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left, sizeof(V)), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, right, sizeof(V)), D3D_OK);
    const CapturedImage image = Capture();
    EXPECT_EQ(image.Pixel(4, 16), 0xFF000000u) << fragment;
    EXPECT_EQ(image.Pixel(28, 16), 0xFF00FF00u) << fragment;
    SetGlslProgram(device_, nullptr);
    program->Release();
  }
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

TEST_F(ProgramTest, CompileErrorsReportTheLog) {
  struct Case {
    const char* vertex;
    const char* fragment;
    const char* logPrefix;
    const char* line;  // where the log places the error, when checked
  } cases[] = {
      {"void main() { gl_Position = undefined_thing; }", "void main() {}", "vertex", nullptr},
      {kScreenVertex, "void main() { nonsense }", "fragment", nullptr},
      // A declared output: the author's error on the author's line 3, not one of the device's additions.
      {kScreenVertex, "out vec4 shade;\nvoid main() {\n  shade = undefined_thing;\n}\n", "fragment", "0:3("},
  };
  for (const Case& c : cases) {
    GlslProgram* program = reinterpret_cast<GlslProgram*>(1);
    std::string log;
    EXPECT_EQ(CreateGlslProgram(device_, c.vertex, c.fragment, &program, &log), E_FAIL);
    EXPECT_EQ(program, nullptr);
    EXPECT_EQ(log.rfind(c.logPrefix, 0), 0u) << log;
    if (c.line) EXPECT_NE(log.find(c.line), std::string::npos) << log;
  }
  GlslProgram* program = nullptr;
  EXPECT_EQ(CreateGlslProgram(device_, nullptr, "void main() {}", &program), E_INVALIDARG);
  EXPECT_EQ(SetGlslProgram(nullptr, nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace d3d9_test
