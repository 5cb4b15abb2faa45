// The frame step (loss test, time values, frame move, frame render, present) and the three operations that bring
// a device into and out of existence as the player's callbacks see them: create, reset and clean up.
#include "device/dxut_state.h"

namespace {

// Runs a device callback with the inside-device-callback flag set around it.
template <typename F>
auto InsideCallback(DXUTState& s, F&& call) {
  s.SetInsideDeviceCallback(true);
  auto result = call();
  s.SetInsideDeviceCallback(false);
  return result;
}

void CallDeviceLost(DXUTState& s) {
  if (auto lost = s.GetD3D9DeviceLostFunc()) {
    void* context = s.GetD3D9DeviceLostFuncUserContext();
    InsideCallback(s, [&] {
      lost(context);
      return 0;
    });
  }
}

DXUTMatchOptions ChangedDesktopFormatOptions() {
  DXUTMatchOptions o{};
  o.eAPIVersion = o.eAdapterOrdinal = o.eDeviceType = o.eWindowed = o.eAdapterFormat = DXUTMT_PRESERVE_INPUT;
  o.eVertexProcessing = o.eResolution = o.eBackBufferFormat = o.eBackBufferCount = o.eMultiSample = o.eSwapEffect =
      o.eDepthFormat = o.eStencilFormat = o.ePresentFlags = o.eRefreshRate = o.ePresentInterval =
          DXUTMT_CLOSEST_TO_INPUT;
  return o;
}

}  // namespace

DXUTDeviceSettings DXUTGetDeviceSettings() {
  DXUTDeviceSettings* current = GetDXUTState().GetCurrentDeviceSettings();
  return current ? *current : DXUTDeviceSettings{};
}

void DXUTRender3DEnvironment() {
  DXUTDeviceSettings* current = GetDXUTState().GetCurrentDeviceSettings();
  // Without Direct3D 9 settings the frame belongs to the other interface path, which holds no device here.
  if (!current || current->ver != DXUT_D3D9_DEVICE) return;
  DXUTRender3DEnvironment9();
}

void DXUTRender3DEnvironment9() {
  DXUTState& s = GetDXUTState();
  if (s.GetDeviceLost() || s.GetRenderingPaused()) Sleep(50);

  IDirect3DDevice9* device = s.GetD3D9Device();
  if (!device) {
    if (s.GetDeviceLost()) {
      // CreateDevice answered "lost" earlier: try the change again.
      DXUTDeviceSettings settings = DXUTGetDeviceSettings();
      DXUTChangeDevice(&settings, nullptr, nullptr, false, true);
    }
    return;
  }

  if (s.GetDeviceLost() && !s.GetRenderingPaused()) {
    HRESULT hr = device->TestCooperativeLevel();
    if (FAILED(hr)) {
      if (hr == D3DERR_DEVICELOST) return;  // not resettable yet
      DXUTDeviceSettings* current = s.GetCurrentDeviceSettings();
      if (DXUTIsWindowed() && current) {
        D3DDISPLAYMODE desktop{};
        if (SUCCEEDED(DXUTDelayLoadDirect3D9()))
          s.GetD3D9()->GetAdapterDisplayMode(current->d3d9.AdapterOrdinal, &desktop);
        if (desktop.Format != current->d3d9.AdapterFormat) {
          // The desktop format changed while the device was lost: follow it.
          DXUTDeviceSettings wanted = *current;
          wanted.d3d9.AdapterFormat = desktop.Format;
          DXUTMatchOptions options = ChangedDesktopFormatOptions();
          if (FAILED(DXUTFindValidDeviceSettings(&wanted, &wanted, &options))) {
            DXUTDisplayErrorMessage(DXUTERR_NOCOMPATIBLEDEVICES);
            DXUTShutdown();
            return;
          }
          if (FAILED(DXUTChangeDevice(&wanted, nullptr, nullptr, false, false))) {
            if (FAILED(DXUTToggleFullScreen())) DXUTShutdown();
          }
          return;
        }
      }
      hr = DXUTReset3DEnvironment9();
      if (FAILED(hr)) {
        if (hr == D3DERR_DEVICELOST) return;
        if (hr == DXUTERR_RESETTINGDEVICEOBJECTS || hr == DXUTERR_MEDIANOTFOUND) {
          DXUTDisplayErrorMessage(hr);
          DXUTShutdown();
          return;
        }
        DXUTDeviceSettings settings = DXUTGetDeviceSettings();
        if (FAILED(DXUTChangeDevice(&settings, nullptr, nullptr, true, false))) {
          DXUTShutdown();
          return;
        }
      }
    }
    s.SetDeviceLost(false);
  }

  double time = 0.0, absoluteTime = 0.0;
  float elapsed = 0.0f;
  DXUTGetGlobalTimer()->GetTimeValues(&time, &absoluteTime, &elapsed);
  s.SetTime(time);
  s.SetAbsoluteTime(absoluteTime);
  s.SetElapsedTime(elapsed);

  DXUTHandleTimers();

  if (auto frameMove = s.GetFrameMoveFunc()) {
    frameMove(time, elapsed, s.GetFrameMoveFuncUserContext());
    if (!s.GetD3D9Device()) return;  // the callback shut the framework down
  }

  if (!s.GetRenderingPaused()) {
    if (auto frameRender = s.GetD3D9FrameRenderFunc()) {
      frameRender(s.GetD3D9Device(), time, elapsed, s.GetD3D9FrameRenderFuncUserContext());
      if (!s.GetD3D9Device()) return;
    }
    HRESULT hr = s.GetD3D9Device()->Present(nullptr, nullptr, nullptr, nullptr);
    if (hr == D3DERR_DEVICELOST || hr == D3DERR_DRIVERINTERNALERROR) s.SetDeviceLost(true);
  }
}

