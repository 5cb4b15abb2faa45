// The Direct3D device framework: creates the Direct3D 9 device on the player's window with the player's acceptance
// and settings callbacks, runs each frame (frame move, frame render, present) and carries the device through loss
// and reset. The player registers its callbacks in the framework state (dxut_state.h), then calls DXUTInit,
// DXUTSetupCursor, DXUTSetWindow and DXUTCreateDevice, and runs DXUTRender3DEnvironment once per idle turn.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/win/windows.h"

// ---- Failure codes of the framework (severity error, facility ITF) -----------------------------------------------
constexpr HRESULT DXUTERR_NODIRECT3D = static_cast<HRESULT>(0x80040901u);
constexpr HRESULT DXUTERR_NOCOMPATIBLEDEVICES = static_cast<HRESULT>(0x80040902u);
constexpr HRESULT DXUTERR_MEDIANOTFOUND = static_cast<HRESULT>(0x80040903u);
constexpr HRESULT DXUTERR_NONZEROREFCOUNT = static_cast<HRESULT>(0x80040904u);
constexpr HRESULT DXUTERR_CREATINGDEVICE = static_cast<HRESULT>(0x80040905u);
constexpr HRESULT DXUTERR_RESETTINGDEVICE = static_cast<HRESULT>(0x80040906u);
constexpr HRESULT DXUTERR_CREATINGDEVICEOBJECTS = static_cast<HRESULT>(0x80040907u);
constexpr HRESULT DXUTERR_RESETTINGDEVICEOBJECTS = static_cast<HRESULT>(0x80040908u);
constexpr HRESULT DXUTERR_DEVICEREMOVED = static_cast<HRESULT>(0x8004090Au);

// ---- Device settings and match options -------------------------------------------------------------------------
enum DXUTDeviceVersion : DWORD { DXUT_D3D9_DEVICE = 0, DXUT_D3D10_DEVICE = 1 };

struct DXUTD3D9DeviceSettings {
  UINT AdapterOrdinal;
  D3DDEVTYPE DeviceType;
  D3DFORMAT AdapterFormat;
  DWORD BehaviorFlags;
  D3DPRESENT_PARAMETERS pp;
};

struct DXUTDeviceSettings {
  DXUTDeviceVersion ver;
  DXUTD3D9DeviceSettings d3d9;
};

enum DXUT_MATCH_TYPE : DWORD { DXUTMT_IGNORE_INPUT = 0, DXUTMT_PRESERVE_INPUT = 1, DXUTMT_CLOSEST_TO_INPUT = 2 };

struct DXUTMatchOptions {
  DXUT_MATCH_TYPE eAPIVersion;
  DXUT_MATCH_TYPE eAdapterOrdinal;
  DXUT_MATCH_TYPE eOutput;
  DXUT_MATCH_TYPE eDeviceType;
  DXUT_MATCH_TYPE eWindowed;
  DXUT_MATCH_TYPE eAdapterFormat;
  DXUT_MATCH_TYPE eVertexProcessing;
  DXUT_MATCH_TYPE eResolution;
  DXUT_MATCH_TYPE eBackBufferFormat;
  DXUT_MATCH_TYPE eBackBufferCount;
  DXUT_MATCH_TYPE eMultiSample;
  DXUT_MATCH_TYPE eSwapEffect;
  DXUT_MATCH_TYPE eDepthFormat;
  DXUT_MATCH_TYPE eStencilFormat;
  DXUT_MATCH_TYPE ePresentFlags;
  DXUT_MATCH_TYPE eRefreshRate;
  DXUT_MATCH_TYPE ePresentInterval;
};

// ---- The player's callbacks ------------------------------------------------------------------------------------
using LPDXUTCALLBACKMODIFYDEVICESETTINGS = bool (*)(DXUTDeviceSettings* settings, void* context);
using LPDXUTCALLBACKFRAMEMOVE = void (*)(double time, float elapsedTime, void* context);
using LPDXUTCALLBACKISD3D9DEVICEACCEPTABLE = bool (*)(const D3DCAPS9* caps, D3DFORMAT adapterFormat,
                                                      D3DFORMAT backBufferFormat, bool windowed, void* context);
using LPDXUTCALLBACKD3D9DEVICECREATED = HRESULT (*)(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer,
                                                    void* context);
