// Device creation and device change: the player's windowed or full-screen wish becomes matched settings, and a
// change prepares the window, resets or re-creates the device, then restores, resizes and shows the window.
#include "device/dxut_state.h"

namespace {

bool IsFullScreen(const DXUTDeviceSettings* s) { return s && s->d3d9.pp.Windowed == 0; }

// The window's client size, looking through a minimised window to the size it will have when restored.
void WindowedClientSize(HWND window, DXUTState& s, LONG* width, LONG* height) {
  RECT client{};
  if (IsIconic(window)) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(WINDOWPLACEMENT);
    GetWindowPlacement(window, &wp);
    if ((wp.flags & WPF_RESTORETOMAXIMIZED) && wp.showCmd == SW_SHOWMINIMIZED) {
      ShowWindow(window, SW_RESTORE);
      GetClientRect(window, &client);
      ShowWindow(window, SW_MINIMIZE);
    } else {
      RECT frame{};
      AdjustWindowRect(&frame, s.GetWindowedStyleAtModeChange(), s.GetMenu() != nullptr);
      client = RECT{0, 0, (wp.rcNormalPosition.right - wp.rcNormalPosition.left) - (frame.right - frame.left),
                    (wp.rcNormalPosition.bottom - wp.rcNormalPosition.top) - (frame.bottom - frame.top)};
    }
  } else {
    GetClientRect(window, &client);
  }
  *width = client.right - client.left;
  *height = client.bottom - client.top;
}

HMONITOR MonitorOfWindow(HWND window) {
  HMODULE user32 = GetModuleHandleW(u"USER32");
  auto monitorFromWindow =
      user32 ? reinterpret_cast<HMONITOR (*)(HWND, DWORD)>(GetProcAddress(user32, "MonitorFromWindow")) : nullptr;
  return monitorFromWindow ? monitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY) : DXUT_MONITOR_PRIMARY;
}

}  // namespace

