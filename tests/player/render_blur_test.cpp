// The blur of the effect library through a stand-in slide renderer, device-bound objects across a device
// loss and reset, and the skipped cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9effect.h"
#include "player/render/device_utils.h"
#include "render_fixture.h"

namespace render_test {
namespace {

constexpr int kSide = 16;
const float kWeights[5] = {0.2270270f, 0.1945946f, 0.1216216f, 0.0540540f, 0.0162162f};

// The parts of the slide renderer the blur calls: its state stack (a target-sized fit in raw mode while
// pushed) and its background quad drawn with an effect.
class StandInRenderer : public PrerenderHost {
 public:
  StandInRenderer(IDirect3DDevice9* device, RenderContext* context) : device_(device), context_(context) {
    quad.Create();
    quad.SetSize(kSide, kSide);
    image = {nullptr, kSide, kSide, 1.0f};
  }

  void PushState(int w, int h, int fitMode) override {
    ++pushes;
    QuadVerts dest;
    dest.SetRect(0, 0, static_cast<float>(w), static_cast<float>(h));
    context_->SetViewport(dest, image, image, fitMode, true);
  }
  void PopState() override {
    ++pops;
    QuadVerts dest;
    dest.SetFullScreen();
    context_->SetViewport(dest, image, image, RenderContext::kLetterbox, false);
  }
  void DrawBackgroundWithEffect(ID3DXEffect** effect) override {
    ++draws;
    device_->SetTransform(D3DTS_VIEW, &context_->view);
    device_->SetTransform(D3DTS_PROJECTION, &context_->projection);
    context_->SetWorldTransform(quad.world);
    UINT passes = 0;
    (*effect)->Begin(&passes, 0);
    for (UINT p = 0; p < passes; ++p) {
      (*effect)->BeginPass(p);
      quad.DrawGeometry();
      (*effect)->EndPass();
    }
    (*effect)->End();
  }
  std::uint32_t& RenderFlagsRef() override { return flags; }

  BackgroundQuad quad;
  TextureInfo image;
  std::uint32_t flags = 0;
  int pushes = 0, pops = 0, draws = 0;

 private:
  IDirect3DDevice9* device_;
  RenderContext* context_;
};

class RenderBlurDraw : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    SetCurrentLosableRegistry(&registry_);
    const auto path = std::filesystem::path(SCENE_EFFECTS_DIR) / "blur.fxt";
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty()) << path;
    ASSERT_EQ(D3DXCreateEffect(device_, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr,
                               &effect_, nullptr),
              D3D_OK);
    renderer_ = std::make_unique<StandInRenderer>(device_, &context_);
    // A white opaque column at x = 8 on transparent black.
    std::vector<D3DCOLOR> texels(kSide * kSide, 0);
    for (int y = 0; y < kSide; ++y) texels[y * kSide + 8] = 0xFFFFFFFF;
    picture_ = Texture(kSide, kSide, texels);
  }

  void TearDown() override {
    renderer_.reset();
    SafeRelease(picture_);
    SafeRelease(effect_);
    SetCurrentLosableRegistry(nullptr);
    RenderDeviceTest::TearDown();
  }

  // The owner's drawing: the picture over the whole capture target.
  void DrawPicture() {
    QuadVerts positions;
    positions.SetRect(-0.5f, -0.5f, kSide, kSide);
    ScreenQuad quad;
    quad.SetTexture(picture_, positions);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device_->SetTexture(0, picture_);
    device_->SetFVF(ScreenQuad::kTexFvf);
    device_->SetStreamSource(0, quad.vb.buffer, 0, sizeof(ScreenQuad::TexVertex));
    device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device_->SetTexture(0, nullptr);
  }

  // The row the blur should give: the column spread by the kernel applied (n + 1) times horizontally.
  static std::vector<float> ExpectedRow(int n) {
    std::vector<float> row(kSide, 0.0f);
    row[8] = 1.0f;
    for (int pass = 0; pass <= n; ++pass) {
      std::vector<float> next(kSide, 0.0f);
      for (int x = 0; x < kSide; ++x)
        for (int k = -4; k <= 4; ++k) next[x] += row[std::clamp(x + k, 0, kSide - 1)] * kWeights[std::abs(k)];
      row = next;
    }
    return row;
  }

  void ExpectBlurred(SVI_BlurSurface& blur, int n) {
    const CapturedImage result = CaptureTexture(blur.targetA);
    const std::vector<float> row = ExpectedRow(n);
    for (int y : {0, 7, 15})
      for (int x = 0; x < kSide; ++x) {
        const int expected = static_cast<int>(row[x] * 255.0f + 0.5f);
        const D3DCOLOR e = (static_cast<D3DCOLOR>(expected) * 0x01010101u);
        EXPECT_TRUE(Near(result.Pixel(x, y), e, 3)) << "n " << n << " at " << x << "," << y;
      }
  }

  void CaptureAndBlur(SVI_BlurSurface& blur, int n) {
    ASSERT_TRUE(blur.BeginCapture(renderer_.get()));
    EXPECT_EQ(renderer_->flags & kRenderFlagBlurCapture, kRenderFlagBlurCapture);
    DrawPicture();
    blur.Blur(renderer_.get(), n);
    EXPECT_EQ(renderer_->flags, 0u);
  }

  LosableRegistry registry_;
  ID3DXEffect* effect_ = nullptr;
  IDirect3DTexture9* picture_ = nullptr;
  std::unique_ptr<StandInRenderer> renderer_;
};

