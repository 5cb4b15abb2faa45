#include "player/app/device_callbacks.h"

#include "device/dxut_state.h"
#include "player/app/player_app.h"
#include "player/document/document.h"
#include "player/render/device_utils.h"
#include "player/resources/resource_cache.h"
#include "sound/music_output.h"

#include <memory>

namespace {

// Holds objects of the device it was made with, so it lives exactly as long as that device.
std::unique_ptr<ResourceCache>& BuiltinCache() {
  static std::unique_ptr<ResourceCache> cache;
  return cache;
}

}  // namespace

void ReleaseBuiltinCache() { BuiltinCache().reset(); }

bool SetupDeviceAndMedia(HWND window, bool windowed) {
  PlayerApp& app = ThePlayerApp();
  app.window = window;
  app.resetContext = 0;
  // The built-in texture cache; each document store later makes its own current.
  BuiltinCache() = std::make_unique<ResourceCache>();
  ResourceCache::SetCurrent(BuiltinCache().get());

  DXUTState& s = GetDXUTState();
  s.SetFrameMoveFunc(OnFrameMove);
  s.SetD3D9DeviceCreatedFunc(OnD3D9DeviceCreated);
  s.SetD3D9FrameRenderFunc(OnD3D9FrameRender);
  s.SetModifyDeviceSettingsFunc(OnModifyDeviceSettings);
  s.SetD3D9DeviceResetFunc(OnD3D9DeviceReset);
  s.SetD3D9DeviceResetFuncUserContext(&app.resetContext);
  s.SetD3D9DeviceLostFunc(OnD3D9DeviceLost);
  s.SetIsD3D9DeviceAcceptableFunc(OnIsD3D9DeviceAcceptable);

  if (FAILED(DXUTInit(false, false))) return false;
  s.SetShowCursorWhenFullScreen(true);
  s.SetClipCursorWhenFullScreen(true);
  DXUTSetupCursor();
  if (FAILED(DXUTSetWindow(window, window, window))) return false;
  if (FAILED(DXUTCreateDevice(windowed))) return false;
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device) return false;
  // The back buffer's alpha channel is never written.
  device->SetRenderState(D3DRS_COLORWRITEENABLE,
                          D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE);
  // Without the music graph the player runs silent for the tracks it would have played.
  TheMusicOutput().CreateGraph(window);
  PublishPlayerApp(&app);
  return true;
}

bool OnModifyDeviceSettings(DXUTDeviceSettings* settings, void*) {
  settings->d3d9.BehaviorFlags |= D3DCREATE_MULTITHREADED;
  settings->d3d9.pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  settings->d3d9.pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  return true;
}

bool OnIsD3D9DeviceAcceptable(const D3DCAPS9* caps, D3DFORMAT adapterFormat, D3DFORMAT, bool, void*) {
  if ((caps->TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) == 0) return false;
  if (FAILED(DXUTDelayLoadDirect3D9())) return false;
  IDirect3D9* d3d = DXUTGetD3D9Object();
  if (!d3d) return false;
  if (FAILED(d3d->CheckDeviceFormat(caps->AdapterOrdinal, caps->DeviceType, adapterFormat, D3DUSAGE_RENDERTARGET,
                                    D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8)))
    return false;
  return SUCCEEDED(
      d3d->CheckDeviceFormat(caps->AdapterOrdinal, caps->DeviceType, adapterFormat, 0, D3DRTYPE_TEXTURE, D3DFMT_V8U8));
}

HRESULT OnD3D9DeviceCreated(IDirect3DDevice9* device, const D3DSURFACE_DESC*, void*) {
  SetPlayerDevice(device);
  return S_OK;
}

HRESULT OnD3D9DeviceReset(IDirect3DDevice9* device, const D3DSURFACE_DESC*, void*) {
  SetPlayerDevice(device);
  const D3DSURFACE_DESC desc = GetBackBufferDesc();
  PlayerDeviceState& values = PlayerDeviceValues();
  values.backBufferWidth = static_cast<int>(desc.Width);
  values.backBufferHeight = static_cast<int>(desc.Height);
  values.targetScale = 3;
  return PublishedPlayerApp() ? ResetDeviceBody() : S_OK;
}

void OnD3D9DeviceLost(void*) {
  PlayerApp* app = PublishedPlayerApp();
  if (app && app->document) app->document->OnLostDevice();
}

void OnFrameMove(double time, float, void*) {
  if (PublishedPlayerApp()) AdvanceFrame(time);
}

void OnD3D9FrameRender(IDirect3DDevice9* device, double, float, void*) {
  PlayerApp* app = PublishedPlayerApp();
  if (!app || !app->document) return;
  if (FAILED(device->BeginScene())) return;
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  app->document->Render(nullptr);
  device->EndScene();
}

void AdvanceFrame(double time) {
  PlayerApp& app = ThePlayerApp();
  if (app.document) app.document->Update(static_cast<float>(time));
}

HRESULT ResetDeviceBody() {
  PlayerApp& app = ThePlayerApp();
  if (!app.document) return S_OK;
  if (app.resourceId != 0) {
    // The embedded project is read again: the show restarts at its first slide and track.
    app.LoadProjectFromResource(app.resourceId);
    app.SetPlayerVolume(app.volumePercent, app.muted);
  } else if (app.document->CurrentSlide()) {
    // A project from a file is kept; its device states and pre-pass targets come back at once.
    app.document->OnResetDevice();
  }
  return S_OK;
}
