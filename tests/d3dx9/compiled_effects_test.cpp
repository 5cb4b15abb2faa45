// Effects as the platform's own effect compiler wrote them (tests/data/compiled_effects, see its README
// for where each came from and its licence), run through the layer's calls on the headless device. The
// values expected are those the platform's runtime gives for the same bytes; each test names the array
// its effect came from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/effect_fx2.h"
#include "tests/d3d9/device_fixture.h"
#include "tests/d3dx9/compiled_files.h"

namespace {

class CompiledEffect : public d3d9_test::DeviceTest {
 protected:
  void TearDown() override {
    if (effect_) effect_->Release();
    effect_ = nullptr;
    d3d9_test::DeviceTest::TearDown();
  }

  // Creates the effect of a file; the test fails with the layer's reason when it is refused.
  ID3DXEffect* Load(const std::string& name) {
    const std::vector<std::uint8_t> bytes = ReadCompiledFile(name);
    EXPECT_FALSE(bytes.empty()) << name;
    ID3DXBuffer* errors = nullptr;
    ID3DXEffect* e = nullptr;
    const HRESULT hr =
        D3DXCreateEffect(device_, bytes.data(), UINT(bytes.size()), nullptr, nullptr, 0, nullptr, &e, &errors);
    EXPECT_EQ(hr, D3D_OK) << name << ": " << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (errors) errors->Release();
    if (effect_) effect_->Release();
    effect_ = e;
    return e;
  }

  // The bound vertex shader's tokens, empty when none is set.
  std::vector<DWORD> VertexFunction() {
    IDirect3DVertexShader9* vs = nullptr;
    EXPECT_EQ(device_->GetVertexShader(&vs), D3D_OK);
    if (!vs) return {};
    UINT size = 0;
    EXPECT_EQ(vs->GetFunction(nullptr, &size), D3D_OK);
    std::vector<DWORD> tokens(size / 4);
    EXPECT_EQ(vs->GetFunction(tokens.data(), &size), D3D_OK);
    vs->Release();
    return tokens;
  }

  // Where a shader's tokens sit in its effect file, as a DWORD index; -1 when they do not.
  static long FindTokens(const std::vector<std::uint32_t>& file, const std::vector<DWORD>& tokens) {
    if (tokens.empty() || tokens.size() > file.size()) return -1;
    for (size_t at = 0; at + tokens.size() <= file.size(); ++at)
      if (std::memcmp(&file[at], tokens.data(), tokens.size() * 4) == 0) return long(at);
    return -1;
  }

  D3DXVECTOR4 VertexConstant(UINT reg) {
    D3DXVECTOR4 v;
    EXPECT_EQ(device_->GetVertexShaderConstantF(reg, &v.x, 1), D3D_OK);
    return v;
  }

  ID3DXEffect* effect_ = nullptr;
};

// Every effect of the test data is read and made; its description counts what the file declares.
TEST_F(CompiledEffect, EveryRealEffectIsMade) {
  struct Case {
    const char* file;
    UINT parameters, techniques;
  };
  const Case cases[] = {
      {"effect_annotation_code", 1, 1},                         // effect.c: annotation_code
      {"effect_effect_code", 5, 2},                             // effect.c: effect_code
      {"effect_test_effect_null_shader_blob", 2, 2},            // effect.c: test_effect_null_shader_blob
      {"effect_test_effect_parameter_value_blob_float", 42, 1}, // effect.c: test_effect_parameter_value_blob_float
      {"effect_test_effect_parameter_value_blob_int", 42, 1},   // effect.c: test_effect_parameter_value_blob_int
      {"effect_test_effect_parameter_value_blob_object", 7, 1}, // effect.c: test_effect_parameter_value_blob_object
      {"effect_test_effect_parameter_value_blob_special", 6, 1},// effect.c: test_effect_parameter_value_blob_special
      {"effect_test_effect_preshader_effect_blob", 34, 1},      // effect.c: test_effect_preshader_effect_blob
      {"effect_test_effect_preshader_ops_blob", 3, 1},          // effect.c: test_effect_preshader_ops_blob
      {"effect_test_effect_shared_parameters_blob", 3, 1},      // effect.c: test_effect_shared_parameters_blob
      {"effect_test_effect_skip_constants_blob", 6, 1},         // effect.c: test_effect_skip_constants_blob
      {"effect_test_effect_states_effect_blob", 3, 1},          // effect.c: test_effect_states_effect_blob
      {"effect_test_effect_unsupported_shader_blob", 2, 2},     // effect.c: test_effect_unsupported_shader_blob
      {"effect_test_effect_variable_names_blob", 6, 1},         // effect.c: test_effect_variable_names_blob
      {"effect_test_two_techniques_blob", 0, 2},                // effect.c: test_two_techniques_blob
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ID3DXEffect* e = Load(c.file);
    if (!e) continue;
    D3DXEFFECT_DESC d{};
    ASSERT_EQ(e->GetDesc(&d), D3D_OK);
    EXPECT_EQ(d.Parameters, c.parameters);
    EXPECT_EQ(d.Techniques, c.techniques);
  }
}


// effect.c: test_effect_states_effect_blob (test_effect_states). Its pass sets states by the
// compiler's own numbers (BlendOp 75, AlphaOp 107, WorldTransform 125), the vertex shader an array
// element names, shader constants from N x 1 values, a light, a transform from a parameter and a
// sampler's states. Begin saves what the passes set; End puts it back even when no pass ran.
TEST_F(CompiledEffect, StatesOfARealPass) {
  ID3DXEffect* e = Load("effect_test_effect_states_effect_blob");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->BeginPass(0), D3DERR_INVALIDCALL);  // nothing begun

