// Grid and quad meshes: index tables, buffer reuse, the 16-bit bound, bilinear filling and the effect draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9effect.h"
#include "render_fixture.h"

namespace render_test {
namespace {

template <class Buffer>
std::vector<std::uint16_t> Indices(Buffer* buffer, std::size_t count) {
  std::vector<std::uint16_t> out;
  void* data = nullptr;
  if (!buffer || FAILED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY))) return out;
  auto* p = static_cast<const std::uint16_t*>(data);
  out.assign(p, p + count);
  buffer->Unlock();
  return out;
}

using RenderMesh = RenderDeviceTest;

TEST_F(RenderMesh, IndexTables) {
  GridMesh grid;
  ASSERT_TRUE(grid.CreateGrid(2, 1));
  EXPECT_EQ(grid.vertices.vertexCount, 6);
  EXPECT_EQ(grid.indices.triangleCount, 4);
  EXPECT_EQ(grid.primitiveType, 4u);
  EXPECT_EQ(grid.columns(), 2);
  EXPECT_EQ(grid.rows(), 1);
  EXPECT_EQ(Indices(grid.indices.buffer, 12), (std::vector<std::uint16_t>{0, 1, 3, 3, 1, 4, 1, 2, 4, 4, 2, 5}));

  const std::vector<std::uint16_t> twoQuads = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
  GridMesh quads;
  quads.AllocateQuads(2);
  EXPECT_EQ(quads.vertices.vertexCount, 8);
  EXPECT_EQ(quads.indices.triangleCount, 4);
  EXPECT_EQ(Indices(quads.indices.buffer, 12), twoQuads);

  QuadMeshLayer layer;
  EXPECT_EQ(QuadBatch::Allocate(&layer, 2), 2u);
  EXPECT_EQ(Indices(layer.indexBuffer, 12), twoQuads);
  void* data = nullptr;
  ASSERT_EQ(layer.vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  const auto* v = static_cast<const QuadMeshLayer::Vertex*>(data);
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(v[i].color, 0u);
    EXPECT_FLOAT_EQ(v[i].u, uv[i % 4][0]);
    EXPECT_FLOAT_EQ(v[i].v, uv[i % 4][1]);
  }
  layer.vertexBuffer->Unlock();
}

TEST_F(RenderMesh, EmptyAndOversizedMeshesAreRefusedOrClamped) {
  GridMesh none;
  none.AllocateQuads(0);
  EXPECT_EQ(none.indices.triangleCount, 0);
  EXPECT_EQ(none.vertices.vertexCount, 0);

  const struct {
    int columns, rows;
    bool made;
  } grids[] = {{255, 255, true}, {256, 255, false}, {70000, 1, false}, {0, 4, false}, {-3, 2, false}};
  for (const auto& g : grids) {
    GridMesh grid;
    EXPECT_EQ(grid.CreateGrid(g.columns, g.rows), g.made) << g.columns << "x" << g.rows;
    if (!g.made) {
      EXPECT_EQ(grid.indices.buffer, nullptr);
    }
  }
  QuadMeshLayer layer;
  EXPECT_EQ(QuadBatch::Allocate(&layer, 20000), 16384u);
  EXPECT_EQ(layer.vertexCount, 65536u);
  // The last quad's indices still reach its own vertices.
  const std::vector<std::uint16_t> all = Indices(layer.indexBuffer, 6 * 16384);
  EXPECT_EQ(all.back(), 65535);
  GridMesh quads;
  quads.AllocateQuads(1 << 20);
  EXPECT_EQ(quads.vertices.vertexCount, 65536);
  GridMesh free;
  free.Allocate(10, 4);
  free.Allocate(65537, 4);
  EXPECT_EQ(free.vertices.buffer, nullptr);
  EXPECT_EQ(free.indices.buffer, nullptr);
  EXPECT_EQ(free.primitiveCount(), 0u);
  free.AllocateColorTex(100, 0x7FFFFFFF);
  EXPECT_EQ(free.indices.triangleCount, 0);
}

