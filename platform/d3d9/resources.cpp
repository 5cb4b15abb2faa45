#include "platform/base/memory_pages.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/gl.h"

#include <algorithm>
#include <cstring>

namespace d3d9 {

// ---- Reference counting -----------------------------------------------------------------------------------------------

DeviceChild::DeviceChild(Device* device, D3DPOOL pool, bool ownedByDevice)
    : device_(device), pool_(pool), publicRefs_(ownedByDevice ? 0 : 1), bindRefs_(ownedByDevice ? 1 : 0) {
  if (!ownedByDevice) {
    device_->AddRef();
    device_->ChildPublicRefChanged(*this, true);
  }
}

DeviceChild::~DeviceChild() = default;

ULONG DeviceChild::AddRefPublic() {
  if (publicRefs_++ == 0) {
    device_->AddRef();
    device_->ChildPublicRefChanged(*this, true);
  }
  return publicRefs_;
}

ULONG DeviceChild::ReleasePublic() {
  if (publicRefs_ == 0) return 0;
  const ULONG left = --publicRefs_;
  if (left == 0) {
    Device* device = device_;
    device->ChildPublicRefChanged(*this, false);
    if (bindRefs_ == 0) delete this;
    device->Release();  // may destroy the device, which drops its bindings (and so this object)
  }
  return left;
}

void DeviceChild::Unbind() {
  if (bindRefs_ > 0 && --bindRefs_ == 0 && publicRefs_ == 0) delete this;
}

template <class Interface>
HRESULT Resource<Interface>::GetDevice(IDirect3DDevice9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  device()->AddRef();
  *out = device();
  return D3D_OK;
}

template class Resource<IDirect3DSurface9>;
template class Resource<IDirect3DTexture9>;
template class Resource<IDirect3DVertexBuffer9>;
template class Resource<IDirect3DIndexBuffer9>;

// ---- Private data -------------------------------------------------------------------------------------------------------

PrivateData::~PrivateData() {
  for (Entry& e : entries_)
    if (e.object) e.object->Release();
}

HRESULT PrivateData::Set(REFGUID guid, const void* data, DWORD size, DWORD flags) {
  if (!data && size) return D3DERR_INVALIDCALL;
  Free(guid);
  Entry entry;
  entry.guid = guid;
  if (flags & D3DSPD_IUNKNOWN) {
    if (size != sizeof(IUnknown*) || !data) return D3DERR_INVALIDCALL;
    std::memcpy(&entry.object, data, sizeof(IUnknown*));
    if (entry.object) entry.object->AddRef();
  } else {
    entry.bytes.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
  }
  entries_.push_back(std::move(entry));
  return D3D_OK;
}

HRESULT PrivateData::Get(REFGUID guid, void* data, DWORD* size) const {
  if (!size) return D3DERR_INVALIDCALL;
  for (const Entry& e : entries_) {
    if (!(e.guid == guid)) continue;
    const DWORD needed = e.object ? static_cast<DWORD>(sizeof(IUnknown*)) : static_cast<DWORD>(e.bytes.size());
    if (!data) {
      *size = needed;
      return D3D_OK;
    }
    if (*size < needed) {
      *size = needed;
      return D3DERR_MOREDATA;
    }
    if (e.object) {
      e.object->AddRef();
      std::memcpy(data, &e.object, sizeof(IUnknown*));
    } else if (needed) {
      std::memcpy(data, e.bytes.data(), needed);
    }
    *size = needed;
    return D3D_OK;
  }
  return D3DERR_NOTFOUND;
}

HRESULT PrivateData::Free(REFGUID guid) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->guid == guid) {
      if (it->object) it->object->Release();
      entries_.erase(it);
      return D3D_OK;
    }
  }
  return D3DERR_NOTFOUND;
}

// ---- Images -----------------------------------------------------------------------------------------------------------------

ImageStorage::ImageStorage(Device* device, const FormatInfo& info, UINT width, UINT height, UINT levels, bool gpu)
    : device_(device), info_(info), width_(width), height_(height), levels_(levels), gpu_(gpu),
      shadows_(levels), shadowNewer_(levels, false), gpuNewer_(levels, false), lockedLevels_(levels, false),
      bands_(levels) {}

