// Parameter values and handles of an effect. All numbers of all parameters live in one array,
// bools and ints as whole floats, a columns-class matrix column by column.
#include "platform/d3dx9/effect_params.h"

#include <algorithm>
#include <cstring>

namespace d3dx {
namespace {

// Whole numbers of a float for an int parameter: truncated, NaN reads 0, the rest saturates.
float WholeNumber(float v) {
  if (!(v == v)) return 0.0f;
  if (v >= 2147483647.0f) return 2147483647.0f;
  if (v <= -2147483648.0f) return -2147483648.0f;
  return static_cast<float>(static_cast<INT>(v));
}

float Convert(ParamKind kind, float v) {
  if (kind == ParamKind::Bool) return v != 0.0f ? 1.0f : 0.0f;
  if (kind == ParamKind::Int) return WholeNumber(v);
  return v;
}

// Where number (row, column) of a matrix-shaped value sits in its storage.
size_t MatrixIndex(const EffectParam& shape, UINT row, UINT column) {
  return shape.cls == ParamClass::MatrixColumns ? size_t(column) * shape.rows + row : size_t(row) * shape.columns + column;
}

}  // namespace

size_t NumbersOf(const EffectParam& p) {
  if (p.Numeric()) return p.Count();
  if (p.kind != ParamKind::Struct) return 0;
  size_t n = 0;
  for (const EffectParam& m : p.members) n += NumbersOf(m);
  return n * std::max<UINT>(1, p.elements);
}

ParamTable::ParamTable(const EffectDesc& desc) {
  const size_t n = desc.parameters.size();
  offsets_.resize(n);
  versions_.assign(n, clock_);
  size_t total = 0;
  for (size_t i = 0; i < n; ++i) {
    offsets_[i] = total;
    total += NumbersOf(desc.parameters[i]);
  }
  numbers_.assign(total, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    const EffectParam& p = desc.parameters[i];
    std::copy_n(p.value.begin(), std::min(p.value.size(), NumbersOf(p)), numbers_.begin() + offsets_[i]);
    Add(p.name, static_cast<int>(i), &p, 0, false);
  }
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
    for (size_t c = before; c < refs_.size(); ++c) refs_[c].annotation = refs_[r].annotation;
  }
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

// A parameter's annotations are named "parameter@annotation", a technique's or pass's by their own name.
void ParamTable::AddAnnotations(const std::vector<EffectParam>& list, const std::string& prefix) {
  std::vector<int>& refs = annotations_[&list];
  for (const EffectParam& a : list) {
    const int index = static_cast<int>(refs_.size());
    ParamRef& ref = refs_.emplace_back();
    ref.ownName = prefix + a.name;
    ref.shape = ref.annotation = &a;
    ref.handle = ref.ownName.c_str();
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

const float* ParamTable::Values(const ParamRef& ref) const {
  return ref.param >= 0 ? numbers_.data() + offsets_[ref.param] + ref.first : ref.annotation->value.data() + ref.first;
}

size_t ParamTable::Available(const ParamRef& ref) const {
  if (ref.param >= 0) return NumbersOf(*ref.shape);
  const size_t size = ref.annotation->value.size();
  return std::min(NumbersOf(*ref.shape), size - std::min(ref.first, size));
}

bool ParamTable::Put(const ParamRef& ref, size_t k, float v) {
  float& slot = numbers_[offsets_[ref.param] + ref.first + k];
  if (std::memcmp(&slot, &v, sizeof v) == 0) return false;
  slot = v;
  return true;
}

HRESULT ParamTable::SetNumbers(const ParamRef& ref, const float* v, size_t count) {
  if (ref.param < 0 || !ref.shape->Numeric() || (!v && count)) return D3DERR_INVALIDCALL;
  const size_t n = std::min(count, NumbersOf(*ref.shape));
  bool changed = false;
  for (size_t k = 0; k < n; ++k) changed |= Put(ref, k, Convert(ref.shape->kind, v[k]));
  if (changed) Touch(ref.param);
  return D3D_OK;
}

HRESULT ParamTable::SetInts(const ParamRef& ref, const INT* v, size_t count) {
  if (ref.param < 0 || !ref.shape->Numeric() || (!v && count)) return D3DERR_INVALIDCALL;
  const size_t n = std::min(count, NumbersOf(*ref.shape));
  bool changed = false;
  for (size_t k = 0; k < n; ++k) {
    const float f = ref.shape->kind == ParamKind::Bool ? (v[k] != 0) : static_cast<float>(v[k]);
    changed |= Put(ref, k, f);
  }
  if (changed) Touch(ref.param);
  return D3D_OK;
}

// Raw values: floats for float numbers, INTs for bool and int numbers, struct members in turn.
HRESULT ParamTable::SetRaw(const ParamRef& ref, const void* data, UINT bytes) {
  if (ref.param < 0 || !data) return D3DERR_INVALIDCALL;
  const EffectParam& shape = *ref.shape;
  if (!shape.Numeric() && shape.kind != ParamKind::Struct) return D3DERR_INVALIDCALL;
  // The kind of each number: one kind for a numeric value, a struct's members flattened in order.
  std::vector<ParamKind> kinds;
  if (shape.kind == ParamKind::Struct) {
    auto flatten = [&kinds](const EffectParam& t, auto& self) -> void {
      const UINT elements = std::max<UINT>(1, t.elements);
      for (UINT e = 0; e < elements; ++e) {
        if (t.Numeric()) kinds.insert(kinds.end(), size_t(t.rows) * t.columns, t.kind);
        for (const EffectParam& m : t.members) self(m, self);
      }
    };
    flatten(shape, flatten);
  }
  const size_t count = shape.kind == ParamKind::Struct ? kinds.size() : NumbersOf(shape);
  auto kindOf = [&](size_t k) { return shape.kind == ParamKind::Struct ? kinds[k] : shape.kind; };
  const size_t n = std::min<size_t>(bytes / 4, count);
  bool changed = false;
  for (size_t k = 0; k < n; ++k) {
    const BYTE* src = static_cast<const BYTE*>(data) + k * 4;
    float v;
    if (kindOf(k) == ParamKind::Float) {
      std::memcpy(&v, src, 4);
    } else {
      INT x;
      std::memcpy(&x, src, 4);
      v = kindOf(k) == ParamKind::Bool ? (x != 0) : static_cast<float>(x);
    }
    changed |= Put(ref, k, v);
  }
  if (changed) Touch(ref.param);
  return D3D_OK;
}

HRESULT ParamTable::GetNumbers(const ParamRef& ref, float* out, size_t count) const {
  if (!out || (!ref.shape->Numeric() && ref.shape->kind != ParamKind::Struct)) return D3DERR_INVALIDCALL;
  const size_t have = Available(ref);
  std::copy_n(Values(ref), std::min(count, have), out);
  return D3D_OK;
}

HRESULT ParamTable::GetInts(const ParamRef& ref, INT* out, size_t count, bool asBool) const {
  if (!out || !ref.shape->Numeric()) return D3DERR_INVALIDCALL;
  const size_t have = Available(ref);
  const float* v = Values(ref);
  for (size_t k = 0; k < std::min(count, have); ++k)
    out[k] = asBool ? (v[k] != 0.0f) : static_cast<INT>(WholeNumber(v[k]));
  return D3D_OK;
}

HRESULT ParamTable::SetMatrix(const ParamRef& ref, const D3DXMATRIX& m) {
  const EffectParam& shape = *ref.shape;
  if (ref.param < 0 || !shape.Numeric()) return D3DERR_INVALIDCALL;
  bool changed = false;
  for (UINT r = 0; r < shape.rows; ++r)
    for (UINT c = 0; c < shape.columns; ++c) changed |= Put(ref, MatrixIndex(shape, r, c), Convert(shape.kind, m.m[r][c]));
  if (changed) Touch(ref.param);
  return D3D_OK;
}

HRESULT ParamTable::GetMatrix(const ParamRef& ref, size_t element, D3DXMATRIX* m) const {
  const EffectParam& shape = *ref.shape;
  if (!m || !shape.Numeric() || element >= std::max<UINT>(1, shape.elements)) return D3DERR_INVALIDCALL;
  *m = D3DXMATRIX();
  const float* v = Values(ref) + element * shape.rows * shape.columns;
  for (UINT r = 0; r < shape.rows; ++r)
    for (UINT c = 0; c < shape.columns; ++c) m->m[r][c] = v[MatrixIndex(shape, r, c)];
  return D3D_OK;
}

}  // namespace d3dx
