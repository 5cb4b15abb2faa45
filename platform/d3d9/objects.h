// The objects behind the resource interfaces: reference counting shared by everything a device creates, GL-backed
// images with CPU shadows, buffers, textures and surfaces.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/formats.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace d3d9 {

class Device;

// Two counts: the application's references (which keep the device alive, as the platform's do) and the device's own
// bindings (a texture set on a stage, the current render target). The object dies when both reach zero.
class DeviceChild {
 public:
  DeviceChild(Device* device, D3DPOOL pool, bool ownedByDevice);
  DeviceChild(const DeviceChild&) = delete;
  DeviceChild& operator=(const DeviceChild&) = delete;

  ULONG AddRefPublic();
  ULONG ReleasePublic();
  void Bind() { ++bindRefs_; }
  void Unbind();
  Device* device() const { return device_; }
  D3DPOOL pool() const { return pool_; }
  ULONG publicRefs() const { return publicRefs_; }

 protected:
  virtual ~DeviceChild();

 private:
  Device* device_;
  D3DPOOL pool_;
  ULONG publicRefs_;
  ULONG bindRefs_;
};

// Private data attached to a resource by GUID.
class PrivateData {
 public:
  ~PrivateData();
  HRESULT Set(REFGUID guid, const void* data, DWORD size, DWORD flags);
  HRESULT Get(REFGUID guid, void* data, DWORD* size) const;
  HRESULT Free(REFGUID guid);

 private:
  struct Entry {
    GUID guid;
    std::vector<std::uint8_t> bytes;
    IUnknown* object = nullptr;
  };
  std::vector<Entry> entries_;
};

// A GL texture with levels, and CPU shadows of the levels the application locked. A level whose shadow changed is
// uploaded once, when the texture is next used.
class ImageStorage {
 public:
  ImageStorage(Device* device, const FormatInfo& info, UINT width, UINT height, UINT levels, bool gpu);
  ~ImageStorage();
  ImageStorage(const ImageStorage&) = delete;
  ImageStorage& operator=(const ImageStorage&) = delete;

  const FormatInfo& info() const { return info_; }
  UINT levels() const { return levels_; }
  UINT Width(UINT level) const;
  UINT Height(UINT level) const;
  UINT Pitch(UINT level) const { return RowPitch(info_, Width(level)); }
  UINT Rows(UINT level) const { return RowCount(info_, Height(level)); }
  bool gpu() const { return gpu_; }

  // The GL texture with every changed level uploaded (0 for a CPU-only image).
  unsigned Texture();
  // The level's bytes in the platform's layout; read back from GL first when GL holds newer pixels.
  std::uint8_t* Shadow(UINT level);
  void MarkShadowChanged(UINT level);
  // GL drew into the level: its shadow (if any) is stale.
  void MarkGpuChanged(UINT level);
  // The levels below the top are made from it whenever it changes.
  void set_auto_generate(bool on) { autoGenerate_ = on; }
  // With `on`, a level's CPU copy is freed once GL holds its pixels (and read back if the level is locked
  // again), so a loaded image is held once. Levels GL cannot read back (block formats) keep theirs.
  void set_release_after_upload(bool on) { releaseAfterUpload_ = on; }
  // A locked level keeps its CPU copy: the caller writes through a pointer into it.
  void Locked(UINT level) { lockedLevels_[level] = true; }
  // Whether rows of the level can be locked as a band of their own: its CPU copy is freed after upload and is gone
  // now, so GL alone holds its pixels and a whole copy would be made only to lock a few rows.
  bool CanLockBand(UINT level) const;
  // Rows [top, bottom) of such a level in a buffer of their own (row `top` first, the level's pitch): read back from
  // GL, or zero on a level never written. Unlocked uploads them again when `write`.
  std::uint8_t* LockBand(UINT level, UINT top, UINT bottom, bool write);
  // When copies are freed after upload, a changed copy is uploaded and freed at once, and one only read at once
  // freed.
  void Unlocked(UINT level);
  // The bytes counted against the device's video-memory budget, given back when the image goes.
  void set_charge(std::uint64_t bytes) { charge_ = bytes; }
  // Made ready to serve a new creation: CPU copies dropped, flags back to their start, levels cleared to zero (as a
  // new GL texture's) before their next use.
  void Reuse();
  // Whether its GL texture exists: serving such an image again spares the driver making and filling another.
  bool HasGlTexture() const { return texture_ != 0; }
  // The only level is about to be written whole (a clear of all of it): a clear still owed by Reuse is dropped.
  void WillBeOverwritten() {
    if (levels_ == 1) clearPending_ = false;
  }

