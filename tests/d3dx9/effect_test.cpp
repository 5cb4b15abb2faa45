#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/device.h"
#include "platform/d3d9/shader_program.h"
#include "platform/d3dx9/d3dx9.h"
#include "tests/d3d9/device_fixture.h"
#include "tests/d3dx9/effect_files.h"

namespace {

using d3d9_test::Near;

// Draws with a colour parameter; techniques choose how the colour is used.
const char kColourEffect[] = R"(effect-text 1
float4 Color = {0, 0, 0, 1};
float Scale = 1;
texture Texture;
sampler Tex { Texture = Texture; MinFilter = POINT; MagFilter = POINT; }
vertexshader VS """
layout(location = D3D9_ATTRIB_POSITION) in vec4 p;
layout(location = D3D9_ATTRIB_TEXCOORD0) in vec2 t;
uniform mat4 d3dx_WorldViewProj;
out vec2 uv;
void main() { gl_Position = d3d9_FromClip(vec4(p.xyz, 1.0) * d3dx_WorldViewProj); uv = t; }
"""
pixelshader Solid """
uniform vec4 Color;
uniform float Scale;
layout(location = 0) out vec4 c;
void main() { c = vec4(Color.rgb * Scale, Color.a); }
"""
pixelshader Inverse """
uniform vec4 Color;
layout(location = 0) out vec4 c;
void main() { c = vec4(1.0 - Color.rgb, 1.0); }
"""
pixelshader Textured """
in vec2 uv;
uniform sampler2D Tex;
uniform vec4 Color;
layout(location = 0) out vec4 c;
void main() { c = texture(Tex, uv) * Color; }
"""
float4x4 Transform;
float Weights[2] = {0, 0};
vertexshader MovedVS """
layout(location = D3D9_ATTRIB_POSITION) in vec4 p;
uniform mat4 Transform;
void main() { gl_Position = d3d9_FromClip(vec4(p.xyz, 1.0) * Transform); }
"""
pixelshader Weighted """
uniform float Weights[2];
layout(location = 0) out vec4 c;
void main() { c = vec4(Weights[0], Weights[1], 0.0, 1.0); }
"""
technique Solid { pass { AlphaBlendEnable = TRUE; SrcBlend = ONE; DestBlend = ZERO; VertexShader = VS; PixelShader = Solid; } }
technique Inverse { pass { VertexShader = VS; PixelShader = Inverse; } }
technique Textured { pass { VertexShader = VS; PixelShader = Textured; } }
technique Moved { pass { VertexShader = MovedVS; PixelShader = Weighted; } }
technique TwoPasses { pass { VertexShader = VS; PixelShader = Solid; } pass { VertexShader = VS; PixelShader = Inverse; } }
)";

struct QuadVertex {
  float x, y, z;
  D3DCOLOR colour;
  float u, v;
};

class D3DXEffect : public d3d9_test::DeviceTest {
 protected:
  ID3DXEffect* Create(const std::string& text) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXCreateEffect(device_, text.data(), UINT(text.size()), nullptr, nullptr, 0, nullptr, &effect, &errors), D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (errors) errors->Release();
    return effect;
  }

  // A quad over the clip-space rectangle, coloured and textured 0..1, drawn with every pass.
  void Draw(ID3DXEffect* effect, float x0, float y0, float x1, float y1, D3DCOLOR colour = 0xFFFFFFFF) {
    const QuadVertex v[4] = {{x0, y0, 0.5f, colour, 0, 1}, {x0, y1, 0.5f, colour, 0, 0},
                             {x1, y0, 0.5f, colour, 1, 1}, {x1, y1, 0.5f, colour, 1, 0}};
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    for (UINT p = 0; p < passes; ++p) {
      ASSERT_EQ(effect->BeginPass(p), D3D_OK);
      ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(QuadVertex)), D3D_OK);
      effect->EndPass();
    }
    ASSERT_EQ(effect->End(), D3D_OK);
  }

  void Frame(D3DCOLOR clear = 0xFF000000) {
    Plain2D();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
  }
};

