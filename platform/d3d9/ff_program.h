// The fixed-function pipeline as generated GLSL: a compact key of the states that change the program, and the
// vertex and fragment sources written for a key. The device caches one linked program per distinct key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace d3d9 {

constexpr int kMaxStages = 8;
constexpr int kMaxLights = 8;
constexpr int kMaxClipPlanes = 6;

struct FfStageKey {
  std::uint8_t colorOp, colorArg[3], alphaOp, alphaArg[3];
  std::uint8_t resultTemp;     // result goes to the temporary register
  std::uint8_t textured;       // a texture is bound on the stage
  std::uint8_t texCoordIndex;  // vertex coordinate set (passthrough)
  std::uint8_t texGen;         // D3DTSS_TCI_* >> 16
  std::uint8_t transformCount; // D3DTTFF_COUNTn, 0 = no texture transform
  std::uint8_t projected;
};

// Every byte is set explicitly (the struct has no padding), so keys compare and hash as bytes.
struct FfKey {
  std::uint8_t position;  // 0 XYZ, 1 XYZRHW, 2 XYZW
  std::uint8_t normal, diffuse, specular, texCoordCount;
  std::uint8_t texCoordSize[kMaxStages];  // components of each vertex coordinate set
  std::uint8_t lighting, lightCount, specularEnable, localViewer;  // normalizing normals is a uniform
  std::uint8_t diffuseSource, ambientSource, specularSource, emissiveSource;
  std::uint8_t alphaTest, flatShade, clipPlanes, stageCount;  // the alpha function and reference are uniforms
  FfStageKey stages[kMaxStages];

  bool operator==(const FfKey& other) const { return std::memcmp(this, &other, sizeof(FfKey)) == 0; }
};

struct FfKeyHash {
  std::size_t operator()(const FfKey& key) const;
};

// GLSL bodies for the key (the device adds its prelude with the attribute locations and helpers).
std::string FfVertexSource(const FfKey& key);
std::string FfFragmentSource(const FfKey& key);

// The prelude shared by fixed-function and application programs (see shader_program.h). The fragment stage's
// prelude also holds d3d9_AlphaTest(alpha), which discards the fragment as the device's alpha test says.
std::string ProgramPrelude(bool vertexStage);

// What an application program's stage runs after its own main (renamed d3d9_main): the vertex stage writes the clip
// distances of the user clip planes, which apply in clip space to programs; the fragment stage runs the alpha test
// on `colourOutput`, its location-0 output (none: no test).
// With `fog`, the fragment stage also fogs that output as the device's fog states say.
std::string ProgramEpilogue(bool vertexStage, const std::string& colourOutput, bool fog = false);

}  // namespace d3d9