 private:
  // The GL texture, made now when it does not exist yet (0 for a CPU-only image or a lost context).
  unsigned Name();
  void Upload(UINT level);
  void ReadBack(UINT level);
  // Frees the level's CPU copy when GL holds its pixels and nobody writes through it.
  void ReleaseShadowIfHeldByGl(UINT level);

  Device* device_;
  const FormatInfo& info_;
  UINT width_, height_, levels_;
  bool gpu_;
  unsigned texture_ = 0;
  // A byte of a CPU copy, left as the allocator gives it when the copy is made (see Shadow).
  struct ShadowByte {
    std::uint8_t value;
    ShadowByte() {}  // NOLINT: deliberately no initialisation
  };
  using ShadowBytes = std::vector<ShadowByte>;
  std::vector<ShadowBytes> shadows_;
  std::vector<bool> shadowNewer_;  // per level: the shadow holds pixels GL has not seen
  std::vector<bool> gpuNewer_;     // per level: GL holds pixels the shadow has not seen
  std::vector<bool> lockedLevels_;
  struct Band {
    ShadowBytes bytes;
    UINT top = 0, rows = 0;
    bool write = false;
  };
  std::vector<Band> bands_;  // per level: the band locked now (no bytes when none)
  bool releaseAfterUpload_ = false;
  bool autoGenerate_ = false;
  bool topDrawn_ = false;  // GL drew into level 0 since the lower levels were made
  bool clearPending_ = false;  // served again by the pool: its levels are cleared at their next use
  std::uint64_t charge_ = 0;
};

template <class Interface>
class Resource : public Interface, public DeviceChild {
 public:
  Resource(Device* device, D3DPOOL pool, bool ownedByDevice) : DeviceChild(device, pool, ownedByDevice) {}
  ULONG AddRef() override { return AddRefPublic(); }
  ULONG Release() override { return ReleasePublic(); }
  HRESULT GetDevice(IDirect3DDevice9** out) override;
  HRESULT SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags) override {
    return private_.Set(guid, data, size, flags);
  }
  HRESULT GetPrivateData(REFGUID guid, void* data, DWORD* size) override { return private_.Get(guid, data, size); }
  HRESULT FreePrivateData(REFGUID guid) override { return private_.Free(guid); }
  DWORD SetPriority(DWORD priority) override {
    DWORD old = priority_;
    priority_ = priority;
    return old;
  }
  DWORD GetPriority() override { return priority_; }
  void PreLoad() override {}

 private:
  PrivateData private_;
  DWORD priority_ = 0;
};

class Texture;

// A surface: a level of a texture (counted through its texture), or a stand-alone image.
class Surface final : public Resource<IDirect3DSurface9> {
 public:
  // Stand-alone surface owning its image.
  Surface(Device* device, std::unique_ptr<ImageStorage> image, DWORD usage, D3DPOOL pool, bool lockable,
          bool ownedByDevice);
  // Level of a texture.
  Surface(Device* device, Texture* container, ImageStorage* image, UINT level, DWORD usage, D3DPOOL pool);
  ~Surface() override;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetContainer(REFIID riid, void** container) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  // Binding as render target or depth-stencil (a level binds its texture).
  void BindSurface();
  void UnbindSurface();
  ImageStorage* image() const { return image_; }
  UINT level() const { return level_; }
  UINT width() const { return image_->Width(level_); }
  UINT height() const { return image_->Height(level_); }
  DWORD usage() const { return usage_; }
  D3DFORMAT format() const { return format_; }
  void set_format(D3DFORMAT format) { format_ = format; }

 private:
  std::unique_ptr<ImageStorage> owned_;
  ImageStorage* image_;
  Texture* container_ = nullptr;
  UINT level_ = 0;
  DWORD usage_;
  bool lockable_;
  bool locked_ = false;
  bool lockedReadOnly_ = false;
  D3DFORMAT format_;
};