TEST_F(D3DXEffect, ParameterByNameAndTechniqueByNameDrawExpectedPixels) {
  ID3DXEffect* e = Create(kColourEffect);
  ASSERT_NE(e, nullptr);
  struct Case {
    const char* technique;
    D3DXVECTOR4 colour;
    float scale;
    D3DCOLOR expect;
  };
  const Case cases[] = {
      {"Solid", {1, 0.5f, 0, 1}, 1, 0xFFFF8000},
      {"Solid", {1, 0.5f, 0, 1}, 0.5f, 0xFF804000},
      {"Inverse", {1, 0.5f, 0, 1}, 1, 0xFF0080FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.technique);
    Frame();
    ASSERT_EQ(e->SetTechnique(c.technique), D3D_OK);
    ASSERT_EQ(e->SetVector("Color", &c.colour), D3D_OK);
    ASSERT_EQ(e->SetFloat("Scale", c.scale), D3D_OK);
    Draw(e, -1, -1, 0, 1);  // left half
    const CapturedImage img = Capture();
    EXPECT_TRUE(Near(img.Pixel(8, 16), c.expect));
    EXPECT_TRUE(Near(img.Pixel(24, 16), 0xFF000000));
  }
  e->Release();
}

// A matrix and a float array set by name reach the program.
TEST_F(D3DXEffect, MatrixAndArrayParameters) {
  ID3DXEffect* e = Create(kColourEffect);
  ASSERT_NE(e, nullptr);
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, 1, 0, 0);  // the left half moves to the right half
  ASSERT_EQ(e->SetMatrix("Transform", &move), D3D_OK);
  const float weights[2] = {1, 0.5f};
  ASSERT_EQ(e->SetFloatArray("Weights", weights, 2), D3D_OK);
  ASSERT_EQ(e->SetTechnique("Moved"), D3D_OK);
  Frame();
  Draw(e, -1, -1, 0, 1);
  const CapturedImage img = Capture();
  EXPECT_TRUE(Near(img.Pixel(8, 16), 0xFF000000));
  EXPECT_TRUE(Near(img.Pixel(24, 16), 0xFFFF8000));
  D3DXMATRIX back;
  ASSERT_EQ(e->GetMatrix("Transform", &back), D3D_OK);
  EXPECT_EQ(back, move);
  e->Release();
}

