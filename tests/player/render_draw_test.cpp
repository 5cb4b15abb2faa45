// Render utilities drawn on a headless device and read back: quads, an image through the render context,
// premultiplied textures, texture copies and the render-target set.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render_fixture.h"

namespace render_test {
namespace {

constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000;

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

class RenderDraw : public RenderDeviceTest {
 protected:
  // View = back-buffer pixels, projection = the back buffer.
  void PixelSpace() {
    context_.ComputeFit({0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}, RenderContext::kRaw);
    UseContextTransforms(Identity());
  }
};

TEST_F(RenderDraw, ColorQuadFillsItsRectangle) {
  Clear(kBlack);
  PixelSpace();
  ColorQuad quad;
  quad.Create({8, 8, 16, 16}, kRed);
  ASSERT_NE(quad.vb.buffer, nullptr);
  EXPECT_EQ(quad.vb.primitiveCount, 2u);
  quad.DrawBlended();
  quad.SetRGB(0x0000FF00);  // alpha kept
  quad.SetPositions(std::vector<D3DXVECTOR3>{{40, 30, 0}, {40, 20, 0}, {50, 30, 0}, {50, 20, 0}}.data());
  quad.DrawBlended();
  const CapturedImage image = Capture();
  EXPECT_TRUE(Near(image.Pixel(10, 10), kRed));
  EXPECT_TRUE(Near(image.Pixel(23, 23), kRed));
  EXPECT_TRUE(Near(image.Pixel(25, 10), kBlack));
  EXPECT_TRUE(Near(image.Pixel(45, 25), kGreen));
}

TEST_F(RenderDraw, ColorQuadAlphasMakeTheBottomEdgeOpaque) {
  Clear(kBlack);
  PixelSpace();
  ColorQuad quad;
  quad.Create({0, 0, kWidth, kHeight}, 0xFFFFFFFF);
  quad.SetAlphas(1, 1, 0, 0);
  quad.DrawBlended();
  const CapturedImage image = Capture();
  const int top = image.Pixel(32, 0) & 0xFF, middle = image.Pixel(32, kHeight / 2) & 0xFF;
  const int bottom = image.Pixel(32, kHeight - 1) & 0xFF;
  EXPECT_LT(top, 12);
  EXPECT_NEAR(middle, 128, 8);
  EXPECT_GT(bottom, 243);
}

TEST_F(RenderDraw, ScreenQuadFadeBlendsOverThePicture) {
  Clear(kBlack);
  QuadVerts full;
  full.SetFullScreen();
  EXPECT_FLOAT_EQ(full.Right(), static_cast<float>(kWidth));
  EXPECT_FLOAT_EQ(full.Bottom(), static_cast<float>(kHeight));
  ScreenQuad fade;
  fade.Create(full, 0xFFFFFFFF);
  const struct {
    float alpha;
    int expected;
  } steps[] = {{0.5f, 127}, {0.0f, 0}, {1.0f, 255}};
  for (const auto& step : steps) {
    Clear(kBlack);
    fade.SetFade(step.alpha, step.alpha, step.alpha, step.alpha);
    // The slide's fade draw: blended diffuse colour of a pre-transformed quad.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device_->SetFVF(ScreenQuad::kFvf);
    device_->SetStreamSource(0, fade.vb.buffer, 0, sizeof(ScreenQuad::Vertex));
    device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, fade.vb.primitiveCount);
    EXPECT_NEAR(static_cast<int>(Capture().Pixel(20, 20) & 0xFF), step.expected, 2) << step.alpha;
  }
}

TEST_F(RenderDraw, TexturedScreenQuadShowsItsTexture) {
  Clear(kBlack);
  IDirect3DTexture9* texture = Texture(2, 1, {kRed, kGreen});
  QuadVerts positions;
  positions.SetRect(-0.5f, -0.5f, kWidth, kHeight);
  ScreenQuad quad;
  quad.SetTexture(texture, positions);
  quad.SetTexture(texture, positions);  // the same texture again keeps one reference
  EXPECT_TRUE(quad.IsTextured());
  device_->SetTexture(0, quad.texture);
  device_->SetFVF(ScreenQuad::kTexFvf);
  device_->SetStreamSource(0, quad.vb.buffer, 0, sizeof(ScreenQuad::TexVertex));
  device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  device_->SetTexture(0, nullptr);
  const CapturedImage image = Capture();
  EXPECT_TRUE(Near(image.Pixel(10, 20), kRed));
  EXPECT_TRUE(Near(image.Pixel(50, 20), kGreen));
  EXPECT_EQ(texture->Release(), 1u);  // the quad's reference is left
}

TEST_F(RenderDraw, ScreenQuadWithoutResourceIsUntexturedWhite) {
  QuadVerts positions;
  positions.SetFullScreen();
  ScreenQuad quad;
  quad.LoadTextureResource(5, positions);
  EXPECT_EQ(quad.texture, nullptr);
  ASSERT_TRUE(quad.IsTextured());
  void* data = nullptr;
  ASSERT_EQ(quad.vb.buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<ScreenQuad::TexVertex*>(data)[3].color, 0xFFFFFFFFu);
  quad.vb.buffer->Unlock();
}

// An image of 32 x 8 pixels (left half red, right half green) through the fit onto 64 x 48, with blue bars.
TEST_F(RenderDraw, ImageThroughTheRenderContextByFitMode) {
  IDirect3DTexture9* texture = Texture(2, 1, {kRed, kGreen});
  TextureInfo image{nullptr, 32, 8, 0.25f};
  BackgroundQuad background;
  background.Create();
  background.SetSize(32, 8);
  context_.CreateBars(kBlue);
  QuadVerts dest;
  dest.SetFullScreen();
  const struct {
    int mode;
    D3DCOLOR top, centreLeft, bottomRight;
  } cases[] = {{1, kBlue, kRed, kBlue}, {2, kRed, kRed, kGreen}, {3, kRed, kRed, kGreen}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Clear(kBlack);
    context_.SetViewport(dest, image, image, c.mode, false);
    EXPECT_FLOAT_EQ(context_.imageWidth, 32.0f);
    UseContextTransforms(background.world);
    background.Draw(texture);
    context_.DrawBorderBars();
    const CapturedImage frame = Capture();
    EXPECT_TRUE(Near(frame.Pixel(20, 5), c.top));
    EXPECT_TRUE(Near(frame.Pixel(20, 24), c.centreLeft));
    EXPECT_TRUE(Near(frame.Pixel(48, 40), c.bottomRight));
  }
  // Letterbox: the image fills rows 16 to 31 only.
  context_.SetViewport(dest, image, image, 1, false);
  EXPECT_FLOAT_EQ(context_.view._42, 16.0f);
  EXPECT_EQ(context_.viewObject->fitTop, 16);
  // The bars in view coordinates (W = 32, H = 8), top, left, bottom, right, in strip order.
  const float bars[4][4][2] = {{{1032, -1000}, {1032, 0}, {-1000, -1000}, {-1000, 0}},
                               {{-1000, -1000}, {0, -1000}, {-1000, 1008}, {0, 1008}},
                               {{-1000, 1008}, {-1000, 8}, {1032, 1008}, {1032, 8}},
                               {{1032, 1008}, {32, 1008}, {1032, -1000}, {32, -1000}}};
  for (int b = 0; b < 4; ++b) {
    void* data = nullptr;
    ASSERT_EQ(context_.bars[b].vb.buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    const auto* v = static_cast<const ColorQuad::Vertex*>(data);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(v[i].x, bars[b][i][0]) << "bar " << b << " vertex " << i;
      EXPECT_FLOAT_EQ(v[i].y, bars[b][i][1]) << "bar " << b << " vertex " << i;
      EXPECT_EQ(v[i].color, kBlue);  // the fit writes positions only
    }
    context_.bars[b].vb.buffer->Unlock();
  }
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// Without keepDestSize the fitted rectangle is measured against the back buffer (64 x 48).
TEST_F(RenderDraw, ViewObjectScalesToTheBackBuffer) {
  ViewObject view;
  view.Setup(32, 24, TextureInfo{nullptr, 16, 8, 0.5f}, 1, false);
  EXPECT_EQ(view.fitTop, 4);
  EXPECT_EQ(view.fitBottom, 20);
  EXPECT_FLOAT_EQ(view.imageScale, 0.5f);
  EXPECT_FLOAT_EQ(view.screenPerFitX, 1.0f);
  EXPECT_FLOAT_EQ(view.screenPerFitY, 1.5f);
  EXPECT_FLOAT_EQ(view.imageToScreen._42, 4.0f);
  D3DXMATRIX projection;
  device_->GetTransform(D3DTS_PROJECTION, &projection);
  EXPECT_EQ(projection, view.projection);  // the record's transforms are on the device
}

// A background that failed to load has no size: nothing drawn through the fit reaches a pixel.
TEST_F(RenderDraw, FailedImageShowsOnlyTheClear) {
  context_.CreateBars(kBlue);
  QuadVerts dest;
  dest.SetFullScreen();
  context_.SetViewport(dest, TextureInfo{}, TextureInfo{}, 1, false);
  Clear(kBlack);
  ColorQuad quad;
  quad.Create({0, 0, 1000, 1000}, kRed);
  UseContextTransforms(Identity());
  quad.DrawBlended();
  context_.DrawBorderBars();
  const CapturedImage frame = Capture();
  for (UINT y = 0; y < kHeight; y += 7)
    for (UINT x = 0; x < kWidth; x += 7) EXPECT_EQ(frame.Pixel(x, y), kBlack) << x << "," << y;
}

TEST_F(RenderDraw, PremultiplyAlphaTable) {
  const std::vector<D3DCOLOR> texels = {0xFF0A80FF, 0x00FFFFFF, 0x80C8C8C8};
  const std::vector<D3DCOLOR> expected = {0xFF097FFE, 0x00000000, 0x80646464};
  IDirect3DTexture9* texture = Texture(3, 1, texels);
  ASSERT_TRUE(PremultiplyAlpha(texture));
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<D3DCOLOR*>(locked.pBits)[i], expected[i]) << i;
  texture->UnlockRect(0);
  texture->Release();

  IDirect3DTexture9* other = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &other, nullptr), D3D_OK);
  EXPECT_FALSE(PremultiplyAlpha(other));
  other->Release();
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &other, nullptr), D3D_OK);
  EXPECT_TRUE(PremultiplyAlpha(other));
  other->Release();
  EXPECT_FALSE(PremultiplyAlpha(nullptr));
}

