// Reader of the fx_2_0 effect binary. Its header is followed by a pool (typedefs, strings and
// default values, addressed by offsets from byte 8) and then the structured part: parameters,
// techniques of passes of states, and the objects (strings, shader bytecode, names) states
// and parameters refer to by id. Every offset and count is checked against the bytes present;
// what the reader makes is bounded by a budget in proportion to the file.
#include "platform/d3dx9/effect_fx2.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/d3dx9/d3dx9effect.h"
#include "platform/d3dx9/fx2_state_table.h"
#include "platform/d3dx9/preshader.h"

namespace d3dx {
namespace {

constexpr DWORD kNone = 0xFFFFFFFF;
constexpr int kMaxTypeDepth = 8;  // nested structs
constexpr DWORD kMaxDim = 4;
// A state's value is not bounded like a parameter's: N x 1 values of up to a shader stage's
// float registers (a transform is 16 x 1, four constant registers 16 x 1).
constexpr size_t kMaxStateNumbers = 4 * 256;

// D3DXPARAMETER_TYPE values as stored.
enum : DWORD {
  kVoid = 0, kBool = 1, kInt = 2, kFloat = 3, kString = 4, kTexture = 5, kTextureCube = 9, kSampler = 10,
  kSamplerCube = 14, kPixelShader = 15, kVertexShader = 16,
};
// Large-object usages.
enum : DWORD { kUsageRaw = 0, kUsageParameter = 1, kUsageSelector = 2 };

struct TypeDef {
  DWORD type = 0, cls = 0;
  std::string name, semantic;
  DWORD elements = 0, rows = 1, columns = 1;
  std::vector<TypeDef> members;
};

// A state as stored, kept until the objects it names are read.
struct StoredState {
  EffectState* state;
  DWORD type;        // the value's stored type
  DWORD object = 0;  // object id, for object-typed values
};

struct Object {
  std::vector<BYTE> data;
  DWORD usage = kNone;  // kNone for a small object (string or name)
};

class Reader {
 public:
  Reader(const BYTE* data, size_t size, EffectDesc* out, std::string* error)
      : data_(data), size_(size), out_(out), error_(error), budget_(size * 8 + 4096) {}

  bool Read() {
    if (size_ < 8) return Fail("truncated header");
    const DWORD poolSize = U32(4);
    if (poolSize > size_ - 8) return Fail("pool beyond the file");
    pool_ = data_ + 8;
    poolSize_ = poolSize;
    at_ = 8 + size_t(poolSize);
    DWORD params, techniques, shaders, objects;
    if (!Next(&params) || !Next(&techniques) || !Next(&shaders) || !Next(&objects)) return Fail("truncated");
    (void)shaders;  // informational
    objectCount_ = objects;
    if (params > Left() / 16 || techniques > Left() / 12) return Fail("counts beyond the file");
    out_->parameters.reserve(params);
    for (DWORD i = 0; i < params; ++i)
      if (!Parameter()) return false;
    out_->techniques.reserve(techniques);
    for (DWORD i = 0; i < techniques; ++i)
      if (!Technique()) return false;
    DWORD small, large;
    if (!Next(&small) || !Next(&large)) return Fail("truncated objects");
    if (small > Left() / 8 || large > Left() / 24) return Fail("object counts beyond the file");
    for (DWORD i = 0; i < small; ++i)
      if (!SmallObject()) return false;
    for (DWORD i = 0; i < large; ++i)
      if (!LargeObject()) return false;
    return Resolve();
  }

 private:
  bool Fail(const std::string& what) {
    *error_ = what;
    return false;
  }
  DWORD U32(size_t at) const {
    DWORD v;
    std::memcpy(&v, data_ + at, 4);
    return v;
  }
  size_t Left() const { return size_ - at_; }
  bool Next(DWORD* v) {
    if (Left() < 4) return false;
    *v = U32(at_);
    at_ += 4;
    return true;
  }
  // Charges what the reader makes against its budget.
  bool Spend(size_t units) {
    if (units > budget_) return Fail("effect too large for its bytes");
    budget_ -= units;
    return true;
  }