TEST_F(D3DXEffect, HandlesUnknownNamesAndValues) {
  ID3DXEffect* e = Create(kColourEffect);
  ASSERT_NE(e, nullptr);
  D3DXHANDLE colour = e->GetParameterByName(nullptr, "Color");
  ASSERT_NE(colour, nullptr);
  EXPECT_STREQ(colour, "Color");
  EXPECT_EQ(e->GetParameterByName(nullptr, "NoSuch"), nullptr);
  const float values[4] = {0.25f, 0.5f, 0.75f, 1};
  EXPECT_EQ(e->SetFloatArray(colour, values, 4), D3D_OK);
  D3DXVECTOR4 got;
  EXPECT_EQ(e->GetVector("Color", &got), D3D_OK);
  EXPECT_EQ(got, D3DXVECTOR4(0.25f, 0.5f, 0.75f, 1));
  // Names the effect does not declare change nothing.
  EXPECT_EQ(e->SetFloat("GlowBrightness", 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(e->SetTexture("Mask", nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(e->SetTexture("Color", nullptr), D3DERR_INVALIDCALL);  // not a texture
  EXPECT_EQ(e->SetFloat("Texture", 1), D3DERR_INVALIDCALL);        // not a number
  // Techniques by handle; an unknown name keeps the current one.
  EXPECT_STREQ(e->GetCurrentTechnique(), "Solid");
  D3DXHANDLE inverse = e->GetTechniqueByName("Inverse");
  ASSERT_NE(inverse, nullptr);
  EXPECT_EQ(e->SetTechnique(inverse), D3D_OK);
  EXPECT_EQ(e->SetTechnique("Nope"), D3DERR_INVALIDCALL);
  EXPECT_EQ(e->GetCurrentTechnique(), inverse);
  D3DXHANDLE next = nullptr;
  EXPECT_EQ(e->FindNextValidTechnique(inverse, &next), D3D_OK);
  EXPECT_STREQ(next, "Textured");
  EXPECT_EQ(e->FindNextValidTechnique(e->GetTechniqueByName("TwoPasses"), &next), S_FALSE);  // the walk ends
  EXPECT_EQ(next, nullptr);
  UINT passes = 0;
  EXPECT_EQ(e->SetTechnique("TwoPasses"), D3D_OK);
  EXPECT_EQ(e->Begin(&passes, 0), D3D_OK);
  EXPECT_EQ(passes, 2u);
  EXPECT_EQ(e->BeginPass(2), D3DERR_INVALIDCALL);
  EXPECT_EQ(e->CommitChanges(), D3DERR_INVALIDCALL);  // outside a pass
  EXPECT_EQ(e->SetTechnique("Solid"), D3DERR_INVALIDCALL);  // not while begun
  EXPECT_EQ(e->End(), D3D_OK);
  EXPECT_EQ(e->End(), D3DERR_INVALIDCALL);
  e->Release();
}

// Linking is most of an effect's making and an object uses few of its techniques: creation links the first valid
// technique's programs, and each other technique's are linked once, when it is first validated, searched or begun.
TEST_F(D3DXEffect, TechniquesAreLinkedWhenFirstAskedFor) {
  const std::uint64_t& linked = dynamic_cast<d3d9::Device*>(device_)->counters().applicationPrograms;
  const std::uint64_t before = linked;
  ID3DXEffect* e = Create(kColourEffect);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(linked, before + 1);  // Solid
  EXPECT_EQ(e->ValidateTechnique("Inverse"), D3D_OK);
  EXPECT_EQ(linked, before + 2);
  EXPECT_EQ(e->ValidateTechnique("Inverse"), D3D_OK);
  EXPECT_EQ(linked, before + 2);
  D3DXHANDLE next = nullptr;
  EXPECT_EQ(e->FindNextValidTechnique("Inverse", &next), D3D_OK);  // Textured
  EXPECT_STREQ(next, "Textured");
  EXPECT_EQ(linked, before + 3);
  UINT passes = 0;
  EXPECT_EQ(e->SetTechnique("TwoPasses"), D3D_OK);
  EXPECT_EQ(linked, before + 3);  // chosen, not yet begun
  EXPECT_EQ(e->Begin(&passes, 0), D3D_OK);
  EXPECT_EQ(passes, 2u);
  EXPECT_EQ(linked, before + 5);
  EXPECT_EQ(e->End(), D3D_OK);
  e->Release();
}

TEST_F(D3DXEffect, BeginSavesAndEndRestoresStates) {
  ID3DXEffect* e = Create(kColourEffect);
  ASSERT_NE(e, nullptr);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  DWORD v = 0;
  device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(v, 1u);
  device_->GetRenderState(D3DRS_DESTBLEND, &v);
  EXPECT_EQ(v, DWORD(D3DBLEND_ZERO));
  EXPECT_NE(GetGlslProgram(device_), nullptr);
  e->EndPass();
  e->End();
  device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(v, 0u);
  device_->GetRenderState(D3DRS_DESTBLEND, &v);
  EXPECT_EQ(v, DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(GetGlslProgram(device_), nullptr);

  // Without saving, the pass's states stay.
  ASSERT_EQ(e->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
  e->BeginPass(0);
  e->EndPass();
  e->End();
  device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(v, 1u);
  e->Release();
}

TEST_F(D3DXEffect, ReferenceCountsAndTextures) {
  ID3DXEffect* e = Create(kColourEffect);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->AddRef(), 2u);
  EXPECT_EQ(e->Release(), 1u);
  IDirect3DTexture9* tex = Texture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  ASSERT_EQ(e->SetTexture("Texture", tex), D3D_OK);
  EXPECT_EQ(tex->AddRef(), 3u);  // ours, the effect's, this one
  tex->Release();
  IDirect3DBaseTexture9* got = nullptr;
  ASSERT_EQ(e->GetTexture("Texture", &got), D3D_OK);
  EXPECT_EQ(got, tex);
  got->Release();

  // The texture reaches the sampler: top-left texel red, bottom-right white, modulated by Color.
  Frame();
  e->SetTechnique("Textured");
  const D3DXVECTOR4 half(1, 1, 1, 1);
  e->SetVector("Color", &half);
  Draw(e, -1, -1, 1, 1);
  const CapturedImage img = Capture();
  EXPECT_TRUE(Near(img.Pixel(4, 4), 0xFFFF0000));
  EXPECT_TRUE(Near(img.Pixel(28, 4), 0xFF00FF00));
  EXPECT_TRUE(Near(img.Pixel(4, 28), 0xFF0000FF));
  EXPECT_TRUE(Near(img.Pixel(28, 28), 0xFFFFFFFF));

  EXPECT_EQ(e->OnLostDevice(), D3D_OK);
  EXPECT_EQ(e->OnResetDevice(), D3D_OK);
  EXPECT_EQ(e->Release(), 0u);
  EXPECT_EQ(tex->Release(), 0u);  // the effect let go of it
}

TEST_F(D3DXEffect, DrawsAfterADeviceReset) {
  ID3DXEffect* e = Create(kColourEffect);
  ASSERT_NE(e, nullptr);
  const D3DXVECTOR4 colour(0, 1, 0, 1);
  e->SetVector("Color", &colour);
  ASSERT_EQ(e->OnLostDevice(), D3D_OK);
  ASSERT_EQ(device_->Reset(&params_), D3D_OK);
  ASSERT_EQ(e->OnResetDevice(), D3D_OK);
  Frame();
  Draw(e, -1, -1, 1, 1);
  EXPECT_TRUE(Near(Capture().Pixel(16, 16), 0xFF00FF00));
  e->Release();
}

TEST_F(D3DXEffect, CommitChangesUpdatesAPass) {
  ID3DXEffect* e = Create(kColourEffect);
  ASSERT_NE(e, nullptr);
  Frame();
  const QuadVertex left[4] = {{-1, -1, 0.5f, 0, 0, 0}, {-1, 1, 0.5f, 0, 0, 0}, {0, -1, 0.5f, 0, 0, 0}, {0, 1, 0.5f, 0, 0, 0}};
  const QuadVertex right[4] = {{0, -1, 0.5f, 0, 0, 0}, {0, 1, 0.5f, 0, 0, 0}, {1, -1, 0.5f, 0, 0, 0}, {1, 1, 0.5f, 0, 0, 0}};
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  UINT passes;
  e->Begin(&passes, 0);
  e->BeginPass(0);
  const D3DXVECTOR4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
  e->SetVector("Color", &red);
  e->CommitChanges();
  device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left, sizeof(QuadVertex));
  e->SetVector("Color", &blue);
  e->CommitChanges();
  device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, right, sizeof(QuadVertex));
  e->EndPass();
  e->End();
  const CapturedImage img = Capture();
  EXPECT_TRUE(Near(img.Pixel(8, 16), 0xFFFF0000));
  EXPECT_TRUE(Near(img.Pixel(24, 16), 0xFF0000FF));
  e->Release();
}

// A pass sends its program only the parameters (and device transforms) that changed since it last
// sent them: an unchanged CommitChanges or a pass begun again sends nothing.
TEST_F(D3DXEffect, CommitChangesSendsOnlyWhatChanged) {
  ID3DXEffect* e = Create(kColourEffect);
  ASSERT_NE(e, nullptr);
  const d3d9::BackendCounters& counters = dynamic_cast<d3d9::Device*>(device_)->counters();
  Frame();
  const QuadVertex quad[4] = {{-1, -1, 0.5f, 0, 0, 0}, {-1, 1, 0.5f, 0, 0, 0}, {1, -1, 0.5f, 0, 0, 0}, {1, 1, 0.5f, 0, 0, 0}};
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  const D3DXVECTOR4 grey(0.5f, 0.5f, 0.5f, 1);
  e->SetVector("Color", &grey);
  UINT passes;
  std::uint64_t before = counters.uniformUploads;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  EXPECT_EQ(counters.uniformUploads - before, 3u);  // Color, Scale, d3dx_WorldViewProj
  // The program's first draw also sends the device's own uniforms (viewport, alpha test, clip planes,
  // transform); the steps below count from there.
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex)), D3D_OK);

  struct Step {
    const char* what;
    void (*change)(ID3DXEffect*, IDirect3DDevice9*);
    std::uint64_t uploads;
  } steps[] = {
      {"nothing", [](ID3DXEffect*, IDirect3DDevice9*) {}, 0},
      {"same values set again",
       [](ID3DXEffect* fx, IDirect3DDevice9* d) {
         fx->SetFloat("Scale", 1);
         D3DXMATRIX identity;
         D3DXMatrixIdentity(&identity);
         d->SetTransform(D3DTS_WORLD, &identity);
       },
       0},
      // As on the platform, only the setters of one number compare; a vector set is sent again.
      {"the same vector set again",
       [](ID3DXEffect* fx, IDirect3DDevice9*) {
         const D3DXVECTOR4 same(0.5f, 0.5f, 0.5f, 1);
         fx->SetVector("Color", &same);
       },
       1},
      {"a parameter the program does not read",
       [](ID3DXEffect* fx, IDirect3DDevice9*) {
         const float w[2] = {1, 1};
         fx->SetFloatArray("Weights", w, 2);
       },
       0},
      {"one parameter", [](ID3DXEffect* fx, IDirect3DDevice9*) { fx->SetFloat("Scale", 0.5f); }, 1},
      // The effect's matrix and the device's own uniform that follows the world transform.
      {"the world transform",
       [](ID3DXEffect*, IDirect3DDevice9* d) {
         D3DXMATRIX moved;
         D3DXMatrixTranslation(&moved, 0.5f, 0, 0);
         d->SetTransform(D3DTS_WORLD, &moved);
       },
       2},
      {"two parameters",
       [](ID3DXEffect* fx, IDirect3DDevice9*) {
         const D3DXVECTOR4 white(1, 1, 1, 1);
         fx->SetVector("Color", &white);
         fx->SetFloat("Scale", 1);
       },
       2},
  };
  for (const Step& step : steps) {
    before = counters.uniformUploads;
    step.change(e, device_);
    ASSERT_EQ(e->CommitChanges(), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex)), D3D_OK);
    EXPECT_EQ(counters.uniformUploads - before, step.uploads) << step.what;
  }
  e->EndPass();
  e->End();
  // Grey at half scale, then the quad moved right by a quarter of the target and drawn white.
  const CapturedImage img = Capture();
  EXPECT_TRUE(Near(img.Pixel(4, 16), 0xFF404040));
  EXPECT_TRUE(Near(img.Pixel(28, 16), 0xFFFFFFFF));

  // The pass begun again with nothing changed sends nothing.
  before = counters.uniformUploads;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  EXPECT_EQ(counters.uniformUploads - before, 0u);
  e->EndPass();
  e->End();
  e->Release();
}

