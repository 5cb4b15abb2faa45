// The effect runtime: ID3DXEffect over the form-neutral effect model, drawing through the
// device's GLSL program hook.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/shader_program.h"
#include "platform/d3dx9/com_object.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "platform/d3dx9/effect_desc.h"
#include "platform/d3dx9/effect_text.h"

namespace d3dx {
namespace {

constexpr UINT kMaxStages = 8;

// The forms D3DXCreateEffect can read; each fills the same model.
struct EffectForm {
  const char* name;
  bool (*recognise)(const void* data, size_t size);
  bool (*read)(const void* data, size_t size, EffectDesc* out, std::string* error);
};
const EffectForm kForms[] = {
    {"effect-text", IsEffectText, ParseEffectText},
};

struct Uniform {
  size_t param;
  int location;
};

struct SamplerUse {
  size_t sampler;
  int location;
  UINT stage;
};

struct PassProgram {
  Ref<GlslProgram> program;
  int worldViewProj = -1;  // location of d3dx_WorldViewProj, when the program reads it
  std::vector<Uniform> uniforms;
  std::vector<SamplerUse> samplers;
};

// A device state saved at Begin and put back at End.
struct Saved {
  StateKind kind;
  DWORD index, state, value;
  bool operator==(const Saved& o) const { return kind == o.kind && index == o.index && state == o.state; }
};

class Effect final : public ComObject<ID3DXEffect> {
 public:
  Effect(IDirect3DDevice9* device, EffectDesc desc, const char* creator) : desc_(std::move(desc)), creator_(creator) {
    device_ = Ref<IDirect3DDevice9>::Share(device);
    values_.resize(desc_.parameters.size());
    textures_.resize(desc_.parameters.size());
    for (size_t i = 0; i < desc_.parameters.size(); ++i) values_[i] = desc_.parameters[i].value;
  }

  ~Effect() override {
    if (began_) End();
  }

  // Builds every pass's program; false with the reason when one does not compile.
  bool Build(std::string* error) {
    programs_.resize(desc_.techniques.size());
    for (size_t t = 0; t < desc_.techniques.size(); ++t) {
      for (size_t p = 0; p < desc_.techniques[t].passes.size(); ++p) {
        const EffectPass& pass = desc_.techniques[t].passes[p];
        PassProgram prog;
        if (!pass.vertexShader.empty()) {
          std::string log;
          if (FAILED(CreateGlslProgram(device_.get(), pass.vertexShader.c_str(), pass.pixelShader.c_str(), prog.program.out(), &log))) {
            *error = "technique " + desc_.techniques[t].name + " pass " + std::to_string(p) + ": " + log;
            return false;
          }
          Bind(&prog);
        }
        programs_[t].push_back(std::move(prog));
      }
    }
    return true;
  }

  HRESULT GetDesc(D3DXEFFECT_DESC* d) override {
    if (!d) return D3DERR_INVALIDCALL;
    *d = {creator_, static_cast<UINT>(desc_.parameters.size()), static_cast<UINT>(desc_.techniques.size()), 0};
    return S_OK;
  }

  HRESULT GetParameterDesc(D3DXHANDLE h, D3DXPARAMETER_DESC* d) override {
    const int i = Param(h);
    if (i < 0 || !d) return D3DERR_INVALIDCALL;
    const EffectParam& p = desc_.parameters[i];
    *d = D3DXPARAMETER_DESC{};
    d->Name = p.name.c_str();
    d->Class = p.kind == ParamKind::Texture ? D3DXPC_OBJECT : p.rows > 1 ? D3DXPC_MATRIX_ROWS : p.columns > 1 ? D3DXPC_VECTOR : D3DXPC_SCALAR;
    d->Type = p.kind == ParamKind::Texture ? D3DXPT_TEXTURE : p.kind == ParamKind::Int ? D3DXPT_INT : p.kind == ParamKind::Bool ? D3DXPT_BOOL : D3DXPT_FLOAT;
    d->Rows = p.rows;
    d->Columns = p.columns;
    d->Elements = p.elements;
    d->Bytes = p.kind == ParamKind::Texture ? sizeof(void*) : p.Count() * 4;
    return S_OK;
  }

