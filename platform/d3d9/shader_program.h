// Programmable drawing through the device: GLSL programs that replace the fixed-function pipeline for the draws made
// while they are set. This is the hook the effect runtime draws through, whatever form its effects come in.
//
// Sources are GLSL 4.50 bodies. The device prepends "#version 450 core" and a prelude (after the source's own
// #version line if it has one) that declares, for both stages:
//   #define D3D9_ATTRIB_POSITION 0    vec4: x,y,z,1 for XYZ; x,y,z,rhw for XYZRHW (screen pixels); x,y,z,w for XYZW
//   #define D3D9_ATTRIB_BLENDWEIGHT 1
//   #define D3D9_ATTRIB_NORMAL 2      vec3
//   #define D3D9_ATTRIB_PSIZE 3       float
//   #define D3D9_ATTRIB_DIFFUSE 4     vec4 r,g,b,a in 0..1 from the D3DCOLOR; (1,1,1,1) when the format has none
//   #define D3D9_ATTRIB_SPECULAR 5    vec4 r,g,b,a in 0..1; (0,0,0,0) when the format has none
//   #define D3D9_ATTRIB_TEXCOORD0 8   texture coordinate set n is at 8 + n (n = 0..7); absent components read 0 (w 1)
//   uniform vec4 d3d9_Viewport;       X, Y, Width, Height of the current viewport in pixels
//   uniform vec4 d3d9_DepthRange;     MinZ, MaxZ, 0, 0
//   uniform vec2 d3d9_HalfPixel;      about (1/Width, -1/Height): the clip-space shift that puts pixel centres on
//                                     integers (1/256 pixel less, so edges on centres follow the top-left rule)
// and, in the vertex stage only, the device's transform and three helpers that give gl_Position:
//   uniform mat4 d3d9_WorldViewProj;  WORLD x VIEW x PROJECTION as set on the device, current at every draw
//                                     (row vectors: `p * d3d9_WorldViewProj`)
//   vec4 d3d9_FromClip(vec4 clip)     a Direct3D clip-space position (after p x WorldViewProj), half-pixel applied
//   vec4 d3d9_FromObject(vec3 p)      d3d9_FromClip(vec4(p, 1) * d3d9_WorldViewProj)
//   vec4 d3d9_FromScreen(vec4 p)      a pre-transformed position (x, y in render-target pixels, z, rhw)
// The device binds these attribute locations itself; declare inputs as
//   layout(location = D3D9_ATTRIB_TEXCOORD0) in vec2 uv;
// and write the colour to `layout(location = 0) out vec4`. Names starting with d3d9_ are reserved.
//
// Texture stage n is GL texture unit n: a sampler uniform tied to stage n (SetSampler) samples the texture that
// SetTexture(n, ...) set, with the sampler states of sampler n. Render states (blending, depth, culling, colour write
// mask, ...), sampler states, textures, viewport and render targets all still come from the device's state; only
// the vertex and pixel processing of the fixed-function pipeline is replaced. The device's alpha test applies to the
// colour output (location 0), and its user clip planes (D3DRS_CLIPPLANEENABLE) to gl_Position, in clip space as
// for shaders on the platform: the device runs the program's main from a main of its own that adds both, so a program
// leaves gl_ClipDistance to the device.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

// A linked program owned by its device (reference counted; keep it no longer than the device).
class GlslProgram {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

  // Location of a uniform by name, -1 when the program has none (the setters ignore -1, as GL does).
  virtual int UniformLocation(const char* name) const = 0;
  // Values are stored in the program at once and kept until changed; they may be set while another program is bound.
  virtual void SetFloats(int location, const float* values, UINT count) = 0;  // float or float[count]
  virtual void SetVec2s(int location, const float* values, UINT count) = 0;   // vec2[count]
  virtual void SetVec3s(int location, const float* values, UINT count) = 0;   // vec3[count]
  virtual void SetVec4s(int location, const float* values, UINT count) = 0;   // vec4[count]
  virtual void SetInts(int location, const int* values, UINT count) = 0;      // int / bool [count]
  // mat4 whose GLSL value equals the Direct3D matrix: write `v * m` for the row-vector product p x M.
  virtual void SetMatrices(int location, const D3DMATRIX* matrices, UINT count) = 0;
  // Ties a sampler uniform to texture stage `stage` (0..7).
  virtual void SetSampler(int location, UINT stage) = 0;

