#include "platform/base/slot_pool.h"

#include <mutex>
#include <vector>

namespace slot_pool_detail {

void* NewChunk(std::size_t size, std::size_t count) {
  // The chunks stay listed (and so reachable) for the program's life: slots of any thread may be in use or on a
  // free list at exit.
  static std::mutex lock;
  static auto* chunks = new std::vector<void*>();
  // Chunks start on a cache line, so that slots of whole lines (a line-aligned class) keep their alignment.
  void* chunk = ::operator new(size * count, std::align_val_t{64});
  const std::lock_guard<std::mutex> hold(lock);
  chunks->push_back(chunk);
  return chunk;
}

}  // namespace slot_pool_detail