HRESULT DXUTCreate3DEnvironment9(IDirect3DDevice9* deviceFromApp) {
  DXUTState& s = GetDXUTState();
  DXUTDeviceSettings* settings = s.GetCurrentDeviceSettings();
  if (!settings) return E_FAIL;
  IDirect3DDevice9* device = deviceFromApp;
  if (!device) {
    if (FAILED(DXUTDelayLoadDirect3D9())) return DXUTERR_NODIRECT3D;
    HRESULT hr = s.GetD3D9()->CreateDevice(settings->d3d9.AdapterOrdinal, settings->d3d9.DeviceType, s.GetHWNDFocus(),
                                           settings->d3d9.BehaviorFlags, &settings->d3d9.pp, &device);
    if (hr == D3DERR_DEVICELOST) {
      s.SetDeviceLost(true);
      return S_OK;
    }
    if (FAILED(hr) || !device) return DXUTERR_CREATINGDEVICE;
  } else {
    device->AddRef();
  }
  s.SetD3D9Device(device);
  DXUTRegisterExitShutdownAfterDevice();

  DXUTUpdateBackBufferDesc();
  DXUTSetupCursor();

  HRESULT hr = S_OK;
  if (auto created = s.GetD3D9DeviceCreatedFunc()) {
    D3DSURFACE_DESC desc = s.GetBackBufferSurfaceDesc9();
    void* context = s.GetD3D9DeviceCreatedFuncUserContext();
    hr = InsideCallback(s, [&] { return created(device, &desc, context); });
  }
  if (!s.GetD3D9Device()) return E_FAIL;
  if (FAILED(hr)) return hr == DXUTERR_MEDIANOTFOUND ? DXUTERR_MEDIANOTFOUND : DXUTERR_CREATINGDEVICEOBJECTS;
  s.SetDeviceObjectsCreated(true);

  hr = S_OK;
  if (auto reset = s.GetD3D9DeviceResetFunc()) {
    D3DSURFACE_DESC desc = s.GetBackBufferSurfaceDesc9();
    void* context = s.GetD3D9DeviceResetFuncUserContext();
    hr = InsideCallback(s, [&] { return reset(device, &desc, context); });
  }
  if (!s.GetD3D9Device()) return E_FAIL;
  if (FAILED(hr)) return hr == DXUTERR_MEDIANOTFOUND ? DXUTERR_MEDIANOTFOUND : DXUTERR_RESETTINGDEVICEOBJECTS;
  s.SetDeviceObjectsReset(true);
  return S_OK;
}

HRESULT DXUTReset3DEnvironment9() {
  DXUTState& s = GetDXUTState();
  if (s.GetDeviceObjectsReset()) {
    CallDeviceLost(s);
    s.SetDeviceObjectsReset(false);
  }
  IDirect3DDevice9* device = s.GetD3D9Device();
  DXUTDeviceSettings* settings = s.GetCurrentDeviceSettings();
  if (!device || !settings) return DXUTERR_RESETTINGDEVICE;

  HRESULT hr = device->Reset(&settings->d3d9.pp);
  if (FAILED(hr)) return hr == D3DERR_DEVICELOST ? D3DERR_DEVICELOST : DXUTERR_RESETTINGDEVICE;

  DXUTUpdateBackBufferDesc();
  DXUTSetupCursor();

  hr = S_OK;
  if (auto reset = s.GetD3D9DeviceResetFunc()) {
    D3DSURFACE_DESC desc = s.GetBackBufferSurfaceDesc9();
    void* context = s.GetD3D9DeviceResetFuncUserContext();
    hr = InsideCallback(s, [&] { return reset(device, &desc, context); });
  }
  if (FAILED(hr)) {
    hr = hr == DXUTERR_MEDIANOTFOUND ? DXUTERR_MEDIANOTFOUND : DXUTERR_RESETTINGDEVICEOBJECTS;
    CallDeviceLost(s);  // the player drops what it made before the failure
    return hr;
  }
  s.SetDeviceObjectsReset(true);
  return S_OK;
}

