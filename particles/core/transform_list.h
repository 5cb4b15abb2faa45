// The transforms of one particle, in the order they run. A transform made in the list lives in the list's own
// storage blocks, packed after the one made before it, so the frame step walks them in memory order instead
// of following a shared cell and a separate heap object per transform. A transform handed over in a cell is
// kept alive by that cell.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "object_model/params/safe_ptr.h"
#include "platform/base/slot_pool.h"

class SVI_PtclTransform;
struct ParticleRecord;
using TransformCell = DS_SafePtr<SVI_PtclTransform>;

class TransformList {
 public:
  TransformList() = default;
  TransformList(const TransformList&) = delete;
  TransformList& operator=(const TransformList&) = delete;
  ~TransformList();

  // Makes a T at the end of the list, in the list's own storage.
  template <class T, class... Args>
  T* Emplace(Args&&... args) {
    ReserveFirst();
    items_.push_back(Item{nullptr, true});
    try {
      T* made = new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
      items_.back().transform = made;
      return made;
    } catch (...) {
      items_.pop_back();
      throw;
    }
  }
  // Appends a transform held by `cell`; an empty cell is kept and skipped by the frame step.
  void push_back(TransformCell cell);
  // Destroys every transform and frees the list's storage.
  void Clear();
  // Room for n entries (never less than the usual set's, so the first block comes from the pool).
  void reserve(std::size_t n) { items_.reserve(n < kFirstItems ? kFirstItems : n); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // The transform at `i` (null for an empty cell).
  SVI_PtclTransform* operator[](std::size_t i) const { return items_[i].transform; }

 private:
  struct Item {
    SVI_PtclTransform* transform;
    bool inBlock;  // made in a block: destroyed by the list
  };

 public:
  // Walks the transforms in order (null for an empty cell).
  class Iterator {
   public:
    explicit Iterator(const Item* at) : at_(at) {}
    SVI_PtclTransform* operator*() const { return at_->transform; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const Item* at_;
  };
  Iterator begin() const { return Iterator(items_.data()); }
  Iterator end() const { return Iterator(items_.data() + items_.size()); }

  // Asks the cache for the list's entries and its first block ahead of a step that will read them.
  void Prefetch() const;
  // Runs every transform on `p` in order; one that returns false marks `p` dead, and the rest still run.
  void ApplyAll(float dt, ParticleRecord& p) const;

 private:
  struct Block;
  void* Allocate(std::size_t size, std::size_t align);
  // Room for a particle's usual set of entries, made at once by the first one.
  static constexpr std::size_t kFirstItems = 16;
  // The first entry makes room for a particle's usual set at once (from a pool), so a birth grows the list
  // only for an unusual set.
  void ReserveFirst() {
    if (items_.capacity() == 0) items_.reserve(kFirstItems);
  }

  std::vector<Item, SlotPoolAllocator<Item, kFirstItems>> items_;
  std::vector<TransformCell> cells_;
  Block* blocks_ = nullptr;  // the newest first
  Block* oldest_ = nullptr;  // holds the first transforms kept in blocks
};
