#include "player/resources/resource_store.h"

#include <algorithm>

#include "object_model/archive/archive.h"
#include "platform/base/guid.h"
#include "platform/base/quit_signals.h"
#include "platform/base/thread_slot.h"
#include "platform/d3dx9/d3dx9.h"
#include "player/render/render_target_set.h"
#include "player/resources/doc_canvas.h"
#include "player/resources/resource_tables.h"

namespace {

using CurrentStoreSlot = ThreadSlot<SVI_DocResManager>;

// Smallest stored sizes, which bound hostile counts: a wide string's length header is at least one byte.
constexpr std::size_t kLinkKeyBytes = 1 + 8;
constexpr std::size_t kStoredRecordBytes = 4 + 1 + 4 + 1;

LinkKey ReadLinkKey(DS_IOF_Archive& ar) {
  LinkKey key;
  ar.ReadWString(key.name);
  ar.ReadInt64(key.id);
  return key;
}

// A u32 entry count, then per entry a key and a list of stored records; each entry inserted unless present.
// Entry loops stop once the data has run out, so a cut block adds no empty entries.
void ReadRecordSection(DS_IOF_Archive& ar, std::map<LinkKey, std::vector<StoredResource>>& into) {
  const std::uint32_t count = ar.ReadCount(kLinkKeyBytes + 4);
  for (std::uint32_t i = 0; i < count && ar.Remaining() != 0; ++i) {
    LinkKey key = ReadLinkKey(ar);
    std::vector<StoredResource> records;
    ar.ReadNamedEmbeddedFileList(records);
    into.try_emplace(std::move(key), std::move(records));
  }
}

void CopyRecords(const std::vector<StoredResource>& from, std::vector<StoredResource>& to) {
  to.clear();
  to.reserve(from.size());
  for (const auto& record : from) to.push_back(record);
}

void WriteRecords(DS_IOF_Archive& ar, const std::vector<StoredResource>& records) {
  ar.WriteUInt32(static_cast<std::uint32_t>(records.size()));
  for (const auto& record : records) ar.WriteStoredResource(record);
}

void WriteLinkKey(DS_IOF_Archive& ar, const LinkKey& key) {
  ar.WriteWString(key.name);
  ar.WriteInt64(key.id);
}

}  // namespace

// ---- Records ---------------------------------------------------------------------------------------------------

TextureInfo LinkTextures::First() const {
  std::vector<IDirect3DTexture9*> raw;
  raw.reserve(textures.size());
  for (const auto& t : textures) raw.push_back(t.get());
  return TextureInfoOfFirst(raw.data(), raw.size(), width, height, aspect);
}

DocTables::~DocTables() {
  for (auto& [key, set] : targetSets) delete set;
}

// ---- Current store ---------------------------------------------------------------------------------------------

SVI_DocResManager* GetCurrentDocResManager() { return CurrentStoreSlot::Get(); }

void SetCurrentDocResManager(DS_DocResManager* store) {
  CurrentStoreSlot::Set(store);
  SetCurrentLosableRegistry(store ? &store->losables : nullptr);
}

DS_DocResManager* CurrentDocStore() {
  return static_cast<DS_DocResManager*>(static_cast<SVI_DocResManagerTmp*>(CurrentStoreSlot::Get()));
}

DocCanvas& GetDocCanvas() {
  if (DS_DocResManager* store = CurrentDocStore()) return *store->canvas;
  static DocCanvas fallback;
  return fallback;
}

LinkKey GuidToString(const GUID& guid) { return LinkKey(GuidText(guid), 0); }

// ---- The store -------------------------------------------------------------------------------------------------

DS_DocResManager::DS_DocResManager()
    : cache(std::make_unique<ResourceCache>()),
      tables(std::make_unique<DocTables>()),
      canvas(std::make_unique<DocCanvas>()) {
  ResourceCache::SetCurrent(cache.get());
}

DS_DocResManager::~DS_DocResManager() {
  OnLostDevice();
  cache.reset();
  tables.reset();
  canvas.reset();
  premultipliedTextures.clear();
  imageTextures.clear();
  pendingFrames.clear();
  frames.clear();
}

std::vector<StoredResource>& DS_DocResManager::StoredRecords(const DS_FileLink3& link) {
  return tables->storedByteRecords[LinkKey(link)];
}

