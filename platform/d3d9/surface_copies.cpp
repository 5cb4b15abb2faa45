// Copies between surfaces and reading pixels back: GetRenderTargetData, StretchRect, ColorFill, UpdateSurface,
// UpdateTexture, and the read-back behind the capture API.
#include "platform/d3d9/device.h"
#include "platform/d3d9/formats.h"

#include "platform/d3d9/gl.h"

#include <algorithm>
#include <cstring>

namespace d3d9 {

HRESULT Device::ReadSurface(Surface* surface, UINT* width, UINT* height, std::vector<std::uint8_t>* rgba) {
  if (!surface) return D3DERR_INVALIDCALL;
  ImageStorage* image = surface->image();
  const FormatInfo& info = image->info();
  const UINT w = surface->width(), h = surface->height();
  rgba->assign(static_cast<std::size_t>(w) * h * 4, 0);
  *width = w;
  *height = h;
  if (info.depth) return D3DERR_INVALIDCALL;
  if (!image->gpu()) {
    // CPU-only images: the 32-bit B,G,R,A layouts.
    if (info.bytesPerPixel != 4 || info.uploadFormat != GL_BGRA || info.uploadType != GL_UNSIGNED_BYTE)
      return D3DERR_INVALIDCALL;
    const std::uint8_t* bits = image->Shadow(surface->level());
    const UINT pitch = image->Pitch(surface->level());
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        const std::uint8_t* p = bits + y * pitch + x * 4;
        std::uint8_t* o = &(*rgba)[(static_cast<std::size_t>(y) * w + x) * 4];
        o[0] = p[2];
        o[1] = p[1];
        o[2] = p[0];
        o[3] = info.swizzle[3] == GL_ONE ? 255 : p[3];
      }
    return D3D_OK;
  }
  if (!MakeCurrent()) return D3DERR_DEVICELOST;
  const unsigned texture = image->Texture();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glGetTextureImage(texture, static_cast<GLint>(surface->level()), GL_RGBA, GL_UNSIGNED_BYTE,
                    static_cast<GLsizei>(rgba->size()), rgba->data());
  // Reads ignore the texture swizzle: apply it here (A8 reads as black with alpha, X8R8G8B8 as opaque).
  const int* sw = info.swizzle;
  if (sw[0] != GL_RED || sw[1] != GL_GREEN || sw[2] != GL_BLUE || sw[3] != GL_ALPHA) {
    for (std::size_t i = 0; i < rgba->size(); i += 4) {
      std::uint8_t in[4] = {(*rgba)[i], (*rgba)[i + 1], (*rgba)[i + 2], (*rgba)[i + 3]};
      for (int c = 0; c < 4; ++c) {
        const int s = sw[c];
        (*rgba)[i + c] = s == GL_ZERO ? 0 : s == GL_ONE ? 255 : in[s - GL_RED];
      }
    }
  }
  return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) {
  auto* src = dynamic_cast<Surface*>(renderTarget);
  auto* dst = dynamic_cast<Surface*>(destination);
  if (!src || !dst || !src->image()->gpu() || dst->pool() != D3DPOOL_SYSTEMMEM || src->width() != dst->width() ||
      src->height() != dst->height() || src->image()->info().format != dst->image()->info().format)
    return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_DEVICELOST;
  const FormatInfo& info = src->image()->info();
  std::uint8_t* bits = dst->image()->Shadow(dst->level());
  const UINT size = dst->image()->Pitch(dst->level()) * dst->image()->Rows(dst->level());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glGetTextureImage(src->image()->Texture(), static_cast<GLint>(src->level()), info.uploadFormat, info.uploadType,
                    static_cast<GLsizei>(size), bits);
  return D3D_OK;
}

HRESULT Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                            const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
  auto* src = dynamic_cast<Surface*>(source);
  auto* dst = dynamic_cast<Surface*>(destination);
  if (!src || !dst || src == dst || !src->image()->gpu() || !dst->image()->gpu() || src->image()->info().depth ||
      dst->image()->info().depth || dst->image()->info().compressed)
    return D3DERR_INVALIDCALL;
  const RECT s = sourceRect ? *sourceRect : RECT{0, 0, static_cast<LONG>(src->width()), static_cast<LONG>(src->height())};
  const RECT d = destRect ? *destRect : RECT{0, 0, static_cast<LONG>(dst->width()), static_cast<LONG>(dst->height())};
  auto inside = [](const RECT& r, Surface* sf) {
    return r.left >= 0 && r.top >= 0 && r.right <= static_cast<LONG>(sf->width()) &&
           r.bottom <= static_cast<LONG>(sf->height()) && r.left < r.right && r.top < r.bottom;
  };
  if (!inside(s, src) || !inside(d, dst)) return D3DERR_INVALIDCALL;
  if (lost_ || !MakeCurrent()) return D3D_OK;
  GlSet(glNamedFramebufferTexture, readFbo_, GLenum(GL_COLOR_ATTACHMENT0), src->image()->Texture(),
        static_cast<GLint>(src->level()));
  GlSet(glNamedFramebufferTexture, blitFbo_, GLenum(GL_COLOR_ATTACHMENT0), dst->image()->Texture(),
        static_cast<GLint>(dst->level()));
  if (gl_.scissorTest) {
    GlEnable(GL_SCISSOR_TEST, false);
    gl_.scissorTest = false;
    dirty_ |= kDirtyScissor;
  }
  if (gl_.colorMask != 0xF) {  // a copy writes every channel, whatever the draws' write mask
    GlSet(glColorMask, GLboolean(GL_TRUE), GLboolean(GL_TRUE), GLboolean(GL_TRUE), GLboolean(GL_TRUE));
    gl_.colorMask = 0xF;
    dirty_ |= kDirtyRaster;
  }
  glBlitNamedFramebuffer(readFbo_, blitFbo_, s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom,
                         GL_COLOR_BUFFER_BIT, filter == D3DTEXF_POINT || filter == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
  dst->image()->MarkGpuChanged(dst->level());
  return D3D_OK;
}