TEST_F(RenderMesh, QuadLayerAllocateZeroAndThree) {
  QuadMeshLayer empty;
  EXPECT_EQ(empty.primitiveType, static_cast<UINT>(D3DPT_TRIANGLESTRIP));
  EXPECT_EQ(empty.Allocate(0), 0u);
  EXPECT_EQ(empty.vertexBuffer, nullptr);
  EXPECT_EQ(empty.indexBuffer, nullptr);
  EXPECT_EQ(empty.TriangleCapacity(), 0u);
  EXPECT_EQ(empty.primitiveType, static_cast<UINT>(D3DPT_TRIANGLELIST));

  QuadMeshLayer layer;
  EXPECT_EQ(layer.Allocate(3), 3u);
  EXPECT_EQ(layer.vertexCount, 12u);
  EXPECT_EQ(layer.TriangleCapacity(), 6u);
  EXPECT_EQ(Indices(layer.indexBuffer, 18),
            (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11}));
}

TEST_F(RenderMesh, QuadLayerCopiesShareBuffersAsTheVectorGrows) {
  std::vector<QuadMeshLayer> layers(1);
  ASSERT_EQ(layers[0].Allocate(3), 3u);
  IDirect3DIndexBuffer9* indices = layers[0].indexBuffer;
  IDirect3DVertexBuffer9* vertices = layers[0].vertexBuffer;
  {
    const QuadMeshLayer copy = layers[0];
    EXPECT_EQ(copy.indexBuffer, indices);
    EXPECT_EQ(copy.vertexBuffer, vertices);
    EXPECT_EQ(copy.TriangleCapacity(), 6u);
    // The original plus the copy, plus the reference taken here.
    EXPECT_EQ(indices->AddRef(), 3u);
    indices->Release();
  }
  for (std::size_t n = 2; n <= 9; ++n) layers.resize(n);  // several reallocations
  EXPECT_EQ(layers[0].indexBuffer, indices);
  EXPECT_EQ(indices->AddRef(), 2u);  // one layer holds it again
  indices->Release();
  EXPECT_EQ(Indices(layers[0].indexBuffer, 6), (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
  for (std::size_t i = 1; i < layers.size(); ++i) {
    EXPECT_EQ(layers[i].vertexBuffer, nullptr);
    EXPECT_EQ(layers[i].primitiveType, static_cast<UINT>(D3DPT_TRIANGLESTRIP));
  }
  layers[4] = layers[0];
  layers.erase(layers.begin());
  EXPECT_EQ(Indices(layers[3].indexBuffer, 6), (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
}

TEST_F(RenderMesh, AllocateGrowsBuffersOnly) {
  GridMesh mesh;
  mesh.Allocate(200, 80);
  IDirect3DVertexBuffer9* vb = mesh.vertices.buffer;
  IDirect3DIndexBuffer9* ib = mesh.indices.buffer;
  ASSERT_NE(vb, nullptr);
  ASSERT_NE(ib, nullptr);
  mesh.Allocate(100, 50);
  EXPECT_EQ(mesh.vertices.buffer, vb);
  EXPECT_EQ(mesh.indices.buffer, ib);
  EXPECT_EQ(mesh.vertices.vertexCount, 100);
  EXPECT_EQ(mesh.primitiveCount(), 50u);
  EXPECT_EQ(mesh.primitiveType, 4u);
  // The counts, not the sizes made, decide: 150 > 100 and 60 > 50 make both again.
  mesh.Allocate(150, 60);
  D3DVERTEXBUFFER_DESC desc{};
  mesh.vertices.buffer->GetDesc(&desc);
  EXPECT_EQ(desc.Size, 150u * 32);
  D3DINDEXBUFFER_DESC idesc{};
  mesh.indices.buffer->GetDesc(&idesc);
  EXPECT_EQ(idesc.Size, 60u * 6);

  GridMesh copy(mesh);  // shares the buffers
  EXPECT_EQ(copy.vertices.buffer, mesh.vertices.buffer);
  mesh.AllocateColorTex(400, 10);
  mesh.vertices.buffer->GetDesc(&desc);
  EXPECT_EQ(desc.Size, 400u * 24);
}

TEST_F(RenderMesh, FillBilinearInterpolatesTheCorners) {
  const QuadVertex c0{0, 0, 0, 0, 0}, c1{10, 0, 1, 1, 0}, c2{0, 20, 2, 0, 1}, c3{10, 20, 3, 1, 1};
  GridMesh one;
  ASSERT_TRUE(one.CreateGrid(1, 1));
  one.FillBilinear(c0, c1, c2, c3);
  void* data = nullptr;
  ASSERT_EQ(one.vertices.buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  const auto* v = static_cast<const GridMesh::GridVertex*>(data);
  const QuadVertex corners[4] = {c0, c1, c2, c3};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, corners[i].x);
    EXPECT_FLOAT_EQ(v[i].y, corners[i].y);
    EXPECT_FLOAT_EQ(v[i].z, corners[i].z);
    EXPECT_FLOAT_EQ(v[i].u, corners[i].u);
  }
  one.vertices.buffer->Unlock();

  GridMesh grid;
  ASSERT_TRUE(grid.CreateGrid(2, 2));
  grid.FillBilinear(c0, c1, c2, c3);
  ASSERT_EQ(grid.vertices.buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  v = static_cast<const GridMesh::GridVertex*>(data);
  EXPECT_FLOAT_EQ(v[4].x, 5.0f);  // the centre
  EXPECT_FLOAT_EQ(v[4].y, 10.0f);
  EXPECT_FLOAT_EQ(v[4].z, 1.5f);
  EXPECT_FLOAT_EQ(v[4].v, 0.5f);
  grid.vertices.buffer->Unlock();
}

// A fixed-function effect pass draws the vertex colours with the context's transforms.
TEST_F(RenderMesh, DrawWithEffectUsesTheContextTransforms) {
  const std::string text =
      "effect-text 1\n"
      "technique Flat {\n"
      "  pass P0 {\n"
      "    AlphaBlendEnable = FALSE;\n"
      "    ColorOp[0] = SELECTARG1; ColorArg1[0] = DIFFUSE;\n"
      "    AlphaOp[0] = SELECTARG1; AlphaArg1[0] = DIFFUSE;\n"
      "  }\n"
      "}\n";
  ID3DXEffect* effect = nullptr;
  ASSERT_EQ(D3DXCreateEffect(device_, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr,
                             &effect, nullptr),
            D3D_OK);
  // A canvas of 32 x 24 fitted (letterbox) onto 64 x 48: canvas pixels are 2 x 2 target pixels.
  context_.ComputeFit({0, 0, kWidth, kHeight}, {0, 0, 32, 24}, RenderContext::kLetterbox);
  GridMesh mesh;
  mesh.Allocate(4, 2);
  void* data = nullptr;
  ASSERT_EQ(mesh.vertices.buffer->Lock(0, 0, &data, 0), D3D_OK);
  auto* v = static_cast<GridMesh::DiffuseTex2Vertex*>(data);
  const float xs[4] = {4, 4, 12, 12}, ys[4] = {12, 4, 12, 4};
  for (int i = 0; i < 4; ++i) v[i] = {xs[i], ys[i], 0, 0xFF00FF00, 0, 0, 0, 0};
  mesh.vertices.buffer->Unlock();
  ASSERT_EQ(mesh.indices.buffer->Lock(0, 0, &data, 0), D3D_OK);
  const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(data, idx, sizeof(idx));
  mesh.indices.buffer->Unlock();
  D3DXMatrixTranslation(&mesh.world, 2, 0, 0);  // the frame moves it two canvas pixels right

  Clear(0xFF000000);
  mesh.DrawWithEffect(effect, "Flat", 0, true);
  const CapturedImage image = Capture();
  EXPECT_TRUE(Near(image.Pixel(14, 10), 0xFF00FF00));  // canvas (7, 5)
  EXPECT_TRUE(Near(image.Pixel(26, 22), 0xFF00FF00));  // canvas (13, 11)
  EXPECT_TRUE(Near(image.Pixel(10, 10), 0xFF000000));  // canvas (5, 5): left of the moved quad
  DWORD address = 0;
  device_->GetSamplerState(1, D3DSAMP_ADDRESSV, &address);
  EXPECT_EQ(address, static_cast<DWORD>(D3DTADDRESS_WRAP));
  effect->Release();
}

}  // namespace
}  // namespace render_test
