// CGrowableArray: the framework's growable list. Elements are plain values moved as raw bytes; the capacity grows
// by doubling from 16 and every failure leaves the list as it was.
#pragma once

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/base/win_types.h"

template <typename T>
class CGrowableArray {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved as raw bytes");

 public:
  CGrowableArray() = default;
  CGrowableArray(const CGrowableArray&) = delete;
  CGrowableArray& operator=(const CGrowableArray&) = delete;
  ~CGrowableArray() { RemoveAll(); }

  HRESULT SetSize(int newMax) {
    if (newMax < 0 || (newMax > 0 && static_cast<unsigned>(newMax) > 2147483647u / sizeof(T))) return E_INVALIDARG;
    if (newMax == 0) {
      std::free(data_);
      data_ = nullptr;
      size_ = 0;
      maxSize_ = 0;
      return S_OK;
    }
    if (data_ && newMax <= maxSize_) return S_OK;
    int grow = maxSize_ == 0 ? 16 : maxSize_;
    if (static_cast<unsigned>(maxSize_) + static_cast<unsigned>(grow) > 2147483647u) grow = 2147483647 - maxSize_;
    int newCapacity = newMax > maxSize_ + grow ? newMax : maxSize_ + grow;
    if (sizeof(T) > 4294967295u / static_cast<unsigned>(newCapacity)) return E_INVALIDARG;
    void* grown = std::realloc(data_, static_cast<size_t>(newCapacity) * sizeof(T));
    if (!grown) return E_OUTOFMEMORY;
    data_ = static_cast<T*>(grown);
    maxSize_ = newCapacity;
    return S_OK;
  }

  HRESULT Add(const T& value) {
    if (size_ == 2147483647) return E_INVALIDARG;
    HRESULT hr = SetSize(size_ + 1);
    if (FAILED(hr)) return hr;
    std::memcpy(static_cast<void*>(&data_[size_]), &value, sizeof(T));
    ++size_;
    return S_OK;
  }

  void RemoveAll() { SetSize(0); }

  bool Contains(const T& value) const { return IndexOf(value) >= 0; }

  int IndexOf(const T& value) const {
    for (int i = 0; i < size_; ++i)
      if (std::memcmp(&data_[i], &value, sizeof(T)) == 0) return i;
    return -1;
  }

  T& GetAt(int index) { return data_[index]; }
  const T& GetAt(int index) const { return data_[index]; }
  T& operator[](int index) { return data_[index]; }
  const T& operator[](int index) const { return data_[index]; }
  T* GetData() { return data_; }
  int GetSize() const { return size_; }
  int GetCapacity() const { return maxSize_; }

 private:
  T* data_ = nullptr;
  int size_ = 0;
  int maxSize_ = 0;
};
