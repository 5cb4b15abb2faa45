// Image files to pixel arrays: DDS by our own reader, the rest through stb_image.
#include <cstring>
#include <limits>

#include <stb/stb_image.h>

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

}  // namespace

bool DecodeImageFile(const void* data, size_t size, PixelImage* out) {
  const BYTE* d = static_cast<const BYTE*>(data);
  if (!d || size == 0) return false;
  if (StartsWith(d, size, "DDS ", 4)) return ReadDds(d, size, out);
  DWORD kind;
  if (!SniffKind(d, size, &kind) || size > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(d, static_cast<int>(size), &w, &h, &comp)) return false;
  if (w <= 0 || h <= 0 || static_cast<UINT>(w) > kMaxImageSide || static_cast<UINT>(h) > kMaxImageSide ||
      static_cast<size_t>(w) * h > kMaxImagePixels)
    return false;
  stbi_uc* px = stbi_load_from_memory(d, static_cast<int>(size), &w, &h, &comp, 4);
  if (!px) return false;
  out->width = static_cast<UINT>(w);
  out->height = static_cast<UINT>(h);
  out->format = fmt::A8R8G8B8;
  out->fileKind = kind;
  std::vector<BYTE> bgra(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < bgra.size(); i += 4) {
    bgra[i] = px[i + 2];
    bgra[i + 1] = px[i + 1];
    bgra[i + 2] = px[i];
    bgra[i + 3] = px[i + 3];
  }
  stbi_image_free(px);
  out->levels.clear();
  out->levels.push_back(std::move(bgra));  // moved: assign(1, value) would copy the pixels
  return true;
}

}  // namespace d3dx
