// An effect's parameter values and the handles that name them: top-level parameters, the
// elements of arrays, the members of structs and the annotations of parameters, techniques and
// passes. Values are kept as stored (floats' bits, ints, BOOLs) and convert into one another as
// the platform's effects convert them when they are set and read.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/d3dx9/d3dx9effect.h"
#include "platform/d3dx9/effect_binding.h"
#include "platform/d3dx9/effect_desc.h"

namespace d3dx {

// What a handle names: words [first, first + NumbersOf(*shape)) of a top-level parameter (or
// element `first` of an object array), or an annotation's own words.
struct ParamRef {
  std::string ownName;  // "name[2]" or "name.member" for elements and members
  const char* handle = nullptr;
  int param = -1;                        // top-level parameter, -1 for an annotation
  const EffectParam* shape = nullptr;    // the type of what is named
  const EffectParam* annotation = nullptr;
  EffectParam elementShape;              // an element's shape, which `shape` points to for elements
  size_t first = 0;
  size_t block = 0;                      // where an annotation's words start
  std::vector<int> children;             // an array's elements or a struct's members
};

// Numbers one value of the type holds (a struct: its members' numbers), elements included.
size_t NumbersOf(const EffectParam& p);

// A stored word of one kind read as another kind, as the effect calls convert: a float to an
// int truncates, an int or BOOL to a float keeps its value, anything to a bool is its being
// non-zero (a float's bits).
DWORD ConvertWord(DWORD word, ParamKind from, ParamKind to);

// A word as a register of each constant file receives it: a float register a bool as 0 or 1
// and an int as its value, an int register a float truncated, a bool register a bool as set.
float RegisterFloat(DWORD word, ParamKind kind);
INT RegisterInt(DWORD word, ParamKind kind);
BOOL RegisterBool(DWORD word, ParamKind kind);

// The constant-table entry `c` of a shader, filled from parameter `param` of shape `p`: its
// numeric parts (a struct's members in turn, each starting a register) as register bindings.
void AppendRegisterBindings(const EffectParam& p, UINT param, const ConstantInfo& c,
                            std::vector<RegisterBinding>* out);

// Where a run of matrices comes from or goes to: an array of them or an array of pointers.
struct MatrixList {
  D3DXMATRIX* array = nullptr;
  D3DXMATRIX* const* pointers = nullptr;
  D3DXMATRIX* At(UINT i) const { return pointers ? pointers[i] : array + i; }
  bool Empty() const { return !array && !pointers; }
};

class ParamTable {
 public:
  explicit ParamTable(const EffectDesc& desc);
  ParamTable(const ParamTable&) = delete;
  ParamTable& operator=(const ParamTable&) = delete;

  // A handle this table handed out, or the name of a parameter, element or member, or of a
  // parameter's annotation ("c@d", "g@h[0]", "i@k[0].j").
  const ParamRef* Find(D3DXHANDLE h) const;
  // What a path from a handle names: "[k]" an element, ".m" a member, in turn; null when none.
  const ParamRef* Walk(const ParamRef& from, std::string_view path) const;
  // Index of the top-level parameter a handle or name gives, or -1.
  int TopLevel(D3DXHANDLE h) const;
  D3DXHANDLE Handle(size_t param) const { return refs_[param].handle; }
  D3DXHANDLE Child(const ParamRef& ref, UINT index) const {
    return index < ref.children.size() ? refs_[ref.children[index]].handle : nullptr;
  }
  // Annotations of a parameter, technique or pass, by the annotation list they came from.
  D3DXHANDLE Annotation(const std::vector<EffectParam>& list, UINT index) const;
  // By name or path ("h[0]", "k[0].j").
  D3DXHANDLE AnnotationByName(const std::vector<EffectParam>& list, LPCSTR name) const;

