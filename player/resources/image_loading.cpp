// Image links into textures: the frame road (encoded frames into an ImageTexture) and the record road
// (stored records into LinkTextures).
#include <cstring>

#include "object_model/archive/archive.h"
#include "platform/base/files.h"
#include "platform/base/quit_signals.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win/windows.h"
#include "player/resources/resource_store.h"
#include "player/resources/resource_tables.h"

namespace {

constexpr char kContainerMagic[5] = {':', 'S', 'V', 'I', ':'};

bool StartsWithMagic(const BYTE* bytes, std::size_t size) {
  return size >= sizeof kContainerMagic && std::memcmp(bytes, kContainerMagic, sizeof kContainerMagic) == 0;
}

WORD ResourceId(const DS_FileLink3& link) { return static_cast<WORD>(link.id & 0xFFFF); }

ResourceCache& CacheOf(DS_DocResManager& store) {
  ResourceCache* current = ResourceCache::Current();
  return current ? *current : *store.cache;
}

void SetSizes(LinkTextures& entry, const TextureInfo& info) {
  entry.width = info.width;
  entry.height = info.height;
  entry.aspect = info.aspect;
}

// Makes one texture per frame (power-of-two sizes, one level) and the scale of the image in it.
void MakeImageTextures(ImageTexture& entry, const std::vector<ImageFrame>& frames, bool gif, DWORD filter) {
  const std::size_t n = frames.size();
  entry.durations.resize(n);
  entry.textures.resize(n);
  IDirect3DDevice9* device = GetPlayerDevice();
  for (std::size_t i = 0; i < n; ++i) {
    const ImageFrame& frame = frames[i];
    ComRef<IDirect3DTexture9> texture;
    D3DXIMAGE_INFO image{};
    // Once the process is asked to end, the remaining frames are not decoded.
    if (device && !frame.bytes.empty() && QuitSignal() == 0) {
      const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
          device, frame.bytes.data(), frame.bytes.size(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
          gif ? D3DFMT_DXT1 : D3DFMT_UNKNOWN, D3DPOOL_MANAGED, filter, D3DX_FILTER_NONE, 0, &image, nullptr,
          texture.out());
      if (SUCCEEDED(hr) && texture) {
        entry.imageWidth = image.Width;
        entry.imageHeight = image.Height;
      }
    }
    entry.textures[i] = std::move(texture);
    entry.durations[i] = frame.duration;
  }
  if (n == 0) {
    if (filter != D3DX_FILTER_NONE) entry.uScale = entry.vScale = 1.0f;
    return;
  }
  D3DSURFACE_DESC desc{};
  if (entry.textures[0] && SUCCEEDED(entry.textures[0]->GetLevelDesc(0, &desc))) {
    entry.textureWidth = desc.Width;
    entry.textureHeight = desc.Height;
  }
  // Sizes of 0 (no image could be read) give no scale and no aspect rather than a division by zero.
  entry.uScale = entry.textureWidth ? static_cast<float>(entry.imageWidth) / static_cast<float>(entry.textureWidth)
                                    : 1.0f;
  entry.vScale = entry.textureHeight
                     ? static_cast<float>(entry.imageHeight) / static_cast<float>(entry.textureHeight)
                     : 1.0f;
  entry.aspect = entry.imageWidth ? static_cast<float>(entry.imageHeight) / static_cast<float>(entry.imageWidth)
                                  : 1.0f;
  if (filter != D3DX_FILTER_NONE) entry.uScale = entry.vScale = 1.0f;
}

// The multi-frame container: ":SVI:", the wide string "IMG", a frame list. Frames change only when the name
// matches; a list cut short keeps the frames read before the cut.
bool ReadContainer(const BYTE* bytes, std::size_t size, std::vector<ImageFrame>& frames) {
  if (!StartsWithMagic(bytes, size)) return false;
  ResourceBuffer buffer;
  buffer.SetMemory(bytes + sizeof kContainerMagic, size - sizeof kContainerMagic);
  DS_IOF_Archive ar(buffer);
  svi_string name;
  ar.ReadWString(name);
  if (name != u"IMG") return false;
  ReadFrameList(ar, frames);
  return true;
}

ImageFrame CopyFrame(const BYTE* bytes, std::size_t size, svi_string name) {
  ImageFrame frame;
  frame.bytes.Allocate(static_cast<UINT>(size));
  if (size != 0) std::memcpy(frame.bytes.data(), bytes, size);
  frame.name = std::move(name);
  return frame;
}

}  // namespace

