// Device-level utilities shared by the renderers, quads, texture sources and effect objects: the player's
// device, the back-buffer and render-target sizes, alpha premultiplication and texture copies.
#pragma once

#include <cstddef>

#include "platform/base/com_ref.h"  // SafeRelease
#include "platform/d3d9/d3d9types.h"

struct IDirect3DDevice9;
struct IDirect3DSurface9;
struct IDirect3DTexture9;

// The player's own copy of the device and the sizes its reset callback stores. Every drawing
// operation of the player uses this device; it holds no reference.
struct PlayerDeviceState {
  IDirect3DDevice9* device = nullptr;
  int backBufferWidth = 0;
  int backBufferHeight = 0;
  int targetScale = 3;  // first factor tried for the slide renderer's pre-pass targets
};
PlayerDeviceState& PlayerDeviceValues();
inline IDirect3DDevice9* GetPlayerDevice() { return PlayerDeviceValues().device; }
inline void SetPlayerDevice(IDirect3DDevice9* device) { PlayerDeviceValues().device = device; }

// An image's texture with its size. Whoever holds one holds one reference to `texture`.
struct TextureInfo {
  IDirect3DTexture9* texture = nullptr;
  UINT width = 0;
  UINT height = 0;
  float aspect = 1.0f;  // height / width
};

// Back buffer 0 of swap chain 0; all zero without a device.
D3DSURFACE_DESC GetBackBufferDesc();
// Render target 0; all zero without a device.
D3DSURFACE_DESC GetRenderTargetDesc();

// Multiplies B, G and R of every A8R8G8B8 texel of level 0 by A / 256. DXT1 needs nothing (true);
// any other format is left unchanged (false).
bool PremultiplyAlpha(IDirect3DTexture9* texture);

// A new managed texture (full mip chain, level 0 filled from the source's level 0) in *out; *out
// stays null without a source or when creation fails.
void CopyTexture(IDirect3DTexture9* source, IDirect3DTexture9** out, UINT width, UINT height, D3DFORMAT format);

// The first texture of a texture list (a reference added) with the list's size; the default
// record {null, 0, 0, 1.0} for an empty list.
TextureInfo TextureInfoOfFirst(IDirect3DTexture9* const* textures, std::size_t count, UINT width, UINT height,
                               float aspect);

// Makes `slot` hold a reference to `value` in place of the one it held.
template <class T>
inline void AssignRef(T*& slot, T* value) {
  if (slot == value) return;
  if (value) value->AddRef();
  SafeRelease(slot);
  slot = value;
}

// Render target 0 and the depth surface of `device` (when there is one), a reference each, in place of
// what the two slots held.
void SaveRenderTargets(IDirect3DDevice9* device, IDirect3DSurface9*& target, IDirect3DSurface9*& depth);
// Sets saved targets back on the player's device (when there is one and a target was saved) and empties the
// slots; true when they were set back.
bool RestoreRenderTargets(IDirect3DSurface9*& target, IDirect3DSurface9*& depth);