  device_->SetRenderState(D3DRS_BLENDOP, 1);
  device_->SetRenderState(D3DRS_ALPHAFUNC, 1);
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  EXPECT_EQ(passes, 1u);
  device_->SetRenderState(D3DRS_BLENDOP, 3);
  device_->SetRenderState(D3DRS_ALPHAFUNC, 2);
  ASSERT_EQ(e->End(), D3D_OK);
  DWORD value = 0;
  device_->GetRenderState(D3DRS_BLENDOP, &value);
  EXPECT_EQ(value, 1u);  // a state of the pass comes back
  device_->GetRenderState(D3DRS_ALPHAFUNC, &value);
  EXPECT_EQ(value, 2u);  // one no pass sets stays

  device_->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  device_->SetRenderState(D3DRS_ZENABLE, FALSE);
  const D3DXVECTOR4 filler(-9999, -9999, -9999, -9999);
  for (UINT r = 0; r < 8; ++r) device_->SetVertexShaderConstantF(r, &filler.x, 1);
  // WorldTransform[1] = its 16 x 1 value, on D3DTS_WORLDMATRIX(1), which the device keeps.
  D3DMATRIX before{}, world1{}, got{};
  before._11 = -1;
  world1._11 = 2;
  world1._44 = 4;
  ASSERT_EQ(device_->SetTransform(D3DTS_WORLDMATRIX(1), &before), D3D_OK);
  ASSERT_EQ(e->Begin(nullptr, 0), D3D_OK);
  ASSERT_EQ(device_->GetTransform(D3DTS_WORLDMATRIX(1), &got), D3D_OK);
  EXPECT_EQ(std::memcmp(&got, &before, sizeof got), 0);  // Begin sets nothing
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  ASSERT_EQ(device_->GetTransform(D3DTS_WORLDMATRIX(1), &got), D3D_OK);
  EXPECT_EQ(std::memcmp(&got, &world1, sizeof got), 0);
  device_->GetRenderState(D3DRS_BLENDOP, &value);
  EXPECT_EQ(value, 2u);
  device_->GetRenderState(D3DRS_ZENABLE, &value);
  EXPECT_EQ(value, 1u);
  device_->GetTextureStageState(3, D3DTSS_ALPHAOP, &value);
  EXPECT_EQ(value, 4u);
  device_->GetSamplerState(1, D3DSAMP_MIPFILTER, &value);
  EXPECT_EQ(value, DWORD(D3DTEXF_LINEAR));
  D3DMATRIX view;
  device_->GetTransform(D3DTS_VIEW, &view);  // ViewTransform = (camera)
  EXPECT_EQ(view._11, 4.0f);
  EXPECT_EQ(view._44, 6.0f);
  EXPECT_EQ(view._22, 0.0f);
  BOOL on = FALSE;
  device_->GetLightEnable(2, &on);
  EXPECT_TRUE(on);
  D3DLIGHT9 light{};
  ASSERT_EQ(device_->GetLight(2, &light), D3D_OK);
  // (LightType[2] = POINT is not kept: the device draws directional lights only and refuses others.)
  EXPECT_EQ(light.Position.x, 4.0f);
  EXPECT_EQ(light.Position.y, 5.0f);
  EXPECT_EQ(light.Position.z, 6.0f);
  // vertexshader = vs_arr1[1]: the second element, the vs_2_0 one, at DWORD 315 of the file.
  const std::vector<DWORD> function = VertexFunction();
  ASSERT_FALSE(function.empty());
  EXPECT_EQ(function[0], 0xFFFE0200u);
  EXPECT_EQ(FindTokens(ReadCompiledTokens("effect_test_effect_states_effect_blob"), function), 315);
  // VertexShaderConstant1[1] = 3, VertexShaderConstant4[2] = 1, [3] = {2, 2, 2, 2}, and the 9 x 1
  // value of VertexShaderConstant4[4]: its one column fills c4, the registers after it are zero.
  EXPECT_EQ(VertexConstant(1).x, 3.0f);
  EXPECT_EQ(VertexConstant(2).x, 1.0f);
  EXPECT_EQ(VertexConstant(3), D3DXVECTOR4(2, 2, 2, 2));
  EXPECT_EQ(VertexConstant(4), D3DXVECTOR4(4, 4, 4, 4));
  EXPECT_EQ(VertexConstant(5), D3DXVECTOR4(0, 0, 0, 0));
  EXPECT_EQ(VertexConstant(6), D3DXVECTOR4(0, 0, 0, 0));
  EXPECT_EQ(VertexConstant(7), filler);
  ASSERT_EQ(e->EndPass(), D3D_OK);  // restores nothing
  device_->GetRenderState(D3DRS_BLENDOP, &value);
  EXPECT_EQ(value, 2u);
  device_->GetRenderState(D3DRS_ZENABLE, &value);
  EXPECT_EQ(value, 1u);
  device_->GetSamplerState(1, D3DSAMP_MIPFILTER, &value);
  EXPECT_EQ(value, DWORD(D3DTEXF_LINEAR));
  device_->GetTextureStageState(3, D3DTSS_ALPHAOP, &value);
  EXPECT_EQ(value, 4u);
  ASSERT_EQ(e->End(), D3D_OK);
  device_->GetLightEnable(2, &on);
  EXPECT_FALSE(on);
  ASSERT_EQ(device_->GetTransform(D3DTS_WORLDMATRIX(1), &got), D3D_OK);
  EXPECT_EQ(std::memcmp(&got, &before, sizeof got), 0);