using LPDXUTCALLBACKD3D9DEVICERESET = HRESULT (*)(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer,
                                                  void* context);
using LPDXUTCALLBACKD3D9DEVICELOST = void (*)(void* context);
using LPDXUTCALLBACKD3D9DEVICEDESTROYED = void (*)(void* context);
using LPDXUTCALLBACKD3D9FRAMERENDER = void (*)(IDirect3DDevice9* device, double time, float elapsedTime, void* context);

// ---- Initialisation, window and device -------------------------------------------------------------------------
HRESULT DXUTInit(bool parseCommandLine, bool showMsgBoxOnError);
HRESULT DXUTSetWindow(HWND focus, HWND deviceFullScreen, HWND deviceWindowed);
HWND DXUTGetHWND();
bool DXUTIsWindowed();
HRESULT DXUTDelayLoadDirect3D9();
IDirect3D9* DXUTGetD3D9Object();
IDirect3DDevice9* DXUTGetD3D9Device();
bool DXUTDoesAppSupportD3D9();
bool DXUTDoesAppSupportD3D10();

HRESULT DXUTCreateDevice(bool windowed);
HRESULT DXUTChangeDevice(DXUTDeviceSettings* newSettings, IDirect3DDevice9* deviceFromApp, void* d3d10DeviceFromApp,
                         bool forceRecreate, bool clipWindowToSingleAdapter);
DXUTDeviceSettings DXUTGetDeviceSettings();

// ---- Frame step, create, reset, cleanup ------------------------------------------------------------------------
void DXUTRender3DEnvironment();
void DXUTRender3DEnvironment9();
HRESULT DXUTCreate3DEnvironment9(IDirect3DDevice9* deviceFromApp);
HRESULT DXUTReset3DEnvironment9();
void DXUTCleanup3DEnvironment(bool releaseSettings);
void DXUTCleanup3DEnvironment9(bool releaseSettings);
HRESULT DXUTToggleFullScreen();
void DXUTUpdateBackBufferDesc();
HMONITOR DXUTGetMonitorFromAdapter(DXUTDeviceSettings* settings);

// ---- Services ----------------------------------------------------------------------------------------------------
void DXUTAllowShortcutKeys(bool allow);
LRESULT LowLevelKeyboardProc(int code, WPARAM wParam, LPARAM lParam);
void DXUTHandleTimers();
void DXUTPause(bool pauseTime, bool pauseRendering);
void DXUTSetupCursor();
HRESULT DXUTSetD3D9DeviceCursor(IDirect3DDevice9* device, HCURSOR cursor);
void DXUTDisplayErrorMessage(HRESULT hr);
void DXUTShutdown();
bool DXUTEnsureD3D9APIs();
BOOL DXUTGetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
// The stand-in handle of the primary monitor when the monitor functions cannot be found.
inline HMONITOR const DXUT_MONITOR_PRIMARY = reinterpret_cast<HMONITOR>(static_cast<ULONG_PTR>(0x12340042));

// ---- Device-settings matching ----------------------------------------------------------------------------------
class CD3D9EnumDeviceSettingsCombo;
HRESULT DXUTFindValidDeviceSettings(DXUTDeviceSettings* out, DXUTDeviceSettings* in, DXUTMatchOptions* options);
void DXUTBuildOptimalD3D9DeviceSettings(DXUTD3D9DeviceSettings* optimal, DXUTD3D9DeviceSettings* in,
                                        DXUTMatchOptions* options);
bool DXUTDoesD3D9DeviceComboMatchPreserveOptions(CD3D9EnumDeviceSettingsCombo* combo, DXUTD3D9DeviceSettings* in,
                                                 DXUTMatchOptions* options);
float DXUTRankD3D9DeviceCombo(CD3D9EnumDeviceSettingsCombo* combo, DXUTD3D9DeviceSettings* optimal,
                              D3DDISPLAYMODE* adapterDesktopMode);
void DXUTBuildValidD3D9DeviceSettings(DXUTD3D9DeviceSettings* valid, CD3D9EnumDeviceSettingsCombo* best,
                                      DXUTD3D9DeviceSettings* in, DXUTMatchOptions* options);
UINT DXUTGetD3D9ColorChannelBits(D3DFORMAT format);
UINT DXUTGetDepthBits(D3DFORMAT format);
UINT DXUTGetStencilBits(D3DFORMAT format);
