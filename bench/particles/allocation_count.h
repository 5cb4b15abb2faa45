// Counts every allocation of the benchmark program (the global operator new is replaced), so a benchmark
// can report the allocations of its steady frames.
#pragma once

#include <cstdint>

// Allocations made by the program so far, on every thread.
std::uint64_t AllocationCount();
