// The mesh object behind ID3DXMesh, for the loaders and helpers of this folder.
#pragma once

#include "platform/d3dx9/d3dx9mesh.h"

namespace d3dx {

// Byte offsets of the components of an FVF vertex; -1 when absent.
struct FvfLayout {
  int position = -1, positionSize = 0;
  int normal = -1;
  int psize = -1;
  int diffuse = -1;
  int specular = -1;
  int texcoord[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int texcoordSize[8] = {};
  UINT stride = 0;
};

// False for an FVF that describes no usable vertex.
bool LayoutOf(DWORD fvf, FvfLayout* layout);

HRESULT CreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                   ID3DXMesh** mesh);

}  // namespace d3dx
