// The device's front: creation, state recording and resource creation. Every setter stores the value and marks what
// it invalidates; nothing reaches GL until a draw (gl_backend.cpp).
#include "platform/d3d9/device.h"

#include "platform/d3d9/direct3d.h"
#include "platform/d3d9/gl.h"
#include "platform/d3d9/shader_program_impl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace d3d9 {
namespace {

constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

// What each render state invalidates in the back end.
std::uint32_t RenderStateDirty(D3DRENDERSTATETYPE state, int* group) {
  *group = -1;
  switch (state) {
    case D3DRS_ZENABLE: case D3DRS_ZWRITEENABLE: case D3DRS_ZFUNC: case D3DRS_STENCILENABLE: case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL: case D3DRS_STENCILPASS: case D3DRS_STENCILFUNC: case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK: case D3DRS_STENCILWRITEMASK: case D3DRS_TWOSIDEDSTENCILMODE: case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL: case D3DRS_CCW_STENCILPASS: case D3DRS_CCW_STENCILFUNC:
      return kDirtyDepthStencil;
    case D3DRS_SRCBLEND: case D3DRS_DESTBLEND: case D3DRS_ALPHABLENDENABLE: case D3DRS_BLENDOP: case D3DRS_BLENDFACTOR:
    case D3DRS_SEPARATEALPHABLENDENABLE: case D3DRS_SRCBLENDALPHA: case D3DRS_DESTBLENDALPHA: case D3DRS_BLENDOPALPHA:
      return kDirtyBlend;
    case D3DRS_CULLMODE: case D3DRS_FILLMODE: case D3DRS_COLORWRITEENABLE: case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS:
      return kDirtyRaster;
    case D3DRS_CLIPPLANEENABLE:
      *group = kGroupClipPlanes;
      return kDirtyRaster | kDirtyFfKey;
    case D3DRS_SCISSORTESTENABLE:
      return kDirtyScissor;
    case D3DRS_NORMALIZENORMALS:  // a uniform: one program serves both
      *group = kGroupLighting;
      return 0;
    case D3DRS_LIGHTING: case D3DRS_SPECULARENABLE: case D3DRS_LOCALVIEWER:
    case D3DRS_COLORVERTEX: case D3DRS_DIFFUSEMATERIALSOURCE: case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE: case D3DRS_EMISSIVEMATERIALSOURCE: case D3DRS_SHADEMODE:
      return kDirtyFfKey;
    case D3DRS_ALPHATESTENABLE:
      *group = kGroupAlphaTest;
      return kDirtyFfKey;
    case D3DRS_ALPHAFUNC: case D3DRS_ALPHAREF:
      *group = kGroupAlphaTest;
      return 0;
    case D3DRS_AMBIENT:
      *group = kGroupLighting;
      return 0;
    case D3DRS_TEXTUREFACTOR:
      *group = kGroupPixelConstants;
      return 0;
    case D3DRS_FOGENABLE: case D3DRS_FOGCOLOR: case D3DRS_FOGTABLEMODE: case D3DRS_FOGSTART: case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY: case D3DRS_FOGVERTEXMODE: case D3DRS_RANGEFOGENABLE:
      *group = kGroupFog;
      return 0;
    default:
      return 0;
  }
}

std::uint32_t StageStateDirty(D3DTEXTURESTAGESTATETYPE type, int* group) {
  *group = -1;
  switch (type) {
    case D3DTSS_BUMPENVMAT00: case D3DTSS_BUMPENVMAT01: case D3DTSS_BUMPENVMAT10: case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE: case D3DTSS_BUMPENVLOFFSET: case D3DTSS_CONSTANT:
      *group = kGroupPixelConstants;
      return 0;
    default:
      return kDirtyFfKey;
  }
}

}  // namespace

int TextureSlot(DWORD sampler) {
  if (sampler < static_cast<DWORD>(kMaxStages)) return static_cast<int>(sampler);
  if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler < D3DVERTEXTEXTURESAMPLER0 + kVertexSamplers)
    return kMaxStages + static_cast<int>(sampler - D3DVERTEXTEXTURESAMPLER0);
  return sampler == D3DDMAPSAMPLER ? kDmapSlot : -1;
}

int SamplerSlot(DWORD sampler) {
  if (sampler < 16) return static_cast<int>(sampler);
  const int slot = TextureSlot(sampler);
  return slot < kMaxStages ? -1 : SamplerSlotOfTexture(slot);
}

