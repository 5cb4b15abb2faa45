// Counted shared holder of the object model. Not thread-safe: one thread at a time.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/base/slot_pool.h"

template <class T>
class DS_SafePtr {
 public:
  // Cells come and go with every holder (particles make and drop them every frame), so they are pooled.
  struct Cell {
    T* object;
    std::int32_t count;
    SCENE_POOLED_ALLOCATION(Cell)
  };

  // An empty holder still has a cell of its own (null object, count 1).
  DS_SafePtr() : cell_(new Cell{nullptr, 1}) {}
  // Takes ownership of a new object, which no other cell may hold.
  explicit DS_SafePtr(T* object) : cell_(new Cell{nullptr, 1}) { cell_->object = object; }
  DS_SafePtr(const DS_SafePtr& other) : cell_(other.cell_) { Share(); }
  DS_SafePtr(DS_SafePtr&& other) noexcept : cell_(other.cell_) { other.cell_ = nullptr; }
  DS_SafePtr& operator=(const DS_SafePtr& other) {
    if (cell_ != other.cell_) {
      Release();
      cell_ = other.cell_;
      Share();
    }
    return *this;
  }
  DS_SafePtr& operator=(DS_SafePtr&& other) noexcept {
    if (this != &other) {
      Release();
      cell_ = other.cell_;
      other.cell_ = nullptr;
    }
    return *this;
  }
  ~DS_SafePtr() { Release(); }

  void swap(DS_SafePtr& other) noexcept { std::swap(cell_, other.cell_); }

  T* get() const { return cell_ ? cell_->object : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  // Holders sharing this cell (0 for a moved-from holder).
  std::int32_t use_count() const { return cell_ ? cell_->count : 0; }
  const Cell* cell() const { return cell_; }

  // Holders are equal when they hold the same object, whatever their cells.
  friend bool operator==(const DS_SafePtr& a, const DS_SafePtr& b) { return a.get() == b.get(); }

 private:
  void Share() {
    if (cell_) ++cell_->count;
  }
  // The only place where shared objects die.
  void Release() {
    if (!cell_) return;
    if (--cell_->count < 1) {
      delete cell_->object;
      delete cell_;
    }
    cell_ = nullptr;
  }

  Cell* cell_;
};
