// Textures from image files, texture creation, surface copies and normal maps.
#include "platform/d3dx9/d3dx9tex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/base/memory_pages.h"
#include "platform/d3dx9/com_object.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/d3dx9/file_bytes.h"
#include "platform/d3dx9/pixel_image.h"

namespace d3dx {
namespace {

UINT NextPow2(UINT v) {
  UINT p = 1;
  while (p < v && p < (1u << 31)) p <<= 1;
  return p;
}

UINT FullChain(UINT w, UINT h) {
  UINT levels = 1;
  while (w > 1 || h > 1) w = std::max(1u, w / 2), h = std::max(1u, h / 2), ++levels;
  return levels;
}

DWORD FilterOrDefault(DWORD filter, DWORD fallback) { return filter == D3DX_DEFAULT ? fallback : filter; }

bool ValidFilter(DWORD filter) {
  const DWORD kind = filter & 0xFF;
  return kind >= D3DX_FILTER_NONE && kind <= D3DX_FILTER_BOX;
}

// Locks a whole level for writing. A default-pool texture that cannot be locked is filled
// through a system-memory copy, as the platform's helpers do.
class LevelWriter {
 public:
  explicit LevelWriter(IDirect3DTexture9* texture) : target_(texture) {}

  // Locks a level, whole or the rows of `rect`; the bits stay valid until Unlock.
  HRESULT Lock(UINT level, D3DLOCKED_RECT* lr, const RECT* rect = nullptr) {
    IDirect3DTexture9* tex = staging_ ? staging_.get() : target_;
    HRESULT hr = tex->LockRect(level, lr, rect, 0);
    if (FAILED(hr) && !staging_) {
      if (FAILED(MakeStaging())) return hr;
      hr = staging_->LockRect(level, lr, rect, 0);
    }
    return hr;
  }

  HRESULT Unlock(UINT level) { return (staging_ ? staging_.get() : target_)->UnlockRect(level); }

  // With `lastUse`, the pages of `data` go back to the system as they are copied.
  HRESULT Write(UINT level, DWORD format, UINT w, UINT h, std::vector<BYTE>& data, bool lastUse = false) {
    D3DLOCKED_RECT lr{};
    if (const HRESULT hr = Lock(level, &lr); FAILED(hr)) return hr;
    const size_t pitch = RowPitch(format, w), rows = RowCount(format, h);
    constexpr size_t kReleaseStep = size_t{4} << 20;
    size_t copied = 0;
    for (size_t r = 0; r < rows; ++r) {
      std::memcpy(static_cast<BYTE*>(lr.pBits) + r * lr.Pitch, data.data() + r * pitch, pitch);
      if (lastUse && (r + 1) * pitch - copied >= kReleaseStep) {
        ReleaseConsumedPages(data.data() + copied, (r + 1) * pitch - copied);
        copied = (r + 1) * pitch;
      }
    }
    return Unlock(level);
  }

  HRESULT Finish() {
    if (!staging_) return S_OK;
    Ref<IDirect3DDevice9> device;
    HRESULT hr = target_->GetDevice(device.out());
    return SUCCEEDED(hr) ? device->UpdateTexture(staging_.get(), target_) : hr;
  }

 private:
  HRESULT MakeStaging() {
    D3DSURFACE_DESC desc{};
    Ref<IDirect3DDevice9> device;
    HRESULT hr = target_->GetLevelDesc(0, &desc);
    if (SUCCEEDED(hr)) hr = target_->GetDevice(device.out());
    if (SUCCEEDED(hr))
      hr = device->CreateTexture(desc.Width, desc.Height, target_->GetLevelCount(), 0, desc.Format, D3DPOOL_SYSTEMMEM,
                                 staging_.out(), nullptr);
    return hr;
  }

