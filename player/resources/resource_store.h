// The document resource store: everything a project carries besides its scene objects (stored images and
// files, the frames of multi-frame images, images identified by a GUID) and the device objects made from
// them (textures, effects, render-target sets, fonts). One store belongs to one loaded document; every user
// reaches it through the current store of the thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "object_model/archive/registry.h"
#include "object_model/archive/svi_string.h"
#include "platform/base/com_ref.h"
#include "platform/base/win_types.h"
#include "player/render/losable.h"
#include "player/resources/file_link.h"
#include "player/resources/resource_cache.h"

struct ID3DXEffect;
struct RenderTargetSet;
struct DocTables;
struct DocCanvas;

// The identity of a resource link: names first (UTF-16 code units, unsigned; a prefix sorts first), then the
// id as a signed 64-bit integer.
struct LinkKey {
  LinkKey() = default;
  LinkKey(svi_string name, std::int64_t id) : name(std::move(name)), id(id) {}
  explicit LinkKey(const DS_FileLink3& link) : name(link.name), id(link.id) {}

  friend bool operator<(const LinkKey& a, const LinkKey& b) {
    if (a.name != b.name) return a.name < b.name;
    return a.id < b.id;
  }
  friend bool operator==(const LinkKey& a, const LinkKey& b) { return a.name == b.name && a.id == b.id; }

  svi_string name;
  std::int64_t id = 0;
};

// A GUID with a name and a flag; ordered and compared by the GUID's 16 bytes alone, unsigned, in memory order.
struct GuidKey {
  GuidKey() = default;
  explicit GuidKey(const GUID& guid, svi_string name = {}, std::uint8_t flag = 0)
      : guid(guid), name(std::move(name)), flag(flag) {}

  friend bool operator<(const GuidKey& a, const GuidKey& b) { return std::memcmp(&a.guid, &b.guid, sizeof(GUID)) < 0; }
  friend bool operator==(const GuidKey& a, const GuidKey& b) {
    return std::memcmp(&a.guid, &b.guid, sizeof(GUID)) == 0;
  }

  GUID guid{};
  svi_string name;
  std::uint8_t flag = 0;
};

// One encoded image: its bytes, how long it shows, and the file name it came from (empty from a container).
struct ImageFrame {
  SharedBuffer bytes;
  float duration = 0.0f;
  svi_string name;
};

// The textures made for one link from its stored records. Each texture holds one reference.
struct LinkTextures {
  LinkTextures() = default;
  LinkTextures(const LinkTextures&) = delete;
  LinkTextures& operator=(const LinkTextures&) = delete;
  LinkTextures(LinkTextures&&) = default;
  LinkTextures& operator=(LinkTextures&&) = default;

  std::vector<ComRef<IDirect3DTexture9>> textures;
  std::vector<float> durations;
  UINT width = 0;
  UINT height = 0;
  float aspect = 1.0f;  // height / width
  std::uint32_t word = 0;

  // The first texture with the list's size, a reference added for the caller ({null, 0, 0, 1.0} when empty).
  TextureInfo First() const;
};

// The interface under which the per-thread slot holds the current store.
class SVI_DocResManager {};

class SVI_DocResManagerTmp : public SVI_DocResManager {
 public:
  virtual bool LoadImageBytes(const DS_ImageFileLink&, std::vector<ImageFrame>&) { return false; }

 protected:
  ~SVI_DocResManagerTmp() = default;
};

class DS_DocResManager final : public DS_IOF_Item, public SVI_DocResManagerTmp {
 public:
  // Creates the store's resource cache, which becomes the process-wide current one.
  DS_DocResManager();
  ~DS_DocResManager() override;
  DS_DocResManager(const DS_DocResManager&) = delete;
  DS_DocResManager& operator=(const DS_DocResManager&) = delete;

  // The body of the store's block (after its class name and version); returns true.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool Write(DS_IOF_Archive& ar) const override;

  // Run at every slide start: device-bound objects, effects, render-target sets and fonts are reset (the objects
  // and sets of other slides stay released).
  void OnResetDevice();
  // Run by the destructor only.
  void OnLostDevice();
  // The show left `slide` (its outgoing transition over): the device-bound objects and render-target sets made
  // for it release their targets, made again when it starts once more. The store's effects let go of the render
  // targets last given to them (every user gives its targets again before it draws), so a captured picture of a
  // slide no longer shown is not kept alive by the effect that last drew it.
  void OnSlideLeft(const void* slide);

