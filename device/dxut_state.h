// DXUTState: the framework's one process-wide record, and DXUTTimer, its clock. Every field is read and written
// through its accessor, which takes the framework lock while the thread-safe flag is set (until DXUTInit).
#pragma once

#include <mutex>

#include "device/dxut.h"

// The framework's clock: the performance counter with a base time and a stop time.
class DXUTTimer {
 public:
  using CounterFn = LONGLONG (*)();
  // counter reads the current tick (the performance counter unless a test supplies its own).
  explicit DXUTTimer(CounterFn counter = nullptr);
  void Reset();
  void Start();
  void Stop();
  bool IsStopped() const { return m_bTimerStopped; }
  // Frame values: the time since time zero, the absolute time and the time since the last call (never negative).
  void GetTimeValues(double* time, double* absoluteTime, float* elapsedTime);
  LONGLONG GetAdjustedCurrentTime();  // the stop time while stopped, else the counter
  LONGLONG QPFTicksPerSec() const { return m_llQPFTicksPerSec; }

 private:
  LONGLONG Counter() const;
  CounterFn m_counter;
  bool m_bTimerStopped = true;
  LONGLONG m_llQPFTicksPerSec = 0;
  LONGLONG m_llStopTime = 0;
  LONGLONG m_llLastElapsedTime = 0;
  LONGLONG m_llBaseTime = 0;
};

DXUTTimer* DXUTGetGlobalTimer();

// Unused callback slots are kept as plain pointers: nothing in this system fills or calls them.
using DXUTUnusedCallback = void*;

#define DXUT_STATE_FIELDS(X)                                          \
  X(IDirect3D9*, D3D9)                                                \
  X(IDirect3DDevice9*, D3D9Device)                                    \
  X(DXUTDeviceSettings*, CurrentDeviceSettings)                       \
  X(D3DSURFACE_DESC, BackBufferSurfaceDesc9)                          \
  X(HWND, HWNDFocus)                                                  \
  X(HWND, HWNDDeviceFullScreen)                                       \
  X(HWND, HWNDDeviceWindowed)                                         \
  X(HMENU, Menu)                                                      \
  X(WINDOWPLACEMENT, WindowedPlacement)                               \
  X(bool, TopmostWhileWindowed)                                       \
  X(DWORD, WindowedStyleAtModeChange)                                 \
  X(UINT, WindowBackBufferWidthAtModeChange)                          \
  X(UINT, WindowBackBufferHeightAtModeChange)                         \
  X(UINT, FullScreenBackBufferWidthAtModeChange)                      \
  X(UINT, FullScreenBackBufferHeightAtModeChange)                     \
  X(bool, InitCalled)                                                 \
  X(bool, Inited)                                                     \
  X(bool, WindowCreateCalled)                                         \
  X(bool, WindowCreated)                                              \
  X(bool, WindowCreatedWithDefaultPositions)                          \
  X(bool, DeviceCreateCalled)                                         \
  X(bool, DeviceCreated)                                              \
  X(bool, InsideDeviceCallback)                                       \
  X(bool, DeviceLost)                                                 \
  X(bool, DeviceObjectsCreated)                                       \
  X(bool, DeviceObjectsReset)                                         \
  X(bool, ShowMsgBoxOnError)                                          \
  X(bool, AllowShortcutKeysWhenWindowed)                              \
  X(bool, AllowShortcutKeysWhenFullscreen)                            \
  X(bool, AllowShortcutKeys)                                          \
  X(HHOOK, KeyboardHook)                                              \
  X(bool, ShowCursorWhenFullScreen)                                   \
  X(bool, ClipCursorWhenFullScreen)                                   \
  X(bool, OverrideAPISupport)                                         \
  X(bool, OverrideSupportsD3D9)                                       \
  X(bool, OverrideSupportsD3D10)                                      \
  X(STICKYKEYS, StartupStickyKeys)                                    \
  X(TOGGLEKEYS, StartupToggleKeys)                                    \
  X(FILTERKEYS, StartupFilterKeys)                                    \
  X(double, Time)                                                     \
  X(double, AbsoluteTime)                                             \
  X(float, ElapsedTime)                                               \
  X(int, PauseTimeCount)                                              \
  X(int, PauseRenderingCount)                                         \
  X(bool, RenderingPaused)                                            \
  X(void*, TimerList)                                                 \
  X(LPDXUTCALLBACKMODIFYDEVICESETTINGS, ModifyDeviceSettingsFunc)     \
  X(void*, ModifyDeviceSettingsFuncUserContext)                       \
  X(DXUTUnusedCallback, DeviceRemovedFunc)                            \
  X(void*, DeviceRemovedFuncUserContext)                              \
  X(LPDXUTCALLBACKFRAMEMOVE, FrameMoveFunc)                           \
  X(void*, FrameMoveFuncUserContext)                                  \
  X(DXUTUnusedCallback, KeyboardFunc)                                 \
  X(void*, KeyboardFuncUserContext)                                   \
  X(DXUTUnusedCallback, MouseFunc)                                    \
  X(void*, MouseFuncUserContext)                                      \
  X(DXUTUnusedCallback, WindowMsgFunc)                                \
  X(void*, WindowMsgFuncUserContext)                                  \
  X(LPDXUTCALLBACKISD3D9DEVICEACCEPTABLE, IsD3D9DeviceAcceptableFunc) \
  X(void*, IsD3D9DeviceAcceptableFuncUserContext)                     \
  X(LPDXUTCALLBACKD3D9DEVICECREATED, D3D9DeviceCreatedFunc)           \
  X(void*, D3D9DeviceCreatedFuncUserContext)                          \
  X(LPDXUTCALLBACKD3D9DEVICERESET, D3D9DeviceResetFunc)               \
  X(void*, D3D9DeviceResetFuncUserContext)                            \
  X(LPDXUTCALLBACKD3D9DEVICELOST, D3D9DeviceLostFunc)                 \
  X(void*, D3D9DeviceLostFuncUserContext)                             \
  X(LPDXUTCALLBACKD3D9DEVICEDESTROYED, D3D9DeviceDestroyedFunc)       \
  X(void*, D3D9DeviceDestroyedFuncUserContext)                        \
  X(LPDXUTCALLBACKD3D9FRAMERENDER, D3D9FrameRenderFunc)               \
  X(void*, D3D9FrameRenderFuncUserContext)                            \
  X(DXUTUnusedCallback, IsD3D10DeviceAcceptableFunc)                  \
  X(DXUTUnusedCallback, D3D10DeviceCreatedFunc)                       \
  X(DXUTUnusedCallback, D3D10SwapChainResizedFunc)                    \
  X(DXUTUnusedCallback, D3D10SwapChainReleasingFunc)                  \
  X(DXUTUnusedCallback, D3D10DeviceDestroyedFunc)                     \
  X(DXUTUnusedCallback, D3D10FrameRenderFunc)

