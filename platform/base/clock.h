// Monotonic time in the performance-counter shape, and sleeping.
#pragma once

#include "platform/base/win_types.h"

// Ticks of a monotonic clock (nanoseconds); never fails.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
// Ticks per second of that clock.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// The runtime's clock(): milliseconds of wall time since the process started.
long ProcessClock();
// Suspends the calling thread for `milliseconds`.
void Sleep(DWORD milliseconds);
