// The effect runtime: ID3DXEffect over the form-neutral effect model, drawing through the
// device's GLSL program hook. Parameters are bound by index when the effect is built, and a
// pass sends only the parameters that changed since it last sent them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/shader_program.h"
#include "platform/d3dx9/com_object.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "platform/d3dx9/effect_binding.h"
#include "platform/d3dx9/effect_desc.h"
#include "platform/d3dx9/effect_fx2.h"
#include "platform/d3dx9/effect_params.h"
#include "platform/d3dx9/effect_text.h"
#include "platform/d3dx9/fx2_binding.h"
#include "platform/d3dx9/fx2_state_table.h"
#include "platform/d3dx9/preshader.h"

namespace d3dx {
namespace {

constexpr UINT kMaxStages = 8;
// D3DXREGISTER_SET of a constant table's entries.
constexpr DWORD kSetBool = 0, kSetInt = 1, kSetFloat = 2;

Shape ShapeOf(const EffectParam& p) {
  if (p.kind != ParamKind::Float) return Shape::Ints;
  if (p.rows == 4 && p.columns == 4) return Shape::Matrices;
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
    if (!p.Numeric()) continue;
    const int location = program->UniformLocation(p.name.c_str());
    const Shape shape = ShapeOf(p);
    // Whole shapes the parameter's numbers fill: a matrix that is not 4x4 goes as its rows.
    const UINT per = shape == Shape::Matrices ? 16 : shape == Shape::Ints ? 1 : std::min<UINT>(p.columns, 4);
    if (location >= 0) out->params.push_back({i, location, shape, p.Count() / std::max<UINT>(1, per)});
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
    {"fx_2_0", IsEffectFx2, ReadEffectFx2, BindFx2Pass},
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

D3DXPARAMETER_TYPE TypeOf(ParamKind kind) {
  switch (kind) {
    case ParamKind::Float: return D3DXPT_FLOAT;
    case ParamKind::Int: return D3DXPT_INT;
    case ParamKind::Bool: return D3DXPT_BOOL;
    case ParamKind::Texture: return D3DXPT_TEXTURE;
    case ParamKind::String: return D3DXPT_STRING;
    case ParamKind::Sampler: return D3DXPT_SAMPLER;
    case ParamKind::VertexShader: return D3DXPT_VERTEXSHADER;
    case ParamKind::PixelShader: return D3DXPT_PIXELSHADER;
    case ParamKind::Struct:
    case ParamKind::Void: return D3DXPT_VOID;
  }
  return D3DXPT_VOID;
}

// A state whose value follows a parameter or an expression, as it stands now: a DWORD and,
// for transforms, materials and lights, numbers.
struct StateValue {
  DWORD value = 0;
  float numbers[16] = {};
  size_t count = 0;
};

class Effect final : public ComObject<ID3DXEffect> {
  // An expression's input parameters and the tables it runs in.
  struct Expression {
    std::vector<int> params;
    PreshaderTables tables;
  };

 public:
  Effect(IDirect3DDevice9* device, EffectDesc desc, const char* creator)
      : desc_(std::move(desc)), creator_(creator), params_(desc_) {
    device_ = Ref<IDirect3DDevice9>::Share(device);
    size_t ints = 0, matrices = 0;
    for (const EffectParam& p : desc_.parameters) {
      if (p.kind == ParamKind::Int || p.kind == ParamKind::Bool) ints = std::max<size_t>(ints, p.Count());
      if (p.kind == ParamKind::Float && p.rows == 4) matrices = std::max<size_t>(matrices, p.Count() / 16);
    }
    ints_.resize(ints);
    matrices_.resize(matrices);
    textures_.resize(desc_.parameters.size());
    for (size_t i = 0; i < desc_.parameters.size(); ++i)
      if (desc_.parameters[i].kind == ParamKind::Texture) textures_[i].resize(std::max<UINT>(1, desc_.parameters[i].elements));
    // Expressions find their inputs by index and run in tables sized now.
    expressions_.resize(desc_.expressions.size());
    for (size_t e = 0; e < desc_.expressions.size(); ++e) {
      expressions_[e].tables.Size(desc_.expressions[e]);
      for (const PreshaderInput& in : desc_.expressions[e].inputs)
        expressions_[e].params.push_back(params_.TopLevel(in.parameter.c_str()));
    }
    stateParams_.resize(desc_.techniques.size());
    for (size_t t = 0; t < desc_.techniques.size(); ++t)
      for (const EffectPass& pass : desc_.techniques[t].passes) {
        std::vector<const ParamRef*>& params = stateParams_[t].emplace_back();
        for (const EffectState& s : pass.states) params.push_back(StateParameter(s));
      }
    samplerParams_.resize(desc_.samplers.size());
    for (size_t k = 0; k < desc_.samplers.size(); ++k)
      for (const EffectState& s : desc_.samplers[k].computed)
        samplerParams_[k].push_back(StateParameter(s));
  }

  // Released between Begin and End, the effect puts back none of the states it saved, as the platform does;
  // only the program in place at Begin comes back, the fixed-function pipeline having no other way back.
  ~Effect() override {
    if (began_) SetGlslProgram(device_.get(), savedProgram_.get());
  }

  // Binds the techniques in order until one is valid: that one is current after creation. A technique with a pass
  // that does not bind is kept but invalid; false, with the first reason, when no technique is valid. Linking a
  // program costs most of an effect's making, so the later techniques are bound when first asked for (validated,
  // searched or begun): an object uses one or two of an effect's techniques.
  bool Build(const EffectForm& form, std::string* error) {
    form_ = &form;
    passes_.resize(desc_.techniques.size());
    valid_.assign(desc_.techniques.size(), true);
    bound_.assign(desc_.techniques.size(), false);
    std::string firstError;
    for (size_t t = 0; t < desc_.techniques.size(); ++t)
      if (Bind(t, &firstError) && Runs(t, firstError.empty() ? &firstError : nullptr)) return true;
    if (desc_.techniques.empty()) return true;
    *error = firstError;
    return false;
  }

  // Binds every pass of technique t through the form; false when one does not bind (the technique is invalid),
  // with the first such reason in `firstError` when it is empty.
  bool Bind(size_t t, std::string* firstError) {
    bound_[t] = true;
    for (size_t p = 0; p < desc_.techniques[t].passes.size(); ++p) {
      const EffectPass& pass = desc_.techniques[t].passes[p];
      PassBinding binding;
      std::string log;
      if (valid_[t] && !form_->bind(device_.get(), desc_, pass, &binding, &log)) {
        valid_[t] = false;
        if (firstError && firstError->empty())
          *firstError = "technique " + desc_.techniques[t].name + " pass " + std::to_string(p) + ": " + log;
      }
      ResolveTextures(pass, &binding);
      passes_[t].push_back(std::move(binding));
    }
    return valid_[t];
  }

  // Binds technique t when it has not been; false while a lost device binds nothing.
  bool Bound(size_t t) {
    if (bound_[t]) return true;
    if (device_->TestCooperativeLevel() != D3D_OK) return false;
    Bind(t, nullptr);
    return true;
  }

  // Whether technique t is valid now: its passes bound, and each stage's shader, as its selector
  // chooses it with the parameters as they are, one that runs.
  bool Valid(size_t t) { return Bound(t) && valid_[t] && Runs(t, nullptr); }

  // Whether the shaders the stages of bound technique t choose now can run; the first reason why not.
  bool Runs(size_t t, std::string* why) {
    for (size_t p = 0; p < passes_[t].size(); ++p) {
      for (StageBinding* stage : {&passes_[t][p].vertex, &passes_[t][p].pixel}) {
        if (stage->shaders.empty()) continue;
        const int choice = Choose(*stage);
        if (choice >= 0 && stage->shaders[choice].error.empty()) continue;
        if (why)
          *why = "technique " + desc_.techniques[t].name + " pass " + std::to_string(p) + ": " +
                 (choice < 0 ? std::string("the shader index falls outside its array") : stage->shaders[choice].error);
        return false;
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
    const ParamRef* ref = params_.Find(h);
    if (!ref || !d) return D3DERR_INVALIDCALL;
    const EffectParam& p = *ref->shape;
    *d = D3DXPARAMETER_DESC{};
    d->Name = p.name.c_str();
    d->Semantic = p.semantic.empty() ? nullptr : p.semantic.c_str();
    d->Class = static_cast<D3DXPARAMETER_CLASS>(p.cls);
    d->Type = p.type ? static_cast<D3DXPARAMETER_TYPE>(p.type) : TypeOf(p.kind);
    d->Rows = p.rows;
    d->Columns = p.columns;
    d->Elements = p.elements;
    d->Annotations = static_cast<UINT>(p.annotations.size());
    d->StructMembers = static_cast<UINT>(p.members.size());
    d->Flags = p.flags;
    const bool numbers = p.Numeric() || p.kind == ParamKind::Struct;
    d->Bytes = numbers ? static_cast<UINT>(NumbersOf(p) * 4) : static_cast<UINT>(sizeof(void*) * std::max<UINT>(1, p.elements));
    return S_OK;
  }

  D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) override {
    if (!parent) return index < desc_.parameters.size() ? params_.Handle(index) : nullptr;
    const ParamRef* ref = params_.Find(parent);
    if (!ref || ref->shape->kind != ParamKind::Struct || ref->shape->elements) return nullptr;
    return params_.Child(*ref, index);
  }
  // A name is a path: "b[0]", "f.e", and through a parameter's annotations "c@d", "i@k[0].j";
  // under a parent, a member's name (a NULL name gives the parent).
  D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override {
    if (!parent) {
      const ParamRef* ref = name ? params_.Find(name) : nullptr;
      return ref ? ref->handle : nullptr;
    }
    const ParamRef* ref = params_.Find(parent);
    if (!ref || !name) return ref ? ref->handle : nullptr;
    const ParamRef* member = params_.Walk(*ref, std::string(".") + name);
    return member ? member->handle : nullptr;
  }
  D3DXHANDLE GetParameterElement(D3DXHANDLE h, UINT index) override {
    const ParamRef* ref = params_.Find(h);
    if (!ref || !ref->shape->elements) return nullptr;
    return params_.Child(*ref, index);
  }
  D3DXHANDLE GetTechnique(UINT index) override {
    return index < desc_.techniques.size() ? desc_.techniques[index].name.c_str() : nullptr;
  }
  D3DXHANDLE GetTechniqueByName(LPCSTR name) override {
    const int i = Technique(name);
    return i < 0 ? nullptr : desc_.techniques[i].name.c_str();
  }
  // A NULL handle describes the first technique.
  HRESULT GetTechniqueDesc(D3DXHANDLE h, D3DXTECHNIQUE_DESC* d) override {
    const int i = h ? Technique(h) : desc_.techniques.empty() ? -1 : 0;
    if (i < 0 || !d) return D3DERR_INVALIDCALL;
    const EffectTechnique& t = desc_.techniques[i];
    *d = {t.name.c_str(), static_cast<UINT>(t.passes.size()), static_cast<UINT>(t.annotations.size())};
    return S_OK;
  }
  D3DXHANDLE GetPass(D3DXHANDLE technique, UINT index) override {
    const int t = Technique(technique);
    return t < 0 || index >= desc_.techniques[t].passes.size() ? nullptr : desc_.techniques[t].passes[index].name.c_str();
  }
  D3DXHANDLE GetPassByName(D3DXHANDLE technique, LPCSTR name) override {
    const int t = Technique(technique);
    if (t < 0 || !name) return nullptr;
    for (const EffectPass& pass : desc_.techniques[t].passes)
      if (pass.name == name) return pass.name.c_str();
    return nullptr;
  }
  // The shader functions the pass would set now: a selector's choice as its inputs stand; E_FAIL,
  // with no function, when a selector chooses outside its array.
  HRESULT GetPassDesc(D3DXHANDLE h, D3DXPASS_DESC* d) override {
    const EffectPass* pass = Pass(h);
    if (!pass || !d) return D3DERR_INVALIDCALL;
    bool outside = false;
    *d = {pass->name.c_str(), static_cast<UINT>(pass->annotations.size()), Function(pass->vertexCode, &outside),
          Function(pass->pixelCode, &outside)};
    return outside ? E_FAIL : S_OK;
  }
  D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index) override {
    const std::vector<EffectParam>* list = Annotations(object);
    return list ? params_.Annotation(*list, index) : nullptr;
  }
  D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, LPCSTR name) override {
    const std::vector<EffectParam>* list = Annotations(object);
    return list ? params_.AnnotationByName(*list, name) : nullptr;
  }

  // Values: numbers through the parameter table, objects here.
  HRESULT SetValue(D3DXHANDLE h, const void* data, UINT bytes) override {
    const ParamRef* ref = params_.Find(h);
    if (!ref || !data) return D3DERR_INVALIDCALL;
    if (ref->shape->kind == ParamKind::Texture || ref->shape->kind == ParamKind::String) return SetObjects(*ref, data, bytes);
    return params_.SetValue(*ref, data, bytes);
  }
  HRESULT GetValue(D3DXHANDLE h, void* data, UINT bytes) override {
    const ParamRef* ref = params_.Find(h);
    if (!ref || !data) return D3DERR_INVALIDCALL;
    if (ref->shape->cls == ParamClass::Object) return GetObjects(*ref, data, bytes);
    return params_.GetValue(*ref, data, bytes);
  }
  HRESULT SetBool(D3DXHANDLE h, BOOL v) override {
    const ParamRef* ref = params_.Find(h);
    return ref ? params_.SetScalar(*ref, v != FALSE, ParamKind::Bool) : D3DERR_INVALIDCALL;
  }
  HRESULT GetBool(D3DXHANDLE h, BOOL* v) override {
    const ParamRef* ref = params_.Find(h);
    return ref ? params_.GetScalar(*ref, reinterpret_cast<DWORD*>(v), ParamKind::Bool) : D3DERR_INVALIDCALL;
  }
  HRESULT SetBoolArray(D3DXHANDLE h, const BOOL* v, UINT count) override {
    return SetArray(h, reinterpret_cast<const DWORD*>(v), count, ParamKind::Bool);
  }
  HRESULT GetBoolArray(D3DXHANDLE h, BOOL* v, UINT count) override {
    return GetArray(h, reinterpret_cast<DWORD*>(v), count, ParamKind::Bool);
  }
  HRESULT SetInt(D3DXHANDLE h, INT v) override {
    const ParamRef* ref = params_.Find(h);
    return ref ? params_.SetInt(*ref, v) : D3DERR_INVALIDCALL;
  }
  HRESULT GetInt(D3DXHANDLE h, INT* v) override {
    const ParamRef* ref = params_.Find(h);
    return ref ? params_.GetInt(*ref, v) : D3DERR_INVALIDCALL;
  }
  HRESULT SetIntArray(D3DXHANDLE h, const INT* v, UINT count) override {
    return SetArray(h, reinterpret_cast<const DWORD*>(v), count, ParamKind::Int);
  }
  HRESULT GetIntArray(D3DXHANDLE h, INT* v, UINT count) override {
    return GetArray(h, reinterpret_cast<DWORD*>(v), count, ParamKind::Int);
  }
  HRESULT SetFloat(D3DXHANDLE h, float v) override {
    const ParamRef* ref = params_.Find(h);
    DWORD w;
    std::memcpy(&w, &v, 4);
    return ref ? params_.SetScalar(*ref, w, ParamKind::Float) : D3DERR_INVALIDCALL;
  }
  HRESULT GetFloat(D3DXHANDLE h, float* v) override {
    const ParamRef* ref = params_.Find(h);
    return ref ? params_.GetScalar(*ref, reinterpret_cast<DWORD*>(v), ParamKind::Float) : D3DERR_INVALIDCALL;
  }
  HRESULT SetFloatArray(D3DXHANDLE h, const float* v, UINT count) override {
    return SetArray(h, reinterpret_cast<const DWORD*>(v), count, ParamKind::Float);
  }
  HRESULT GetFloatArray(D3DXHANDLE h, float* v, UINT count) override {
    return GetArray(h, reinterpret_cast<DWORD*>(v), count, ParamKind::Float);
  }
  HRESULT SetVector(D3DXHANDLE h, const D3DXVECTOR4* v) override {
    const ParamRef* ref = params_.Find(h);
    return ref && v ? params_.SetVector(*ref, *v) : D3DERR_INVALIDCALL;
  }
  HRESULT GetVector(D3DXHANDLE h, D3DXVECTOR4* v) override {
    const ParamRef* ref = params_.Find(h);
    return ref ? params_.GetVector(*ref, v) : D3DERR_INVALIDCALL;
  }
  HRESULT SetVectorArray(D3DXHANDLE h, const D3DXVECTOR4* v, UINT count) override {
    const ParamRef* ref = params_.Find(h);
    return ref ? params_.SetVectorArray(*ref, v, count) : D3DERR_INVALIDCALL;
  }
  HRESULT GetVectorArray(D3DXHANDLE h, D3DXVECTOR4* v, UINT count) override {
    if (!count) return D3D_OK;
    const ParamRef* ref = params_.Find(h);
    return ref ? params_.GetVectorArray(*ref, v, count) : D3DERR_INVALIDCALL;
  }
  HRESULT SetMatrix(D3DXHANDLE h, const D3DXMATRIX* m) override { return SetMatrices(h, m, nullptr, 1, false, false); }
  HRESULT GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) override { return GetMatrices(h, m, nullptr, 1, false, false); }
  HRESULT SetMatrixArray(D3DXHANDLE h, const D3DXMATRIX* m, UINT count) override {
    return SetMatrices(h, m, nullptr, count, true, false);
  }
  HRESULT GetMatrixArray(D3DXHANDLE h, D3DXMATRIX* m, UINT count) override {
    return GetMatrices(h, m, nullptr, count, true, false);
  }
  HRESULT SetMatrixPointerArray(D3DXHANDLE h, const D3DXMATRIX** m, UINT count) override {
    return SetMatrices(h, nullptr, m, count, true, false);
  }
  HRESULT GetMatrixPointerArray(D3DXHANDLE h, D3DXMATRIX** m, UINT count) override {
    return GetMatrices(h, nullptr, m, count, true, false);
  }
  HRESULT SetMatrixTranspose(D3DXHANDLE h, const D3DXMATRIX* m) override {
    return SetMatrices(h, m, nullptr, 1, false, true);
  }
  HRESULT GetMatrixTranspose(D3DXHANDLE h, D3DXMATRIX* m) override { return GetMatrices(h, m, nullptr, 1, false, true); }
  HRESULT SetMatrixTransposeArray(D3DXHANDLE h, const D3DXMATRIX* m, UINT count) override {
    return SetMatrices(h, m, nullptr, count, true, true);
  }
  HRESULT GetMatrixTransposeArray(D3DXHANDLE h, D3DXMATRIX* m, UINT count) override {
    return GetMatrices(h, m, nullptr, count, true, true);
  }
  HRESULT SetMatrixTransposePointerArray(D3DXHANDLE h, const D3DXMATRIX** m, UINT count) override {
    return SetMatrices(h, nullptr, m, count, true, true);
  }
  HRESULT GetMatrixTransposePointerArray(D3DXHANDLE h, D3DXMATRIX** m, UINT count) override {
    return GetMatrices(h, nullptr, m, count, true, true);
  }
  HRESULT GetString(D3DXHANDLE h, LPCSTR* s) override {
    const ParamRef* ref = params_.Find(h);
    if (!ref || !s || ref->shape->kind != ParamKind::String || ref->shape->elements) return D3DERR_INVALIDCALL;
    const std::vector<std::string>& strings = StringsOf(*ref);
    if (ref->first >= strings.size()) return D3DERR_INVALIDCALL;
    *s = strings[ref->first].c_str();
    return S_OK;
  }
  HRESULT SetString(D3DXHANDLE h, LPCSTR s) override {
    const ParamRef* ref = params_.Find(h);
    if (!ref || !s || ref->shape->kind != ParamKind::String || ref->shape->elements) return D3DERR_INVALIDCALL;
    return SetObjects(*ref, &s, sizeof s);
  }
  HRESULT SetTexture(D3DXHANDLE h, IDirect3DBaseTexture9* t) override {
    const ParamRef* ref = params_.Find(h);
    if (!ref || ref->shape->kind != ParamKind::Texture || ref->shape->elements) return D3DERR_INVALIDCALL;
    return SetObjects(*ref, &t, sizeof t);
  }
  HRESULT GetTexture(D3DXHANDLE h, IDirect3DBaseTexture9** t) override {
    const ParamRef* ref = params_.Find(h);
    if (!ref || !t || ref->shape->kind != ParamKind::Texture || ref->shape->elements) return D3DERR_INVALIDCALL;
    return GetObjects(*ref, t, sizeof *t);
  }

