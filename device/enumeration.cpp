// Direct3D 9 enumeration: adapters, display modes, device types and device combinations, in the order the
// settings matching meets them.
#include "device/enumeration.h"

#include <cstdlib>
#include <mutex>

#include "device/dxut_state.h"

namespace {

const D3DFORMAT kDisplayModeFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10};
const D3DDEVTYPE kDeviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};
const D3DFORMAT kBackBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                        D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};

CD3D9Enumeration* g_enumeration = nullptr;
std::mutex g_enumerationMutex;

}  // namespace

CD3D9EnumDeviceInfo::~CD3D9EnumDeviceInfo() {
  for (int i = 0; i < deviceSettingsComboList.GetSize(); ++i) delete deviceSettingsComboList[i];
  deviceSettingsComboList.RemoveAll();
}

CD3D9EnumAdapterInfo::~CD3D9EnumAdapterInfo() {
  for (int i = 0; i < deviceInfoList.GetSize(); ++i) delete deviceInfoList[i];
  deviceInfoList.RemoveAll();
}

CD3D9Enumeration::CD3D9Enumeration() {
  for (D3DFORMAT f : {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32})
    m_DepthStencilPossibleList.Add(f);
  m_MultiSampleTypeList.Add(D3DMULTISAMPLE_NONE);
  m_MultiSampleTypeList.Add(D3DMULTISAMPLE_NONMASKABLE);
  for (DWORD samples = 2; samples <= 16; ++samples)
    m_MultiSampleTypeList.Add(static_cast<D3DMULTISAMPLE_TYPE>(samples));
  for (UINT interval : {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE,
                        D3DPRESENT_INTERVAL_TWO, D3DPRESENT_INTERVAL_THREE, D3DPRESENT_INTERVAL_FOUR})
    m_PresentIntervalList.Add(interval);
}

CD3D9Enumeration::~CD3D9Enumeration() { ClearAdapterInfoList(); }

void CD3D9Enumeration::ClearAdapterInfoList() {
  for (int i = 0; i < m_AdapterInfoList.GetSize(); ++i) delete m_AdapterInfoList[i];
  m_AdapterInfoList.RemoveAll();
}

CD3D9EnumAdapterInfo* CD3D9Enumeration::GetAdapterInfo(UINT adapterOrdinal) {
  for (int i = 0; i < m_AdapterInfoList.GetSize(); ++i)
    if (m_AdapterInfoList[i]->AdapterOrdinal == adapterOrdinal) return m_AdapterInfoList[i];
  return nullptr;
}

CD3D9EnumDeviceInfo* CD3D9Enumeration::GetDeviceInfo(UINT adapterOrdinal, D3DDEVTYPE deviceType) {
  CD3D9EnumAdapterInfo* adapter = GetAdapterInfo(adapterOrdinal);
  if (!adapter) return nullptr;
  for (int i = 0; i < adapter->deviceInfoList.GetSize(); ++i)
    if (adapter->deviceInfoList[i]->DeviceType == deviceType) return adapter->deviceInfoList[i];
  return nullptr;
}

int SortModesCallback(const void* a, const void* b) {
  auto* l = static_cast<const D3DDISPLAYMODE*>(a);
  auto* r = static_cast<const D3DDISPLAYMODE*>(b);
  if (l->Width != r->Width) return l->Width > r->Width ? 1 : -1;
  if (l->Height != r->Height) return l->Height > r->Height ? 1 : -1;
  auto lf = static_cast<INT>(l->Format), rf = static_cast<INT>(r->Format);
  if (lf != rf) return lf > rf ? 1 : -1;
  if (l->RefreshRate != r->RefreshRate) return l->RefreshRate > r->RefreshRate ? 1 : -1;
  return 0;
}

