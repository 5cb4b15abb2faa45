// Binding of compiled passes: fixed-function passes bind as they are; shader stages wait for the
// bytecode translator.
#include "platform/d3dx9/fx2_binding.h"

#include "platform/d3dx9/fx2_state_table.h"

namespace d3dx {

bool BindFx2Pass(IDirect3DDevice9* /*device*/, const EffectDesc& desc, const EffectPass& pass, PassBinding* /*out*/,
                 std::string* error) {
  for (const PassShader* stage : {&pass.vertexCode, &pass.pixelCode}) {
    if (stage->source == PassShader::Source::Shader && !desc.shaders[stage->shader].error.empty()) {
      *error = desc.shaders[stage->shader].error;
      return false;
    }
  }
  if (pass.vertexCode.source != PassShader::Source::None || pass.pixelCode.source != PassShader::Source::None) {
    *error = "shader stages are not run yet";
    return false;
  }
  for (const EffectState& s : pass.states) {
    if (s.kind == StateKind::Sampler && s.state == kWholeSampler && s.parameter.empty()) {
      *error = "a sampler state names no sampler parameter";
      return false;
    }
    // Point sprites are not drawn: a pass turning them on cannot run. Off is accepted.
    if (s.kind == StateKind::Render && s.state == D3DRS_POINTSPRITEENABLE &&
        (s.source != StateSource::Literal || s.value != 0)) {
      *error = "point sprites are not drawn";
      return false;
    }
  }
  return true;
}

}  // namespace d3dx