  D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) override {
    return parent || index >= desc_.parameters.size() ? nullptr : desc_.parameters[index].name.c_str();
  }
  D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override {
    const int i = parent ? -1 : Param(name);
    return i < 0 ? nullptr : desc_.parameters[i].name.c_str();
  }
  D3DXHANDLE GetTechnique(UINT index) override {
    return index < desc_.techniques.size() ? desc_.techniques[index].name.c_str() : nullptr;
  }
  D3DXHANDLE GetTechniqueByName(LPCSTR name) override {
    const int i = Technique(name);
    return i < 0 ? nullptr : desc_.techniques[i].name.c_str();
  }

  HRESULT SetValue(D3DXHANDLE h, const void* data, UINT bytes) override {
    const int i = Param(h);
    if (i < 0 || !data) return D3DERR_INVALIDCALL;
    const EffectParam& p = desc_.parameters[i];
    if (p.kind == ParamKind::Texture) {
      if (bytes < sizeof(IDirect3DBaseTexture9*)) return D3DERR_INVALIDCALL;
      IDirect3DBaseTexture9* t;
      std::memcpy(&t, data, sizeof t);
      return SetTexture(h, t);
    }
    const UINT n = std::min<UINT>(bytes / 4, p.Count());
    for (UINT k = 0; k < n; ++k) {
      const BYTE* src = static_cast<const BYTE*>(data) + k * 4;
      if (p.kind == ParamKind::Float) {
        std::memcpy(&values_[i][k], src, 4);
      } else {
        INT v;
        std::memcpy(&v, src, 4);
        values_[i][k] = p.kind == ParamKind::Bool ? (v != 0) : static_cast<float>(v);
      }
    }
    return S_OK;
  }
  HRESULT SetBool(D3DXHANDLE h, BOOL v) override { return SetNumbers(h, std::vector<float>{v ? 1.0f : 0.0f}); }
  HRESULT SetInt(D3DXHANDLE h, INT v) override { return SetNumbers(h, std::vector<float>{static_cast<float>(v)}); }
  HRESULT SetFloat(D3DXHANDLE h, float v) override { return SetNumbers(h, std::vector<float>{v}); }
  HRESULT GetFloat(D3DXHANDLE h, float* v) override { return GetNumbers(h, v, 1); }
  HRESULT SetFloatArray(D3DXHANDLE h, const float* v, UINT count) override {
    if (!v && count) return D3DERR_INVALIDCALL;
    return SetNumbers(h, std::vector<float>(v, v + count));
  }
  HRESULT GetFloatArray(D3DXHANDLE h, float* v, UINT count) override { return GetNumbers(h, v, count); }
  HRESULT SetVector(D3DXHANDLE h, const D3DXVECTOR4* v) override {
    if (!v) return D3DERR_INVALIDCALL;
    return SetNumbers(h, std::vector<float>{v->x, v->y, v->z, v->w});
  }
  HRESULT GetVector(D3DXHANDLE h, D3DXVECTOR4* v) override {
    if (!v) return D3DERR_INVALIDCALL;
    *v = D3DXVECTOR4();
    return GetNumbers(h, &v->x, 4);
  }
  HRESULT SetMatrix(D3DXHANDLE h, const D3DXMATRIX* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    return SetNumbers(h, std::vector<float>(&m->_11, &m->_11 + 16));
  }
  HRESULT GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    *m = D3DXMATRIX();
    return GetNumbers(h, &m->_11, 16);
  }
  HRESULT SetTexture(D3DXHANDLE h, IDirect3DBaseTexture9* t) override {
    const int i = Param(h);
    if (i < 0 || desc_.parameters[i].kind != ParamKind::Texture) return D3DERR_INVALIDCALL;
    textures_[i] = Ref<IDirect3DBaseTexture9>::Share(t);
    return S_OK;
  }
  HRESULT GetTexture(D3DXHANDLE h, IDirect3DBaseTexture9** t) override {
    const int i = Param(h);
    if (i < 0 || !t || desc_.parameters[i].kind != ParamKind::Texture) return D3DERR_INVALIDCALL;
    *t = textures_[i].get();
    if (*t) (*t)->AddRef();
    return S_OK;
  }