class Texture final : public Resource<IDirect3DTexture9> {
 public:
  Texture(Device* device, std::unique_ptr<ImageStorage> image, D3DFORMAT format, DWORD usage, D3DPOOL pool);
  ~Texture() override;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD lod) override;
  DWORD GetLOD() override { return lod_; }
  DWORD GetLevelCount() override { return visibleLevels(); }
  HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override;
  D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return autoGenFilter_; }
  void GenerateMipSubLevels() override;
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  HRESULT AddDirtyRect(const RECT* rect) override;

  ImageStorage* image() const { return image_.get(); }
  // A texture whose levels are generated shows only its top level, as on the platform.
  UINT visibleLevels() const { return (usage_ & D3DUSAGE_AUTOGENMIPMAP) ? 1 : image_->levels(); }
  D3DFORMAT format() const { return format_; }
  DWORD usage() const { return usage_; }
  bool Lockable() const;

 private:
  std::unique_ptr<ImageStorage> image_;
  std::vector<std::unique_ptr<Surface>> levels_;
  std::vector<bool> locked_;
  D3DFORMAT format_;
  DWORD usage_;
  DWORD lod_ = 0;
  D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
};

// Vertex and index data: a CPU shadow written through Lock, and a GL buffer that receives the changed range once,
// at the next draw that reads it. A buffer locked with D3DLOCK_DISCARD becomes a ring of copies in one GL buffer:
// each discard moves to the next copy, so no draw still reading the previous one has to finish first, and the GL
// storage is renewed only when the ring wraps. After a discard only what was written since is sent: the rest of the
// copy is undefined, as the platform leaves discarded contents.
class BufferStorage {
 public:
  BufferStorage(Device* device, UINT size, bool gpu);
  ~BufferStorage();
  BufferStorage(const BufferStorage&) = delete;
  BufferStorage& operator=(const BufferStorage&) = delete;

  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
  HRESULT Unlock();
  // GL name, with pending changes uploaded. The copies of a ring are `unit` bytes apart (the vertex stride, the index
  // size), so a draw can reach the current one by its first vertex or index.
  unsigned Buffer(UINT unit = 1);
  UINT base() const { return slot_ * slotBytes_; }  // byte offset of the current copy in the GL buffer
  UINT size() const { return static_cast<UINT>(shadow_.size()); }
  const std::uint8_t* data() const { return shadow_.data(); }
  std::uint64_t version() const { return version_; }

 private:
  Device* device_;
  std::vector<std::uint8_t> shadow_;
  bool gpu_;
  unsigned buffer_ = 0;
  bool locked_ = false;
  bool discard_ = false;
  UINT lockBegin_ = 0, lockEnd_ = 0;
  UINT dirtyBegin_ = 0, dirtyEnd_ = 0;
  std::uint64_t version_ = 0;
  UINT slotBytes_ = 0, slots_ = 1, slot_ = 0;  // the ring, made at the first discard

  void NextCopy(UINT unit);
};

class VertexBuffer final : public Resource<IDirect3DVertexBuffer9> {
 public:
  VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  HRESULT QueryInterface(REFIID riid, void** object) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override { return storage_.Lock(offset, size, data, flags); }
  HRESULT Unlock() override { return storage_.Unlock(); }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
  BufferStorage& storage() { return storage_; }

 private:
  BufferStorage storage_;
  DWORD usage_, fvf_;
};

class IndexBuffer final : public Resource<IDirect3DIndexBuffer9> {
 public:
  IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT QueryInterface(REFIID riid, void** object) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override { return storage_.Lock(offset, size, data, flags); }
  HRESULT Unlock() override { return storage_.Unlock(); }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  BufferStorage& storage() { return storage_; }
  D3DFORMAT format() const { return format_; }
  UINT IndexSize() const { return format_ == D3DFMT_INDEX32 ? 4 : 2; }
  // Largest index in [first, first + count), computed from the shadow.
  UINT MaxIndex(UINT first, UINT count) const;

 private:
  BufferStorage storage_;
  DWORD usage_;
  D3DFORMAT format_;
  // The last range asked for, so repeated draws of unchanged indices do not rescan them.
  mutable std::uint64_t cachedVersion_ = ~0ull;
  mutable UINT cachedFirst_ = 0, cachedCount_ = 0, cachedMax_ = 0;
};

}  // namespace d3d9
