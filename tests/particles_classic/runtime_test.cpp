// The runtime object of the classic systems on a headless device: its quad layers grow to the particle
// count and never shrink, the quads follow the particles (envelopes, mirroring, the turn towards the motion)
// and a layer draws exactly its counted quads.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "particles/classic/burst_fountain.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "tests/player/render_fixture.h"

namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

class ClassicRuntime : public render_test::RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    system_ = new SVI_FontainPtclSys();
    mech_ = std::make_unique<SVI_ParticleSystemMech>(system_);
    system_->mech = mech_.get();
    mech_->ResizeLayers(1);
    system_->engine.size.value = 4;
  }

  void TearDown() override {
    mech_.reset();
    if (effect_) effect_->Release();
    if (white_) white_->Release();
    RenderDeviceTest::TearDown();
  }

  // A still particle at (x, y) with an opaque white colour and no life routine.
  RoutineParticle& Add(float x, float y) {
    auto* p = new RoutineParticle(D3DXVECTOR3(x, y, 0.0f));
    p->color = 0xFFFFFF;
    system_->particles.push_back(ParticleHolder(p));
    return *p;
  }

  void Build() { system_->engine.BuildQuads(system_->particles, mech_.get(), system_->engine.size.value, 0); }

  std::uint32_t QuadCapacity() const { return mech_->layers[0].TriangleCapacity() / 2u; }

  std::vector<QuadMeshLayer::Vertex> Vertices() {
    std::vector<QuadMeshLayer::Vertex> out;
    if (QuadMeshLayer::Vertex* v = mech_->LockLayer(0)) {
      out.assign(v, v + mech_->layers[0].vertexCount);
      mech_->UnlockLayer(0);
    }
    return out;
  }

  // The particle effect and a white image for it to draw, in back-buffer pixels.
  bool PrepareDraw() {
    std::ifstream file(SCENE_PARTICLE_EFFECT_FILE, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (FAILED(D3DXCreateEffect(device_, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr,
                                &effect_, nullptr)))
      return false;
    if (FAILED(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &white_, nullptr))) return false;
    D3DLOCKED_RECT r{};
    if (FAILED(white_->LockRect(0, &r, nullptr, 0))) return false;
    *static_cast<std::uint32_t*>(r.pBits) = 0xFFFFFFFF;
    white_->UnlockRect(0);
    effect_->SetTexture("Texture0", white_);
    context_.ComputeFit({0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}, RenderContext::kRaw);
    UseContextTransforms(Identity());
    return true;
  }

  int LitSpots(const CapturedImage& image, int count) {
    int lit = 0;
    for (int i = 0; i < count; ++i) lit += (image.Pixel(4 + 6 * i, 10) & 0xFF) > 128 ? 1 : 0;
    return lit;
  }

  SVI_FontainPtclSys* system_ = nullptr;
  std::unique_ptr<SVI_ParticleSystemMech> mech_;
  ID3DXEffect* effect_ = nullptr;
  IDirect3DTexture9* white_ = nullptr;
};

TEST_F(ClassicRuntime, LayerGrowsToExactlyTheParticlesAndKeepsItsCapacity) {
  for (int i = 0; i < 8; ++i) Add(4.0f + 6.0f * static_cast<float>(i), 10.0f);
  Build();
  EXPECT_EQ(QuadCapacity(), 8u);
  EXPECT_EQ(mech_->quadCounts[0], 8u);
  Add(52.0f, 10.0f);
  Add(58.0f, 10.0f);
  Build();
  EXPECT_EQ(QuadCapacity(), 10u);
  EXPECT_EQ(mech_->layers[0].vertexCount, 40u);
  EXPECT_EQ(mech_->quadCounts[0], 10u);
  system_->particles.resize(5);
  Build();
  EXPECT_EQ(QuadCapacity(), 10u);
  EXPECT_EQ(mech_->quadCounts[0], 5u);

  // The stale quads 5 to 9 are still in the buffer, but only the counted ten triangles are drawn.
  ASSERT_TRUE(PrepareDraw());
  Clear(kBlack);
  mech_->DrawLayer(effect_, "BlendNormal", 0);
  const CapturedImage image = Capture();
  EXPECT_EQ(LitSpots(image, 5), 5);
  EXPECT_EQ(LitSpots(image, 10), 5);
}

