// X files: the text and binary forms and their compressed variants, read into plain mesh data.
// Only the templates meshes use are interpreted (Frame, FrameTransformMatrix, Mesh, MeshNormals,
// MeshTextureCoords, MeshMaterialList, Material, TextureFilename); other objects are skipped.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9math.h"

namespace d3dx {

struct XMaterial {
  D3DCOLORVALUE diffuse{1, 1, 1, 1};
  float power = 0;
  D3DCOLORVALUE specular{0, 0, 0, 1};
  D3DCOLORVALUE emissive{0, 0, 0, 1};
  std::string textureFilename;
};

// One Mesh object, its positions already placed by the frames around it.
struct XMesh {
  std::vector<D3DXVECTOR3> positions;
  std::vector<std::vector<DWORD>> faces;  // polygons as position indices
  std::vector<D3DXVECTOR3> normals;
  std::vector<std::vector<DWORD>> normalFaces;  // one per face when normals are present
  std::vector<D3DXVECTOR2> texcoords;           // one per position, or empty
  std::vector<DWORD> faceMaterials;             // one per face, or empty
  std::vector<XMaterial> materials;
};

// Every mesh of the file in order. Fails (with a message) on a malformed file or on counts
// that the file's bytes cannot hold.
bool ParseXFile(const void* data, size_t size, std::vector<XMesh>* meshes, std::string* error);

}  // namespace d3dx