TEST_F(RenderDraw, CopyTextureCopiesLevelZero) {
  IDirect3DTexture9* source = Texture(2, 2, {kRed, kGreen, kBlue, 0xFFFFFFFF});
  IDirect3DTexture9* copy = reinterpret_cast<IDirect3DTexture9*>(1);
  CopyTexture(nullptr, &copy, 2, 2, D3DFMT_UNKNOWN);
  EXPECT_EQ(copy, nullptr);
  CopyTexture(source, &copy, 2, 2, D3DFMT_A8R8G8B8);
  ASSERT_NE(copy, nullptr);
  EXPECT_GT(copy->GetLevelCount(), 1u);  // a full chain; only level 0 is filled
  const CapturedImage image = CaptureTexture(copy);
  EXPECT_TRUE(Near(image.Pixel(0, 0), kRed));
  EXPECT_TRUE(Near(image.Pixel(1, 1), 0xFFFFFFFF));
  copy->Release();

  ScreenQuad quad;
  quad.SetTextureCopy(&source, 0);
  ASSERT_NE(quad.texture2, nullptr);
  D3DSURFACE_DESC desc{};
  quad.texture2->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 128u);
  source->Release();
}

TEST_F(RenderDraw, RenderTargetSetDrawsSwapsAndRestores) {
  RenderTargetSet set;
  EXPECT_FALSE(set.Create(0, 600));
  EXPECT_EQ(set.targets[0], nullptr);
  EXPECT_FALSE(set.BeginRender());  // nothing to draw into

  ASSERT_TRUE(set.Create(16, 8));
  EXPECT_EQ(set.width, 16u);
  EXPECT_EQ(set.current, set.targets[0]);
  ASSERT_TRUE(set.BeginRender());
  Clear(kRed);
  IDirect3DTexture9** slot = set.EndRender(true);
  EXPECT_EQ(*slot, set.current);
  EXPECT_EQ(Capture().Pixel(5, 5), 0x00FFFFFFu);  // restored target cleared to transparent white
  EXPECT_TRUE(Near(CaptureTexture(set.current).Pixel(3, 3), kRed));

  // Swap(false) exchanges the other target with the spare and answers the same slot every time.
  IDirect3DTexture9* other = set.targets[1];
  IDirect3DTexture9* spare = set.spare;
  IDirect3DTexture9** first = set.Swap(false);
  EXPECT_EQ(set.targets[1], spare);
  IDirect3DTexture9** second = set.Swap(false);
  EXPECT_EQ(first, second);
  EXPECT_EQ(set.targets[1], other);

  // Swap(true): the picture moves to the spare and a fresh target, cleared to transparent black, is drawn into.
  IDirect3DTexture9* picture = set.current;
  set.Swap(true);
  EXPECT_EQ(set.spare, picture);
  EXPECT_NE(set.current, picture);
  EXPECT_EQ(CaptureTexture(set.current).Pixel(3, 3), 0x00000000u);
  EXPECT_TRUE(Near(CaptureTexture(set.spare).Pixel(3, 3), kRed));

  // CreateFrom copies a picture into the current target.
  IDirect3DTexture9* source = Texture(2, 2, {kGreen, kGreen, kGreen, kGreen});
  set.SelectTarget(0);
  IDirect3DSurface9* backBuffer = nullptr;
  device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  device_->SetRenderTarget(0, backBuffer);
  backBuffer->Release();
  EXPECT_TRUE(set.CreateFrom(source, 16, 8));
  EXPECT_TRUE(Near(CaptureTexture(set.current).Pixel(8, 4), kGreen));
  source->Release();
  set.Release();
}

}  // namespace
}  // namespace render_test
