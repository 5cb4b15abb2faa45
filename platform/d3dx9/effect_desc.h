// The effect model the effect runtime runs. Each effect form (our text form, compiled
// effects) is read into this model; the runtime knows nothing of the form it came from.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace d3dx {

enum class ParamKind { Float, Int, Bool, Texture, String, Sampler, VertexShader, PixelShader, Struct, Void };

// D3DXPARAMETER_CLASS. A matrix of the columns class keeps its numbers column by column.
enum class ParamClass { Scalar, Vector, MatrixRows, MatrixColumns, Object, Struct };

struct EffectParam {
  std::string name;
  std::string semantic;
  ParamKind kind = ParamKind::Float;
  DWORD type = 0;  // D3DXPARAMETER_TYPE as the form stored it (texture2D, samplerCUBE ...); 0: the kind's own
  ParamClass cls = ParamClass::Scalar;
  UINT rows = 1;      // 1 for scalars and vectors
  UINT columns = 1;   // vector size, or matrix columns
  UINT elements = 0;  // array length, 0 when not an array
  DWORD flags = 0;    // D3DX_PARAMETER_SHARED, _LITERAL, _ANNOTATION
  // Initial value, rows * columns * max(1, elements) numbers; a columns-class matrix stores
  // each column's numbers together.
  std::vector<float> value;
  std::vector<std::string> strings;      // a string parameter's texts, one per element
  std::vector<int> shaders;              // a shader parameter's EffectDesc::shaders index per element, -1 for none
  std::vector<EffectParam> members;      // a struct's members, their values packed into `value`
  std::vector<EffectParam> annotations;

  UINT Count() const { return rows * columns * (elements ? elements : 1); }
  bool Numeric() const { return kind == ParamKind::Float || kind == ParamKind::Int || kind == ParamKind::Bool; }
};

// A preshader: expressions on parameters evaluated on the CPU, in double, before a draw.
// Operands address tables of 4-component registers by component (register * 4 + component).
enum class PreshaderTable : DWORD { Literal = 1, Input = 2, Vertex = 3, Float = 4, Bool = 5, Int = 6, Temp = 7 };

struct PreshaderOperand {
  PreshaderTable table = PreshaderTable::Literal;
  UINT offset = 0;
  bool relative = false;  // offset + 4 * floor(indexTable[indexOffset])
  PreshaderTable indexTable = PreshaderTable::Literal;
  UINT indexOffset = 0;
};

struct PreshaderOp {
  DWORD opcode = 0;        // 0x100 mov ... 0x500 dot
  UINT components = 1;     // 1..4
  bool scalarFirst = false;  // the first input's one component serves every component
  std::vector<PreshaderOperand> inputs;
  PreshaderOperand output;
};

// An input register range of a preshader, filled from an effect parameter.
struct PreshaderInput {
  std::string parameter;
  DWORD registerSet = 2;  // D3DXRS_BOOL 0, INT4 1, FLOAT4 2
  UINT registerIndex = 0;
  UINT registerCount = 0;
  bool columns = false;   // the table wants a matrix column by column
};

struct Preshader {
  std::vector<double> literals;
  std::vector<PreshaderInput> inputs;
  std::vector<PreshaderOp> code;
  UINT inputSize = 0;  // components of each table the code reaches
  UINT tempSize = 0;
  UINT outputSize = 0;
  UINT boolSize = 0;  // b# registers written, one component each
  UINT intSize = 0;   // i# components written, four a register
};

enum class StateKind {
  Render, TextureStage, Sampler, Texture,
  NPatchMode, FVF, Transform, Material, Light, LightEnable,
  VertexShader, PixelShader, VertexShaderConstant, PixelShaderConstant,
};

// Where a numeric state's value comes from when it is not a literal.
enum class StateSource { Literal, Parameter, Expression };

struct EffectState {
  StateKind kind = StateKind::Render;
  DWORD index = 0;  // stage, sampler, light, or first shader constant register
  DWORD state = 0;  // D3DRENDERSTATETYPE / D3DTEXTURESTAGESTATETYPE / D3DSAMPLERSTATETYPE / D3DTRANSFORMSTATETYPE,
                    // the field of a material or light (D3DMATERIAL9 / D3DLIGHT9 order), a shader constant's type
  DWORD value = 0;
  std::string parameter;  // Texture states: the texture parameter bound to the stage; otherwise the parameter the value follows
  std::vector<float> numbers;  // a transform's, material's or light field's or shader constant's numbers
  StateSource source = StateSource::Literal;
  int expression = -1;    // EffectDesc::expressions index, for StateSource::Expression
  bool isFloat = false;   // the value is a float's bits (D3DRS_FOGSTART, D3DSAMP_MIPMAPLODBIAS ...)
};

// A sampler: the texture parameter it reads and its sampler states. A program's sampler
// uniform of the same name samples it.
struct EffectSampler {
  std::string name;
  std::string texture;  // name of a texture parameter, or empty
  std::vector<std::pair<DWORD, DWORD>> states;  // D3DSAMPLERSTATETYPE, value
  std::vector<EffectState> computed;            // states whose value a parameter or an expression gives
};

// A compiled shader stage of a pass: its bytecode, a shader parameter, or the element of a
// shader-array parameter a selector chooses.
struct PassShader {
  enum class Source { None, Shader, Parameter, Selector } source = Source::None;
  int shader = -1;        // EffectDesc::shaders index
  std::string parameter;  // Parameter, Selector
  int selector = -1;      // EffectDesc::expressions index
};

struct EffectPass {
  std::string name;
  std::vector<EffectState> states;
  std::vector<EffectParam> annotations;
  // GLSL stages; both empty for a fixed-function pass. Uniforms named after parameters take
  // their values, sampler uniforms named after samplers sample them.
  std::string vertexShader;
  std::string pixelShader;
  // Compiled stages (bytecode, bound by the compiled form's binder).
  PassShader vertexCode;
  PassShader pixelCode;
};

struct EffectTechnique {
  std::string name;
  std::vector<EffectPass> passes;
  std::vector<EffectParam> annotations;
};

// One entry of a shader's constant table: which parameter fills which registers.
struct ConstantInfo {
  std::string name;
  DWORD registerSet = 0;  // D3DXRS_BOOL 0, INT4 1, FLOAT4 2, SAMPLER 3
  UINT registerIndex = 0;
  UINT registerCount = 0;
  DWORD cls = 0;  // D3DXPARAMETER_CLASS of the constant's type
  UINT rows = 0, columns = 0, elements = 0;
  std::vector<ConstantInfo> members;  // a struct's members in order (their types; registers follow in turn)
};

// Shader bytecode as stored, tokens kept raw for the translator, with its constant table and
// the preshader that computes some of its constants.
struct EffectShader {
  std::vector<DWORD> tokens;
  std::vector<ConstantInfo> constants;
  bool hasPreshader = false;
  Preshader preshader;
  std::string error;  // why the tables did not read; such a shader cannot run
};

struct EffectDesc {
  std::vector<EffectParam> parameters;
  std::vector<EffectSampler> samplers;
  std::vector<EffectTechnique> techniques;
  std::vector<EffectShader> shaders;
  std::vector<Preshader> expressions;
};

}  // namespace d3dx
