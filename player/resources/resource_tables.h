// The store's twelve tables. Values that are device objects hold one reference each, released when the
// entry goes.
#pragma once

#include <map>
#include <vector>

#include "object_model/archive/archive.h"
#include "player/resources/resource_store.h"

struct ID3DXMesh;
struct ID3DXBuffer;

// A GUID image as the store's block holds it.
struct GuidImage {
  GuidKey key;
  EmbeddedFile file;
};

// A mesh kept by the mesh users of other families.
struct StoredMesh {
  ComRef<ID3DXMesh> mesh;
  ComRef<ID3DXBuffer> materials;
  DWORD count = 0;
};

struct DocTables {
  DocTables() = default;
  DocTables(const DocTables&) = delete;
  DocTables& operator=(const DocTables&) = delete;
  ~DocTables();

  std::map<LinkKey, std::vector<StoredResource>> pendingByteRecords;
  std::map<LinkKey, std::vector<StoredResource>> pendingImageRecords;
  std::map<LinkKey, std::vector<float>> frameDurations;
  std::map<GuidKey, GuidImage> pendingGuidImages;
  std::map<LinkKey, LinkTextures> linkTextures;
  std::map<LinkKey, StoredMesh> meshes;
  std::map<GuidKey, RenderTargetSet*> targetSets;  // owned
  std::map<GuidKey, const void*> targetSetSlides;  // the slide each set was last asked for by (null: none)
  std::map<LinkKey, ComRef<ID3DXEffect>> effects;
  // Fonts of the text family; held as plain counted objects until the D3DX layer offers a font interface.
  std::map<GuidKey, ComRef<IUnknown>> fonts;
  std::map<LinkKey, StoredResource> singleRecords;
  std::map<LinkKey, std::vector<StoredResource>> storedByteRecords;
  std::map<GuidKey, ComRef<IDirect3DTexture9>> guidTextures;
};
