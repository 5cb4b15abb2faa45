// Services around the device: shortcut keys and the keyboard hook, timer callbacks, pause counts, the cursor,
// failure reports, shutdown and the monitor information shim.
#include <vector>

#include "device/dxut_state.h"

// ---- Shortcut keys ----------------------------------------------------------------------------------------------

LRESULT LowLevelKeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
  DXUTState& s = GetDXUTState();
  if (code < 0 || code != HC_ACTION) return CallNextHookEx(s.GetKeyboardHook(), code, wParam, lParam);
  if (wParam == WM_KEYDOWN || wParam == WM_KEYUP) {
    auto* key = reinterpret_cast<KBDLLHOOKSTRUCT*>(lParam);
    if (!s.GetAllowShortcutKeys() && key && (key->vkCode == VK_LWIN || key->vkCode == VK_RWIN)) return 1;
  }
  return CallNextHookEx(s.GetKeyboardHook(), code, wParam, lParam);
}

void DXUTAllowShortcutKeys(bool allow) {
  DXUTState& s = GetDXUTState();
  s.SetAllowShortcutKeys(allow);
  if (allow) {
    STICKYKEYS sk = s.GetStartupStickyKeys();
    SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &sk, 0);
    TOGGLEKEYS tk = s.GetStartupToggleKeys();
    SystemParametersInfoW(SPI_SETTOGGLEKEYS, sizeof(TOGGLEKEYS), &tk, 0);
    FILTERKEYS fk = s.GetStartupFilterKeys();
    SystemParametersInfoW(SPI_SETFILTERKEYS, sizeof(FILTERKEYS), &fk, 0);
    if (HHOOK hook = s.GetKeyboardHook()) {
      UnhookWindowsHookEx(hook);
      s.SetKeyboardHook(nullptr);
    }
    return;
  }
  if (!s.GetKeyboardHook()) {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    GetVersionExW(&version);
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 4)
      s.SetKeyboardHook(SetWindowsHookExW(WH_KEYBOARD_LL, LowLevelKeyboardProc, GetModuleHandleW(nullptr), 0));
  }
  // Hot keys of the accessibility features that are off are switched off; a feature the user switched on keeps its.
  STICKYKEYS sk = s.GetStartupStickyKeys();
  if (!(sk.dwFlags & SKF_STICKYKEYSON)) {
    sk.dwFlags &= ~(SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY);
    SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &sk, 0);
  }
  TOGGLEKEYS tk = s.GetStartupToggleKeys();
  if (!(tk.dwFlags & TKF_TOGGLEKEYSON)) {
    tk.dwFlags &= ~(TKF_HOTKEYACTIVE | TKF_CONFIRMHOTKEY);
    SystemParametersInfoW(SPI_SETTOGGLEKEYS, sizeof(TOGGLEKEYS), &tk, 0);
  }
  FILTERKEYS fk = s.GetStartupFilterKeys();
  if (!(fk.dwFlags & FKF_FILTERKEYSON)) {
    fk.dwFlags &= ~(FKF_HOTKEYACTIVE | FKF_CONFIRMHOTKEY);
    SystemParametersInfoW(SPI_SETFILTERKEYS, sizeof(FILTERKEYS), &fk, 0);
  }
}

// ---- Timers and pause -------------------------------------------------------------------------------------------

void DXUTHandleTimers() {
  // No timer callback is ever registered in this system: the list stays empty.
  if (!GetDXUTState().GetTimerList()) return;
}

void DXUTPause(bool pauseTime, bool pauseRendering) {
  DXUTState& s = GetDXUTState();
  int timeCount = s.GetPauseTimeCount() + (pauseTime ? 1 : -1);
  if (timeCount < 0) timeCount = 0;
  s.SetPauseTimeCount(timeCount);
  int renderCount = s.GetPauseRenderingCount() + (pauseRendering ? 1 : -1);
  if (renderCount < 0) renderCount = 0;
  s.SetPauseRenderingCount(renderCount);
  if (timeCount > 0)
    DXUTGetGlobalTimer()->Stop();
  else
    DXUTGetGlobalTimer()->Start();
  s.SetRenderingPaused(renderCount > 0);
}

