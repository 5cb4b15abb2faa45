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
#include "platform/d3dx9/preshader.h"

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

// A constant-table entry of a translated shader: a parameter packed into registers
// [reg, reg + count) of one constant file.
struct RegisterBinding {
  UINT param;
  DWORD registerSet;  // D3DXRS_BOOL 0, INT4 1, FLOAT4 2
  UINT reg, count;
  bool columns;  // the table wants a matrix column by column
  // The part of the parameter packed (all of it, or a struct's member): `elements` values of
  // rows x cols words of `kind` from word `first`, each kept column by column when `storedColumns`.
  UINT first = 0;
  ParamKind kind = ParamKind::Float;
  UINT rows = 1, cols = 1, elements = 1;
  bool storedColumns = false;
};

// A translated shader of a pass as the device runs it: the shader object, its constant files
// (sized at creation to the registers its table and preshader reach) and its preshader.
struct ShaderBinding {
  Ref<IDirect3DVertexShader9> vertex;
  Ref<IDirect3DPixelShader9> pixel;
  std::vector<RegisterBinding> constants;
  std::vector<float> floats;  // c#, 4 numbers a register
  std::vector<int> ints;      // i#, 4 a register
  std::vector<BOOL> bools;    // b#
  const Preshader* preshader = nullptr;
  std::vector<int> preshaderParams;  // the parameter each preshader input reads, -1 for none
  PreshaderTables tables;
  // The registers the preshader writes in each file, by D3DXREGISTER_SET (bool, int, float).
  struct Range {
    UINT first = 0, count = 0;
  } preshaderOut[3];
  std::uint64_t seen = 0;  // parameters of a later version are packed again
  bool packed = false;
  // Why the shader cannot run; such a shader, like an array's unset element, sets no shader.
  std::string error;
};

// A stage of a pass: its one shader, or the elements of a shader array a selector chooses from.
// The pass can run while the shader it sets now can: one without a shader object (NULL, an unset
// element) runs with the fixed-function stage; a selector's index outside the array cannot run.
struct StageBinding {
  std::vector<ShaderBinding> shaders;  // empty: the stage is fixed-function
  int selector = -1;                   // EffectDesc::expressions index
  int chosen = -1;                     // the shader set at the last BeginPass or CommitChanges
};

// A pass as it runs: its program (none for a fixed-function pass), what the effect's form bound
// at creation, and what the pass last sent.
struct PassBinding {
  Ref<GlslProgram> program;
  int worldViewProj = -1;  // where the device's world x view x projection goes, when the program reads it
  std::vector<ParamBinding> params;
  std::vector<SamplerBinding> samplers;
  std::vector<StageTexture> textures;
  // Translated shader stages of a compiled pass, set through the device's shader objects.
  bool shaders = false;
  StageBinding vertex, pixel;
  std::uint64_t seen = 0;  // parameters of a later version changed since the pass last sent them
  D3DXMATRIX sentWorldViewProj;
  bool worldViewProjSent = false;
};

}  // namespace d3dx
