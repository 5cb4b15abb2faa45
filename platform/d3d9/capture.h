// Reading pixels back: any render target, texture level or the back buffer as RGBA rows, top row first, and PNG
// files of them. The tests and tools see what the device drew through this.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <string>
#include <vector>

struct CapturedImage {
  UINT width = 0;
  UINT height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, top row first

  // The pixel at (x, y) as 0xAARRGGBB, like a D3DCOLOR; 0 outside the image.
  D3DCOLOR Pixel(UINT x, UINT y) const;
};

// Reads a surface of the device: the back buffer, a render target, a texture level or a lockable surface.
HRESULT CaptureSurface(IDirect3DSurface9* surface, CapturedImage* image);
// Reads the device's back buffer.
HRESULT CaptureBackBuffer(IDirect3DDevice9* device, CapturedImage* image);
// Writes an RGBA image as PNG; false when the file cannot be written or the image is empty.
bool WritePng(const std::string& path, const CapturedImage& image);
