// An effect's parameter values and the handles that name them: top-level parameters, the
// elements of arrays, the members of structs and the annotations of parameters, techniques and
// passes. Bool, int and float values convert into one another as they are set and read.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/d3dx9/d3dx9effect.h"
#include "platform/d3dx9/effect_desc.h"

namespace d3dx {

// What a handle names: numbers [first, first + Numbers(*shape)) of a top-level parameter (or
// element `first` of an object array), or an annotation's own value.
struct ParamRef {
  std::string ownName;  // "name[2]" or "name.member" for elements and members
  const char* handle = nullptr;
  int param = -1;                        // top-level parameter, -1 for an annotation
  const EffectParam* shape = nullptr;    // the type of what is named
  const EffectParam* annotation = nullptr;
  EffectParam elementShape;              // an element's shape, which `shape` points to for elements
  size_t first = 0;
  std::vector<int> children;             // an array's elements or a struct's members
};

// Numbers one value of the type holds (a struct: its members' numbers), elements included.
size_t NumbersOf(const EffectParam& p);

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

  HRESULT SetNumbers(const ParamRef& ref, const float* v, size_t count);
  HRESULT SetInts(const ParamRef& ref, const INT* v, size_t count);  // bools and ints without loss
  HRESULT SetRaw(const ParamRef& ref, const void* data, UINT bytes);
  HRESULT GetNumbers(const ParamRef& ref, float* out, size_t count) const;
  HRESULT GetInts(const ParamRef& ref, INT* out, size_t count, bool asBool) const;
  HRESULT SetMatrix(const ParamRef& ref, const D3DXMATRIX& m);
  HRESULT GetMatrix(const ParamRef& ref, size_t element, D3DXMATRIX* m) const;

  const float* Numbers(size_t param) const { return numbers_.data() + offsets_[param]; }
  // The numbers a handle names, and how many there are.
  const float* Values(const ParamRef& ref) const;
  size_t Available(const ParamRef& ref) const;
  // Change versions: a parameter's last change, and the latest of all.
  std::uint64_t Version(size_t param) const { return versions_[param]; }
  std::uint64_t Clock() const { return clock_; }
  void Touch(size_t param) { versions_[param] = ++clock_; }

 private:
  int Add(std::string name, int param, const EffectParam* shape, size_t first, bool element);
  void AddAnnotations(const std::vector<EffectParam>& list, const std::string& prefix);
  const ParamRef* Annotated(const std::vector<EffectParam>& list, std::string_view path) const;
  bool Put(const ParamRef& ref, size_t k, float v);

  std::deque<ParamRef> refs_;  // top-level parameters first, in order; stable addresses
  std::unordered_map<const void*, int> byHandle_;
  std::map<std::string, int, std::less<>> byName_;
  std::unordered_map<const void*, std::vector<int>> annotations_;
  std::vector<float> numbers_;
  std::vector<size_t> offsets_;
  std::uint64_t clock_ = 1;
  std::vector<std::uint64_t> versions_;
};

}  // namespace d3dx
