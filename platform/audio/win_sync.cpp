#include "platform/audio/win_sync.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Every event shares one lock and one condition, so that a wait on several events is simple and exact.
std::mutex& EventMutex() {
  static std::mutex m;
  return m;
}
std::condition_variable& EventSignal() {
  static std::condition_variable c;
  return c;
}

struct Event {
  static constexpr std::uint32_t kMagic = 0x45564E54;  // guards against foreign handles
  std::uint32_t magic = kMagic;
  bool manualReset = false;
  bool signalled = false;
};

Event* AsEvent(HANDLE handle) {
  auto* e = static_cast<Event*>(handle);
  return e != nullptr && e->magic == Event::kMagic ? e : nullptr;
}

}  // namespace

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (name != nullptr && name[0] != 0) return nullptr;
  auto* e = new (std::nothrow) Event;
  if (e == nullptr) return nullptr;
  e->manualReset = manualReset != FALSE;
  e->signalled = initialState != FALSE;
  return e;
}

BOOL SetEvent(HANDLE handle) {
  std::lock_guard lock(EventMutex());
  Event* e = AsEvent(handle);
  if (e == nullptr) return FALSE;
  e->signalled = true;
  EventSignal().notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  std::lock_guard lock(EventMutex());
  Event* e = AsEvent(handle);
  if (e == nullptr) return FALSE;
  e->signalled = false;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  std::lock_guard lock(EventMutex());
  Event* e = AsEvent(handle);
  if (e == nullptr) return FALSE;
  e->magic = 0;
  delete e;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) return WAIT_FAILED;
  std::unique_lock lock(EventMutex());
  std::vector<Event*> events(count);
  for (DWORD i = 0; i < count; ++i) {
    events[i] = AsEvent(handles[i]);
    if (events[i] == nullptr) return WAIT_FAILED;
  }
  auto ready = [&]() -> int {
    if (waitAll) {
      for (Event* e : events)
        if (!e->signalled) return -1;
      return 0;
    }
    for (DWORD i = 0; i < count; ++i)
      if (events[i]->signalled) return static_cast<int>(i);
    return -1;
  };
  auto consume = [&](int index) {
    // An auto-reset event wakes exactly one wait.
    if (waitAll) {
      for (Event* e : events)
        if (!e->manualReset) e->signalled = false;
    } else if (!events[index]->manualReset) {
      events[index]->signalled = false;
    }
  };
  int index = ready();
  if (index < 0 && milliseconds != 0) {
    if (milliseconds == INFINITE) {
      EventSignal().wait(lock, [&] { return (index = ready()) >= 0; });
    } else {
      EventSignal().wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return (index = ready()) >= 0; });
    }
  }
  if (index < 0) return WAIT_TIMEOUT;
  consume(index);
  return WAIT_OBJECT_0 + static_cast<DWORD>(index);
}