TEST_F(ClassicRuntime, QuadScaleFollowsTheSizeEnvelope) {
  // Life 2 s at age 1.5 s: t = 0.75, past a shrink start of 50 % towards an end size of 0.
  system_->engine.size.value = 8;
  system_->engine.sizeEnvelope.p[1].Set(50, nullptr);
  system_->engine.sizeEnvelope.p[3].Set(0, nullptr);
  RoutineParticle& p = Add(20.0f, 20.0f);
  p.SetLifeRoutine(LifeRoutineHolder(new IPR_ConstantAge(2.0f)));
  p.age = 1.5f;
  Build();
  const std::vector<QuadMeshLayer::Vertex> v = Vertices();
  ASSERT_GE(v.size(), 4u);
  EXPECT_FLOAT_EQ(v[2].x - v[0].x, 4.0f);  // 8 x 0.5
}

TEST(ClassicRuntimeWithoutBuffers, ALayerWhoseBuffersCannotBeMadeDrawsNothing) {
  // Without a device the grown buffers are never made: the frame's quads cannot be written, so none are
  // counted for drawing.
  ASSERT_EQ(GetPlayerDevice(), nullptr);
  auto* system = new SVI_FontainPtclSys();
  SVI_ParticleSystemMech mech(system);
  system->mech = &mech;
  mech.ResizeLayers(1);
  for (int i = 0; i < 3; ++i) system->particles.push_back(ParticleHolder(new RoutineParticle(D3DXVECTOR3(1, 2, 0))));
  system->engine.BuildQuads(system->particles, &mech, 8, 0);
  EXPECT_EQ(mech.layers[0].vertexBuffer, nullptr);
  EXPECT_EQ(mech.quadCounts[0], 0u);
  // A layer index beyond the list is left alone.
  system->engine.BuildQuads(system->particles, &mech, 8, 3);
  EXPECT_EQ(mech.quadCounts.size(), 1u);
}

TEST(ClassicEnvelope, WorkedValues) {
  struct Case {
    unsigned g, s, a, b;
    float t, expected;
  } cases[] = {
      {0, 50, 0, 0, 0.75f, 0.5f},     // shrinking halfway
      {0, 100, 0, 0, 0.5f, 1.0f},     // flat
      {50, 100, 20, 0, 0.25f, 0.6f},  // growing from 20 %
      {0, 100, 0, 30, 1.5f, 0.3f},    // past the end with a shrink start of 100 %: the end value
  };
  for (const Case& c : cases) {
    PercentParams4 e;
    e.p[0].Set(c.g, nullptr);
    e.p[1].Set(c.s, nullptr);
    e.p[2].Set(c.a, nullptr);
    e.p[3].Set(c.b, nullptr);
    EXPECT_NEAR(EnvelopeFactor(e, c.t), c.expected, 1e-5f) << c.g << " " << c.s << " t " << c.t;
  }
}

TEST_F(ClassicRuntime, MirrorUExchangesTheLeftAndRightTextureCoordinates) {
  ImageTexture record;
  record.uScale = 0.625f;
  record.vScale = 0.75f;
  Add(10.0f, 10.0f);
  system_->engine.mirrorU.value = 1;
  mech_->SetLayerQuads(0, 1, &record, system_->engine);
  std::vector<QuadMeshLayer::Vertex> v = Vertices();
  ASSERT_GE(v.size(), 4u);
  const float expected[4][2] = {{0.625f, 0.75f}, {0.625f, 0.0f}, {0.0f, 0.75f}, {0.0f, 0.0f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].u, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].v, expected[i][1]) << i;
  }
  // The particle builder maps the same coordinates into the particle's atlas cell.
  system_->particles.front()->atlasCell = AtlasCell{0.5f, 0.5f, 0.5f, 0.0f};
  system_->engine.BuildQuads(system_->particles, mech_.get(), 4, 0);
  v = Vertices();
  EXPECT_FLOAT_EQ(v[0].u, 1.0f);
  EXPECT_FLOAT_EQ(v[2].u, 0.5f);
}

