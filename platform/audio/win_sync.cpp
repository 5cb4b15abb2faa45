#include "platform/audio/win_sync.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

namespace {

struct Event {
  bool manualReset = false;
  bool signalled = false;
};

// A thread blocked in a wait, with what it waits for.
struct BlockedWait {
  const std::vector<Event*>* events;
  bool waitAll;
};

// Every event shares one lock and one condition, so that a wait on several events is simple and exact.
struct SyncState {
  std::mutex mutex;
  std::condition_variable signal;
  std::unordered_set<Event*> live;  // handles not yet closed: anything else is refused
  std::vector<const BlockedWait*> blocked;
  int released = 0;  // threads released by a signal that have not yet waited again or ended
};

SyncState& Sync() {
  static SyncState* state = new SyncState;  // lives for the process: threads may wait during exit
  return *state;
}

// Whether this thread was released by a signal and has not waited since; cleared when the thread ends.
struct ReleaseMark {
  bool released = false;
  void Set(bool value) {
    if (value == released) return;
    released = value;
    Sync().released += value ? 1 : -1;
    Sync().signal.notify_all();
  }
  ~ReleaseMark() {
    std::lock_guard lock(Sync().mutex);
    Set(false);
  }
};
thread_local ReleaseMark t_mark;

Event* AsEvent(HANDLE handle) {
  auto* e = static_cast<Event*>(handle);
  return Sync().live.count(e) != 0 ? e : nullptr;
}

// The index of the event that satisfies the wait (0 for wait-all), -1 when none does, -2 when a handle
// was closed while the wait blocked.
int ReadyIndex(const std::vector<Event*>& events, bool waitAll) {
  for (Event* e : events)
    if (Sync().live.count(e) == 0) return -2;
  if (waitAll) {
    for (Event* e : events)
      if (!e->signalled) return -1;
    return 0;
  }
  for (std::size_t i = 0; i < events.size(); ++i)
    if (events[i]->signalled) return static_cast<int>(i);
  return -1;
}

// An auto-reset event wakes exactly one wait.
void Consume(const std::vector<Event*>& events, bool waitAll, int index) {
  if (waitAll) {
    for (Event* e : events)
      if (!e->manualReset) e->signalled = false;
  } else if (!events[index]->manualReset) {
    events[index]->signalled = false;
  }
}

bool Settled() {
  SyncState& s = Sync();
  if (s.released > (t_mark.released ? 1 : 0)) return false;
  return std::none_of(s.blocked.begin(), s.blocked.end(),
                      [](const BlockedWait* w) { return ReadyIndex(*w->events, w->waitAll) >= 0; });
}

}  // namespace

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (name != nullptr && name[0] != 0) return nullptr;
  auto* e = new (std::nothrow) Event;
  if (e == nullptr) return nullptr;
  e->manualReset = manualReset != FALSE;
  e->signalled = initialState != FALSE;
  std::lock_guard lock(Sync().mutex);
  try {
    Sync().live.insert(e);
  } catch (...) {
    delete e;
    return nullptr;
  }
  return e;
}

BOOL SetEvent(HANDLE handle) {
  std::lock_guard lock(Sync().mutex);
  Event* e = AsEvent(handle);
  if (e == nullptr) return FALSE;
  e->signalled = true;
  Sync().signal.notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  std::lock_guard lock(Sync().mutex);
  Event* e = AsEvent(handle);
  if (e == nullptr) return FALSE;
  e->signalled = false;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  std::lock_guard lock(Sync().mutex);
  Event* e = AsEvent(handle);
  if (e == nullptr) return FALSE;
  Sync().live.erase(e);
  delete e;
  Sync().signal.notify_all();  // a wait on it fails instead of reading a closed handle
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) return WAIT_FAILED;
  SyncState& s = Sync();
  std::unique_lock lock(s.mutex);
  std::vector<Event*> events(count);
  for (DWORD i = 0; i < count; ++i) {
    events[i] = AsEvent(handles[i]);
    if (events[i] == nullptr) return WAIT_FAILED;
  }
  const bool all = waitAll != FALSE;
  // A thread that waits again is no longer busy with what released it.
  if (milliseconds != 0) t_mark.Set(false);
  int index = ReadyIndex(events, all);
  if (index == -1 && milliseconds != 0) {
    const BlockedWait self{&events, all};
    s.blocked.push_back(&self);
    auto ready = [&] { return (index = ReadyIndex(events, all)) != -1; };
    if (milliseconds == INFINITE) {
      s.signal.wait(lock, ready);
    } else {
      s.signal.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    }
    s.blocked.erase(std::find(s.blocked.begin(), s.blocked.end(), &self));
    s.signal.notify_all();
  }
  if (index == -2) return WAIT_FAILED;
  if (index < 0) return WAIT_TIMEOUT;
  Consume(events, all, index);
  if (milliseconds != 0) t_mark.Set(true);
  return WAIT_OBJECT_0 + static_cast<DWORD>(index);
}

namespace audio {

void WaitForReleasedThreads(DWORD milliseconds) {
  std::unique_lock lock(Sync().mutex);
  Sync().signal.wait_for(lock, std::chrono::milliseconds(milliseconds), Settled);
}

}  // namespace audio