void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  *out = r;
}

Device::Device(Direct3D* d3d, SDL_Window* window, void* context, HWND focus, DWORD flags,
               const D3DPRESENT_PARAMETERS& params)
    : d3d_(d3d), window_(window), context_(context), focus_(focus), flags_(flags), params_(params),
      budget_(DefaultVideoMemoryBudget()) {
  d3d_->AddRef();
}

Device::~Device() {
  // Without its context current the device's GL objects are not deleted one by one (the names would reach
  // another context); they go with the context.
  const bool current = MakeCurrent();
  ReleaseBindings();
  if (backBuffer_) backBuffer_->Unbind();
  if (autoDepth_) autoDepth_->Unbind();
  ClearPool();
  if (cursor_) SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor_));
  if (cursorSurface_) SDL_FreeSurface(static_cast<SDL_Surface*>(cursorSurface_));
  if (current) DestroyGl();
  if (g_currentDevice == this) g_currentDevice = nullptr;
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  d3d_->Release();
}

// Immediate presentation does not wait for the display; every other interval waits for one refresh, as the
// platform's default does.
void Device::ApplySwapInterval() {
  SDL_GL_SetSwapInterval(params_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
}

bool Device::Initialise() {
  if (!MakeCurrent()) return false;
  ApplySwapInterval();
  if (!InitialiseGl()) return false;
  if (!CreateSwapChainSurfaces()) return false;
  ResetState();
  return true;
}

bool Device::MakeCurrent() {
  if (g_currentDevice == this) return true;
  if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) != 0) {
    // Which context is current now is not known: the next device to draw makes its own current again.
    g_currentDevice = nullptr;
    if (!lost_) std::fprintf(stderr, "d3d9: cannot make the device's GL context current: %s\n", SDL_GetError());
    lost_ = true;
    lostPolls_ = 0;
    return false;
  }
  g_currentDevice = this;
  return true;
}

// The swap chain's images count against the video memory like any other, but never fail for it.
std::unique_ptr<ImageStorage> Device::SwapChainImage(const FormatInfo& info) {
  const ImageKey key{&info, params_.BackBufferWidth, params_.BackBufferHeight, 1, 0};
  const std::uint64_t bytes = ImageBytes(key);
  ChargeVideoMemory(bytes, true);
  auto image = std::make_unique<ImageStorage>(this, info, key.width, key.height, 1, true);
  image->set_charge(bytes);
  return image;
}

