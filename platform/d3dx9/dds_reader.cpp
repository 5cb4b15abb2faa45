// DDS files: the header, the pixel format and the mip levels of the top surface.
#include <algorithm>
#include <cstring>

#include "platform/d3dx9/pixel_image.h"

namespace d3dx {

namespace {

constexpr size_t kHeaderEnd = 4 + 124;
constexpr DWORD kFlagMipCount = 0x20000;
constexpr DWORD kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000,
                kPfBumpDuDv = 0x80000;

DWORD U32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

struct Masks {
  DWORD bits, r, g, b, a;
};

// The format a DDS pixel format block names, or Unknown.
DWORD FormatOf(DWORD flags, DWORD fourcc, const Masks& m) {
  if (flags & kPfFourCC) {
    if (fourcc == fmt::DXT1 || fourcc == fmt::DXT3 || fourcc == fmt::DXT5) return fourcc;
    // Some writers store a plain D3DFORMAT number in the FourCC field.
    return BytesPerPixel(fourcc) ? fourcc : fmt::Unknown;
  }
  struct Known {
    DWORD flags, bits, r, g, b, a, format;
  };
  static const Known kKnown[] = {
      {kPfRgb | kPfAlphaPixels, 32, 0xff0000, 0xff00, 0xff, 0xff000000, fmt::A8R8G8B8},
      {kPfRgb, 32, 0xff0000, 0xff00, 0xff, 0, fmt::X8R8G8B8},
      {kPfRgb | kPfAlphaPixels, 32, 0xff, 0xff00, 0xff0000, 0xff000000, fmt::A8B8G8R8},
      {kPfRgb, 32, 0xff, 0xff00, 0xff0000, 0, fmt::X8B8G8R8},
      {kPfRgb, 24, 0xff0000, 0xff00, 0xff, 0, fmt::R8G8B8},
      {kPfRgb, 16, 0xf800, 0x7e0, 0x1f, 0, fmt::R5G6B5},
      {kPfRgb | kPfAlphaPixels, 16, 0x7c00, 0x3e0, 0x1f, 0x8000, fmt::A1R5G5B5},
      {kPfRgb, 16, 0x7c00, 0x3e0, 0x1f, 0, fmt::X1R5G5B5},
      {kPfRgb | kPfAlphaPixels, 16, 0xf00, 0xf0, 0xf, 0xf000, fmt::A4R4G4B4},
      {kPfAlpha, 8, 0, 0, 0, 0xff, fmt::A8},
      {kPfLuminance, 8, 0xff, 0, 0, 0, fmt::L8},
      {kPfLuminance | kPfAlphaPixels, 16, 0xff, 0, 0, 0xff00, fmt::A8L8},
      {kPfBumpDuDv, 16, 0xff, 0xff00, 0, 0, fmt::V8U8},
      {kPfBumpDuDv, 32, 0xffff, 0xffff0000, 0, 0, fmt::V16U16},
  };
  const DWORD kinds = flags & (kPfRgb | kPfAlpha | kPfLuminance | kPfBumpDuDv | kPfAlphaPixels);
  for (const Known& k : kKnown) {
    const DWORD a = (k.flags & (kPfAlphaPixels | kPfAlpha)) ? m.a : 0;
    if (kinds == k.flags && m.bits == k.bits && m.r == k.r && m.g == k.g && m.b == k.b && a == k.a) return k.format;
  }
  return fmt::Unknown;
}

}  // namespace

bool ReadDds(const BYTE* d, size_t size, PixelImage* out) {
  if (size < kHeaderEnd || std::memcmp(d, "DDS ", 4) != 0 || U32(d + 4) != 124) return false;
  const BYTE* h = d + 4;
  const DWORD flags = U32(h + 4), height = U32(h + 8), width = U32(h + 12);
  DWORD mips = (flags & kFlagMipCount) ? U32(h + 24) : 1;
  const BYTE* pf = h + 72;
  const Masks masks{U32(pf + 12), U32(pf + 16), U32(pf + 20), U32(pf + 24), U32(pf + 28)};
  const DWORD format = FormatOf(U32(pf + 4), U32(pf + 8), masks);
  if (format == fmt::Unknown || width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
      static_cast<size_t>(width) * height > kMaxImagePixels)
    return false;
  if (U32(pf + 8) == FourCC('D', 'X', '1', '0')) return false;
  mips = std::clamp<DWORD>(mips, 1, 15);
  // Cube maps and volumes: only the first face (or slice) is read, which is what 2D textures take.
  size_t offset = kHeaderEnd;
  std::vector<std::vector<BYTE>> levels;
  UINT w = width, hgt = height;
  for (DWORD i = 0; i < mips; ++i) {
    const size_t n = LevelSize(format, w, hgt);
    if (n > size - offset) return false;  // truncated
    levels.emplace_back(d + offset, d + offset + n);
    offset += n;
    if (w == 1 && hgt == 1) break;
    w = std::max(1u, w / 2);
    hgt = std::max(1u, hgt / 2);
  }
  out->width = width;
  out->height = height;
  out->format = format;
  out->fileKind = file_kind::DDS;
  out->levels = std::move(levels);
  return true;
}

}  // namespace d3dx
