// The effect model the effect runtime runs. Each effect form (our text form, compiled
// effects) is read into this model; the runtime knows nothing of the form it came from.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace d3dx {

enum class ParamKind { Float, Int, Bool, Texture };

struct EffectParam {
  std::string name;
  ParamKind kind = ParamKind::Float;
  UINT rows = 1;      // 1 for scalars and vectors
  UINT columns = 1;   // vector size, or matrix columns
  UINT elements = 0;  // array length, 0 when not an array
  std::vector<float> value;  // initial value, rows * columns * max(1, elements) numbers

  UINT Count() const { return rows * columns * (elements ? elements : 1); }
};

// A sampler: the texture parameter it reads and its sampler states. A program's sampler
// uniform of the same name samples it.
struct EffectSampler {
  std::string name;
  std::string texture;  // name of a texture parameter, or empty
  std::vector<std::pair<DWORD, DWORD>> states;  // D3DSAMPLERSTATETYPE, value
};

enum class StateKind { Render, TextureStage, Sampler, Texture };

struct EffectState {
  StateKind kind = StateKind::Render;
  DWORD index = 0;  // stage or sampler number
  DWORD state = 0;  // D3DRENDERSTATETYPE / D3DTEXTURESTAGESTATETYPE / D3DSAMPLERSTATETYPE
  DWORD value = 0;
  std::string parameter;  // Texture states: the texture parameter bound to the stage
};

struct EffectPass {
  std::string name;
  std::vector<EffectState> states;
  // GLSL stages; both empty for a fixed-function pass. Uniforms named after parameters take
  // their values, sampler uniforms named after samplers sample them.
  std::string vertexShader;
  std::string pixelShader;
};

struct EffectTechnique {
  std::string name;
  std::vector<EffectPass> passes;
};

struct EffectDesc {
  std::vector<EffectParam> parameters;
  std::vector<EffectSampler> samplers;
  std::vector<EffectTechnique> techniques;
};

}  // namespace d3dx
