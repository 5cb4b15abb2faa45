#include "player/render/device_utils.h"

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9tex.h"

PlayerDeviceState& PlayerDeviceValues() {
  static PlayerDeviceState state;
  return state;
}

namespace {

D3DSURFACE_DESC DescOf(IDirect3DSurface9* surface) {
  D3DSURFACE_DESC desc{};
  if (surface) {
    surface->GetDesc(&desc);
    surface->Release();
  }
  return desc;
}

}  // namespace

D3DSURFACE_DESC GetBackBufferDesc() {
  IDirect3DDevice9* device = GetPlayerDevice();
  IDirect3DSurface9* surface = nullptr;
  if (device) device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface);
  return DescOf(surface);
}

D3DSURFACE_DESC GetRenderTargetDesc() {
  IDirect3DDevice9* device = GetPlayerDevice();
  IDirect3DSurface9* surface = nullptr;
  if (device) device->GetRenderTarget(0, &surface);
  return DescOf(surface);
}

bool PremultiplyAlpha(IDirect3DTexture9* texture) {
  if (!texture) return false;
  D3DSURFACE_DESC desc{};
  if (FAILED(texture->GetLevelDesc(0, &desc))) return false;
  if (desc.Format == D3DFMT_DXT1) return true;
  if (desc.Format != D3DFMT_A8R8G8B8) return false;
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) return false;
  for (UINT y = 0; y < desc.Height; ++y) {
    auto* row = static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch;
    for (UINT x = 0; x < desc.Width; ++x) {
      std::uint8_t* px = row + 4 * x;  // B, G, R, A
      // Scaled by A / 256, not 255, in single precision: stored textures were made this way.
      const float a = static_cast<float>(px[3]) * 0.00390625f;
      for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(static_cast<float>(px[c]) * a);
    }
  }
  texture->UnlockRect(0);
  return true;
}

void CopyTexture(IDirect3DTexture9* source, IDirect3DTexture9** out, UINT width, UINT height, D3DFORMAT format) {
  if (!out) return;
  *out = nullptr;
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!source || !device) return;
  IDirect3DTexture9* copy = nullptr;
  if (FAILED(D3DXCreateTexture(device, width, height, 0, 0, format, D3DPOOL_MANAGED, &copy)) || !copy) return;
  IDirect3DSurface9* from = nullptr;
  IDirect3DSurface9* to = nullptr;
  source->GetSurfaceLevel(0, &from);
  copy->GetSurfaceLevel(0, &to);
  if (from && to) D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, D3DX_FILTER_TRIANGLE, 0);
  SafeRelease(from);
  SafeRelease(to);
  *out = copy;
}

TextureInfo TextureInfoOfFirst(IDirect3DTexture9* const* textures, std::size_t count, UINT width, UINT height,
                               float aspect) {
  TextureInfo info;
  if (!textures || count == 0) return info;
  info.texture = textures[0];
  if (info.texture) info.texture->AddRef();
  info.width = width;
  info.height = height;
  info.aspect = aspect;
  return info;
}

void SaveRenderTargets(IDirect3DDevice9* device, IDirect3DSurface9*& target, IDirect3DSurface9*& depth) {
  SafeRelease(target);
  SafeRelease(depth);
  if (!device) return;
  device->GetRenderTarget(0, &target);
  device->GetDepthStencilSurface(&depth);
}

bool RestoreRenderTargets(IDirect3DSurface9*& target, IDirect3DSurface9*& depth) {
  IDirect3DDevice9* device = GetPlayerDevice();
  const bool restore = device && target;
  if (restore) {
    device->SetRenderTarget(0, target);
    device->SetDepthStencilSurface(depth);
  }
  SafeRelease(target);
  SafeRelease(depth);
  return restore;
}
