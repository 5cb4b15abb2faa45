#include "player/render/render_target_set.h"

#include <utility>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "player/render/device_utils.h"

IDirect3DTexture9* CreateRenderTargetTexture(UINT width, UINT height) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || width == 0 || height == 0) return nullptr;
  IDirect3DTexture9* texture = nullptr;
  if (FAILED(device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   &texture, nullptr)))
    return nullptr;
  return texture;
}

void SetTextureAsRenderTarget(IDirect3DTexture9* texture) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || !texture) return;
  IDirect3DSurface9* surface = nullptr;
  texture->GetSurfaceLevel(0, &surface);
  if (surface) {
    device->SetRenderTarget(0, surface);
    surface->Release();
  }
}

namespace {

void ClearTarget(D3DCOLOR color) {
  if (IDirect3DDevice9* device = GetPlayerDevice()) device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0);
}

}  // namespace

bool RenderTargetSet::Create(UINT w, UINT h) {
  width = w;
  height = h;
  if (w == 0 || h == 0) return false;
  for (int i = 0; i < 3; ++i) {
    IDirect3DTexture9*& slot = Slot(i);
    SafeRelease(slot);
    slot = CreateRenderTargetTexture(w, h);
    if (!slot) {
      // None is kept: a smaller try must find the memory of the whole set free.
      for (int j = 0; j < 3; ++j) SafeRelease(Slot(j));
      SafeRelease(current);
      return false;
    }
  }
  AssignRef(current, Slot(index));
  D3DSURFACE_DESC desc{};
  if (current && SUCCEEDED(current->GetLevelDesc(0, &desc))) {
    width = desc.Width;
    height = desc.Height;
  }
  return true;
}

bool RenderTargetSet::CreateFrom(IDirect3DTexture9* source, UINT w, UINT h) {
  const bool made = Create(w, h);
  if (source) {
    width = w;
    height = h;
    IDirect3DSurface9* from = nullptr;
    IDirect3DSurface9* to = nullptr;
    source->GetSurfaceLevel(0, &from);
    if (current) current->GetSurfaceLevel(0, &to);
    if (from && to) D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, D3DX_FILTER_TRIANGLE, 0);
    SafeRelease(from);
    SafeRelease(to);
  }
  return made;
}

bool RenderTargetSet::BeginRender() {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || !current) return false;
  SaveRenderTargets(device, savedTarget, savedDepth);
  SetTextureAsRenderTarget(current);
  device->SetDepthStencilSurface(nullptr);
  return true;
}

IDirect3DTexture9** RenderTargetSet::EndRender(bool clear) {
  if (RestoreRenderTargets(savedTarget, savedDepth) && clear) ClearTarget(0x00FFFFFF);
  return &current;
}

void RenderTargetSet::SelectTarget(int i) {
  index = i;
  AssignRef(current, Slot(i));
  SetTextureAsRenderTarget(current);
}

IDirect3DTexture9** RenderTargetSet::Swap(bool rebind) {
  const int other = (index + 1) % 2;
  if (rebind) {
    // The current picture moves to the spare; a fresh target takes its place and is cleared.
    std::swap(Slot(index), spare);
    SelectTarget(index);
    ClearTarget(0x00000000);
  } else {
    std::swap(Slot(other), spare);
  }
  return &Slot(other);
}

void RenderTargetSet::Release() {
  SafeRelease(current);
  SafeRelease(targets[0]);
  SafeRelease(targets[1]);
  SafeRelease(spare);
  SafeRelease(savedTarget);
  SafeRelease(savedDepth);
}
