// SDL start-up and the window bridge, screen metrics and monitors, system parameters (accessibility settings are
// kept for the process and change nothing on the desktop), version, message boxes, Sleep and built-in modules.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/win/win_internal.h"

using namespace winlayer;

namespace {

std::once_flag g_videoOnce;
bool g_videoOk = false;

void InitVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    g_videoOk = true;
  } else {
    // No display could be opened: draw offscreen, as the tests and headless runs do.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    g_videoOk = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (!g_videoOk) return;
  NoteSdlThread();
  // Keep the GL library loaded for the process: SDL would otherwise unload and reload it whenever the last GL
  // window goes, which is slow and leaves the driver's allocations without a module to name them.
  SDL_GL_LoadLibrary(nullptr);
}

// Accessibility settings as the platform ships them; SPI_SET* replaces this process's copy only.
STICKYKEYS g_sticky{sizeof(STICKYKEYS), 0x1FE};
TOGGLEKEYS g_toggle{sizeof(TOGGLEKEYS), 0x1E};
FILTERKEYS g_filter{sizeof(FILTERKEYS), 0x7E, 1000, 500, 500, 0};
std::mutex g_spiMutex;

template <typename T>
BOOL CopySetting(T& setting, UINT action, UINT param, LPVOID data, bool get) {
  (void)action;
  if (!data || param != sizeof(T) || static_cast<T*>(data)->cbSize != sizeof(T)) return FALSE;
  std::lock_guard lock(g_spiMutex);
  if (get)
    std::memcpy(data, &setting, sizeof(T));
  else
    std::memcpy(&setting, data, sizeof(T));
  return TRUE;
}

DWORD g_executionState = ES_CONTINUOUS;

HMONITOR MonitorHandle(int index) { return reinterpret_cast<HMONITOR>(static_cast<ULONG_PTR>(index + 1)); }
int MonitorIndex(HMONITOR m) {
  auto v = reinterpret_cast<ULONG_PTR>(m);
  if (v == 0 || !WinEnsureVideo() || v > static_cast<ULONG_PTR>(SDL_GetNumVideoDisplays())) return -1;
  return static_cast<int>(v - 1);
}

HMONITOR MonitorFor(int index, DWORD flags) {
  if (index >= 0) return MonitorHandle(index);
  return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
}

}  // namespace

bool WinEnsureVideo() {
  std::call_once(g_videoOnce, InitVideo);
  return g_videoOk;
}

bool WinHasDisplay() {
  if (!WinEnsureVideo()) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

SDL_Window* WinGetSDLWindow(HWND hwnd) { return IsLiveWindow(hwnd) ? hwnd->sdl : nullptr; }

HWND WinFromSDLWindowID(unsigned int windowId) {
  if (windowId == 0) return nullptr;
  std::lock_guard lock(Win().mutex);
  for (HWND w : Win().windows)
    if (w->sdl && SDL_GetWindowID(w->sdl) == windowId) return w;
  return nullptr;
}

// ---- Metrics and monitors ---------------------------------------------------------------------------------

int GetSystemMetrics(int index) {
  RECT b{}, work{};
  if (!DisplayBounds(0, &b, &work)) return 0;
  switch (index) {
    case SM_CXSCREEN: return b.right - b.left;
    case SM_CYSCREEN: return b.bottom - b.top;
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    // The client area of a maximised captioned window: the work area less the caption.
    case SM_CXFULLSCREEN: return work.right - work.left;
    case SM_CYFULLSCREEN:
      return (work.bottom - work.top) - (FrameInsets(WS_CAPTION, false).top - FrameInsets(WS_CAPTION, false).bottom);
    case SM_CMONITORS: return SDL_GetNumVideoDisplays();
    default: return 0;
  }
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  if (!IsLiveWindow(hwnd)) return MonitorFor(-1, flags);
  RECT r = WindowRectOf(hwnd);
  return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (!rect) return MonitorFor(-1, flags);
  return MonitorFor(DisplayOfPoint(POINT{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2}), flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  int i = MonitorIndex(monitor);
  if (i < 0 || !info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
  if (!DisplayBounds(i, &info->rcMonitor, &info->rcWork)) return FALSE;
  info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) { return GetMonitorInfoW(monitor, info); }

BOOL SystemParametersInfoW(UINT action, UINT param, LPVOID data, UINT) {
  switch (action) {
    case SPI_GETWORKAREA: {
      if (!data) return FALSE;
      return DisplayBounds(0, nullptr, static_cast<RECT*>(data)) ? TRUE : FALSE;
    }
    case SPI_GETSTICKYKEYS: return CopySetting(g_sticky, action, param, data, true);
    case SPI_SETSTICKYKEYS: return CopySetting(g_sticky, action, param, data, false);
    case SPI_GETTOGGLEKEYS: return CopySetting(g_toggle, action, param, data, true);
    case SPI_SETTOGGLEKEYS: return CopySetting(g_toggle, action, param, data, false);
    case SPI_GETFILTERKEYS: return CopySetting(g_filter, action, param, data, true);
    case SPI_SETFILTERKEYS: return CopySetting(g_filter, action, param, data, false);
    default: return FALSE;
  }
}

BOOL SystemParametersInfoA(UINT action, UINT param, LPVOID data, UINT winIni) {
  return SystemParametersInfoW(action, param, data, winIni);
}

// Keeps the display awake while ES_DISPLAY_REQUIRED is held continuously.
DWORD SetThreadExecutionState(DWORD flags) {
  DWORD old = g_executionState;
  if (flags & ES_CONTINUOUS) g_executionState = flags;
  if (WinEnsureVideo()) {
    if (g_executionState & ES_DISPLAY_REQUIRED)
      SDL_DisableScreenSaver();
    else
      SDL_EnableScreenSaver();
  }
  return old;
}

// The platform answers as a current NT system.
namespace {
template <class Info>
BOOL FillVersion(Info* info) {
  if (!info || info->dwOSVersionInfoSize < sizeof(Info)) return FALSE;
  info->dwMajorVersion = 10;
  info->dwMinorVersion = 0;
  info->dwBuildNumber = 19045;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  info->szCSDVersion[0] = 0;
  return TRUE;
}
}  // namespace

BOOL GetVersionExW(OSVERSIONINFOW* info) { return FillVersion(info); }
BOOL GetVersionExA(OSVERSIONINFOA* info) { return FillVersion(info); }

BOOL SetProcessDPIAware() { return TRUE; }
void InitCommonControls() {}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::string t = ToUtf8(text), c = ToUtf8(caption);
  if (WinHasDisplay()) {
    Uint32 flags = (type & 0xF0) == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                   : (type & 0xF0) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                     : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, c.c_str(), t.c_str(), nullptr) == 0) return IDOK;
  }
  // No display: the message goes to standard error.
  std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  return IDOK;
}