bool ReadImageContainer(const BYTE* bytes, std::size_t size, std::vector<ImageFrame>& frames) {
  return ReadContainer(bytes, size, frames);
}

ImageTexture& DS_DocResManager::GetImageTexture(const DS_ImageFileLink& link, DWORD filter) {
  const LinkKey key(link);
  ImageTexture& entry = imageTextures[key];
  if (!entry.textures.empty()) return entry;
  std::vector<ImageFrame>& list = frames[key];
  if (list.empty()) static_cast<SVI_DocResManagerTmp*>(this)->LoadImageBytes(link, list);
  const bool gif = GetLinkExtension(link.name) == u".gif";
  MakeImageTextures(entry, list, gif, filter);
  return entry;
}

ComRef<IDirect3DTexture9> DS_DocResManager::GetPremultipliedTexture(IDirect3DTexture9* straight) {
  if (!straight) return {};
  if (const auto found = premultipliedTextures.find(straight); found != premultipliedTextures.end())
    return found->second.premultiplied;
  D3DSURFACE_DESC desc{};
  if (FAILED(straight->GetLevelDesc(0, &desc))) return {};
  PremultipliedTexture entry{ComRef<IDirect3DTexture9>::Share(straight), {}};
  if (desc.Format == D3DFMT_DXT1) {
    entry.premultiplied = entry.straight;
  } else if (desc.Format == D3DFMT_A8R8G8B8) {
    IDirect3DDevice9* device = GetPlayerDevice();
    ComRef<IDirect3DTexture9> copy;
    if (!device || FAILED(device->CreateTexture(desc.Width, desc.Height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                copy.out(), nullptr)))
      return {};
    D3DLOCKED_RECT from{}, to{};
    if (FAILED(straight->LockRect(0, &from, nullptr, D3DLOCK_READONLY))) return {};
    if (FAILED(copy->LockRect(0, &to, nullptr, 0))) {
      straight->UnlockRect(0);
      return {};
    }
    for (UINT y = 0; y < desc.Height; ++y)
      std::memcpy(static_cast<BYTE*>(to.pBits) + static_cast<std::ptrdiff_t>(y) * to.Pitch,
                  static_cast<const BYTE*>(from.pBits) + static_cast<std::ptrdiff_t>(y) * from.Pitch,
                  static_cast<std::size_t>(desc.Width) * 4);
    copy->UnlockRect(0);
    straight->UnlockRect(0);
    if (!PremultiplyAlpha(copy.get())) return {};
    entry.premultiplied = std::move(copy);
  } else {
    return {};
  }
  return premultipliedTextures.emplace(straight, std::move(entry)).first->second.premultiplied;
}

bool DS_DocResManager::LoadImageBytes(const DS_ImageFileLink& link, std::vector<ImageFrame>& list) {
  if (!IsFileLink(link)) {
    const auto bytes = FindModuleResource(GetResourceModule(link.name), kDdsResourceType, ResourceId(link));
    if (bytes.empty()) return true;
    if (StartsWithMagic(bytes.data(), bytes.size())) {
      ReadContainer(bytes.data(), bytes.size(), list);
    } else {
      list.clear();
      list.push_back(CopyFrame(bytes.data(), bytes.size(), PathFileName(link.name)));
    }
    return true;
  }
  // A GIF's frames come only from the frames stored in the project.
  if (GetLinkExtension(link.name) == u".gif") return true;
  SharedBuffer file;
  LoadFileBytes(link.name, file);
  if (file.empty() || file.size() < 6) return true;
  if (StartsWithMagic(file.data(), file.size())) {
    ReadContainer(file.data(), file.size(), list);
  } else {
    ImageFrame frame;
    frame.bytes = file;
    frame.name = PathFileName(link.name);
    list.clear();
    list.push_back(std::move(frame));
  }
  return true;
}