// The GL texture is made on first use, not with the image: the driver fills a new texture's memory at once, and an
// image released before it is used (a slide's targets made at load and let go until the slide starts) or never
// drawn costs nothing. Until then it holds zeros, as the new texture will.
unsigned ImageStorage::Name() {
  if (texture_ != 0) {
    if (clearPending_ && device_->MakeCurrent()) {
      clearPending_ = false;
      for (UINT level = 0; level < levels_; ++level)
        glClearTexImage(texture_, static_cast<GLint>(level), info_.uploadFormat, info_.uploadType, nullptr);
    }
    return texture_;
  }
  if (!gpu_ || !device_->MakeCurrent()) return texture_;
  device_->GlSend(&BackendCounters::texturesMade, glCreateTextures, GLenum{GL_TEXTURE_2D}, GLsizei{1}, &texture_);
  glTextureStorage2D(texture_, static_cast<GLsizei>(levels_), info_.internalFormat, static_cast<GLsizei>(width_),
                     static_cast<GLsizei>(height_));
  glTextureParameteri(texture_, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_ - 1));
  if (!info_.depth) {
    GLint swizzle[4] = {info_.swizzle[0], info_.swizzle[1], info_.swizzle[2], info_.swizzle[3]};
    glTextureParameteriv(texture_, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  return texture_;
}

ImageStorage::~ImageStorage() {
  if (texture_) {
    device_->ForgetGlObject(texture_, true);
    // Without the device's context current the name would delete another context's texture; this one goes
    // with its context.
    if (device_->MakeCurrent()) glDeleteTextures(1, &texture_);
  }
  device_->RefundVideoMemory(charge_);
}

UINT ImageStorage::Width(UINT level) const { return std::max(1u, width_ >> level); }
UINT ImageStorage::Height(UINT level) const { return std::max(1u, height_ >> level); }

unsigned ImageStorage::Texture() {
  if (!gpu_ || Name() == 0) return 0;
  const bool topChanged = shadowNewer_[0] || topDrawn_;
  for (UINT level = 0; level < levels_; ++level)
    if (shadowNewer_[level]) Upload(level);
  if (topChanged && autoGenerate_ && levels_ > 1) glGenerateTextureMipmap(texture_);
  topDrawn_ = false;
  return texture_;
}

// Copies larger than the allocator's largest heap block come as fresh zero pages from the system: they are not
// written here, so a level's copy takes memory only as it is filled (a loaded image is then never held twice).
constexpr std::size_t kFreshPagesBytes = std::size_t{32} << 20;

std::uint8_t* ImageStorage::Shadow(UINT level) {
  ShadowBytes& shadow = shadows_[level];
  if (shadow.empty()) {
    const std::size_t bytes = static_cast<std::size_t>(Pitch(level)) * Rows(level);
    shadow.resize(bytes);
    if (bytes < kFreshPagesBytes) std::memset(shadow.data(), 0, bytes);
  }
  if (gpuNewer_[level]) ReadBack(level);
  return &shadow.data()->value;
}

void ImageStorage::MarkShadowChanged(UINT level) {
  if (gpu_) shadowNewer_[level] = true;
}

void ImageStorage::MarkGpuChanged(UINT level) {
  gpuNewer_[level] = true;  // a shadow made later reads these pixels back first
  if (level == 0 && autoGenerate_) topDrawn_ = true;
}

void ImageStorage::Upload(UINT level) {
  shadowNewer_[level] = false;
  if (!device_->MakeCurrent() || Name() == 0) return;
  const UINT w = Width(level), h = Height(level);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (info_.compressed) {
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
    DecodeDxt(info_.format, &shadows_[level].data()->value, w, h, bgra.data());
    device_->GlSend(&BackendCounters::textureUploads, glTextureSubImage2D, texture_, static_cast<GLint>(level), 0, 0,
                    static_cast<GLsizei>(w), static_cast<GLsizei>(h), GLenum{GL_BGRA}, GLenum{GL_UNSIGNED_BYTE},
                    static_cast<const void*>(bgra.data()));
  } else {
    std::uint8_t* bits = &shadows_[level].data()->value;
    // A copy freed after the upload is sent in bands whose pages go back at once: it and GL's copy are never
    // both whole in memory.
    const bool freed = releaseAfterUpload_ && !lockedLevels_[level];
    const UINT pitch = Pitch(level);
    const UINT band = freed ? std::max(1u, (4u << 20) / pitch) : h;
    for (UINT y = 0; y < h; y += band) {
      const UINT rows = std::min(band, h - y);
      device_->GlSend(&BackendCounters::textureUploads, glTextureSubImage2D, texture_, static_cast<GLint>(level), 0,
                      static_cast<GLint>(y), static_cast<GLsizei>(w), static_cast<GLsizei>(rows),
                      GLenum(info_.uploadFormat), GLenum(info_.uploadType),
                      static_cast<const void*>(bits + static_cast<std::size_t>(y) * pitch));
      if (freed)
        ReleaseConsumedPages(bits + static_cast<std::size_t>(y) * pitch, static_cast<std::size_t>(rows) * pitch);
    }
    ReleaseShadowIfHeldByGl(level);
  }
}

bool ImageStorage::CanLockBand(UINT level) const {
  return releaseAfterUpload_ && gpu_ && !info_.compressed && !info_.depth && shadows_[level].empty() &&
         !shadowNewer_[level] && !lockedLevels_[level];
}

std::uint8_t* ImageStorage::LockBand(UINT level, UINT top, UINT bottom, bool write) {
  Band& band = bands_[level];
  const UINT w = Width(level), pitch = Pitch(level);
  band.top = top;
  band.rows = bottom - top;
  band.write = write;
  const std::size_t bytes = static_cast<std::size_t>(pitch) * band.rows;
  band.bytes.resize(bytes);
  if (gpuNewer_[level] && device_->MakeCurrent() && Name() != 0) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTextureSubImage(texture_, static_cast<GLint>(level), 0, static_cast<GLint>(top), 0, static_cast<GLsizei>(w),
                         static_cast<GLsizei>(band.rows), 1, info_.uploadFormat, info_.uploadType,
                         static_cast<GLsizei>(bytes), band.bytes.data());
  } else {
    std::memset(band.bytes.data(), 0, bytes);  // a level never written holds zeros, as its new GL texture
  }
  return &band.bytes.data()->value;
}