HRESULT Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
  auto* target = dynamic_cast<Surface*>(surface);
  if (!target || target->pool() != D3DPOOL_DEFAULT || !target->image()->gpu() || target->image()->info().depth ||
      target->image()->info().compressed)
    return D3DERR_INVALIDCALL;
  const RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(target->width()), static_cast<LONG>(target->height())};
  if (r.left < 0 || r.top < 0 || r.right > static_cast<LONG>(target->width()) ||
      r.bottom > static_cast<LONG>(target->height()) || r.left >= r.right || r.top >= r.bottom)
    return D3DERR_INVALIDCALL;
  if (lost_ || !MakeCurrent()) return D3D_OK;
  GlSet(glNamedFramebufferTexture, blitFbo_, GLenum(GL_COLOR_ATTACHMENT0), target->image()->Texture(),
        static_cast<GLint>(target->level()));
  if (!gl_.scissorTest) {
    GlEnable(GL_SCISSOR_TEST, true);
    gl_.scissorTest = true;
  }
  if (gl_.colorMask != 0xF) {
    GlSet(glColorMask, GLboolean(GL_TRUE), GLboolean(GL_TRUE), GLboolean(GL_TRUE), GLboolean(GL_TRUE));
    gl_.colorMask = 0xF;
  }
  GlSet(glScissor, GLint(r.left), GLint(r.top), GLsizei(r.right - r.left), GLsizei(r.bottom - r.top));
  float rgba[4];
  ColorToFloats(color, rgba);
  glClearNamedFramebufferfv(blitFbo_, GL_COLOR, 0, rgba);
  std::fill(std::begin(gl_.scissor), std::end(gl_.scissor), -1);
  dirty_ |= kDirtyScissor | kDirtyRaster;
  target->image()->MarkGpuChanged(target->level());
  return D3D_OK;
}

HRESULT Device::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                              const POINT* destPoint) {
  auto* src = dynamic_cast<Surface*>(source);
  auto* dst = dynamic_cast<Surface*>(destination);
  if (!src || !dst || src->pool() != D3DPOOL_SYSTEMMEM || dst->pool() != D3DPOOL_DEFAULT ||
      src->image()->info().format != dst->image()->info().format || src->image()->info().depth)
    return D3DERR_INVALIDCALL;
  const FormatInfo& info = src->image()->info();
  const RECT s = sourceRect ? *sourceRect : RECT{0, 0, static_cast<LONG>(src->width()), static_cast<LONG>(src->height())};
  const POINT p = destPoint ? *destPoint : POINT{0, 0};
  const LONG w = s.right - s.left, h = s.bottom - s.top;
  if (s.left < 0 || s.top < 0 || w <= 0 || h <= 0 || s.right > static_cast<LONG>(src->width()) ||
      s.bottom > static_cast<LONG>(src->height()) || p.x < 0 || p.y < 0 ||
      p.x + w > static_cast<LONG>(dst->width()) || p.y + h > static_cast<LONG>(dst->height()))
    return D3DERR_INVALIDCALL;
  const UINT block = info.compressed ? 4 : 1;
  if (((s.left | s.top | p.x | p.y) % block) != 0) return D3DERR_INVALIDCALL;
  const std::uint8_t* from = src->image()->Shadow(src->level());
  std::uint8_t* to = dst->image()->Shadow(dst->level());
  const UINT fromPitch = src->image()->Pitch(src->level()), toPitch = dst->image()->Pitch(dst->level());
  const UINT rows = (static_cast<UINT>(h) + block - 1) / block;
  const UINT rowBytes = (static_cast<UINT>(w) + block - 1) / block * info.bytesPerPixel;
  for (UINT row = 0; row < rows; ++row)
    std::memcpy(to + (p.y / block + row) * toPitch + (p.x / block) * info.bytesPerPixel,
                from + (s.top / block + row) * fromPitch + (s.left / block) * info.bytesPerPixel, rowBytes);
  dst->image()->MarkShadowChanged(dst->level());
  return D3D_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination) {
  auto* src = dynamic_cast<Texture*>(source);
  auto* dst = dynamic_cast<Texture*>(destination);
  if (!src || !dst || src->pool() != D3DPOOL_SYSTEMMEM || dst->pool() != D3DPOOL_DEFAULT ||
      src->format() != dst->format())
    return D3DERR_INVALIDCALL;
  ImageStorage* from = src->image();
  ImageStorage* to = dst->image();
  // Levels are matched by size, as the source may hold more of the chain.
  UINT first = 0;
  while (first < from->levels() && from->Width(first) != to->Width(0)) ++first;
  if (first == from->levels() || from->Height(first) != to->Height(0)) return D3DERR_INVALIDCALL;
  for (UINT level = 0; level < to->levels() && first + level < from->levels(); ++level) {
    const std::size_t bytes = static_cast<std::size_t>(to->Pitch(level)) * to->Rows(level);
    std::memcpy(to->Shadow(level), from->Shadow(first + level), bytes);
    to->MarkShadowChanged(level);
  }
  return D3D_OK;
}

}  // namespace d3d9