// ---- Cursor -------------------------------------------------------------------------------------------------------

void DXUTSetupCursor() {
  DXUTState& s = GetDXUTState();
  DXUTDeviceSettings* settings = s.GetCurrentDeviceSettings();
  bool fullScreen = !DXUTIsWindowed();
  HWND window = s.GetHWNDDeviceFullScreen();
  if (settings && settings->ver == DXUT_D3D9_DEVICE) {
    IDirect3DDevice9* device = s.GetD3D9Device();
    if (fullScreen && device) {
      SetCursor(nullptr);
      if (s.GetShowCursorWhenFullScreen()) {
        auto cursor = reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(GetClassLongW(window, GCL_HCURSOR)));
        DXUTSetD3D9DeviceCursor(device, cursor);
        device->ShowCursor(TRUE);
      } else {
        device->ShowCursor(FALSE);
      }
    }
    if (fullScreen && s.GetClipCursorWhenFullScreen()) {
      RECT r{};
      GetWindowRect(window, &r);
      ClipCursor(&r);
    } else {
      ClipCursor(nullptr);
    }
    return;
  }
  if (fullScreen && s.GetClipCursorWhenFullScreen()) {
    SetCursor(reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(GetClassLongW(window, GCL_HCURSOR))));
    RECT r{};
    GetWindowRect(window, &r);
    ClipCursor(&r);
  } else {
    ClipCursor(nullptr);
  }
}

void DXUTComposeCursorImage(const DWORD* mask, const DWORD* color, LONG width, LONG sourceHeight, DWORD* out,
                            INT pitchBytes) {
  const bool monochrome = color == nullptr;
  const LONG height = monochrome ? sourceHeight / 2 : sourceHeight;
  for (LONG y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(out) + static_cast<size_t>(y) * pitchBytes);
    for (LONG x = 0; x < width; ++x) {
      DWORD c, m;
      if (monochrome) {
        c = mask[static_cast<size_t>(width) * (height - 1 - y) + x];        // the XOR half
        m = mask[static_cast<size_t>(width) * (sourceHeight - 1 - y) + x];  // the AND half
      } else {
        c = color[static_cast<size_t>(width) * (height - 1 - y) + x];
        m = mask[static_cast<size_t>(width) * (height - 1 - y) + x];
      }
      row[x] = m == 0 ? (0xFF000000u | c) : 0x00000000u;
    }
  }
}

HRESULT DXUTSetD3D9DeviceCursor(IDirect3DDevice9* device, HCURSOR cursor) {
  ICONINFO info{};
  if (!device || !GetIconInfo(cursor, &info)) return E_FAIL;
  HRESULT hr = E_FAIL;
  HDC screen = nullptr, maskDc = nullptr, colorDc = nullptr;
  IDirect3DSurface9* surface = nullptr;
  std::vector<DWORD> mask, color;
  do {
    BITMAP bm{};
    if (GetObjectW(info.hbmMask, sizeof(BITMAP), &bm) == 0) break;
    const bool monochrome = info.hbmColor == nullptr;
    const LONG width = bm.bmWidth, sourceHeight = bm.bmHeight;
    const LONG height = monochrome ? sourceHeight / 2 : sourceHeight;
    if (width <= 0 || height <= 0) break;
    hr = device->CreateOffscreenPlainSurface(static_cast<UINT>(width), static_cast<UINT>(height), D3DFMT_A8R8G8B8,
                                             D3DPOOL_SCRATCH, &surface, nullptr);
    if (FAILED(hr)) break;
    hr = E_FAIL;

    screen = GetDC(nullptr);
    maskDc = CreateCompatibleDC(screen);
    if (!maskDc) break;
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, sourceHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    mask.resize(static_cast<size_t>(width) * sourceHeight);
    HGDIOBJ old = SelectObject(maskDc, info.hbmMask);
    GetDIBits(maskDc, info.hbmMask, 0, static_cast<UINT>(sourceHeight), mask.data(), &bi, DIB_RGB_COLORS);
    SelectObject(maskDc, old);

    if (!monochrome) {
      colorDc = CreateCompatibleDC(screen);
      if (!colorDc) break;
      bi.bmiHeader.biHeight = height;
      color.resize(static_cast<size_t>(width) * height);
      old = SelectObject(colorDc, info.hbmColor);
      GetDIBits(colorDc, info.hbmColor, 0, static_cast<UINT>(height), color.data(), &bi, DIB_RGB_COLORS);
      SelectObject(colorDc, old);
    }

    D3DLOCKED_RECT locked{};
    if (FAILED(surface->LockRect(&locked, nullptr, 0))) break;
    DXUTComposeCursorImage(mask.data(), monochrome ? nullptr : color.data(), width, sourceHeight,
                           static_cast<DWORD*>(locked.pBits), locked.Pitch);
    surface->UnlockRect();
    hr = device->SetCursorProperties(info.xHotspot, info.yHotspot, surface);
  } while (false);

  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (screen) ReleaseDC(nullptr, screen);
  if (maskDc) DeleteDC(maskDc);
  if (colorDc) DeleteDC(colorDc);
  if (surface) surface->Release();
  return hr;
}

