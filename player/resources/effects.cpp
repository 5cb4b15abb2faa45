// Compiled effects of the store and the bytes of stored records fetched from their modules.
#include "object_model/archive/archive.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win/windows.h"
#include "player/resources/resource_store.h"
#include "player/resources/resource_tables.h"

ID3DXEffect* DS_DocResManager::GetEffect(const DS_FileLink3& link) {
  const LinkKey key(link);
  ComRef<ID3DXEffect>& slot = tables->effects[key];
  if (!slot) {
    const StoredResource record = MakeModuleRecord(link);
    auto& records = tables->storedByteRecords[key];
    if (records.empty()) records.push_back(record);
    // The last record holds the compiled effect: the module's copy when it has one, else the project's.
    StoredResource& last = records.back();
    const auto bytes =
        FindModuleResource(GetResourceModule(link.name), RT_RCDATA, static_cast<WORD>(link.id & 0xFFFF));
    if (!bytes.empty()) last.SetData(bytes.data(), static_cast<DWORD>(bytes.size()));
    IDirect3DDevice9* device = GetPlayerDevice();
    if (device && last.data && last.size != 0)
      D3DXCreateEffect(device, last.data.get(), last.size, nullptr, nullptr, 0, nullptr, slot.out(), nullptr);
  }
  if (!slot) return nullptr;
  slot->AddRef();
  return slot.get();
}

void DropTargetTextures(ID3DXEffect* effect) {
  D3DXEFFECT_DESC desc{};
  if (FAILED(effect->GetDesc(&desc))) return;
  for (UINT i = 0; i < desc.Parameters; ++i) {
    const D3DXHANDLE parameter = effect->GetParameter(nullptr, i);
    ComRef<IDirect3DBaseTexture9> held;
    if (FAILED(effect->GetTexture(parameter, held.out())) || !held) continue;
    ComRef<IDirect3DTexture9> texture;
    D3DSURFACE_DESC level{};
    if (FAILED(held->QueryInterface(IID_IDirect3DTexture9, reinterpret_cast<void**>(texture.out()))) || !texture ||
        FAILED(texture->GetLevelDesc(0, &level)))
      continue;
    if (level.Pool == D3DPOOL_DEFAULT && (level.Usage & D3DUSAGE_RENDERTARGET)) effect->SetTexture(parameter, nullptr);
  }
}

bool LoadStoredResourceFromModule(StoredResource& record) {
  // The module is read as data only, so the library-loading step finds the same resources as the first.
  const ResourceModule module = GetResourceModule(record.moduleName);
  const WORD id = static_cast<WORD>(record.resourceId & 0xFFFF);
  auto bytes = FindModuleResource(module, kDdsResourceType, id);
  if (bytes.empty()) bytes = FindModuleResource(module, RT_RCDATA, id);
  if (bytes.empty()) return false;
  record.SetData(bytes.data(), static_cast<DWORD>(bytes.size()));
  return true;
}
