// The effect runtime: ID3DXEffect over the form-neutral effect model, drawing through the
// device's GLSL program hook. Parameters are bound by index when the effect is built, and a
// pass sends only the parameters that changed since it last sent them.
#include <algorithm>
#include <cstdint>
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

// A pass as it runs: its program (none for a fixed-function pass), what the effect's form bound
// at creation, and what the pass last sent.
struct PassBinding {
  Ref<GlslProgram> program;
  int worldViewProj = -1;  // where the device's world x view x projection goes, when the program reads it
  std::vector<ParamBinding> params;
  std::vector<SamplerBinding> samplers;
  std::vector<StageTexture> textures;
  std::uint64_t seen = 0;  // parameters of a later version changed since the pass last sent them
  D3DXMATRIX sentWorldViewProj;
  bool worldViewProjSent = false;
};

Shape ShapeOf(const EffectParam& p) {
  if (p.kind != ParamKind::Float) return Shape::Ints;
  if (p.rows == 4) return Shape::Matrices;
  static constexpr Shape kVectors[] = {Shape::Floats, Shape::Floats, Shape::Vec2s, Shape::Vec3s, Shape::Vec4s};
  return kVectors[std::min<UINT>(p.columns, 4)];
}

// The text form's binding: GLSL stages whose uniforms and samplers are named after the
// parameters and samplers. Sampler uniforms take their stages here, once.
bool BindGlslByName(IDirect3DDevice9* device, const EffectDesc& desc, const EffectPass& pass, PassBinding* out,
                    std::string* error) {
  if (pass.vertexShader.empty()) return true;
  if (FAILED(CreateGlslProgram(device, pass.vertexShader.c_str(), pass.pixelShader.c_str(), out->program.out(), error)))
    return false;
  GlslProgram* program = out->program.get();
  out->worldViewProj = program->UniformLocation("d3dx_WorldViewProj");
  for (UINT i = 0; i < desc.parameters.size(); ++i) {
    const EffectParam& p = desc.parameters[i];
    if (p.kind == ParamKind::Texture) continue;
    const int location = program->UniformLocation(p.name.c_str());
    const Shape shape = ShapeOf(p);
    if (location >= 0) out->params.push_back({i, location, shape, shape == Shape::Ints ? p.Count() : std::max(1u, p.elements)});
  }
  UINT stage = 0;
  for (UINT s = 0; s < desc.samplers.size() && stage < kMaxStages; ++s) {
    const int location = program->UniformLocation(desc.samplers[s].name.c_str());
    if (location < 0) continue;
    program->SetSampler(location, stage);
    out->samplers.push_back({s, stage++});
  }
  return true;
}

// The forms D3DXCreateEffect can read: each fills the same model and binds a pass of it to a
// program its own way.
struct EffectForm {
  const char* name;
  bool (*recognise)(const void* data, size_t size);
  bool (*read)(const void* data, size_t size, EffectDesc* out, std::string* error);
  bool (*bind)(IDirect3DDevice9* device, const EffectDesc& desc, const EffectPass& pass, PassBinding* out,
               std::string* error);
};
const EffectForm kForms[] = {
    {"effect-text", IsEffectText, ParseEffectText, BindGlslByName},
};

// A device state saved at Begin and put back at End.
struct Saved {
  StateKind kind;
  DWORD index, state, value;
  bool operator==(const Saved& o) const { return kind == o.kind && index == o.index && state == o.state; }
};

// Whole numbers of a float parameter for an int uniform: NaN reads 0, the rest saturates.
int ToInt(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(v);
}

class Effect final : public ComObject<ID3DXEffect> {
 public:
  Effect(IDirect3DDevice9* device, EffectDesc desc, const char* creator) : desc_(std::move(desc)), creator_(creator) {
    device_ = Ref<IDirect3DDevice9>::Share(device);
    const size_t n = desc_.parameters.size();
    offsets_.resize(n);
    versions_.assign(n, clock_);
    textures_.resize(n);
    size_t total = 0, ints = 0, matrices = 0;
    for (size_t i = 0; i < n; ++i) {
      const EffectParam& p = desc_.parameters[i];
      offsets_[i] = total;
      total += p.value.size();
      if (p.kind == ParamKind::Int || p.kind == ParamKind::Bool) ints = std::max<size_t>(ints, p.Count());
      if (p.kind == ParamKind::Float && p.rows == 4) matrices = std::max<size_t>(matrices, p.Count() / 16);
    }
    numbers_.reserve(total);
    for (const EffectParam& p : desc_.parameters) numbers_.insert(numbers_.end(), p.value.begin(), p.value.end());
    ints_.resize(ints);
    matrices_.resize(matrices);
  }

  ~Effect() override {
    if (began_) End();
  }

