#include "platform/d3d9/direct3d.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/formats.h"
#include "platform/win/win_layer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace d3d9 {
namespace {

D3D9WindowLookup g_windowLookup = nullptr;

bool IsDisplayFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5; }
bool IsBackBufferFormat(D3DFORMAT f) {
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_UNKNOWN;
}

// The display's modes in the adapter's formats, without duplicates, as the platform lists them (ascending).
std::vector<D3DDISPLAYMODE> DisplayModes(D3DFORMAT format) {
  std::vector<D3DDISPLAYMODE> modes;
  if (!IsDisplayFormat(format)) return modes;
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
    const bool sixteen = SDL_BITSPERPIXEL(m.format) == 16;
    if ((format == D3DFMT_R5G6B5) != sixteen) continue;
    D3DDISPLAYMODE mode{static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(std::max(m.refresh_rate, 0)),
                        format};
    auto same = [&](const D3DDISPLAYMODE& o) {
      return o.Width == mode.Width && o.Height == mode.Height && o.RefreshRate == mode.RefreshRate;
    };
    if (std::none_of(modes.begin(), modes.end(), same)) modes.push_back(mode);
  }
  if (modes.empty() && format == D3DFMT_X8R8G8B8) {
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) == 0 && m.w > 0 && m.h > 0)
      modes.push_back({static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(std::max(m.refresh_rate, 0)),
                       format});
  }
  std::sort(modes.begin(), modes.end(), [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    if (a.Width != b.Width) return a.Width < b.Width;
    if (a.Height != b.Height) return a.Height < b.Height;
    return a.RefreshRate < b.RefreshRate;
  });
  return modes;
}

}  // namespace

// The window layer knows the SDL window behind each of its handles; a test may stand in its own lookup.
SDL_Window* WindowFor(HWND window) {
  if (!window) return nullptr;
  return g_windowLookup ? g_windowLookup(window) : WinGetSDLWindow(window);
}

void FillCaps(D3DCAPS9* caps) {
  std::memset(caps, 0, sizeof(*caps));
  caps->DeviceType = D3DDEVTYPE_HAL;
  caps->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  caps->CursorCaps = D3DCURSORCAPS_COLOR;
  caps->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                  D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_HWTRANSFORMANDLIGHT |
                  D3DDEVCAPS_HWRASTERIZATION;
  caps->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                            D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_BLENDOP |
                            D3DPMISCCAPS_SEPARATEALPHABLEND;
  caps->RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_SCISSORTEST;
  caps->ZCmpCaps = caps->AlphaCmpCaps = D3DPCMPCAPS_ALL;
  caps->SrcBlendCaps = caps->DestBlendCaps = D3DPBLENDCAPS_ALL;
  caps->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
  caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                      D3DPTEXTURECAPS_MIPMAP;
  caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                            D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  caps->VertexTextureFilterCaps = caps->TextureFilterCaps;  // vs_3_0 samples vertex samplers 0 to 3 with texldl
  caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                             D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
  caps->MaxTextureWidth = caps->MaxTextureHeight = kMaxImageSide;
  caps->MaxTextureRepeat = 8192;
  caps->MaxTextureAspectRatio = 8192;
  caps->MaxAnisotropy = 1;
  caps->MaxVertexW = 1e10f;
  caps->GuardBandLeft = caps->GuardBandTop = -8192.f;
  caps->GuardBandRight = caps->GuardBandBottom = 8192.f;
  caps->StencilCaps = D3DSTENCILCAPS_ALL;
  caps->FVFCaps = 8;  // no point size per vertex: points are drawn one pixel wide
  caps->TextureOpCaps = 0x03FFFFFF;  // every operation, bump environment mapping included
  caps->MaxTextureBlendStages = caps->MaxSimultaneousTextures = 8;
  caps->VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                               D3DVTXPCAPS_LOCALVIEWER;
  caps->MaxActiveLights = 8;
  caps->MaxUserClipPlanes = D3DMAXUSERCLIPPLANES;
  caps->MaxPointSize = 1.f;  // no point sprites, no point size control
  caps->MaxPrimitiveCount = 0xFFFFF;
  caps->MaxVertexIndex = 0xFFFFFF;
  caps->MaxStreams = 1;
  caps->MaxStreamStride = 255;
  // Shader bytecode runs through the translator to GLSL.
  caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
  caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
  caps->MaxVertexShaderConst = 256;
  caps->VS20Caps.DynamicFlowControlDepth = 24;
  caps->VS20Caps.NumTemps = 32;
  caps->VS20Caps.StaticFlowControlDepth = 4;
  caps->PS20Caps.DynamicFlowControlDepth = 24;
  caps->PS20Caps.NumTemps = 32;
  caps->PS20Caps.StaticFlowControlDepth = 4;
  caps->PS20Caps.NumInstructionSlots = 512;
  caps->MaxVShaderInstructionsExecuted = 65535;
  caps->MaxPShaderInstructionsExecuted = 65535;
  caps->MaxVertexShader30InstructionSlots = 32768;
  caps->MaxPixelShader30InstructionSlots = 32768;
  caps->NumberOfAdaptersInGroup = 1;
  caps->NumSimultaneousRTs = 1;
}

Direct3D::Direct3D() {
  sdlVideo_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  // Keep the GL library loaded for the process: SDL would otherwise unload and reload it whenever the last GL
  // window goes, which is slow and leaves the driver's allocations without a module to name them.
  static const bool glLoaded = sdlVideo_ && SDL_GL_LoadLibrary(nullptr) == 0;
  (void)glLoaded;
}