  // WorldTransform[1] = its 16 x 1 value: D3DTS_WORLDMATRIX(1), as the model holds it.
  const std::vector<std::uint8_t> bytes = ReadCompiledFile("effect_test_effect_states_effect_blob");
  d3dx::EffectDesc desc;
  std::string error;
  ASSERT_TRUE(d3dx::ReadEffectFx2(bytes.data(), bytes.size(), &desc, &error)) << error;
  const std::vector<d3dx::EffectState>& states = desc.techniques[0].passes[0].states;
  ASSERT_EQ(states.size(), 14u);
  const d3dx::EffectState& world = states[8];
  EXPECT_EQ(world.kind, d3dx::StateKind::Transform);
  EXPECT_EQ(world.state, DWORD(D3DTS_WORLD));
  EXPECT_EQ(world.index, 1u);
  ASSERT_EQ(world.numbers.size(), 16u);
  EXPECT_EQ(world.numbers[0], 2.0f);
  EXPECT_EQ(world.numbers[15], 4.0f);

  // An effect released without End puts nothing back.
  device_->SetRenderState(D3DRS_BLENDOP, 1);
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  device_->SetRenderState(D3DRS_BLENDOP, 3);
  effect_->Release();
  effect_ = nullptr;
  device_->GetRenderState(D3DRS_BLENDOP, &value);
  EXPECT_EQ(value, 3u);
}

