// Parameter values and handles of an effect. All words of all parameters live in one array as
// stored (floats' bits, ints, BOOLs), a columns-class matrix column by column, with the same
// words as floats beside them for what reads floats.
#include "platform/d3dx9/effect_params.h"

#include <algorithm>
#include <cstring>

namespace d3dx {
namespace {

constexpr float kColourStep = 1.0f / 255.0f;

DWORD Bits(float f) {
  DWORD w;
  std::memcpy(&w, &f, 4);
  return w;
}
float Float(DWORD w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// Whole numbers of a float: truncated, NaN reads 0, the rest saturates.
INT WholeNumber(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<INT>(v);
}

// What a float register or an expression reads of a word.
float AsNumber(DWORD w, ParamKind kind) {
  if (kind == ParamKind::Float) return Float(w);
  if (kind == ParamKind::Bool) return w ? 1.0f : 0.0f;
  return static_cast<float>(static_cast<INT>(w));
}

bool Matrix(const EffectParam& p) { return p.cls == ParamClass::MatrixRows || p.cls == ParamClass::MatrixColumns; }
// Bools, ints and floats of the scalar, vector and matrix classes: what the array calls take.
bool NumericClass(const EffectParam& p) {
  return p.Numeric() && (p.cls == ParamClass::Scalar || p.cls == ParamClass::Vector || Matrix(p));
}
// One number, not in an array: what SetBool, SetInt and SetFloat take.
bool Single(const EffectParam& p) { return NumericClass(p) && !p.elements && p.rows == 1 && p.columns == 1; }
bool ScalarOrVector(const EffectParam& p) {
  return p.Numeric() && !p.elements && (p.cls == ParamClass::Scalar || p.cls == ParamClass::Vector);
}
// A float vector of three or four (or such a column) takes and gives an int as a D3DCOLOR.
bool ColourVector(const EffectParam& p) {
  return p.kind == ParamKind::Float && !p.elements &&
         ((p.cls == ParamClass::Vector && p.columns >= 3) || (Matrix(p) && p.columns == 1 && p.rows >= 3));
}
// A single int takes and gives a vector as a D3DCOLOR.
bool ColourInt(const EffectParam& p) { return p.kind == ParamKind::Int && ScalarOrVector(p) && p.rows * p.columns == 1; }

BYTE ColourByte(float v) { return static_cast<BYTE>(std::clamp(v, 0.0f, 1.0f) * 255.0f); }
// x, y, z, w as the red, green, blue and alpha of a D3DCOLOR.
DWORD PackColour(const float* v, bool alpha) {
  return DWORD(ColourByte(v[2])) | DWORD(ColourByte(v[1])) << 8 | DWORD(ColourByte(v[0])) << 16 |
         (alpha ? DWORD(ColourByte(v[3])) << 24 : 0);
}
void UnpackColour(DWORD c, float* v) {
  v[0] = float((c >> 16) & 0xFF) * kColourStep;
  v[1] = float((c >> 8) & 0xFF) * kColourStep;
  v[2] = float(c & 0xFF) * kColourStep;
  v[3] = float(c >> 24) * kColourStep;
}

// Where number (row, column) of a matrix-shaped value sits in its storage.
size_t MatrixIndex(const EffectParam& shape, UINT row, UINT column) {
  return shape.cls == ParamClass::MatrixColumns ? size_t(column) * shape.rows + row : size_t(row) * shape.columns + column;
}

// The kind of each word of a value of the type, in storage order.
void AppendKinds(const EffectParam& t, std::vector<ParamKind>* out) {
  const UINT elements = std::max<UINT>(1, t.elements);
  for (UINT e = 0; e < elements; ++e) {
    if (t.Numeric()) out->insert(out->end(), size_t(t.rows) * t.columns, t.kind);
    for (const EffectParam& m : t.members) AppendKinds(m, out);
  }
}

// Register bindings of a value of shape p whose words start at `first`, its registers from *reg
// on; each numeric part starts a register.
void AppendParts(const EffectParam& p, const ConstantInfo& c, UINT param, size_t first, UINT* reg, UINT end,
                 std::vector<RegisterBinding>* out) {
  if (*reg >= end) return;
  const UINT elements = std::max<UINT>(1, p.elements);
  if (p.kind == ParamKind::Struct) {
    const size_t per = NumbersOf(p) / elements;
    if (c.members.size() != p.members.size()) return;  // the table and the effect disagree
    for (UINT e = 0; e < elements && *reg < end; ++e) {
      size_t at = first + e * per;
      for (size_t m = 0; m < p.members.size(); ++m) {
        AppendParts(p.members[m], c.members[m], param, at, reg, end, out);
        at += NumbersOf(p.members[m]);
      }
    }
    return;
  }
  if (!p.Numeric() || !p.rows || !p.columns) return;
  RegisterBinding b{param, c.registerSet, *reg, 0, c.cls == D3DXPC_MATRIX_COLUMNS};
  b.first = UINT(first);
  b.kind = p.kind;
  b.rows = p.rows;
  b.cols = p.columns;
  b.elements = elements;
  b.storedColumns = p.cls == ParamClass::MatrixColumns;
  // A bool register holds one number; the others a row (or a column) of four.
  const UINT perElement = c.registerSet == 0 ? p.rows * p.columns : b.columns ? p.columns : p.rows;
  const UINT span = perElement * elements;
  b.count = std::min(span, end - *reg);
  out->push_back(b);
  *reg += span;
}

}  // namespace

size_t NumbersOf(const EffectParam& p) {
  if (p.Numeric()) return p.Count();
  if (p.kind != ParamKind::Struct) return 0;
  size_t n = 0;
  for (const EffectParam& m : p.members) n += NumbersOf(m);
  return n * std::max<UINT>(1, p.elements);
}

DWORD ConvertWord(DWORD w, ParamKind from, ParamKind to) {
  switch (to) {
    case ParamKind::Bool: return w != 0;
    case ParamKind::Int: return from == ParamKind::Float ? DWORD(WholeNumber(Float(w))) : w;
    case ParamKind::Float: return from == ParamKind::Float ? w : Bits(static_cast<float>(static_cast<INT>(w)));
    default: return w;
  }
}

float RegisterFloat(DWORD w, ParamKind kind) { return AsNumber(w, kind); }
INT RegisterInt(DWORD w, ParamKind kind) {
  if (kind == ParamKind::Float) return WholeNumber(Float(w));
  return kind == ParamKind::Bool ? w != 0 : static_cast<INT>(w);
}
BOOL RegisterBool(DWORD w, ParamKind kind) {
  if (kind == ParamKind::Bool) return BOOL(w);  // as set, as the platform passes it on
  return kind == ParamKind::Float ? Float(w) != 0.0f : w != 0;
}

void AppendRegisterBindings(const EffectParam& p, UINT param, const ConstantInfo& c, std::vector<RegisterBinding>* out) {
  UINT reg = c.registerIndex;
  AppendParts(p, c, param, 0, &reg, c.registerIndex + c.registerCount, out);
}

ParamTable::ParamTable(const EffectDesc& desc) {
  const size_t n = desc.parameters.size();
  offsets_.resize(n);
  versions_.assign(n, clock_);
  for (size_t i = 0; i < n; ++i) {
    offsets_[i] = kinds_.size();
    AppendKinds(desc.parameters[i], &kinds_);
  }
  for (size_t i = 0; i < n; ++i) Add(desc.parameters[i].name, static_cast<int>(i), &desc.parameters[i], 0, false);
  for (const EffectParam& p : desc.parameters) AddAnnotations(p.annotations, p.name + "@");
  for (const EffectTechnique& t : desc.techniques) {
    AddAnnotations(t.annotations, "");
    for (const EffectPass& pass : t.passes) AddAnnotations(pass.annotations, "");
  }
  // Elements and members after all top-level parameters, so that names find those first; an
  // annotation's are part of that annotation's value.
  for (size_t r = 0; r < refs_.size(); ++r) {
    const EffectParam& shape = *refs_[r].shape;
    const std::string name = r < n ? desc.parameters[r].name : refs_[r].ownName;
    const size_t before = refs_.size();
    if (shape.elements > 0) {
      const size_t per = shape.Numeric() || shape.kind == ParamKind::Struct ? NumbersOf(shape) / shape.elements : 1;
      for (UINT e = 0; e < shape.elements; ++e) {
        const int child = Add(name + "[" + std::to_string(e) + "]", refs_[r].param, &shape, refs_[r].first + e * per, true);
        refs_[r].children.push_back(child);
      }
    } else if (shape.kind == ParamKind::Struct) {
      size_t first = refs_[r].first;
      for (const EffectParam& m : shape.members) {
        refs_[r].children.push_back(Add(name + "." + m.name, refs_[r].param, &m, first, false));
        first += NumbersOf(m);
      }
    }
    for (size_t c = before; c < refs_.size(); ++c) {
      refs_[c].annotation = refs_[r].annotation;
      refs_[c].block = refs_[r].block;
    }
  }
  // Initial values: the model's numbers as words of their kinds.
  words_.assign(kinds_.size(), 0);
  numbers_.assign(kinds_.size(), 0.0f);
  auto fill = [this](size_t base, const EffectParam& p) {
    const size_t count = std::min(p.value.size(), NumbersOf(p));
    for (size_t k = 0; k < count; ++k) {
      words_[base + k] = ConvertWord(Bits(p.value[k]), ParamKind::Float, kinds_[base + k]);
      if (kinds_[base + k] == ParamKind::Bool) words_[base + k] = p.value[k] != 0.0f;
      numbers_[base + k] = AsNumber(words_[base + k], kinds_[base + k]);
    }
  };
  for (size_t i = 0; i < n; ++i) fill(offsets_[i], desc.parameters[i]);
  for (const ParamRef& ref : refs_)
    if (ref.annotation && ref.shape == ref.annotation) fill(ref.block, *ref.annotation);
}

int ParamTable::Add(std::string name, int param, const EffectParam* shape, size_t first, bool element) {
  const int index = static_cast<int>(refs_.size());
  ParamRef& ref = refs_.emplace_back();
  ref.ownName = std::move(name);
  ref.param = param;
  ref.first = first;
  if (element) {
    ref.elementShape.name = shape->name;
    ref.elementShape.semantic = shape->semantic;
    ref.elementShape.kind = shape->kind;
    ref.elementShape.type = shape->type;
    ref.elementShape.cls = shape->cls;
    ref.elementShape.rows = shape->rows;
    ref.elementShape.columns = shape->columns;
    ref.elementShape.flags = shape->flags;
    ref.elementShape.members = shape->members;
    ref.shape = &ref.elementShape;
  } else {
    ref.shape = shape;
  }
  // A top-level parameter's handle is its name in the effect's model, as the text form always gave.
  ref.handle = static_cast<size_t>(index) < offsets_.size() ? shape->name.c_str() : ref.ownName.c_str();
  byHandle_.emplace(ref.handle, index);
  // Annotations' elements and members are found by walking from their annotation.
  if (param >= 0) byName_.emplace(ref.ownName, index);
  return index;
}

// A parameter's annotations are named "parameter@annotation", a technique's or pass's by their own name;
// an annotation's words follow all parameters' in their own block.
void ParamTable::AddAnnotations(const std::vector<EffectParam>& list, const std::string& prefix) {
  std::vector<int>& refs = annotations_[&list];
  for (const EffectParam& a : list) {
    const int index = static_cast<int>(refs_.size());
    ParamRef& ref = refs_.emplace_back();
    ref.ownName = prefix + a.name;
    ref.shape = ref.annotation = &a;
    ref.handle = ref.ownName.c_str();
    ref.block = kinds_.size();
    AppendKinds(a, &kinds_);
    byHandle_.emplace(ref.handle, index);
    refs.push_back(index);
  }
}

const ParamRef* ParamTable::Walk(const ParamRef& from, std::string_view path) const {
  const ParamRef* ref = &from;
  while (!path.empty()) {
    if (path[0] == '[') {  // [k]: an array's element
      const size_t close = path.find(']');
      if (close == std::string_view::npos || close < 2 || close > 10 || !ref->shape->elements) return nullptr;
      size_t k = 0;
      for (size_t i = 1; i < close; ++i) {
        if (path[i] < '0' || path[i] > '9') return nullptr;
        k = k * 10 + size_t(path[i] - '0');
      }
      if (k >= ref->children.size()) return nullptr;
      ref = &refs_[ref->children[k]];
      path.remove_prefix(close + 1);
    } else if (path[0] == '.') {  // .m: a struct's member
      const size_t end = std::min(path.find_first_of(".[", 1), path.size());
      const std::string_view member = path.substr(1, end - 1);
      if (member.empty() || ref->shape->elements || ref->shape->kind != ParamKind::Struct) return nullptr;
      const ParamRef* found = nullptr;
      for (int c : ref->children)
        if (refs_[c].shape->name == member) found = &refs_[c];
      if (!found) return nullptr;
      ref = found;
      path.remove_prefix(end);
    } else {
      return nullptr;
    }
  }
  return ref;
}

const ParamRef* ParamTable::Find(D3DXHANDLE h) const {
  if (!h) return nullptr;
  // Handles of top-level parameters, the common case per draw, by a short scan first.
  const size_t top = std::min<size_t>(offsets_.size(), 16);
  for (size_t i = 0; i < top; ++i)
    if (refs_[i].handle == h) return &refs_[i];
  if (auto it = byHandle_.find(h); it != byHandle_.end()) return &refs_[it->second];
  const std::string_view name(h);
  if (auto it = byName_.find(name); it != byName_.end()) return &refs_[it->second];
  // "parameter@annotation" with the annotation's path ("g@h[0]", "i@k[0].j").
  const size_t at = name.find('@');
  if (at == std::string_view::npos) return nullptr;
  auto it = byName_.find(name.substr(0, at));
  if (it == byName_.end() || static_cast<size_t>(it->second) >= offsets_.size()) return nullptr;
  return Annotated(refs_[it->second].shape->annotations, name.substr(at + 1));
}

const ParamRef* ParamTable::Annotated(const std::vector<EffectParam>& list, std::string_view path) const {
  auto it = annotations_.find(&list);
  if (it == annotations_.end()) return nullptr;
  const std::string_view name = path.substr(0, std::min(path.find_first_of(".["), path.size()));
  for (int r : it->second)
    if (refs_[r].annotation->name == name) return Walk(refs_[r], path.substr(name.size()));
  return nullptr;
}

int ParamTable::TopLevel(D3DXHANDLE h) const {
  const ParamRef* ref = Find(h);
  if (!ref || ref->param < 0 || ref != &refs_[ref->param]) return -1;
  return ref->param;
}

D3DXHANDLE ParamTable::Annotation(const std::vector<EffectParam>& list, UINT index) const {
  auto it = annotations_.find(&list);
  return it == annotations_.end() || index >= it->second.size() ? nullptr : refs_[it->second[index]].handle;
}

D3DXHANDLE ParamTable::AnnotationByName(const std::vector<EffectParam>& list, LPCSTR name) const {
  const ParamRef* ref = name ? Annotated(list, name) : nullptr;
  return ref ? ref->handle : nullptr;
}

DWORD ParamTable::Load(const ParamRef& ref, size_t k, ParamKind to) const {
  return ConvertWord(words_[Base(ref) + k], KindAt(ref, k), to);
}

bool ParamTable::Store(const ParamRef& ref, size_t k, DWORD word, ParamKind from) {
  const size_t at = Base(ref) + k;
  const DWORD w = ConvertWord(word, from, kinds_[at]);
  if (words_[at] == w) return false;
  words_[at] = w;
  numbers_[at] = AsNumber(w, kinds_[at]);
  return true;
}

HRESULT ParamTable::Changed(const ParamRef& ref, bool changed) {
  if (changed) Touch(ref.param);
  return D3D_OK;
}

HRESULT ParamTable::SetValue(const ParamRef& ref, const void* data, UINT bytes) {
  const EffectParam& p = *ref.shape;
  if (ref.param < 0 || !data || (!NumericClass(p) && p.kind != ParamKind::Struct)) return D3DERR_INVALIDCALL;
  const size_t n = NumbersOf(p);
  if (bytes < n * 4) return D3DERR_INVALIDCALL;
  const size_t base = Base(ref);
  std::memcpy(words_.data() + base, data, n * 4);
  for (size_t k = base; k < base + n; ++k) numbers_[k] = AsNumber(words_[k], kinds_[k]);
  return Changed(ref, true);
}

HRESULT ParamTable::GetValue(const ParamRef& ref, void* data, UINT bytes) const {
  const EffectParam& p = *ref.shape;
  if (!data || (!NumericClass(p) && p.kind != ParamKind::Struct)) return D3DERR_INVALIDCALL;
  const size_t n = NumbersOf(p);
  if (bytes < n * 4) return D3DERR_INVALIDCALL;
  std::memcpy(data, words_.data() + Base(ref), n * 4);
  return D3D_OK;
}

HRESULT ParamTable::SetScalar(const ParamRef& ref, DWORD word, ParamKind from) {
  if (ref.param < 0 || !Single(*ref.shape)) return D3DERR_INVALIDCALL;
  return Changed(ref, Store(ref, 0, word, from));
}

HRESULT ParamTable::GetScalar(const ParamRef& ref, DWORD* out, ParamKind to) const {
  if (!out || !Single(*ref.shape)) return D3DERR_INVALIDCALL;
  *out = Load(ref, 0, to);
  return D3D_OK;
}

HRESULT ParamTable::SetInt(const ParamRef& ref, INT value) {
  const EffectParam& p = *ref.shape;
  if (ref.param >= 0 && ColourVector(p)) {
    float v[4];
    UnpackColour(DWORD(value), v);
    bool changed = false;
    for (UINT k = 0; k < p.rows * p.columns; ++k) changed |= Store(ref, k, Bits(v[k]), ParamKind::Float);
    return Changed(ref, changed);
  }
  return SetScalar(ref, DWORD(value), ParamKind::Int);
}

HRESULT ParamTable::GetInt(const ParamRef& ref, INT* out) const {
  const EffectParam& p = *ref.shape;
  if (out && ColourVector(p)) {
    float v[4] = {};
    for (UINT k = 0; k < p.rows * p.columns; ++k) v[k] = Float(Load(ref, k, ParamKind::Float));
    *out = static_cast<INT>(PackColour(v, p.rows * p.columns > 3));
    return D3D_OK;
  }
  return GetScalar(ref, reinterpret_cast<DWORD*>(out), ParamKind::Int);
}

HRESULT ParamTable::SetArray(const ParamRef& ref, const DWORD* words, UINT count, ParamKind from) {
  if (ref.param < 0 || !NumericClass(*ref.shape) || (!words && count)) return D3DERR_INVALIDCALL;
  const size_t n = std::min<size_t>(count, NumbersOf(*ref.shape));
  for (size_t k = 0; k < n; ++k) Store(ref, k, words[k], from);
  return Changed(ref, n > 0);
}

HRESULT ParamTable::GetArray(const ParamRef& ref, DWORD* out, UINT count, ParamKind to) const {
  if (!out || !NumericClass(*ref.shape)) return D3DERR_INVALIDCALL;
  const size_t n = std::min<size_t>(count, NumbersOf(*ref.shape));
  for (size_t k = 0; k < n; ++k) out[k] = Load(ref, k, to);
  return D3D_OK;
}

HRESULT ParamTable::SetVector(const ParamRef& ref, const D3DXVECTOR4& v) {
  const EffectParam& p = *ref.shape;
  if (ref.param < 0 || !ScalarOrVector(p)) return D3DERR_INVALIDCALL;
  if (ColourInt(p)) {
    Store(ref, 0, PackColour(&v.x, true), ParamKind::Int);
  } else {
    for (UINT k = 0; k < std::min<UINT>(p.columns, 4); ++k) Store(ref, k, Bits((&v.x)[k]), ParamKind::Float);
  }
  return Changed(ref, true);
}

HRESULT ParamTable::GetVector(const ParamRef& ref, D3DXVECTOR4* v) const {
  const EffectParam& p = *ref.shape;
  if (!v || !ScalarOrVector(p)) return D3DERR_INVALIDCALL;
  *v = D3DXVECTOR4(0, 0, 0, 0);
  if (ColourInt(p)) {
    UnpackColour(Load(ref, 0, ParamKind::Int), &v->x);
  } else {
    for (UINT k = 0; k < std::min<UINT>(p.columns, 4); ++k) (&v->x)[k] = Float(Load(ref, k, ParamKind::Float));
  }
  return D3D_OK;
}

HRESULT ParamTable::SetVectorArray(const ParamRef& ref, const D3DXVECTOR4* v, UINT count) {
  const EffectParam& p = *ref.shape;
  if (ref.param < 0 || !p.Numeric() || p.cls != ParamClass::Vector || !p.elements || count > p.elements ||
      (!v && count))
    return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < count; ++i)
    for (UINT k = 0; k < std::min<UINT>(p.columns, 4); ++k)
      Store(ref, size_t(i) * p.columns + k, Bits((&v[i].x)[k]), ParamKind::Float);
  return Changed(ref, count > 0);
}

HRESULT ParamTable::GetVectorArray(const ParamRef& ref, D3DXVECTOR4* v, UINT count) const {
  const EffectParam& p = *ref.shape;
  if (!count) return D3D_OK;
  if (!v || !p.Numeric() || p.cls != ParamClass::Vector || count > p.elements) return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < count; ++i) {
    v[i] = D3DXVECTOR4(0, 0, 0, 0);
    for (UINT k = 0; k < std::min<UINT>(p.columns, 4); ++k)
      (&v[i].x)[k] = Float(Load(ref, size_t(i) * p.columns + k, ParamKind::Float));
  }
  return D3D_OK;
}

