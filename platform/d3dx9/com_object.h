// Reference counting for the D3DX objects handed out through interfaces.
#pragma once

#include <atomic>

#include "platform/base/com_ref.h"
#include "platform/base/win_types.h"

namespace d3dx {

template <class Interface>
class ComObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// Holds one reference to an interface and releases it when done.
template <class T>
using Ref = ComRef<T>;

}  // namespace d3dx
