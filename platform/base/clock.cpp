#include "platform/base/clock.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <thread>

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (count == nullptr) return FALSE;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  count->QuadPart = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) return FALSE;
  frequency->QuadPart = 1'000'000'000;
  return TRUE;
}

namespace {
// Taken when the process loads its static data, before main.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();
}  // namespace

long ProcessClock() {
  const auto elapsed = std::chrono::steady_clock::now() - kProcessStart;
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

namespace {
std::optional<LocalTimeOfDay> g_fixedTimeOfDay;
}  // namespace

bool GetLocalTimeOfDay(LocalTimeOfDay* out) {
  if (!out) return false;
  if (g_fixedTimeOfDay) {
    *out = *g_fixedTimeOfDay;
    return true;
  }
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return false;
  std::tm local{};
  if (!localtime_r(&now, &local)) return false;
  *out = LocalTimeOfDay{local.tm_hour, local.tm_min, local.tm_sec};
  return true;
}

void SetFixedLocalTimeOfDay(const LocalTimeOfDay* fixed) {
  if (fixed)
    g_fixedTimeOfDay = *fixed;
  else
    g_fixedTimeOfDay.reset();
}
