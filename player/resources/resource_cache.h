// Textures and meshes made from stored resource records, the resource modules they come from, the small
// loaders under them and the frame clocks of multi-frame images.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "object_model/archive/svi_string.h"
#include "platform/base/com_ref.h"
#include "platform/base/win_types.h"
#include "player/render/device_utils.h"  // TextureInfo, GetPlayerDevice

struct IDirect3DTexture9;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct StoredResource;
class PeResourceModule;

// A resource module opened as data; null stands for the player's own resources.
using ResourceModule = const PeResourceModule*;

// A mesh as two managed buffers (16-bit indices) and its bounding sphere.
struct MeshRecord {
  ComRef<IDirect3DVertexBuffer9> vertices;
  ComRef<IDirect3DIndexBuffer9> indices;
  UINT vertexCount = 0;
  UINT faceCount = 0;
  float radius = 0.0f;
  float center[3] = {0.0f, 0.0f, 0.0f};
};

// A byte count and a counted byte block shared between copies.
class SharedBuffer {
 public:
  // A new block of n bytes (zeroed) replaces the old one.
  void Allocate(UINT n);
  UINT size() const { return size_; }
  const BYTE* data() const { return cell_.get(); }
  BYTE* data() { return cell_.get(); }
  bool empty() const { return size_ == 0 || !cell_; }
  long use_count() const { return cell_.use_count(); }

 private:
  UINT size_ = 0;
  std::shared_ptr<BYTE[]> cell_;
};

// The frame clock shared by the frame-sequence steppers: moves at most one frame per call.
struct FrameSequence {
  std::vector<float> durations;  // seconds per frame
  UINT frameIndex = 0;
  float frameStart = 0.0f;  // when the current frame began

  // Overshoot carried into the next frame.
  void StepLoop(float t);
  // Backwards, wrapping from 0 to the last frame, overshoot carried.
  void StepReverse(float t);
  // Forwards, the next frame starting at t.
  void StepRestart(float t);
  void ResetFrameClock() {
    frameIndex = 0;
    frameStart = 0.0f;
  }
};

// The textures of one image link, one per frame, with the frames' durations and the scale that maps the
// image into its power-of-two texture. Copies share the frame textures (a reference each).
struct ImageTexture : FrameSequence {
  UINT imageWidth = 0;
  UINT imageHeight = 0;
  UINT textureWidth = 0;
  UINT textureHeight = 0;
  float uScale = 1.0f;
  float vScale = 1.0f;
  float aspect = 1.0f;
  std::vector<ComRef<IDirect3DTexture9>> textures;

  // The texture of the current frame; null without textures.
  IDirect3DTexture9* CurrentTexture() const {
    return frameIndex < textures.size() ? textures[frameIndex].get() : nullptr;
  }
};

// Makes textures and meshes from stored records, choosing the source in a fixed order and caching what it
// made. The newest document store's cache is the process-wide current one.
class ResourceCache {
 public:
  ResourceCache();
  ~ResourceCache();
  ResourceCache(const ResourceCache&) = delete;
  ResourceCache& operator=(const ResourceCache&) = delete;

  static ResourceCache* Current();
  static void SetCurrent(ResourceCache* cache);

  // The texture of a record, with a reference added for the caller.
  TextureInfo GetTexture(const StoredResource& record);
  // A built-in image of the player by id (a reference added); null when it cannot be made.
  ComRef<IDirect3DTexture9> GetResourceTexture(int id);
  // A mesh whose vertex buffer holds `stride` bytes per vertex.
  MeshRecord GetMesh(const StoredResource& record, UINT stride);
  // The module a record names: true with the handle (null = the player's own) when it can be opened.
  bool GetModule(const svi_string& name, ResourceModule* out);

  // A texture from an image file's bytes, or from a file: the image's size rounded up to powers of two,
  // one level, the file's format, managed, triangle filter. Without a texture when it cannot be made; the
  // caller owns the reference.
  static TextureInfo TextureFromBytes(const void* bytes, UINT size);
  static TextureInfo TextureFromFile(const svi_string& path);

 private:
  std::map<int, ComRef<IDirect3DTexture9>> builtin_;
  // Each cached TextureInfo holds one reference, released with the cache.
  std::map<svi_string, TextureInfo> files_;
  std::map<std::pair<ResourceModule, DWORD>, TextureInfo> moduleTextures_;
  std::map<std::pair<svi_string, DWORD>, TextureInfo> fallback_;
  std::map<std::pair<DWORD, UINT>, MeshRecord> meshes_;  // (resource id, vertex stride)
  std::map<svi_string, ResourceModule> modules_;
};

// The resource module at `path`, opened as data (never loaded as code) and kept for the life of the process,
// keyed by the path's file name in any letter case. Looked for beside the project file, then beside the
// player, then at the path itself. Null when it cannot be found or read (tried again next time).
ResourceModule GetResourceModule(const svi_string& path);
// The folder of the project being played (a native path): the first place modules are looked for.
void SetResourceModuleFolder(const std::string& folder);

// The bytes of the resource (type, id) in a module, or among the player's own resources for a null
// module; empty when there is none.
std::span<const BYTE> FindModuleResource(ResourceModule module, LPCWSTR type, WORD id);

// A texture from the player's own "DDS" resource of that id.
HRESULT LoadBuiltinTexture(int id, IDirect3DTexture9** out, bool mips);
// The whole file into the buffer; a file that cannot be opened leaves the buffer as it was.
void LoadFileBytes(const svi_string& path, SharedBuffer& buffer);
// An X mesh converted to position, normal, one texture coordinate, with `stride` bytes a vertex.
HRESULT LoadMeshFromMemory(const void* bytes, UINT size, UINT stride, MeshRecord& out);
HRESULT LoadMeshFromFile(const svi_string& path, UINT stride, MeshRecord& out);

// The "DDS" resource type of the player and of resource modules.
inline constexpr char16_t kDdsResourceType[] = u"DDS";