TEST_F(ClassicRuntime, PlainQuadsTakeTheImageSizeAndTheRandomShares) {
  // A 20 x 10 image at size factor 0.5; the particle's shares 0.8 (size) and 0.5 (opacity).
  ImageTexture record;
  record.imageWidth = 20;
  record.imageHeight = 10;
  system_->engine.textures.push_back(record);
  RoutineParticle& p = Add(30.0f, 20.0f);
  p.random0 = 0.8f;
  p.random1 = 0.5f;
  p.orientation._11 = -1.0f;  // neither orientation nor atlas cell applies
  system_->BuildPlainQuads(system_->particles, 0.5f);
  EXPECT_EQ(mech_->quadCounts[0], 1u);
  const std::vector<QuadMeshLayer::Vertex> v = Vertices();
  ASSERT_GE(v.size(), 4u);
  const float expected[4][2] = {{26.0f, 22.0f}, {26.0f, 18.0f}, {34.0f, 22.0f}, {34.0f, 18.0f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
    EXPECT_EQ(v[i].color, QuadVertexColor(0xFFFFFF, 0.5f * 255.0f)) << i;
  }
}

TEST_F(ClassicRuntime, MotionRotationTurnsTheQuadTowardsItsDirection) {
  // A 10 x 10 quad (no image: square) at (30, 20); vertex 0 lies at -X + Y before the turn.
  system_->engine.size.value = 10;
  system_->engine.rotationMode.value = 1;
  struct Case {
    D3DXVECTOR3 velocity;
    float x0, y0;
  } cases[] = {
      {{1, 0, 0}, 25.0f, 25.0f},   // along +x: unturned
      {{-1, 0, 0}, 35.0f, 15.0f},  // exactly along -x: the half turn
      {{0, 0, 0}, 25.0f, 25.0f},   // at rest: unturned
      // A quarter turn each way: +x turns onto the motion, so -X + Y lands at -X - Y for +y and +X + Y for -y
      // (a turn the wrong way would exchange them).
      {{0, 3, 0}, 25.0f, 15.0f},
      {{0, -3, 0}, 35.0f, 25.0f},
      // An eighth turn: vertex 0 comes onto the -x axis (a wrong-way turn puts it on +y).
      {{2, 2, 0}, 30.0f - 5.0f * std::sqrt(2.0f), 20.0f},
  };
  for (const Case& c : cases) {
    system_->particles.clear();
    Add(30.0f, 20.0f).velocity = c.velocity;
    Build();
    const std::vector<QuadMeshLayer::Vertex> v = Vertices();
    ASSERT_GE(v.size(), 4u);
    EXPECT_NEAR(v[0].x, c.x0, 1e-4f) << c.velocity.x << " " << c.velocity.y;
    EXPECT_NEAR(v[0].y, c.y0, 1e-4f) << c.velocity.x << " " << c.velocity.y;
  }
}

TEST_F(ClassicRuntime, QuadColourCarriesOpacityTimesTransparency) {
  // Transparency 50 % (alpha byte 127) and the fade-in halfway: 0.5 x 127.
  system_->engine.colors.alpha.Set(50, nullptr);
  system_->engine.opacityEnvelope.p[0].Set(100, nullptr);
  RoutineParticle& p = Add(10.0f, 10.0f);
  p.SetLifeRoutine(LifeRoutineHolder(new IPR_ConstantAge(2.0f)));
  p.age = 1.0f;
  p.color = 0x00FF0000;  // blue
  Build();
  const std::vector<QuadMeshLayer::Vertex> v = Vertices();
  ASSERT_GE(v.size(), 4u);
  EXPECT_EQ(v[0].color, QuadVertexColor(0x00FF0000, 0.5f * 127.0f));
  EXPECT_EQ(v[0].color >> 24, 64u);
  // WriteQuadColor uses the list's first colour instead of the particle's.
  QuadMeshLayer::Vertex four[4]{};
  mech_->WriteQuadColor(four, 1.0f);
  EXPECT_EQ(four[3].color, QuadVertexColor(0xFFFFFF, 127.0f));
}

}  // namespace
