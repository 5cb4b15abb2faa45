#include <gtest/gtest.h>

#include <string>

#include "platform/d3d9/d3d9types.h"
#include "platform/d3dx9/effect_text.h"

namespace {

const char kEffect[] = R"(effect-text 1
// parameters
float TexW = 256;
float4 Color = {1, 0.5, 0.25, 1};
float Weights[3] = {0.25, 0.5, 0.25};
float4x4 WorldViewProj;
bool Flag = true;
texture Texture;
sampler Samp { Texture = Texture; MinFilter = LINEAR; AddressU = clamp; }
vertexshader VS """
void main() { gl_Position = vec4(0); }
"""
pixelshader PS """
out vec4 c; void main() { c = vec4(1); }
"""
technique Draw {
  pass P0 {
    AlphaBlendEnable = TRUE;
    SrcBlend = SRCALPHA; DestBlend = INVSRCALPHA;
    ColorArg1[0] = TEXTURE | ALPHAREPLICATE;
    MipFilter[1] = POINT;
    Texture[0] = Texture;
    ColorWriteEnable = 0x7;
    VertexShader = VS; PixelShader = PS;
  }
  pass { CullMode = NONE; }
}
technique Other { }
)";

TEST(EffectText, ReadsParametersSamplersAndTechniques) {
  d3dx::EffectDesc d;
  std::string error;
  ASSERT_TRUE(d3dx::ParseEffectText(kEffect, sizeof kEffect - 1, &d, &error)) << error;
  ASSERT_EQ(d.parameters.size(), 6u);
  EXPECT_EQ(d.parameters[0].value, std::vector<float>{256});
  EXPECT_EQ(d.parameters[1].value, (std::vector<float>{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(d.parameters[2].elements, 3u);
  EXPECT_EQ(d.parameters[3].rows, 4u);
  EXPECT_EQ(d.parameters[3].value.size(), 16u);
  EXPECT_EQ(d.parameters[4].kind, d3dx::ParamKind::Bool);
  EXPECT_EQ(d.parameters[5].kind, d3dx::ParamKind::Texture);
  ASSERT_EQ(d.samplers.size(), 1u);
  EXPECT_EQ(d.samplers[0].texture, "Texture");
  EXPECT_EQ(d.samplers[0].states, (std::vector<std::pair<DWORD, DWORD>>{{D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
                                                                          {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}}));
  ASSERT_EQ(d.techniques.size(), 2u);
  ASSERT_EQ(d.techniques[0].passes.size(), 2u);
  const d3dx::EffectPass& p = d.techniques[0].passes[0];
  EXPECT_EQ(p.name, "P0");
  EXPECT_NE(p.pixelShader.find("c = vec4(1)"), std::string::npos);
  struct Want {
    d3dx::StateKind kind;
    DWORD index, state, value;
  };
  const Want want[] = {{d3dx::StateKind::Render, 0, D3DRS_ALPHABLENDENABLE, TRUE},
                       {d3dx::StateKind::Render, 0, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                       {d3dx::StateKind::Render, 0, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                       {d3dx::StateKind::TextureStage, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE},
                       {d3dx::StateKind::Sampler, 1, D3DSAMP_MIPFILTER, D3DTEXF_POINT},
                       {d3dx::StateKind::Texture, 0, 0, 0},
                       {d3dx::StateKind::Render, 0, D3DRS_COLORWRITEENABLE, 7}};
  ASSERT_EQ(p.states.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p.states[i].kind, want[i].kind);
    EXPECT_EQ(p.states[i].index, want[i].index);
    EXPECT_EQ(p.states[i].state, want[i].state);
    EXPECT_EQ(p.states[i].value, want[i].value);
  }
  EXPECT_EQ(p.states[5].parameter, "Texture");
  EXPECT_TRUE(d.techniques[0].passes[1].vertexShader.empty());
}

TEST(EffectText, BrokenTextFailsWithItsLine) {
  const std::string good(kEffect, sizeof kEffect - 1);
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    const char* name;
    std::string text;
    const char* message;  // part of the error
  };
  const Case cases[] = {
      {"no magic line", good.substr(14), "not an effect"},
      {"compiled effect bytes", std::string("\x01\x09\xFF\xFE", 4), "not an effect"},
      {"missing semicolon", replace("float TexW = 256;", "float TexW = 256"), "line 4: ';' expected"},
      {"unknown state", replace("AlphaBlendEnable", "AlphaBlend"), "unknown state 'AlphaBlend'"},
      {"unknown value", replace("SRCALPHA;", "SRCALFA;"), "unknown value 'SRCALFA'"},
      {"unknown shader", replace("PixelShader = PS", "PixelShader = PX"), "unknown shader 'PX'"},
      {"sampler of a float", replace("Texture = Texture; Min", "Texture = TexW; Min"), "not a texture parameter"},
      {"wrong value count", replace("{1, 0.5, 0.25, 1}", "{1, 0.5}"), "needs 4 values"},
      {"unterminated GLSL", good.substr(0, good.find("technique") - 6), "unterminated"},
      {"one shader only", replace("PixelShader = PS;", ""), "both shaders"},
      {"duplicate parameter", replace("float4x4 WorldViewProj;", "float TexW;"), "declared twice"},
      {"stage on render state", replace("AlphaBlendEnable =", "AlphaBlendEnable[0] ="), "takes no stage"},
      {"unknown type", replace("float TexW", "double TexW"), "unknown keyword"},
      {"unclosed technique", good.substr(0, good.size() - 4), "expected"},
      {"sampler state beyond 32 bits", replace("MinFilter = LINEAR;", "MagFilter = 444444444444444444444;"), "out of range"},
      {"render state beyond 32 bits", replace("= 0x7;", "= 0x1FFFFFFFF;"), "out of range"},
      {"NaN state value", replace("= 0x7;", "= +nan;"), "out of range"},
      {"NaN stage", replace("MipFilter[1]", "MipFilter[+nan]"), "stage out of range"},
      {"huge stage", replace("MipFilter[1]", "MipFilter[1e300]"), "stage out of range"},
      {"NaN array length", replace("Weights[3]", "Weights[+nan]"), "bad array length"},
      {"fractional array length", replace("Weights[3]", "Weights[2.5]"), "bad array length"},
      {"int beyond 32 bits", replace("bool Flag = true;", "int Count = 3000000000;"), "out of range"},
      {"NaN int", replace("bool Flag = true;", "int Count = {+nan};"), "out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d3dx::EffectDesc d;
    std::string error;
    EXPECT_FALSE(d3dx::ParseEffectText(c.text.data(), c.text.size(), &d, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// A state value keeps its 32 bits: a negative number gives its two's complement.
TEST(EffectText, StateValuesAreThirtyTwoBits) {
  const std::string text = "effect-text 1\ntechnique T { pass { StencilMask = -1; ColorWriteEnable = 0xFFFFFFFF; StencilRef = 3.75; } }\n";
  d3dx::EffectDesc d;
  std::string error;
  ASSERT_TRUE(d3dx::ParseEffectText(text.data(), text.size(), &d, &error)) << error;
  ASSERT_EQ(d.techniques[0].passes[0].states.size(), 3u);
  EXPECT_EQ(d.techniques[0].passes[0].states[0].value, 0xFFFFFFFFu);
  EXPECT_EQ(d.techniques[0].passes[0].states[1].value, 0xFFFFFFFFu);
  EXPECT_EQ(d.techniques[0].passes[0].states[2].value, 3u);
}

}  // namespace
