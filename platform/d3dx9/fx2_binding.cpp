// Binding of compiled passes: each shader stage is translated into a device shader object, and
// its constant table packs parameters into registers of constant files sized once, here.
#include "platform/d3dx9/fx2_binding.h"

#include <algorithm>

#include "platform/d3dx9/effect_params.h"
#include "platform/d3dx9/fx2_state_table.h"

namespace d3dx {
namespace {

constexpr DWORD kSetBool = 0, kSetInt = 1, kSetFloat = 2, kSetSampler = 3;
constexpr UINT kStages = 8;

int ParameterNamed(const EffectDesc& desc, const std::string& name) {
  for (size_t i = 0; i < desc.parameters.size(); ++i)
    if (desc.parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

// The constant table's entries: numeric ones become register bindings of parameters of that
// name, samplers the stages of the samplers of that name.
bool BindConstants(const EffectDesc& desc, const EffectShader& shader, bool vertex, ShaderBinding* out,
                   PassBinding* pass, std::string* error) {
  const UINT floatLimit = vertex ? kVsFloatRegisters : kPsFloatRegisters;
  UINT floats = 0, ints = 0, bools = 0;
  for (const ConstantInfo& c : shader.constants) {
    const UINT end = c.registerIndex + c.registerCount;
    if (c.registerSet == kSetSampler) {
      // A vertex shader's s# is vertex sampler # (D3DVERTEXTEXTURESAMPLER0 + #).
      if (end > (vertex ? UINT(kVertexSamplerCount) : kStages)) {
        *error = "sampler " + c.name + " beyond the texture stages";
        return false;
      }
      const UINT base = vertex ? D3DVERTEXTEXTURESAMPLER0 : 0;
      for (UINT k = 0; k < c.registerCount; ++k) {
        const std::string name = c.registerCount > 1 ? c.name + "[" + std::to_string(k) + "]" : c.name;
        for (UINT s = 0; s < desc.samplers.size(); ++s)
          if (desc.samplers[s].name == name || (k == 0 && desc.samplers[s].name == c.name + "[0]"))
            pass->samplers.push_back({s, base + c.registerIndex + k});
      }
      continue;
    }
    const UINT limit = c.registerSet == kSetFloat ? floatLimit : c.registerSet == kSetInt ? kIntRegisters : kBoolRegisters;
    if (end > limit) {
      *error = "constant " + c.name + " beyond the registers";
      return false;
    }
    const int param = ParameterNamed(desc, c.name);
    if (param < 0 || !c.registerCount) continue;  // nothing to fill it from
    AppendRegisterBindings(desc.parameters[param], UINT(param), c, &out->constants);
    UINT& top = c.registerSet == kSetFloat ? floats : c.registerSet == kSetInt ? ints : bools;
    top = std::max(top, end);
  }
  if (shader.hasPreshader) {
    const Preshader& p = shader.preshader;
    out->preshader = &p;
    out->tables.Size(p);
    for (const PreshaderInput& in : p.inputs) out->preshaderParams.push_back(ParameterNamed(desc, in.parameter));
    // The registers the code writes in each file; whole registers of its output table are copied over them.
    const struct {
      PreshaderTable table;
      DWORD set;
      UINT perRegister, size, limit;
    } files[] = {{PreshaderTable::Float, kSetFloat, 4, p.outputSize, floatLimit},
                 {PreshaderTable::Int, kSetInt, 4, p.intSize, kIntRegisters},
                 {PreshaderTable::Bool, kSetBool, 1, p.boolSize, kBoolRegisters}};
    for (const auto& f : files) {
      UINT first = ~0u, last = 0;
      for (const PreshaderOp& op : p.code) {
        if (op.output.table != f.table) continue;
        const UINT span = OperandSpan(op, 0, true);
        first = std::min(first, op.output.offset / f.perRegister);
        last = std::max(last, (op.output.relative ? f.size - 1 : op.output.offset + span - 1) / f.perRegister + 1);
      }
      if (first >= last) continue;
      if (last > f.limit) {
        *error = "preshader output beyond the registers";
        return false;
      }
      out->preshaderOut[f.set] = {first, last - first};
      UINT& top = f.set == kSetFloat ? floats : f.set == kSetInt ? ints : bools;
      top = std::max(top, last);
    }
  }
  out->floats.assign(size_t(floats) * 4, 0.0f);
  out->ints.assign(size_t(ints) * 4, 0);
  out->bools.assign(bools, FALSE);
  return true;
}

// Translates one shader of the effect into a device shader object with its bindings.
bool BindShader(IDirect3DDevice9* device, const EffectDesc& desc, int index, bool vertex, ShaderBinding* out,
                PassBinding* pass, std::string* error) {
  if (size_t(index) >= desc.shaders.size()) {
    *error = "a shader stage names no shader";
    return false;
  }
  const EffectShader& shader = desc.shaders[index];
  if (!shader.error.empty()) {
    *error = shader.error;
    return false;
  }
  // Translated within the stored tokens first: the device's creation call reads up to an end token.
  ShaderTranslation translation;
  if (!TranslateShader(shader.tokens.data(), shader.tokens.size(), &translation)) {
    *error = translation.error;
    return false;
  }
  if (translation.vertex != vertex) {
    *error = vertex ? "a pixel shader in a vertex stage" : "a vertex shader in a pixel stage";
    return false;
  }
  const HRESULT hr = vertex ? device->CreateVertexShader(shader.tokens.data(), out->vertex.out())
                            : device->CreatePixelShader(shader.tokens.data(), out->pixel.out());
  if (FAILED(hr)) {
    *error = "the device made no shader";
    return false;
  }
  return BindConstants(desc, shader, vertex, out, pass, error);
}

bool BindStage(IDirect3DDevice9* device, const EffectDesc& desc, const PassShader& code, bool vertex, StageBinding* out,
               PassBinding* pass, std::string* error) {
  std::vector<int> shaders;
  switch (code.source) {
    case PassShader::Source::None: return true;
    case PassShader::Source::Shader: shaders.push_back(code.shader); break;
    case PassShader::Source::Parameter: {
      int shader = -1;
      if (!ShaderAtPath(desc, code.parameter, &shader)) {
        *error = "shader parameter " + code.parameter + " holds no shader";
        return false;
      }
      shaders.push_back(shader);
      break;
    }
    case PassShader::Source::Selector: {
      const int param = ParameterNamed(desc, code.parameter);
      if (param < 0 || desc.parameters[param].shaders.empty()) {
        *error = "shader parameter " + code.parameter + " holds no shader";
        return false;
      }
      shaders = desc.parameters[param].shaders;
      out->selector = code.selector;
      break;
    }
  }
  // A shader that does not translate keeps its reason: the pass cannot run while it is chosen.
  out->shaders.resize(shaders.size());
  for (size_t i = 0; i < shaders.size(); ++i) {
    ShaderBinding& s = out->shaders[i];
    if (shaders[i] >= 0 && !BindShader(device, desc, shaders[i], vertex, &s, pass, &s.error)) {
      std::string why = std::move(s.error);
      s = ShaderBinding{};
      s.error = why.empty() ? "the shader cannot run" : std::move(why);
    }
  }
  pass->shaders = true;
  return true;
}

}  // namespace

bool ShaderAtPath(const EffectDesc& desc, const std::string& path, int* shader) {
  const size_t open = path.find('[');
  size_t element = 0;
  if (open != std::string::npos) {
    // name[k]: digits and the closing bracket end the path.
    if (open + 2 >= path.size() || path.back() != ']') return false;
    for (size_t k = open + 1; k + 1 < path.size(); ++k) {
      if (path[k] < '0' || path[k] > '9' || element > 0xFFFFFF) return false;
      element = element * 10 + size_t(path[k] - '0');
    }
  }
  const int param = ParameterNamed(desc, path.substr(0, open));
  if (param < 0) return false;
  const EffectParam& p = desc.parameters[param];
  if (p.kind != ParamKind::VertexShader && p.kind != ParamKind::PixelShader) return false;
  if (element >= p.shaders.size()) return false;
  *shader = p.shaders[element];
  return true;
}

bool BindFx2Pass(IDirect3DDevice9* device, const EffectDesc& desc, const EffectPass& pass, PassBinding* out,
                 std::string* error) {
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
  return BindStage(device, desc, pass.vertexCode, true, &out->vertex, out, error) &&
         BindStage(device, desc, pass.pixelCode, false, &out->pixel, out, error);
}

}  // namespace d3dx
