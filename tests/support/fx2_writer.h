// Writes compiled fx_2_0 effects, so effect tests show the bytes they feed the reader:
//   Fx2Effect fx;
//   fx.parameters.push_back({Fx2Float("Scale"), Fx2Floats({0.5f})});
//   fx.techniques.push_back({"T", {}, {{"P", {}, {Fx2RenderState(kFx2AlphaBlendEnable, TRUE)}}}});
//   std::vector<std::uint8_t> bytes = fx.Write();
// The pool (typedefs, strings, values) is laid out as written; offsets count from byte 8.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

// Operations of the effect state table the tests use, by their row numbers.
enum Fx2Op : DWORD {
  kFx2ZEnable = 0,
  kFx2SrcBlend = 6,
  kFx2DestBlend = 7,
  kFx2CullMode = 8,
  kFx2AlphaRef = 10,
  kFx2AlphaBlendEnable = 13,
  kFx2FogStart = 18,
  kFx2StencilMask = 28,
  kFx2TextureFactor = 30,
  kFx2Lighting = 48,
  kFx2PointSpriteEnable = 63,
  kFx2ColorOp = 103,
  kFx2ColorArg1 = 105,
  kFx2AlphaOp = 107,
  kFx2AlphaArg1 = 109,
  kFx2FVF = 122,
  kFx2WorldTransform = 125,
  kFx2ViewTransform = 124,
  kFx2MaterialDiffuse = 127,
  kFx2MaterialPower = 131,
  kFx2LightDiffuse = 133,
  kFx2LightRange = 138,
  kFx2LightEnable = 145,
  kFx2VertexShader = 146,
  kFx2PixelShader = 147,
  kFx2Texture = 164,
  kFx2MagFilter = 169,
  kFx2MinFilter = 170,
  kFx2Sampler = 178,
};

// D3DXPARAMETER_TYPE and _CLASS values as stored.
enum : DWORD { kFx2Bool = 1, kFx2Int = 2, kFx2FloatType = 3, kFx2String = 4, kFx2Texture2D = 7, kFx2Sampler2D = 12,
               kFx2PixelShaderType = 15, kFx2VertexShaderType = 16 };
enum : DWORD { kFx2Scalar = 0, kFx2Vector = 1, kFx2MatrixRows = 2, kFx2MatrixColumns = 3, kFx2Object = 4, kFx2Struct = 5 };

struct Fx2Type {
  DWORD type = kFx2FloatType;
  DWORD cls = kFx2Scalar;
  std::string name, semantic;
  DWORD elements = 0;
  DWORD rows = 1, columns = 1;
  std::vector<Fx2Type> members;
};

Fx2Type Fx2Float(std::string name, DWORD elements = 0);
Fx2Type Fx2Vector(std::string name, DWORD columns, DWORD type = kFx2FloatType);
Fx2Type Fx2Matrix(std::string name, DWORD rows, DWORD columns, DWORD cls = kFx2MatrixRows);
Fx2Type Fx2ObjectType(std::string name, DWORD type, DWORD elements = 0);
Fx2Type Fx2Scalar(std::string name, DWORD type);

// Value words: numbers as stored (floats' bits, ints), or object ids.
std::vector<DWORD> Fx2Floats(std::initializer_list<float> values);
std::vector<BYTE> Fx2Name(const std::string& name);  // the text and its NUL

struct Fx2State {
  DWORD op = 0, index = 0;
  Fx2Type type;
  std::vector<DWORD> value;
};
// A state of one int, bool or float value.
Fx2State Fx2IntState(DWORD op, DWORD value, DWORD index = 0);
Fx2State Fx2FloatState(DWORD op, float value, DWORD index = 0);
// A state whose value is an object (shader, texture): its id.
Fx2State Fx2ObjectState(DWORD op, DWORD type, DWORD object, DWORD index = 0);

struct Fx2Value {
  Fx2Type type;
  std::vector<DWORD> value;
};

struct Fx2Parameter {
  Fx2Type type;
  std::vector<DWORD> value;  // numbers or object ids; empty for a sampler, whose states follow
  DWORD flags = 0;
  std::vector<Fx2Value> annotations;
  std::vector<std::vector<Fx2State>> sampler;  // a sampler's states, per element
};

struct Fx2Pass {
  std::string name;
  std::vector<Fx2Value> annotations;
  std::vector<Fx2State> states;
};

struct Fx2Technique {
  std::string name;
  std::vector<Fx2Value> annotations;
  std::vector<Fx2Pass> passes;
};

// A string, or a texture name, by object id.
struct Fx2SmallObject {
  DWORD id;
  std::vector<BYTE> data;
};

// An object of a state: of technique/pass/state, or (technique 0xFFFFFFFF) of a parameter's
// element and sampler state. Usage 0 raw (bytecode, expression), 1 a parameter name, 2 a selector.
struct Fx2LargeObject {
  DWORD technique, index, element, state, usage;
  std::vector<BYTE> data;
};

struct Fx2Effect {
  std::vector<Fx2Parameter> parameters;
  std::vector<Fx2Technique> techniques;
  std::vector<Fx2SmallObject> smallObjects;
  std::vector<Fx2LargeObject> largeObjects;
  DWORD objectCount = 1;  // ids below this are valid; 0 is never used
  DWORD shaderCount = 0;

  std::vector<std::uint8_t> Write() const;
};

// Preshader streams: an 'FX' version token, the input table, literals and code.
struct Fx2Operand {
  DWORD table, offset;  // 1 literal, 2 input, 4 float output, 7 temp; register * 4 + component
  bool relative = false;
  DWORD indexTable = 0, indexOffset = 0;
};
struct Fx2Instruction {
  DWORD opcode;  // 0x100 mov ... 0x500 dot
  DWORD components;
  std::vector<Fx2Operand> inputs;
  Fx2Operand output;
  bool scalarFirst = false;
};
struct Fx2Constant {
  std::string name;
  WORD registerSet = 2, registerIndex = 0, registerCount = 1;
  WORD cls = kFx2Scalar, rows = 1, columns = 1;
};
std::vector<DWORD> Fx2Preshader(const std::vector<Fx2Constant>& inputs, const std::vector<double>& literals,
                                const std::vector<Fx2Instruction>& code);
std::vector<BYTE> Fx2Bytes(const std::vector<DWORD>& words);
// Shader bytecode: the version token, a constant table, a preshader when given, the body's
// tokens and the end token.
std::vector<DWORD> Fx2Shader(DWORD version, const std::vector<Fx2Constant>& constants, const std::vector<DWORD>& preshader,
                             const std::vector<DWORD>& body);
// A selector object: the shader array's name, then the expression choosing its element.
std::vector<BYTE> Fx2Selector(const std::string& array, const std::vector<DWORD>& expression);