LinkTextures& DS_DocResManager::GetTextureList(const DS_FileLink3& link) {
  const LinkKey key(link);
  LinkTextures& entry = tables->linkTextures[key];
  if (!entry.textures.empty()) return entry;
  const auto bytes = FindModuleResource(GetResourceModule(link.name), kDdsResourceType, ResourceId(link));
  if (bytes.empty()) return entry;
  ResourceBuffer buffer;
  buffer.SetMemory(bytes.data(), bytes.size());
  DS_IOF_Archive ar(buffer);
  const std::uint32_t durationCount = ar.ReadCount(4);
  entry.durations.assign(durationCount, 0.0f);
  for (float& d : entry.durations) ar.ReadFloat(d);
  // A record holds at least its id, its module name's length, its size and its name's length.
  const std::uint32_t count = ar.ReadCount(4 + 1 + 4 + 1);
  std::vector<StoredResource>& records = tables->storedByteRecords[key];
  records.resize(count);
  for (auto& record : records) ar.ReadStoredResource(record);
  ResourceCache& cache = CacheOf(*this);
  entry.textures.resize(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    TextureInfo info = cache.GetTexture(records[i]);
    entry.textures[i].reset(info.texture);
    SetSizes(entry, info);
  }
  return entry;
}

LinkTextures& DS_DocResManager::GetLinkTexture(const DS_FileLink3& link) {
  const LinkKey key(link);
  LinkTextures& entry = tables->linkTextures[key];
  if (!entry.textures.empty()) return entry;
  if (GetLinkExtension(link.name) == u".dll" || link.name.empty()) {
    const StoredResource record = MakeModuleRecord(link);
    auto& records = tables->storedByteRecords[key];
    if (records.empty()) records.push_back(record);
    TextureInfo info = CacheOf(*this).GetTexture(record);
    entry.textures.clear();
    entry.textures.emplace_back(info.texture);
    SetSizes(entry, info);
    entry.word = 0;
    return entry;
  }
  // A file image gets its textures only from the project's image records.
  tables->storedByteRecords[key];
  return entry;
}

DS_ImageFileLink DS_DocResManager::ImportResource(const StoredResource& record) {
  const DS_FileLink3 link = MakeFileLink(record);
  const LinkKey key(link);
  auto& records = tables->storedByteRecords[key];
  if (records.empty()) records.push_back(record);
  TextureInfo info = CacheOf(*this).GetTexture(record);
  LinkTextures& entry = tables->linkTextures[key];
  entry.textures.clear();
  entry.textures.emplace_back(info.texture);
  SetSizes(entry, info);
  entry.word = 0;
  return DS_ImageFileLink(link);
}

DS_ImageFileLink DS_DocResManager::ImportResourceList(const std::vector<StoredResource>& records,
                                                      const std::vector<float>& durations) {
  if (records.empty()) return DS_ImageFileLink();
  const DS_FileLink3 link = MakeFileLink(records.front());
  const LinkKey key(link);
  LinkTextures& entry = tables->linkTextures[key];
  if (!entry.textures.empty()) return DS_ImageFileLink(link);
  ResourceCache& cache = CacheOf(*this);
  auto& stored = tables->storedByteRecords[key];
  for (const auto& record : records) {
    TextureInfo info = cache.GetTexture(record);
    entry.textures.emplace_back(info.texture);
    SetSizes(entry, info);
    stored.push_back(record);
  }
  entry.durations = durations;
  return DS_ImageFileLink(link);
}
