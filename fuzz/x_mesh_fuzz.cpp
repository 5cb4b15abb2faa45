// Loads arbitrary bytes as an X file (text, binary, or either compressed) into a mesh with its
// materials, effect instances and adjacency, as the player loads its models. Without a device,
// the reading of the file into meshes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/headless_device.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/x_file.h"

namespace {

void Release(IUnknown* object) {
  if (object) object->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IDirect3DDevice9* device = FuzzDevice();
  if (!device || size > 0xFFFFFFFFu) {
    std::vector<d3dx::XMesh> meshes;
    std::string error;
    d3dx::ParseXFile(data, size, &meshes, &error);
    return 0;
  }
  ID3DXBuffer *adjacency = nullptr, *materials = nullptr, *instances = nullptr;
  ID3DXMesh* mesh = nullptr;
  DWORD count = 0;
  if (SUCCEEDED(D3DXLoadMeshFromXInMemory(data, static_cast<DWORD>(size), D3DXMESH_MANAGED, device, &adjacency,
                                          &materials, &instances, &count, &mesh))) {
    Release(adjacency);
    Release(materials);
    Release(instances);
    Release(mesh);
  }
  return 0;
}
