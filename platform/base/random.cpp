#include "platform/base/random.h"

#include <atomic>

namespace {
// One state for the whole process. Draws are not meant to race; relaxed loads and stores
// keep a stray concurrent draw well-defined without slowing the common case.
std::atomic<std::uint32_t> g_state{1};
}  // namespace

int svi_rand() {
  const std::uint32_t next = g_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
  g_state.store(next, std::memory_order_relaxed);
  return static_cast<int>((next >> 16) & 0x7FFF);
}

void svi_srand(unsigned int seed) { g_state.store(seed, std::memory_order_relaxed); }