void ImageStorage::Unlocked(UINT level) {
  lockedLevels_[level] = false;
  if (Band& band = bands_[level]; !band.bytes.empty()) {
    if (band.write && device_->MakeCurrent() && Name() != 0) {  // a lost context keeps nothing
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      device_->GlSend(&BackendCounters::textureUploads, glTextureSubImage2D, texture_, static_cast<GLint>(level), 0,
                      static_cast<GLint>(band.top), static_cast<GLsizei>(Width(level)),
                      static_cast<GLsizei>(band.rows), GLenum(info_.uploadFormat), GLenum(info_.uploadType),
                      static_cast<const void*>(band.bytes.data()));
      gpuNewer_[level] = true;  // a whole copy made later reads these rows back
      if (level == 0 && autoGenerate_) topDrawn_ = true;
    }
    ShadowBytes().swap(band.bytes);
    return;
  }
  // A copy freed after its upload goes to GL at once: a loaded image is not held twice until it is first drawn.
  if (shadowNewer_[level] && releaseAfterUpload_ && gpu_ && !info_.compressed) {
    Upload(level);
    if (level == 0 && autoGenerate_) topDrawn_ = true;  // the lower levels are made again at the next use
  }
  if (!shadowNewer_[level]) ReleaseShadowIfHeldByGl(level);
}

void ImageStorage::ReleaseShadowIfHeldByGl(UINT level) {
  if (!releaseAfterUpload_ || !gpu_ || info_.compressed || lockedLevels_[level] || shadowNewer_[level]) return;
  ShadowBytes().swap(shadows_[level]);
  gpuNewer_[level] = true;  // GL alone holds the pixels now
}

void ImageStorage::ReadBack(UINT level) {
  gpuNewer_[level] = false;
  if (!gpu_ || info_.compressed || !device_->MakeCurrent() || Name() == 0) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  ShadowBytes& shadow = shadows_[level];
  glGetTextureImage(texture_, static_cast<GLint>(level), info_.uploadFormat, info_.uploadType,
                    static_cast<GLsizei>(shadow.size()), shadow.data());
}

