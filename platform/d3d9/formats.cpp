#include "platform/d3d9/formats.h"

#include "platform/d3d9/gl.h"

#include <algorithm>
#include <cstring>

namespace d3d9 {
namespace {

constexpr int R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, ONE = GL_ONE, ZERO = GL_ZERO;

// Memory layouts follow the platform's little-endian packing: A8R8G8B8 is the bytes B, G, R, A.
const FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, 4, false, false, true, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    {D3DFMT_X8R8G8B8, 4, false, false, true, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, ONE}},
    {D3DFMT_A8B8G8R8, 4, false, false, true, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    {D3DFMT_X8B8G8R8, 4, false, false, true, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, ONE}},
    {D3DFMT_R5G6B5, 2, false, false, true, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {R, G, B, ONE}},
    {D3DFMT_X1R5G5B5, 2, false, false, true, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, ONE}},
    {D3DFMT_A1R5G5B5, 2, false, false, true, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, A}},
    {D3DFMT_A4R4G4B4, 2, false, false, false, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, A}},
    {D3DFMT_X4R4G4B4, 2, false, false, false, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, ONE}},
    {D3DFMT_A2R10G10B10, 4, false, false, true, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}},
    {D3DFMT_A2B10G10R10, 4, false, false, true, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}},
    {D3DFMT_G16R16, 4, false, false, true, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {R, G, ONE, ONE}},
    {D3DFMT_A16B16G16R16, 8, false, false, true, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {R, G, B, A}},
    {D3DFMT_A8, 1, false, false, false, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {ZERO, ZERO, ZERO, R}},
    {D3DFMT_L8, 1, false, false, false, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, ONE}},
    {D3DFMT_L16, 2, false, false, false, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {R, R, R, ONE}},
    {D3DFMT_A8L8, 2, false, false, false, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}},
    // Signed formats: U in the low byte (or word), sampled in -1..1.
    {D3DFMT_V8U8, 2, false, false, false, GL_RG8_SNORM, GL_RG, GL_BYTE, {R, G, ONE, ONE}},
    {D3DFMT_V16U16, 4, false, false, false, GL_RG16_SNORM, GL_RG, GL_SHORT, {R, G, ONE, ONE}},
    {D3DFMT_Q8W8V8U8, 4, false, false, false, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, {R, G, B, A}},
    {D3DFMT_R16F, 2, false, false, true, GL_R16F, GL_RED, GL_HALF_FLOAT, {R, ONE, ONE, ONE}},
    {D3DFMT_G16R16F, 4, false, false, true, GL_RG16F, GL_RG, GL_HALF_FLOAT, {R, G, ONE, ONE}},
    {D3DFMT_A16B16G16R16F, 8, false, false, true, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {R, G, B, A}},
    {D3DFMT_R32F, 4, false, false, true, GL_R32F, GL_RED, GL_FLOAT, {R, ONE, ONE, ONE}},
    {D3DFMT_G32R32F, 8, false, false, true, GL_RG32F, GL_RG, GL_FLOAT, {R, G, ONE, ONE}},
    {D3DFMT_A32B32G32R32F, 16, false, false, true, GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}},
    // Block formats are decoded on upload, so every GL implementation samples them alike.
    {D3DFMT_DXT1, 8, true, false, false, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    {D3DFMT_DXT2, 16, true, false, false, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    {D3DFMT_DXT3, 16, true, false, false, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    {D3DFMT_DXT4, 16, true, false, false, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    {D3DFMT_DXT5, 16, true, false, false, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    {D3DFMT_D16, 2, false, true, false, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, G, B, A}},
    {D3DFMT_D16_LOCKABLE, 2, false, true, false, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, G, B, A}},
    {D3DFMT_D24X8, 4, false, true, false, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}},
    {D3DFMT_D24S8, 4, false, true, false, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}},
    {D3DFMT_D24X4S4, 4, false, true, false, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}},
    {D3DFMT_D15S1, 2, false, true, false, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}},
    {D3DFMT_D24FS8, 4, false, true, false, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}},
    {D3DFMT_D32, 4, false, true, false, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, {R, G, B, A}},
    {D3DFMT_D32F_LOCKABLE, 4, false, true, false, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, {R, G, B, A}},
};