// effect.c: test_effect_variable_names_blob (test_effect_variable_names). Names are paths: elements,
// members, and a parameter's annotations after '@'; what the reference finds, and what it does not.
TEST_F(CompiledEffect, NamesArePaths) {
  ID3DXEffect* e = Load("effect_test_effect_variable_names_blob");
  ASSERT_NE(e, nullptr);
  struct Case {
    const char* parent;
    const char* name;
    bool found;
  };
  const Case byName[] = {
      {nullptr, nullptr, false}, {nullptr, "invalid1", false}, {"invalid1", nullptr, false},
      {"invalid1", "invalid2", false}, {nullptr, "a", true}, {"a", nullptr, true}, {nullptr, "a.", false},
      {"a.", nullptr, false}, {"a", ".", false}, {nullptr, "a.invalid", false}, {"a", ".invalid", false},
      {"a", "invalid", false}, {nullptr, "a[]", false}, {nullptr, "a[0]", false}, {"a", "[0]", false},
      {nullptr, "a@", false}, {"a", "@invalid", false}, {nullptr, "a@invalid", false}, {nullptr, "b", true},
      {nullptr, "b[]", false}, {nullptr, "b[0]", true}, {"b[0]", nullptr, true}, {"b", "[0]", false},
      {nullptr, "b[1]", false}, {nullptr, "c", true}, {"c", "@d", false}, {"c@", "d", false},
      {nullptr, "c@invalid", false}, {nullptr, "c@d", true}, {"c@d", nullptr, true}, {nullptr, "f", true},
      {nullptr, "f.e", true}, {"f.e", nullptr, true}, {"f", "e", true}, {"f", ".e", false}, {"f.", "e", false},
      {nullptr, "f.invalid", false}, {nullptr, "g@h[0]", true}, {nullptr, "i@k[0].j", true},
  };
  for (const Case& c : byName) {
    SCOPED_TRACE(std::string(c.parent ? c.parent : "NULL") + " / " + (c.name ? c.name : "NULL"));
    EXPECT_EQ(e->GetParameterByName(c.parent, c.name) != nullptr, c.found);
  }
  // One handle, however it is reached.
  const D3DXHANDLE b0 = e->GetParameterByName(nullptr, "b[0]");
  EXPECT_EQ(e->GetParameterElement("b", 0), b0);
  EXPECT_EQ(e->GetParameterElement("b", 1), nullptr);
  EXPECT_EQ(e->GetParameterElement("a", 0), nullptr);
  EXPECT_EQ(e->GetParameterByName("a", nullptr), e->GetParameterByName(nullptr, "a"));
  const D3DXHANDLE d = e->GetParameterByName(nullptr, "c@d");
  EXPECT_EQ(e->GetAnnotationByName("c", "d"), d);
  EXPECT_EQ(e->GetAnnotation("c", 0), d);
  EXPECT_EQ(e->GetAnnotation("c", 1), nullptr);
  EXPECT_EQ(e->GetAnnotationByName("c", nullptr), nullptr);
  EXPECT_EQ(e->GetAnnotationByName("c", "invalid"), nullptr);
  EXPECT_EQ(e->GetAnnotationByName("a", "invalid"), nullptr);
  EXPECT_EQ(e->GetAnnotation("a", 0), nullptr);
  float v = 0;
  ASSERT_EQ(e->GetFloat(d, &v), D3D_OK);
  EXPECT_EQ(v, 3.0f);
  EXPECT_EQ(e->GetParameterByName(nullptr, "f.e"), e->GetParameterByName("f", "e"));
  const D3DXHANDLE h0 = e->GetParameterByName(nullptr, "g@h[0]");
  EXPECT_EQ(e->GetAnnotationByName("g", "h[0]"), h0);
  EXPECT_EQ(e->GetParameterElement("g@h", 0), h0);
  EXPECT_EQ(e->GetParameterElement(e->GetAnnotation("g", 0), 0), h0);
  const D3DXHANDLE j = e->GetParameterByName(nullptr, "i@k[0].j");
  EXPECT_EQ(e->GetAnnotationByName("i", "k[0].j"), j);
  EXPECT_EQ(e->GetParameterByName(e->GetParameterElement("i@k", 0), "j"), j);
  ASSERT_EQ(e->GetFloat(j, &v), D3D_OK);
  EXPECT_EQ(v, 4.0f);
  // Annotations of a technique and of a pass, by path: t <s l[1] = {5}>, p <s m[1] = {6}>.
  const D3DXHANDLE l = e->GetAnnotationByName("t", "l[0].j");
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(e->GetFloat(l, &v), D3D_OK);
  EXPECT_EQ(v, 5.0f);
  const D3DXHANDLE m = e->GetAnnotationByName(e->GetPassByName("t", "p"), "m[0].j");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(e->GetFloat(m, &v), D3D_OK);
  EXPECT_EQ(v, 6.0f);
}

