// A scripted IDirect3D9 for the enumeration and matching tests: adapters, modes, capabilities and check answers
// come from plain tables, and every Direct3D 9 call the framework makes goes to it (through "d3d9.dll").
#pragma once

#include <functional>
#include <set>
#include <vector>

#include "device/dxut.h"

struct ScriptedAdapter {
  std::vector<D3DDISPLAYMODE> modes;
  D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
};

class ScriptedD3D9 : public IDirect3D9 {
 public:
  std::vector<ScriptedAdapter> adapters{ScriptedAdapter{}};
  std::set<D3DDEVTYPE> deviceTypes{D3DDEVTYPE_HAL};
  DWORD devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  DWORD presentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  std::set<D3DFORMAT> backBuffers{D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
  std::set<D3DFORMAT> depthStencils{D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
  std::vector<std::pair<D3DMULTISAMPLE_TYPE, DWORD>> multiSamples{{D3DMULTISAMPLE_NONE, 1}};
  HRESULT testDeviceResult = D3DERR_NOTAVAILABLE;

  struct CreateCall {
    UINT adapter;
    D3DDEVTYPE type;
    DWORD flags;
    D3DPRESENT_PARAMETERS pp;
  };
  std::vector<CreateCall> creates;
  ULONG refs = 1;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  UINT GetAdapterCount() override { return static_cast<UINT>(adapters.size()); }
  HRESULT GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER9*) override { return E_NOTIMPL; }
  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
    UINT n = 0;
    for (auto& m : adapters.at(adapter).modes) n += m.Format == format;
    return n;
  }
  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* out) override {
    for (auto& m : adapters.at(adapter).modes)
      if (m.Format == format && index-- == 0) return *out = m, S_OK;
    return D3DERR_INVALIDCALL;
  }
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override {
    if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
    *out = adapters[adapter].desktop;
    return S_OK;
  }
  HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT bb, BOOL) override {
    return backBuffers.count(bb) ? S_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE, D3DFORMAT f) override {
    if (usage == D3DUSAGE_DEPTHSTENCIL) return depthStencils.count(f) ? S_OK : D3DERR_NOTAVAILABLE;
    return S_OK;
  }
  HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE type,
                                     DWORD* quality) override {
    for (auto& [t, q] : multiSamples)
      if (t == type) return *quality = q, S_OK;
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override { return S_OK; }
  HRESULT CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override { return S_OK; }
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
    if (adapter >= adapters.size() || !deviceTypes.count(type)) return D3DERR_NOTAVAILABLE;
    *caps = D3DCAPS9{};
    caps->DeviceType = type;
    caps->AdapterOrdinal = adapter;
    caps->DevCaps = devCaps;
    caps->PresentationIntervals = presentationIntervals;
    return S_OK;
  }
  HMONITOR GetAdapterMonitor(UINT adapter) override {
    return reinterpret_cast<HMONITOR>(static_cast<ULONG_PTR>(adapter + 1));
  }
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD flags, D3DPRESENT_PARAMETERS* pp,
                       IDirect3DDevice9** device) override {
    creates.push_back({adapter, type, flags, *pp});
    *device = nullptr;
    return testDeviceResult;
  }
};

// Makes the framework's next Direct3DCreate9 answer with `d3d` (nullptr: the real one). The framework state and
// enumeration are dropped so that the next use starts afresh.
void UseD3D9(IDirect3D9* d3d);
// Makes the framework's next Direct3DCreate9 fail, as a machine without Direct3D 9 would.
void UseNoD3D9();
