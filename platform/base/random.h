// The one process-wide random generator, with the Windows runtime's sequence:
// state = state * 214013 + 2531011, result = (state >> 16) & 0x7FFF (0 to 32767).
// Code above the platform calls svi_rand()/svi_srand() and never the C library's rand(),
// whose sequence and range differ. The state starts at 1, as the runtime's does.
#pragma once

#include <cstdint>

constexpr int SVI_RAND_MAX = 0x7FFF;

int svi_rand();
void svi_srand(unsigned int seed);