// ---- Surfaces -----------------------------------------------------------------------------------------------------------------

Surface::Surface(Device* device, std::unique_ptr<ImageStorage> image, DWORD usage, D3DPOOL pool, bool lockable,
                 bool ownedByDevice)
    : Resource(device, pool, ownedByDevice), owned_(std::move(image)), image_(owned_.get()), usage_(usage),
      lockable_(lockable), format_(owned_->info().format) {}

Surface::Surface(Device* device, Texture* container, ImageStorage* image, UINT level, DWORD usage, D3DPOOL pool)
    : Resource(device, pool, true), image_(image), container_(container), level_(level), usage_(usage),
      lockable_(container->Lockable()), format_(container->format()) {}

// A default-pool image of its own goes to the device's pool, to serve the next creation of its size.
Surface::~Surface() {
  if (owned_ && pool() == D3DPOOL_DEFAULT) device()->RecycleImage(std::move(owned_), usage_);
}

HRESULT Surface::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DSurface9) {
    *object = static_cast<IDirect3DSurface9*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Surface::AddRef() { return container_ ? container_->AddRef() : AddRefPublic(); }
ULONG Surface::Release() { return container_ ? container_->Release() : ReleasePublic(); }

void Surface::BindSurface() {
  if (container_)
    container_->Bind();
  else
    Bind();
}

void Surface::UnbindSurface() {
  if (container_)
    container_->Unbind();
  else
    Unbind();
}

HRESULT Surface::GetContainer(REFIID riid, void** container) {
  if (!container) return D3DERR_INVALIDCALL;
  if (container_) return container_->QueryInterface(riid, container);
  if (riid == IID_IDirect3DDevice9 || riid == IID_IUnknown) return device()->QueryInterface(riid, container);
  *container = nullptr;
  return E_NOINTERFACE;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {format_, D3DRTYPE_SURFACE, usage_, pool(), D3DMULTISAMPLE_NONE, 0, width(), height()};
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (container_) return container_->LockRect(level_, locked, rect, flags);
  if (!locked || !lockable_ || locked_ || image_->info().depth) return D3DERR_INVALIDCALL;
  const UINT pitch = image_->Pitch(0);
  std::uint8_t* bits = image_->Shadow(0);
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(width()) ||
        rect->bottom > static_cast<LONG>(height()) || rect->left >= rect->right || rect->top >= rect->bottom)
      return D3DERR_INVALIDCALL;
    bits += static_cast<std::size_t>(rect->top) * pitch + static_cast<std::size_t>(rect->left) * image_->info().bytesPerPixel;
  }
  locked->Pitch = static_cast<INT>(pitch);
  locked->pBits = bits;
  locked_ = true;
  lockedReadOnly_ = (flags & D3DLOCK_READONLY) != 0;
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  if (container_) return container_->UnlockRect(level_);
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (!lockedReadOnly_) image_->MarkShadowChanged(0);
  return D3D_OK;
}

// ---- Textures --------------------------------------------------------------------------------------------------------------

Texture::Texture(Device* device, std::unique_ptr<ImageStorage> image, D3DFORMAT format, DWORD usage, D3DPOOL pool)
    : Resource(device, pool, false), image_(std::move(image)), locked_(image_->levels(), false), format_(format),
      usage_(usage) {
  for (UINT level = 0; level < image_->levels(); ++level)
    levels_.push_back(std::make_unique<Surface>(device, this, image_.get(), level, usage, pool));
  image_->set_auto_generate((usage & D3DUSAGE_AUTOGENMIPMAP) != 0);
  // A managed texture is written once as a rule (a loaded image): GL keeps its pixels.
  image_->set_release_after_upload(pool == D3DPOOL_MANAGED && !(usage & D3DUSAGE_DYNAMIC));
}

Texture::~Texture() {
  // The level surfaces are owned here, not counted.
  for (auto& level : levels_) level.release()->Unbind();
  if (pool() == D3DPOOL_DEFAULT) device()->RecycleImage(std::move(image_), usage_);
}

bool Texture::Lockable() const {
  if (image_->info().depth) return false;
  return pool() != D3DPOOL_DEFAULT || (usage_ & D3DUSAGE_DYNAMIC);
}

