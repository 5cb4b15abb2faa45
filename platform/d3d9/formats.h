// How each Direct3D format is laid out in memory and held in OpenGL.
#pragma once

#include "platform/d3d9/d3d9types.h"

#include <cstdint>

namespace d3d9 {

struct FormatInfo {
  D3DFORMAT format;
  UINT bytesPerPixel;   // bytes per block for block-compressed formats
  bool compressed;      // 4x4 blocks (DXT)
  bool depth;           // depth or depth-stencil
  bool renderTarget;    // usable as a render target
  unsigned internalFormat;  // GL internal format
  unsigned uploadFormat;    // GL pixel format of the memory layout (DXT: decoded to GL_BGRA)
  unsigned uploadType;      // GL pixel type
  int swizzle[4];           // GL swizzle for r, g, b, a (GL_RED.. GL_ONE, GL_ZERO)
};

// nullptr for a format the layer does not hold.
const FormatInfo* FindFormat(D3DFORMAT format);
// The format a request is held in (R8G8B8 is held as X8R8G8B8, as the platform does).
D3DFORMAT HeldFormat(D3DFORMAT format);

// An A8R8G8B8 colour as red, green, blue, alpha in 0..1.
inline void ColorToFloats(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.f;
  out[1] = ((c >> 8) & 0xFF) / 255.f;
  out[2] = (c & 0xFF) / 255.f;
  out[3] = ((c >> 24) & 0xFF) / 255.f;
}

// Bytes between rows of a level, and the number of rows (block rows for DXT).
UINT RowPitch(const FormatInfo& info, UINT width);
UINT RowCount(const FormatInfo& info, UINT height);

// Decodes DXT1/3/5 blocks into 32-bit B,G,R,A pixels (width x height, tightly packed).
void DecodeDxt(D3DFORMAT format, const std::uint8_t* blocks, UINT width, UINT height, std::uint8_t* bgra);

}  // namespace d3d9