bool Device::CreateSwapChainSurfaces() {
  const FormatInfo* colour = FindFormat(params_.BackBufferFormat);
  if (!colour) return false;
  auto image = SwapChainImage(*colour);
  backBuffer_ = new Surface(this, std::move(image), D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                            (params_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, true);
  if (params_.EnableAutoDepthStencil) {
    const FormatInfo* depth = FindFormat(params_.AutoDepthStencilFormat);
    if (!depth) return false;
    auto depthImage = SwapChainImage(*depth);
    autoDepth_ = new Surface(this, std::move(depthImage), D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, false, true);
  }
  return true;
}

// Every state to its documented default, the back buffer and automatic depth buffer bound.
void Device::ResetState() {
  ReleaseBindings();
  DeviceState& s = state_;
  s.render.fill(0);
  auto rs = [&](D3DRENDERSTATETYPE state, DWORD value) { s.render[state] = value; };
  rs(D3DRS_ZENABLE, params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE);
  rs(D3DRS_FILLMODE, D3DFILL_SOLID);
  rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  rs(D3DRS_ZWRITEENABLE, TRUE);
  rs(D3DRS_LASTPIXEL, TRUE);
  rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
  rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  rs(D3DRS_CULLMODE, D3DCULL_CCW);
  rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  rs(D3DRS_FOGEND, FloatBits(1.f));
  rs(D3DRS_FOGDENSITY, FloatBits(1.f));
  rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_STENCILMASK, 0xFFFFFFFF);
  rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
  rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  rs(D3DRS_CLIPPING, TRUE);
  rs(D3DRS_LIGHTING, TRUE);
  rs(D3DRS_COLORVERTEX, TRUE);
  rs(D3DRS_LOCALVIEWER, TRUE);
  rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
  rs(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  rs(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
  rs(D3DRS_POINTSIZE, FloatBits(1.f));
  rs(D3DRS_POINTSIZE_MIN, FloatBits(1.f));
  rs(D3DRS_POINTSCALE_A, FloatBits(1.f));
  rs(D3DRS_POINTSIZE_MAX, FloatBits(64.f));
  rs(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
  rs(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF);
  rs(D3DRS_COLORWRITEENABLE, 0xF);
  rs(D3DRS_COLORWRITEENABLE1, 0xF);
  rs(D3DRS_COLORWRITEENABLE2, 0xF);
  rs(D3DRS_COLORWRITEENABLE3, 0xF);
  rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  rs(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP);
  rs(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_BLENDFACTOR, 0xFFFFFFFF);
  rs(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
  rs(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
  rs(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);

  for (int i = 0; i < kMaxStages; ++i) {
    auto& st = s.stage[i];
    st.fill(0);
    st[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    st[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    st[D3DTSS_COLORARG1] = st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    st[D3DTSS_COLORARG2] = st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    st[D3DTSS_COLORARG0] = st[D3DTSS_ALPHAARG0] = st[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    st[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(i);
  }
  for (auto& sampler : s.sampler) {
    sampler.fill(0);
    sampler[D3DSAMP_ADDRESSU] = sampler[D3DSAMP_ADDRESSV] = sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_MAGFILTER] = sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    sampler[D3DSAMP_MAXANISOTROPY] = 1;
  }
  s.world = s.view = s.projection = kIdentity;
  s.blendWorld.fill(kIdentity);
  s.textureMatrix.fill(kIdentity);
  s.material = {};
  s.lights.clear();
  std::memset(s.clipPlanes, 0, sizeof(s.clipPlanes));
  s.fvf = 0;
  s.streamOffset = s.streamStride = 0;
  backBuffer_->BindSurface();
  s.renderTarget = backBuffer_;
  if (autoDepth_) {
    autoDepth_->BindSurface();
    s.depthStencil = autoDepth_;
  }
  s.viewport = {0, 0, backBuffer_->width(), backBuffer_->height(), 0.f, 1.f};
  s.scissor = {0, 0, static_cast<LONG>(backBuffer_->width()), static_cast<LONG>(backBuffer_->height())};
  dirty_ = ~0u;
  for (int g = 0; g < kGroupCount; ++g) Touch(static_cast<UniformGroup>(g));
}

void Device::ReleaseBindings() {
  DeviceState& s = state_;
  for (Texture*& t : s.textures) {
    if (t) t->Unbind();
    t = nullptr;
  }
  if (s.stream) s.stream->Unbind();
  s.stream = nullptr;
  if (s.indices) s.indices->Unbind();
  s.indices = nullptr;
  if (s.renderTarget) s.renderTarget->UnbindSurface();
  s.renderTarget = nullptr;
  if (s.depthStencil) s.depthStencil->UnbindSurface();
  s.depthStencil = nullptr;
  SetProgram(nullptr);
  SetShader(vertexShader_, nullptr);
  SetShader(pixelShader_, nullptr);
}

HRESULT Device::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirect3DDevice9) {
    *object = static_cast<IDirect3DDevice9*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Device::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

void Device::ChildPublicRefChanged(const DeviceChild& child, bool nowHeld) {
  if (child.pool() != D3DPOOL_DEFAULT) return;
  if (nowHeld)
    ++liveDefaultResources_;
  else if (liveDefaultResources_ > 0)
    --liveDefaultResources_;
}

void Device::SimulateLoss(UINT lostPolls) {
  lost_ = true;
  lostPolls_ = lostPolls;
}

HRESULT Device::TestCooperativeLevel() {
  if (!lost_) return D3D_OK;
  if (lostPolls_ > 0) {
    --lostPolls_;
    return D3DERR_DEVICELOST;
  }
  return D3DERR_DEVICENOTRESET;
}

HRESULT Device::GetDirect3D(IDirect3D9** d3d) {
  if (!d3d) return D3DERR_INVALIDCALL;
  d3d_->AddRef();
  *d3d = d3d_;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  FillCaps(caps);
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  if (swapChain != 0) return D3DERR_INVALIDCALL;
  return d3d_->GetAdapterDisplayMode(0, mode);
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
  if (!parameters) return D3DERR_INVALIDCALL;
  *parameters = {0, D3DDEVTYPE_HAL, focus_, flags_};
  return D3D_OK;
}

// The cursor image comes from a 32-bit surface (alpha kept), as the platform takes it.
HRESULT Device::SetCursorProperties(UINT hotSpotX, UINT hotSpotY, IDirect3DSurface9* cursorBitmap) {
  auto* surface = dynamic_cast<Surface*>(cursorBitmap);
  if (!surface || surface->format() != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
  const UINT w = surface->width(), h = surface->height();
  if (hotSpotX >= w || hotSpotY >= h || w > 256 || h > 256) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT locked;
  std::vector<std::uint8_t> pixels;
  if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    pixels.resize(static_cast<std::size_t>(w) * h * 4);
    for (UINT y = 0; y < h; ++y)
      std::memcpy(&pixels[static_cast<std::size_t>(y) * w * 4], static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, w * 4);
    surface->UnlockRect();
  } else {
    std::vector<std::uint8_t> rgba;
    UINT rw, rh;
    if (FAILED(ReadSurface(surface, &rw, &rh, &rgba))) return D3DERR_INVALIDCALL;
    pixels.resize(rgba.size());
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
      pixels[i] = rgba[i + 2];
      pixels[i + 1] = rgba[i + 1];
      pixels[i + 2] = rgba[i];
      pixels[i + 3] = rgba[i + 3];
    }
  }
  SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w), static_cast<int>(h), 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!image) return D3DERR_INVALIDCALL;
  for (UINT y = 0; y < h; ++y)
    std::memcpy(static_cast<std::uint8_t*>(image->pixels) + y * image->pitch, &pixels[static_cast<std::size_t>(y) * w * 4], w * 4);
  SDL_Cursor* cursor = SDL_CreateColorCursor(image, static_cast<int>(hotSpotX), static_cast<int>(hotSpotY));
  if (cursor_) SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor_));
  if (cursorSurface_) SDL_FreeSurface(static_cast<SDL_Surface*>(cursorSurface_));
  cursor_ = cursor;
  cursorSurface_ = image;
  if (cursor) SDL_SetCursor(cursor);
  return D3D_OK;
}

void Device::SetCursorPosition(int x, int y, DWORD) { SDL_WarpMouseInWindow(window_, x, y); }

BOOL Device::ShowCursor(BOOL show) {
  const int previous = SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  return previous == SDL_ENABLE ? TRUE : FALSE;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* presentParameters) {
  if (!presentParameters) return D3DERR_INVALIDCALL;
  // Default-pool resources (and references to the swap chain's surfaces) must be gone, as on the platform.
  if (liveDefaultResources_ > 0) {
    lost_ = true;
    lostPolls_ = 0;
    return D3DERR_INVALIDCALL;
  }
  D3DPRESENT_PARAMETERS params = *presentParameters;
  if (params.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  if (params.BackBufferFormat == D3DFMT_UNKNOWN && params.Windowed) params.BackBufferFormat = D3DFMT_X8R8G8B8;
  const FormatInfo* colour = FindFormat(params.BackBufferFormat);
  if (!colour || !colour->renderTarget) return D3DERR_INVALIDCALL;
  if (params.EnableAutoDepthStencil) {
    const FormatInfo* ds = FindFormat(params.AutoDepthStencilFormat);
    if (!ds || !ds->depth) return D3DERR_INVALIDCALL;
  }
  SDL_Window* window = params.hDeviceWindow ? WindowFor(params.hDeviceWindow) : window_;
  if (window && window != window_) window_ = window;
  SDL_SetWindowFullscreen(window_, params.Windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (params.BackBufferWidth == 0) params.BackBufferWidth = static_cast<UINT>(std::max(w, 1));
  if (params.BackBufferHeight == 0) params.BackBufferHeight = static_cast<UINT>(std::max(h, 1));
  if (params.BackBufferCount == 0) params.BackBufferCount = 1;
  if (params.BackBufferWidth > 16384 || params.BackBufferHeight > 16384) return D3DERR_INVALIDCALL;

  g_currentDevice = nullptr;  // the window may have changed
  if (!MakeCurrent()) return D3DERR_DEVICELOST;
  ReleaseBindings();
  backBuffer_->Unbind();
  backBuffer_ = nullptr;
  if (autoDepth_) autoDepth_->Unbind();
  autoDepth_ = nullptr;
  ClearPool();
  params_ = params;
  ApplySwapInterval();
  gl_.colorAttachment = gl_.depthAttachment = 0;
  if (!CreateSwapChainSurfaces()) return D3DERR_INVALIDCALL;
  ResetState();
  inScene_ = false;
  lost_ = false;
  lostPolls_ = 0;
  *presentParameters = params;
  return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (swapChain != 0 || index >= params_.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
  backBuffer_->AddRef();
  *surface = backBuffer_;
  return D3D_OK;
}

HRESULT Device::GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) {
  if (swapChain != 0 || !status) return D3DERR_INVALIDCALL;
  *status = {FALSE, 0};
  return D3D_OK;
}

void Device::GetGammaRamp(UINT, D3DGAMMARAMP* ramp) {
  if (!ramp) return;
  for (int i = 0; i < 256; ++i) ramp->red[i] = ramp->green[i] = ramp->blue[i] = static_cast<WORD>(i * 257);
}

// ---- Resource creation ------------------------------------------------------------------------------------------------------

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** texture, HANDLE* sharedHandle) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (sharedHandle || width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  const D3DFORMAT held = HeldFormat(format);
  const FormatInfo* info = FindFormat(held);
  if (!info) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !info->renderTarget)) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DEPTHSTENCIL) && (pool != D3DPOOL_DEFAULT || !info->depth)) return D3DERR_INVALIDCALL;
  if (info->depth && !(usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  // A bound on one texture's memory, against sizes read from damaged or hostile files.
  if (std::uint64_t(RowPitch(*info, width)) * RowCount(*info, height) > (256ull << 20)) return D3DERR_OUTOFVIDEOMEMORY;
  UINT fullChain = 1;
  while ((std::max(width, height) >> fullChain) > 0) ++fullChain;
  if (usage & D3DUSAGE_AUTOGENMIPMAP) levels = fullChain;
  if (levels == 0 || levels > fullChain) levels = levels == 0 ? fullChain : std::min(levels, fullChain);
  if (!MakeCurrent()) return D3DERR_DEVICELOST;
  std::unique_ptr<ImageStorage> image;
  if (pool == D3DPOOL_DEFAULT) {
    HRESULT result = D3D_OK;
    image = NewDefaultImage({info, width, height, levels, usage}, &result);
    if (!image) return result;
  } else {
    image = std::make_unique<ImageStorage>(this, *info, width, height, levels, pool == D3DPOOL_MANAGED);
  }
  *texture = new Texture(this, std::move(image), held, usage, pool);
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                   HANDLE* sharedHandle) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (sharedHandle || length == 0 || length > (256u << 20) || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if (pool != D3DPOOL_SCRATCH && !MakeCurrent()) return D3DERR_DEVICELOST;
  *buffer = new VertexBuffer(this, length, usage, fvf, pool);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (sharedHandle || length == 0 || length > (256u << 20) || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  if (pool != D3DPOOL_SCRATCH && !MakeCurrent()) return D3DERR_DEVICELOST;
  *buffer = new IndexBuffer(this, length, usage, format, pool);
  return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD,
                                   BOOL lockable, IDirect3DSurface9** surface, HANDLE* sharedHandle) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  const FormatInfo* info = FindFormat(HeldFormat(format));
  if (sharedHandle || !info || !info->renderTarget || width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
      multiSample != D3DMULTISAMPLE_NONE)
    return D3DERR_INVALIDCALL;
  HRESULT result = D3D_OK;
  auto image = NewDefaultImage({info, width, height, 1, D3DUSAGE_RENDERTARGET}, &result);
  if (!image) return result;
  *surface = new Surface(this, std::move(image), D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, lockable != FALSE, false);
  return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                          DWORD, BOOL, IDirect3DSurface9** surface, HANDLE* sharedHandle) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  const FormatInfo* info = FindFormat(format);
  if (sharedHandle || !info || !info->depth || width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
      multiSample != D3DMULTISAMPLE_NONE)
    return D3DERR_INVALIDCALL;
  HRESULT result = D3D_OK;
  auto image = NewDefaultImage({info, width, height, 1, D3DUSAGE_DEPTHSTENCIL}, &result);
  if (!image) return result;
  *surface = new Surface(this, std::move(image), D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, false, false);
  return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface, HANDLE* sharedHandle) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  const FormatInfo* info = FindFormat(HeldFormat(format));
  if (sharedHandle || !info || info->depth || pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH || width == 0 ||
      height == 0 || width > kMaxImageSide || height > kMaxImageSide)
    return D3DERR_INVALIDCALL;
  std::unique_ptr<ImageStorage> image;
  if (pool == D3DPOOL_DEFAULT) {
    HRESULT result = D3D_OK;
    image = NewDefaultImage({info, width, height, 1, 0}, &result);
    if (!image) return result;
  } else {
    image = std::make_unique<ImageStorage>(this, *info, width, height, 1, false);  // memory only: no GL
  }
  *surface = new Surface(this, std::move(image), 0, pool, true, false);
  return D3D_OK;
}

