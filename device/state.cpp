// The framework record and its lock, the framework clock, initialisation, window adoption and Direct3D 9 loading.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "device/dxut_state.h"
#include "device/enumeration.h"
#include "platform/base/clock.h"
#include "platform/win/win_layer.h"

namespace {

std::atomic<bool> g_threadSafe{false};
std::atomic<long> g_lockedAccesses{0};
std::recursive_mutex* g_lock = nullptr;  // made with the record, deleted with it

std::mutex g_recordMutex;
DXUTState* g_state = nullptr;
bool g_atExitRegistered = false;

void DestroyAtExit() { DXUTDestroyState(); }
bool g_atExitAfterDevice = false;

LONGLONG PerformanceCounter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

// ---- Record ---------------------------------------------------------------------------------------------------

DXUTState::Lock::Lock() : held(g_threadSafe.load()) {
  // The lock is taken only while the flag is set; what was taken is what is released, even if the flag changes
  // in between (reading the flag again on release could leave the lock held or release one never taken).
  if (held && g_lock) {
    g_lock->lock();
    ++g_lockedAccesses;
  } else {
    held = false;
  }
}

DXUTState::Lock::~Lock() {
  if (held) g_lock->unlock();
}

bool DXUTState::ThreadSafe() { return g_threadSafe.load(); }
void DXUTState::SetThreadSafe(bool on) { g_threadSafe.store(on); }
long DXUTState::LockedAccesses() { return g_lockedAccesses.load(); }

DXUTState::DXUTState() {
  g_threadSafe.store(true);
  if (!g_lock) g_lock = new std::recursive_mutex();
  // Every field starts zeroed (member initialisers); then the defaults that start true.
  m_AllowShortcutKeysWhenWindowed = true;
  m_ShowMsgBoxOnError = true;
}

DXUTState::~DXUTState() {
  delete static_cast<char*>(m_TimerList);  // never made in this system
  m_TimerList = nullptr;
}

DXUTState& GetDXUTState() {
  std::lock_guard guard(g_recordMutex);
  if (!g_state) {
    g_state = new DXUTState();
    if (!g_atExitRegistered) {
      g_atExitRegistered = true;
      std::atexit(DestroyAtExit);
    }
  }
  return *g_state;
}

void DXUTRegisterExitShutdownAfterDevice() {
  // Exit handlers run in the reverse order of registration, and objects the device layer makes while creating its
  // first device go before handlers registered earlier: shutting down once more from here releases the device
  // while they still exist. A second run finds the record gone and does nothing.
  std::lock_guard guard(g_recordMutex);
  if (g_atExitAfterDevice) return;
  g_atExitAfterDevice = true;
  std::atexit(DestroyAtExit);
}

void DXUTDestroyState() {
  {
    std::lock_guard guard(g_recordMutex);
    if (!g_state) return;
  }
  DXUTShutdown();
  DXUTState* state;
  {
    std::lock_guard guard(g_recordMutex);
    state = g_state;
    g_state = nullptr;
  }
  delete state;
  DXUTDestroyD3D9Enumeration();
  delete g_lock;
  g_lock = nullptr;
  g_threadSafe.store(false);
}

// ---- Clock ----------------------------------------------------------------------------------------------------

DXUTTimer::DXUTTimer(CounterFn counter) : m_counter(counter ? counter : PerformanceCounter) {
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  m_llQPFTicksPerSec = freq.QuadPart > 0 ? freq.QuadPart : 1;
}

LONGLONG DXUTTimer::Counter() const { return m_counter(); }

LONGLONG DXUTTimer::GetAdjustedCurrentTime() { return m_llStopTime != 0 ? m_llStopTime : Counter(); }

void DXUTTimer::Reset() {
  LONGLONG now = GetAdjustedCurrentTime();
  m_llBaseTime = now;
  m_llLastElapsedTime = now;
  m_llStopTime = 0;
  m_bTimerStopped = false;
}

void DXUTTimer::Stop() {
  if (m_bTimerStopped) return;
  LONGLONG now = Counter();
  m_llStopTime = now;
  m_llLastElapsedTime = now;
  m_bTimerStopped = true;
}

void DXUTTimer::Start() {
  LONGLONG now = Counter();
  if (m_bTimerStopped) m_llBaseTime += now - m_llStopTime;  // the stopped interval drops out of the time
  m_llStopTime = 0;
  m_llLastElapsedTime = now;
  m_bTimerStopped = false;
}

void DXUTTimer::GetTimeValues(double* time, double* absoluteTime, float* elapsedTime) {
  LONGLONG now = GetAdjustedCurrentTime();
  double r = 1.0 / static_cast<double>(m_llQPFTicksPerSec);
  float elapsed = static_cast<float>(static_cast<double>(now - m_llLastElapsedTime) * r);
  m_llLastElapsedTime = now;
  if (absoluteTime) *absoluteTime = static_cast<double>(now) * r;
  if (time) *time = static_cast<double>(now - m_llBaseTime) * r;
  // A counter that went backwards (another processor, a power state) gives no negative step.
  if (elapsed < 0.0f) elapsed = 0.0f;
  if (elapsedTime) *elapsedTime = elapsed;
}

DXUTTimer* DXUTGetGlobalTimer() {
  static DXUTTimer* timer = new DXUTTimer();  // never destroyed: frames may run during static destruction
  return timer;
}

// ---- Initialisation and window --------------------------------------------------------------------------------

HRESULT DXUTInit(bool parseCommandLine, bool showMsgBoxOnError) {
  DXUTState::SetThreadSafe(false);
  DXUTState& s = GetDXUTState();
  DXUTState::SetThreadSafe(false);  // creating the record above set it again when this is the first call
  s.SetInitCalled(true);
  InitCommonControls();

  STICKYKEYS sk{sizeof(STICKYKEYS), 0};
  SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof(STICKYKEYS), &sk, 0);
  s.SetStartupStickyKeys(sk);
  TOGGLEKEYS tk{sizeof(TOGGLEKEYS), 0};
  SystemParametersInfoW(SPI_GETTOGGLEKEYS, sizeof(TOGGLEKEYS), &tk, 0);
  s.SetStartupToggleKeys(tk);
  FILTERKEYS fk{};
  fk.cbSize = sizeof(FILTERKEYS);
  SystemParametersInfoW(SPI_GETFILTERKEYS, sizeof(FILTERKEYS), &fk, 0);
  s.SetStartupFilterKeys(fk);

