// Image files to pixel arrays: DDS by our own reader, PNG a row at a time (png_rows.cpp), the rest through stb_image.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <stb/stb_image.h>

#include "platform/base/memory_pages.h"
#include "platform/d3dx9/pixel_image.h"

namespace d3dx {

namespace {

bool StartsWith(const BYTE* d, size_t n, const char* magic, size_t len) { return n >= len && std::memcmp(d, magic, len) == 0; }

// The file kind from its signature; stb_image decides whether the rest is sound.
bool SniffKind(const BYTE* d, size_t n, DWORD* kind) {
  if (StartsWith(d, n, "\x89PNG", 4)) *kind = file_kind::PNG;
  else if (StartsWith(d, n, "\xFF\xD8", 2)) *kind = file_kind::JPG;
  else if (StartsWith(d, n, "BM", 2)) *kind = file_kind::BMP;
  else if (StartsWith(d, n, "GIF8", 4)) *kind = file_kind::GIF;
  else if (n >= 18 && (d[2] == 1 || d[2] == 2 || d[2] == 3 || d[2] == 9 || d[2] == 10 || d[2] == 11) && d[1] <= 1)
    *kind = file_kind::TGA;  // TGA has no signature: image type 1-3 or 9-11, colour map flag 0/1
  else return false;
  return true;
}

// Whether a PNG holds a transparency chunk before its image data.
bool HasPngTransparency(const BYTE* d, size_t n) {
  for (size_t at = 8; at + 8 <= n;) {
    const size_t length = (size_t{d[at]} << 24) | (size_t{d[at + 1]} << 16) | (size_t{d[at + 2]} << 8) | d[at + 3];
    if (std::memcmp(d + at + 4, "tRNS", 4) == 0) return true;
    if (std::memcmp(d + at + 4, "IDAT", 4) == 0 || length > n - at - 8) return false;
    at += 12 + length;
  }
  return false;
}

}  // namespace

bool DecodeImageFile(const void* data, size_t size, PixelImage* out) {
  const BYTE* d = static_cast<const BYTE*>(data);
  if (!d || size == 0) return false;
  if (StartsWith(d, size, "DDS ", 4)) return ReadDds(d, size, out);
  if (IsRowDecodedPng(d, size)) {
    UINT w = 0, h = 0;
    if (!ReadPngSize(d, size, &w, &h)) return false;
    std::vector<BYTE> bgra(size_t{w} * h * 4);
    if (!DecodePngRows(d, size, w, h, bgra.data(), size_t{w} * 4)) return false;
    out->width = w;
    out->height = h;
    out->format = fmt::A8R8G8B8;
    out->fileKind = file_kind::PNG;
    out->levels.clear();
    out->levels.push_back(std::move(bgra));
    return true;
  }
  DWORD kind;
  if (!SniffKind(d, size, &kind) || size > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(d, static_cast<int>(size), &w, &h, &comp)) return false;
  if (w <= 0 || h <= 0 || static_cast<UINT>(w) > kMaxImageSide || static_cast<UINT>(h) > kMaxImageSide ||
      static_cast<size_t>(w) * h > kMaxImagePixels)
    return false;
  // Decoded as three channels when there is no alpha (a quarter less memory; a PNG's transparency chunk adds an
  // alpha the header does not count), widened to B,G,R,A in place, then moved into the level with its pages given
  // back as they are copied: the pixels are never held twice.
  comp = comp == 3 && !(kind == file_kind::PNG && HasPngTransparency(d, size)) ? 3 : 4;
  stbi_uc* px = stbi_load_from_memory(d, static_cast<int>(size), &w, &h, nullptr, comp);
  if (!px) return false;
  const size_t count = static_cast<size_t>(w) * h, bytes = count * 4;
  if (comp != 4) {
    auto* wide = static_cast<stbi_uc*>(std::realloc(px, bytes));
    if (!wide) {
      stbi_image_free(px);
      return false;
    }
    px = wide;
  }
  for (size_t i = count; i-- > 0;) {  // back to front: a pixel's four bytes never overwrite one not yet read
    const stbi_uc* p = px + i * static_cast<size_t>(comp);
    const stbi_uc r = p[0], g = p[1], b = p[2], a = comp == 4 ? p[3] : 255;
    stbi_uc* q = px + i * 4;
    q[0] = b, q[1] = g, q[2] = r, q[3] = a;
  }
  out->width = static_cast<UINT>(w);
  out->height = static_cast<UINT>(h);
  out->format = fmt::A8R8G8B8;
  out->fileKind = kind;
  std::vector<BYTE> bgra;
  bgra.reserve(bytes);
  constexpr size_t kStep = size_t{4} << 20;
  for (size_t at = 0; at < bytes; at += kStep) {
    const size_t n = std::min(kStep, bytes - at);
    bgra.insert(bgra.end(), px + at, px + at + n);
    ReleaseConsumedPages(px + at, n);
  }
  stbi_image_free(px);
  out->levels.clear();
  out->levels.push_back(std::move(bgra));  // moved: assign(1, value) would copy the pixels
  return true;
}

}  // namespace d3dx