HRESULT Texture::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DBaseTexture9 ||
      riid == IID_IDirect3DTexture9) {
    *object = static_cast<IDirect3DTexture9*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// Only managed textures take a level of detail; it makes a smaller level the largest one sampled.
DWORD Texture::SetLOD(DWORD lod) {
  DWORD old = lod_;
  if (pool() != D3DPOOL_MANAGED) return 0;
  lod_ = std::min<DWORD>(lod, image_->levels() - 1);
  if (lod_ != old && device()->MakeCurrent()) {
    glTextureParameteri(image_->Texture(), GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(lod_));
  }
  return old;
}

HRESULT Texture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) {
  if (filter == D3DTEXF_NONE) return D3DERR_INVALIDCALL;
  autoGenFilter_ = filter;
  return D3D_OK;
}

void Texture::GenerateMipSubLevels() {
  if (!(usage_ & D3DUSAGE_AUTOGENMIPMAP) || image_->levels() < 2 || !device()->MakeCurrent()) return;
  glGenerateTextureMipmap(image_->Texture());
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level >= visibleLevels()) return D3DERR_INVALIDCALL;
  return levels_[level]->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (!surface || level >= visibleLevels()) return D3DERR_INVALIDCALL;
  *surface = levels_[level].get();
  AddRef();
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!locked || level >= visibleLevels() || !Lockable() || locked_[level]) return D3DERR_INVALIDCALL;
  const FormatInfo& info = image_->info();
  const UINT pitch = image_->Pitch(level);
  if (rect) {
    const LONG w = static_cast<LONG>(image_->Width(level)), h = static_cast<LONG>(image_->Height(level));
    if (rect->left < 0 || rect->top < 0 || rect->right > w || rect->bottom > h || rect->left >= rect->right ||
        rect->top >= rect->bottom)
      return D3DERR_INVALIDCALL;
  }
  // Rows of a level that GL alone holds are locked on their own, without a copy of the whole level.
  if (rect && image_->CanLockBand(level)) {
    std::uint8_t* band = image_->LockBand(level, static_cast<UINT>(rect->top), static_cast<UINT>(rect->bottom),
                                          !(flags & D3DLOCK_READONLY));
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = band + static_cast<std::size_t>(rect->left) * info.bytesPerPixel;
    locked_[level] = true;
    image_->Locked(level);
    return D3D_OK;
  }
  std::uint8_t* bits = image_->Shadow(level);
  if (rect) {
    if (info.compressed) {
      if ((rect->left | rect->top) & 3) return D3DERR_INVALIDCALL;
      bits += static_cast<std::size_t>(rect->top / 4) * pitch + static_cast<std::size_t>(rect->left / 4) * info.bytesPerPixel;
    } else {
      bits += static_cast<std::size_t>(rect->top) * pitch + static_cast<std::size_t>(rect->left) * info.bytesPerPixel;
    }
  }
  locked->Pitch = static_cast<INT>(pitch);
  locked->pBits = bits;
  locked_[level] = true;
  image_->Locked(level);
  if (!(flags & D3DLOCK_READONLY)) image_->MarkShadowChanged(level);
  return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level >= image_->levels() || !locked_[level]) return D3DERR_INVALIDCALL;
  locked_[level] = false;
  image_->Unlocked(level);
  return D3D_OK;
}

HRESULT Texture::AddDirtyRect(const RECT*) {
  for (UINT level = 0; level < image_->levels(); ++level) image_->MarkShadowChanged(level);
  return D3D_OK;
}

// ---- Buffers ------------------------------------------------------------------------------------------------------------------

BufferStorage::BufferStorage(Device* device, UINT size, bool gpu) : device_(device), shadow_(size, 0), gpu_(gpu) {
  if (gpu_ && device_->MakeCurrent()) {
    glCreateBuffers(1, &buffer_);
    glNamedBufferData(buffer_, size, nullptr, GL_DYNAMIC_DRAW);
  }
}

BufferStorage::~BufferStorage() {
  if (buffer_) {
    device_->ForgetGlObject(buffer_, false);
    if (device_->MakeCurrent()) glDeleteBuffers(1, &buffer_);
  }
}

