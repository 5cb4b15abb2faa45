#include "player/resources/resource_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "object_model/archive/archive.h"
#include "platform/base/files.h"
#include "platform/base/quit_signals.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win/pe_resources.h"
#include "platform/win/windows.h"

namespace {

ResourceCache* g_current = nullptr;

// The vertex format every mesh is converted to: position, normal, one texture coordinate.
constexpr DWORD kMeshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr UINT kMeshFvfStride = 32;
// Larger files are not read whole into memory.
constexpr std::uint64_t kMaxFileBytes = 1024ull * 1024 * 1024;

struct ModuleTable {
  std::string projectFolder;
  std::map<std::string, std::unique_ptr<PeResourceModule>> modules;  // by lower-cased file name
};

ModuleTable& Modules() {
  static ModuleTable table;
  return table;
}

// The text after the last path separator of either kind.
svi_string FileNamePart(const svi_string& path) {
  const auto cut = path.find_last_of(u"\\/");
  return cut == svi_string::npos ? path : path.substr(cut + 1);
}

std::string PlayerFolder() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string exe(buffer, static_cast<std::size_t>(n));
  const auto cut = exe.rfind('/');
  return cut == std::string::npos ? std::string() : exe.substr(0, cut);
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The module file `name` in `folder`: the exact name, else one that differs only in letter case (module names
// come from Windows, where file names ignore case). Empty when there is none.
std::string FindInFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return {};
  std::error_code ec;
  const std::string exact = Join(folder, name);
  if (std::filesystem::is_regular_file(exact, ec)) return exact;
  const std::string wanted = AsciiLower(name);
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (AsciiLower(it->path().filename().string()) == wanted && it->is_regular_file(ec)) return it->path().string();
  }
  return {};
}

// The sizes of a texture that could not be made in the fallback path.
TextureInfo FallbackFailure() {
  TextureInfo info;
  info.width = 800;
  info.height = 600;
  info.aspect = 0.75f;
  return info;
}

}  // namespace

// ---- SharedBuffer and frame sequences -------------------------------------------------------------------------

void SharedBuffer::Allocate(UINT n) {
  size_ = n;
  cell_ = std::shared_ptr<BYTE[]>(new BYTE[n == 0 ? 1 : n]());
}

void FrameSequence::StepLoop(float t) {
  if (t - frameStart <= 0.0f) frameStart = t;
  if (durations.empty()) return;
  if (frameIndex >= durations.size()) frameIndex = 0;
  if (t - frameStart > durations[frameIndex]) {
    frameStart += durations[frameIndex];
    frameIndex = static_cast<UINT>((frameIndex + 1) % durations.size());
  }
}

void FrameSequence::StepReverse(float t) {
  if (t - frameStart <= 0.0f) frameStart = t;
  if (durations.empty()) return;
  if (frameIndex >= durations.size()) frameIndex = 0;
  if (t - frameStart > durations[frameIndex]) {
    frameStart += durations[frameIndex];
    frameIndex = frameIndex == 0 ? static_cast<UINT>(durations.size() - 1) : frameIndex - 1;
  }
}

void FrameSequence::StepRestart(float t) {
  if (t - frameStart <= 0.0f) frameStart = t;
  if (durations.empty()) return;
  if (frameIndex >= durations.size()) frameIndex = 0;
  if (t - frameStart > durations[frameIndex]) {
    frameStart = t;
    frameIndex = static_cast<UINT>((frameIndex + 1) % durations.size());
  }
}

// ---- Modules ----------------------------------------------------------------------------------------------------

void SetResourceModuleFolder(const std::string& folder) { Modules().projectFolder = folder; }

ResourceModule GetResourceModule(const svi_string& path) {
  auto& table = Modules();
  const svi_string fileName = FileNamePart(path);
  if (fileName.empty()) return nullptr;
  // One module per file name, in any letter case, as the platform keeps them.
  const std::string name = NativePath(fileName);
  const std::string key = AsciiLower(name);
  if (auto it = table.modules.find(key); it != table.modules.end()) return it->second.get();
  std::unique_ptr<PeResourceModule> module;
  for (const std::string& folder : {table.projectFolder, PlayerFolder()}) {
    if (module) break;
    const std::string found = FindInFolder(folder, name);
    if (!found.empty()) module = PeResourceModule::Load(found);
  }
  if (!module && fileName != path) module = PeResourceModule::Load(NativePath(path));
  if (!module) return nullptr;
  return table.modules.emplace(key, std::move(module)).first->second.get();
}

