// Fixed-size memory slots reused through a free list, one list per thread and slot size. Objects made and
// dropped every frame (particles, their counted cells, their transform storage) then cost no allocation once
// the pool has grown to the largest count alive at once; the pool grows a chunk of slots at a time and never
// shrinks. A slot freed on another thread than the one that took it joins that thread's list.
#pragma once

#include <cstddef>
#include <new>

#include "platform/base/sanitizers.h"

#if defined(SCENE_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define SCENE_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define SCENE_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define SCENE_POOL_POISON(p, n) ((void)(p), (void)(n))
#define SCENE_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace slot_pool_detail {

// A new chunk of `count` slots of `size` bytes, aligned for any object, kept reachable for the program's life.
void* NewChunk(std::size_t size, std::size_t count);

}  // namespace slot_pool_detail

template <std::size_t Size>
class SlotPool {
  static constexpr std::size_t kAlign = alignof(std::max_align_t);

 public:
  // Every slot is this many bytes, aligned for any object.
  static constexpr std::size_t kSlotBytes = ((Size < sizeof(void*) ? sizeof(void*) : Size) + kAlign - 1) & ~(kAlign - 1);

  static void* Take() {
    Slot*& head = Head();
    if (head == nullptr) Grow(head);
    Slot* slot = head;
    SCENE_POOL_UNPOISON(slot, kSlotBytes);
    head = slot->next;
    return slot;
  }

  static void Give(void* p) noexcept {
    if (p == nullptr) return;
    Slot*& head = Head();
    auto* slot = static_cast<Slot*>(p);
    slot->next = head;
    head = slot;
    SCENE_POOL_POISON(slot, kSlotBytes);
  }

 private:
  struct Slot {
    Slot* next;
  };
  // Slots a chunk holds: about 16 KiB a chunk, at least 16 slots.
  static constexpr std::size_t kChunkSlots = 16384 / kSlotBytes < 16 ? 16 : 16384 / kSlotBytes;

  static Slot*& Head() {
    thread_local Slot* head = nullptr;
    return head;
  }

  static void Grow(Slot*& head) {
    auto* bytes = static_cast<std::byte*>(slot_pool_detail::NewChunk(kSlotBytes, kChunkSlots));
    for (std::size_t i = kChunkSlots; i-- > 0;) {
      auto* slot = reinterpret_cast<Slot*>(bytes + i * kSlotBytes);
      slot->next = head;
      head = slot;
    }
    SCENE_POOL_POISON(bytes, kSlotBytes * kChunkSlots);
  }
};

// Class-level operator new and delete taking objects of class T from the pool of its size (a subclass of
// another size, or an array, uses the ordinary heap).
#define SCENE_POOLED_ALLOCATION(T)                                                                   \
  static void* operator new(std::size_t size) {                                                     \
    return size == sizeof(T) ? SlotPool<sizeof(T)>::Take() : ::operator new(size);                  \
  }                                                                                                 \
  static void operator delete(void* p, std::size_t size) noexcept {                                 \
    if (size == sizeof(T))                                                                          \
      SlotPool<sizeof(T)>::Give(p);                                                                 \
    else                                                                                            \
      ::operator delete(p);                                                                         \
  }

// A standard allocator that takes a block of exactly N objects from the pool of that size and any other from
// the ordinary heap: a vector reserved to N at its first use then costs no allocation.
template <class T, std::size_t N>
struct SlotPoolAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = SlotPoolAllocator<U, N>;
  };
  SlotPoolAllocator() = default;
  template <class U>
  SlotPoolAllocator(const SlotPoolAllocator<U, N>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n == N) return static_cast<T*>(SlotPool<N * sizeof(T)>::Take());
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n == N)
      SlotPool<N * sizeof(T)>::Give(p);
    else
      ::operator delete(p);
  }
  template <class U>
  bool operator==(const SlotPoolAllocator<U, N>&) const noexcept {
    return true;
  }
};