  HRESULT SetTechnique(D3DXHANDLE h) override {
    const int i = Technique(h);
    if (i < 0 || began_) return D3DERR_INVALIDCALL;
    current_ = i;
    return S_OK;
  }
  D3DXHANDLE GetCurrentTechnique() override { return current_ < 0 ? nullptr : desc_.techniques[current_].name.c_str(); }
  HRESULT ValidateTechnique(D3DXHANDLE h) override { return Technique(h) < 0 ? D3DERR_INVALIDCALL : S_OK; }
  HRESULT FindNextValidTechnique(D3DXHANDLE h, D3DXHANDLE* next) override {
    if (!next) return D3DERR_INVALIDCALL;
    const int from = h ? Technique(h) : -1;
    if (h && from < 0) return D3DERR_INVALIDCALL;
    *next = static_cast<size_t>(from + 1) < desc_.techniques.size() ? desc_.techniques[from + 1].name.c_str() : nullptr;
    return S_OK;
  }

  HRESULT Begin(UINT* passes, DWORD flags) override {
    if (current_ < 0 || began_) return D3DERR_INVALIDCALL;
    began_ = true;
    saved_.clear();
    savedTextures_.clear();
    savedProgram_ = Ref<GlslProgram>::Share(GetGlslProgram(device_.get()));
    if (!(flags & D3DXFX_DONOTSAVESTATE)) SaveStates(flags);
    if (passes) *passes = static_cast<UINT>(desc_.techniques[current_].passes.size());
    return S_OK;
  }

  HRESULT BeginPass(UINT pass) override {
    if (!began_ || activePass_ >= 0 || pass >= desc_.techniques[current_].passes.size()) return D3DERR_INVALIDCALL;
    activePass_ = static_cast<int>(pass);
    for (const EffectState& s : desc_.techniques[current_].passes[pass].states) Apply(s);
    PassProgram& prog = programs_[current_][pass];
    SetGlslProgram(device_.get(), prog.program.get());
    Upload(prog);
    return S_OK;
  }

  HRESULT CommitChanges() override {
    if (activePass_ < 0) return D3DERR_INVALIDCALL;
    Upload(programs_[current_][activePass_]);
    return S_OK;
  }

  HRESULT EndPass() override {
    if (activePass_ < 0) return D3DERR_INVALIDCALL;
    activePass_ = -1;
    return S_OK;
  }