std::span<const BYTE> FindModuleResource(ResourceModule module, LPCWSTR type, WORD id) {
  if (module) return module->Find(type, id);
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  if (!found) return {};
  const DWORD size = SizeofResource(nullptr, found);
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data || size == 0) return {};
  return std::span<const BYTE>(static_cast<const BYTE*>(data), size);
}

// ---- Loaders ----------------------------------------------------------------------------------------------------

HRESULT LoadBuiltinTexture(int id, IDirect3DTexture9** out, bool mips) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const auto bytes = FindModuleResource(nullptr, kDdsResourceType, static_cast<WORD>(id));
  if (bytes.empty()) return E_FAIL;
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device) return E_FAIL;
  const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
      device, bytes.data(), static_cast<UINT>(bytes.size()), D3DX_DEFAULT, D3DX_DEFAULT, mips ? D3DX_DEFAULT : 1, 0,
      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, mips ? D3DX_DEFAULT : D3DX_FILTER_NONE, 0, nullptr, nullptr,
      out);
  if (*out) return S_OK;
  return FAILED(hr) ? hr : E_FAIL;
}

void LoadFileBytes(const svi_string& path, SharedBuffer& buffer) {
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) return;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileBytes) return;
  in.seekg(0);
  SharedBuffer read;
  read.Allocate(static_cast<UINT>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(read.data()), size)) return;
  buffer = read;
}

namespace {

HRESULT MeshFromLoaded(ID3DXMesh* loaded, ID3DXBuffer* adjacency, UINT stride, MeshRecord& out) {
  IDirect3DDevice9* device = GetPlayerDevice();
  ComRef<ID3DXMesh> clone;
  HRESULT hr = loaded->CloneMeshFVF(D3DXMESH_SYSTEMMEM, kMeshFvf, device, clone.out());
  if (FAILED(hr) || !clone) return FAILED(hr) ? hr : E_FAIL;
  const DWORD* adj = adjacency ? static_cast<const DWORD*>(adjacency->GetBufferPointer()) : nullptr;
  D3DXComputeNormals(clone.get(), adj);
  clone->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, adj, nullptr, nullptr,
                         nullptr);
  const UINT vertexCount = clone->GetNumVertices();
  const UINT faceCount = clone->GetNumFaces();
  // 16-bit indices reach 65,536 vertices at most.
  if (vertexCount == 0 || faceCount == 0 || vertexCount > 65536) return E_FAIL;
  if (stride == 0 || static_cast<std::uint64_t>(vertexCount) * stride > std::numeric_limits<UINT>::max() ||
      static_cast<std::uint64_t>(faceCount) * 6 > std::numeric_limits<UINT>::max())
    return E_FAIL;

  MeshRecord record;
  record.vertexCount = vertexCount;
  record.faceCount = faceCount;
  // Indices, converted when the clone holds 32-bit ones.
  hr = device->CreateIndexBuffer(faceCount * 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                 record.indices.out(), nullptr);
  if (FAILED(hr) || !record.indices) return FAILED(hr) ? hr : E_FAIL;
  {
    void* source = nullptr;
    void* dest = nullptr;
    if (FAILED(clone->LockIndexBuffer(D3DLOCK_READONLY, &source))) return E_FAIL;
    if (FAILED(record.indices->Lock(0, 0, &dest, 0))) {
      clone->UnlockIndexBuffer();
      return E_FAIL;
    }
    auto* out16 = static_cast<std::uint16_t*>(dest);
    const std::size_t indexCount = static_cast<std::size_t>(faceCount) * 3;
    if (clone->GetOptions() & D3DXMESH_32BIT) {
      const auto* in32 = static_cast<const std::uint32_t*>(source);
      for (std::size_t i = 0; i < indexCount; ++i) out16[i] = static_cast<std::uint16_t>(in32[i]);
    } else {
      std::memcpy(out16, source, indexCount * 2);
    }
    record.indices->Unlock();
    clone->UnlockIndexBuffer();
  }
  // Vertices: copied as they are at 32 bytes a vertex, else vertex by vertex (cut or zero-padded).
  hr = device->CreateVertexBuffer(vertexCount * stride, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                  record.vertices.out(), nullptr);
  if (FAILED(hr) || !record.vertices) return FAILED(hr) ? hr : E_FAIL;
  {
    void* source = nullptr;
    void* dest = nullptr;
    if (FAILED(clone->LockVertexBuffer(D3DLOCK_READONLY, &source))) return E_FAIL;
    if (FAILED(record.vertices->Lock(0, 0, &dest, 0))) {
      clone->UnlockVertexBuffer();
      return E_FAIL;
    }
    const auto* in = static_cast<const BYTE*>(source);
    auto* outBytes = static_cast<BYTE*>(dest);
    if (stride == kMeshFvfStride) {
      std::memcpy(outBytes, in, static_cast<std::size_t>(vertexCount) * stride);
    } else {
      const UINT copy = std::min(stride, kMeshFvfStride);
      for (UINT v = 0; v < vertexCount; ++v) {
        BYTE* to = outBytes + static_cast<std::size_t>(v) * stride;
        std::memcpy(to, in + static_cast<std::size_t>(v) * kMeshFvfStride, copy);
        if (stride > copy) std::memset(to + copy, 0, stride - copy);
      }
    }
    record.vertices->Unlock();
    D3DXVECTOR3 center(0.0f, 0.0f, 0.0f);
    D3DXComputeBoundingSphere(static_cast<const D3DXVECTOR3*>(source), vertexCount, kMeshFvfStride, &center,
                              &record.radius);
    record.center[0] = center.x;
    record.center[1] = center.y;
    record.center[2] = center.z;
    clone->UnlockVertexBuffer();
  }
  out = std::move(record);
  return S_OK;
}

}  // namespace

