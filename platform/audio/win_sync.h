// Win32-shaped events and waits: what the music worker and the buffer notifications use.
#pragma once

#include "platform/base/win_types.h"

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

struct SECURITY_ATTRIBUTES;

// An event object; nullptr on failure. Only unnamed events are made.
HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Closes an event made by CreateEventW.
BOOL CloseHandle(HANDLE handle);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// WAIT_OBJECT_0 + i for the first signalled event i (wait-any), WAIT_TIMEOUT, or WAIT_FAILED.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

namespace audio {

// Blocks until every thread that a signal has released (a wait with a time-out that returned an object)
// has come back to a wait or ended, and no waiting thread can be released by a signal already set; the
// calling thread is not counted. Manual mixing calls it after each block, so that what the block's
// notifications set off happens at the same place in the mix on every run. Gives up after `milliseconds`.
void WaitForReleasedThreads(DWORD milliseconds);

}  // namespace audio