HRESULT CD3D9Enumeration::Enumerate(LPDXUTCALLBACKISD3D9DEVICEACCEPTABLE isAcceptable, void* context) {
  DXUTDelayLoadDirect3D9();
  IDirect3D9* d3d = DXUTGetD3D9Object();
  if (!d3d) {
    DXUTDelayLoadDirect3D9();
    d3d = DXUTGetD3D9Object();
    if (!d3d) return DXUTERR_NODIRECT3D;
  }
  m_bHasEnumerated = true;
  m_pD3D = d3d;
  m_IsD3D9DeviceAcceptableFunc = isAcceptable;
  m_pIsD3D9DeviceAcceptableFuncUserContext = context;
  ClearAdapterInfoList();

  CGrowableArray<D3DFORMAT> adapterFormats;
  UINT adapterCount = m_pD3D->GetAdapterCount();
  for (UINT ordinal = 0; ordinal < adapterCount; ++ordinal) {
    auto* adapter = new CD3D9EnumAdapterInfo();
    adapter->AdapterOrdinal = ordinal;

    adapterFormats.RemoveAll();
    for (D3DFORMAT format : kDisplayModeFormats) {
      UINT modeCount = m_pD3D->GetAdapterModeCount(ordinal, format);
      for (UINT mode = 0; mode < modeCount; ++mode) {
        D3DDISPLAYMODE dm{};
        if (FAILED(m_pD3D->EnumAdapterModes(ordinal, format, mode, &dm))) continue;
        if (dm.Width < m_nMinWidth || dm.Height < m_nMinHeight || dm.Width > m_nMaxWidth || dm.Height > m_nMaxHeight ||
            dm.RefreshRate < m_nRefreshMin || dm.RefreshRate > m_nRefreshMax)
          continue;
        adapter->displayModeList.Add(dm);
        if (!adapterFormats.Contains(dm.Format)) adapterFormats.Add(dm.Format);
      }
    }
    D3DDISPLAYMODE desktop{};
    m_pD3D->GetAdapterDisplayMode(ordinal, &desktop);
    if (!adapterFormats.Contains(desktop.Format)) adapterFormats.Add(desktop.Format);

    if (adapter->displayModeList.GetSize() > 1)
      std::qsort(adapter->displayModeList.GetData(), static_cast<size_t>(adapter->displayModeList.GetSize()),
                 sizeof(D3DDISPLAYMODE), SortModesCallback);

    EnumerateDevices(adapter, &adapterFormats);

    if (adapter->deviceInfoList.GetSize() > 0) {
      HRESULT hr = m_AdapterInfoList.Add(adapter);
      if (FAILED(hr)) {
        delete adapter;
        return hr;
      }
    } else {
      delete adapter;
    }
  }
  return S_OK;
}

HRESULT CD3D9Enumeration::EnumerateDevices(CD3D9EnumAdapterInfo* adapter, CGrowableArray<D3DFORMAT>* adapterFormats) {
  for (D3DDEVTYPE type : kDeviceTypes) {
    auto* device = new CD3D9EnumDeviceInfo();
    device->AdapterOrdinal = adapter->AdapterOrdinal;
    device->DeviceType = type;
    if (FAILED(m_pD3D->GetDeviceCaps(adapter->AdapterOrdinal, type, &device->Caps))) {
      delete device;
      continue;
    }
    if (type != D3DDEVTYPE_HAL) {
      // Prove that a device of this type can be made at all (the desktop mode of adapter 0, as designed).
      D3DDISPLAYMODE mode{};
      m_pD3D->GetAdapterDisplayMode(0, &mode);
      D3DPRESENT_PARAMETERS pp{};
      pp.BackBufferWidth = 1;
      pp.BackBufferHeight = 1;
      pp.BackBufferFormat = mode.Format;
      pp.BackBufferCount = 1;
      pp.SwapEffect = D3DSWAPEFFECT_COPY;
      pp.Windowed = TRUE;
      pp.hDeviceWindow = GetDXUTState().GetHWNDFocus();
      IDirect3DDevice9* test = nullptr;
      HRESULT hr = m_pD3D->CreateDevice(adapter->AdapterOrdinal, type, GetDXUTState().GetHWNDFocus(),
                                        D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &pp, &test);
      if (FAILED(hr) || !test) {
        delete device;
        continue;
      }
      test->Release();
    }
    EnumerateDeviceCombos(adapter, device, adapterFormats);
    if (device->deviceSettingsComboList.GetSize() > 0)
      adapter->deviceInfoList.Add(device);
    else
      delete device;
  }
  return S_OK;
}

