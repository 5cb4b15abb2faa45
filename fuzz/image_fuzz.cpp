// Creates textures from arbitrary bytes as image files (PNG, JPEG, BMP, TGA, GIF, DDS), as the
// player does: through D3DXCreateTextureFromFileInMemoryEx on a headless device, once at the
// file's own size, levels and format and once resized, colour-keyed and converted. Without a
// device, the decoding, conversion and resampling that texture creation does before the upload.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <stb/stb_image.h>

#include "fuzz/headless_device.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/pixel_image.h"

namespace {

// A few header bytes can claim millions of pixels. Decoding them runs the same code as a small
// image at a thousand times the cost, so claims beyond a megapixel are not decoded, and textures
// are made only of small images.
constexpr std::uint64_t kMaxDecodedPixels = 1 << 20;
constexpr std::uint64_t kMaxCreatedPixels = 256 * 256;

bool ClaimsHugeImage(const std::uint8_t* data, std::size_t size) {
  int w = 0, h = 0, components = 0;
  return size <= 0x7FFFFFFF && stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &components) &&
         static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > kMaxDecodedPixels;
}

void CreateTexture(IDirect3DDevice9* device, const std::uint8_t* data, UINT size, UINT width, UINT height,
                   UINT levels, D3DFORMAT format, DWORD filter, D3DCOLOR colorKey) {
  IDirect3DTexture9* texture = nullptr;
  if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, data, size, width, height, levels, 0, format,
                                                    D3DPOOL_MANAGED, filter, D3DX_DEFAULT, colorKey, nullptr,
                                                    nullptr, &texture)))
    texture->Release();
}

void WithoutDevice(const std::uint8_t* data, std::size_t size) {
  d3dx::PixelImage image;
  if (!d3dx::DecodeImageFile(data, size, &image)) return;
  std::vector<BYTE> bgra, packed;
  if (!d3dx::ToBgra(image.format, image.width, image.height, image.levels[0].data(), &bgra)) return;
  const std::vector<BYTE> resized = d3dx::ResizeBgra(bgra.data(), image.width, image.height, 7, 5, D3DX_DEFAULT);
  d3dx::FromBgra(d3dx::fmt::R5G6B5, 7, 5, resized.data(), &packed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  D3DXIMAGE_INFO info;
  if (size > 0xFFFFFFFFu || ClaimsHugeImage(data, size)) return 0;
  if (FAILED(D3DXGetImageInfoFromFileInMemory(data, static_cast<UINT>(size), &info))) return 0;
  if (static_cast<std::uint64_t>(info.Width) * info.Height > kMaxCreatedPixels) return 0;
  IDirect3DDevice9* device = FuzzDevice();
  if (!device) {
    WithoutDevice(data, size);
    return 0;
  }
  const UINT n = static_cast<UINT>(size);
  CreateTexture(device, data, n, D3DX_FROM_FILE, D3DX_FROM_FILE, D3DX_FROM_FILE, D3DFMT_FROM_FILE, D3DX_FILTER_NONE, 0);
  CreateTexture(device, data, n, 7, 5, D3DX_DEFAULT, D3DFMT_R5G6B5, D3DX_DEFAULT, 0xFF000000);
  return 0;
}
