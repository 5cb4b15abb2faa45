#include "platform/d3d9/capture.h"

#include "platform/d3d9/device.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8 0
#include <stb/stb_image_write.h>

D3DCOLOR CapturedImage::Pixel(UINT x, UINT y) const {
  if (x >= width || y >= height) return 0;
  const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return D3DCOLOR_ARGB(p[3], p[0], p[1], p[2]);
}

HRESULT CaptureSurface(IDirect3DSurface9* surface, CapturedImage* image) {
  auto* impl = dynamic_cast<d3d9::Surface*>(surface);
  if (!impl || !image) return D3DERR_INVALIDCALL;
  return impl->device()->ReadSurface(impl, &image->width, &image->height, &image->rgba);
}

HRESULT CaptureBackBuffer(IDirect3DDevice9* device, CapturedImage* image) {
  if (!device || !image) return D3DERR_INVALIDCALL;
  IDirect3DSurface9* back = nullptr;
  HRESULT hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  if (FAILED(hr)) return hr;
  hr = CaptureSurface(back, image);
  back->Release();
  return hr;
}

bool WritePng(const std::string& path, const CapturedImage& image) {
  if (image.width == 0 || image.height == 0 || image.rgba.size() < std::size_t(image.width) * image.height * 4)
    return false;
  return stbi_write_png(path.c_str(), static_cast<int>(image.width), static_cast<int>(image.height), 4,
                        image.rgba.data(), static_cast<int>(image.width * 4)) != 0;
}