TEST_F(RenderBlurDraw, BlursAKnownPictureInTwoPlusTwoNPasses) {
  SVI_BlurSurface blur;
  blur.SetEffect(effect_);
  blur.baseWidth = blur.baseHeight = kSide;
  blur.quality.Set(0);  // no change from the default: nothing rebuilt yet
  blur.OnResetDevice();  // a reset (as every slide start makes) does not make targets never used
  EXPECT_EQ(blur.targetA, nullptr);
  EXPECT_EQ(blur.workWidth, kSide);

  for (int n : {0, 1}) {
    renderer_->draws = 0;
    CaptureAndBlur(blur, n);
    EXPECT_EQ(renderer_->draws, 2 + 2 * n);
    ExpectBlurred(blur, n);
  }
  EXPECT_EQ(renderer_->pushes, 2);
  EXPECT_EQ(renderer_->pops, 2);
  // The frame is back on the back buffer with its depth surface.
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* backBuffer = nullptr;
  device_->GetRenderTarget(0, &target);
  device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  EXPECT_EQ(target, backBuffer);
  target->Release();
  backBuffer->Release();
  EXPECT_EQ(blur.savedTarget, nullptr);
}

TEST_F(RenderBlurDraw, InnerGlowStaysInsideItsMaskAndEndsOnTheSceneTarget) {
  context_.imageWidth = context_.imageHeight = kSide;
  context_.viewWidth = context_.viewHeight = kSide;
  SVI_InnerGlowEffect glow;
  glow.SetEffect(effect_);
  ASSERT_TRUE(glow.Resize());
  // What glows: a white band over columns 5 to 10.
  std::vector<D3DCOLOR> texels(kSide * kSide, 0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 5; x <= 10; ++x) texels[y * kSide + x] = 0xFFFFFFFF;
  SafeRelease(picture_);
  picture_ = Texture(kSide, kSide, texels);
  // The scene: a grey target.
  IDirect3DTexture9* scene = CreateRenderTargetTexture(kSide, kSide);
  ASSERT_NE(scene, nullptr);
  SetTextureAsRenderTarget(scene);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040, 1.0f, 0);

  ASSERT_TRUE(glow.BeginMask(renderer_.get()));
  DrawPicture();
  glow.BlurMask(renderer_.get(), 3);
  EXPECT_EQ(renderer_->draws, 1 + 2 + 2 * 3);  // the first step, then the blur's pass pairs
  EXPECT_EQ(renderer_->pushes, renderer_->pops);
  EXPECT_EQ(renderer_->flags, 0u);
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* sceneSurface = nullptr;
  device_->GetRenderTarget(0, &target);
  scene->GetSurfaceLevel(0, &sceneSurface);
  EXPECT_EQ(target, sceneSurface);  // the scene's target is back before the glow is laid over it
  SafeRelease(target);
  SafeRelease(sceneSurface);

  renderer_->PushState(kSide, kSide, RenderContext::kRaw);
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  glow.Compose(renderer_.get(), red);
  renderer_->PopState();
  const CapturedImage out = CaptureTexture(scene);
  for (int y : {2, 8, 13}) {
    const D3DCOLOR inside = out.Pixel(8, y);
    EXPECT_GT((inside >> 16) & 0xFF, ((inside >> 8) & 0xFF) + 96) << y;  // red over grey
    for (int x : {1, 3, 12, 14}) EXPECT_TRUE(Near(out.Pixel(x, y), 0xFF404040, 2)) << x << "," << y;
  }
  SafeRelease(scene);
}