HRESULT ParamTable::SetMatrices(const ParamRef& ref, const MatrixList& m, UINT count, bool array, bool transpose) {
  const EffectParam& p = *ref.shape;
  if (ref.param < 0 || !p.Numeric() || !Matrix(p)) return D3DERR_INVALIDCALL;
  if (array ? count > p.elements : p.elements != 0) return D3DERR_INVALIDCALL;
  if (!array) count = 1;
  if (m.Empty() && count) return D3DERR_INVALIDCALL;
  const size_t per = size_t(p.rows) * p.columns;
  for (UINT i = 0; i < count; ++i) {
    const D3DXMATRIX* in = m.At(i);
    if (!in) return D3DERR_INVALIDCALL;
    for (UINT r = 0; r < p.rows; ++r)
      for (UINT c = 0; c < p.columns; ++c)
        Store(ref, i * per + MatrixIndex(p, r, c), Bits(transpose ? in->m[c][r] : in->m[r][c]), ParamKind::Float);
  }
  return Changed(ref, count > 0);
}

HRESULT ParamTable::GetMatrices(const ParamRef& ref, const MatrixList& m, UINT count, bool array, bool transpose) const {
  const EffectParam& p = *ref.shape;
  if (array && !count) return D3D_OK;
  if (m.Empty() || !p.Numeric()) return D3DERR_INVALIDCALL;
  // The transposing getter gives a single scalar or vector as the first row.
  const bool row = !array && transpose && ScalarOrVector(p);
  if (!Matrix(p) && !row) return D3DERR_INVALIDCALL;
  if (array ? count > p.elements : p.elements != 0) return D3DERR_INVALIDCALL;
  if (!array) count = 1;
  const size_t per = size_t(p.rows) * p.columns;
  for (UINT i = 0; i < count; ++i) {
    D3DXMATRIX* out = m.At(i);
    if (!out) return D3DERR_INVALIDCALL;
    std::memset(out, 0, sizeof *out);
    for (UINT r = 0; r < std::min<UINT>(p.rows, 4); ++r)
      for (UINT c = 0; c < std::min<UINT>(p.columns, 4); ++c) {
        const float v = Float(Load(ref, i * per + MatrixIndex(p, r, c), ParamKind::Float));
        if (transpose && !row) out->m[c][r] = v;
        else out->m[r][c] = v;
      }
  }
  return D3D_OK;
}

HRESULT ParamTable::GetMatrix(const ParamRef& ref, size_t element, D3DXMATRIX* m) const {
  const EffectParam& shape = *ref.shape;
  if (!m || !shape.Numeric() || element >= std::max<UINT>(1, shape.elements)) return D3DERR_INVALIDCALL;
  std::memset(m, 0, sizeof *m);
  const size_t base = element * shape.rows * shape.columns;
  for (UINT r = 0; r < std::min<UINT>(shape.rows, 4); ++r)
    for (UINT c = 0; c < std::min<UINT>(shape.columns, 4); ++c)
      m->m[r][c] = Float(Load(ref, base + MatrixIndex(shape, r, c), ParamKind::Float));
  return D3D_OK;
}

}  // namespace d3dx