// A texture parameter set between draws reaches the stage at CommitChanges, both on a
// fixed-function pass's Texture[n] and on a program's sampler.
TEST_F(D3DXEffect, CommitChangesRebindsChangedTextures) {
  const std::string fixed = R"(effect-text 1
texture Picture;
technique Fixed { pass { Texture[0] = Picture; ColorOp[0] = SELECTARG1; ColorArg1[0] = TEXTURE;
                         AlphaOp[0] = SELECTARG1; AlphaArg1[0] = TEXTURE; } }
)";
  struct Case {
    std::string text;
    const char* technique;
    const char* parameter;
  } cases[] = {{fixed, "Fixed", "Picture"}, {kColourEffect, "Textured", "Texture"}};
  IDirect3DTexture9* red = Texture(1, 1, {0xFFFF0000});
  IDirect3DTexture9* blue = Texture(1, 1, {0xFF0000FF});
  const QuadVertex left[4] = {{-1, -1, 0.5f, 0, 0, 1}, {-1, 1, 0.5f, 0, 0, 0}, {0, -1, 0.5f, 0, 1, 1}, {0, 1, 0.5f, 0, 1, 0}};
  const QuadVertex right[4] = {{0, -1, 0.5f, 0, 0, 1}, {0, 1, 0.5f, 0, 0, 0}, {1, -1, 0.5f, 0, 1, 1}, {1, 1, 0.5f, 0, 1, 0}};
  for (const Case& c : cases) {
    ID3DXEffect* e = Create(c.text);
    ASSERT_NE(e, nullptr) << c.technique;
    const D3DXVECTOR4 white(1, 1, 1, 1);
    e->SetVector("Color", &white);  // fails on the fixed-function effect, which has no colour
    ASSERT_EQ(e->SetTechnique(c.technique), D3D_OK);
    Frame();
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    ASSERT_EQ(e->SetTexture(c.parameter, red), D3D_OK);
    UINT passes;
    e->Begin(&passes, 0);
    e->BeginPass(0);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left, sizeof(QuadVertex));
    ASSERT_EQ(e->SetTexture(c.parameter, blue), D3D_OK);
    ASSERT_EQ(e->CommitChanges(), D3D_OK);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, right, sizeof(QuadVertex));
    e->EndPass();
    e->End();
    const CapturedImage img = Capture();
    EXPECT_TRUE(Near(img.Pixel(8, 16), 0xFFFF0000)) << c.technique;
    EXPECT_TRUE(Near(img.Pixel(24, 16), 0xFF0000FF)) << c.technique;
    e->Release();
  }
  red->Release();
  blue->Release();
}