// effect.c: test_effect_null_shader_blob (test_effect_null_shader). A NULL shader state and an unset
// element of a shader array are valid and set no shader; an index outside the array is not valid.
TEST_F(CompiledEffect, NullShadersAreValid) {
  ID3DXEffect* e = Load("effect_test_effect_null_shader_blob");
  ASSERT_NE(e, nullptr);
  D3DXPASS_DESC pass{};
  ASSERT_EQ(e->GetPassDesc(e->GetPass("tech0", 0), &pass), D3D_OK);
  EXPECT_EQ(pass.pVertexShaderFunction, nullptr);
  ASSERT_EQ(e->GetPassDesc(e->GetPass("tech1", 0), &pass), D3D_OK);
  EXPECT_EQ(pass.pVertexShaderFunction, nullptr);
  EXPECT_EQ(e->ValidateTechnique("tech0"), D3D_OK);
  for (INT i : {0, 1, 2}) {
    ASSERT_EQ(e->SetInt("i", i), D3D_OK);
    EXPECT_EQ(e->ValidateTechnique("tech1"), i < 2 ? D3D_OK : E_FAIL) << i;
  }
  ASSERT_EQ(e->SetInt("i", 1), D3D_OK);
  ASSERT_EQ(e->SetTechnique("tech1"), D3D_OK);
  ASSERT_EQ(e->Begin(nullptr, 0), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  EXPECT_TRUE(VertexFunction().empty());
  e->EndPass();
  e->End();
}

// effect.c: test_effect_unsupported_shader_blob (test_effect_unsupported_shader). One element of the
// shader array cannot run (vs_3_sw): validity follows the element the selector chooses now, and a
// stage whose shader cannot run sets none. Begin does not validate.
TEST_F(CompiledEffect, ValidityFollowsTheChosenElement) {
  ID3DXEffect* e = Load("effect_test_effect_unsupported_shader_blob");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ValidateTechnique("missing_technique"), D3DERR_INVALIDCALL);
  EXPECT_EQ(e->ValidateTechnique("tech0"), E_FAIL);  // VertexShader = vs_arr[1]
  EXPECT_EQ(e->ValidateTechnique("tech1"), D3D_OK);  // VertexShader = vs_arr[i], i = 0
  ASSERT_EQ(e->SetInt("i", 1), D3D_OK);
  EXPECT_EQ(e->ValidateTechnique("tech1"), E_FAIL);
  ASSERT_EQ(e->SetInt("i", 0), D3D_OK);
  EXPECT_EQ(e->ValidateTechnique("tech1"), D3D_OK);

  ASSERT_EQ(e->SetTechnique("tech0"), D3D_OK);
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  EXPECT_TRUE(VertexFunction().empty());
  ASSERT_EQ(e->EndPass(), D3D_OK);
  ASSERT_EQ(e->End(), D3D_OK);

  ASSERT_EQ(e->SetTechnique("tech1"), D3D_OK);
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  const std::vector<DWORD> function = VertexFunction();
  EXPECT_EQ(function.size(), 14u);  // the vs_3_0 element, at DWORD 81 of the file
  EXPECT_EQ(FindTokens(ReadCompiledTokens("effect_test_effect_unsupported_shader_blob"), function), 81);
  // Chosen again at CommitChanges: the element that cannot run sets no shader; an index outside
  // the array none either; back in range, its shader again.
  ASSERT_EQ(e->SetInt("i", 1), D3D_OK);
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  EXPECT_TRUE(VertexFunction().empty());
  ASSERT_EQ(e->SetInt("i", 0), D3D_OK);
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  EXPECT_EQ(VertexFunction(), function);
  ASSERT_EQ(e->SetInt("i", 2), D3D_OK);
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  EXPECT_TRUE(VertexFunction().empty());
  ASSERT_EQ(e->EndPass(), D3D_OK);
  // BeginPass with the index outside the array fails and sets no shader, as the reference's does.
  device_->SetVertexShader(nullptr);
  EXPECT_EQ(e->BeginPass(0), E_FAIL);
  EXPECT_TRUE(VertexFunction().empty());
  EXPECT_EQ(e->EndPass(), D3DERR_INVALIDCALL);  // no pass begun
  ASSERT_EQ(e->SetInt("i", 0), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  EXPECT_EQ(VertexFunction(), function);
  ASSERT_EQ(e->EndPass(), D3D_OK);
  ASSERT_EQ(e->End(), D3D_OK);
}

// effect.c: test_two_techniques_blob and test_effect_unsupported_shader_blob
// (test_effect_find_next_valid_technique). The walk starts after the technique given, skips those
// that cannot run now, and ends with S_FALSE and no handle; a NULL technique handle describes the first.
TEST_F(CompiledEffect, FindNextValidTechniqueWalks) {
  ID3DXEffect* e = Load("effect_test_two_techniques_blob");
  ASSERT_NE(e, nullptr);
  D3DXHANDLE tech = nullptr, tech2 = nullptr;
  D3DXTECHNIQUE_DESC desc{};
  ASSERT_EQ(e->FindNextValidTechnique(nullptr, &tech), D3D_OK);
  ASSERT_EQ(e->GetTechniqueDesc(tech, &desc), D3D_OK);
  EXPECT_STREQ(desc.Name, "tech0");
  ASSERT_EQ(e->FindNextValidTechnique(tech, &tech), D3D_OK);
  ASSERT_EQ(e->GetTechniqueDesc(tech, &desc), D3D_OK);
  EXPECT_STREQ(desc.Name, "tech1");
  tech2 = tech;
  EXPECT_EQ(e->FindNextValidTechnique(tech, &tech2), S_FALSE);
  EXPECT_EQ(tech2, nullptr);
  ASSERT_EQ(e->GetTechniqueDesc(tech2, &desc), D3D_OK);
  EXPECT_STREQ(desc.Name, "tech0");

  e = Load("effect_test_effect_unsupported_shader_blob");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->FindNextValidTechnique(nullptr, &tech), D3D_OK);
  ASSERT_EQ(e->GetTechniqueDesc(tech, &desc), D3D_OK);
  EXPECT_STREQ(desc.Name, "tech1");
  EXPECT_EQ(e->FindNextValidTechnique(tech, &tech2), S_FALSE);
  EXPECT_EQ(tech2, nullptr);
  ASSERT_EQ(e->SetInt("i", 1), D3D_OK);
  tech = reinterpret_cast<D3DXHANDLE>(0x1);
  EXPECT_EQ(e->FindNextValidTechnique(nullptr, &tech), S_FALSE);
  EXPECT_EQ(tech, nullptr);
  EXPECT_EQ(e->FindNextValidTechnique(tech, &tech), S_FALSE);
  ASSERT_EQ(e->SetInt("i", 0), D3D_OK);
  ASSERT_EQ(e->FindNextValidTechnique(tech, &tech), D3D_OK);
  ASSERT_EQ(e->GetTechniqueDesc(tech, &desc), D3D_OK);
  EXPECT_STREQ(desc.Name, "tech1");
  EXPECT_EQ(e->FindNextValidTechnique("nope", &tech), D3DERR_INVALIDCALL);
}