  HRESULT SetTechnique(D3DXHANDLE h) override {
    const int i = Technique(h);
    if (i < 0 || began_) return D3DERR_INVALIDCALL;
    current_ = i;
    return S_OK;
  }
  D3DXHANDLE GetCurrentTechnique() override { return current_ < 0 ? nullptr : desc_.techniques[current_].name.c_str(); }
  HRESULT ValidateTechnique(D3DXHANDLE h) override {
    const int i = Technique(h);
    if (i < 0) return D3DERR_INVALIDCALL;
    return Valid(static_cast<size_t>(i)) ? S_OK : E_FAIL;
  }
  HRESULT FindNextValidTechnique(D3DXHANDLE h, D3DXHANDLE* next) override {
    if (!next) return D3DERR_INVALIDCALL;
    const int from = h ? Technique(h) : -1;
    if (h && from < 0) return D3DERR_INVALIDCALL;
    *next = nullptr;
    for (size_t t = from + 1; t < desc_.techniques.size(); ++t)
      if (Valid(t)) {
        *next = desc_.techniques[t].name.c_str();
        return S_OK;
      }
    return S_FALSE;
  }

  // Begin does not validate: a stage whose shader cannot run sets none and draws with the
  // fixed-function stage.
  HRESULT Begin(UINT* passes, DWORD flags) override {
    if (passes) *passes = 0;
    if (current_ < 0 || began_ || !Bound(static_cast<size_t>(current_))) return D3DERR_INVALIDCALL;
    began_ = true;
    saved_.clear();
    savedTextures_.clear();
    savedTransforms_.clear();
    savedLights_.clear();
    materialSaved_ = false;
    savedConstants_.clear();
    savedConstantData_.clear();
    shadersSaved_ = false;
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
    PassBinding& binding = passes_[current_][pass];
    // Shader stages and their constants first: the pass's own shader-constant states win. A
    // selector's index outside its array sets no shader and begins no pass.
    if (binding.shaders) {
      const bool vertexChosen = SendStage(binding.vertex, true, true);
      if (!(SendStage(binding.pixel, false, true) && vertexChosen)) {
        activePass_ = -1;
        return E_FAIL;
      }
    }
    const std::vector<EffectState>& states = desc_.techniques[current_].passes[pass].states;
    for (size_t s = 0; s < states.size(); ++s) ApplyState(states[s], stateParams_[current_][pass][s]);
    for (const StageTexture& t : binding.textures) device_->SetTexture(t.stage, TextureOf(t.param));
    for (const SamplerBinding& use : binding.samplers) {
      device_->SetTexture(use.stage, TextureOf(use.texture));
      for (const auto& [state, value] : desc_.samplers[use.sampler].states)
        device_->SetSamplerState(use.stage, static_cast<D3DSAMPLERSTATETYPE>(state), value);
      SetComputedSamplerStates(use, nullptr);
    }
    SetGlslProgram(device_.get(), binding.program.get());
    SendWorldViewProj(binding);
    SendParams(binding);
    return S_OK;
  }