TEST_F(RenderBlurDraw, StoredPassCountsAreCapped) {
  SVI_BlurSurface blur;
  blur.SetEffect(effect_);
  blur.baseWidth = blur.baseHeight = kSide;
  blur.ComputeSize();
  // A count read from a project: a huge one runs the capped number of pass pairs, a negative one none.
  const std::pair<int, int> cases[] = {{1000000, 2 + 2 * kMaxBlurIterations}, {-5, 2}};
  for (const auto& [n, draws] : cases) {
    renderer_->draws = 0;
    CaptureAndBlur(blur, n);
    EXPECT_EQ(renderer_->draws, draws) << n;
  }
}

TEST_F(RenderBlurDraw, SkipsWithoutTargetsOrCapture) {
  SVI_BlurSurface blur;
  blur.SetEffect(effect_);
  EXPECT_FALSE(blur.BeginCapture(renderer_.get()));  // no base size, no targets
  blur.Blur(renderer_.get(), 2);                       // no capture open
  EXPECT_EQ(renderer_->pushes + renderer_->pops + renderer_->draws, 0);
  EXPECT_EQ(renderer_->flags, 0u);

  // The first use makes the targets; a quality change makes them again at the new size, and a reset that finds
  // them at their size keeps the same ones.
  blur.baseWidth = blur.baseHeight = kSide;
  blur.quality.Set(0);
  blur.ComputeSize();
  ASSERT_TRUE(blur.EnsureTargets());
  D3DSURFACE_DESC desc{};
  blur.targetA->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 16u);
  blur.quality.Set(50);
  ASSERT_NE(blur.targetA, nullptr);
  blur.targetA->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 8u);
  IDirect3DTexture9* const made = blur.targetA;
  blur.OnResetDevice();
  EXPECT_EQ(blur.targetA, made);
}

TEST_F(RenderBlurDraw, DeviceLossAndResetKeepTheBlurRight) {
  SVI_BlurSurface blur;
  blur.SetEffect(effect_);
  blur.baseWidth = blur.baseHeight = kSide;
  blur.ComputeSize();
  ASSERT_TRUE(blur.EnsureTargets());
  SVI_PrerenderSurface surface;
  surface.width = 8;
  surface.height = 4;
  surface.OnResetDevice();  // never drawn into: no target
  EXPECT_EQ(surface.target, nullptr);
  ASSERT_TRUE(surface.EnsureTarget());
  context_.imageWidth = 32;
  context_.imageHeight = 16;
  context_.viewWidth = 24;
  context_.viewHeight = 12;
  SVI_InnerGlowEffect glow;
  ASSERT_TRUE(glow.Resize());
  ASSERT_NE(glow.sceneTarget, nullptr);
  EXPECT_EQ(registry_.Size(), 3u);

  CaptureAndBlur(blur, 0);
  // A reset succeeds only once every default-pool target is released.
  D3DPRESENT_PARAMETERS params = Params();
  EXPECT_NE(device_->Reset(&params), D3D_OK);
  registry_.LoseAll();
  effect_->OnLostDevice();  // as the store's lost path does for its effects
  EXPECT_EQ(glow.sceneTarget, nullptr);
  EXPECT_EQ(surface.target, nullptr);
  params = Params();
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  Plain2D();
  registry_.ResetAll();
  ASSERT_NE(blur.targetA, nullptr);
  ASSERT_NE(surface.target, nullptr);
  ASSERT_NE(glow.sceneTarget, nullptr);
  D3DSURFACE_DESC desc{};
  glow.sceneTarget->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 24u);
  glow.targetA->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 32u);

  effect_->OnResetDevice();
  CaptureAndBlur(blur, 0);
  ExpectBlurred(blur, 0);
}

}  // namespace
}  // namespace render_test
