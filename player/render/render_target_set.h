// Two off-screen render targets and a spare that objects draw into and swap between.
#pragma once

#include "platform/d3d9/d3d9types.h"

struct IDirect3DTexture9;
struct IDirect3DSurface9;

struct RenderTargetSet {
  RenderTargetSet() = default;
  RenderTargetSet(const RenderTargetSet&) = delete;
  RenderTargetSet& operator=(const RenderTargetSet&) = delete;
  ~RenderTargetSet() { Release(); }

  // Makes both targets and the spare at w x h (A8R8G8B8, default pool); false for a zero size
  // (nothing touched) or a failed creation (then no target is held).
  bool Create(UINT w, UINT h);
  // Create, then level 0 of `source` (when given) copied into the current target.
  bool CreateFrom(IDirect3DTexture9* source, UINT w, UINT h);
  // Saves render target 0 and the depth-stencil surface, then draws into the current target
  // without depth. False (nothing changed) when there is no current target.
  bool BeginRender();
  // Puts the saved surfaces back; `clear` clears the restored target to transparent white.
  // Returns the slot of the current texture.
  IDirect3DTexture9** EndRender(bool clear);
  // Exchanges a target with the spare (see the .cpp); returns the slot of target (index + 1) % 2.
  IDirect3DTexture9** Swap(bool rebind);
  // Makes slot i (0, 1 targets, 2 spare) current and render target 0.
  void SelectTarget(int i);
  // Releases every texture and saved surface; sizes and index stay.
  void Release();

  // Slot i: 0 and 1 the targets, 2 the spare.
  IDirect3DTexture9*& Slot(int i) { return i == 2 ? spare : targets[i & 1]; }
  bool IsRendering() const { return savedTarget != nullptr; }

  UINT width = 0;
  UINT height = 0;
  IDirect3DTexture9* current = nullptr;
  IDirect3DTexture9* targets[2] = {nullptr, nullptr};
  IDirect3DTexture9* spare = nullptr;
  IDirect3DSurface9* savedTarget = nullptr;
  IDirect3DSurface9* savedDepth = nullptr;
  int index = 0;
};

// A render-target texture of the given size (1 level, A8R8G8B8, default pool) on the player's
// device; null on failure or for a zero size.
IDirect3DTexture9* CreateRenderTargetTexture(UINT width, UINT height);
// Makes level 0 of `texture` render target 0 of the player's device.
void SetTextureAsRenderTarget(IDirect3DTexture9* texture);
