// The runtime object on a headless device: its layers and their guards, the placed flag and the scaled glyph
// picture, and the clear colours of the mask passes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/d3dx9/d3dx9effect.h"
#include "sprites/generators/sprite_generators.h"
#include "tests/player/render_fixture.h"

namespace {

ID3DXEffect* LoadEffect(IDirect3DDevice9* device, const std::string& file) {
  std::ifstream in(std::string(SCENE_EFFECTS_DIR) + "/" + file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ID3DXEffect* effect = nullptr;
  D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr, &effect, nullptr);
  return effect;
}

class SpriteRuntime : public render_test::RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    context_.imageWidth = 200.0f;
    context_.imageHeight = 100.0f;
  }
};

}  // namespace

TEST_F(SpriteRuntime, LayerGuardsAndTheRotatedQuadInLayerZero) {
  DS_ParticlesObj object(new DS_Plant());
  EXPECT_EQ(object.LayerCount(), 1u);  // the plant's single rectangle
  ScreenRectList rects;
  DS_ParticlesObj empty(nullptr);
  EXPECT_FALSE(empty.AppendScreenRects(rects));
  EXPECT_TRUE(rects.empty());

  // A layer outside the vector is ignored.
  object.SetQuadCount(5, 3);
  EXPECT_FALSE(object.LockLayer(5));
  EXPECT_EQ(object.QuadCount(5), 0u);

  object.SetLayerCount(2);
  object.SetQuadCount(0, 1);
  object.SetQuadCount(1, 1);
  ASSERT_TRUE(object.LockLayer(0));
  ASSERT_TRUE(object.LockLayer(1));
  SpriteParticle p(D3DXVECTOR3(50.0f, 40.0f, 0.0f));
  ColorAlphaParams colour;
  object.WriteRotatedParticleQuad(1, 0, p, 10.0f, 20.0f, 1.0f, colour);  // asked for layer 1
  object.UnlockLayer(0);
  object.UnlockLayer(1);
  EXPECT_FLOAT_EQ(object.rectangles[0][0].x, 45.0f);
  EXPECT_FLOAT_EQ(object.rectangles[0][0].h, 20.0f);
  EXPECT_FLOAT_EQ(object.rectangles[1][0].w, 0.0f);
  object.AppendScreenRects(rects);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects.front().left, 45);
  EXPECT_EQ(rects.front().bottom, 50);

  // Layers grow to exactly the quads asked for and never shrink; a layer holds at most 16,384.
  object.SetQuadCount(0, 100);
  EXPECT_EQ(object.layers[0].TriangleCapacity(), 200u);
  object.SetQuadCount(0, 10);
  EXPECT_EQ(object.layers[0].TriangleCapacity(), 200u);
  object.SetQuadCount(0, 100000);
  EXPECT_EQ(object.QuadCount(0), QuadBatch::kMaxQuads);
}