HRESULT BufferStorage::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  if (!data || locked_) return D3DERR_INVALIDCALL;
  const UINT total = this->size();
  if (offset > total || (size && size > total - offset)) return D3DERR_INVALIDCALL;
  if (size == 0) size = total - offset;
  *data = shadow_.data() + offset;
  locked_ = true;
  if (flags & D3DLOCK_READONLY) {
    lockBegin_ = lockEnd_ = 0;
  } else {
    lockBegin_ = offset;
    lockEnd_ = offset + size;
    if (flags & D3DLOCK_DISCARD) discard_ = true;
  }
  return D3D_OK;
}

HRESULT BufferStorage::Unlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (lockEnd_ > lockBegin_) {
    if (dirtyEnd_ > dirtyBegin_) {
      dirtyBegin_ = std::min(dirtyBegin_, lockBegin_);
      dirtyEnd_ = std::max(dirtyEnd_, lockEnd_);
    } else {
      dirtyBegin_ = lockBegin_;
      dirtyEnd_ = lockEnd_;
    }
    ++version_;
  }
  return D3D_OK;
}

void BufferStorage::NextCopy(UINT unit) {
  constexpr UINT kRingBytes = 1u << 20, kMaxCopies = 1024;
  if (slotBytes_ == 0 || slotBytes_ % unit != 0) {
    slotBytes_ = (size() + unit - 1) / unit * unit;
    slots_ = std::clamp<UINT>(kRingBytes / slotBytes_, 1, kMaxCopies);
    slot_ = 0;
    glNamedBufferData(buffer_, GLsizeiptr(slotBytes_) * slots_, nullptr, GL_STREAM_DRAW);
    return;
  }
  slot_ = (slot_ + 1) % slots_;
  // Wrapped: fresh storage, so the copies earlier draws read stay theirs.
  if (slot_ == 0) glNamedBufferData(buffer_, GLsizeiptr(slotBytes_) * slots_, nullptr, GL_STREAM_DRAW);
}

unsigned BufferStorage::Buffer(UINT unit) {
  if (!gpu_) return 0;
  if (dirtyEnd_ > dirtyBegin_ && device_->MakeCurrent()) {
    if (discard_) NextCopy(std::max<UINT>(unit, 1));
    device_->GlSend(&BackendCounters::bufferUploads, glNamedBufferSubData, buffer_,
                    static_cast<GLintptr>(base() + dirtyBegin_), static_cast<GLsizeiptr>(dirtyEnd_ - dirtyBegin_),
                    static_cast<const void*>(shadow_.data() + dirtyBegin_));
    dirtyBegin_ = dirtyEnd_ = 0;
    discard_ = false;
  }
  return buffer_;
}

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Resource(device, pool, false),
      storage_(device, length, pool != D3DPOOL_SCRATCH), usage_(usage), fvf_(fvf) {}

HRESULT VertexBuffer::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DVertexBuffer9) {
    *object = static_cast<IDirect3DVertexBuffer9*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, pool(), storage_.size(), fvf_};
  return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Resource(device, pool, false),
      storage_(device, length, pool != D3DPOOL_SCRATCH), usage_(usage), format_(format) {}

HRESULT IndexBuffer::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DIndexBuffer9) {
    *object = static_cast<IDirect3DIndexBuffer9*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {format_, D3DRTYPE_INDEXBUFFER, usage_, pool(), storage_.size()};
  return D3D_OK;
}

UINT IndexBuffer::MaxIndex(UINT first, UINT count) const {
  if (cachedVersion_ == storage_.version() && cachedFirst_ == first && cachedCount_ == count) return cachedMax_;
  UINT maxIndex = 0;
  const std::uint8_t* data = storage_.data();
  for (UINT i = first; i < first + count; ++i) {
    UINT value;
    if (format_ == D3DFMT_INDEX32) {
      std::uint32_t v;
      std::memcpy(&v, data + static_cast<std::size_t>(i) * 4, 4);
      value = v;
    } else {
      std::uint16_t v;
      std::memcpy(&v, data + static_cast<std::size_t>(i) * 2, 2);
      value = v;
    }
    maxIndex = std::max(maxIndex, value);
  }
  cachedVersion_ = storage_.version();
  cachedFirst_ = first;
  cachedCount_ = count;
  cachedMax_ = maxIndex;
  return maxIndex;
}

}  // namespace d3d9