// effect.c: test_effect_shared_parameters_blob (test_effect_shared_parameters). A state follows an
// array's element (the compiler wrote FogDensity = arr2[0] as an expression on arr2) and the shader
// states name elements; the second pass's names one the effect left NULL: it is valid and sets no
// shader. Elements and members are set by their paths.
TEST_F(CompiledEffect, StatesFollowElementsAndMembers) {
  ID3DXEffect* e = Load("effect_test_effect_shared_parameters_blob");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ValidateTechnique("tech0"), D3D_OK);
  ASSERT_EQ(e->SetFloat("arr2[0]", 28.0f), D3D_OK);
  float v = -1;
  ASSERT_EQ(e->GetFloat(e->GetParameterByName(nullptr, "ts2[0].fv_2"), &v), D3D_OK);
  EXPECT_EQ(v, 0.0f);  // as the file gives it
  ASSERT_EQ(e->SetFloat("ts2[0].fv_2", 3.0f), D3D_OK);
  ASSERT_EQ(e->GetFloat(e->GetParameterByName(nullptr, "ts2[0].fv_2"), &v), D3D_OK);
  EXPECT_EQ(v, 3.0f);
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(passes, 2u);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  DWORD value = 0;
  device_->GetRenderState(D3DRS_FOGENABLE, &value);
  EXPECT_EQ(value, 1u);
  device_->GetRenderState(D3DRS_FOGDENSITY, &value);  // FogDensity = arr2[0]
  float f;
  std::memcpy(&f, &value, 4);
  EXPECT_EQ(f, 28.0f);
  const std::vector<DWORD> function = VertexFunction();
  ASSERT_FALSE(function.empty());
  EXPECT_EQ(function[0], 0xFFFE0300u);  // vs_arr2[0], the vs_3_0 one
  // PointScale_A = ts2[0].fv_2: an expression whose input is a member of a struct array's element.
  auto pointScaleA = [&] {
    DWORD bits = 0;
    device_->GetRenderState(D3DRS_POINTSCALE_A, &bits);
    float a;
    std::memcpy(&a, &bits, 4);
    return a;
  };
  EXPECT_EQ(pointScaleA(), 3.0f);
  ASSERT_EQ(e->SetFloat("ts2[0].fv_2", 0.0f), D3D_OK);
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  EXPECT_EQ(pointScaleA(), 0.0f);
  ASSERT_EQ(e->EndPass(), D3D_OK);
  ASSERT_EQ(e->BeginPass(1), D3D_OK);  // VertexShader = vs_arr2[1], NULL
  EXPECT_TRUE(VertexFunction().empty());
  ASSERT_EQ(e->EndPass(), D3D_OK);
  ASSERT_EQ(e->End(), D3D_OK);
}