TEST_F(SpriteRuntime, PlacedFlagAndGlyphScaleAboutTheOrigin) {
  auto* font = new DS_AnimatedFont();
  font->origin.value = {10.0f, 10.0f, 0.0f};
  font->scale.Set(200);
  font->emitters.emplace_back(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  font->emitters.emplace_back(D3DXVECTOR3(20.0f, 0.0f, 0.0f));
  font->emitters.emplace_back(D3DXVECTOR3(40.0f, 0.0f, 0.0f));
  font->glyphImages.resize(2);  // fewer records than glyph positions
  {
    // A placed description keeps its origin.
    DS_ParticlesObj placed(font);
    auto* g = static_cast<DS_AnimatedFont*>(placed.generator);
    EXPECT_EQ(g->origin.value, D3DXVECTOR3(10.0f, 10.0f, 0.0f));
    EXPECT_EQ(placed.QuadCount(0), 2u);
    // Scale 200 about the origin: (20, 10) goes to (30, 10).
    D3DXVECTOR3 at(20.0f, 10.0f, 0.0f), out;
    D3DXVec3TransformCoord(&out, &at, &placed.layers[0].world);
    EXPECT_FLOAT_EQ(out.x, 30.0f);
    EXPECT_FLOAT_EQ(out.y, 10.0f);
  }
  auto* unplaced = new DS_AnimatedFont();
  unplaced->idValid = 0;
  DS_ParticlesObj object(unplaced);
  EXPECT_EQ(unplaced->origin.value, D3DXVECTOR3(100.0f, 50.0f, 0.0f));  // the canvas centre
  EXPECT_EQ(unplaced->idValid, 1);
}

TEST_F(SpriteRuntime, MaskTargetsClearToTransparentBlackAndJoinTargetsToTransparentWhite) {
  ID3DXEffect* effect = LoadEffect(device_, "sprite_passes.fxt");
  ASSERT_NE(effect, nullptr);
  IDirect3DTexture9* white = nullptr;
  ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &white, nullptr), D3D_OK);
  auto* stars = new DS_TwinklingStars();
  DS_ParticlesObj object(stars);
  auto* g = static_cast<DS_TwinklingStars*>(object.generator);
  g->effect.reset(effect);
  g->textures.resize(1);
  g->textures[0].textures.emplace_back(white);
  RenderTargetSet set;
  ASSERT_TRUE(set.Create(16, 16));
  DS_2D_Light renderer;
  // The player writes colour only; the mask passes write alpha as well and then put the mask back.
  constexpr DWORD kColourOnly = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE;
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, kColourOnly);

  // Without a target set the passes draw nothing and report it, and the object asks for no pre-pass it could
  // not lay back over the scene.
  g->blendMode.value = DS_TexParticleGenerator::kBlendScreen;
  EXPECT_EQ(object.NeedsPrePass(), 0);
  EXPECT_FALSE(g->RenderJoinMask(&renderer, 0, &object));
  g->targetSet = &set;
  EXPECT_EQ(object.NeedsPrePass(), 1);
  g->blendMode.value = 7;  // outside the four modes: composed as normal, no pre-pass
  EXPECT_EQ(object.NeedsPrePass(), 0);
  g->blendMode.value = 0;
  // Layers without a texture record are left out; the target is still cleared and ready to compose.
  ASSERT_TRUE(g->RenderJoinMask(&renderer, 1, &object));
  EXPECT_EQ(CaptureTexture(set.current).Pixel(8, 8), 0x00FFFFFFu);
  ASSERT_TRUE(g->RenderJoinMask(&renderer, 0, &object));
  EXPECT_EQ(CaptureTexture(set.current).Pixel(8, 8), 0x00FFFFFFu);
  g->RenderBlendMask(&renderer, &object, white);
  EXPECT_EQ(CaptureTexture(set.current).Pixel(8, 8), 0x00000000u);
  EXPECT_EQ(renderer.StateDepth(), 0u);
  DWORD mask = 0;
  device_->GetRenderState(D3DRS_COLORWRITEENABLE, &mask);
  EXPECT_EQ(mask, kColourOnly);
}

TEST_F(SpriteRuntime, RectangleQuadHonoursBothMirrors) {
  struct Case {
    int mirrorH, mirrorV;
    float u1, v1;  // texture corner at corner 1 (top-left)
  };
  for (const Case c : {Case{0, 0, 0.0f, 0.0f}, Case{1, 0, 1.0f, 0.0f}, Case{0, 1, 0.0f, 1.0f}, Case{1, 1, 1.0f, 1.0f}}) {
    auto* animation = new DS_StaticAnimation();
    animation->mirrorH.value = c.mirrorH;
    animation->mirrorV.value = c.mirrorV;
    const D3DXVECTOR3 corners[4] = {{10, 20, 0}, {10, 60, 0}, {50, 20, 0}, {50, 60, 0}};
    for (int i = 0; i < 4; ++i) animation->rectangle.corners[i].value = corners[i];
    DS_ParticlesObj object(animation);
    ASSERT_EQ(object.QuadCount(0), 1u);
    ASSERT_TRUE(object.LockLayer(0));
    const auto* v = static_cast<const QuadMeshLayer::Vertex*>(object.layers[0].locked);
    // Vertex 1 is corner 1, vertex 2 corner 4.
    EXPECT_FLOAT_EQ(v[1].x, 10.0f);
    EXPECT_FLOAT_EQ(v[1].y, 20.0f);
    EXPECT_FLOAT_EQ(v[1].u, c.u1) << c.mirrorH << c.mirrorV;
    EXPECT_FLOAT_EQ(v[1].v, c.v1) << c.mirrorH << c.mirrorV;
    EXPECT_FLOAT_EQ(v[2].u, 1.0f - c.u1);
    EXPECT_FLOAT_EQ(v[2].v, 1.0f - c.v1);
    object.UnlockLayer(0);
  }
}