TEST_F(D3DXEffect, BrokenOrUnknownBytesFailCreation) {
  const std::string good = kColourEffect;
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"GLSL that does not compile in its only technique",
       "effect-text 1\nvertexshader VS \"\"\"\nvoid main() { nonsense; }\n\"\"\"\n"
       "pixelshader PS \"\"\"\nlayout(location = 0) out vec4 c;\nvoid main() { c = vec4(1.0); }\n\"\"\"\n"
       "technique Only { pass { VertexShader = VS; PixelShader = PS; } }\n",
       "technique Only pass 0"},
      {"text form error", replace("technique Solid {", "technique Solid"), "line"},
      {"compiled effect header alone", std::string("\x01\x09\xFF\xFE\0\0\0\0", 8), "truncated"},
      {"random bytes", "MZ\x90\x00 hello", "no known form"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ID3DXEffect* e = reinterpret_cast<ID3DXEffect*>(0x1);
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXCreateEffect(device_, c.bytes.data(), UINT(c.bytes.size()), nullptr, nullptr, 0, nullptr, &e, &errors),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(e, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find(c.message), std::string::npos)
        << static_cast<const char*>(errors->GetBufferPointer());
    errors->Release();
  }
}

// The library's blur spreads a one-pixel line along one axis only, symmetrically.
TEST_F(D3DXEffect, LibraryBlurSpreadsAlongItsAxis) {
  ID3DXEffect* e = Create(ReadEffectFile("blur.fxt"));
  ASSERT_NE(e, nullptr);
  std::vector<D3DCOLOR> texels(32 * 32, 0xFF000000);
  for (int y = 0; y < 32; ++y) texels[y * 32 + 16] = 0xFFFFFFFF;  // a white column at x = 16
  IDirect3DTexture9* src = Texture(32, 32, texels);
  ASSERT_EQ(e->SetTexture("Texture", src), D3D_OK);
  ASSERT_EQ(e->SetFloat("TexW", 32), D3D_OK);
  ASSERT_EQ(e->SetFloat("TexH", 32), D3D_OK);
  struct Case {
    const char* technique;
    bool spreads;
  };
  for (const Case& c : {Case{"GaussianBlurH", true}, Case{"GaussianBlurV", false}, Case{"GaussianBlurVFirst", false}}) {
    SCOPED_TRACE(c.technique);
    Frame();
    ASSERT_EQ(e->SetTechnique(c.technique), D3D_OK);
    Draw(e, -1, -1, 1, 1);
    const CapturedImage img = Capture();
    const int centre = (img.Pixel(16, 10) >> 16) & 0xFF, side = (img.Pixel(15, 10) >> 16) & 0xFF;
    const int other = (img.Pixel(17, 10) >> 16) & 0xFF, far = (img.Pixel(24, 10) >> 16) & 0xFF;
    if (c.spreads) {
      EXPECT_NEAR(centre, 58, 3);  // 0.227 of white
      EXPECT_NEAR(side, 50, 3);    // 0.195
      EXPECT_NEAR(side, other, 2);
      EXPECT_LE(far, 2);
    } else {
      EXPECT_NEAR(centre, 255, 2);
      EXPECT_LE(side, 2);
    }
  }
  e->Release();
  src->Release();
}