  IDirect3DTexture9* target_;
  Ref<IDirect3DTexture9> staging_;
};

void ApplyColorKey(BYTE* bgra, size_t bytes, D3DCOLOR key) {
  if (key == 0) return;
  for (size_t i = 0; i + 3 < bytes; i += 4) {
    BYTE* p = bgra + i;
    const D3DCOLOR c = (static_cast<D3DCOLOR>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
    if (c == key) std::memset(p, 0, 4);
  }
}

D3DXIMAGE_FILEFORMAT FileFormatOf(DWORD kind) { return static_cast<D3DXIMAGE_FILEFORMAT>(kind); }

// The levels a file holds: a PNG read only as far as its header holds its one level still to decode.
UINT FileLevels(const PixelImage& img) { return std::max<UINT>(1, static_cast<UINT>(img.levels.size())); }

void FillInfo(const PixelImage& img, D3DXIMAGE_INFO* info) {
  if (!info) return;
  info->Width = img.width;
  info->Height = img.height;
  info->Depth = 1;
  info->MipLevels = FileLevels(img);
  info->Format = static_cast<D3DFORMAT>(img.format);
  info->ResourceType = D3DRTYPE_TEXTURE;
  info->ImageFileFormat = FileFormatOf(img.fileKind);
}

// The texture size for an asked size: the image's own (rounded up to a power of two for the defaults),
// never above the device's largest texture side, so a larger image is scaled down to fit.
UINT ResolveSize(UINT asked, UINT source, UINT deviceMax) {
  UINT size = asked;
  if (asked == 0 || asked == D3DX_DEFAULT) size = NextPow2(source);
  else if (asked == D3DX_DEFAULT_NONPOW2 || asked == D3DX_FROM_FILE) size = source;
  return deviceMax != 0 ? std::min(size, deviceMax) : size;
}

// The device's largest texture width and height; 0 (no limit) when it does not say.
void MaxTextureSize(IDirect3DDevice9* device, UINT* width, UINT* height) {
  D3DCAPS9 caps{};
  const bool known = SUCCEEDED(device->GetDeviceCaps(&caps));
  *width = known ? caps.MaxTextureWidth : 0;
  *height = known ? caps.MaxTextureHeight : 0;
}

// The top level as BGRA at the texture's size (w, h). The decoded pixels are handed over rather than
// copied where they already are that, and are gone from `img` afterwards.
bool TopLevelBgra(PixelImage* img, UINT w, UINT h, DWORD filter, std::vector<BYTE>* out) {
  std::vector<BYTE> source;
  if (img->format == fmt::A8R8G8B8)
    source = std::move(img->levels[0]);
  else if (!ToBgra(img->format, img->width, img->height, img->levels[0].data(), &source))
    return false;
  img->levels.clear();
  if (w == img->width && h == img->height)
    *out = std::move(source);
  else
    *out = ResizeBgra(source.data(), img->width, img->height, w, h, filter);
  return true;
}

// Reads a whole surface as BGRA. Surfaces that cannot be locked (render targets) are read
// through a system-memory copy.
HRESULT ReadSurface(IDirect3DSurface9* surface, std::vector<BYTE>* bgra, D3DSURFACE_DESC* desc) {
  HRESULT hr = surface->GetDesc(desc);
  if (FAILED(hr)) return hr;
  Ref<IDirect3DSurface9> copy;
  IDirect3DSurface9* src = surface;
  D3DLOCKED_RECT lr{};
  if (FAILED(surface->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
    Ref<IDirect3DDevice9> device;
    hr = surface->GetDevice(device.out());
    if (SUCCEEDED(hr))
      hr = device->CreateOffscreenPlainSurface(desc->Width, desc->Height, desc->Format, D3DPOOL_SYSTEMMEM, copy.out(), nullptr);
    if (SUCCEEDED(hr)) hr = device->GetRenderTargetData(surface, copy.get());
    if (SUCCEEDED(hr)) hr = copy->LockRect(&lr, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    src = copy.get();
  }
  const size_t pitch = RowPitch(desc->Format, desc->Width), rows = RowCount(desc->Format, desc->Height);
  std::vector<BYTE> packed(pitch * rows);
  for (size_t r = 0; r < rows; ++r) std::memcpy(packed.data() + r * pitch, static_cast<BYTE*>(lr.pBits) + r * lr.Pitch, pitch);
  src->UnlockRect();
  if (pitch == 0 || !ToBgra(desc->Format, desc->Width, desc->Height, packed.data(), bgra)) return D3DERR_INVALIDCALL;
  return S_OK;
}

HRESULT FillSurface(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, const std::vector<BYTE>& packed) {
  D3DLOCKED_RECT lr{};
  const HRESULT hr = surface->LockRect(&lr, nullptr, 0);
  if (FAILED(hr)) return hr;
  const size_t pitch = RowPitch(desc.Format, desc.Width), rows = RowCount(desc.Format, desc.Height);
  for (size_t r = 0; r < rows; ++r) std::memcpy(static_cast<BYTE*>(lr.pBits) + r * lr.Pitch, packed.data() + r * pitch, pitch);
  return surface->UnlockRect();
}

// Writes a whole surface from BGRA. A surface that cannot be locked (a render target) is
// filled through a system-memory surface and UpdateSurface.
HRESULT WriteSurface(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, const std::vector<BYTE>& bgra) {
  std::vector<BYTE> packed;
  if (!FromBgra(desc.Format, desc.Width, desc.Height, bgra.data(), &packed)) return D3DERR_INVALIDCALL;
  if (SUCCEEDED(FillSurface(surface, desc, packed))) return S_OK;
  Ref<IDirect3DDevice9> device;
  Ref<IDirect3DSurface9> staging;
  HRESULT hr = surface->GetDevice(device.out());
  if (SUCCEEDED(hr))
    hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, staging.out(), nullptr);
  if (SUCCEEDED(hr)) hr = FillSurface(staging.get(), desc, packed);
  if (SUCCEEDED(hr)) hr = device->UpdateSurface(staging.get(), nullptr, surface, nullptr);
  return hr;
}

bool ClipRect(const RECT* r, UINT w, UINT h, RECT* out) {
  *out = r ? *r : RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
  return out->left >= 0 && out->top >= 0 && out->left < out->right && out->top < out->bottom &&
         static_cast<UINT>(out->right) <= w && static_cast<UINT>(out->bottom) <= h;
}

std::vector<BYTE> Crop(const std::vector<BYTE>& bgra, UINT w, const RECT& r) {
  const UINT cw = r.right - r.left, ch = r.bottom - r.top;
  std::vector<BYTE> out(static_cast<size_t>(cw) * ch * 4);
  for (UINT y = 0; y < ch; ++y)
    std::memcpy(&out[static_cast<size_t>(y) * cw * 4], &bgra[((static_cast<size_t>(r.top) + y) * w + r.left) * 4], cw * 4);
  return out;
}


// The top level of a w x h B,G,R,A texture taking a PNG's rows as they are decoded: the image in its top left
// corner, keyed colour made transparent black, the rest transparent black. Locked a band of rows at a time, so the
// level is never held whole beside the texture; an interlaced file, whose passes come back to every row, and a
// chain of levels made from the top lock the level whole.
class PngLevel {
 public:
  PngLevel(LevelWriter& writer, const PixelImage& img, UINT w, UINT h, D3DCOLOR key, bool whole)
      : writer_(writer), imageWidth_(img.width), imageHeight_(img.height), width_(w), height_(h), key_(key),
        band_(whole ? h : std::max(1u, static_cast<UINT>((size_t{4} << 20) / (size_t{w} * 4)))) {}

  static BYTE* RowOf(void* context, UINT y) { return static_cast<PngLevel*>(context)->Row(y); }

  // Row y, locking the band that holds it; null when it cannot be locked.
  BYTE* Row(UINT y) {
    if (!locked_ || y < top_ || y >= top_ + rows_) {
      if (FAILED(Flush())) return nullptr;
      top_ = y / band_ * band_;
      rows_ = std::min(band_, height_ - top_);
      const RECT rect{0, static_cast<LONG>(top_), static_cast<LONG>(width_), static_cast<LONG>(top_ + rows_)};
      D3DLOCKED_RECT lr{};
      if (FAILED(writer_.Lock(0, &lr, &rect))) return nullptr;
      bits_ = static_cast<BYTE*>(lr.pBits);
      pitch_ = static_cast<size_t>(lr.Pitch);
      locked_ = true;
    }
    return bits_ + (y - top_) * pitch_;
  }

  // The locked band keyed and cleared beside the image, then unlocked; `next` is made from it first when given.
  HRESULT Flush(DWORD mipFilter = 0, std::vector<BYTE>* next = nullptr) {
    if (!locked_) return S_OK;
    const size_t imageRow = size_t{imageWidth_} * 4, row = size_t{width_} * 4;
    for (UINT y = top_; y < top_ + rows_; ++y) {
      BYTE* line = bits_ + (y - top_) * pitch_;
      if (y >= imageHeight_) {
        std::memset(line, 0, row);
      } else {
        ApplyColorKey(line, imageRow, key_);
        std::memset(line + imageRow, 0, row - imageRow);
      }
    }
    if (next && pitch_ == row)
      *next = ResizeBgra(bits_, width_, height_, std::max(1u, width_ / 2), std::max(1u, height_ / 2), mipFilter);
    locked_ = false;
    return writer_.Unlock(0);
  }

  ~PngLevel() { Flush(); }

 private:
  LevelWriter& writer_;
  const UINT imageWidth_, imageHeight_, width_, height_;
  const D3DCOLOR key_;
  const UINT band_;
  UINT top_ = 0, rows_ = 0;
  BYTE* bits_ = nullptr;
  size_t pitch_ = 0;
  bool locked_ = false;
};

// Decodes a PNG straight into the top level (see PngLevel). With `next`, the level below is made from the top.
HRESULT WritePngTop(LevelWriter& writer, const BYTE* data, size_t size, const PixelImage& img, bool interlaced,
                    UINT w, UINT h, D3DCOLOR colorKey, DWORD mipFilter, std::vector<BYTE>* next) {
  PngLevel level(writer, img, w, h, colorKey, interlaced || next);
  if (!DecodePngRows(data, size, img.width, img.height, PngRowTarget{PngLevel::RowOf, &level}))
    return D3DXERR_INVALIDDATA;
  for (UINT y = img.height; y < h; ++y)  // rows below the image
    if (!level.Row(y)) return D3DERR_INVALIDCALL;
  const HRESULT hr = level.Flush(mipFilter, next);
  if (SUCCEEDED(hr) && next && next->empty()) return D3DERR_INVALIDCALL;
  return hr;
}

}  // namespace
}  // namespace d3dx

using namespace d3dx;

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
  PixelImage img;
  if (!data || !info) return D3DERR_INVALIDCALL;
  if (!DecodeImageFile(data, size, &img)) return D3DXERR_INVALIDDATA;
  FillInfo(img, info);
  return S_OK;
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                            PALETTEENTRY* /*palette*/, IDirect3DTexture9** texture) {
  if (!device || !data || !texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  filter = FilterOrDefault(filter, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER);
  mipFilter = FilterOrDefault(mipFilter, D3DX_FILTER_BOX);
  if (!ValidFilter(filter) || !ValidFilter(mipFilter)) return D3DERR_INVALIDCALL;
  // Lower levels are always made from the level above; "none" samples it.
  if ((mipFilter & 0xFF) == D3DX_FILTER_NONE) mipFilter = D3DX_FILTER_POINT;
  PixelImage img;
  // A PNG is read as far as its header here, and decoded once the texture is made.
  const BYTE* bytes = static_cast<const BYTE*>(data);
  const bool png = IsRowDecodedPng(bytes, size);
  bool interlaced = false;
  if (png) {
    if (!ReadPngSize(bytes, size, &img.width, &img.height, &interlaced)) return D3DXERR_INVALIDDATA;
    img.format = fmt::A8R8G8B8;
    img.fileKind = file_kind::PNG;
  } else if (!DecodeImageFile(data, size, &img)) {
    return D3DXERR_INVALIDDATA;
  }
  FillInfo(img, srcInfo);

  UINT maxWidth = 0, maxHeight = 0;
  MaxTextureSize(device, &maxWidth, &maxHeight);
  const UINT w = ResolveSize(width, img.width, maxWidth), h = ResolveSize(height, img.height, maxHeight);
  if (w > kMaxImageSide || h > kMaxImageSide || static_cast<size_t>(w) * h > kMaxImagePixels) return D3DERR_INVALIDCALL;
  UINT levels = mipLevels == D3DX_FROM_FILE ? FileLevels(img)
                : (mipLevels == 0 || mipLevels == D3DX_DEFAULT) ? FullChain(w, h)
                                                                 : std::min(mipLevels, FullChain(w, h));
  D3DFORMAT wanted = format;
  if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE)
    wanted = img.fileKind == file_kind::DDS ? static_cast<D3DFORMAT>(img.format) : D3DFMT_A8R8G8B8;

  Ref<IDirect3DTexture9> tex;
  HRESULT hr = device->CreateTexture(w, h, levels, usage, wanted, pool, tex.out(), nullptr);
  if (FAILED(hr)) return hr;
  D3DSURFACE_DESC desc{};
  if (FAILED(hr = tex->GetLevelDesc(0, &desc))) return hr;
  levels = tex->GetLevelCount();
  const DWORD target = desc.Format;  // the device may hold a format in a wider layout

  // Stored levels go in untouched when size and format already match.
  const bool rawFits = w == img.width && h == img.height && target == img.format && colorKey == 0;
  LevelWriter writer(tex.get());
  std::vector<BYTE> level;  // BGRA of the level above, while levels are made here
  UINT lw = w, lh = h, first = 0;
  // A PNG goes straight into the top level when that takes its rows as they are: B,G,R,A at the image's size, or
  // larger with the image in the corner (no filter). Otherwise it is decoded whole and made to fit as other files.
  if (png) {
    const bool sameSize = w == img.width && h == img.height;
    const bool corner = (filter & 0xFF) == D3DX_FILTER_NONE && w >= img.width && h >= img.height;
    if (target == D3DFMT_A8R8G8B8 && (sameSize || corner)) {
      if (FAILED(hr = WritePngTop(writer, bytes, size, img, interlaced, w, h, colorKey, mipFilter,
                                  levels > 1 ? &level : nullptr)))
        return hr;
      first = 1;
      lw = std::max(1u, w / 2);
      lh = std::max(1u, h / 2);
    } else if (!DecodeImageFile(data, size, &img)) {
      return D3DXERR_INVALIDDATA;
    }
  }
  for (UINT i = first; i < levels; ++i) {
    std::vector<BYTE> bytes;
    std::vector<BYTE>* data = &bytes;
    if (rawFits && i < img.levels.size()) {
      data = &img.levels[i];
    } else {
      if (level.empty()) {
        if (!TopLevelBgra(&img, w, h, filter, &level)) return D3DXERR_INVALIDDATA;
        ApplyColorKey(level.data(), level.size(), colorKey);
        for (UINT k = 0; k < i; ++k) {  // raw levels ran out: continue the chain from the top
          const UINT pw = std::max(1u, w >> k), ph = std::max(1u, h >> k);
          level = ResizeBgra(level.data(), pw, ph, std::max(1u, pw / 2), std::max(1u, ph / 2), mipFilter);
        }
      } else if (i > first) {  // the level a PNG's top made is already there
        level = ResizeBgra(level.data(), std::max(1u, w >> (i - 1)), std::max(1u, h >> (i - 1)), lw, lh, mipFilter);
      }
      if (target == D3DFMT_A8R8G8B8) data = &level;  // BGRA bytes are that format's layout
      else if (!FromBgra(target, lw, lh, level.data(), &bytes)) return D3DERR_INVALIDCALL;
    }
    // The level above is kept only while it makes the next one.
    if (FAILED(hr = writer.Write(i, target, lw, lh, *data, data != &level || i + 1 == levels))) return hr;
    lw = std::max(1u, lw / 2);
    lh = std::max(1u, lh / 2);
  }
  if (FAILED(hr = writer.Finish())) return hr;
  *texture = tex.detach();
  return S_OK;
}

HRESULT D3DXCreateTextureFromFileExW(IDirect3DDevice9* device, LPCWSTR file, UINT width, UINT height, UINT mipLevels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                     D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                     IDirect3DTexture9** texture) {
  if (!device || !file || !texture) return D3DERR_INVALIDCALL;
  std::vector<BYTE> bytes;
  if (!ReadFileBytes(file, &bytes)) return D3DERR_NOTFOUND;
  return D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), static_cast<UINT>(bytes.size()), width, height,
                                             mipLevels, usage, format, pool, filter, mipFilter, colorKey, srcInfo,
                                             palette, texture);
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture) {
  return D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                             D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                             nullptr, texture);
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
  if (!device || !texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  const UINT w = (width == 0 || width == D3DX_DEFAULT) ? 256 : width;
  const UINT h = (height == 0 || height == D3DX_DEFAULT) ? 256 : height;
  if (w > kMaxImageSide || h > kMaxImageSide) return D3DERR_INVALIDCALL;
  const UINT levels = (mipLevels == 0 || mipLevels == D3DX_DEFAULT) ? FullChain(w, h) : std::min(mipLevels, FullChain(w, h));
  if (format == D3DFMT_UNKNOWN) format = D3DFMT_A8R8G8B8;
  return device->CreateTexture(w, h, levels, usage, format, pool, texture, nullptr);
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY* /*destPalette*/, const RECT* destRect,
                                   IDirect3DSurface9* source, const PALETTEENTRY* /*sourcePalette*/,
                                   const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey) {
  if (!dest || !source) return D3DERR_INVALIDCALL;
  filter = FilterOrDefault(filter, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER);
  if (!ValidFilter(filter)) return D3DERR_INVALIDCALL;
  std::vector<BYTE> src, dst;
  D3DSURFACE_DESC sd{}, dd{};
  HRESULT hr = ReadSurface(source, &src, &sd);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = dest->GetDesc(&dd))) return hr;
  RECT sr, dr;
  if (!ClipRect(sourceRect, sd.Width, sd.Height, &sr) || !ClipRect(destRect, dd.Width, dd.Height, &dr))
    return D3DERR_INVALIDCALL;
  const UINT sw = sr.right - sr.left, sh = sr.bottom - sr.top, dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  std::vector<BYTE> part = ResizeBgra(Crop(src, sd.Width, sr).data(), sw, sh, dw, dh, filter);
  ApplyColorKey(part.data(), part.size(), colorKey);
  const bool whole = dw == dd.Width && dh == dd.Height;
  if (whole) {
    dst = std::move(part);
  } else {  // keep the rest of the destination
    if (FAILED(hr = ReadSurface(dest, &dst, &dd))) return hr;
    for (UINT y = 0; y < dh; ++y)
      std::memcpy(&dst[((static_cast<size_t>(dr.top) + y) * dd.Width + dr.left) * 4], &part[static_cast<size_t>(y) * dw * 4], dw * 4);
  }
  return WriteSurface(dest, dd, dst);
}

HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* base, const PALETTEENTRY* /*palette*/, UINT sourceLevel, DWORD filter) {
  if (!base || base->GetType() != D3DRTYPE_TEXTURE) return D3DERR_INVALIDCALL;
  auto* texture = static_cast<IDirect3DTexture9*>(base);
  filter = FilterOrDefault(filter, D3DX_FILTER_BOX);
  if (sourceLevel == D3DX_DEFAULT) sourceLevel = 0;
  if (!ValidFilter(filter) || sourceLevel >= texture->GetLevelCount()) return D3DERR_INVALIDCALL;
  for (UINT i = sourceLevel + 1; i < texture->GetLevelCount(); ++i) {
    Ref<IDirect3DSurface9> above, below;
    HRESULT hr = texture->GetSurfaceLevel(i - 1, above.out());
    if (SUCCEEDED(hr)) hr = texture->GetSurfaceLevel(i, below.out());
    if (SUCCEEDED(hr)) hr = D3DXLoadSurfaceFromSurface(below.get(), nullptr, nullptr, above.get(), nullptr, nullptr, filter, 0);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT D3DXComputeNormalMap(IDirect3DTexture9* texture, IDirect3DTexture9* source, const PALETTEENTRY* /*palette*/,
                             DWORD flags, DWORD channel, float amplitude) {
  if (!texture || !source) return D3DERR_INVALIDCALL;
  Ref<IDirect3DSurface9> srcSurface, dstSurface;
  HRESULT hr = source->GetSurfaceLevel(0, srcSurface.out());
  if (SUCCEEDED(hr)) hr = texture->GetSurfaceLevel(0, dstSurface.out());
  if (FAILED(hr)) return hr;
  std::vector<BYTE> src;
  D3DSURFACE_DESC sd{}, dd{};
  if (FAILED(hr = ReadSurface(srcSurface.get(), &src, &sd))) return hr;
  if (FAILED(hr = dstSurface->GetDesc(&dd))) return hr;
  if (sd.Width != dd.Width || sd.Height != dd.Height) return D3DERR_INVALIDCALL;
  const UINT w = sd.Width, h = sd.Height;
  auto height = [&](int x, int y) {
    // Edges wrap unless told to mirror.
    if (x < 0 || x >= static_cast<int>(w)) x = (flags & D3DX_NORMALMAP_MIRROR_U) ? std::clamp(x < 0 ? -x : 2 * static_cast<int>(w) - 2 - x, 0, static_cast<int>(w) - 1) : (x + w) % w;
    if (y < 0 || y >= static_cast<int>(h)) y = (flags & D3DX_NORMALMAP_MIRROR_V) ? std::clamp(y < 0 ? -y : 2 * static_cast<int>(h) - 2 - y, 0, static_cast<int>(h) - 1) : (y + h) % h;
    const BYTE* p = &src[(static_cast<size_t>(y) * w + x) * 4];
    switch (channel) {
      case D3DX_CHANNEL_GREEN: return p[1] / 255.0f;
      case D3DX_CHANNEL_BLUE: return p[0] / 255.0f;
      case D3DX_CHANNEL_ALPHA: return p[3] / 255.0f;
      case D3DX_CHANNEL_LUMINANCE: return (p[2] * 0.3f + p[1] * 0.59f + p[0] * 0.11f) / 255.0f;
      default: return p[2] / 255.0f;
    }
  };
  const float sign = (flags & D3DX_NORMALMAP_INVERTSIGN) ? -1.0f : 1.0f;
  std::vector<BYTE> out(static_cast<size_t>(w) * h * 4);
  for (UINT y = 0; y < h; ++y) {
    for (UINT x = 0; x < w; ++x) {
      const int ix = static_cast<int>(x), iy = static_cast<int>(y);
      D3DXVECTOR3 n(sign * amplitude * (height(ix - 1, iy) - height(ix + 1, iy)) * 0.5f,
                    sign * amplitude * (height(ix, iy - 1) - height(ix, iy + 1)) * 0.5f, 1.0f);
      D3DXVec3Normalize(&n, &n);
      BYTE* d = &out[(static_cast<size_t>(y) * w + x) * 4];
      d[2] = static_cast<BYTE>(std::lround((n.x * 0.5f + 0.5f) * 255));
      d[1] = static_cast<BYTE>(std::lround((n.y * 0.5f + 0.5f) * 255));
      d[0] = static_cast<BYTE>(std::lround((n.z * 0.5f + 0.5f) * 255));
      d[3] = 255;
    }
  }
  return WriteSurface(dstSurface.get(), dd, out);
}
