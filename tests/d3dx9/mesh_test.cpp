#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/utf16.h"
#include "platform/d3dx9/d3dx9.h"
#include "tests/d3d9/device_fixture.h"
#include "tests/d3dx9/x_fixtures.h"

namespace {

using d3d9_test::Near;

struct PosNormalUv {
  D3DXVECTOR3 p, n;
  D3DXVECTOR2 uv;
};

class D3DXMesh : public d3d9_test::DeviceTest {
 protected:
  ID3DXMesh* Load(const std::vector<BYTE>& file, ID3DXBuffer** adjacency = nullptr, ID3DXBuffer** materials = nullptr,
                  DWORD* numMaterials = nullptr) {
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* instances = nullptr;
    EXPECT_EQ(D3DXLoadMeshFromXInMemory(file.data(), DWORD(file.size()), D3DXMESH_SYSTEMMEM, device_, adjacency,
                                        materials, &instances, numMaterials, &mesh),
              D3D_OK);
    if (instances) instances->Release();
    return mesh;
  }

  template <class V>
  std::vector<V> Vertices(ID3DXMesh* mesh) {
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), sizeof(V));
    void* data = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    std::vector<V> out(static_cast<const V*>(data), static_cast<const V*>(data) + mesh->GetNumVertices());
    mesh->UnlockVertexBuffer();
    return out;
  }

  std::vector<WORD> Indices(ID3DXMesh* mesh) {
    void* data = nullptr;
    EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    std::vector<WORD> out(static_cast<const WORD*>(data), static_cast<const WORD*>(data) + mesh->GetNumFaces() * 3);
    mesh->UnlockIndexBuffer();
    return out;
  }
};

std::vector<BYTE> Bytes(const char* text, size_t n) { return std::vector<BYTE>(text, text + n); }

TEST_F(D3DXMesh, TextMeshGivesVerticesNormalsMaterialsAndSphere) {
  ID3DXBuffer *adjacency = nullptr, *materials = nullptr;
  DWORD numMaterials = 0;
  ID3DXMesh* mesh = Load(Bytes(x_fixtures::kQuadText, x_fixtures::kQuadTextSize), &adjacency, &materials, &numMaterials);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  EXPECT_EQ(mesh->GetNumVertices(), 4u);
  EXPECT_EQ(mesh->GetNumFaces(), 2u);
  const auto v = Vertices<PosNormalUv>(mesh);
  EXPECT_EQ(v[2].p, D3DXVECTOR3(11, 1, 0));
  EXPECT_EQ(v[2].n, D3DXVECTOR3(0, 0, -1));
  EXPECT_EQ(v[2].uv, D3DXVECTOR2(1, 0));
  EXPECT_EQ(Indices(mesh), (std::vector<WORD>{0, 1, 2, 0, 2, 3}));
  DWORD* attributes = nullptr;
  ASSERT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), D3D_OK);
  EXPECT_EQ(attributes[0], 0u);
  EXPECT_EQ(attributes[1], 1u);
  mesh->UnlockAttributeBuffer();

  const DWORD* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
  EXPECT_EQ(std::vector<DWORD>(adj, adj + 6), (std::vector<DWORD>{0xFFFFFFFF, 0xFFFFFFFF, 1, 0, 0xFFFFFFFF, 0xFFFFFFFF}));
  ASSERT_EQ(numMaterials, 2u);
  const auto* mats = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
  EXPECT_EQ(mats[0].MatD3D.Diffuse.g, 1.0f);
  EXPECT_EQ(mats[0].pTextureFilename, nullptr);
  ASSERT_NE(mats[1].pTextureFilename, nullptr);
  EXPECT_STREQ(mats[1].pTextureFilename, "red.png");

  D3DXVECTOR3 centre;
  float radius = 0;
  ASSERT_EQ(D3DXComputeBoundingSphere(&v[0].p, 4, sizeof(PosNormalUv), &centre, &radius), D3D_OK);
  EXPECT_EQ(centre, D3DXVECTOR3(10.5f, 0.5f, 0));
  EXPECT_FLOAT_EQ(radius, std::sqrt(0.5f));
  adjacency->Release();
  materials->Release();
  EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(D3DXMesh, BinaryAndCompressedFormsLoadAlike) {
  const std::vector<BYTE> bin = x_fixtures::BinaryQuad();
  const std::string text(x_fixtures::kQuadText, x_fixtures::kQuadTextSize);
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD fvf;
    D3DXVECTOR3 centre;  // the text form's frame moves the quad by 10 along x
  } cases[] = {
      {"binary", bin, D3DFVF_XYZ | D3DFVF_NORMAL, {0.5f, 0.5f, 0}},
      {"bzip", x_fixtures::Compress(std::string(bin.begin(), bin.end()), "bzip"), D3DFVF_XYZ | D3DFVF_NORMAL, {0.5f, 0.5f, 0}},
      {"tzip", x_fixtures::Compress(text, "tzip"), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, {10.5f, 0.5f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD numMaterials = 0;
    ID3DXMesh* mesh = Load(c.bytes, nullptr, nullptr, &numMaterials);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetFVF(), c.fvf);
    EXPECT_EQ(mesh->GetNumVertices(), 4u);
    EXPECT_EQ(mesh->GetNumFaces(), 2u);
    EXPECT_GE(numMaterials, 1u);  // a mesh without materials gets one default material
    EXPECT_EQ(Indices(mesh), (std::vector<WORD>{0, 1, 2, 0, 2, 3}));
    const BYTE* v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(const_cast<BYTE**>(&v))), D3D_OK);
    D3DXVECTOR3 normal(reinterpret_cast<const float*>(v + 12)), centre;
    float radius = 0;
    D3DXComputeBoundingSphere(reinterpret_cast<const D3DXVECTOR3*>(v), 4, mesh->GetNumBytesPerVertex(), &centre, &radius);
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(normal, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(centre, c.centre);
    EXPECT_FLOAT_EQ(radius, std::sqrt(0.5f));
    mesh->Release();
  }
}