// The glow of the blur effect over a 0x404040 picture: coverage 0.5 x brightness 2 of blue.
TEST_F(D3DXEffect, LibraryBlurGlowModes) {
  ID3DXEffect* e = Create(ReadEffectFile("blur.fxt"));
  ASSERT_NE(e, nullptr);
  IDirect3DTexture9* glow = Texture(1, 1, {0x80000080});  // premultiplied blue at half coverage
  IDirect3DTexture9* below = Texture(32, 32, std::vector<D3DCOLOR>(32 * 32, 0xFF404040));
  e->SetTexture("GlowTexture", glow);
  e->SetTexture("Background", below);
  const float blue[3] = {0, 0, 0.5f};
  e->SetFloatArray("GlowColor", blue, 3);
  e->SetFloat("GlowBrightness", 2);
  const struct {
    const char* technique;
    D3DCOLOR expect;
  } cases[] = {
      {"DrawGlowNormal", 0xFF000080},       // glow colour at full coverage
      {"DrawGlowScreen", 0xFF4040A0},       // 1 - (1 - 0.25)(1 - 0.5)
      {"DrawGlowColorDodge", 0xFF404080},   // 0.25 / (1 - 0.5)
      {"DrawGlowLinearDodge", 0xFF4040C0},  // 0.25 + 0.5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.technique);
    Frame(0xFF404040);
    ASSERT_EQ(e->SetTechnique(c.technique), D3D_OK);
    Draw(e, -1, -1, 1, 1);
    EXPECT_TRUE(Near(Capture().Pixel(16, 16), c.expect, 3));
  }
  e->Release();
  glow->Release();
  below->Release();
}