  // A pool word at offset, or false.
  bool PoolU32(DWORD offset, DWORD* v) const {
    if (offset > poolSize_ || poolSize_ - offset < 4) return false;
    std::memcpy(v, pool_ + offset, 4);
    return true;
  }
  bool PoolString(DWORD offset, std::string* out) {
    out->clear();
    if (offset == 0) return true;
    DWORD length;
    if (!PoolU32(offset, &length) || length > poolSize_ - offset - 4) return Fail("string beyond the pool");
    if (!Spend(length)) return false;
    const char* s = reinterpret_cast<const char*>(pool_ + offset + 4);
    out->assign(s, strnlen(s, length));
    return true;
  }

  // A typedef; `state` reads a state value's, whose numeric dimensions are bounded apart.
  bool ReadType(DWORD offset, TypeDef* t, int depth, bool state = false) {
    if (depth > kMaxTypeDepth) return Fail("types nested too deeply");
    if (!Spend(64)) return false;
    DWORD nameOffset, semanticOffset;
    if (!PoolU32(offset, &t->type) || !PoolU32(offset + 4, &t->cls) || !PoolU32(offset + 8, &nameOffset) ||
        !PoolU32(offset + 12, &semanticOffset) || !PoolU32(offset + 16, &t->elements))
      return Fail("type beyond the pool");
    if (!PoolString(nameOffset, &t->name) || !PoolString(semanticOffset, &t->semantic)) return false;
    typeEnd_ = offset + 20;
    // Every element holds at least one number or object id of the pool.
    if (t->elements > poolSize_ / 4) return Fail("array beyond the pool");
    switch (t->cls) {
      case D3DXPC_SCALAR:
      case D3DXPC_VECTOR:
      case D3DXPC_MATRIX_ROWS:
      case D3DXPC_MATRIX_COLUMNS: {
        DWORD a, b;
        if (!PoolU32(offset + 20, &a) || !PoolU32(offset + 24, &b)) return Fail("type beyond the pool");
        // A vector stores its columns first; scalars and matrices their rows first.
        t->rows = t->cls == D3DXPC_VECTOR ? b : a;
        t->columns = t->cls == D3DXPC_VECTOR ? a : b;
        const bool bounded = state ? t->rows >= 1 && t->columns >= 1 && size_t(t->rows) * t->columns <= kMaxStateNumbers
                                   : t->rows >= 1 && t->rows <= kMaxDim && t->columns >= 1 && t->columns <= kMaxDim;
        if (!bounded) return Fail("bad type dimensions");
        if (t->type != kBool && t->type != kInt && t->type != kFloat) return Fail("numeric class of a non-numeric type");
        typeEnd_ = offset + 28;
        return true;
      }
      case D3DXPC_OBJECT:
        if (t->type < kString || t->type > kVertexShader) return Fail("object class of a numeric type");
        return true;
      case D3DXPC_STRUCT: {
        DWORD count;
        if (!PoolU32(offset + 20, &count) || count > (poolSize_ - offset) / 20) return Fail("struct beyond the pool");
        if (count == 0) return Fail("struct without members");
        DWORD next = offset + 24;
        t->members.resize(count);
        for (TypeDef& m : t->members) {
          if (!ReadType(next, &m, depth + 1)) return false;
          next = typeEnd_;
        }
        typeEnd_ = next;
        return true;
      }
      default: return Fail("unknown parameter class");
    }
  }

  static ParamKind KindOf(DWORD type) {
    if (type == kBool) return ParamKind::Bool;
    if (type == kInt) return ParamKind::Int;
    if (type == kFloat) return ParamKind::Float;
    if (type == kString) return ParamKind::String;
    if (type >= kTexture && type <= kTextureCube) return ParamKind::Texture;
    if (type >= kSampler && type <= kSamplerCube) return ParamKind::Sampler;
    if (type == kPixelShader) return ParamKind::PixelShader;
    if (type == kVertexShader) return ParamKind::VertexShader;
    return ParamKind::Void;
  }

  // Numbers one element of the type holds (structs: all their members' numbers), saturating
  // far beyond any pool so that nested arrays cannot wrap it round.
  static size_t NumbersOf(const TypeDef& t) {
    constexpr size_t kBeyond = size_t(1) << 40;
    size_t n = 0;
    if (t.cls == D3DXPC_STRUCT) {
      for (const TypeDef& m : t.members) n = std::min(kBeyond, n + std::min(kBeyond, NumbersOf(m) * std::max<DWORD>(1, m.elements)));
    } else if (t.cls != D3DXPC_OBJECT) {
      n = size_t(t.rows) * t.columns;
    }
    return n;
  }