  // The program in place at Begin always comes back: our fixed-function pipeline has no
  // other way back from a pass's program.
  HRESULT End() override {
    if (!began_) return D3DERR_INVALIDCALL;
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Restore(*it);
    for (auto& [stage, texture] : savedTextures_) device_->SetTexture(stage, texture.get());
    SetGlslProgram(device_.get(), savedProgram_.get());
    saved_.clear();
    savedTextures_.clear();
    savedProgram_.reset();
    activePass_ = -1;
    began_ = false;
    return S_OK;
  }

  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_.get();
    return S_OK;
  }
  // Programs live in the device's GL context, which a reset keeps, so nothing is released.
  HRESULT OnLostDevice() override { return S_OK; }
  HRESULT OnResetDevice() override { return S_OK; }

  void SelectFirstTechnique() { current_ = desc_.techniques.empty() ? -1 : 0; }

 private:
  // A handle is the name string this effect handed out, or any name.
  static int Find(D3DXHANDLE h, size_t n, const std::string& (*nameOf)(const Effect&, size_t), const Effect& self) {
    if (!h) return -1;
    for (size_t i = 0; i < n; ++i)
      if (nameOf(self, i).c_str() == h) return static_cast<int>(i);
    for (size_t i = 0; i < n; ++i)
      if (nameOf(self, i) == h) return static_cast<int>(i);
    return -1;
  }
  int Param(D3DXHANDLE h) const {
    return Find(h, desc_.parameters.size(), [](const Effect& e, size_t i) -> const std::string& { return e.desc_.parameters[i].name; }, *this);
  }
  int Technique(D3DXHANDLE h) const {
    return Find(h, desc_.techniques.size(), [](const Effect& e, size_t i) -> const std::string& { return e.desc_.techniques[i].name; }, *this);
  }

  HRESULT SetNumbers(D3DXHANDLE h, const std::vector<float>& v) {
    const int i = Param(h);
    if (i < 0 || desc_.parameters[i].kind == ParamKind::Texture) return D3DERR_INVALIDCALL;
    const size_t n = std::min(v.size(), values_[i].size());
    for (size_t k = 0; k < n; ++k)
      values_[i][k] = desc_.parameters[i].kind == ParamKind::Bool ? (v[k] != 0.0f) : v[k];
    return S_OK;
  }
  HRESULT GetNumbers(D3DXHANDLE h, float* out, UINT count) {
    const int i = Param(h);
    if (i < 0 || !out || desc_.parameters[i].kind == ParamKind::Texture) return D3DERR_INVALIDCALL;
    std::copy_n(values_[i].begin(), std::min<size_t>(count, values_[i].size()), out);
    return S_OK;
  }

  void Bind(PassProgram* prog) {
    prog->worldViewProj = prog->program->UniformLocation("d3dx_WorldViewProj");
    for (size_t i = 0; i < desc_.parameters.size(); ++i) {
      if (desc_.parameters[i].kind == ParamKind::Texture) continue;
      const int loc = prog->program->UniformLocation(desc_.parameters[i].name.c_str());
      if (loc >= 0) prog->uniforms.push_back({i, loc});
    }
    UINT stage = 0;
    for (size_t s = 0; s < desc_.samplers.size() && stage < kMaxStages; ++s) {
      const int loc = prog->program->UniformLocation(desc_.samplers[s].name.c_str());
      if (loc >= 0) prog->samplers.push_back({s, loc, stage++});
    }
  }

  int TextureParam(const std::string& name) const { return Param(name.c_str()); }

  void Upload(PassProgram& prog) {
    if (prog.worldViewProj >= 0) {
      // The device's transforms, for vertex stages that do what the fixed-function one does.
      D3DXMATRIX world, view, projection;
      device_->GetTransform(D3DTS_WORLD, &world);
      device_->GetTransform(D3DTS_VIEW, &view);
      device_->GetTransform(D3DTS_PROJECTION, &projection);
      const D3DXMATRIX wvp = world * view * projection;
      prog.program->SetMatrices(prog.worldViewProj, &wvp, 1);
    }
    for (const SamplerUse& use : prog.samplers) {
      const EffectSampler& s = desc_.samplers[use.sampler];
      const int t = s.texture.empty() ? -1 : TextureParam(s.texture);
      device_->SetTexture(use.stage, t < 0 ? nullptr : textures_[t].get());
      for (const auto& [state, value] : s.states)
        device_->SetSamplerState(use.stage, static_cast<D3DSAMPLERSTATETYPE>(state), value);
      prog.program->SetSampler(use.location, use.stage);
    }
    for (const Uniform& u : prog.uniforms) {
      const EffectParam& p = desc_.parameters[u.param];
      const std::vector<float>& v = values_[u.param];
      const UINT n = p.elements ? p.elements : 1;
      if (p.kind != ParamKind::Float) {
        std::vector<int> ints(v.begin(), v.end());
        prog.program->SetInts(u.location, ints.data(), static_cast<UINT>(ints.size()));
      } else if (p.rows == 4) {
        std::vector<D3DMATRIX> m(n);
        std::memcpy(m.data(), v.data(), n * sizeof(D3DMATRIX));
        prog.program->SetMatrices(u.location, m.data(), n);
      } else if (p.columns == 1) {
        prog.program->SetFloats(u.location, v.data(), n);
      } else if (p.columns == 2) {
        prog.program->SetVec2s(u.location, v.data(), n);
      } else if (p.columns == 3) {
        prog.program->SetVec3s(u.location, v.data(), n);
      } else {
        prog.program->SetVec4s(u.location, v.data(), n);
      }
    }
  }

  void Apply(const EffectState& s) {
    if (s.kind == StateKind::Texture) {
      const int t = TextureParam(s.parameter);
      device_->SetTexture(s.index, t < 0 ? nullptr : textures_[t].get());
    } else {
      SetValue(s.kind, s.index, s.state, s.value);
    }
  }

  void Restore(const Saved& s) { SetValue(s.kind, s.index, s.state, s.value); }

  // A render, stage or sampler state; textures are bound apart.
  void SetValue(StateKind kind, DWORD index, DWORD state, DWORD value) {
    switch (kind) {
      case StateKind::Render: device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value); break;
      case StateKind::TextureStage:
        device_->SetTextureStageState(index, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value);
        break;
      case StateKind::Sampler: device_->SetSamplerState(index, static_cast<D3DSAMPLERSTATETYPE>(state), value); break;
      case StateKind::Texture: break;
    }
  }

  void Save(StateKind kind, DWORD index, DWORD state) {
    Saved s{kind, index, state, 0};
    if (std::find(saved_.begin(), saved_.end(), s) != saved_.end()) return;
    switch (kind) {
      case StateKind::Render: device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &s.value); break;
      case StateKind::TextureStage:
        device_->GetTextureStageState(index, static_cast<D3DTEXTURESTAGESTATETYPE>(state), &s.value);
        break;
      case StateKind::Sampler: device_->GetSamplerState(index, static_cast<D3DSAMPLERSTATETYPE>(state), &s.value); break;
      case StateKind::Texture: SaveTexture(index); return;
    }
    saved_.push_back(s);
  }

  void SaveTexture(DWORD stage) {
    for (const auto& [st, tex] : savedTextures_)
      if (st == stage) return;
    IDirect3DBaseTexture9* t = nullptr;
    device_->GetTexture(stage, &t);
    savedTextures_.emplace_back(stage, Ref<IDirect3DBaseTexture9>(t));
  }

  void SaveStates(DWORD flags) {
    const EffectTechnique& t = desc_.techniques[current_];
    for (size_t p = 0; p < t.passes.size(); ++p) {
      for (const EffectState& s : t.passes[p].states)
        if (s.kind != StateKind::Sampler || !(flags & D3DXFX_DONOTSAVESAMPLERSTATE)) Save(s.kind, s.index, s.state);
      for (const SamplerUse& use : programs_[current_][p].samplers) {
        SaveTexture(use.stage);
        if (flags & D3DXFX_DONOTSAVESAMPLERSTATE) continue;
        for (const auto& st : desc_.samplers[use.sampler].states) Save(StateKind::Sampler, use.stage, st.first);
      }
    }
  }

  Ref<IDirect3DDevice9> device_;
  EffectDesc desc_;
  const char* creator_;
  std::vector<std::vector<float>> values_;
  std::vector<Ref<IDirect3DBaseTexture9>> textures_;
  std::vector<std::vector<PassProgram>> programs_;
  int current_ = -1;
  bool began_ = false;
  int activePass_ = -1;
  std::vector<Saved> saved_;
  std::vector<std::pair<DWORD, Ref<IDirect3DBaseTexture9>>> savedTextures_;
  Ref<GlslProgram> savedProgram_;
};

