// Counted references to COM-shaped interfaces (devices, textures, buffers, effects): the one release
// helper for raw pointer slots, and ComRef, the holder that releases its reference itself.
#pragma once

#include <utility>

// Releases the reference a raw pointer slot holds (if any) and clears the slot.
template <class T>
inline void SafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

template <class T>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller already owns.
  explicit ComRef(T* p) : p_(p) {}
  ComRef(const ComRef& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ComRef(ComRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComRef& operator=(const ComRef& o) {
    ComRef copy(o);
    std::swap(p_, copy.p_);
    return *this;
  }
  ComRef& operator=(ComRef&& o) noexcept {
    if (this != &o) reset(std::exchange(o.p_, nullptr));
    return *this;
  }
  ~ComRef() { reset(); }

  // A holder of its own reference to `p` (one is added).
  static ComRef Share(T* p) {
    if (p) p->AddRef();
    return ComRef(p);
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Releases the held reference and returns the slot for an out-parameter.
  T** out() {
    reset();
    return &p_;
  }
  void reset(T* p = nullptr) {
    T* old = std::exchange(p_, p);
    SafeRelease(old);
  }
  // Hands the reference to the caller.
  T* detach() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};