HRESULT CD3D9Enumeration::EnumerateDeviceCombos(CD3D9EnumAdapterInfo* adapter, CD3D9EnumDeviceInfo* device,
                                                CGrowableArray<D3DFORMAT>* adapterFormats) {
  for (int f = 0; f < adapterFormats->GetSize(); ++f) {
    D3DFORMAT adapterFormat = (*adapterFormats)[f];
    for (D3DFORMAT backBufferFormat : kBackBufferFormats) {
      for (BOOL windowed = 0; windowed < 2; ++windowed) {
        if (!windowed && adapter->displayModeList.GetSize() == 0) continue;
        if (FAILED(m_pD3D->CheckDeviceType(adapter->AdapterOrdinal, device->DeviceType, adapterFormat, backBufferFormat,
                                           windowed)))
          continue;
        if (m_bRequirePostPixelShaderBlending &&
            FAILED(m_pD3D->CheckDeviceFormat(adapter->AdapterOrdinal, device->DeviceType, adapterFormat,
                                             D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE,
                                             backBufferFormat)))
          continue;
        if (m_IsD3D9DeviceAcceptableFunc &&
            !m_IsD3D9DeviceAcceptableFunc(&device->Caps, adapterFormat, backBufferFormat, windowed != 0,
                                          m_pIsD3D9DeviceAcceptableFuncUserContext))
          continue;

        auto* combo = new CD3D9EnumDeviceSettingsCombo();
        combo->AdapterOrdinal = adapter->AdapterOrdinal;
        combo->DeviceType = device->DeviceType;
        combo->AdapterFormat = adapterFormat;
        combo->BackBufferFormat = backBufferFormat;
        combo->Windowed = windowed;
        BuildDepthStencilFormatList(combo);
        BuildMultiSampleTypeList(combo);
        if (combo->multiSampleTypeList.GetSize() == 0) {
          delete combo;
          continue;
        }
        BuildPresentIntervalList(device, combo);
        combo->pAdapterInfo = adapter;
        combo->pDeviceInfo = device;
        if (FAILED(device->deviceSettingsComboList.Add(combo))) delete combo;
      }
    }
  }
  return S_OK;
}

void CD3D9Enumeration::BuildDepthStencilFormatList(CD3D9EnumDeviceSettingsCombo* combo) {
  for (int i = 0; i < m_DepthStencilPossibleList.GetSize(); ++i) {
    D3DFORMAT ds = m_DepthStencilPossibleList[i];
    if (SUCCEEDED(m_pD3D->CheckDeviceFormat(combo->AdapterOrdinal, combo->DeviceType, combo->AdapterFormat,
                                            D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, ds)) &&
        SUCCEEDED(m_pD3D->CheckDepthStencilMatch(combo->AdapterOrdinal, combo->DeviceType, combo->AdapterFormat,
                                                 combo->BackBufferFormat, ds)))
      combo->depthStencilFormatList.Add(ds);
  }
}

void CD3D9Enumeration::BuildMultiSampleTypeList(CD3D9EnumDeviceSettingsCombo* combo) {
  for (int i = 0; i < m_MultiSampleTypeList.GetSize(); ++i) {
    D3DMULTISAMPLE_TYPE type = m_MultiSampleTypeList[i];
    DWORD quality = 0;
    if (SUCCEEDED(m_pD3D->CheckDeviceMultiSampleType(combo->AdapterOrdinal, combo->DeviceType, combo->BackBufferFormat,
                                                     combo->Windowed, type, &quality))) {
      combo->multiSampleTypeList.Add(type);
      if (quality > m_nMultisampleQualityMax + 1) quality = m_nMultisampleQualityMax + 1;
      combo->multiSampleQualityList.Add(quality);
    }
  }
}

void CD3D9Enumeration::BuildPresentIntervalList(CD3D9EnumDeviceInfo* device, CD3D9EnumDeviceSettingsCombo* combo) {
  for (int i = 0; i < m_PresentIntervalList.GetSize(); ++i) {
    UINT interval = m_PresentIntervalList[i];
    if (combo->Windowed && (interval == D3DPRESENT_INTERVAL_TWO || interval == D3DPRESENT_INTERVAL_THREE ||
                            interval == D3DPRESENT_INTERVAL_FOUR))
      continue;
    if (interval == D3DPRESENT_INTERVAL_DEFAULT || (device->Caps.PresentationIntervals & interval))
      combo->presentIntervalList.Add(interval);
  }
}

CD3D9Enumeration* DXUTGetD3D9Enumeration() {
  {
    std::lock_guard guard(g_enumerationMutex);
    if (!g_enumeration) g_enumeration = new CD3D9Enumeration();
  }
  if (!g_enumeration->HasEnumerated()) {
    DXUTState& s = GetDXUTState();
    g_enumeration->Enumerate(s.GetIsD3D9DeviceAcceptableFunc(), s.GetIsD3D9DeviceAcceptableFuncUserContext());
  }
  return g_enumeration;
}

void DXUTDestroyD3D9Enumeration() {
  std::lock_guard guard(g_enumerationMutex);
  delete g_enumeration;
  g_enumeration = nullptr;
}
