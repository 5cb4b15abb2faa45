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

// The local wall time of day.
struct LocalTimeOfDay {
  int hours = 0;    // 0 to 23
  int minutes = 0;  // 0 to 59
  int seconds = 0;  // 0 to 60
};
// The computer's local time of day from the C library; false when it cannot be read. While a fixed time is
// set, that time instead.
bool GetLocalTimeOfDay(LocalTimeOfDay* out);
// Fixes the local time of day (for tests and recorded frames); null goes back to the wall clock.
void SetFixedLocalTimeOfDay(const LocalTimeOfDay* fixed);