// ---- Reports and shutdown -----------------------------------------------------------------------------------------

void DXUTDisplayErrorMessage(HRESULT hr) {
  if (!GetDXUTState().GetShowMsgBoxOnError()) return;
  const char16_t* text;
  switch (hr) {
    case DXUTERR_NODIRECT3D: text = u"Could not initialize Direct3D."; break;
    case DXUTERR_NOCOMPATIBLEDEVICES: text = u"Could not find any compatible Direct3D devices."; break;
    case DXUTERR_MEDIANOTFOUND: text = u"Could not find required media."; break;
    case DXUTERR_NONZEROREFCOUNT: text = u"The Direct3D device has a non-zero reference count."; break;
    case DXUTERR_CREATINGDEVICE: text = u"Failed creating the Direct3D device."; break;
    case DXUTERR_RESETTINGDEVICE: text = u"Failed resetting the Direct3D device."; break;
    case DXUTERR_CREATINGDEVICEOBJECTS: text = u"An error occurred in the device create callback function."; break;
    case DXUTERR_RESETTINGDEVICEOBJECTS: text = u"An error occurred in the device reset callback function."; break;
    default: return;
  }
  MessageBoxW(DXUTGetHWND(), text, u"Error", MB_ICONERROR | MB_OK);
}

void DXUTShutdown() {
  DXUTState& s = GetDXUTState();
  if (HWND window = DXUTGetHWND(); window && IsWindow(window)) SendMessageW(window, WM_CLOSE, 0, 0);
  DXUTCleanup3DEnvironment(true);
  DXUTAllowShortcutKeys(true);
  if (IDirect3D9* d3d = s.GetD3D9()) {
    d3d->Release();
    s.SetD3D9(nullptr);
  }
}

// ---- Monitors -----------------------------------------------------------------------------------------------------

BOOL DXUTGetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
  using GetMonitorInfoFn = BOOL (*)(HMONITOR, MONITORINFO*);
  static bool looked = false;
  static GetMonitorInfoFn getMonitorInfo = nullptr;
  if (!looked) {
    looked = true;
    if (HMODULE user32 = GetModuleHandleW(u"USER32")) {
      OSVERSIONINFOA version{};
      version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
      GetVersionExA(&version);
      const char* name = version.dwPlatformId == VER_PLATFORM_WIN32_NT ? "GetMonitorInfoW" : "GetMonitorInfoA";
      getMonitorInfo = reinterpret_cast<GetMonitorInfoFn>(GetProcAddress(user32, name));
    }
  }
  if (getMonitorInfo) return getMonitorInfo(monitor, info);
  if (monitor == DXUT_MONITOR_PRIMARY && info && info->cbSize >= sizeof(MONITORINFO)) {
    RECT work{};
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
      info->rcMonitor = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      info->rcWork = work;
      info->dwFlags = MONITORINFOF_PRIMARY;
      return TRUE;
    }
  }
  return FALSE;
}