  // Sends what changed since the pass last sent: nothing when nothing did. States that follow
  // parameters are set again from their current values.
  HRESULT CommitChanges() override {
    if (activePass_ < 0) return D3DERR_INVALIDCALL;
    PassBinding& binding = passes_[current_][activePass_];
    SendWorldViewProj(binding);
    if (binding.seen == params_.Clock()) return S_OK;
    if (binding.shaders) {
      SendStage(binding.vertex, true, false);
      SendStage(binding.pixel, false, false);
    }
    // A light is set whole, as on the platform: one of its fields changed sets all the pass gives it again.
    const std::vector<EffectState>& states = desc_.techniques[current_].passes[activePass_].states;
    const std::vector<const ParamRef*>& refs = stateParams_[current_][activePass_];
    std::vector<DWORD> lights;
    for (size_t s = 0; s < states.size(); ++s) {
      if (!InputsChanged(states[s], refs[s], binding.seen)) continue;
      if (states[s].kind == StateKind::Light) lights.push_back(states[s].index);
      else ApplyState(states[s], refs[s]);
    }
    for (size_t s = 0; s < states.size() && !lights.empty(); ++s)
      if (states[s].kind == StateKind::Light && std::find(lights.begin(), lights.end(), states[s].index) != lights.end())
        ApplyState(states[s], refs[s]);
    for (const StageTexture& t : binding.textures)
      if (Changed(binding, t.param)) device_->SetTexture(t.stage, TextureOf(t.param));
    for (const SamplerBinding& use : binding.samplers) {
      if (Changed(binding, use.texture)) device_->SetTexture(use.stage, TextureOf(use.texture));
      SetComputedSamplerStates(use, &binding.seen);
    }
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
    for (const auto& [state, matrix] : savedTransforms_) device_->SetTransform(state, &matrix);
    for (const auto& [index, light] : savedLights_) device_->SetLight(index, &light);
    if (materialSaved_) device_->SetMaterial(&savedMaterial_);
    for (auto it = savedConstants_.rbegin(); it != savedConstants_.rend(); ++it)
      SetShaderConstants(it->vertex, it->type, it->start, savedConstantData_.data() + it->offset, it->count);
    if (shadersSaved_) {
      device_->SetVertexShader(savedVertexShader_.get());
      device_->SetPixelShader(savedPixelShader_.get());
    }
    SetGlslProgram(device_.get(), savedProgram_.get());
    savedConstants_.clear();
    savedConstantData_.clear();
    savedVertexShader_.reset();
    savedPixelShader_.reset();
    shadersSaved_ = false;
    saved_.clear();
    savedTextures_.clear();
    savedTransforms_.clear();
    savedLights_.clear();
    materialSaved_ = false;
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
  // Textures of the default pool that parameters hold are let go (a reset loses them); programs
  // live in the device's GL context, which a reset keeps.
  HRESULT OnLostDevice() override {
    for (size_t i = 0; i < textures_.size(); ++i)
      for (Ref<IDirect3DBaseTexture9>& t : textures_[i]) {
        if (!t || t->GetType() != D3DRTYPE_TEXTURE) continue;
        D3DSURFACE_DESC d;
        if (SUCCEEDED(static_cast<IDirect3DTexture9*>(t.get())->GetLevelDesc(0, &d)) && d.Pool == D3DPOOL_DEFAULT) {
          t.reset();
          params_.Touch(i);
        }
      }
    return S_OK;
  }
  HRESULT OnResetDevice() override { return S_OK; }

  // An effect made not to be cloned keeps no shader functions to report.
  void DropFunctions() { noFunctions_ = true; }

  // The first valid technique is current after creation.
  void SelectFirstTechnique() {
    current_ = -1;
    for (size_t t = 0; t < desc_.techniques.size() && current_ < 0; ++t)
      if (Valid(t)) current_ = static_cast<int>(t);
  }

 private:
  // A technique or pass handle is the name string this effect handed out, or any name.
  int Technique(D3DXHANDLE h) const {
    if (!h) return -1;
    for (size_t i = 0; i < desc_.techniques.size(); ++i)
      if (desc_.techniques[i].name.c_str() == h) return static_cast<int>(i);
    for (size_t i = 0; i < desc_.techniques.size(); ++i)
      if (desc_.techniques[i].name == h) return static_cast<int>(i);
    return -1;
  }
  const EffectPass* Pass(D3DXHANDLE h) const {
    if (!h) return nullptr;
    for (const EffectTechnique& t : desc_.techniques)
      for (const EffectPass& p : t.passes)
        if (p.name.c_str() == h) return &p;
    return nullptr;
  }
  const std::vector<EffectParam>* Annotations(D3DXHANDLE h) const {
    if (!h) return nullptr;
    for (const EffectTechnique& t : desc_.techniques)
      if (t.name.c_str() == h) return &t.annotations;
    if (const EffectPass* p = Pass(h)) return &p->annotations;
    const ParamRef* ref = params_.Find(h);
    if (ref && ref->param >= 0) return &ref->shape->annotations;
    const int t = Technique(h);
    return t < 0 ? nullptr : &desc_.techniques[t].annotations;
  }

  // A pass stage's bytecode, for the inspection calls: its own, the parameter element's it names, or
  // the element its selector chooses now (none, and `outside` set, for an index beyond the array).
  const DWORD* Function(const PassShader& stage, bool* outside) {
    if (noFunctions_) return nullptr;
    int shader = stage.shader;
    if (stage.source == PassShader::Source::Parameter && !ShaderAtPath(desc_, stage.parameter, &shader)) shader = -1;
    if (stage.source == PassShader::Source::Selector) {
      const int p = params_.TopLevel(stage.parameter.c_str());
      const std::vector<int> none;
      const std::vector<int>& all = p >= 0 ? desc_.parameters[p].shaders : none;
      const int element = SelectorElement(stage.selector, all.size());
      if (element < 0) {
        *outside = true;
        return nullptr;
      }
      shader = all[size_t(element)];
    }
    return shader < 0 ? nullptr : desc_.shaders[shader].tokens.data();
  }

  // Texture names of the model become parameter indices, once.
  void ResolveTextures(const EffectPass& pass, PassBinding* binding) const {
    for (const EffectState& s : pass.states) {
      if (s.kind == StateKind::Texture) binding->textures.push_back({s.index, params_.TopLevel(s.parameter.c_str())});
      // Sampler[n] = sampler: that sampler's texture and states on stage n.
      if (s.kind == StateKind::Sampler && s.state == kWholeSampler)
        for (UINT k = 0; k < desc_.samplers.size(); ++k)
          if (desc_.samplers[k].name == s.parameter) binding->samplers.push_back({k, s.index});
    }
    for (SamplerBinding& use : binding->samplers) {
      const std::string& name = desc_.samplers[use.sampler].texture;
      use.texture = name.empty() ? -1 : params_.TopLevel(name.c_str());
    }
  }

  IDirect3DBaseTexture9* TextureOf(int param) const {
    return param < 0 || textures_[param].empty() ? nullptr : textures_[param][0].get();
  }
  bool Changed(const PassBinding& binding, int param) const { return param >= 0 && params_.Version(param) > binding.seen; }

  HRESULT SetArray(D3DXHANDLE h, const DWORD* v, UINT count, ParamKind from) {
    const ParamRef* ref = params_.Find(h);
    return ref ? params_.SetArray(*ref, v, count, from) : D3DERR_INVALIDCALL;
  }
  HRESULT GetArray(D3DXHANDLE h, DWORD* out, UINT count, ParamKind to) {
    const ParamRef* ref = params_.Find(h);
    return ref ? params_.GetArray(*ref, out, count, to) : D3DERR_INVALIDCALL;
  }
  HRESULT SetMatrices(D3DXHANDLE h, const D3DXMATRIX* m, const D3DXMATRIX** pointers, UINT count, bool array,
                      bool transpose) {
    const ParamRef* ref = params_.Find(h);
    if (!ref) return D3DERR_INVALIDCALL;
    const MatrixList list{const_cast<D3DXMATRIX*>(m), const_cast<D3DXMATRIX* const*>(pointers)};
    return params_.SetMatrices(*ref, list, count, array, transpose);
  }
  HRESULT GetMatrices(D3DXHANDLE h, D3DXMATRIX* m, D3DXMATRIX** pointers, UINT count, bool array, bool transpose) {
    if (array && !count) return D3D_OK;
    const ParamRef* ref = params_.Find(h);
    return ref ? params_.GetMatrices(*ref, MatrixList{m, pointers}, count, array, transpose) : D3DERR_INVALIDCALL;
  }

  // The texts of a string parameter or annotation, one per element.
  std::vector<std::string>& StringsOf(const ParamRef& ref) {
    return ref.param >= 0 ? desc_.parameters[ref.param].strings : const_cast<EffectParam*>(ref.annotation)->strings;
  }
  // The objects a handle names: all elements of an array, or one.
  UINT ObjectCount(const ParamRef& ref) const { return std::max<UINT>(1, ref.shape->elements); }

  // Textures (each holding a reference) and strings (copied) from an array of pointers.
  HRESULT SetObjects(const ParamRef& ref, const void* data, UINT bytes) {
    const UINT count = ObjectCount(ref);
    if (ref.param < 0 || !data || bytes < count * sizeof(void*)) return D3DERR_INVALIDCALL;
    const void* const* in = static_cast<const void* const*>(data);
    bool changed = false;
    if (ref.shape->kind == ParamKind::String) {
      for (UINT e = 0; e < count; ++e)
        if (!in[e]) return D3DERR_INVALIDCALL;
      std::vector<std::string>& strings = StringsOf(ref);
      for (UINT e = 0; e < count && ref.first + e < strings.size(); ++e)
        strings[ref.first + e] = static_cast<const char*>(in[e]);
      changed = true;
    } else {
      std::vector<Ref<IDirect3DBaseTexture9>>& slots = textures_[ref.param];
      for (UINT e = 0; e < count && ref.first + e < slots.size(); ++e) {
        IDirect3DBaseTexture9* t = static_cast<IDirect3DBaseTexture9*>(const_cast<void*>(in[e]));
        if (slots[ref.first + e].get() == t) continue;
        slots[ref.first + e] = Ref<IDirect3DBaseTexture9>::Share(t);
        changed = true;
      }
    }
    if (changed) params_.Touch(ref.param);
    return D3D_OK;
  }

  // Objects as pointers: textures and shaders with a reference for the caller, strings the
  // effect's own texts.
  HRESULT GetObjects(const ParamRef& ref, void* data, UINT bytes) {
    const UINT count = ObjectCount(ref);
    const ParamKind kind = ref.shape->kind;
    if (!data || bytes < count * sizeof(void*) || kind == ParamKind::Sampler) return D3DERR_INVALIDCALL;
    void** out = static_cast<void**>(data);
    for (UINT e = 0; e < count; ++e) {
      const size_t at = ref.first + e;
      IUnknown* object = nullptr;
      if (kind == ParamKind::String) {
        const std::vector<std::string>& strings = StringsOf(ref);
        out[e] = at < strings.size() ? const_cast<char*>(strings[at].c_str()) : nullptr;
        continue;
      }
      if (kind == ParamKind::Texture && ref.param >= 0 && at < textures_[ref.param].size())
        object = textures_[ref.param][at].get();
      if ((kind == ParamKind::VertexShader || kind == ParamKind::PixelShader) && ref.param >= 0)
        object = ShaderObject(desc_.parameters[ref.param], at);
      if (object) object->AddRef();
      out[e] = object;
    }
    return D3D_OK;
  }

  // The device's shader object for element `at` of a shader parameter, made when first asked
  // for; null when it holds no shader or the device runs none of it.
  IUnknown* ShaderObject(const EffectParam& p, size_t at) {
    if (at >= p.shaders.size() || p.shaders[at] < 0) return nullptr;
    const int index = p.shaders[at];
    if (shaderObjects_.size() < desc_.shaders.size()) shaderObjects_.resize(desc_.shaders.size());
    Ref<IUnknown>& slot = shaderObjects_[index];
    if (!slot) {
      const DWORD* tokens = desc_.shaders[index].tokens.data();
      if (p.kind == ParamKind::VertexShader) {
        Ref<IDirect3DVertexShader9> vs;
        if (SUCCEEDED(device_->CreateVertexShader(tokens, vs.out()))) slot = Ref<IUnknown>::Share(vs.get());
      } else {
        Ref<IDirect3DPixelShader9> ps;
        if (SUCCEEDED(device_->CreatePixelShader(tokens, ps.out()))) slot = Ref<IUnknown>::Share(ps.get());
      }
    }
    return slot.get();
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
    if (binding.seen == params_.Clock()) return;
    for (const ParamBinding& b : binding.params)
      if (params_.Version(b.param) > binding.seen) Send(binding.program.get(), b);
    binding.seen = params_.Clock();
  }

  void Send(GlslProgram* program, const ParamBinding& b) {
    const float* v = params_.Numbers(b.param);
    switch (b.shape) {
      case Shape::Ints:
        for (UINT k = 0; k < b.count; ++k) ints_[k] = RegisterInt(params_.Words(b.param)[k], desc_.parameters[b.param].kind);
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

  // The parameter, element or member a state's value follows ("camera", "arr[0]", "s.member").
  const ParamRef* StateParameter(const EffectState& s) const {
    if (s.source != StateSource::Parameter) return nullptr;
    const ParamRef* ref = params_.Find(s.parameter.c_str());
    return ref && ref->param >= 0 && ref->shape->Numeric() ? ref : nullptr;
  }

  // The value a state takes now: its parameter's or its expression's, run in double.
  void Evaluate(const EffectState& s, const ParamRef* param, StateValue* out) {
    if (s.source == StateSource::Parameter) {
      if (!param) return;
      const EffectParam& p = *param->shape;
      out->count = std::min<size_t>(16, NumbersOf(p));
      if (p.rows > 1) {  // a matrix, as rows
        D3DXMATRIX m;
        params_.GetMatrix(*param, 0, &m);
        std::memcpy(out->numbers, &m, sizeof m);
        out->count = 16;
      } else {
        std::copy_n(params_.Numbers(*param), out->count, out->numbers);
      }
    } else {
      Expression& e = expressions_[s.expression];
      const Preshader& code = desc_.expressions[s.expression];
      FillInputs(code, e.params, &e.tables);
      RunPreshader(code, &e.tables);
      out->count = std::min<size_t>(16, e.tables.output.size());
      for (size_t k = 0; k < out->count; ++k) out->numbers[k] = static_cast<float>(e.tables.output[k]);
    }
    const float f = out->count ? out->numbers[0] : 0.0f;
    if (s.isFloat) std::memcpy(&out->value, &f, 4);
    else out->value = static_cast<DWORD>(ToInt(f));
  }

  // An expression's input registers from the parameters its table names, as they stand now.
  void FillInputs(const Preshader& code, const std::vector<int>& params, PreshaderTables* tables) {
    FillPreshaderInputs(code, desc_.parameters, params, [this](int param) { return params_.Numbers(param); }, tables);
  }

  // A sampler's states that parameters or expressions give, as they stand now, on its stage: those
  // whose inputs changed since `seen` (all of them at BeginPass, where `seen` is nullptr).
  void SetComputedSamplerStates(const SamplerBinding& use, const std::uint64_t* seen) {
    const std::vector<EffectState>& computed = desc_.samplers[use.sampler].computed;
    for (size_t k = 0; k < computed.size(); ++k) {
      if (seen && !InputsChanged(computed[k], samplerParams_[use.sampler][k], *seen)) continue;
      StateValue v;
      Evaluate(computed[k], samplerParams_[use.sampler][k], &v);
      device_->SetSamplerState(use.stage, static_cast<D3DSAMPLERSTATETYPE>(computed[k].state), v.value);
    }
  }

  void ApplyState(const EffectState& s, const ParamRef* param) {
    if (s.source == StateSource::Literal) {
      ApplyValue(s, s.value, s.numbers.data(), s.numbers.size());
      return;
    }
    StateValue v;
    Evaluate(s, param, &v);
    ApplyValue(s, v.value, v.numbers, v.count);
  }

  // States of the fixed-function blocks set one field: the rest of the block is the device's.
  void ApplyValue(const EffectState& s, DWORD value, const float* numbers, size_t count) {
    auto number = [&](size_t k) { return k < count ? numbers[k] : 0.0f; };
    switch (s.kind) {
      case StateKind::Transform: {
        D3DMATRIX m = {};
        std::copy_n(numbers, std::min<size_t>(count, 16), &m._11);
        device_->SetTransform(TransformOf(s), &m);
        break;
      }
      case StateKind::Material: {
        D3DMATERIAL9 m;
        device_->GetMaterial(&m);
        if (s.state == kMaterialPower) m.Power = number(0);
        else std::copy_n(numbers, std::min<size_t>(count, 4), &(&m.Diffuse)[s.state].r);
        device_->SetMaterial(&m);
        break;
      }
      case StateKind::Light: {
        D3DLIGHT9 l = CurrentLight(s.index);
        switch (s.state) {
          case kLightType: l.Type = static_cast<D3DLIGHTTYPE>(value); break;
          case kLightDiffuse: std::copy_n(numbers, std::min<size_t>(count, 4), &l.Diffuse.r); break;
          case kLightSpecular: std::copy_n(numbers, std::min<size_t>(count, 4), &l.Specular.r); break;
          case kLightAmbient: std::copy_n(numbers, std::min<size_t>(count, 4), &l.Ambient.r); break;
          case kLightPosition: std::copy_n(numbers, std::min<size_t>(count, 3), &l.Position.x); break;
          case kLightDirection: std::copy_n(numbers, std::min<size_t>(count, 3), &l.Direction.x); break;
          default: (&l.Range)[s.state - kLightRange] = number(0); break;
        }
        device_->SetLight(s.index, &l);
        break;
      }
      case StateKind::VertexShaderConstant:
      case StateKind::PixelShaderConstant:
        SetConstantNumbers(s.kind == StateKind::VertexShaderConstant, s.state, s.index, numbers, count);
        break;
      default: SetState(s.kind, s.index, s.state, value); break;
    }
  }

  // Numbers of a shader-constant state into registers from `start`: four a register for float
  // and int constants (the last register filled out with zeros), one for bools.
  void SetConstantNumbers(bool vertex, DWORD type, UINT start, const float* numbers, size_t count) {
    const size_t per = type == kConstantB ? 1 : 4;
    DWORD chunk[16];
    for (size_t done = 0; done < count; done += 16) {
      const size_t n = std::min<size_t>(16, count - done), registers = (n + per - 1) / per;
      for (size_t k = 0; k < registers * per; ++k) {
        const float v = k < n ? numbers[done + k] : 0.0f;
        if (type == kConstantF) std::memcpy(&chunk[k], &v, 4);
        else chunk[k] = type == kConstantB ? DWORD(v != 0) : DWORD(ToInt(v));
      }
      SetShaderConstants(vertex, type, UINT(start + done / per), chunk, UINT(registers));
    }
  }

  // Registers of one constant file, raw: floats' bits, ints or BOOLs.
  void SetShaderConstants(bool vertex, DWORD type, UINT start, const DWORD* data, UINT registers) {
    IDirect3DDevice9* d = device_.get();
    switch (type) {
      case kConstantF: {
        const float* f = reinterpret_cast<const float*>(data);
        vertex ? d->SetVertexShaderConstantF(start, f, registers) : d->SetPixelShaderConstantF(start, f, registers);
        break;
      }
      case kConstantI: {
        const int* i = reinterpret_cast<const int*>(data);
        vertex ? d->SetVertexShaderConstantI(start, i, registers) : d->SetPixelShaderConstantI(start, i, registers);
        break;
      }
      default: {
        const BOOL* b = reinterpret_cast<const BOOL*>(data);
        vertex ? d->SetVertexShaderConstantB(start, b, registers) : d->SetPixelShaderConstantB(start, b, registers);
        break;
      }
    }
  }

  // The shader a stage runs now: its one shader, or the array element its selector picks; -1
  // when the index falls outside the array.
  int Choose(const StageBinding& stage) {
    return stage.selector < 0 ? 0 : SelectorElement(stage.selector, stage.shaders.size());
  }

  // The element of an array of `count` a selector picks now, -1 when none: its value is rounded
  // half up and then towards zero, as the platform does (so -1 picks element 0, -2 none).
  int SelectorElement(int selector, size_t count) {
    const double index = std::trunc(SelectorValue(selector) + 0.5);
    return index >= 0 && index < double(count) ? int(index) : -1;  // NaN too falls outside
  }

  // Sets a stage's shader and sends its constants. At BeginPass, and when the selector picks
  // another shader, the whole files go to the device (which drops registers it holds already);
  // otherwise only the registers of parameters changed since the shader last sent.
  // False when the stage's selector chose outside its array.
  bool SendStage(StageBinding& stage, bool vertex, bool begin) {
    IDirect3DDevice9* d = device_.get();
    if (stage.shaders.empty()) {
      if (begin) vertex ? d->SetVertexShader(nullptr) : d->SetPixelShader(nullptr);
      return true;
    }
    const int choice = Choose(stage);
    const bool whole = begin || choice != stage.chosen;
    stage.chosen = choice;
    // No shader (outside the array, an unset element, one that cannot run): the fixed-function stage.
    if (choice < 0 || !(vertex ? stage.shaders[choice].vertex.get() != nullptr : stage.shaders[choice].pixel.get() != nullptr)) {
      if (whole) vertex ? d->SetVertexShader(nullptr) : d->SetPixelShader(nullptr);
      return choice >= 0;
    }
    ShaderBinding& s = stage.shaders[choice];
    if (whole) vertex ? d->SetVertexShader(s.vertex.get()) : d->SetPixelShader(s.pixel.get());
    for (const RegisterBinding& b : s.constants) {
      if (s.packed && params_.Version(b.param) <= s.seen) continue;
      Pack(b, &s);
      if (!whole) SendRegisters(s, vertex, b.registerSet, b.reg, b.count);
    }
    if (s.preshader && PreshaderChanged(s)) {
      FillInputs(*s.preshader, s.preshaderParams, &s.tables);
      RunPreshader(*s.preshader, &s.tables);
      const ShaderBinding::Range& f = s.preshaderOut[kSetFloat];
      for (size_t k = size_t(f.first) * 4; k < size_t(f.first + f.count) * 4 && k < s.tables.output.size(); ++k)
        s.floats[k] = static_cast<float>(s.tables.output[k]);
      const ShaderBinding::Range& i = s.preshaderOut[kSetInt];
      for (size_t k = size_t(i.first) * 4; k < size_t(i.first + i.count) * 4 && k < s.tables.ints.size(); ++k)
        s.ints[k] = ToInt(static_cast<float>(s.tables.ints[k]));
      const ShaderBinding::Range& b = s.preshaderOut[kSetBool];
      for (size_t k = b.first; k < size_t(b.first + b.count) && k < s.tables.bools.size(); ++k)
        s.bools[k] = s.tables.bools[k] != 0.0;
      if (!whole)
        for (DWORD set : {kSetBool, kSetInt, kSetFloat})
          SendRegisters(s, vertex, set, s.preshaderOut[set].first, s.preshaderOut[set].count);
    }
    s.packed = true;
    s.seen = params_.Clock();
    if (!whole) return true;
    SendRegisters(s, vertex, kSetFloat, 0, UINT(s.floats.size() / 4));
    SendRegisters(s, vertex, kSetInt, 0, UINT(s.ints.size() / 4));
    SendRegisters(s, vertex, kSetBool, 0, UINT(s.bools.size()));
    return true;
  }

  // The index a selector computes from its parameters as they stand.
  double SelectorValue(int selector) {
    Expression& e = expressions_[selector];
    const Preshader& code = desc_.expressions[selector];
    FillInputs(code, e.params, &e.tables);
    RunPreshader(code, &e.tables);
    return e.tables.output.empty() ? 0.0 : e.tables.output[0];
  }

  // Whether a state that follows a parameter or an expression has an input changed since `seen`.
  bool InputsChanged(const EffectState& s, const ParamRef* ref, std::uint64_t seen) const {
    if (s.source == StateSource::Parameter) return ref && ref->param >= 0 && params_.Version(ref->param) > seen;
    if (s.source != StateSource::Expression) return false;
    for (int input : expressions_[s.expression].params)
      if (input >= 0 && params_.Version(input) > seen) return true;
    return false;
  }

  bool PreshaderChanged(const ShaderBinding& s) const {
    if (!s.packed) return true;
    for (int param : s.preshaderParams)
      if (param >= 0 && params_.Version(param) > s.seen) return true;
    return false;
  }

  void SendRegisters(const ShaderBinding& s, bool vertex, DWORD set, UINT reg, UINT count) {
    if (!count) return;
    if (set == kSetFloat)
      SetShaderConstants(vertex, kConstantF, reg, reinterpret_cast<const DWORD*>(&s.floats[size_t(reg) * 4]), count);
    else if (set == kSetInt)
      SetShaderConstants(vertex, kConstantI, reg, reinterpret_cast<const DWORD*>(&s.ints[size_t(reg) * 4]), count);
    else
      SetShaderConstants(vertex, kConstantB, reg, reinterpret_cast<const DWORD*>(&s.bools[reg]), count);
  }

  // A parameter (or a struct member of it) into its registers: a register a row of the matrix,
  // or a column when the table wants columns, whichever way the parameter keeps its numbers; an
  // array's elements one after another. Lanes the type does not fill are zero. A bool register
  // holds one number: a matrix takes one a number, row by row or column by column as the table
  // says.
  void Pack(const RegisterBinding& b, ShaderBinding* s) {
    const DWORD* v = params_.Words(b.param) + b.first;
    const UINT rows = b.rows, columns = b.cols, per = rows * columns;
    auto at = [&](UINT element, UINT r, UINT c) {
      return v[size_t(element) * per + (b.storedColumns ? size_t(c) * rows + r : size_t(r) * columns + c)];
    };
    if (b.registerSet == kSetBool) {
      for (UINT i = 0; i < b.count; ++i) {
        const UINT element = i / per, k = i % per;
        if (element >= b.elements) break;
        const UINT r = b.columns ? k % rows : k / columns, c = b.columns ? k / rows : k % columns;
        s->bools[b.reg + i] = RegisterBool(at(element, r, c), b.kind);
      }
      return;
    }
    const UINT perElement = b.columns ? columns : rows, lanes = std::min<UINT>(4, b.columns ? rows : columns);
    for (UINT i = 0; i < b.count; ++i) {
      const UINT element = i / perElement, within = i % perElement;
      if (element >= b.elements) break;
      const size_t reg = size_t(b.reg) + i;
      for (UINT k = 0; k < 4; ++k) {
        const bool lane = k < lanes;
        const DWORD word = !lane ? 0 : b.columns ? at(element, k, within) : at(element, within, k);
        if (b.registerSet == kSetFloat) s->floats[reg * 4 + k] = lane ? RegisterFloat(word, b.kind) : 0.0f;
        else s->ints[reg * 4 + k] = lane ? RegisterInt(word, b.kind) : 0;
      }
    }
  }

  static D3DTRANSFORMSTATETYPE TransformOf(const EffectState& s) {
    const bool indexed = s.state == D3DTS_WORLD || s.state == D3DTS_TEXTURE0;
    return static_cast<D3DTRANSFORMSTATETYPE>(s.state + (indexed ? s.index : 0));
  }

  // A light as the device has it, or the platform's default light when it has none.
  D3DLIGHT9 CurrentLight(DWORD index) {
    D3DLIGHT9 l = {};
    if (FAILED(device_->GetLight(index, &l))) {
      l.Type = D3DLIGHT_DIRECTIONAL;
      l.Diffuse = {1, 1, 1, 0};
      l.Direction = {0, 0, 1};
    }
    return l;
  }

  // A state of one number: render, stage and sampler states, the FVF and light switches.
  // Textures are bound apart; shaders and their constants belong to a pass's binding.
  void SetState(StateKind kind, DWORD index, DWORD state, DWORD value) {
    switch (kind) {
      case StateKind::Render: device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value); break;
      case StateKind::TextureStage:
        device_->SetTextureStageState(index, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value);
        break;
      case StateKind::Sampler:
        if (state != kWholeSampler) device_->SetSamplerState(index, static_cast<D3DSAMPLERSTATETYPE>(state), value);
        break;
      case StateKind::FVF: device_->SetFVF(value); break;
      case StateKind::LightEnable: device_->LightEnable(index, value != 0); break;
      default: break;
    }
  }

  void Save(const EffectState& st) {
    Saved s{st.kind, st.index, st.state, 0};
    switch (st.kind) {
      case StateKind::Texture: SaveTexture(st.index); return;
      case StateKind::Transform: {
        const D3DTRANSFORMSTATETYPE t = TransformOf(st);
        for (const auto& saved : savedTransforms_)
          if (saved.first == t) return;
        D3DMATRIX m;
        device_->GetTransform(t, &m);
        savedTransforms_.emplace_back(t, m);
        return;
      }
      case StateKind::Material:
        if (!materialSaved_) device_->GetMaterial(&savedMaterial_);
        materialSaved_ = true;
        return;
      case StateKind::Light: {
        for (const auto& saved : savedLights_)
          if (saved.first == st.index) return;
        savedLights_.emplace_back(st.index, CurrentLight(st.index));
        return;
      }
      case StateKind::VertexShaderConstant:
      case StateKind::PixelShaderConstant: SaveConstants(st); return;
      default: break;
    }
    if (std::find(saved_.begin(), saved_.end(), s) != saved_.end()) return;
    switch (st.kind) {
      case StateKind::Render: device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(st.state), &s.value); break;
      case StateKind::TextureStage:
        device_->GetTextureStageState(st.index, static_cast<D3DTEXTURESTAGESTATETYPE>(st.state), &s.value);
        break;
      case StateKind::Sampler:
        if (st.state == kWholeSampler) return;
        device_->GetSamplerState(st.index, static_cast<D3DSAMPLERSTATETYPE>(st.state), &s.value);
        break;
      case StateKind::FVF: device_->GetFVF(&s.value); break;
      case StateKind::LightEnable: {
        BOOL on = FALSE;
        device_->GetLightEnable(st.index, &on);
        s.value = on != FALSE;
        break;
      }
      default: return;
    }
    saved_.push_back(s);
  }

  // The registers a shader-constant state sets, as the device holds them.
  void SaveConstants(const EffectState& st) {
    const bool vertex = st.kind == StateKind::VertexShaderConstant;
    const size_t per = st.state == kConstantB ? 1 : 4;
    const size_t numbers = st.source == StateSource::Literal ? st.numbers.size() : 16;
    const UINT limit = st.state == kConstantF ? UINT(vertex ? kVsFloatRegisters : kPsFloatRegisters)
                                              : UINT(st.state == kConstantI ? kIntRegisters : kBoolRegisters);
    if (st.index >= limit) return;
    const UINT count = std::min<UINT>(limit - st.index, UINT((numbers + per - 1) / per));
    const size_t offset = savedConstantData_.size();
    savedConstantData_.resize(offset + count * per);
    DWORD* data = savedConstantData_.data() + offset;
    IDirect3DDevice9* d = device_.get();
    switch (st.state) {
      case kConstantF: {
        float* f = reinterpret_cast<float*>(data);
        vertex ? d->GetVertexShaderConstantF(st.index, f, count) : d->GetPixelShaderConstantF(st.index, f, count);
        break;
      }
      case kConstantI: {
        int* i = reinterpret_cast<int*>(data);
        vertex ? d->GetVertexShaderConstantI(st.index, i, count) : d->GetPixelShaderConstantI(st.index, i, count);
        break;
      }
      default: {
        BOOL* b = reinterpret_cast<BOOL*>(data);
        vertex ? d->GetVertexShaderConstantB(st.index, b, count) : d->GetPixelShaderConstantB(st.index, b, count);
        break;
      }
    }
    savedConstants_.push_back({vertex, st.state, st.index, count, offset});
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
    const bool shaderState = !(flags & D3DXFX_DONOTSAVESHADERSTATE);
    for (size_t p = 0; p < t.passes.size(); ++p) {
      for (const EffectState& s : t.passes[p].states) {
        const bool constant = s.kind == StateKind::VertexShaderConstant || s.kind == StateKind::PixelShaderConstant;
        if (constant ? shaderState : s.kind != StateKind::Sampler || !(flags & D3DXFX_DONOTSAVESAMPLERSTATE)) Save(s);
      }
      if (passes_[current_][p].shaders && shaderState && !shadersSaved_) {
        device_->GetVertexShader(savedVertexShader_.out());
        device_->GetPixelShader(savedPixelShader_.out());
        shadersSaved_ = true;
      }
      for (const SamplerBinding& use : passes_[current_][p].samplers) {
        SaveTexture(use.stage);
        if (flags & D3DXFX_DONOTSAVESAMPLERSTATE) continue;
        const EffectSampler& sampler = desc_.samplers[use.sampler];
        for (size_t k = 0; k < sampler.states.size() + sampler.computed.size(); ++k) {
          EffectState s;
          s.kind = StateKind::Sampler;
          s.index = use.stage;
          s.state = k < sampler.states.size() ? sampler.states[k].first : sampler.computed[k - sampler.states.size()].state;
          Save(s);
        }
      }
    }
  }

  Ref<IDirect3DDevice9> device_;
  EffectDesc desc_;
  const char* creator_;
  ParamTable params_;
  std::vector<std::vector<Ref<IDirect3DBaseTexture9>>> textures_;  // per parameter, one a texture element
  std::vector<Ref<IUnknown>> shaderObjects_;  // per EffectDesc::shaders index, for GetValue
  // Room to convert a parameter for sending, sized at creation so sending allocates nothing.
  std::vector<int> ints_;
  std::vector<D3DMATRIX> matrices_;
  std::vector<Expression> expressions_;
  // [technique][pass][state]: the parameter, element or member a state follows
  std::vector<std::vector<std::vector<const ParamRef*>>> stateParams_;
  std::vector<std::vector<const ParamRef*>> samplerParams_;  // [sampler][computed state]: the parameter a sampler state follows
  std::vector<std::vector<PassBinding>> passes_;
  std::vector<bool> valid_;
  std::vector<bool> bound_;  // per technique: its passes bound (valid_ then holds the outcome)
  const EffectForm* form_ = nullptr;
  int current_ = -1;
  bool began_ = false;
  int activePass_ = -1;
  bool noFunctions_ = false;
  std::vector<Saved> saved_;
  std::vector<std::pair<DWORD, Ref<IDirect3DBaseTexture9>>> savedTextures_;
  std::vector<std::pair<D3DTRANSFORMSTATETYPE, D3DMATRIX>> savedTransforms_;
  std::vector<std::pair<DWORD, D3DLIGHT9>> savedLights_;
  D3DMATERIAL9 savedMaterial_ = {};
  bool materialSaved_ = false;
  // Shader-constant registers saved at Begin: which, and their raw values in savedConstantData_.
  struct SavedConstants {
    bool vertex;
    DWORD type;
    UINT start, count;
    size_t offset;
  };
  std::vector<SavedConstants> savedConstants_;
  std::vector<DWORD> savedConstantData_;
  Ref<IDirect3DVertexShader9> savedVertexShader_;
  Ref<IDirect3DPixelShader9> savedPixelShader_;
  bool shadersSaved_ = false;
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
                         ID3DXInclude* /*include*/, DWORD flags, ID3DXEffectPool* /*pool*/, ID3DXEffect** effect,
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
    if (flags & D3DXFX_NOT_CLONEABLE) e->DropFunctions();
    e->SelectFirstTechnique();
    *effect = e.detach();
    return S_OK;
  }
  ReportError("effect bytes of no known form", errors);
  return D3DXERR_INVALIDDATA;
}
