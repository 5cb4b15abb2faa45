// How a pass of the effect model is bound to a program: what each effect form's binder fills
// at creation and the runtime sends from, by index, allocating nothing per draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/shader_program.h"
#include "platform/d3dx9/com_object.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/d3dx9/effect_desc.h"

namespace d3dx {

// How one parameter's numbers reach a pass's program: at a location (a GLSL uniform's, or for a
// form that binds by register, that register's) in a shape.
enum class Shape : std::uint8_t { Ints, Floats, Vec2s, Vec3s, Vec4s, Matrices };

struct ParamBinding {
  UINT param;
  int location;
  Shape shape;
  UINT count;  // elements of the shape; numbers for Ints
};

struct SamplerBinding {
  UINT sampler;
  UINT stage;
  int texture = -1;  // the texture parameter the sampler reads, resolved by the runtime
};

// A fixed-function pass's Texture[stage] = parameter.
struct StageTexture {
  UINT stage;
  int param;
};

// A pass as it runs: its program (none for a fixed-function pass), what the effect's form bound
// at creation, and what the pass last sent.
struct PassBinding {
  Ref<GlslProgram> program;
  int worldViewProj = -1;  // where the device's world x view x projection goes, when the program reads it
  std::vector<ParamBinding> params;
  std::vector<SamplerBinding> samplers;
  std::vector<StageTexture> textures;
  std::uint64_t seen = 0;  // parameters of a later version changed since the pass last sent them
  D3DXMATRIX sentWorldViewProj;
  bool worldViewProjSent = false;
};

}  // namespace d3dx
