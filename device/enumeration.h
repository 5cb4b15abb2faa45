// What Direct3D 9 can do on this machine, asked once: adapters with their display modes, device types with their
// capabilities, and the device combinations (adapter format, back-buffer format, windowed) that pass the device's
// checks and the player's acceptance callback. The settings matching reads this tree and nothing else.
#pragma once

#include "device/dxut.h"
#include "device/growable_array.h"

class CD3D9EnumAdapterInfo;
class CD3D9EnumDeviceInfo;

class CD3D9EnumDeviceSettingsCombo {
 public:
  UINT AdapterOrdinal = 0;
  D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
  D3DFORMAT AdapterFormat = D3DFMT_UNKNOWN;
  D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
  BOOL Windowed = FALSE;
  CGrowableArray<D3DFORMAT> depthStencilFormatList;
  CGrowableArray<D3DMULTISAMPLE_TYPE> multiSampleTypeList;
  CGrowableArray<DWORD> multiSampleQualityList;
  CGrowableArray<UINT> presentIntervalList;
  CD3D9EnumAdapterInfo* pAdapterInfo = nullptr;  // not owned
  CD3D9EnumDeviceInfo* pDeviceInfo = nullptr;    // not owned
};

class CD3D9EnumDeviceInfo {
 public:
  ~CD3D9EnumDeviceInfo();
  UINT AdapterOrdinal = 0;
  D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
  D3DCAPS9 Caps{};
  CGrowableArray<CD3D9EnumDeviceSettingsCombo*> deviceSettingsComboList;  // owned
};

class CD3D9EnumAdapterInfo {
 public:
  ~CD3D9EnumAdapterInfo();
  UINT AdapterOrdinal = 0;
  CGrowableArray<D3DDISPLAYMODE> displayModeList;       // sorted by SortModesCallback
  CGrowableArray<CD3D9EnumDeviceInfo*> deviceInfoList;  // owned
};

class CD3D9Enumeration {
 public:
  CD3D9Enumeration();
  ~CD3D9Enumeration();
  CD3D9Enumeration(const CD3D9Enumeration&) = delete;
  CD3D9Enumeration& operator=(const CD3D9Enumeration&) = delete;

  HRESULT Enumerate(LPDXUTCALLBACKISD3D9DEVICEACCEPTABLE isAcceptable = nullptr, void* context = nullptr);
  bool HasEnumerated() const { return m_bHasEnumerated; }
  CGrowableArray<CD3D9EnumAdapterInfo*>* GetAdapterInfoList() { return &m_AdapterInfoList; }
  CD3D9EnumAdapterInfo* GetAdapterInfo(UINT adapterOrdinal);
  CD3D9EnumDeviceInfo* GetDeviceInfo(UINT adapterOrdinal, D3DDEVTYPE deviceType);

  // Display-mode limits (inclusive) and the quality-level cap.
  UINT m_nMinWidth = 640, m_nMaxWidth = 0xFFFFFFFF, m_nMinHeight = 480, m_nMaxHeight = 0xFFFFFFFF;
  UINT m_nRefreshMin = 0, m_nRefreshMax = 0xFFFFFFFF;
  UINT m_nMultisampleQualityMax = 0xFFFF;
  bool m_bRequirePostPixelShaderBlending = true;
  CGrowableArray<D3DFORMAT> m_DepthStencilPossibleList;
  CGrowableArray<D3DMULTISAMPLE_TYPE> m_MultiSampleTypeList;
  CGrowableArray<UINT> m_PresentIntervalList;

 private:
  void ClearAdapterInfoList();
  HRESULT EnumerateDevices(CD3D9EnumAdapterInfo* adapter, CGrowableArray<D3DFORMAT>* adapterFormats);
  HRESULT EnumerateDeviceCombos(CD3D9EnumAdapterInfo* adapter, CD3D9EnumDeviceInfo* device,
                                CGrowableArray<D3DFORMAT>* adapterFormats);
  void BuildDepthStencilFormatList(CD3D9EnumDeviceSettingsCombo* combo);
  void BuildMultiSampleTypeList(CD3D9EnumDeviceSettingsCombo* combo);
  void BuildPresentIntervalList(CD3D9EnumDeviceInfo* device, CD3D9EnumDeviceSettingsCombo* combo);

  bool m_bHasEnumerated = false;
  IDirect3D9* m_pD3D = nullptr;  // borrowed from the framework state
  LPDXUTCALLBACKISD3D9DEVICEACCEPTABLE m_IsD3D9DeviceAcceptableFunc = nullptr;
  void* m_pIsD3D9DeviceAcceptableFuncUserContext = nullptr;
  CGrowableArray<CD3D9EnumAdapterInfo*> m_AdapterInfoList;
};

// The one enumeration; enumerates on the first call (and again while no Direct3D 9 object could be had).
CD3D9Enumeration* DXUTGetD3D9Enumeration();
// Deletes the enumeration now, as process exit does (tests start afresh with it).
void DXUTDestroyD3D9Enumeration();

int SortModesCallback(const void* a, const void* b);