TEST_F(D3DXEffect, LibraryParticleBlends) {
  ID3DXEffect* e = Create(ReadEffectFile("particle_blend.fxt"));
  ASSERT_NE(e, nullptr);
  IDirect3DTexture9* layer = Texture(1, 1, {0x80FF0000});  // red at half alpha
  IDirect3DTexture9* below = Texture(32, 32, std::vector<D3DCOLOR>(32 * 32, 0xFF404040));
  e->SetTexture("Texture0", layer);
  e->SetTexture("Background", below);
  const float glow[3] = {0, 0, 1};
  e->SetFloatArray("GlowColor", glow, 3);
  e->SetFloat("GlowBrightness", 2);
  struct Case {
    const char* technique;
    D3DCOLOR tint;
    D3DCOLOR expect;  // over an opaque 0x404040 picture; alpha blends like colour
  };
  const Case cases[] = {
      {"BlendNormal", 0xFFFFFFFF, 0xBF9F2020},          // red * 0.5 + grey * 0.5
      {"BlendNormal_AlphaPM", 0xFFFFFFFF, 0xFF9F2020},  // the same, premultiplied in the shader
      {"BlendSum", 0xFFFFFFFF, 0xFFBF4040},             // grey + red * 0.5
      {"BlendNormal", 0xFF00FF00, 0xBF202020},          // green tint: the red texel turns black
      {"DrawGlowNormal", 0xFFFFFFFF, 0xFF0000FF},       // alpha 0.5 x 2 = 1 of the glow colour
      {"DrawGlowScreen", 0xFFFFFFFF, 0xFF4040FF},       // screen of grey and full blue
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.technique);
    Frame(0xFF404040);
    ASSERT_EQ(e->SetTechnique(c.technique), D3D_OK);
    Draw(e, -1, -1, 1, 1, c.tint);
    EXPECT_TRUE(Near(Capture().Pixel(16, 16), c.expect, 3));
  }
  e->Release();
  layer->Release();
  below->Release();
}

