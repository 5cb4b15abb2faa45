// D3DXLoadMeshFromX: the meshes of an X file joined into one ID3DXMesh, with its materials.
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3dx9/com_object.h"
#include "platform/d3dx9/file_bytes.h"
#include "platform/d3dx9/mesh.h"
#include "platform/d3dx9/x_file.h"

namespace d3dx {
namespace {

struct Vertex {
  D3DXVECTOR3 position, normal;
  D3DXVECTOR2 uv;
};

struct Joined {
  std::vector<Vertex> vertices;
  std::vector<DWORD> indices;     // three a triangle
  std::vector<DWORD> attributes;  // one a triangle
  std::vector<XMaterial> materials;
  bool normals = false, texcoords = false;
};

// One vertex per position; a position whose corners carry different normals gets a vertex
// for each normal after the first.
void Append(const XMesh& m, Joined* j) {
  const DWORD base = static_cast<DWORD>(j->vertices.size());
  const DWORD materialBase = static_cast<DWORD>(j->materials.size());
  for (size_t i = 0; i < m.positions.size(); ++i)
    j->vertices.push_back({m.positions[i], {0, 0, 0}, m.texcoords.empty() ? D3DXVECTOR2(0, 0) : m.texcoords[i]});
  std::vector<DWORD> normalOf(m.positions.size(), 0xFFFFFFFF);
  std::map<std::pair<DWORD, DWORD>, DWORD> split;
  for (size_t f = 0; f < m.faces.size(); ++f) {
    const auto& face = m.faces[f];
    std::vector<DWORD> corner(face.size());
    for (size_t c = 0; c < face.size(); ++c) {
      DWORD v = base + face[c];
      if (!m.normals.empty()) {
        const DWORD n = m.normalFaces[f][c];
        if (normalOf[face[c]] == 0xFFFFFFFF) {
          normalOf[face[c]] = n;
          j->vertices[v].normal = m.normals[n];
        } else if (normalOf[face[c]] != n) {
          auto [it, added] = split.try_emplace({face[c], n}, static_cast<DWORD>(j->vertices.size()));
          if (added) {
            Vertex copy = j->vertices[v];
            copy.normal = m.normals[n];
            j->vertices.push_back(copy);
          }
          v = it->second;
        }
      }
      corner[c] = v;
    }
    const DWORD attribute = m.materials.empty() ? materialBase : materialBase + (f < m.faceMaterials.size() ? m.faceMaterials[f] : 0);
    for (size_t c = 1; c + 1 < face.size(); ++c) {  // polygons as fans
      j->indices.insert(j->indices.end(), {corner[0], corner[c], corner[c + 1]});
      j->attributes.push_back(attribute);
    }
  }
  if (m.materials.empty()) j->materials.emplace_back();
  else j->materials.insert(j->materials.end(), m.materials.begin(), m.materials.end());
  j->normals |= !m.normals.empty();
  j->texcoords |= !m.texcoords.empty();
}

HRESULT MaterialBuffers(const std::vector<XMaterial>& materials, ID3DXBuffer** out, ID3DXBuffer** instances) {
  const size_t n = materials.size();
  if (out) {
    size_t bytes = n * sizeof(D3DXMATERIAL);
    for (const auto& m : materials) bytes += m.textureFilename.empty() ? 0 : m.textureFilename.size() + 1;
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), out);
    if (FAILED(hr)) return hr;
    auto* mats = static_cast<D3DXMATERIAL*>((*out)->GetBufferPointer());
    char* strings = reinterpret_cast<char*>(mats + n);
    for (size_t i = 0; i < n; ++i) {
      const XMaterial& x = materials[i];
      mats[i].MatD3D = D3DMATERIAL9{x.diffuse, {0, 0, 0, 0}, x.specular, x.emissive, x.power};
      mats[i].pTextureFilename = nullptr;
      if (!x.textureFilename.empty()) {
        std::memcpy(strings, x.textureFilename.c_str(), x.textureFilename.size() + 1);
        mats[i].pTextureFilename = strings;
        strings += x.textureFilename.size() + 1;
      }
    }
  }
  if (instances) {
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(n * sizeof(D3DXEFFECTINSTANCE)), instances);
    if (FAILED(hr)) {
      if (out && *out) (*out)->Release(), *out = nullptr;
      return hr;
    }
    std::memset((*instances)->GetBufferPointer(), 0, n * sizeof(D3DXEFFECTINSTANCE));
  }
  return S_OK;
}

}  // namespace
}  // namespace d3dx