HRESULT DXUTCreateDevice(bool windowed) {
  DXUTState& s = GetDXUTState();
  if (s.GetInsideDeviceCallback()) return E_FAIL;
  s.SetDeviceCreateCalled(true);
  if (!s.GetWindowCreated()) {
    if (s.GetWindowCreateCalled()) return E_FAIL;
    // The framework makes no window of its own: without an adopted window there is nothing to create on.
    return E_FAIL;
  }

  DXUTDeviceSettings request{};
  request.ver = DXUT_D3D9_DEVICE;
  request.d3d9.pp.Windowed = windowed ? TRUE : FALSE;
  DXUTMatchOptions options{};
  options.eWindowed = DXUTMT_PRESERVE_INPUT;
  options.eResolution = windowed ? DXUTMT_CLOSEST_TO_INPUT : DXUTMT_IGNORE_INPUT;

  HRESULT hr = DXUTFindValidDeviceSettings(&request, &request, &options);
  if (FAILED(hr)) {
    DXUTDisplayErrorMessage(hr);
    return hr;
  }
  hr = DXUTChangeDevice(&request, nullptr, nullptr, false, true);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT DXUTChangeDevice(DXUTDeviceSettings* newSettingsIn, IDirect3DDevice9* deviceFromApp, void* d3d10DeviceFromApp,
                         bool forceRecreate, bool clipWindowToSingleAdapter) {
  DXUTState& s = GetDXUTState();
  DXUTDeviceSettings* old = s.GetCurrentDeviceSettings();
  if (!newSettingsIn) return S_FALSE;
  if (FAILED(DXUTDelayLoadDirect3D9())) return DXUTERR_NODIRECT3D;

  auto* settings = new DXUTDeviceSettings(*newSettingsIn);

  if (s.GetModifyDeviceSettingsFunc() && !deviceFromApp && !d3d10DeviceFromApp) {
    bool keep = s.GetModifyDeviceSettingsFunc()(settings, s.GetModifyDeviceSettingsFuncUserContext());
    if (!keep) {
      if (!old) DXUTDisplayErrorMessage(DXUTERR_NOCOMPATIBLEDEVICES);
      delete settings;
      return E_ABORT;
    }
    if (!s.GetD3D9()) {
      delete settings;
      return S_FALSE;
    }
  }

  s.SetCurrentDeviceSettings(settings);
  DXUTPause(true, true);

  bool keepCurrentWindowSize = settings->d3d9.pp.BackBufferWidth == 0 && settings->d3d9.pp.BackBufferHeight == 0;
  HWND windowed = s.GetHWNDDeviceWindowed();
  HWND fullScreen = s.GetHWNDDeviceFullScreen();

  // Prepare the window.
  if (settings->d3d9.pp.Windowed == 1) {
    if (IsFullScreen(old)) {
      s.SetFullScreenBackBufferWidthAtModeChange(old->d3d9.pp.BackBufferWidth);
      s.SetFullScreenBackBufferHeightAtModeChange(old->d3d9.pp.BackBufferHeight);
      SetWindowLongW(windowed, GWL_STYLE, static_cast<LONG>(s.GetWindowedStyleAtModeChange()));
    }
    if (fullScreen != windowed)
      ShowWindow(fullScreen, SW_HIDE);
    else if (s.GetMenu())
      SetMenu(windowed, s.GetMenu());
  } else {
    if (!old || old->d3d9.pp.Windowed == 1) {
      WINDOWPLACEMENT wp{};
      wp.length = sizeof(WINDOWPLACEMENT);
      GetWindowPlacement(windowed, &wp);
      s.SetWindowedPlacement(wp);
      s.SetTopmostWhileWindowed((static_cast<DWORD>(GetWindowLongW(windowed, GWL_EXSTYLE)) & WS_EX_TOPMOST) != 0);
      DWORD style = static_cast<DWORD>(GetWindowLongW(windowed, GWL_STYLE));
      s.SetWindowedStyleAtModeChange(style & ~(WS_MAXIMIZE | WS_MINIMIZE));
      if (old) {
        s.SetWindowBackBufferWidthAtModeChange(old->d3d9.pp.BackBufferWidth);
        s.SetWindowBackBufferHeightAtModeChange(old->d3d9.pp.BackBufferHeight);
      }
    }
    ShowWindow(fullScreen, SW_HIDE);
    SetWindowLongW(fullScreen, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU));
    if (fullScreen == windowed) {
      HMENU menu = GetMenu(fullScreen);
      s.SetMenu(menu);
      SetMenu(fullScreen, nullptr);
    }
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(WINDOWPLACEMENT);
    GetWindowPlacement(fullScreen, &wp);
    if (wp.flags & WPF_RESTORETOMAXIMIZED) {
      wp.flags &= ~WPF_RESTORETOMAXIMIZED;
      wp.showCmd = SW_RESTORE;
      SetWindowPlacement(fullScreen, &wp);
    }
  }

  // Reset or re-create.
  bool canReset = !forceRecreate && old && old->ver == settings->ver && s.GetD3D9Device() &&
                  (!deviceFromApp || deviceFromApp == s.GetD3D9Device()) &&
                  old->d3d9.AdapterOrdinal == settings->d3d9.AdapterOrdinal &&
                  old->d3d9.DeviceType == settings->d3d9.DeviceType &&
                  old->d3d9.BehaviorFlags == settings->d3d9.BehaviorFlags;
  if (canReset) {
    HRESULT hr = DXUTReset3DEnvironment9();
    if (FAILED(hr)) {
      if (hr == D3DERR_DEVICELOST) {
        s.SetDeviceLost(true);
      } else if (hr == DXUTERR_RESETTINGDEVICEOBJECTS || hr == DXUTERR_MEDIANOTFOUND) {
        delete old;
        DXUTDisplayErrorMessage(hr);
        DXUTShutdown();
        return hr;
      } else {
        // The reset failed for another reason: re-create the device from the old settings.
        s.SetCurrentDeviceSettings(old);
        delete settings;
        hr = DXUTChangeDevice(newSettingsIn, deviceFromApp, d3d10DeviceFromApp, true, clipWindowToSingleAdapter);
        if (FAILED(hr)) {
          DXUTShutdown();
          return DXUTERR_CREATINGDEVICE;
        }
        DXUTPause(false, false);
        return S_OK;
      }
    }
  } else {
    if (old) DXUTCleanup3DEnvironment(false);
    HRESULT hr = DXUTCreate3DEnvironment9(deviceFromApp);
    if (FAILED(hr)) {
      delete old;
      DXUTCleanup3DEnvironment(true);
      DXUTDisplayErrorMessage(hr);
      DXUTPause(false, false);
      return hr;
    }
  }

  // The settings may have gone with a shutdown run by a callback above.
  settings = s.GetCurrentDeviceSettings();
  if (!settings) {
    delete old;
    DXUTPause(false, false);
    return E_FAIL;
  }
  bool nowWindowed = settings->d3d9.pp.Windowed == 1;
  DXUTAllowShortcutKeys(nowWindowed ? s.GetAllowShortcutKeysWhenWindowed() : s.GetAllowShortcutKeysWhenFullscreen());

  if (IsFullScreen(old) && nowWindowed) {
    WINDOWPLACEMENT wp = s.GetWindowedPlacement();
    SetWindowPlacement(windowed, &wp);
    SetWindowPos(windowed, s.GetTopmostWhileWindowed() ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
  }

  // Does the window need resizing to the back buffer?
  bool needToResize = false;
  if (nowWindowed && !keepCurrentWindowSize) {
    LONG clientW = 0, clientH = 0;
    WindowedClientSize(windowed, s, &clientW, &clientH);
    if (static_cast<UINT>(clientW) != settings->d3d9.pp.BackBufferWidth ||
        static_cast<UINT>(clientH) != settings->d3d9.pp.BackBufferHeight)
      needToResize = true;
    if (clipWindowToSingleAdapter && !IsIconic(windowed)) {
      MONITORINFO adapterMonitor{};
      adapterMonitor.cbSize = sizeof(MONITORINFO);
      HMONITOR adapter = DXUTGetMonitorFromAdapter(settings);
      DXUTGetMonitorInfo(adapter, &adapterMonitor);
      HMONITOR windowMonitor = MonitorOfWindow(windowed);
      RECT wr{};
      GetWindowRect(windowed, &wr);
      const RECT& work = adapterMonitor.rcWork;
      bool inside = wr.left >= work.left && wr.top >= work.top && wr.right <= work.right && wr.bottom <= work.bottom;
      if (!inside && !(windowMonitor == adapter && IsZoomed(windowed))) needToResize = true;
    }
  }

  if (needToResize) {
    if (IsIconic(windowed)) ShowWindow(windowed, SW_RESTORE);
    if (IsZoomed(windowed)) ShowWindow(windowed, SW_RESTORE);
    RECT wanted{0, 0, static_cast<LONG>(settings->d3d9.pp.BackBufferWidth),
                static_cast<LONG>(settings->d3d9.pp.BackBufferHeight)};
    AdjustWindowRect(&wanted, static_cast<DWORD>(GetWindowLongW(windowed, GWL_STYLE)), s.GetMenu() != nullptr);
    LONG width = wanted.right - wanted.left, height = wanted.bottom - wanted.top;
    if (clipWindowToSingleAdapter) {
      MONITORINFO mi{};
      mi.cbSize = sizeof(MONITORINFO);
      DXUTGetMonitorInfo(DXUTGetMonitorFromAdapter(settings), &mi);
      const RECT& work = mi.rcWork;
      LONG workW = work.right - work.left, workH = work.bottom - work.top;
      if (width > workW) width = workW;
      if (height > workH) height = workH;
      LONG x = wanted.left, y = wanted.top;
      if (wanted.left < work.left || wanted.top < work.top || wanted.right > work.right ||
          wanted.bottom > work.bottom) {
        x = work.left + (workW - width) / 2;
        y = work.top + (workH - height) / 2;
      }
      SetWindowPos(windowed, nullptr, x, y, width, height, SWP_NOZORDER);
    } else {
      SetWindowPos(windowed, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
    }
    RECT client{};
    GetClientRect(windowed, &client);
    if (static_cast<UINT>(client.right - client.left) != settings->d3d9.pp.BackBufferWidth ||
        static_cast<UINT>(client.bottom - client.top) != settings->d3d9.pp.BackBufferHeight) {
      // The system would not give that size: take the client area as it is.
      DXUTDeviceSettings again = *settings;
      again.d3d9.pp.BackBufferWidth = 0;
      again.d3d9.pp.BackBufferHeight = 0;
      HRESULT hr = DXUTChangeDevice(&again, nullptr, nullptr, false, clipWindowToSingleAdapter);
      if (FAILED(hr)) {
        delete old;
        DXUTCleanup3DEnvironment(true);
        DXUTPause(false, false);
        return hr;
      }
    }
  }

  HWND shown = DXUTGetHWND();
  if (shown && !IsWindowVisible(shown)) ShowWindow(shown, SW_SHOW);
  SetThreadExecutionState(nowWindowed ? ES_CONTINUOUS : ES_CONTINUOUS | ES_DISPLAY_REQUIRED);

  delete old;
  DXUTPause(false, false);
  s.SetDeviceCreated(true);
  return S_OK;
}