  // The calls of ID3DXEffect on numbers, with the platform's rules for which shapes each takes.
  // Setters of one number (SetBool, SetInt, SetFloat) mark the parameter changed when its value
  // changes, the others whenever they succeed.
  HRESULT SetValue(const ParamRef& ref, const void* data, UINT bytes);  // numbers and structs, raw
  HRESULT GetValue(const ParamRef& ref, void* data, UINT bytes) const;
  HRESULT SetScalar(const ParamRef& ref, DWORD word, ParamKind from);  // SetBool, SetFloat
  HRESULT GetScalar(const ParamRef& ref, DWORD* out, ParamKind to) const;
  HRESULT SetInt(const ParamRef& ref, INT value);  // a float colour vector takes a D3DCOLOR
  HRESULT GetInt(const ParamRef& ref, INT* out) const;
  HRESULT SetArray(const ParamRef& ref, const DWORD* words, UINT count, ParamKind from);
  HRESULT GetArray(const ParamRef& ref, DWORD* out, UINT count, ParamKind to) const;
  HRESULT SetVector(const ParamRef& ref, const D3DXVECTOR4& v);
  HRESULT GetVector(const ParamRef& ref, D3DXVECTOR4* v) const;
  HRESULT SetVectorArray(const ParamRef& ref, const D3DXVECTOR4* v, UINT count);
  HRESULT GetVectorArray(const ParamRef& ref, D3DXVECTOR4* v, UINT count) const;
  // One matrix (`array` false: the parameter is no array) or `count` of an array's.
  HRESULT SetMatrices(const ParamRef& ref, const MatrixList& m, UINT count, bool array, bool transpose);
  HRESULT GetMatrices(const ParamRef& ref, const MatrixList& m, UINT count, bool array, bool transpose) const;

  // Element `element` of a matrix-shaped value as rows, for states that take a matrix.
  HRESULT GetMatrix(const ParamRef& ref, size_t element, D3DXMATRIX* m) const;

  // A parameter's words, and the same as floats (what a float register or an expression reads).
  const DWORD* Words(size_t param) const { return words_.data() + offsets_[param]; }
  const float* Numbers(size_t param) const { return numbers_.data() + offsets_[param]; }
  const float* Numbers(const ParamRef& ref) const { return numbers_.data() + Base(ref); }
  // The words a handle names, and how many there are.
  const DWORD* Values(const ParamRef& ref) const { return words_.data() + Base(ref); }
  size_t Available(const ParamRef& ref) const { return NumbersOf(*ref.shape); }
  // Change versions: a parameter's last change, and the latest of all.
  std::uint64_t Version(size_t param) const { return versions_[param]; }
  std::uint64_t Clock() const { return clock_; }
  void Touch(size_t param) { versions_[param] = ++clock_; }

 private:
  int Add(std::string name, int param, const EffectParam* shape, size_t first, bool element);
  void AddAnnotations(const std::vector<EffectParam>& list, const std::string& prefix);
  const ParamRef* Annotated(const std::vector<EffectParam>& list, std::string_view path) const;
  size_t Base(const ParamRef& ref) const { return (ref.param >= 0 ? offsets_[ref.param] : ref.block) + ref.first; }
  ParamKind KindAt(const ParamRef& ref, size_t k) const { return kinds_[Base(ref) + k]; }
  DWORD Load(const ParamRef& ref, size_t k, ParamKind to) const;
  // Stores word k of what ref names, converted from `from`; true when it changed.
  bool Store(const ParamRef& ref, size_t k, DWORD word, ParamKind from);
  HRESULT Changed(const ParamRef& ref, bool changed);

  std::deque<ParamRef> refs_;  // top-level parameters first, in order; stable addresses
  std::unordered_map<const void*, int> byHandle_;
  std::map<std::string, int, std::less<>> byName_;
  std::unordered_map<const void*, std::vector<int>> annotations_;
  std::vector<DWORD> words_;       // every parameter's words, then every annotation's
  std::vector<float> numbers_;     // the same words as floats
  std::vector<ParamKind> kinds_;   // the kind of each word
  std::vector<size_t> offsets_;
  std::uint64_t clock_ = 1;
  std::vector<std::uint64_t> versions_;
};

}  // namespace d3dx