void DXUTCleanup3DEnvironment(bool releaseSettings) {
  DXUTState& s = GetDXUTState();
  if (s.GetD3D9Device()) DXUTCleanup3DEnvironment9(releaseSettings);
  // Settings asked to go also go when no device was ever made (a failed creation), so that nothing outlives the
  // shutdown that promises no current settings.
  if (releaseSettings && s.GetCurrentDeviceSettings()) {
    delete s.GetCurrentDeviceSettings();
    s.SetCurrentDeviceSettings(nullptr);
  }
}

void DXUTCleanup3DEnvironment9(bool releaseSettings) {
  DXUTState& s = GetDXUTState();
  IDirect3DDevice9* device = s.GetD3D9Device();
  if (!device) return;
  s.SetInsideDeviceCallback(true);
  if (s.GetDeviceObjectsReset()) {
    if (auto lost = s.GetD3D9DeviceLostFunc()) lost(s.GetD3D9DeviceLostFuncUserContext());
    s.SetDeviceObjectsReset(false);
  }
  if (s.GetDeviceObjectsCreated()) {
    if (auto destroyed = s.GetD3D9DeviceDestroyedFunc()) destroyed(s.GetD3D9DeviceDestroyedFuncUserContext());
    s.SetDeviceObjectsCreated(false);
  }
  s.SetInsideDeviceCallback(false);
  ULONG references = device->Release();
  if (references != 0) DXUTDisplayErrorMessage(DXUTERR_NONZEROREFCOUNT);
  s.SetD3D9Device(nullptr);
  if (releaseSettings) {
    delete s.GetCurrentDeviceSettings();
    s.SetCurrentDeviceSettings(nullptr);
  }
  s.SetBackBufferSurfaceDesc9(D3DSURFACE_DESC{});
}

HRESULT DXUTToggleFullScreen() {
  DXUTState& s = GetDXUTState();
  DXUTDeviceSettings working = DXUTGetDeviceSettings();
  DXUTDeviceSettings fallback = working;
  working.d3d9.pp.Windowed = working.d3d9.pp.Windowed ? FALSE : TRUE;

  DXUTMatchOptions o{};
  o.eAPIVersion = o.eAdapterOrdinal = o.eWindowed = DXUTMT_PRESERVE_INPUT;
  o.eDeviceType = o.eVertexProcessing = o.eBackBufferCount = o.eMultiSample = o.eSwapEffect = o.eDepthFormat =
      o.eStencilFormat = o.ePresentFlags = o.ePresentInterval = DXUTMT_CLOSEST_TO_INPUT;
  o.eAdapterFormat = o.eBackBufferFormat = o.eRefreshRate = DXUTMT_IGNORE_INPUT;

  UINT width, height;
  if (working.d3d9.pp.Windowed) {
    width = s.GetWindowBackBufferWidthAtModeChange();
    height = s.GetWindowBackBufferHeightAtModeChange();
  } else {
    width = s.GetFullScreenBackBufferWidthAtModeChange();
    height = s.GetFullScreenBackBufferHeightAtModeChange();
  }
  if (width > 0 && height > 0) {
    working.d3d9.pp.BackBufferWidth = width;
    working.d3d9.pp.BackBufferHeight = height;
    o.eResolution = DXUTMT_CLOSEST_TO_INPUT;
  } else {
    o.eResolution = DXUTMT_IGNORE_INPUT;
  }

  HRESULT hr = DXUTFindValidDeviceSettings(&working, &working, &o);
  if (FAILED(hr)) return hr;
  hr = DXUTChangeDevice(&working, nullptr, nullptr, false, false);
  if (FAILED(hr) && hr != E_ABORT) {
    if (FAILED(DXUTChangeDevice(&fallback, nullptr, nullptr, false, false))) DXUTShutdown();
  }
  return hr;
}

void DXUTUpdateBackBufferDesc() {
  DXUTState& s = GetDXUTState();
  D3DSURFACE_DESC desc{};
  IDirect3DSurface9* backBuffer = nullptr;
  IDirect3DDevice9* device = s.GetD3D9Device();
  if (device && SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer) {
    backBuffer->GetDesc(&desc);
    backBuffer->Release();
  }
  s.SetBackBufferSurfaceDesc9(desc);
}

HMONITOR DXUTGetMonitorFromAdapter(DXUTDeviceSettings* settings) {
  if (!settings || FAILED(DXUTDelayLoadDirect3D9())) return nullptr;
  return GetDXUTState().GetD3D9()->GetAdapterMonitor(settings->d3d9.AdapterOrdinal);
}