HRESULT LoadMeshFromMemory(const void* bytes, UINT size, UINT stride, MeshRecord& out) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || !bytes || size == 0) return E_FAIL;
  ComRef<ID3DXBuffer> adjacency, materials, instances;
  ComRef<ID3DXMesh> mesh;
  DWORD materialCount = 0;
  HRESULT hr = D3DXLoadMeshFromXInMemory(bytes, size, D3DXMESH_SYSTEMMEM, device, adjacency.out(), materials.out(),
                                         instances.out(), &materialCount, mesh.out());
  if (FAILED(hr) || !mesh) return FAILED(hr) ? hr : E_FAIL;
  return MeshFromLoaded(mesh.get(), adjacency.get(), stride, out);
}

HRESULT LoadMeshFromFile(const svi_string& path, UINT stride, MeshRecord& out) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device) return E_FAIL;
  ComRef<ID3DXBuffer> adjacency, materials, instances;
  ComRef<ID3DXMesh> mesh;
  DWORD materialCount = 0;
  HRESULT hr = D3DXLoadMeshFromXW(path.c_str(), D3DXMESH_SYSTEMMEM, device, adjacency.out(), materials.out(),
                                  instances.out(), &materialCount, mesh.out());
  if (FAILED(hr) || !mesh) return FAILED(hr) ? hr : E_FAIL;
  return MeshFromLoaded(mesh.get(), adjacency.get(), stride, out);
}

// ---- ResourceCache ----------------------------------------------------------------------------------------------

namespace {

TextureInfo InfoFrom(HRESULT hr, ComRef<IDirect3DTexture9> texture, const D3DXIMAGE_INFO& image) {
  TextureInfo info;
  if (FAILED(hr) || !texture) return info;
  info.texture = texture.detach();
  info.width = image.Width;
  info.height = image.Height;
  info.aspect = image.Width ? static_cast<float>(image.Height) / static_cast<float>(image.Width) : 1.0f;
  return info;
}

}  // namespace

TextureInfo ResourceCache::TextureFromBytes(const void* bytes, UINT size) {
  IDirect3DDevice9* device = GetPlayerDevice();
  // Once the process is asked to end, no more images are decoded: it ends before the next frame.
  if (!device || !bytes || size == 0 || QuitSignal() != 0) return {};
  ComRef<IDirect3DTexture9> texture;
  D3DXIMAGE_INFO image{};
  const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, bytes, size, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                         D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE,
                                                         D3DX_FILTER_NONE, 0, &image, nullptr, texture.out());
  return InfoFrom(hr, std::move(texture), image);
}

TextureInfo ResourceCache::TextureFromFile(const svi_string& path) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || path.empty() || QuitSignal() != 0) return {};
  ComRef<IDirect3DTexture9> texture;
  D3DXIMAGE_INFO image{};
  const HRESULT hr = D3DXCreateTextureFromFileExW(device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE,
                                                  D3DX_FILTER_NONE, 0, &image, nullptr, texture.out());
  return InfoFrom(hr, std::move(texture), image);
}

