// Device-settings matching: the framework's ideal settings for a request, the keep-filter, the weighted ranking
// of every enumerated combination (earliest wins ties) and the completion of the best one into valid settings.
#include <cmath>
#include <cstdlib>

#include "device/dxut_state.h"
#include "device/enumeration.h"

UINT DXUTGetD3D9ColorChannelBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8: return 8;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return 5;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: return 4;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2: return 2;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10: return 10;
    case D3DFMT_A16B16G16R16: return 16;
    default: return 0;
  }
}

UINT DXUTGetDepthBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D32:
    case D3DFMT_D32F_LOCKABLE: return 32;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D24FS8: return 24;
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D16: return 16;
    case D3DFMT_D15S1: return 15;
    default: return 0;
  }
}

UINT DXUTGetStencilBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D24S8:
    case D3DFMT_D24FS8: return 8;
    case D3DFMT_D24X4S4: return 4;
    case D3DFMT_D15S1: return 1;
    default: return 0;
  }
}

namespace {

DXUTMatchOptions IgnoreAll() { return DXUTMatchOptions{}; }

D3DDISPLAYMODE DesktopMode(UINT adapter) {
  D3DDISPLAYMODE mode{};
  if (IDirect3D9* d3d = DXUTGetD3D9Object()) d3d->GetAdapterDisplayMode(adapter, &mode);
  return mode;
}

bool HasHardwareTnL(const CD3D9EnumDeviceSettingsCombo* combo) {
  return (combo->pDeviceInfo->Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
}

float FormatCloseness(D3DFORMAT a, D3DFORMAT b) {
  if (a == b) return 1.0f;
  int diff =
      std::abs(static_cast<int>(DXUTGetD3D9ColorChannelBits(a)) - static_cast<int>(DXUTGetD3D9ColorChannelBits(b)));
  float scale = 0.9f - 0.2f * static_cast<float>(diff);
  return scale > 0.0f ? scale : 0.0f;
}

bool AdapterHasMode(const CD3D9EnumDeviceSettingsCombo* combo, UINT width, UINT height) {
  auto& modes = combo->pAdapterInfo->displayModeList;
  for (int i = 0; i < modes.GetSize(); ++i)
    if (modes[i].Format == combo->AdapterFormat && modes[i].Width == width && modes[i].Height == height) return true;
  return false;
}

bool AdapterHasRefresh(const CD3D9EnumDeviceSettingsCombo* combo, UINT refresh) {
  auto& modes = combo->pAdapterInfo->displayModeList;
  for (int i = 0; i < modes.GetSize(); ++i)
    if (modes[i].Format == combo->AdapterFormat && modes[i].RefreshRate == refresh) return true;
  return false;
}

}  // namespace

void DXUTBuildOptimalD3D9DeviceSettings(DXUTD3D9DeviceSettings* optimal, DXUTD3D9DeviceSettings* in,
                                        DXUTMatchOptions* options) {
  *optimal = DXUTD3D9DeviceSettings{};
  DXUTD3D9DeviceSettings request = in ? *in : DXUTD3D9DeviceSettings{};
  D3DDISPLAYMODE desktop{};
  bool haveDesktop = false;
  auto desktopMode = [&]() -> const D3DDISPLAYMODE& {
    if (!haveDesktop) desktop = DesktopMode(optimal->AdapterOrdinal), haveDesktop = true;
    return desktop;
  };

  optimal->AdapterOrdinal = options->eAdapterOrdinal == DXUTMT_IGNORE_INPUT ? 0 : request.AdapterOrdinal;
  optimal->DeviceType = options->eDeviceType == DXUTMT_IGNORE_INPUT ? D3DDEVTYPE_HAL : request.DeviceType;
  optimal->pp.Windowed = options->eWindowed == DXUTMT_IGNORE_INPUT ? TRUE : request.pp.Windowed;

  if (options->eAdapterFormat == DXUTMT_IGNORE_INPUT) {
    optimal->AdapterFormat = desktopMode().Format;
    if (!optimal->pp.Windowed && DXUTGetD3D9ColorChannelBits(optimal->AdapterFormat) < 8)
      optimal->AdapterFormat = D3DFMT_X8R8G8B8;
  } else {
    optimal->AdapterFormat = request.AdapterFormat;
  }

  optimal->BehaviorFlags =
      options->eVertexProcessing == DXUTMT_IGNORE_INPUT ? D3DCREATE_HARDWARE_VERTEXPROCESSING : request.BehaviorFlags;

  if (options->eResolution == DXUTMT_IGNORE_INPUT) {
    if (optimal->pp.Windowed) {
      optimal->pp.BackBufferWidth = 640;
      optimal->pp.BackBufferHeight = 480;
    } else {
      optimal->pp.BackBufferWidth = desktopMode().Width;
      optimal->pp.BackBufferHeight = desktopMode().Height;
    }
  } else {
    optimal->pp.BackBufferWidth = request.pp.BackBufferWidth;
    optimal->pp.BackBufferHeight = request.pp.BackBufferHeight;
  }

  optimal->pp.BackBufferFormat =
      options->eBackBufferFormat == DXUTMT_IGNORE_INPUT ? optimal->AdapterFormat : request.pp.BackBufferFormat;
  optimal->pp.BackBufferCount = options->eBackBufferCount == DXUTMT_IGNORE_INPUT ? 1 : request.pp.BackBufferCount;

  if (options->eMultiSample == DXUTMT_IGNORE_INPUT) {
    optimal->pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    optimal->pp.MultiSampleQuality = 0;
  } else {
    optimal->pp.MultiSampleType = request.pp.MultiSampleType;
    optimal->pp.MultiSampleQuality = request.pp.MultiSampleQuality;
  }

  optimal->pp.SwapEffect = options->eSwapEffect == DXUTMT_IGNORE_INPUT ? D3DSWAPEFFECT_DISCARD : request.pp.SwapEffect;

  if (options->eDepthFormat == DXUTMT_IGNORE_INPUT && options->eStencilFormat == DXUTMT_IGNORE_INPUT) {
    optimal->pp.AutoDepthStencilFormat =
        DXUTGetD3D9ColorChannelBits(optimal->pp.BackBufferFormat) >= 8 ? D3DFMT_D32 : D3DFMT_D16;
  } else {
    optimal->pp.AutoDepthStencilFormat = request.pp.AutoDepthStencilFormat;
  }

  optimal->pp.Flags =
      options->ePresentFlags == DXUTMT_IGNORE_INPUT ? D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL : request.pp.Flags;
  optimal->pp.FullScreen_RefreshRateInHz =
      options->eRefreshRate == DXUTMT_IGNORE_INPUT ? 0 : request.pp.FullScreen_RefreshRateInHz;
  optimal->pp.PresentationInterval =
      options->ePresentInterval == DXUTMT_IGNORE_INPUT ? D3DPRESENT_INTERVAL_DEFAULT : request.pp.PresentationInterval;
}

bool DXUTDoesD3D9DeviceComboMatchPreserveOptions(CD3D9EnumDeviceSettingsCombo* combo, DXUTD3D9DeviceSettings* in,
                                                 DXUTMatchOptions* options) {
  DXUTD3D9DeviceSettings r = in ? *in : DXUTD3D9DeviceSettings{};
  const DXUT_MATCH_TYPE keep = DXUTMT_PRESERVE_INPUT;
  if (options->eAdapterOrdinal == keep && combo->AdapterOrdinal != r.AdapterOrdinal) return false;
  if (options->eDeviceType == keep && combo->DeviceType != r.DeviceType) return false;
  if (options->eWindowed == keep && combo->Windowed != r.pp.Windowed) return false;
  if (options->eAdapterFormat == keep && combo->AdapterFormat != r.AdapterFormat) return false;
  if (options->eVertexProcessing == keep && (r.BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) &&
      !HasHardwareTnL(combo))
    return false;
  if (options->eResolution == keep && !AdapterHasMode(combo, r.pp.BackBufferWidth, r.pp.BackBufferHeight)) return false;
  if (options->eBackBufferFormat == keep && combo->BackBufferFormat != r.pp.BackBufferFormat) return false;
  if (options->eMultiSample == keep) {
    bool found = false;
    for (int i = 0; i < combo->multiSampleTypeList.GetSize() && !found; ++i)
      found = combo->multiSampleTypeList[i] == r.pp.MultiSampleType &&
              combo->multiSampleQualityList[i] > r.pp.MultiSampleQuality;
    if (!found) return false;
  }
  D3DFORMAT ds = r.pp.AutoDepthStencilFormat;
  if (ds != D3DFMT_UNKNOWN) {
    auto& list = combo->depthStencilFormatList;
    if (options->eDepthFormat == keep && options->eStencilFormat == keep && !list.Contains(ds)) return false;
    if (options->eDepthFormat == keep) {
      bool found = false;
      for (int i = 0; i < list.GetSize() && !found; ++i) found = DXUTGetDepthBits(list[i]) == DXUTGetDepthBits(ds);
      if (!found) return false;
    }
    if (options->eStencilFormat == keep) {
      bool found = false;
      for (int i = 0; i < list.GetSize() && !found; ++i) found = DXUTGetStencilBits(list[i]) == DXUTGetStencilBits(ds);
      if (!found) return false;
    }
  }
  if (options->eRefreshRate == keep && !AdapterHasRefresh(combo, r.pp.FullScreen_RefreshRateInHz)) return false;
  if (options->ePresentInterval == keep && !combo->presentIntervalList.Contains(r.pp.PresentationInterval))
    return false;
  return true;
}

float DXUTRankD3D9DeviceCombo(CD3D9EnumDeviceSettingsCombo* combo, DXUTD3D9DeviceSettings* optimal,
                              D3DDISPLAYMODE* desktop) {
  float rank = 0.0f;
  if (combo->AdapterOrdinal == optimal->AdapterOrdinal) rank += 1000.0f;
  if (combo->DeviceType == optimal->DeviceType) rank += 100.0f;
  if (combo->DeviceType == D3DDEVTYPE_HAL) rank += 0.1f;
  if (combo->Windowed == optimal->pp.Windowed) rank += 10.0f;

  rank += FormatCloseness(combo->AdapterFormat, optimal->AdapterFormat);
  if (!combo->Windowed) {
    bool desktop8 = DXUTGetD3D9ColorChannelBits(desktop->Format) >= 8;
    if ((desktop8 && combo->AdapterFormat == desktop->Format) || (!desktop8 && combo->AdapterFormat == D3DFMT_X8R8G8B8))
      rank += 0.1f;
  }

  bool hwTnL = HasHardwareTnL(combo);
  if ((optimal->BehaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) && hwTnL)
    rank += 1.0f;
  if (hwTnL) rank += 0.1f;

  if (AdapterHasMode(combo, optimal->pp.BackBufferWidth, optimal->pp.BackBufferHeight)) rank += 1.0f;

  rank += FormatCloseness(combo->BackBufferFormat, optimal->pp.BackBufferFormat);
  if (combo->BackBufferFormat == combo->AdapterFormat) rank += 0.1f;

  for (int i = 0; i < combo->multiSampleTypeList.GetSize(); ++i) {
    if (combo->multiSampleTypeList[i] == optimal->pp.MultiSampleType &&
        combo->multiSampleQualityList[i] > optimal->pp.MultiSampleQuality) {
      rank += 1.0f;
      break;
    }
  }
  if (combo->depthStencilFormatList.Contains(optimal->pp.AutoDepthStencilFormat)) rank += 1.0f;
  if (AdapterHasRefresh(combo, optimal->pp.FullScreen_RefreshRateInHz)) rank += 1.0f;
  if (combo->presentIntervalList.Contains(optimal->pp.PresentationInterval)) rank += 1.0f;
  return rank;
}

void DXUTBuildValidD3D9DeviceSettings(DXUTD3D9DeviceSettings* valid, CD3D9EnumDeviceSettingsCombo* best,
                                      DXUTD3D9DeviceSettings* in, DXUTMatchOptions* options) {
  D3DDISPLAYMODE desktop = DesktopMode(best->AdapterOrdinal);
  DXUTD3D9DeviceSettings r = in ? *in : DXUTD3D9DeviceSettings{};
  const bool haveRequest = in != nullptr;
  DXUTD3D9DeviceSettings v{};
  v.AdapterOrdinal = best->AdapterOrdinal;
  v.DeviceType = best->DeviceType;
  v.AdapterFormat = best->AdapterFormat;
  v.pp.BackBufferFormat = best->BackBufferFormat;
  v.pp.Windowed = best->Windowed;
  const bool hwTnL = HasHardwareTnL(best);

  // Behaviour flags.
  const DWORD vpBits =
      D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  if (options->eVertexProcessing == DXUTMT_PRESERVE_INPUT) {
    v.BehaviorFlags = r.BehaviorFlags;
  } else if (options->eVertexProcessing == DXUTMT_IGNORE_INPUT) {
    v.BehaviorFlags = hwTnL ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  } else {
    v.BehaviorFlags = r.BehaviorFlags;
    if (!hwTnL && (v.BehaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING))) {
      v.BehaviorFlags &= ~(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
      v.BehaviorFlags |= D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    }
    if (!(v.BehaviorFlags & vpBits))
      v.BehaviorFlags |= hwTnL ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  }

  // Resolution.
  if (options->eResolution == DXUTMT_PRESERVE_INPUT) {
    v.pp.BackBufferWidth = r.pp.BackBufferWidth;
    v.pp.BackBufferHeight = r.pp.BackBufferHeight;
  } else {
    UINT wantW, wantH;
    if (options->eResolution == DXUTMT_CLOSEST_TO_INPUT && haveRequest) {
      wantW = r.pp.BackBufferWidth;
      wantH = r.pp.BackBufferHeight;
    } else if (best->Windowed) {
      wantW = 640;
      wantH = 480;
    } else {
      wantW = desktop.Width;
      wantH = desktop.Height;
    }
    if (best->Windowed) {
      v.pp.BackBufferWidth = wantW;
      v.pp.BackBufferHeight = wantH;
    } else {
      int bestDistance = 100000;
      const D3DDISPLAYMODE* bestMode = nullptr;
      auto& modes = best->pAdapterInfo->displayModeList;
      for (int i = 0; i < modes.GetSize(); ++i) {
        if (modes[i].Format != best->AdapterFormat) continue;
        int distance = std::abs(static_cast<int>(modes[i].Width) - static_cast<int>(wantW)) +
                       std::abs(static_cast<int>(modes[i].Height) - static_cast<int>(wantH));
        if (distance < bestDistance) {
          bestDistance = distance;
          bestMode = &modes[i];
          if (distance == 0) break;
        }
      }
      v.pp.BackBufferWidth = bestMode ? bestMode->Width : wantW;
      v.pp.BackBufferHeight = bestMode ? bestMode->Height : wantH;
    }
  }

  // Back-buffer count.
  if (options->eBackBufferCount == DXUTMT_PRESERVE_INPUT)
    v.pp.BackBufferCount = r.pp.BackBufferCount;
  else if (options->eBackBufferCount == DXUTMT_IGNORE_INPUT)
    v.pp.BackBufferCount = 1;
  else
    v.pp.BackBufferCount = r.pp.BackBufferCount == 0 ? 1 : (r.pp.BackBufferCount > 3 ? 3 : r.pp.BackBufferCount);

  // Multisampling: only with a discarding swap effect.
  if (haveRequest && r.pp.SwapEffect != D3DSWAPEFFECT_DISCARD) {
    v.pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    v.pp.MultiSampleQuality = 0;
  } else if (options->eMultiSample == DXUTMT_PRESERVE_INPUT) {
    v.pp.MultiSampleType = r.pp.MultiSampleType;
    v.pp.MultiSampleQuality = r.pp.MultiSampleQuality;
  } else if (options->eMultiSample == DXUTMT_IGNORE_INPUT) {
    v.pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    v.pp.MultiSampleQuality = 0;
  } else {
    D3DMULTISAMPLE_TYPE bestType = D3DMULTISAMPLE_NONE;
    DWORD bestQuality = 0;
    auto distance = [&](D3DMULTISAMPLE_TYPE t) {
      return std::abs(static_cast<int>(t) - static_cast<int>(r.pp.MultiSampleType));
    };
    for (int i = 0; i < best->multiSampleTypeList.GetSize(); ++i) {
      D3DMULTISAMPLE_TYPE type = best->multiSampleTypeList[i];
      if (distance(type) < distance(bestType)) {
        bestType = type;
        DWORD levels = best->multiSampleQualityList[i];
        DWORD top = levels - 1;  // unsigned, as designed: a count of 0 never comes from the enumeration
        bestQuality = top < r.pp.MultiSampleQuality ? top : r.pp.MultiSampleQuality;
      }
    }
    v.pp.MultiSampleType = bestType;
    v.pp.MultiSampleQuality = bestQuality;
  }

  // Swap effect.
  if (options->eSwapEffect == DXUTMT_PRESERVE_INPUT)
    v.pp.SwapEffect = r.pp.SwapEffect;
  else if (options->eSwapEffect == DXUTMT_IGNORE_INPUT)
    v.pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  else
    v.pp.SwapEffect = (r.pp.SwapEffect == D3DSWAPEFFECT_DISCARD || r.pp.SwapEffect == D3DSWAPEFFECT_FLIP ||
                       r.pp.SwapEffect == D3DSWAPEFFECT_COPY)
                          ? r.pp.SwapEffect
                          : D3DSWAPEFFECT_DISCARD;

  // Depth-stencil: the smallest ranking number below 100000, the earliest on ties.
  {
    D3DFORMAT want = r.pp.AutoDepthStencilFormat;
    const int wantDepth = static_cast<int>(DXUTGetDepthBits(want)),
              wantStencil = static_cast<int>(DXUTGetStencilBits(want));
    const int colourBits = static_cast<int>(DXUTGetD3D9ColorChannelBits(best->BackBufferFormat));
    int bestRanking = 100000;
    D3DFORMAT chosen = D3DFMT_UNKNOWN;
    auto& list = best->depthStencilFormatList;
    for (int i = 0; i < list.GetSize(); ++i) {
      int depth = static_cast<int>(DXUTGetDepthBits(list[i])), stencil = static_cast<int>(DXUTGetStencilBits(list[i]));
      int ranking;
      if (options->eDepthFormat == DXUTMT_PRESERVE_INPUT)
        ranking = depth == wantDepth ? 0 : 10000;
      else if (options->eDepthFormat == DXUTMT_IGNORE_INPUT)
        ranking = std::abs(depth - 4 * colourBits);
      else
        ranking = std::abs(depth - wantDepth);
      if (options->eStencilFormat == DXUTMT_PRESERVE_INPUT)
        ranking += stencil == wantStencil ? 0 : 10000;
      else if (options->eStencilFormat == DXUTMT_IGNORE_INPUT)
        ranking += stencil;
      else
        ranking += std::abs(stencil - wantStencil);
      if (ranking < bestRanking) {
        bestRanking = ranking;
        chosen = list[i];
      }
    }
    v.pp.AutoDepthStencilFormat = chosen;
    v.pp.EnableAutoDepthStencil = chosen != D3DFMT_UNKNOWN ? TRUE : FALSE;
  }

  // Present flags.
  if (options->ePresentFlags == DXUTMT_PRESERVE_INPUT)
    v.pp.Flags = r.pp.Flags;
  else if (options->ePresentFlags == DXUTMT_IGNORE_INPUT)
    v.pp.Flags = v.pp.EnableAutoDepthStencil ? D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL : 0;
  else
    v.pp.Flags = r.pp.Flags | (v.pp.EnableAutoDepthStencil ? D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL : 0);

  // Refresh rate.
  if (best->Windowed) {
    v.pp.FullScreen_RefreshRateInHz = 0;
  } else if (options->eRefreshRate == DXUTMT_PRESERVE_INPUT) {
    v.pp.FullScreen_RefreshRateInHz = r.pp.FullScreen_RefreshRateInHz;
  } else {
    UINT want =
        options->eRefreshRate == DXUTMT_CLOSEST_TO_INPUT ? r.pp.FullScreen_RefreshRateInHz : desktop.RefreshRate;
    UINT chosen = 0;
    if (want != 0) {
      int bestDistance = 100000;
      auto& modes = best->pAdapterInfo->displayModeList;
      for (int i = 0; i < modes.GetSize(); ++i) {
        if (modes[i].Format != best->AdapterFormat || modes[i].Width != v.pp.BackBufferWidth ||
            modes[i].Height != v.pp.BackBufferHeight)
          continue;
        int distance = std::abs(static_cast<int>(modes[i].RefreshRate) - static_cast<int>(want));
        if (distance < bestDistance) {
          bestDistance = distance;
          chosen = modes[i].RefreshRate;
          if (distance == 0) break;
        }
      }
    }
    v.pp.FullScreen_RefreshRateInHz = chosen;
  }

  // Presentation interval.
  if (options->ePresentInterval == DXUTMT_PRESERVE_INPUT)
    v.pp.PresentationInterval = r.pp.PresentationInterval;
  else if (options->ePresentInterval == DXUTMT_IGNORE_INPUT)
    v.pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
  else
    v.pp.PresentationInterval = best->presentIntervalList.Contains(r.pp.PresentationInterval)
                                    ? r.pp.PresentationInterval
                                    : D3DPRESENT_INTERVAL_DEFAULT;

  DXUTState& s = GetDXUTState();
  v.pp.hDeviceWindow = best->Windowed ? s.GetHWNDDeviceWindowed() : s.GetHWNDDeviceFullScreen();
  *valid = v;
}

HRESULT DXUTFindValidDeviceSettings(DXUTDeviceSettings* out, DXUTDeviceSettings* in, DXUTMatchOptions* options) {
  if (!out) return E_INVALIDARG;
  DXUTMatchOptions ignore = IgnoreAll();
  if (!options) options = &ignore;

  bool d3d9 = DXUTDoesAppSupportD3D9(), d3d10 = DXUTDoesAppSupportD3D10();
  if (!d3d9 && !d3d10) d3d9 = true;
  // Only the Direct3D 9 route exists in this system.

  CD3D9Enumeration* enumeration = DXUTGetD3D9Enumeration();
  DXUTD3D9DeviceSettings request = in ? in->d3d9 : DXUTD3D9DeviceSettings{};
  DXUTD3D9DeviceSettings* requestPtr = in ? &request : nullptr;

  DXUTD3D9DeviceSettings optimal;
  DXUTBuildOptimalD3D9DeviceSettings(&optimal, requestPtr, options);

  DXUTDelayLoadDirect3D9();
  IDirect3D9* d3d = DXUTGetD3D9Object();
  auto* adapters = enumeration->GetAdapterInfoList();
  if (!d3d || adapters->GetSize() == 0) return DXUTERR_NOCOMPATIBLEDEVICES;

  float bestRank = -1.0f;
  CD3D9EnumDeviceSettingsCombo* bestCombo = nullptr;
  for (int a = 0; a < adapters->GetSize(); ++a) {
    CD3D9EnumAdapterInfo* adapter = (*adapters)[a];
    D3DDISPLAYMODE desktop{};
    d3d->GetAdapterDisplayMode(adapter->AdapterOrdinal, &desktop);
    for (int d = 0; d < adapter->deviceInfoList.GetSize(); ++d) {
      CD3D9EnumDeviceInfo* device = adapter->deviceInfoList[d];
      for (int c = 0; c < device->deviceSettingsComboList.GetSize(); ++c) {
        CD3D9EnumDeviceSettingsCombo* combo = device->deviceSettingsComboList[c];
        if (combo->Windowed && combo->AdapterFormat != desktop.Format) continue;
        if (!DXUTDoesD3D9DeviceComboMatchPreserveOptions(combo, requestPtr, options)) continue;
        float rank = DXUTRankD3D9DeviceCombo(combo, &optimal, &desktop);
        if (rank > bestRank) {
          bestRank = rank;
          bestCombo = combo;
        }
      }
    }
  }
  if (!bestCombo) return DXUTERR_NOCOMPATIBLEDEVICES;

  DXUTD3D9DeviceSettings valid;
  DXUTBuildValidD3D9DeviceSettings(&valid, bestCombo, requestPtr, options);
  DXUTDeviceSettings result = in ? *in : DXUTDeviceSettings{};
  result.ver = DXUT_D3D9_DEVICE;
  result.d3d9 = valid;
  *out = result;
  return S_OK;
}