  // The model's parameter for a type, without its value.
  void Describe(const TypeDef& t, EffectParam* p) {
    p->name = t.name;
    p->semantic = t.semantic;
    p->kind = t.cls == D3DXPC_STRUCT ? ParamKind::Struct : KindOf(t.type);
    p->type = t.type;
    p->cls = static_cast<ParamClass>(t.cls);
    p->rows = t.cls == D3DXPC_OBJECT || t.cls == D3DXPC_STRUCT ? 0 : t.rows;
    p->columns = t.cls == D3DXPC_OBJECT || t.cls == D3DXPC_STRUCT ? 0 : t.columns;
    p->elements = t.elements;
    for (const TypeDef& m : t.members) {
      p->members.emplace_back();
      Describe(m, &p->members.back());
    }
  }

  // Reads numbers of a numeric or struct type at offset into p->value, advancing offset.
  bool Numbers(const TypeDef& t, DWORD* offset, std::vector<float>* out) {
    const DWORD elements = std::max<DWORD>(1, t.elements);
    for (DWORD e = 0; e < elements; ++e) {
      if (t.cls == D3DXPC_STRUCT) {
        for (const TypeDef& m : t.members)
          if (m.cls == D3DXPC_OBJECT) return Fail("object in a struct not handled");
        for (const TypeDef& m : t.members)
          if (!Numbers(m, offset, out)) return false;
        continue;
      }
      const size_t n = size_t(t.rows) * t.columns;
      if (*offset > poolSize_ || (poolSize_ - *offset) / 4 < n) return Fail("value beyond the pool");
      for (size_t k = 0; k < n; ++k) {
        DWORD v;
        std::memcpy(&v, pool_ + *offset + 4 * k, 4);
        float f;
        if (t.type == kFloat) std::memcpy(&f, &v, 4);
        else if (t.type == kBool) f = v != 0;
        else f = static_cast<float>(static_cast<INT>(v));
        out->push_back(f);
      }
      *offset += DWORD(4 * n);
    }
    return true;
  }

  // A parameter's (or annotation's) typedef and value.
  bool Value(DWORD typeOffset, DWORD valueOffset, EffectParam* p, int param) {
    TypeDef t;
    if (!ReadType(typeOffset, &t, 0)) return false;
    Describe(t, p);
    const DWORD elements = std::max<DWORD>(1, t.elements);
    if (t.cls != D3DXPC_OBJECT) {
      const size_t count = NumbersOf(t) * elements;
      if (!Spend(count * 4)) return false;
      if (valueOffset > poolSize_ || (poolSize_ - valueOffset) / 4 < count) return Fail("value beyond the pool");
      p->value.reserve(count);
      return Numbers(t, &valueOffset, &p->value);
    }
    if (p->kind == ParamKind::Sampler) {
      if (param < 0) return Fail("sampler annotation");
      return SamplerValue(valueOffset, elements, p->name, param);
    }
    if (valueOffset > poolSize_ || (poolSize_ - valueOffset) / 4 < elements) return Fail("value beyond the pool");
    if (!Spend(size_t(elements) * 16)) return false;
    std::vector<DWORD> ids(elements);
    std::memcpy(ids.data(), pool_ + valueOffset, 4 * size_t(elements));
    if (p->kind == ParamKind::String) p->strings.resize(elements);
    if (p->kind == ParamKind::VertexShader || p->kind == ParamKind::PixelShader) p->shaders.assign(elements, -1);
    pendingObjects_.push_back({p, std::move(ids)});
    return true;
  }

