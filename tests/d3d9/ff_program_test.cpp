// Every fixed-function program the key can describe compiles and links: each texture operation with modified
// arguments, each coordinate source, lighting with every material source.
#include "platform/d3d9/ff_program.h"
#include "platform/d3d9/shader_program.h"
#include "tests/d3d9/device_fixture.h"

namespace d3d9_test {
namespace {

using FfProgramTest = DeviceTest;
using d3d9::FfKey;

FfKey BaseKey() {
  FfKey key;
  std::memset(&key, 0, sizeof(key));
  key.diffuse = 1;
  key.texCoordCount = 2;
  key.texCoordSize[0] = key.texCoordSize[1] = 2;
  key.stageCount = 2;
  for (auto& stage : key.stages) {
    stage.colorOp = stage.alphaOp = D3DTOP_SELECTARG1;
    stage.colorArg[0] = stage.alphaArg[0] = D3DTA_CURRENT;
    stage.colorArg[1] = stage.alphaArg[1] = D3DTA_TEXTURE;
    stage.colorArg[2] = stage.alphaArg[2] = D3DTA_DIFFUSE;
    stage.textured = 1;
  }
  return key;
}

void ExpectLinks(IDirect3DDevice9* device, const FfKey& key, const std::string& what) {
  GlslProgram* program = nullptr;
  std::string log;
  EXPECT_EQ(CreateGlslProgram(device, d3d9::FfVertexSource(key).c_str(), d3d9::FfFragmentSource(key).c_str(), &program,
                              &log),
            S_OK)
      << what << ": " << log;
  if (program) program->Release();
}

TEST_F(FfProgramTest, EveryTextureOperationLinks) {
  for (std::uint8_t op = D3DTOP_SELECTARG1; op <= D3DTOP_LERP; ++op) {
    FfKey key = BaseKey();
    key.stages[0].colorOp = key.stages[0].alphaOp = op;
    key.stages[1].colorArg[1] = D3DTA_TEMP | D3DTA_COMPLEMENT;
    key.stages[1].alphaArg[2] = D3DTA_SPECULAR | D3DTA_ALPHAREPLICATE;
    key.stages[1].colorArg[2] = D3DTA_CONSTANT;
    key.stages[0].resultTemp = op & 1;
    ExpectLinks(device_, key, "operation " + std::to_string(op));
  }
}

TEST_F(FfProgramTest, VertexVariantsLink) {
  struct Case {
    const char* what;
    void (*edit)(FfKey&);
  } cases[] = {
      {"pre-transformed", [](FfKey& k) { k.position = 1; }},
      {"xyzw, flat, alpha test, clip planes", [](FfKey& k) {
         k.position = 2;
         k.flatShade = 1;
         k.alphaTest = 1;
         k.clipPlanes = 0x3F;
       }},
      {"lighting from vertex colours", [](FfKey& k) {
         k.normal = 1;
         k.specular = 1;
         k.lighting = 1;
         k.lightCount = 8;
         k.localViewer = 1;
         k.specularEnable = 1;
         k.diffuseSource = D3DMCS_COLOR1;
         k.specularSource = D3DMCS_COLOR2;
         k.ambientSource = D3DMCS_COLOR2;
         k.emissiveSource = D3DMCS_COLOR1;
       }},
      {"generated and transformed coordinates", [](FfKey& k) {
         k.normal = 1;
         k.texCoordSize[0] = 1;
         k.texCoordSize[1] = 4;
         k.stages[0].texGen = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR >> 16;
         k.stages[0].transformCount = 3;
         k.stages[0].projected = 1;
         k.stages[1].texGen = D3DTSS_TCI_CAMERASPACENORMAL >> 16;
         k.stages[1].transformCount = 2;
       }},
      {"bump luminance into an untextured stage", [](FfKey& k) {
         k.stages[0].colorOp = D3DTOP_BUMPENVMAPLUMINANCE;
         k.stages[1].textured = 0;
       }},
      {"no stages", [](FfKey& k) { k.stageCount = 0; }},
  };
  for (const Case& c : cases) {
    FfKey key = BaseKey();
    c.edit(key);
    ExpectLinks(device_, key, c.what);
  }
}

}  // namespace
}  // namespace d3d9_test
