// The renderer's draw services: quad ranges with the fixed-function path, sprite arrays with their blend
// modes and glow pass, the blend override that the composition flags select, and prepared meshes.
#include <cstring>

#include "tests/player/document_fixture.h"

namespace document_test {
namespace {

using render_test::Near;

class DrawServices : public render_test::RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    // Image pixels are screen pixels.
    const TextureInfo image{nullptr, kWidth, kHeight, static_cast<float>(kHeight) / kWidth};
    QuadVerts dest;
    dest.SetFullScreen();
    context_.SetViewport(dest, image, image, 1, false);
    white_ = Texture(1, 1, {0xFFFFFFFF});
  }
  void TearDown() override {
    SafeRelease(white_);
    layer_.Release();
    RenderDeviceTest::TearDown();
  }

  // n quads side by side, 16 pixels wide, full height, each with its colour.
  void Quads(const std::vector<D3DCOLOR>& colors) {
    ASSERT_EQ(QuadBatch::Allocate(&layer_, static_cast<UINT>(colors.size())), colors.size());
    void* data = nullptr;
    ASSERT_EQ(layer_.vertexBuffer->Lock(0, 0, &data, 0), D3D_OK);
    auto* v = static_cast<QuadMeshLayer::Vertex*>(data);
    for (std::size_t q = 0; q < colors.size(); ++q) {
      const float x0 = 16.0f * static_cast<float>(q), x1 = x0 + 16.0f;
      const float xs[4] = {x0, x0, x1, x1}, ys[4] = {48, 0, 48, 0};
      for (int i = 0; i < 4; ++i) {
        v[4 * q + i].x = xs[i];
        v[4 * q + i].y = ys[i];
        v[4 * q + i].color = colors[q];
      }
    }
    layer_.vertexBuffer->Unlock();
  }

  D3DCOLOR At(const CapturedImage& image, int x) { return image.Pixel(x, 24) & 0xFFFFFF; }

  QuadMeshLayer layer_;
  IDirect3DTexture9* white_ = nullptr;
  DS_2D_Light renderer_;
};

TEST_F(DrawServices, QuadRangeDrawsOnlyTheAskedQuads) {
  Quads({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00});
  struct Case {
    int first, count;
    D3DCOLOR columns[4];
  };
  const Case cases[] = {{0, 4, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}},
                        {1, 2, {0, 0x00FF00, 0x0000FF, 0}},
                        {3, 1, {0, 0, 0, 0xFFFF00}},
                        {0, 0, {0, 0, 0, 0}},
                        {-1, 2, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    Clear(0xFF000000);
    device_->SetTexture(0, white_);
    renderer_.DrawQuadRange(MeshDraw::Of(layer_), nullptr, c.first, c.count);
    const CapturedImage frame = Capture();
    for (int q = 0; q < 4; ++q)
      EXPECT_TRUE(Near(At(frame, 16 * q + 8), c.columns[q])) << c.first << "+" << c.count << " quad " << q;
  }
}

class Sprites : public DS_SpriteArrayObj {
 public:
  Sprites(QuadMeshLayer& layer, IDirect3DTexture9* texture) : DS_SpriteArrayObj(nullptr), layer(layer), texture(texture) {}
  void Update(float) override {}
  MeshDraw GeometryMesh() override { return MeshDraw::Of(layer); }
  IDirect3DTexture9* CurrentFrameTexture() override { return texture; }
  IDirect3DTexture9* GlowTexture() override { return glow; }
  std::int32_t BlendMode() override { return blendMode; }
  std::int32_t SpriteCount() override { return count; }

  QuadMeshLayer& layer;
  IDirect3DTexture9* texture;
  IDirect3DTexture9* glow = nullptr;
  std::int32_t blendMode = 0;
  std::int32_t count = 1;
};