  // A sampler parameter: each element's states, kept as a sampler of the model.
  bool SamplerValue(DWORD offset, DWORD elements, const std::string& name, int param) {
    for (DWORD e = 0; e < elements; ++e) {
      EffectSampler sampler;
      sampler.name = elements > 1 || e > 0 ? name + "[" + std::to_string(e) + "]" : name;
      DWORD count;
      if (!PoolU32(offset, &count) || count > (poolSize_ - offset) / 16) return Fail("sampler beyond the pool");
      offset += 4;
      std::vector<EffectState> states(count);
      std::vector<StoredState> stored;
      for (EffectState& s : states) {
        if (!State(offset, &s, &stored)) return false;
        if (s.kind != StateKind::Sampler && s.kind != StateKind::Texture) return Fail("not a sampler state");
        offset += 16;
      }
      samplerStates_.push_back({out_->samplers.size(), std::move(states), std::move(stored)});
      out_->samplers.push_back(std::move(sampler));
    }
    samplerParams_.push_back({size_t(param), out_->samplers.size() - elements, elements});
    return true;
  }

  // A state {operation, index, typedef, value} read from the pool (samplers) or the structured part.
  bool State(DWORD poolOffset, EffectState* s, std::vector<StoredState>* stored) {
    DWORD op, index, typeOffset, valueOffset;
    if (!PoolU32(poolOffset, &op) || !PoolU32(poolOffset + 4, &index) || !PoolU32(poolOffset + 8, &typeOffset) ||
        !PoolU32(poolOffset + 12, &valueOffset))
      return Fail("state beyond the pool");
    return StateFields(op, index, typeOffset, valueOffset, s, stored);
  }

  bool StateFields(DWORD op, DWORD index, DWORD typeOffset, DWORD valueOffset, EffectState* s,
                   std::vector<StoredState>* stored) {
    if (op >= std::size(kFx2States) || op == kFx2UnusedState) return Fail("unknown state operation " + std::to_string(op));
    const Fx2StateRow& row = kFx2States[op];
    s->kind = row.kind;
    s->state = row.state;
    s->index = index;
    s->isFloat = row.isFloat;
    TypeDef t;
    if (!ReadType(typeOffset, &t, 0, true)) return false;
    StoredState st{s, t.type};
    if (t.cls == D3DXPC_OBJECT) {
      // Sampler[n] = sampler: its value is a sampler of its own; the sampler parameter it names
      // comes as an object of the state, and the states are taken from that parameter.
      if (t.type >= kSampler && t.type <= kSamplerCube) {
        if (s->kind != StateKind::Sampler || s->state != kWholeSampler) return Fail("sampler value of another state");
      } else if (!PoolU32(valueOffset, &st.object)) {
        return Fail("value beyond the pool");
      }
    } else if (t.cls == D3DXPC_STRUCT) {
      return Fail("struct state value");
    } else {
      std::vector<float> numbers;
      DWORD raw = 0;
      if (!PoolU32(valueOffset, &raw)) return Fail("value beyond the pool");
      if (!Spend(NumbersOf(t) * 4 * std::max<DWORD>(1, t.elements)) || !Numbers(t, &valueOffset, &numbers)) return false;
      if (numbers.empty()) return Fail("state without a value");
      const bool constant = row.kind == StateKind::VertexShaderConstant || row.kind == StateKind::PixelShaderConstant;
      if (t.cls == D3DXPC_MATRIX_COLUMNS && constant) {
        // Registers of a columns-class value are its columns: register k holds column k's first
        // four numbers; the registers its count of numbers reaches beyond its columns are zero.
        const size_t registers = (numbers.size() + 3) / 4;
        std::vector<float> columns(registers * 4, 0.0f);
        for (size_t k = 0; k < std::min<size_t>(registers, t.columns); ++k)
          for (size_t l = 0; l < std::min<size_t>(4, t.rows); ++l) columns[k * 4 + l] = numbers[k * t.rows + l];
        numbers.swap(columns);
      } else if (t.cls == D3DXPC_MATRIX_COLUMNS) {  // transforms are set as rows
        std::vector<float> rows(numbers.size());
        for (DWORD r = 0; r < t.rows; ++r)
          for (DWORD c = 0; c < t.columns; ++c) rows[r * t.columns + c] = numbers[c * t.rows + r];
        numbers.swap(rows);
      }
      // Int and bool values go to the device as stored (a colour keeps all its bits); a float
      // goes as its bits to a float state, as a whole number, saturated, to the others.
      const float f = numbers[0];
      if (row.isFloat) {
        std::memcpy(&s->value, &f, 4);
      } else if (t.type != kFloat) {
        s->value = t.type == kBool ? raw != 0 : raw;
      } else {
        s->value = !(f == f) ? 0 : f >= 2147483647.0f ? 0x7FFFFFFF : f <= -2147483648.0f ? 0x80000000 : DWORD(INT(f));
      }
      s->numbers = std::move(numbers);
    }
    stored->push_back(st);
    return true;
  }

