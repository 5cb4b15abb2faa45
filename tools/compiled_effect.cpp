#include "tools/compiled_effect.h"

#include <string>

#include "tests/support/fx2_writer.h"
#include "tests/support/shader_assembler.h"

namespace {

// Effect state-table rows the effect sets beyond those the writer names.
constexpr DWORD kBlendOp = 75, kAddressU = 165, kAddressV = 166;

}  // namespace

std::vector<std::uint8_t> CompiledPictureEffect() {
  const std::vector<DWORD> tokens = shader_test::Assemble(
      "ps_2_0\n"
      "dcl v0\n"
      "dcl t0.xy\n"
      "dcl_2d s0\n"
      "texld r0, t0, s0\n"
      "mul r0, r0, c0\n"
      "mul r0, r0, v0\n"
      "mov oC0, r0\n");
  if (tokens.size() < 2) return {};
  const std::vector<DWORD> body(tokens.begin() + 1, tokens.end() - 1);
  const std::vector<DWORD> shader =
      Fx2Shader(tokens.front(), {{"Color", 2, 0, 1, kFx2Vector, 1, 4}, {"Picture", 3, 0, 1, kFx2Object}}, {}, body);

  Fx2Effect fx;
  fx.objectCount = 4;
  fx.parameters.push_back({Fx2ObjectType("Texture", kFx2Texture2D), {1}});
  fx.parameters.push_back({Fx2Vector("Color", 4), Fx2Floats({1, 1, 1, 1})});
  Fx2Parameter picture{Fx2ObjectType("Picture", kFx2Sampler2D), {}};
  picture.sampler = {{Fx2ObjectState(kFx2Texture, kFx2Texture2D, 2), Fx2IntState(kFx2MinFilter, 2 /* LINEAR */),
                      Fx2IntState(kFx2MagFilter, 2), Fx2IntState(kAddressU, 3 /* CLAMP */),
                      Fx2IntState(kAddressV, 3)}};
  fx.parameters.push_back(picture);
  fx.smallObjects = {{2, Fx2Name("Texture")}};
  Fx2Pass pass{"P0", {}, {Fx2IntState(kFx2AlphaBlendEnable, 1), Fx2IntState(kFx2SrcBlend, 5 /* SRCALPHA */),
                          Fx2IntState(kFx2DestBlend, 6 /* INVSRCALPHA */), Fx2IntState(kBlendOp, 1 /* ADD */),
                          Fx2IntState(kFx2CullMode, 1 /* NONE */), Fx2IntState(kFx2ZEnable, 0),
                          Fx2ObjectState(kFx2PixelShader, kFx2PixelShaderType, 3)}};
  fx.techniques.push_back({"Blend_Normal", {}, {pass}});
  fx.largeObjects = {{0, 0, 0, 6, 0, Fx2Bytes(shader)}};
  return fx.Write();
}