TEST_F(D3DXMesh, LoadsFromANamedFile) {
  const std::string path = ::testing::TempDir() + "d3dx9_mesh_test.x";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(x_fixtures::kQuadText, 1, x_fixtures::kQuadTextSize, f);
  std::fclose(f);
  ID3DXMesh* mesh = nullptr;
  DWORD numMaterials = 0;
  ASSERT_EQ(D3DXLoadMeshFromXW(utf16::FromUtf8(path).c_str(), D3DXMESH_SYSTEMMEM, device_, nullptr, nullptr, nullptr,
                               &numMaterials, &mesh),
            D3D_OK);
  EXPECT_EQ(mesh->GetNumFaces(), 2u);
  EXPECT_EQ(numMaterials, 2u);
  mesh->Release();
  std::remove(path.c_str());
}

// A position whose corners carry different normals becomes one vertex per normal.
TEST_F(D3DXMesh, CornersWithDifferentNormalsSplitVertices) {
  const char text[] = R"(xof 0303txt 0032
Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;;
  MeshNormals { 2; 0;0;-1;, 0;1;0;; 2; 3;0,0,0;, 3;1,1,1;; } }
)";
  ID3DXMesh* mesh = Load(Bytes(text, sizeof text - 1));
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetNumVertices(), 6u);
  EXPECT_EQ(Indices(mesh), (std::vector<WORD>{0, 1, 2, 4, 5, 3}));
  struct PosNormal {
    D3DXVECTOR3 p, n;
  };
  const auto v = Vertices<PosNormal>(mesh);
  EXPECT_EQ(v[4].p, v[0].p);
  EXPECT_EQ(v[4].n, D3DXVECTOR3(0, 1, 0));
  EXPECT_EQ(v[0].n, D3DXVECTOR3(0, 0, -1));
  mesh->Release();
}

TEST_F(D3DXMesh, CloneComputeNormalsAndOptimize) {
  ID3DXMesh* loaded = Load(x_fixtures::BinaryQuad());
  ASSERT_NE(loaded, nullptr);
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(loaded->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, device_, &mesh), D3D_OK);
  loaded->Release();
  EXPECT_EQ(mesh->GetNumBytesPerVertex(), 32u);
  auto v = Vertices<PosNormalUv>(mesh);
  EXPECT_EQ(v[2].p, D3DXVECTOR3(1, 1, 0));
  EXPECT_EQ(v[2].n, D3DXVECTOR3(0, 0, -1));  // kept from the file
  EXPECT_EQ(v[2].uv, D3DXVECTOR2(0, 0));     // absent in the source

  // The faces run counter-clockwise seen from -z, so their computed normal faces +z.
  ASSERT_EQ(D3DXComputeNormals(mesh, nullptr), D3D_OK);
  for (const auto& x : Vertices<PosNormalUv>(mesh)) EXPECT_EQ(x.n, D3DXVECTOR3(0, 0, 1));

  DWORD* attributes = nullptr;
  mesh->LockAttributeBuffer(0, &attributes);
  attributes[0] = 1;
  attributes[1] = 0;
  mesh->UnlockAttributeBuffer();
  DWORD adjacency[6], faceRemap[2];
  ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, nullptr,
                                  adjacency, faceRemap, nullptr),
            D3D_OK);
  EXPECT_EQ(faceRemap[0], 1u);
  EXPECT_EQ(faceRemap[1], 0u);
  EXPECT_EQ(Indices(mesh), (std::vector<WORD>{0, 2, 3, 0, 1, 2}));
  DWORD n = 0;
  mesh->GetAttributeTable(nullptr, &n);
  ASSERT_EQ(n, 2u);
  D3DXATTRIBUTERANGE table[2];
  mesh->GetAttributeTable(table, &n);
  EXPECT_EQ(table[0].AttribId, 0u);
  EXPECT_EQ(table[0].FaceStart, 0u);
  EXPECT_EQ(table[1].AttribId, 1u);
  EXPECT_EQ(table[1].FaceStart, 1u);
  EXPECT_EQ(adjacency[0], 1u);  // face 0 (0,2,3) meets face 1 across its first edge
  mesh->Release();
}