  // Annotations: {typedef, value} pairs.
  bool Annotations(DWORD count, std::vector<EffectParam>* out) {
    if (count > Left() / 8) return Fail("annotations beyond the file");
    out->resize(count);
    for (EffectParam& a : *out) {
      DWORD type, value;
      if (!Next(&type) || !Next(&value)) return Fail("truncated annotation");
      a.flags = 4;  // D3DX_PARAMETER_ANNOTATION
      if (!Value(type, value, &a, -1)) return false;
    }
    return true;
  }

  bool Parameter() {
    DWORD type, value, flags, annotations;
    if (!Next(&type) || !Next(&value) || !Next(&flags) || !Next(&annotations)) return Fail("truncated parameter");
    out_->parameters.emplace_back();
    EffectParam& p = out_->parameters.back();
    p.flags = flags;
    // The parameter's value may point into it (string and shader ids), so it is read in place.
    if (!Value(type, value, &p, int(out_->parameters.size() - 1))) return false;
    return Annotations(annotations, &p.annotations);
  }

  bool Technique() {
    DWORD name, annotations, passes;
    if (!Next(&name) || !Next(&annotations) || !Next(&passes)) return Fail("truncated technique");
    out_->techniques.emplace_back();
    EffectTechnique& t = out_->techniques.back();
    if (!PoolString(name, &t.name) || !Annotations(annotations, &t.annotations)) return false;
    if (passes > Left() / 12) return Fail("passes beyond the file");
    t.passes.resize(passes);
    techniqueStates_.emplace_back(passes);
    for (DWORD p = 0; p < passes; ++p)
      if (!Pass(&t.passes[p], &techniqueStates_.back()[p])) return false;
    return true;
  }

  bool Pass(EffectPass* pass, std::vector<StoredState>* stored) {
    DWORD name, annotations, states;
    if (!Next(&name) || !Next(&annotations) || !Next(&states)) return Fail("truncated pass");
    if (!PoolString(name, &pass->name) || !Annotations(annotations, &pass->annotations)) return false;
    if (states > Left() / 16) return Fail("states beyond the file");
    pass->states.resize(states);
    for (EffectState& s : pass->states) {
      DWORD op, index, type, value;
      if (!Next(&op) || !Next(&index) || !Next(&type) || !Next(&value)) return Fail("truncated state");
      if (!StateFields(op, index, type, value, &s, stored)) return false;
    }
    return true;
  }

  bool Bytes(DWORD size, std::vector<BYTE>* out) {
    const size_t padded = (size_t(size) + 3) & ~size_t(3);
    if (padded > Left()) return Fail("object beyond the file");
    out->assign(data_ + at_, data_ + at_ + size);
    at_ += padded;
    return true;
  }

  bool SmallObject() {
    DWORD id, size;
    if (!Next(&id) || !Next(&size)) return Fail("truncated object");
    if (id == 0 || id >= objectCount_) return Fail("object id out of range");
    Object& o = objects_[id];
    o.usage = kNone;
    return Bytes(size, &o.data);
  }

  // A large object belongs to a state: of a pass, or of a sampler parameter's element.
  bool LargeObject() {
    DWORD technique, index, element, state, usage, size;
    if (!Next(&technique) || !Next(&index) || !Next(&element) || !Next(&state) || !Next(&usage) || !Next(&size))
      return Fail("truncated object");
    if (usage > kUsageSelector) return Fail("unknown object usage");
    const StoredState* target = nullptr;
    DWORD shaderParamObject = 0;
    if (technique != kNone) {
      if (technique >= techniqueStates_.size() || index >= techniqueStates_[technique].size() ||
          state >= techniqueStates_[technique][index].size())
        return Fail("object for a state that does not exist");
      target = &techniqueStates_[technique][index][state];
    } else {
      if (!ParameterObject(index, element, state, &target, &shaderParamObject)) return false;
    }
    Object o;
    o.usage = usage;
    if (!Bytes(size, &o.data)) return false;
    if (target && (target->type <= kFloat || (target->type >= kSampler && target->type <= kSamplerCube))) {
      // A numeric state's value follows a parameter or an expression; a sampler state names its sampler.
      return NumericStateObject(*target, o);
    }
    const DWORD id = target ? target->object : shaderParamObject;
    if (id == 0 || id >= objectCount_) return Fail("object id out of range");
    objects_[id] = std::move(o);
    return true;
  }