Direct3D::~Direct3D() {
  if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

HRESULT Direct3D::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirect3D9) {
    *object = static_cast<IDirect3D9*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Direct3D::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) {
  if (adapter != 0 || !identifier) return D3DERR_INVALIDCALL;
  *identifier = D3DADAPTER_IDENTIFIER9{};
  std::strcpy(identifier->Driver, "opengl");
  std::strcpy(identifier->Description, "OpenGL 4.5 core");
  std::strcpy(identifier->DeviceName, "\\\\.\\DISPLAY1");
  return D3D_OK;
}

UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  return adapter == 0 ? static_cast<UINT>(DisplayModes(format).size()) : 0;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
  if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
  const std::vector<D3DDISPLAYMODE> modes = DisplayModes(format);
  if (modes.empty()) return D3DERR_NOTAVAILABLE;
  if (mode >= modes.size()) return D3DERR_INVALIDCALL;
  *out = modes[mode];
  return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
  if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(0, &m) != 0 || m.w <= 0 || m.h <= 0) {
    *out = {1024, 768, 60, D3DFMT_X8R8G8B8};  // no display: the offscreen driver's usual size
    return D3D_OK;
  }
  *out = {static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(std::max(m.refresh_rate, 0)),
          SDL_BITSPERPIXEL(m.format) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8};
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                                  BOOL windowed) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  if (!IsBackBufferFormat(backBufferFormat) || (backBufferFormat == D3DFMT_UNKNOWN && !windowed))
    return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  const FormatInfo* info = FindFormat(checkFormat);
  if (!info) return D3DERR_NOTAVAILABLE;
  if (resourceType != D3DRTYPE_SURFACE && resourceType != D3DRTYPE_TEXTURE) return D3DERR_NOTAVAILABLE;
  if ((usage & D3DUSAGE_DEPTHSTENCIL) && !info->depth) return D3DERR_NOTAVAILABLE;
  if (!(usage & D3DUSAGE_DEPTHSTENCIL) && info->depth && resourceType == D3DRTYPE_TEXTURE) return D3DERR_NOTAVAILABLE;
  if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING)) && !info->renderTarget)
    return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, BOOL,
                                             D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) {
  if (adapter != 0 || multiSample > D3DMULTISAMPLE_16_SAMPLES) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL || multiSample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  if (qualityLevels) *qualityLevels = 1;
  return D3D_OK;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  const FormatInfo* ds = FindFormat(depthStencilFormat);
  const FormatInfo* rt = FindFormat(renderTargetFormat);
  if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat) || !ds || !ds->depth || !rt || !rt->renderTarget)
    return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT sourceFormat,
                                              D3DFORMAT targetFormat) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  const FormatInfo* src = FindFormat(sourceFormat);
  const FormatInfo* dst = FindFormat(targetFormat);
  if (type != D3DDEVTYPE_HAL || !src || !dst || src->depth || dst->depth || !dst->renderTarget)
    return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  FillCaps(caps);
  return D3D_OK;
}

HMONITOR Direct3D::GetAdapterMonitor(UINT adapter) {
  return adapter == 0 ? reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(adapter + 1)) : nullptr;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* presentParameters, IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (adapter != 0 || !presentParameters) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  D3DPRESENT_PARAMETERS params = *presentParameters;
  if (params.MultiSampleType != D3DMULTISAMPLE_NONE || params.BackBufferCount > 3) return D3DERR_INVALIDCALL;
  if (!IsBackBufferFormat(params.BackBufferFormat) || (!params.Windowed && params.BackBufferFormat == D3DFMT_UNKNOWN))
    return D3DERR_INVALIDCALL;
  if (params.EnableAutoDepthStencil) {
    const FormatInfo* ds = FindFormat(params.AutoDepthStencilFormat);
    if (!ds || !ds->depth) return D3DERR_INVALIDCALL;
  }
  HWND windowHandle = params.hDeviceWindow ? params.hDeviceWindow : focusWindow;
  SDL_Window* window = WindowFor(windowHandle);
  if (!window) return D3DERR_INVALIDCALL;

  if (!params.Windowed) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  if (params.BackBufferWidth == 0) params.BackBufferWidth = static_cast<UINT>(std::max(w, 1));
  if (params.BackBufferHeight == 0) params.BackBufferHeight = static_cast<UINT>(std::max(h, 1));
  if (params.BackBufferFormat == D3DFMT_UNKNOWN) params.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (params.BackBufferCount == 0) params.BackBufferCount = 1;
  if (params.BackBufferWidth > 16384 || params.BackBufferHeight > 16384) return D3DERR_INVALIDCALL;

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return D3DERR_NOTAVAILABLE;

  auto* created = new Device(this, window, context, focusWindow, behaviorFlags, params);
  if (!created->Initialise()) {
    created->Release();
    return D3DERR_NOTAVAILABLE;
  }
  *presentParameters = params;
  *device = created;
  return D3D_OK;
}

}  // namespace d3d9

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  return new d3d9::Direct3D();
}

D3D9WindowLookup D3D9_SetWindowLookup(D3D9WindowLookup lookup) {
  const D3D9WindowLookup previous = d3d9::g_windowLookup;
  d3d9::g_windowLookup = lookup;
  return previous;
}

HRESULT D3D9_SimulateDeviceLoss(IDirect3DDevice9* device, UINT lostPolls) {
  auto* impl = dynamic_cast<d3d9::Device*>(device);
  if (!impl) return D3DERR_INVALIDCALL;
  impl->SimulateLoss(lostPolls);
  return D3D_OK;
}

unsigned long long D3D9_SetVideoMemoryBudget(IDirect3DDevice9* device, unsigned long long bytes) {
  auto* impl = dynamic_cast<d3d9::Device*>(device);
  if (!impl) return 0;
  const unsigned long long previous = impl->videoMemoryBudget();
  impl->set_video_memory_budget(bytes);
  return previous;
}