  s.SetShowMsgBoxOnError(showMsgBoxOnError);
  (void)parseCommandLine;  // the player passes false; the framework reads no command line

  if (HMODULE user32 = LoadLibraryW(u"user32.dll")) {
    if (auto dpiAware = reinterpret_cast<BOOL (*)()>(GetProcAddress(user32, "SetProcessDPIAware"))) dpiAware();
    FreeLibrary(user32);
  }
  DXUTGetGlobalTimer()->Reset();
  s.SetInited(true);
  return S_OK;
}

HRESULT DXUTSetWindow(HWND focus, HWND deviceFullScreen, HWND deviceWindowed) {
  DXUTState& s = GetDXUTState();
  if (s.GetInsideDeviceCallback()) return E_FAIL;
  s.SetWindowCreateCalled(true);
  if (!focus || !deviceFullScreen || !deviceWindowed) return E_INVALIDARG;
  if (!s.GetInited()) {
    // The player always initialises first; a caller that did not gets the same initialisation.
    HRESULT hr = DXUTInit(false, false);
    if (FAILED(hr)) return hr;
  }
  s.SetWindowCreatedWithDefaultPositions(false);
  s.SetWindowCreated(true);
  s.SetHWNDFocus(focus);
  s.SetHWNDDeviceFullScreen(deviceFullScreen);
  s.SetHWNDDeviceWindowed(deviceWindowed);
  return S_OK;
}

bool DXUTIsWindowed() {
  DXUTDeviceSettings* settings = GetDXUTState().GetCurrentDeviceSettings();
  if (!settings) return true;
  return settings->d3d9.pp.Windowed == 1;
}

HWND DXUTGetHWND() {
  DXUTState& s = GetDXUTState();
  return DXUTIsWindowed() ? s.GetHWNDDeviceWindowed() : s.GetHWNDDeviceFullScreen();
}

IDirect3D9* DXUTGetD3D9Object() { return GetDXUTState().GetD3D9(); }
IDirect3DDevice9* DXUTGetD3D9Device() { return GetDXUTState().GetD3D9Device(); }

// ---- Direct3D 9 ---------------------------------------------------------------------------------------------------

namespace {
HMODULE g_d3d9Module = nullptr;
using Direct3DCreate9Fn = IDirect3D9* (*)(UINT);
Direct3DCreate9Fn g_direct3DCreate9 = nullptr;
}  // namespace

bool DXUTEnsureD3D9APIs() {
  if (g_d3d9Module) return true;
  // Our Direct3D 9 is built in; it becomes the module "d3d9.dll" unless one is registered already (tests).
  if (!GetModuleHandleW(u"d3d9.dll"))
    RegisterBuiltinModule(u"d3d9.dll", "Direct3DCreate9", reinterpret_cast<FARPROC>(&Direct3DCreate9));
  g_d3d9Module = LoadLibraryW(u"d3d9.dll");
  if (g_d3d9Module)
    g_direct3DCreate9 = reinterpret_cast<Direct3DCreate9Fn>(GetProcAddress(g_d3d9Module, "Direct3DCreate9"));
  return g_d3d9Module != nullptr;
}

HRESULT DXUTDelayLoadDirect3D9() {
  DXUTState& s = GetDXUTState();
  if (s.GetD3D9()) return S_OK;
  if (!DXUTEnsureD3D9APIs() || !g_direct3DCreate9) return DXUTERR_NODIRECT3D;
  IDirect3D9* d3d = g_direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d) return DXUTERR_NODIRECT3D;
  s.SetD3D9(d3d);
  return S_OK;
}

bool DXUTDoesAppSupportD3D9() {
  DXUTState& s = GetDXUTState();
  if (s.GetOverrideAPISupport()) return s.GetOverrideSupportsD3D9();
  return s.GetIsD3D9DeviceAcceptableFunc() || s.GetD3D9DeviceCreatedFunc() || s.GetD3D9DeviceResetFunc() ||
         s.GetD3D9DeviceLostFunc() || s.GetD3D9DeviceDestroyedFunc() || s.GetD3D9FrameRenderFunc();
}

bool DXUTDoesAppSupportD3D10() {
  DXUTState& s = GetDXUTState();
  if (s.GetOverrideAPISupport()) return s.GetOverrideSupportsD3D10();
  return s.GetIsD3D10DeviceAcceptableFunc() || s.GetD3D10DeviceCreatedFunc() || s.GetD3D10SwapChainResizedFunc() ||
         s.GetD3D10SwapChainReleasingFunc() || s.GetD3D10DeviceDestroyedFunc() || s.GetD3D10FrameRenderFunc();
}