  bool ParameterObject(DWORD index, DWORD element, DWORD state, const StoredState** target, DWORD* id) {
    if (index >= out_->parameters.size()) return Fail("object for a parameter that does not exist");
    for (const SamplerParam& sp : samplerParams_) {
      if (sp.param != index) continue;
      const DWORD e = element == kNone ? 0 : element;
      if (e >= sp.count) return Fail("object for an element that does not exist");
      const SamplerStates& ss = samplerStates_[sp.first + e];
      if (state >= ss.stored.size()) return Fail("object for a state that does not exist");
      *target = &ss.stored[state];
      return true;
    }
    for (const PendingObjects& po : pendingObjects_) {
      if (po.param != &out_->parameters[index]) continue;
      const DWORD e = element == kNone ? 0 : element;
      if (e >= po.ids.size()) return Fail("object for an element that does not exist");
      *id = po.ids[e];
      return true;
    }
    return Fail("object for a parameter without objects");
  }

  bool NumericStateObject(const StoredState& st, const Object& o) {
    EffectState* s = st.state;
    if (o.usage == kUsageParameter) {
      s->source = StateSource::Parameter;
      s->parameter = NameOf(o.data);
      return true;
    }
    if (o.usage != kUsageRaw || st.type > kFloat) return Fail("object of a numeric or sampler state malformed");
    Preshader p;
    std::string why;
    if (o.data.size() % 4 || !ReadPreshader(reinterpret_cast<const DWORD*>(o.data.data()), o.data.size() / 4, &p, &why))
      return Fail("state expression: " + why);
    s->source = StateSource::Expression;
    s->expression = static_cast<int>(out_->expressions.size());
    out_->expressions.push_back(std::move(p));
    return true;
  }

  static std::string NameOf(const std::vector<BYTE>& data) {
    if (data.empty()) return {};
    const char* s = reinterpret_cast<const char*>(data.data());
    return std::string(s, strnlen(s, data.size()));
  }

  // Shader bytecode of an object, added to the model once per object.
  int Shader(DWORD id) {
    auto found = shaderOf_.find(id);
    if (found != shaderOf_.end()) return found->second;
    const std::vector<BYTE>& data = objects_[id].data;
    EffectShader shader;
    shader.tokens.resize(data.size() / 4);
    std::memcpy(shader.tokens.data(), data.data(), shader.tokens.size() * 4);
    if (!ReadShaderTables(&shader, &shader.error)) shader.constants.clear();
    const int index = static_cast<int>(out_->shaders.size());
    out_->shaders.push_back(std::move(shader));
    shaderOf_[id] = index;
    return index;
  }

  // A shader state's object: bytecode, a parameter's name, or a selector over a shader array.
  bool ShaderState(const StoredState& st, PassShader* out) {
    auto it = objects_.find(st.object);
    if (st.object == 0 || it == objects_.end()) return true;  // NULL: no shader
    const Object& o = it->second;
    if (o.usage == kUsageParameter) {
      out->source = PassShader::Source::Parameter;
      out->parameter = NameOf(o.data);
      return true;
    }
    if (o.usage == kUsageSelector) {
      if (o.data.size() < 4) return Fail("selector truncated");
      DWORD length;
      std::memcpy(&length, o.data.data(), 4);
      const size_t code = 4 + ((size_t(length) + 3) & ~size_t(3));
      if (length > o.data.size() - 4 || code > o.data.size() || (o.data.size() - code) % 4) return Fail("selector truncated");
      out->source = PassShader::Source::Selector;
      out->parameter = NameOf(std::vector<BYTE>(o.data.begin() + 4, o.data.begin() + 4 + length));
      Preshader p;
      std::string why;
      if (!ReadPreshader(reinterpret_cast<const DWORD*>(o.data.data() + code), (o.data.size() - code) / 4, &p, &why))
        return Fail("selector expression: " + why);
      out->selector = static_cast<int>(out_->expressions.size());
      out_->expressions.push_back(std::move(p));
      return true;
    }
    if (o.data.empty()) return true;  // NULL: no shader
    if ((o.usage != kUsageRaw && o.usage != kNone) || o.data.size() % 4) return Fail("shader object malformed");
    out->source = PassShader::Source::Shader;
    out->shader = Shader(st.object);
    return true;
  }

