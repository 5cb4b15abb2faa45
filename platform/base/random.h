// The one process-wide random generator, with the Windows runtime's sequence:
// state = state * 214013 + 2531011, result = (state >> 16) & 0x7FFF (0 to 32767).
// Code above the platform calls svi_rand()/svi_srand() and never the C library's rand(),
// whose sequence and range differ. The state starts at 1, as the runtime's does.
#pragma once

#include <cstdint>

constexpr int SVI_RAND_MAX = 0x7FFF;

int svi_rand();
void svi_srand(unsigned int seed);

// A generator of its own with the same sequence, for code that must replay a seeded sequence without
// disturbing the process-wide one.
class SviRandom {
 public:
  explicit SviRandom(unsigned int seed = 1) : state_(seed) {}
  void Seed(unsigned int seed) { state_ = seed; }
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  std::uint32_t state_;
};
