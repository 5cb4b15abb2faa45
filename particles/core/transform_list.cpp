#include "particles/core/transform_list.h"

#include <algorithm>
#include <cstdint>

#include "particles/core/particle_record.h"

namespace {

// Room for the standard transforms of a geometry's particle and an emitter's extra ones, so one block serves
// a whole particle.
constexpr std::size_t kBlockBytes = 768;

}  // namespace

struct alignas(std::max_align_t) TransformList::Block {
  Block* next;
  std::size_t capacity;
  std::size_t used;
  std::byte* data() { return reinterpret_cast<std::byte*>(this + 1); }
};

TransformList::~TransformList() { Clear(); }

void TransformList::Clear() {
  using BlockPool = SlotPool<sizeof(Block) + kBlockBytes>;
  for (const Item& item : items_)
    if (item.inBlock && item.transform != nullptr) item.transform->~SVI_PtclTransform();
  while (blocks_ != nullptr) {
    Block* next = blocks_->next;
    const std::size_t capacity = blocks_->capacity;
    blocks_->~Block();
    if (capacity == kBlockBytes)
      BlockPool::Give(blocks_);
    else
      ::operator delete(static_cast<void*>(blocks_), std::align_val_t{alignof(std::max_align_t)});
    blocks_ = next;
  }
  oldest_ = nullptr;
  items_.clear();
  cells_.clear();
}

void TransformList::ApplyAll(float dt, ParticleRecord& p) const {
  for (const Item& item : items_)
    if (item.transform != nullptr && !item.transform->Apply(dt, p)) p.flags |= kPtclDead;
}

void TransformList::Prefetch() const {
  for (std::size_t i = 0; i < items_.size(); i += 64 / sizeof(Item)) __builtin_prefetch(&items_[i]);
  // A particle's set usually fits its first block; its size is read from the block only once it is fetched.
  if (oldest_ == nullptr) return;
  const auto* data = reinterpret_cast<const char*>(oldest_);
  for (std::size_t at = 0; at < sizeof(Block) + kBlockBytes; at += 64) __builtin_prefetch(data + at);
}

void TransformList::push_back(TransformCell cell) {
  ReserveFirst();
  items_.push_back(Item{cell.get(), false});
  cells_.push_back(std::move(cell));
}

void* TransformList::Allocate(std::size_t size, std::size_t align) {
  // Blocks of the usual size are born and dropped with their particles: they come from a pool.
  using BlockPool = SlotPool<sizeof(Block) + kBlockBytes>;
  if (blocks_ != nullptr) {
    const std::size_t at = (blocks_->used + align - 1) / align * align;
    if (at + size <= blocks_->capacity) {
      blocks_->used = at + size;
      return blocks_->data() + at;
    }
  }
  // A new block; the header keeps the data aligned for any transform.
  static_assert(sizeof(Block) % alignof(std::max_align_t) == 0);
  const std::size_t capacity = std::max(kBlockBytes, size);
  void* raw = capacity == kBlockBytes
                  ? BlockPool::Take()
                  : ::operator new(sizeof(Block) + capacity, std::align_val_t{alignof(std::max_align_t)});
  blocks_ = new (raw) Block{blocks_, capacity, size};
  if (oldest_ == nullptr) oldest_ = blocks_;
  return blocks_->data();
}