TEST_F(D3DXMesh, CompactDropsUnusedVertices) {
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(1, 4, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, device_, &mesh), D3D_OK);
  D3DXVECTOR3* p = nullptr;
  mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&p));
  for (int i = 0; i < 4; ++i) p[i] = D3DXVECTOR3(float(i), 0, 0);
  mesh->UnlockVertexBuffer();
  WORD* idx = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
  idx[0] = 3, idx[1] = 1, idx[2] = 3;
  mesh->UnlockIndexBuffer();
  ID3DXBuffer* remap = nullptr;
  ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT, nullptr, nullptr, nullptr, &remap), D3D_OK);
  EXPECT_EQ(mesh->GetNumVertices(), 2u);
  EXPECT_EQ(Indices(mesh), (std::vector<WORD>{1, 0, 1}));
  const DWORD* r = static_cast<const DWORD*>(remap->GetBufferPointer());
  EXPECT_EQ(r[0], 1u);
  EXPECT_EQ(r[1], 3u);
  remap->Release();
  mesh->Release();
}

TEST_F(D3DXMesh, DrawSubsetDrawsOneAttribute) {
  struct V {
    float x, y, z;
    D3DCOLOR c;
  };
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(4, 8, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_DIFFUSE, device_, &mesh), D3D_OK);
  V* v = nullptr;
  mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  // Left half red (attribute 0), right half green (attribute 1), in clip space.
  const V verts[8] = {{-1, 1, 0.5f, 0xFFFF0000}, {0, 1, 0.5f, 0xFFFF0000}, {-1, -1, 0.5f, 0xFFFF0000}, {0, -1, 0.5f, 0xFFFF0000},
                      {0, 1, 0.5f, 0xFF00FF00},  {1, 1, 0.5f, 0xFF00FF00}, {0, -1, 0.5f, 0xFF00FF00},  {1, -1, 0.5f, 0xFF00FF00}};
  std::memcpy(v, verts, sizeof verts);
  mesh->UnlockVertexBuffer();
  WORD* idx = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
  const WORD indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
  std::memcpy(idx, indices, sizeof indices);
  mesh->UnlockIndexBuffer();
  DWORD* attr = nullptr;
  mesh->LockAttributeBuffer(0, &attr);
  attr[0] = attr[1] = 0;
  attr[2] = attr[3] = 1;
  mesh->UnlockAttributeBuffer();

  Plain2D();
  for (int attribute : {1, 0}) {
    SCOPED_TRACE(attribute);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    ASSERT_EQ(mesh->DrawSubset(attribute), D3D_OK);
    device_->EndScene();
    const CapturedImage img = Capture();
    EXPECT_TRUE(Near(img.Pixel(8, 16), attribute == 0 ? 0xFFFF0000 : 0xFF000000));
    EXPECT_TRUE(Near(img.Pixel(24, 16), attribute == 1 ? 0xFF00FF00 : 0xFF000000));
  }
  EXPECT_EQ(mesh->DrawSubset(7), D3D_OK);  // no faces: nothing drawn
  mesh->Release();
}

TEST_F(D3DXMesh, BadFilesAndArgumentsFail) {
  ID3DXMesh* mesh = nullptr;
  const std::string junk = "xof 0303txt 0032 Mesh { 99999999; }";
  EXPECT_TRUE(FAILED(D3DXLoadMeshFromXInMemory(junk.data(), DWORD(junk.size()), D3DXMESH_SYSTEMMEM, device_, nullptr,
                                                nullptr, nullptr, nullptr, &mesh)));
  EXPECT_EQ(mesh, nullptr);
  const std::string empty = "xof 0303txt 0032\n";
  EXPECT_EQ(D3DXLoadMeshFromXInMemory(empty.data(), DWORD(empty.size()), 0, device_, nullptr, nullptr, nullptr, nullptr, &mesh),
            D3DXERR_LOADEDMESHHASNODATA);
  EXPECT_EQ(D3DXLoadMeshFromXW(u"/nonexistent.x", 0, device_, nullptr, nullptr, nullptr, nullptr, &mesh), D3DERR_NOTFOUND);
  EXPECT_EQ(D3DXCreateMeshFVF(1, 70000, 0, D3DFVF_XYZ, device_, &mesh), D3DERR_INVALIDCALL);  // 16-bit indices
  EXPECT_EQ(D3DXComputeNormals(nullptr, nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ, device_, &mesh), D3D_OK);
  EXPECT_EQ(D3DXComputeNormals(mesh, nullptr), D3DERR_INVALIDCALL);  // no normals to write
  mesh->Release();
}

}  // namespace