TEST_F(DrawServices, SpriteArrayBlendModes) {
  Quads({0x80008000, 0x80008000});  // half-transparent dark green
  IDirect3DTexture9* glow = Texture(1, 1, {0x80000080});
  struct Case {
    const char* name;
    std::int32_t blendMode;
    bool glow;
    std::uint32_t flags;
    std::int32_t count;
    D3DCOLOR first, second;  // over a background of 0x800000
  };
  const Case cases[] = {
      {"alpha", 0, false, 0, 2, 0x404000, 0x404000},
      {"additive", 1, false, 0, 2, 0x804000, 0x804000},
      {"one sprite", 1, false, 0, 1, 0x804000, 0x800000},
      {"replace while capturing", 1, false, kRenderFlagCapturing, 1, 0x008000, 0x800000},
      {"glow over alpha", 1, true, 0, 1, 0x404020, 0x800000},
      {"no sprites", 1, false, 0, 0, 0x800000, 0x800000},
  };
  for (const Case& c : cases) {
    Clear(0xFF800000);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);  // as the composition leaves it after each object
    Sprites sprites(layer_, white_);
    sprites.blendMode = c.blendMode;
    sprites.count = c.count;
    sprites.glow = c.glow ? glow : nullptr;
    renderer_.renderFlags = c.flags;
    renderer_.DrawSpriteArray(&sprites);
    const CapturedImage frame = Capture();
    EXPECT_TRUE(Near(At(frame, 8), c.first, 3)) << c.name;
    EXPECT_TRUE(Near(At(frame, 24), c.second, 3)) << c.name;
  }
  renderer_.renderFlags = 0;
  renderer_.DrawSpriteArray(nullptr);
  SafeRelease(glow);
}

// A 16 x 48 textured rectangle at the origin that moves itself right by `shift` pixels when prepared.
class ShiftedMesh : public PreparedMesh {
 public:
  void Prepare(const RenderPass* pass) override {
    passSeen = pass;
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, shift, 0.0f, 0.0f);
    RenderContext::Current()->SetWorldTransform(move);
  }
  const RenderPass* passSeen = nullptr;
  float shift = 0.0f;
};

TEST_F(DrawServices, PreparedMeshPlacesItselfWithThePassItIsGiven) {
  IDirect3DVertexBuffer9* vertices = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(4 * 20, 0, D3DFVF_XYZ | D3DFVF_TEX1, D3DPOOL_MANAGED, &vertices, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
  const float corners[4][5] = {{0, 48, 0, 0, 1}, {0, 0, 0, 0, 0}, {16, 48, 0, 1, 1}, {16, 0, 0, 1, 0}};
  const WORD order[6] = {0, 1, 2, 2, 1, 3};
  void* data = nullptr;
  ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, corners, sizeof corners);
  vertices->Unlock();
  ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, order, sizeof order);
  indices->Unlock();
  IDirect3DTexture9* red = Texture(1, 1, {0xFFFF0000});
  ShiftedMesh mesh;
  mesh.mesh.vertexBuffer = vertices;
  mesh.mesh.indexBuffer = indices;
  mesh.mesh.vertexCount = 4;
  mesh.mesh.primitiveType = D3DPT_TRIANGLELIST;
  mesh.mesh.indexedPrimitiveCount = 2;
  mesh.texture = red;
  mesh.shift = 32.0f;
  const auto* pass = reinterpret_cast<const RenderPass*>(&mesh);  // any pass the show hands down
  Clear(0xFF000000);
  renderer_.DrawPreparedMesh(&mesh, pass);
  EXPECT_EQ(mesh.passSeen, pass);
  const CapturedImage frame = Capture();
  EXPECT_TRUE(Near(At(frame, 8), 0x000000));
  EXPECT_TRUE(Near(At(frame, 40), 0xFF0000));
  DWORD value = 0;
  device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(FALSE));
  device_->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTTFF_DISABLE));
  renderer_.DrawPreparedMesh(nullptr, pass);  // no mesh: nothing drawn, no fault
  SafeRelease(red);
  SafeRelease(indices);
  SafeRelease(vertices);
}

}  // namespace
}  // namespace document_test