  // The texture of a GUID image, made on first use from its single stored frame; null when there is none.
  // The store keeps the reference.
  IDirect3DTexture9* GetGuidTexture(const GuidKey& key);
  // The render-target set of a GUID image (512 x 512 from its texture), made on first use and again when it was
  // released; it belongs to the slide current in the device-bound registry.
  RenderTargetSet* GetGuidTargetSet(const GuidKey& key);

  // ---- Images ----
  // The store's textures of an image link with the given D3DX filter; made once, whatever later filters ask.
  ImageTexture& GetImageTexture(const DS_ImageFileLink& link, DWORD filter);
  // The premultiplied form of a store texture, made once and kept apart, so that the store's texture stays
  // straight for the objects that blend it so: a premultiplied copy of an A8R8G8B8 texture, the texture itself
  // for DXT1 (premultiplying changes nothing), null for a format that cannot be premultiplied.
  ComRef<IDirect3DTexture9> GetPremultipliedTexture(IDirect3DTexture9* straight);
  // Fills an empty frame vector from a module's "DDS" resource or a file; always true.
  bool LoadImageBytes(const DS_ImageFileLink& link, std::vector<ImageFrame>& frames) override;
  // The textures of a module link whose "DDS" resource lists stored records.
  LinkTextures& GetTextureList(const DS_FileLink3& link);
  // The textures of a link, the single texture made on demand for module links.
  LinkTextures& GetLinkTexture(const DS_FileLink3& link);
  // Records of older object formats turned into image links.
  DS_ImageFileLink ImportResource(const StoredResource& record);
  DS_ImageFileLink ImportResourceList(const std::vector<StoredResource>& records, const std::vector<float>& durations);

  // ---- Stored bytes ----
  // The stored records of a link: the bytes the project (or a module) holds for it, in stored order. The
  // list is made empty on the first request; a caller may fill it.
  std::vector<StoredResource>& StoredRecords(const DS_FileLink3& link);

  // ---- Effects ----
  // The compiled effect of a link with a reference added for the caller (who releases it); null when it
  // cannot be created (tried again on the next request).
  ID3DXEffect* GetEffect(const DS_FileLink3& link);

  // Device-bound objects registered under the text of their GUID.
  LosableRegistry losables;
  std::map<LinkKey, std::vector<ImageFrame>> frames;
  std::map<LinkKey, std::vector<ImageFrame>> pendingFrames;
  std::map<LinkKey, ImageTexture> imageTextures;
  // The premultiplied form of each straight texture asked for, with a reference to the straight one (the key).
  struct PremultipliedTexture {
    ComRef<IDirect3DTexture9> straight;
    ComRef<IDirect3DTexture9> premultiplied;
  };
  std::map<IDirect3DTexture9*, PremultipliedTexture> premultipliedTextures;
  std::unique_ptr<ResourceCache> cache;
  std::unique_ptr<DocTables> tables;
  std::unique_ptr<DocCanvas> canvas;
};

// ---- The current store -----------------------------------------------------------------------------------------

SVI_DocResManager* GetCurrentDocResManager();
// Makes `store` (or nothing) the current store of this thread, with its device-object registry.
void SetCurrentDocResManager(DS_DocResManager* store);
// The current store as DS_DocResManager; null when there is none.
DS_DocResManager* CurrentDocStore();
// The current store's canvas; a process-wide default canvas without a current store.
DocCanvas& GetDocCanvas();

// The LinkKey of a GUID: its braced upper-case text and id 0.
LinkKey GuidToString(const GUID& guid);

// Sets to none every texture parameter of the effect that holds a default-pool render target.
void DropTargetTextures(ID3DXEffect* effect);

// Fills a record's bytes from its module: its "DDS" resource, else its RT_RCDATA resource, by the record's
// id. False (the record unchanged) when neither is found.
bool LoadStoredResourceFromModule(StoredResource& record);

// Reads a frame list (count; per frame an ignored word, a byte length, the bytes, a duration), replacing the
// vector's contents. A list that runs past the end of the data keeps the whole frames read before it.
void ReadFrameList(DS_IOF_Archive& ar, std::vector<ImageFrame>& frames);
// Reads a multi-frame container (":SVI:", the name "IMG", a frame list) into frames; false, with the frames
// untouched, when the bytes are not one.
bool ReadImageContainer(const BYTE* bytes, std::size_t size, std::vector<ImageFrame>& frames);