namespace {

// A copy of a cached record for a caller, with its own reference.
TextureInfo Share(const TextureInfo& info) {
  if (info.texture) info.texture->AddRef();
  return info;
}

template <class Map>
void ReleaseAll(Map& map) {
  for (auto& [key, info] : map) SafeRelease(info.texture);
  map.clear();
}

}  // namespace

ResourceCache::ResourceCache() = default;

ResourceCache::~ResourceCache() {
  if (g_current == this) g_current = nullptr;
  ReleaseAll(files_);
  ReleaseAll(moduleTextures_);
  ReleaseAll(fallback_);
}

ResourceCache* ResourceCache::Current() { return g_current; }
void ResourceCache::SetCurrent(ResourceCache* cache) { g_current = cache; }

TextureInfo ResourceCache::GetTexture(const StoredResource& record) {
  if (!record.name.empty()) {
    if (record.data && record.size != 0) return TextureFromBytes(record.data.get(), record.size);
    auto it = files_.find(record.name);
    if (it == files_.end()) it = files_.emplace(record.name, TextureFromFile(record.name)).first;
    return Share(it->second);
  }
  ResourceModule module = nullptr;
  if (GetModule(record.moduleName, &module)) {
    const auto key = std::make_pair(module, record.resourceId);
    if (auto it = moduleTextures_.find(key); it != moduleTextures_.end()) return Share(it->second);
    TextureInfo info;
    const auto bytes = FindModuleResource(module, kDdsResourceType, static_cast<WORD>(record.resourceId));
    if (!bytes.empty()) info = TextureFromBytes(bytes.data(), static_cast<UINT>(bytes.size()));
    if (!info.texture) info = TextureFromBytes(record.data.get(), record.size);
    return Share(moduleTextures_.emplace(key, info).first->second);
  }
  const auto key = std::make_pair(record.moduleName, record.resourceId);
  if (auto it = fallback_.find(key); it != fallback_.end()) return Share(it->second);
  TextureInfo info = TextureFromBytes(record.data.get(), record.size);
  // The named module is absent and the project stores no copy: the player's own image of that id.
  if (!info.texture) {
    const auto own = FindModuleResource(nullptr, kDdsResourceType, static_cast<WORD>(record.resourceId));
    if (!own.empty()) info = TextureFromBytes(own.data(), static_cast<UINT>(own.size()));
  }
  if (!info.texture) info = FallbackFailure();
  return Share(fallback_.emplace(key, info).first->second);
}

ComRef<IDirect3DTexture9> ResourceCache::GetResourceTexture(int id) {
  auto& slot = builtin_[id];
  if (!slot) LoadBuiltinTexture(id, slot.out(), true);
  return slot;
}

MeshRecord ResourceCache::GetMesh(const StoredResource& record, UINT stride) {
  const auto key = std::make_pair(record.resourceId, stride);
  if (auto it = meshes_.find(key); it != meshes_.end()) return it->second;
  MeshRecord mesh;
  ResourceModule module = nullptr;
  if (GetModule(record.moduleName, &module)) {
    const auto bytes = FindModuleResource(module, kDdsResourceType, static_cast<WORD>(record.resourceId));
    if (!bytes.empty() && SUCCEEDED(LoadMeshFromMemory(bytes.data(), static_cast<UINT>(bytes.size()), stride, mesh)))
      meshes_.emplace(key, mesh);
    return mesh;
  }
  if (record.data && record.size != 0) {
    LoadMeshFromMemory(record.data.get(), record.size, stride, mesh);
  } else if (!record.name.empty()) {
    LoadMeshFromFile(record.name, stride, mesh);
  } else {
    // The named module is absent and the project stores no copy: the player's own mesh of that id.
    const auto own = FindModuleResource(nullptr, kDdsResourceType, static_cast<WORD>(record.resourceId));
    if (!own.empty() && SUCCEEDED(LoadMeshFromMemory(own.data(), static_cast<UINT>(own.size()), stride, mesh)))
      meshes_.emplace(key, mesh);
  }
  return mesh;
}

bool ResourceCache::GetModule(const svi_string& name, ResourceModule* out) {
  if (auto it = modules_.find(name); it != modules_.end()) {
    *out = it->second;
    return true;
  }
  ResourceModule module = nullptr;
  if (!name.empty()) {
    module = GetResourceModule(name);
    if (!module) return false;
  }
  modules_.emplace(name, module);
  *out = module;
  return true;
}