  // Builds and binds every pass through the form; false with the reason when one does not build.
  bool Build(const EffectForm& form, std::string* error) {
    passes_.resize(desc_.techniques.size());
    for (size_t t = 0; t < desc_.techniques.size(); ++t) {
      for (size_t p = 0; p < desc_.techniques[t].passes.size(); ++p) {
        const EffectPass& pass = desc_.techniques[t].passes[p];
        PassBinding binding;
        std::string log;
        if (!form.bind(device_.get(), desc_, pass, &binding, &log)) {
          *error = "technique " + desc_.techniques[t].name + " pass " + std::to_string(p) + ": " + log;
          return false;
        }
        ResolveTextures(pass, &binding);
        passes_[t].push_back(std::move(binding));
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
    bool changed = false;
    for (UINT k = 0; k < n; ++k) {
      const BYTE* src = static_cast<const BYTE*>(data) + k * 4;
      float v;
      if (p.kind == ParamKind::Float) {
        std::memcpy(&v, src, 4);
      } else {
        INT x;
        std::memcpy(&x, src, 4);
        v = p.kind == ParamKind::Bool ? (x != 0) : static_cast<float>(x);
      }
      changed |= Put(i, k, v);
    }
    if (changed) Touch(i);
    return S_OK;
  }
  HRESULT SetBool(D3DXHANDLE h, BOOL v) override {
    const float f = v ? 1.0f : 0.0f;
    return SetNumbers(h, &f, 1);
  }
  HRESULT SetInt(D3DXHANDLE h, INT v) override {
    const float f = static_cast<float>(v);
    return SetNumbers(h, &f, 1);
  }
  HRESULT SetFloat(D3DXHANDLE h, float v) override { return SetNumbers(h, &v, 1); }
  HRESULT GetFloat(D3DXHANDLE h, float* v) override { return GetNumbers(h, v, 1); }
  HRESULT SetFloatArray(D3DXHANDLE h, const float* v, UINT count) override {
    if (!v && count) return D3DERR_INVALIDCALL;
    return SetNumbers(h, v, count);
  }
  HRESULT GetFloatArray(D3DXHANDLE h, float* v, UINT count) override { return GetNumbers(h, v, count); }
  HRESULT SetVector(D3DXHANDLE h, const D3DXVECTOR4* v) override {
    if (!v) return D3DERR_INVALIDCALL;
    const float f[4] = {v->x, v->y, v->z, v->w};
    return SetNumbers(h, f, 4);
  }
  HRESULT GetVector(D3DXHANDLE h, D3DXVECTOR4* v) override {
    if (!v) return D3DERR_INVALIDCALL;
    *v = D3DXVECTOR4();
    return GetNumbers(h, &v->x, 4);
  }
  HRESULT SetMatrix(D3DXHANDLE h, const D3DXMATRIX* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    return SetNumbers(h, &m->_11, 16);
  }
  HRESULT GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    *m = D3DXMATRIX();
    return GetNumbers(h, &m->_11, 16);
  }
  HRESULT SetTexture(D3DXHANDLE h, IDirect3DBaseTexture9* t) override {
    const int i = Param(h);
    if (i < 0 || desc_.parameters[i].kind != ParamKind::Texture) return D3DERR_INVALIDCALL;
    if (textures_[i].get() != t) {
      textures_[i] = Ref<IDirect3DBaseTexture9>::Share(t);
      Touch(i);
    }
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

  // The pass's device states, textures and sampler states are set in full (the device drops
  // what it already has); its program gets the parameters changed since it last ran.
  HRESULT BeginPass(UINT pass) override {
    if (!began_ || activePass_ >= 0 || pass >= desc_.techniques[current_].passes.size()) return D3DERR_INVALIDCALL;
    activePass_ = static_cast<int>(pass);
    for (const EffectState& s : desc_.techniques[current_].passes[pass].states)
      if (s.kind != StateKind::Texture) SetState(s.kind, s.index, s.state, s.value);
    PassBinding& binding = passes_[current_][pass];
    for (const StageTexture& t : binding.textures) device_->SetTexture(t.stage, TextureOf(t.param));
    for (const SamplerBinding& use : binding.samplers) {
      device_->SetTexture(use.stage, TextureOf(use.texture));
      for (const auto& [state, value] : desc_.samplers[use.sampler].states)
        device_->SetSamplerState(use.stage, static_cast<D3DSAMPLERSTATETYPE>(state), value);
    }
    SetGlslProgram(device_.get(), binding.program.get());
    SendWorldViewProj(binding);
    SendParams(binding);
    return S_OK;
  }

  // Sends what changed since the pass last sent: nothing when nothing did.
  HRESULT CommitChanges() override {
    if (activePass_ < 0) return D3DERR_INVALIDCALL;
    PassBinding& binding = passes_[current_][activePass_];
    SendWorldViewProj(binding);
    if (binding.seen == clock_) return S_OK;
    for (const StageTexture& t : binding.textures)
      if (Changed(binding, t.param)) device_->SetTexture(t.stage, TextureOf(t.param));
    for (const SamplerBinding& use : binding.samplers)
      if (Changed(binding, use.texture)) device_->SetTexture(use.stage, TextureOf(use.texture));
    SendParams(binding);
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
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) SetState(it->kind, it->index, it->state, it->value);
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

  // Texture names of the model become parameter indices, once.
  void ResolveTextures(const EffectPass& pass, PassBinding* binding) const {
    for (const EffectState& s : pass.states)
      if (s.kind == StateKind::Texture) binding->textures.push_back({s.index, Param(s.parameter.c_str())});
    for (SamplerBinding& use : binding->samplers) {
      const std::string& name = desc_.samplers[use.sampler].texture;
      use.texture = name.empty() ? -1 : Param(name.c_str());
    }
  }

  IDirect3DBaseTexture9* TextureOf(int param) const { return param < 0 ? nullptr : textures_[param].get(); }
  bool Changed(const PassBinding& binding, int param) const { return param >= 0 && versions_[param] > binding.seen; }

  // Stores number k of parameter i; true when it differs from what was there.
  bool Put(int i, size_t k, float v) {
    float& slot = numbers_[offsets_[i] + k];
    if (std::memcmp(&slot, &v, sizeof v) == 0) return false;
    slot = v;
    return true;
  }
  void Touch(int i) { versions_[i] = ++clock_; }

  HRESULT SetNumbers(D3DXHANDLE h, const float* v, size_t count) {
    const int i = Param(h);
    if (i < 0 || desc_.parameters[i].kind == ParamKind::Texture) return D3DERR_INVALIDCALL;
    const bool isBool = desc_.parameters[i].kind == ParamKind::Bool;
    const size_t n = std::min<size_t>(count, desc_.parameters[i].value.size());
    bool changed = false;
    for (size_t k = 0; k < n; ++k) changed |= Put(i, k, isBool ? (v[k] != 0.0f) : v[k]);
    if (changed) Touch(i);
    return S_OK;
  }
  HRESULT GetNumbers(D3DXHANDLE h, float* out, UINT count) {
    const int i = Param(h);
    if (i < 0 || !out || desc_.parameters[i].kind == ParamKind::Texture) return D3DERR_INVALIDCALL;
    const float* v = numbers_.data() + offsets_[i];
    std::copy_n(v, std::min<size_t>(count, desc_.parameters[i].value.size()), out);
    return S_OK;
  }

  // The device's transforms, for vertex stages that do what the fixed-function one does; sent
  // when their product differs from what the pass's program holds.
  void SendWorldViewProj(PassBinding& binding) {
    if (binding.worldViewProj < 0) return;
    D3DXMATRIX world, view, projection;
    device_->GetTransform(D3DTS_WORLD, &world);
    device_->GetTransform(D3DTS_VIEW, &view);
    device_->GetTransform(D3DTS_PROJECTION, &projection);
    const D3DXMATRIX wvp = world * view * projection;
    if (binding.worldViewProjSent && std::memcmp(&wvp, &binding.sentWorldViewProj, sizeof wvp) == 0) return;
    binding.program->SetMatrices(binding.worldViewProj, &wvp, 1);
    binding.sentWorldViewProj = wvp;
    binding.worldViewProjSent = true;
  }

  void SendParams(PassBinding& binding) {
    if (binding.seen == clock_) return;
    for (const ParamBinding& b : binding.params)
      if (versions_[b.param] > binding.seen) Send(binding.program.get(), b);
    binding.seen = clock_;
  }

  void Send(GlslProgram* program, const ParamBinding& b) {
    const float* v = numbers_.data() + offsets_[b.param];
    switch (b.shape) {
      case Shape::Ints:
        for (UINT k = 0; k < b.count; ++k) ints_[k] = ToInt(v[k]);
        program->SetInts(b.location, ints_.data(), b.count);
        break;
      case Shape::Matrices:
        std::memcpy(matrices_.data(), v, b.count * sizeof(D3DMATRIX));
        program->SetMatrices(b.location, matrices_.data(), b.count);
        break;
      case Shape::Floats: program->SetFloats(b.location, v, b.count); break;
      case Shape::Vec2s: program->SetVec2s(b.location, v, b.count); break;
      case Shape::Vec3s: program->SetVec3s(b.location, v, b.count); break;
      case Shape::Vec4s: program->SetVec4s(b.location, v, b.count); break;
    }
  }

  // A render, stage or sampler state; textures are bound apart.
  void SetState(StateKind kind, DWORD index, DWORD state, DWORD value) {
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
      for (const SamplerBinding& use : passes_[current_][p].samplers) {
        SaveTexture(use.stage);
        if (flags & D3DXFX_DONOTSAVESAMPLERSTATE) continue;
        for (const auto& st : desc_.samplers[use.sampler].states) Save(StateKind::Sampler, use.stage, st.first);
      }
    }
  }

  Ref<IDirect3DDevice9> device_;
  EffectDesc desc_;
  const char* creator_;
  // Parameter values, all numbers in one array; each parameter's change version.
  std::vector<float> numbers_;
  std::vector<size_t> offsets_;
  std::uint64_t clock_ = 1;
  std::vector<std::uint64_t> versions_;
  std::vector<Ref<IDirect3DBaseTexture9>> textures_;
  // Room to convert a parameter for sending, sized at creation so sending allocates nothing.
  std::vector<int> ints_;
  std::vector<D3DMATRIX> matrices_;
  std::vector<std::vector<PassBinding>> passes_;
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
    if (!e->Build(form, &error)) {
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
