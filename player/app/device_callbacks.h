// The player's device callbacks, the set-up that registers them and creates the device, and the per-frame work.
#pragma once

#include "device/dxut.h"

bool SetupDeviceAndMedia(HWND window, bool windowed);
// Releases the built-in texture cache that SetupDeviceAndMedia made, before its device goes.
void ReleaseBuiltinCache();

bool OnModifyDeviceSettings(DXUTDeviceSettings* settings, void* context);
void OnFrameMove(double time, float elapsedTime, void* context);
bool OnIsD3D9DeviceAcceptable(const D3DCAPS9* caps, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                              bool windowed, void* context);
HRESULT OnD3D9DeviceCreated(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer, void* context);
HRESULT OnD3D9DeviceReset(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer, void* context);
void OnD3D9DeviceLost(void* context);
void OnD3D9FrameRender(IDirect3DDevice9* device, double time, float elapsedTime, void* context);

void AdvanceFrame(double time);
HRESULT ResetDeviceBody();
