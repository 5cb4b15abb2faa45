// A compiled (fx_2_0) effect the embedded project stores in its own records, under an id the player's
// own resources do not answer, so the object that names it draws with the project's copy.
#pragma once

#include <cstdint>
#include <vector>

// The picture effect of static animations (technique Blend_Normal: "Texture" tinted by "Color" and the
// vertex colour, straight alpha), compiled: a ps_2_0 pixel shader over the fixed-function vertex stage.
constexpr std::int64_t kCompiledPictureEffectId = 901;
std::vector<std::uint8_t> CompiledPictureEffect();