class DXUTState {
 public:
  DXUTState();
  ~DXUTState();
  DXUTState(const DXUTState&) = delete;
  DXUTState& operator=(const DXUTState&) = delete;

#define DXUT_ACCESSORS(type, name) \
  type Get##name() {               \
    Lock lock;                     \
    return m_##name;               \
  }                                \
  void Set##name(type value) {     \
    Lock lock;                     \
    m_##name = value;              \
  }
  DXUT_STATE_FIELDS(DXUT_ACCESSORS)
#undef DXUT_ACCESSORS

  // The thread-safe flag: set when the record is made, cleared by DXUTInit.
  static bool ThreadSafe();
  static void SetThreadSafe(bool on);
  // How many accesses took the lock so far (tests).
  static long LockedAccesses();

 private:
  // Takes the framework lock when the thread-safe flag is set; releases exactly what it took.
  struct Lock {
    Lock();
    ~Lock();
    bool held;
  };

#define DXUT_MEMBER(type, name) type m_##name{};
  DXUT_STATE_FIELDS(DXUT_MEMBER)
#undef DXUT_MEMBER
};

// Turns a cursor's bitmaps, read bottom-up as 32-bit values, into a top-down A8R8G8B8 image: colour with full
// alpha where the AND mask is 0, transparent black elsewhere. A monochrome cursor (no colour bitmap) holds its AND
// mask above its XOR mask in one bitmap of twice the height; its image is sourceHeight / 2 rows.
void DXUTComposeCursorImage(const DWORD* mask, const DWORD* color, LONG width, LONG sourceHeight, DWORD* out,
                            INT pitchBytes);

// The record, created on first use (safe against concurrent first calls) and destroyed at process exit.
DXUTState& GetDXUTState();
// Destroys the record now, as process exit would (running DXUTShutdown), so that the next use starts afresh (tests).
void DXUTDestroyState();
// Registers that exit-time destruction once more after the first device exists (see state.cpp).
void DXUTRegisterExitShutdownAfterDevice();