void ReadFrameList(DS_IOF_Archive& ar, std::vector<ImageFrame>& frames) {
  frames.clear();
  // A frame holds at least its ignored word, its length and its duration.
  const std::uint32_t count = ar.ReadCount(4 + 4 + 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t ignored = 0, length = 0;
    if (ar.Remaining() < 8) break;
    ar.ReadUInt32(ignored);
    ar.ReadUInt32(length);
    // The bytes and the duration must both be there; a frame cut short ends the list.
    if (ar.Remaining() < 4 || length > ar.Remaining() - 4) {
      ar.Stream().StopReading();
      break;
    }
    ImageFrame frame;
    frame.bytes.Allocate(length);
    ar.ReadRaw(length, frame.bytes.data());
    ar.ReadFloat(frame.duration);
    frames.push_back(std::move(frame));
  }
}

bool DS_DocResManager::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  DocTables& t = *tables;
  ResourceCache* current = ResourceCache::Current() ? ResourceCache::Current() : cache.get();

  // Section 1: image records and their frame durations.
  ReadRecordSection(ar, t.pendingImageRecords);
  {
    const std::uint32_t count = ar.ReadCount(kLinkKeyBytes + 4);
    for (std::uint32_t i = 0; i < count && ar.Remaining() != 0; ++i) {
      LinkKey key = ReadLinkKey(ar);
      const std::uint32_t n = ar.ReadCount(4);
      std::vector<float> durations(n, 0.0f);
      for (float& d : durations) ar.ReadFloat(d);
      t.frameDurations.try_emplace(std::move(key), std::move(durations));
    }
  }
  for (const auto& [key, records] : t.pendingImageRecords) {
    CopyRecords(records, t.storedByteRecords[key]);
    LinkTextures& entry = t.linkTextures[key];
    entry.textures.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      TextureInfo info = current->GetTexture(records[i]);
      entry.textures[i].reset(info.texture);
      entry.width = info.width;
      entry.height = info.height;
      entry.aspect = info.aspect;
    }
    if (records.size() > 1) entry.durations = t.frameDurations[key];
  }
  t.pendingImageRecords.clear();
  if (version == 1) return true;

  // Section 2: byte records; records already stored by section 1 stay.
  ReadRecordSection(ar, t.pendingByteRecords);
  for (const auto& [key, records] : t.pendingByteRecords) {
    auto [it, inserted] = t.storedByteRecords.try_emplace(key);
    if (inserted) CopyRecords(records, it->second);
  }
  if (version == 2) return true;

  // Section 3: images identified by a GUID.
  {
    const std::uint32_t count = ar.ReadCount(1 + 1 + 1 + 4 + 1);
    for (std::uint32_t i = 0; i < count && ar.Remaining() != 0; ++i) {
      GUID guid{};
      CoCreateGuid(&guid);
      ar.ReadGuid(guid);
      GuidImage image;
      ar.ReadWString(image.key.name);
      ar.ReadByte(image.key.flag);
      ar.ReadEmbeddedFile(image.file);
      image.key.guid = guid;
      GuidKey key = image.key;
      t.pendingGuidImages.try_emplace(std::move(key), std::move(image));
    }
  }
  for (const auto& [key, image] : t.pendingGuidImages) {
    TextureInfo info = ResourceCache::TextureFromBytes(image.file.data.get(), image.file.size);
    t.guidTextures[key].reset(info.texture);
    ImageFrame frame;
    frame.bytes.Allocate(image.file.size);
    if (image.file.size != 0) std::copy_n(image.file.data.get(), image.file.size, frame.bytes.data());
    std::vector<ImageFrame> one;
    one.push_back(std::move(frame));
    frames[GuidToString(key.guid)] = std::move(one);
  }
  t.pendingGuidImages.clear();
  if (version == 3) return true;

  // Section 4: the frames of every image; images already known keep theirs.
  {
    const std::uint32_t count = ar.ReadCount(kLinkKeyBytes + 4);
    for (std::uint32_t i = 0; i < count && ar.Remaining() != 0; ++i) {
      LinkKey key = ReadLinkKey(ar);
      std::vector<ImageFrame> list;
      ReadFrameList(ar, list);
      pendingFrames.try_emplace(std::move(key), std::move(list));
    }
  }
  for (auto& [key, list] : pendingFrames) frames.try_emplace(key, std::move(list));
  pendingFrames.clear();
  t.pendingByteRecords.clear();
  t.pendingImageRecords.clear();
  t.frameDurations.clear();
  t.pendingGuidImages.clear();
  return true;
}