std::uint32_t Expand565(std::uint16_t c) {  // to 0x00RRGGBB
  std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return ((r * 255 + 15) / 31) << 16 | ((g * 255 + 31) / 63) << 8 | ((b * 255 + 15) / 31);
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int wa, int wb, int div) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= ((ca * wa + cb * wb) / div) << shift;
  }
  return out;
}

// Colour part of a DXT block: 4x4 opaque colours (alpha 0 where DXT1's three-colour mode says so).
void DecodeColourBlock(const std::uint8_t* block, bool dxt1, std::uint32_t out[16]) {
  std::uint16_t c0 = static_cast<std::uint16_t>(block[0] | block[1] << 8);
  std::uint16_t c1 = static_cast<std::uint16_t>(block[2] | block[3] << 8);
  std::uint32_t palette[4] = {Expand565(c0) | 0xFF000000u, Expand565(c1) | 0xFF000000u, 0, 0};
  if (c0 > c1 || !dxt1) {
    palette[2] = Mix(palette[0], palette[1], 2, 1, 3) | 0xFF000000u;
    palette[3] = Mix(palette[0], palette[1], 1, 2, 3) | 0xFF000000u;
  } else {
    palette[2] = Mix(palette[0], palette[1], 1, 1, 2) | 0xFF000000u;
    palette[3] = 0;  // transparent black
  }
  std::uint32_t bits = block[4] | block[5] << 8 | block[6] << 16 | static_cast<std::uint32_t>(block[7]) << 24;
  for (int i = 0; i < 16; ++i) out[i] = palette[(bits >> (2 * i)) & 3];
}

void DecodeAlphaDxt3(const std::uint8_t* block, std::uint32_t px[16]) {
  for (int i = 0; i < 16; ++i) {
    std::uint32_t a4 = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
    px[i] = (px[i] & 0x00FFFFFFu) | ((a4 * 17) << 24);
  }
}

void DecodeAlphaDxt5(const std::uint8_t* block, std::uint32_t px[16]) {
  std::uint32_t a[8] = {block[0], block[1]};
  if (a[0] > a[1]) {
    for (int i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
  } else {
    for (int i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
    a[6] = 0;
    a[7] = 255;
  }
  std::uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) px[i] = (px[i] & 0x00FFFFFFu) | (a[(bits >> (3 * i)) & 7] << 24);
}

}  // namespace

const FormatInfo* FindFormat(D3DFORMAT format) {
  for (const FormatInfo& info : kFormats)
    if (info.format == format) return &info;
  return nullptr;
}

D3DFORMAT HeldFormat(D3DFORMAT format) { return format == D3DFMT_R8G8B8 ? D3DFMT_X8R8G8B8 : format; }

UINT RowPitch(const FormatInfo& info, UINT width) {
  if (info.compressed) return std::max(1u, (width + 3) / 4) * info.bytesPerPixel;
  return width * info.bytesPerPixel;
}

UINT RowCount(const FormatInfo& info, UINT height) { return info.compressed ? std::max(1u, (height + 3) / 4) : height; }

void DecodeDxt(D3DFORMAT format, const std::uint8_t* blocks, UINT width, UINT height, std::uint8_t* bgra) {
  const bool dxt1 = format == D3DFMT_DXT1;
  const UINT blockBytes = dxt1 ? 8 : 16;
  const UINT blocksWide = std::max(1u, (width + 3) / 4), blocksHigh = std::max(1u, (height + 3) / 4);
  for (UINT by = 0; by < blocksHigh; ++by) {
    for (UINT bx = 0; bx < blocksWide; ++bx) {
      const std::uint8_t* block = blocks + (by * blocksWide + bx) * blockBytes;
      std::uint32_t px[16];
      DecodeColourBlock(dxt1 ? block : block + 8, dxt1, px);
      if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) DecodeAlphaDxt3(block, px);
      if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) DecodeAlphaDxt5(block, px);
      for (UINT i = 0; i < 16; ++i) {
        UINT x = bx * 4 + i % 4, y = by * 4 + i / 4;
        if (x < width && y < height) std::memcpy(bgra + (static_cast<std::size_t>(y) * width + x) * 4, &px[i], 4);
      }
    }
  }
}

}  // namespace d3d9