// ---- Render targets -----------------------------------------------------------------------------------------------------------

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget) {
  if (index != 0) return D3DERR_INVALIDCALL;  // one simultaneous render target
  auto* surface = dynamic_cast<Surface*>(renderTarget);
  if (!surface || surface->device() != this || !(surface->usage() & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  surface->BindSurface();
  if (state_.renderTarget) state_.renderTarget->UnbindSurface();
  state_.renderTarget = surface;
  // Setting a render target resets the viewport to the whole target, as on the platform.
  state_.viewport = {0, 0, surface->width(), surface->height(), 0.f, 1.f};
  state_.scissor = {0, 0, static_cast<LONG>(surface->width()), static_cast<LONG>(surface->height())};
  MarkDirty(kDirtyFramebuffer | kDirtyViewport | kDirtyScissor | kDirtyBlend);
  Touch(kGroupViewport);
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget) {
  if (!renderTarget) return D3DERR_INVALIDCALL;
  *renderTarget = nullptr;
  if (index != 0) return D3DERR_INVALIDCALL;
  if (!state_.renderTarget) return D3DERR_NOTFOUND;
  state_.renderTarget->AddRef();
  *renderTarget = state_.renderTarget;
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* depthStencil) {
  Surface* surface = nullptr;
  if (depthStencil) {
    surface = dynamic_cast<Surface*>(depthStencil);
    if (!surface || surface->device() != this || !(surface->usage() & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    surface->BindSurface();
  }
  if (state_.depthStencil) state_.depthStencil->UnbindSurface();
  state_.depthStencil = surface;
  MarkDirty(kDirtyFramebuffer);
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** depthStencil) {
  if (!depthStencil) return D3DERR_INVALIDCALL;
  *depthStencil = nullptr;
  if (!state_.depthStencil) return D3DERR_NOTFOUND;
  state_.depthStencil->AddRef();
  *depthStencil = state_.depthStencil;
  return D3D_OK;
}

HRESULT Device::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

// ---- Transforms, viewport, lights ------------------------------------------------------------------------------------------------

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  // The same matrix set again changes nothing, so the uniforms made from it are not sent again.
  auto changed = [matrix](D3DMATRIX& held) {
    if (std::memcmp(&held, matrix, sizeof(D3DMATRIX)) == 0) return false;
    held = *matrix;
    return true;
  };
  if (state == D3DTS_WORLD) {
    if (!changed(state_.world)) return D3D_OK;
    Touch(kGroupTransforms);
    Touch(kGroupClipPlanes);
  } else if (state == D3DTS_VIEW) {
    if (!changed(state_.view)) return D3D_OK;
    Touch(kGroupTransforms);
    Touch(kGroupLighting);  // light directions are held in camera space
  } else if (state == D3DTS_PROJECTION) {
    if (!changed(state_.projection)) return D3D_OK;
    Touch(kGroupTransforms);
    Touch(kGroupFog);  // a perspective projection makes pixel fog follow w
  } else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
    if (!changed(state_.textureMatrix[state - D3DTS_TEXTURE0])) return D3D_OK;
    Touch(kGroupTexMatrices);
  } else if (state > D3DTS_WORLD && state <= D3DTS_WORLDMATRIX(255)) {
    state_.blendWorld[state - D3DTS_WORLDMATRIX(1)] = *matrix;  // kept for reading back: no stage blends vertices
  } else {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  if (state == D3DTS_WORLD)
    *matrix = state_.world;
  else if (state == D3DTS_VIEW)
    *matrix = state_.view;
  else if (state == D3DTS_PROJECTION)
    *matrix = state_.projection;
  else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
    *matrix = state_.textureMatrix[state - D3DTS_TEXTURE0];
  else if (state > D3DTS_WORLD && state <= D3DTS_WORLDMATRIX(255))
    *matrix = state_.blendWorld[state - D3DTS_WORLDMATRIX(1)];
  else
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  D3DMATRIX current;
  HRESULT hr = GetTransform(state, &current);
  if (FAILED(hr)) return hr;
  D3DMATRIX product;
  Multiply(*matrix, current, &product);
  return SetTransform(state, &product);
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
  if (!viewport || !state_.renderTarget) return D3DERR_INVALIDCALL;
  const UINT w = state_.renderTarget->width(), h = state_.renderTarget->height();
  if (viewport->Width == 0 || viewport->Height == 0 || viewport->X >= w || viewport->Y >= h ||
      viewport->Width > w - viewport->X || viewport->Height > h - viewport->Y || !(viewport->MinZ >= 0.f) ||
      !(viewport->MaxZ <= 1.f))
    return D3DERR_INVALIDCALL;
  state_.viewport = *viewport;
  MarkDirty(kDirtyViewport);
  Touch(kGroupViewport);
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = state_.viewport;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* material) {
  if (!material) return D3DERR_INVALIDCALL;
  state_.material = *material;
  Touch(kGroupLighting);
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material) {
  if (!material) return D3DERR_INVALIDCALL;
  *material = state_.material;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
  // Only directional lights are drawn (the caps claim no positional lights): point and spot lights are refused.
  if (!light || light->Type != D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  LightSlot& slot = state_.lights[index];
  const bool typeChanged = slot.light.Type != light->Type;
  slot.light = *light;
  Touch(kGroupLighting);
  if (typeChanged && slot.enabled) MarkDirty(kDirtyFfKey);
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
  auto it = state_.lights.find(index);
  if (!light || it == state_.lights.end()) return D3DERR_INVALIDCALL;
  *light = it->second.light;
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  auto it = state_.lights.find(index);
  if (it == state_.lights.end()) {
    // Enabling a light never set gives the platform's default light: white, directional, along +z.
    LightSlot slot;
    slot.light.Type = D3DLIGHT_DIRECTIONAL;
    slot.light.Diffuse = {1.f, 1.f, 1.f, 0.f};
    slot.light.Direction = {0.f, 0.f, 1.f};
    it = state_.lights.emplace(index, slot).first;
  }
  const bool on = enable != FALSE;
  if (it->second.enabled != on) {
    it->second.enabled = on;
    MarkDirty(kDirtyFfKey);
    Touch(kGroupLighting);
  }
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  auto it = state_.lights.find(index);
  if (!enable || it == state_.lights.end()) return D3DERR_INVALIDCALL;
  *enable = it->second.enabled ? 128 : FALSE;  // the platform answers 128 for "on"
  return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD index, const float* plane) {
  if (!plane || index >= static_cast<DWORD>(kMaxClipPlanes)) return D3DERR_INVALIDCALL;
  std::memcpy(state_.clipPlanes[index], plane, sizeof(float) * 4);
  Touch(kGroupClipPlanes);
  return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD index, float* plane) {
  if (!plane || index >= static_cast<DWORD>(kMaxClipPlanes)) return D3DERR_INVALIDCALL;
  std::memcpy(plane, state_.clipPlanes[index], sizeof(float) * 4);
  return D3D_OK;
}

// ---- States -----------------------------------------------------------------------------------------------------------------------

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (static_cast<DWORD>(state) >= state_.render.size()) return D3DERR_INVALIDCALL;
  if (state_.render[state] == value) return D3D_OK;
  state_.render[state] = value;
  int group;
  MarkDirty(RenderStateDirty(state, &group));
  if (group >= 0) Touch(static_cast<UniformGroup>(group));
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!value || static_cast<DWORD>(state) >= state_.render.size()) return D3DERR_INVALIDCALL;
  *value = state_.render[state];
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  const int slot = TextureSlot(stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  if (Texture* t = state_.textures[slot]) {
    t->AddRef();
    *texture = t;
  }
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  const int slot = TextureSlot(stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  Texture* t = nullptr;
  if (texture) {
    t = dynamic_cast<Texture*>(texture);
    // Another device's texture lives in another GL context; a CPU-only pool cannot be drawn from.
    if (!t || t->device() != this || !t->image()->gpu()) return D3DERR_INVALIDCALL;
  }
  Texture*& held = state_.textures[slot];
  if (held == t) return D3D_OK;
  if (t) t->Bind();
  const bool presenceChanged = (held == nullptr) != (t == nullptr);
  if (held) held->Unbind();
  held = t;
  // Only the pixel stages' textures change the fixed-function program.
  MarkDirty(kDirtyTextures | (presenceChanged && slot < kMaxStages ? kDirtyFfKey : 0u));
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (!value || stage >= static_cast<DWORD>(kMaxStages) || type >= D3D_TEXTURESTAGESTATE_COUNT)
    return D3DERR_INVALIDCALL;
  *value = state_.stage[stage][type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= static_cast<DWORD>(kMaxStages) || type >= D3D_TEXTURESTAGESTATE_COUNT) return D3DERR_INVALIDCALL;
  DWORD& slot = state_.stage[stage][type];
  if (slot == value) return D3D_OK;
  slot = value;
  int group;
  MarkDirty(StageStateDirty(type, &group));
  if (group >= 0) Touch(static_cast<UniformGroup>(group));
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  const int slot = SamplerSlot(sampler);
  if (!value || type >= D3D_SAMPLERSTATE_COUNT || slot < 0) return D3DERR_INVALIDCALL;
  *value = state_.sampler[slot][type];
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  const int slot = SamplerSlot(sampler);
  if (type >= D3D_SAMPLERSTATE_COUNT || slot < 0) return D3DERR_INVALIDCALL;
  DWORD& held = state_.sampler[slot][type];
  if (held == value) return D3D_OK;
  held = value;
  MarkDirty(kDirtySamplers);
  return D3D_OK;
}

HRESULT Device::ValidateDevice(DWORD* passes) {
  if (!passes) return D3DERR_INVALIDCALL;
  *passes = 1;
  return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* rect) {
  if (!rect) return D3DERR_INVALIDCALL;
  state_.scissor = *rect;
  MarkDirty(kDirtyScissor);
  return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* rect) {
  if (!rect) return D3DERR_INVALIDCALL;
  *rect = state_.scissor;
  return D3D_OK;
}

HRESULT Device::SetSoftwareVertexProcessing(BOOL software) {
  softwareVertexProcessing_ = software != FALSE;
  return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
  if (state_.fvf == fvf) return D3D_OK;
  state_.fvf = fvf;
  MarkDirty(kDirtyVertexInput | kDirtyFfKey);
  return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = state_.fvf;
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  if (stream != 0) return D3DERR_INVALIDCALL;
  VertexBuffer* vb = nullptr;
  if (buffer) {
    vb = dynamic_cast<VertexBuffer*>(buffer);
    if (!vb || vb->device() != this || vb->pool() == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  }
  if (vb == state_.stream && offset == state_.streamOffset && stride == state_.streamStride) return D3D_OK;
  if (vb) vb->Bind();
  if (state_.stream) state_.stream->Unbind();
  state_.stream = vb;
  state_.streamOffset = offset;
  state_.streamStride = stride;
  MarkDirty(kDirtyVertexInput);
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
  if (stream != 0 || !buffer || !offset || !stride) return D3DERR_INVALIDCALL;
  *buffer = state_.stream;
  if (state_.stream) state_.stream->AddRef();
  *offset = state_.streamOffset;
  *stride = state_.streamStride;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indices) {
  IndexBuffer* ib = nullptr;
  if (indices) {
    ib = dynamic_cast<IndexBuffer*>(indices);
    if (!ib || ib->device() != this || ib->pool() == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  }
  if (ib == state_.indices) return D3D_OK;
  if (ib) ib->Bind();
  if (state_.indices) state_.indices->Unbind();
  state_.indices = ib;
  MarkDirty(kDirtyIndices);
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** indices) {
  if (!indices) return D3DERR_INVALIDCALL;
  *indices = state_.indices;
  if (state_.indices) state_.indices->AddRef();
  return D3D_OK;
}

void Device::SetProgram(ProgramObject* program) {
  if (program == program_) return;
  if (program) program->Bind();
  if (program_) program_->Unbind();
  program_ = program;
  MarkDirty(kDirtyProgram);
}

}  // namespace d3d9