bool DS_DocResManager::Write(DS_IOF_Archive& ar) const {
  const DocTables& t = *tables;
  ar.WriteWString(u"DS_DocResManager");
  ar.WriteInt32(4);
  // Section 1: the records of every link with textures, and their durations.
  std::vector<const LinkKey*> imageKeys;
  for (const auto& [key, entry] : t.linkTextures)
    if (t.storedByteRecords.count(key)) imageKeys.push_back(&key);
  ar.WriteUInt32(static_cast<std::uint32_t>(imageKeys.size()));
  for (const LinkKey* key : imageKeys) {
    WriteLinkKey(ar, *key);
    WriteRecords(ar, t.storedByteRecords.at(*key));
  }
  ar.WriteUInt32(static_cast<std::uint32_t>(imageKeys.size()));
  for (const LinkKey* key : imageKeys) {
    WriteLinkKey(ar, *key);
    const auto& durations = t.linkTextures.at(*key).durations;
    ar.WriteUInt32(static_cast<std::uint32_t>(durations.size()));
    for (float d : durations) ar.WriteFloat(d);
  }
  // Section 2: every stored record.
  ar.WriteUInt32(static_cast<std::uint32_t>(t.storedByteRecords.size()));
  for (const auto& [key, records] : t.storedByteRecords) {
    WriteLinkKey(ar, key);
    WriteRecords(ar, records);
  }
  // Section 3: GUID images travel as frames in section 4.
  ar.WriteUInt32(0);
  // Section 4: frames.
  ar.WriteUInt32(static_cast<std::uint32_t>(frames.size()));
  for (const auto& [key, list] : frames) {
    WriteLinkKey(ar, key);
    ar.WriteUInt32(static_cast<std::uint32_t>(list.size()));
    for (const auto& frame : list) {
      ar.WriteUInt32(1);
      ar.WriteUInt32(frame.bytes.size());
      ar.WriteRaw(frame.bytes.data(), frame.bytes.size());
      ar.WriteFloat(frame.duration);
    }
  }
  return true;
}

void DS_DocResManager::OnResetDevice() {
  losables.ResetAll();
  for (auto& [key, effect] : tables->effects)
    if (effect) effect->OnResetDevice();
  for (auto& [key, set] : tables->targetSets) {
    const void* slide = tables->targetSetSlides[key];
    if (slide == nullptr || slide == losables.owner()) set->CreateFrom(GetGuidTexture(key), set->width, set->height);
  }
}

void DS_DocResManager::OnSlideLeft(const void* slide) {
  if (slide == nullptr || !tables) return;
  losables.LoseOwnedBy(slide);
  for (auto& [key, set] : tables->targetSets)
    if (tables->targetSetSlides[key] == slide) set->Release();
  for (auto& [key, effect] : tables->effects)
    if (effect) DropTargetTextures(effect.get());
}

void DS_DocResManager::OnLostDevice() {
  if (!tables) return;
  losables.LoseAll();
  for (auto& [key, effect] : tables->effects)
    if (effect) effect->OnLostDevice();
  for (auto& [key, set] : tables->targetSets) set->Release();
}

IDirect3DTexture9* DS_DocResManager::GetGuidTexture(const GuidKey& key) {
  auto& slot = tables->guidTextures[key];
  if (slot) return slot.get();
  const auto it = frames.find(GuidToString(key.guid));
  if (it == frames.end() || it->second.size() != 1) return nullptr;
  const ImageFrame& frame = it->second.front();
  IDirect3DDevice9* device = GetPlayerDevice();
  slot.reset();
  // Once the process is asked to end, no more images are decoded.
  if (!device || frame.bytes.empty() || QuitSignal() != 0) return nullptr;
  D3DXCreateTextureFromFileInMemoryEx(device, frame.bytes.data(), frame.bytes.size(), D3DX_DEFAULT, D3DX_DEFAULT, 1,
                                      0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0,
                                      nullptr, nullptr, slot.out());
  return slot.get();
}

RenderTargetSet* DS_DocResManager::GetGuidTargetSet(const GuidKey& key) {
  tables->targetSetSlides[key] = losables.owner();
  if (auto it = tables->targetSets.find(key); it != tables->targetSets.end()) {
    RenderTargetSet* set = it->second;
    if (set->current == nullptr) set->CreateFrom(GetGuidTexture(key), set->width, set->height);
    return set;
  }
  auto set = std::make_unique<RenderTargetSet>();
  set->CreateFrom(GetGuidTexture(key), 512, 512);
  return tables->targetSets.emplace(key, set.release()).first->second;
}