void ReportError(const std::string& message, ID3DXBuffer** errors) {
  if (!errors) return;
  if (SUCCEEDED(D3DXCreateBuffer(static_cast<DWORD>(message.size() + 1), errors)))
    std::memcpy((*errors)->GetBufferPointer(), message.c_str(), message.size() + 1);
}

}  // namespace
}  // namespace d3dx

using namespace d3dx;

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT size, const D3DXMACRO* /*defines*/,
                         ID3DXInclude* /*include*/, DWORD /*flags*/, ID3DXEffectPool* /*pool*/, ID3DXEffect** effect,
                         ID3DXBuffer** errors) {
  if (errors) *errors = nullptr;
  if (!device || !data || !effect) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  for (const EffectForm& form : kForms) {
    if (!form.recognise(data, size)) continue;
    EffectDesc desc;
    std::string error;
    if (!form.read(data, size, &desc, &error)) {
      ReportError(error, errors);
      return D3DXERR_INVALIDDATA;
    }
    Ref<Effect> e(new Effect(device, std::move(desc), form.name));
    if (!e->Build(&error)) {
      ReportError(error, errors);
      return D3DXERR_INVALIDDATA;
    }
    e->SelectFirstTechnique();
    *effect = e.detach();
    return S_OK;
  }
  ReportError("effect bytes of no known form", errors);
  return D3DXERR_INVALIDDATA;
}