// effect.c: test_effect_preshader_effect_blob (test_effect_out_of_bounds_selector). Pass p1 sets
// VertexShader = vs_arr[g_iVect.z]: an index outside the three elements (3, -2) makes BeginPass fail
// and sets no shader, and at CommitChanges selects none; -1 chooses the first element, as it does on
// the platform. (The platform's second BeginPass on an index outside the array succeeds with the
// element chosen before, as its selector is not evaluated again; here every BeginPass chooses anew.)
TEST_F(CompiledEffect, SelectorsOutsideTheirArraySelectNoShader) {
  ID3DXEffect* e = Load("effect_test_effect_preshader_effect_blob");
  ASSERT_NE(e, nullptr);
  // vs_arr's three shaders lie at these DWORD offsets of the file, 11 tokens each; -1 for no shader.
  const std::vector<std::uint32_t> file = ReadCompiledTokens("effect_test_effect_preshader_effect_blob");
  auto element = [&]() -> int {
    const std::vector<DWORD> function = VertexFunction();
    if (function.empty()) return -1;
    for (int i = 0; i < 3; ++i)
      if (function.size() == 11 && std::memcmp(function.data(), &file[2991 + 13 * i], 11 * 4) == 0) return i;
    return 99;  // some other shader
  };
  auto select = [&](int index) {
    const int v[4] = {1, 1, index, 1};
    ASSERT_EQ(e->SetValue("g_iVect", v, sizeof v), D3D_OK);
  };
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  select(3);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);  // p0 does not read g_iVect.z
  ASSERT_EQ(e->EndPass(), D3D_OK);
  for (int index : {3, -2}) {
    SCOPED_TRACE(index);
    select(index);
    device_->SetVertexShader(nullptr);
    EXPECT_EQ(e->BeginPass(1), E_FAIL);
    EXPECT_EQ(element(), -1);
    EXPECT_EQ(e->EndPass(), D3DERR_INVALIDCALL);  // no pass begun
  }
  select(-1);
  ASSERT_EQ(e->BeginPass(1), D3D_OK);
  EXPECT_EQ(element(), 0);
  // Chosen again at CommitChanges: outside the array, no shader; back inside, its element.
  device_->SetVertexShader(nullptr);
  select(3);
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  EXPECT_EQ(element(), -1);
  select(1);
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  EXPECT_EQ(element(), 1);
  ASSERT_EQ(e->EndPass(), D3D_OK);
  // A new Begin keeps the choice as the parameters stand.
  ASSERT_EQ(e->End(), D3D_OK);
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  device_->SetVertexShader(nullptr);
  ASSERT_EQ(e->BeginPass(1), D3D_OK);
  EXPECT_EQ(element(), 1);
  ASSERT_EQ(e->EndPass(), D3D_OK);
  ASSERT_EQ(e->End(), D3D_OK);
}

}  // namespace