// The picture blends: the coverage from "Texture0", the colour from "Texture1" (the scene, straight, for the
// plain techniques; the same premultiplied frame for the "_PMTexture" ones).
TEST_F(D3DXEffect, LibraryPictureBlends) {
  ID3DXEffect* e = Create(ReadEffectFile("picture_blend.fxt"));
  ASSERT_NE(e, nullptr);
  IDirect3DTexture9* frame = Texture(1, 1, {0x80800000});  // red at half coverage, premultiplied
  IDirect3DTexture9* mask = Texture(1, 1, {0x80FFFFFF});
  IDirect3DTexture9* scene = Texture(1, 1, {0xFF0000FF});  // opaque blue
  struct Case {
    const char* technique;
    IDirect3DTexture9* coverage;
    IDirect3DTexture9* colour;
    D3DCOLOR expect;  // over an opaque 0x404040 picture
  };
  const Case cases[] = {
      {"BlendNormal_PMTexture", frame, frame, 0xFFA02020},
      {"BlendSum_PMTexture", frame, frame, 0xFFC04040},
      {"BlendNormal", mask, scene, 0xBF2020A0},
      {"BlendSum", mask, scene, 0xFF4040BF},
      {"BlendNormal_AlphaPM", mask, scene, 0xFF2020A0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.technique);
    Frame(0xFF404040);
    e->SetTexture("Texture0", c.coverage);
    e->SetTexture("Texture1", c.colour);
    ASSERT_EQ(e->SetTechnique(c.technique), D3D_OK);
    Draw(e, -1, -1, 1, 1);
    EXPECT_TRUE(Near(Capture().Pixel(16, 16), c.expect, 3)) << std::hex << Capture().Pixel(16, 16);
  }
  e->Release();
  frame->Release();
  mask->Release();
  scene->Release();
}

// The balloon technique, appended to the particle blends: the base image plus two light maps, each at its
// opacity from "LightMapsOpacity".
TEST_F(D3DXEffect, LibraryPartyBalloon) {
  ID3DXEffect* e = Create(ReadEffectFile("particle_blend.fxt"));
  ASSERT_NE(e, nullptr);
  IDirect3DTexture9* base = Texture(1, 1, {0xFF404040});
  IDirect3DTexture9* first = Texture(1, 1, {0xFF800000});
  IDirect3DTexture9* second = Texture(1, 1, {0xFF0000FF});
  e->SetTexture("Texture0", base);
  e->SetTexture("Texture1", first);
  e->SetTexture("Texture2", second);
  struct Case {
    float opacity[3];
    D3DCOLOR expect;
  };
  const Case cases[] = {{{1, 0, 0}, 0xFF404040}, {{1, 1, 0.5f}, 0xFFC040C0}};
  for (const Case& c : cases) {
    Frame(0xFF000000);
    e->SetFloatArray("LightMapsOpacity", c.opacity, 3);
    ASSERT_EQ(e->SetTechnique("PartyBalloon"), D3D_OK);
    Draw(e, -1, -1, 1, 1, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Capture().Pixel(16, 16), c.expect, 3)) << std::hex << Capture().Pixel(16, 16);
  }
  e->Release();
  base->Release();
  first->Release();
  second->Release();
}

}  // namespace