using namespace d3dx;

HRESULT D3DXLoadMeshFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                                  DWORD* numMaterials, ID3DXMesh** mesh) {
  if (!memory || !device || !mesh) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  if (adjacency) *adjacency = nullptr;
  if (materials) *materials = nullptr;
  if (effectInstances) *effectInstances = nullptr;
  std::vector<XMesh> meshes;
  std::string error;
  if (!ParseXFile(memory, size, &meshes, &error)) return D3DXERR_INVALIDDATA;
  Joined j;
  for (const XMesh& m : meshes) Append(m, &j);
  if (j.attributes.empty()) return D3DXERR_LOADEDMESHHASNODATA;
  if (j.vertices.size() > 0xFFFF) options |= D3DXMESH_32BIT;
  const DWORD fvf = D3DFVF_XYZ | (j.normals ? D3DFVF_NORMAL : 0) | (j.texcoords ? D3DFVF_TEX1 : 0);
  const DWORD faces = static_cast<DWORD>(j.attributes.size());
  Ref<ID3DXMesh> out;
  HRESULT hr = CreateMesh(faces, static_cast<DWORD>(j.vertices.size()), options, fvf, device, out.out());
  if (FAILED(hr)) return hr;

  FvfLayout layout;
  LayoutOf(fvf, &layout);
  BYTE* v = nullptr;
  out->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  for (const Vertex& x : j.vertices) {
    std::memcpy(v + layout.position, &x.position.x, 12);
    if (layout.normal >= 0) std::memcpy(v + layout.normal, &x.normal.x, 12);
    if (layout.texcoord[0] >= 0) std::memcpy(v + layout.texcoord[0], &x.uv.x, 8);
    v += layout.stride;
  }
  out->UnlockVertexBuffer();
  void* idx = nullptr;
  out->LockIndexBuffer(0, &idx);
  for (size_t i = 0; i < j.indices.size(); ++i) {
    if (options & D3DXMESH_32BIT) static_cast<DWORD*>(idx)[i] = j.indices[i];
    else static_cast<WORD*>(idx)[i] = static_cast<WORD>(j.indices[i]);
  }
  out->UnlockIndexBuffer();
  DWORD* attr = nullptr;
  out->LockAttributeBuffer(0, &attr);
  std::copy(j.attributes.begin(), j.attributes.end(), attr);
  out->UnlockAttributeBuffer();

  if (adjacency) {
    if (FAILED(hr = D3DXCreateBuffer(faces * 3 * sizeof(DWORD), adjacency))) return hr;
    out->GenerateAdjacency(0.0f, static_cast<DWORD*>((*adjacency)->GetBufferPointer()));
  }
  if (FAILED(hr = MaterialBuffers(j.materials, materials, effectInstances))) {
    if (adjacency && *adjacency) (*adjacency)->Release(), *adjacency = nullptr;
    return hr;
  }
  if (numMaterials) *numMaterials = static_cast<DWORD>(j.materials.size());
  *mesh = out.detach();
  return S_OK;
}

HRESULT D3DXLoadMeshFromXW(LPCWSTR file, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                           ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* numMaterials,
                           ID3DXMesh** mesh) {
  if (!file || !device || !mesh) return D3DERR_INVALIDCALL;
  std::vector<BYTE> bytes;
  if (!ReadFileBytes(file, &bytes)) return D3DERR_NOTFOUND;
  return D3DXLoadMeshFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), options, device, adjacency,
                                   materials, effectInstances, numMaterials, mesh);
}