 protected:
  ~GlslProgram() = default;
};

// Compiles and links a program on the device. On failure returns E_FAIL (E_INVALIDARG for null arguments) and, when
// errorLog is given, the compiler's or linker's message.
HRESULT CreateGlslProgram(IDirect3DDevice9* device, const char* vertexSource, const char* fragmentSource,
                          GlslProgram** program, std::string* errorLog = nullptr);

// Draws use `program` until another is set; nullptr returns to the fixed-function pipeline. The device keeps the
// program alive while it is set. SetVertexShader(NULL) and SetPixelShader(NULL) leave a set program alone, and a set
// program draws whatever shader objects are set.
HRESULT SetGlslProgram(IDirect3DDevice9* device, GlslProgram* program);
// The program set now, or nullptr (no reference added).
GlslProgram* GetGlslProgram(IDirect3DDevice9* device);

// ---- Direct3D 9 shader bytecode ------------------------------------------------------------------------------------------
// TranslateShader turns vs_1_1..vs_3_0 or ps_2_0..ps_3_0 tokens into a GLSL body for the prelude above. A translated
// stage reads its constant registers from uniform arrays at fixed locations, register n of a file at the file's
// location + n (the vertex files are d3d9_VsF, d3d9_VsI, d3d9_VsB, the pixel files d3d9_PsF, d3d9_PsI, d3d9_PsB):
// vec4 for c#, ivec4 for i#, bool for b#. `def`, `defi` and `defb` registers are constants of the body and read
// nothing. Sampler s# of a pixel shader is texture stage # (GL texture unit #); s0..s3 of a vertex shader, which
// reads them with texldl, are D3DVERTEXTEXTURESAMPLER0..3 (GL units kVertexSamplerUnit + #). Cube and volume
// samplers do not translate (the device makes 2D textures only). The stages meet at v_diffuse, v_specular, v_tex[8] (colours, texture
// coordinates) and v_fog, as the fixed-function stages do, so either stage can pair with the fixed-function other.
constexpr int kVsFloatLocation = 0, kVsIntLocation = 256, kVsBoolLocation = 272;
constexpr int kPsFloatLocation = 288, kPsIntLocation = 512, kPsBoolLocation = 528;
constexpr int kVsFloatRegisters = 256, kPsFloatRegisters = 224, kIntRegisters = 16, kBoolRegisters = 16;
constexpr int kVertexSamplerUnit = 8, kVertexSamplerCount = 4;

struct ShaderTranslation {
  bool vertex = false;
  DWORD version = 0;                // the version token
  std::size_t tokenCount = 0;       // tokens up to and including the end token
  std::string body;                 // GLSL body
  std::bitset<256> floatConstants;  // c# read from the uniform file (all of it when an index reaches it)
  std::uint16_t intConstants = 0;   // i# read, bit n for register n
  std::uint16_t boolConstants = 0;  // b# read
  std::uint16_t samplers = 0;       // s# sampled
  bool writesFog = false;           // a vertex shader that writes oFog (its fog factor)
  std::string error;                // why the tokens cannot run, when translation fails
};

// Reads at most `count` tokens. False, with `error` set, for tokens that cannot run here: a version other than
// vs_1_1..vs_3_0 and ps_2_0..ps_3_0, an opcode or register not handled, or malformed or truncated tokens.
bool TranslateShader(const DWORD* tokens, std::size_t count, ShaderTranslation* out);