TEST_F(SpriteRuntime, PlantIsOpaqueUnlessItsTimeModeIsOne) {
  struct Case {
    int timeMode;
    float presence, alpha;
  };
  for (const Case c : {Case{0, 0.25f, 1.0f}, Case{2, 0.25f, 1.0f}, Case{1, 0.25f, 0.25f}}) {
    auto* plant = new DS_Plant();
    plant->timing.timeMode.value = c.timeMode;
    DS_ParticlesObj object(plant);
    auto* g = static_cast<DS_Plant*>(object.generator);
    ASSERT_NE(g->CurrentTimeLine(), nullptr);
    g->CurrentTimeLine()->presence = c.presence;
    ID3DXEffect* effect = LoadEffect(device_, "plant.fxt");
    ASSERT_NE(effect, nullptr);
    g->effect.reset(effect);
    DS_2D_Light renderer;
    g->Render(&renderer, &object);
    float colour[4] = {0, 0, 0, 0};
    ASSERT_EQ(effect->GetFloatArray("color", colour, 4), D3D_OK);
    EXPECT_FLOAT_EQ(colour[3], c.alpha) << c.timeMode;
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
  }
  // Without its effect a plant draws nothing and does not fail.
  DS_ParticlesObj bare(new DS_Plant());
  DS_2D_Light renderer;
  bare.Draw(&renderer);
}

TEST_F(SpriteRuntime, AuroraWithoutHeightAndBrightnessWavesOnlySways) {
  auto* aurora = new DS_Aurora();
  aurora->brushSize.value = 10;
  aurora->bandHeight.value = 30;
  aurora->height.amplitude.Set(0);
  aurora->brightness.amplitude.Set(0);
  aurora->sway.amplitude.Set(8);
  aurora->sway.speed.Set(100);
  aurora->swayDirection.value = 0;  // along x
  for (float x : {20.0f, 60.0f}) aurora->stroke.emplace_back(D3DXVECTOR3(x, 50.0f, 0.0f));
  DS_ParticlesObj object(aurora);
  std::vector<float> lefts;
  for (float t : {0.0f, 0.1f, 0.2f, 0.3f}) {
    object.Update(t);
    ASSERT_EQ(object.QuadCount(0), 2u);
    const QuadRectF& r = object.rectangles[0][0];
    EXPECT_FLOAT_EQ(r.h, 30.0f);  // the band keeps its height
    EXPECT_FLOAT_EQ(r.y, 35.0f);  // and its place across the sway
    EXPECT_FLOAT_EQ(r.w, 10.0f);
    lefts.push_back(r.x);
  }
  EXPECT_NE(lefts.front(), lefts.back());  // swaying along x
  auto* g = static_cast<DS_Aurora*>(object.generator);
  EXPECT_EQ(g->stroke.front().position, D3DXVECTOR3(20.0f, 50.0f, 0.0f));  // the point itself stays
}

TEST_F(SpriteRuntime, TwinklingStarsAdvanceAtSpeedZero) {
  auto* stars = new DS_TwinklingStars();
  stars->twinkleSpeed.Set(0);
  stars->stroke.emplace_back(D3DXVECTOR3(10.0f, 10.0f, 0.0f));
  DS_ParticlesObj object(stars);
  auto* g = static_cast<DS_TwinklingStars*>(object.generator);
  EXPECT_FLOAT_EQ(g->twinkleSpeed.scaled, 1.0f);
  object.Update(0.0f);
  object.Update(0.1f);
  EXPECT_FLOAT_EQ(g->twinkleSpeed.time, 0.1f);
  EXPECT_EQ(object.QuadCount(0), 1u);
}