  // A texture state names its texture parameter through an object.
  void TextureState(const StoredState& st) {
    auto it = objects_.find(st.object);
    if (it != objects_.end()) st.state->parameter = NameOf(it->second.data);
  }

  // Objects become what states and parameters refer to, once all are read.
  bool Resolve() {
    for (PendingObjects& po : pendingObjects_) {
      for (size_t e = 0; e < po.ids.size(); ++e) {
        auto it = objects_.find(po.ids[e]);
        if (it == objects_.end()) continue;
        if (po.param->kind == ParamKind::String) po.param->strings[e] = NameOf(it->second.data);
        // A shader parameter's bytecode sits in either object list; an empty object is no shader.
        const Object& o = it->second;
        if ((po.param->kind == ParamKind::VertexShader || po.param->kind == ParamKind::PixelShader) &&
            (o.usage == kUsageRaw || o.usage == kNone) && !o.data.empty() && o.data.size() % 4 == 0)
          po.param->shaders[e] = Shader(po.ids[e]);
      }
    }
    for (size_t t = 0; t < out_->techniques.size(); ++t) {
      for (size_t p = 0; p < out_->techniques[t].passes.size(); ++p) {
        EffectPass& pass = out_->techniques[t].passes[p];
        for (const StoredState& st : techniqueStates_[t][p]) {
          if (st.state->kind == StateKind::VertexShader && !ShaderState(st, &pass.vertexCode)) return false;
          if (st.state->kind == StateKind::PixelShader && !ShaderState(st, &pass.pixelCode)) return false;
          if (st.state->kind == StateKind::Texture) TextureState(st);
        }
      }
    }
    for (SamplerStates& ss : samplerStates_) {
      EffectSampler& sampler = out_->samplers[ss.sampler];
      for (const StoredState& st : ss.stored) {
        if (st.state->kind == StateKind::Texture) {
          TextureState(st);
          sampler.texture = st.state->parameter;
        } else if (st.state->kind == StateKind::Sampler && st.state->state != kWholeSampler) {
          if (st.state->source == StateSource::Literal) sampler.states.emplace_back(st.state->state, st.state->value);
          else sampler.computed.push_back(*st.state);
        }
      }
    }
    return true;
  }

  struct PendingObjects {
    EffectParam* param;
    std::vector<DWORD> ids;
  };
  struct SamplerStates {
    size_t sampler;
    std::vector<EffectState> states;
    std::vector<StoredState> stored;
  };
  struct SamplerParam {
    size_t param;
    size_t first;
    DWORD count;
  };

  const BYTE* data_;
  size_t size_;
  EffectDesc* out_;
  std::string* error_;
  size_t budget_;
  const BYTE* pool_ = nullptr;
  DWORD poolSize_ = 0;
  size_t at_ = 0;
  DWORD typeEnd_ = 0;
  DWORD objectCount_ = 0;
  std::map<DWORD, Object> objects_;
  std::map<DWORD, int> shaderOf_;
  std::vector<PendingObjects> pendingObjects_;
  std::vector<SamplerStates> samplerStates_;
  std::vector<SamplerParam> samplerParams_;
  std::vector<std::vector<std::vector<StoredState>>> techniqueStates_;
};

}  // namespace

bool IsEffectFx2(const void* data, size_t size) {
  DWORD magic;
  if (size < 4) return false;
  std::memcpy(&magic, data, 4);
  return magic == kFx2Magic;
}

bool ReadEffectFx2(const void* data, size_t size, EffectDesc* out, std::string* error) {
  *out = EffectDesc{};
  Reader reader(static_cast<const BYTE*>(data), size, out, error);
  if (reader.Read()) return true;
  *out = EffectDesc{};
  return false;
}

}  // namespace d3dx
