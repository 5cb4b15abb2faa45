// Frames of loaded shows read back by pixel: slides and fades at their times, the composition with
// objects that read the picture below them, parallax, missing pre-pass targets, an open pre-pass,
// and a device loss and reset in the middle of a composed show.
#include "tests/player/document_fixture.h"

namespace document_test {
namespace {

using render_test::Near;
using resources_test::Png;

constexpr D3DCOLOR kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;

// A 16 x 12 image (the back buffer's 4:3) shows 4 screen pixels per image pixel.
std::vector<StoredImage> Images() {
  return {{u"red.png", 1, Png(16, 12, 0xFF0000FF)}, {u"blue.png", 2, Png(16, 12, 0xFFFF0000)}};
}

SlideSpec RedSlide(std::vector<FakeSpec> objects = {}) {
  SlideSpec s;
  s.image = u"red.png";
  s.imageId = 1;
  s.objects = std::move(objects);
  return s;
}

// The colour of image column x (in image pixels) at mid height, without alpha.
D3DCOLOR At(const CapturedImage& image, float x) {
  return image.Pixel(static_cast<int>(x * 4.0f), 24) & 0xFFFFFF;
}

class DocumentFrames : public ShowTest {};

TEST_F(DocumentFrames, SlidesAndFadesAtTheirTimes) {
  SlideSpec blue = RedSlide();
  blue.image = u"blue.png";
  blue.imageId = 2;
  Load(Project({RedSlide(), blue}, Images()));
  struct Case {
    float t;
    D3DCOLOR color;
  };
  // The red slide starts faded in at 0 (its start is -1); it fades out from 10; blue starts after 11.
  const Case cases[] = {{0.0f, kRed},     {5.0f, kRed},     {10.5f, 0x7F0000}, {11.25f, kBlack},
                        {11.75f, 0x00007F}, {12.5f, kBlue}, {22.5f, 0x0000C0}, {23.5f, kBlack}, {24.5f, kRed}};
  for (const Case& c : cases) {
    const CapturedImage frame = Frame(c.t);
    EXPECT_TRUE(Near(frame.Pixel(32, 24) & 0xFFFFFF, c.color, 3)) << "t=" << c.t;
    EXPECT_TRUE(Near(frame.Pixel(2, 2) & 0xFFFFFF, c.color, 3)) << "t=" << c.t;
  }
}

TEST_F(DocumentFrames, ShowWithoutSlidesDrawsBlack) {
  Load(Project({}, {}));
  EXPECT_TRUE(Near(Frame(1.0f).Pixel(32, 24) & 0xFFFFFF, kBlack));
}

// Objects are listed top first: the last one is drawn first, over the background.
const FakeSpec kGreenStrip{.color = 0xFF00FF00, .rect = {0, 0, 4, 12}};
const FakeSpec kReader{.steps = 1, .rect = {4, 0, 0, 0}};  // re-draws the picture 4 pixels to the right
const FakeSpec kLayerReader{.steps = 1, .layer = true, .rect = {4, 0, 0, 0}};

TEST_F(DocumentFrames, CompositionCases) {
  struct Case {
    const char* name;
    std::vector<FakeSpec> objects;
    D3DCOLOR columns[4];  // image columns 2, 6, 10, 14
  };
  const Case cases[] = {
      {"no reader", {kGreenStrip}, {kGreen, kRed, kRed, kRed}},
      // The back buffer is cleared to transparent white when the pre-pass ends; the reader draws the
      // finished picture (green strip included) shifted.
      {"one reader", {kReader, kGreenStrip}, {kWhite, kGreen, kRed, kRed}},
      // The first reader switches targets; the second ends the pre-pass.
      {"two readers", {kReader, kReader, kGreenStrip}, {kWhite, kWhite, kGreen, kRed}},
      // The strip is captured into a layer of its own: the background is drawn, the layer is shifted.
      {"layer reader", {kLayerReader, kGreenStrip}, {kRed, kGreen, kRed, kRed}},
  };
  for (const Case& c : cases) {
    Load(Project({RedSlide(c.objects)}, Images()));
    const CapturedImage frame = Frame(1.0f);
    const float columns[4] = {2, 6, 10, 14};
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(Near(At(frame, columns[i]), c.columns[i], 3)) << c.name << " column " << columns[i];
    const DS_2D_Light* renderer = show_->CurrentSlide()->Renderer();
    EXPECT_FALSE(renderer->InPrePass()) << c.name;
    EXPECT_EQ(renderer->renderFlags, 0u) << c.name;
    EXPECT_EQ(renderer->StateDepth(), 0u) << c.name;
    show_.reset();
    DestroyCurrentDocStore();
  }
}

TEST_F(DocumentFrames, SourceTextureOfObjectsThatReadNothing) {
  Load(Project({RedSlide({kGreenStrip, kGreenStrip})}, Images()));
  Frame(1.0f);
  DS_2D_Light* renderer = show_->CurrentSlide()->Renderer();
  for (const auto& item : show_->CurrentSlide()->items) {
    auto* object = static_cast<FakeObject*>(item.get());
    ASSERT_EQ(object->seenSources.size(), 1u);
    EXPECT_EQ(object->seenSources[0], renderer->background.imageInfo.texture);
  }
}

TEST_F(DocumentFrames, DisabledLayerReaderIsPassedOver) {
  Load(Project({RedSlide({kReader, kLayerReader, kGreenStrip})}, Images()));
  show_->Update(1.0f);
  show_->CurrentSlide()->items[1]->SetEnabled(false);
  Clear(0xFF000000);
  show_->Render(nullptr);
  const CapturedImage frame = Capture();
  // As with the reader alone: the strip was drawn into the picture, not captured.
  EXPECT_TRUE(Near(At(frame, 2), kWhite, 3));
  EXPECT_TRUE(Near(At(frame, 6), kGreen, 3));
  EXPECT_TRUE(Near(At(frame, 10), kRed, 3));
}

TEST_F(DocumentFrames, ParallaxByDepth) {
  struct Case {
    std::uint32_t depth;
    float column;  // where the strip (image columns 4 to 6) appears with the camera 4 pixels to the right
  };
  for (const Case& c : {Case{100, 9}, Case{0, 9}, Case{50, 13}, Case{200, 7}}) {
    SlideSpec slide = RedSlide({FakeSpec{.color = 0xFF00FF00, .rect = {4, 0, 2, 12}, .depth = c.depth}});
    // A path camera resting on (4, 6) with a view of the whole image: the picture moves 4 pixels right.
    slide.camera = CameraSpec{.mode = 2, .viewWidth = 16, .viewHeight = 12, .points = {{4, 6, 1, 100}}};
    Load(Project({slide}, Images()));
    const CapturedImage frame = Frame(1.0f);
    EXPECT_TRUE(Near(At(frame, c.column), kGreen, 3)) << c.depth;
    for (float other : {7.0f, 9.0f, 13.0f}) {
      if (other != c.column) {
        EXPECT_TRUE(Near(At(frame, other), kRed, 3)) << c.depth << " at " << other;
      }
    }
    EXPECT_TRUE(Near(At(frame, 2), kBlack, 3)) << c.depth;  // left of the moved picture
    show_.reset();
    DestroyCurrentDocStore();
  }
}

TEST_F(DocumentFrames, WithoutPrePassTargetsTheFrameStaysOnTheBackBuffer) {
  PlayerDeviceValues().backBufferWidth = 0;  // no size: no target can be made
  Load(Project({RedSlide({kReader, kGreenStrip})}, Images()));
  const CapturedImage frame = Frame(1.0f);
  PlayerDeviceValues().backBufferWidth = kWidth;
  // The strip is drawn directly; the reader draws the background image it reads instead.
  EXPECT_TRUE(Near(At(frame, 2), kGreen, 3));
  EXPECT_TRUE(Near(At(frame, 10), kRed, 3));
  EXPECT_FALSE(show_->CurrentSlide()->Renderer()->InPrePass());
}

TEST_F(DocumentFrames, PrePassLeftOpenIsClosed) {
  // Asks for two steps but takes one: the picture in the targets is still brought to the back buffer.
  Load(Project({RedSlide({FakeSpec{.steps = 2, .rect = {4, 0, 0, 0}}, kGreenStrip})}, Images()));
  const CapturedImage frame = Frame(1.0f);
  EXPECT_TRUE(Near(At(frame, 6), kGreen, 3));
  EXPECT_TRUE(Near(At(frame, 10), kRed, 3));
  EXPECT_FALSE(show_->CurrentSlide()->Renderer()->InPrePass());
}

// A special renderer that takes the last pre-pass step itself, in its final pass.
class FinalPassRenderer : public DS_2D_Light {
 public:
  bool NeedsPrePass() override { return true; }
  void RenderFinal(const RenderPass* pass) override {
    std::int32_t count = 1;
    AdvancePrePass(&count, true);
    IDirect3DDevice9* device = GetPlayerDevice();
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, 4.0f, 0.0f, 0.0f);
    SetContextTransforms();
    RenderContext::Current()->SetWorldTransform(shift);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    background.Draw(sourceTexture);
    DS_2D_Light::RenderFinal(pass);
  }
};

TEST_F(DocumentFrames, RendererTakesTheLastStepInItsFinalPass) {
  Load(Project({RedSlide({kGreenStrip})}, Images()));
  DS_SlideContainer* slide = show_->slides[0].get();
  auto* renderer = new FinalPassRenderer();
  renderer->image = DS_ImageFileLink(u"red.png", 1);
  slide->renderer = DS_SafePtr<DS_2D_Light>(renderer);
  slide->Prepare();
  slide->SetMode(1);
  const CapturedImage frame = Frame(1.0f);
  // The objects' picture stayed in the targets until the renderer's own step.
  EXPECT_TRUE(Near(At(frame, 2), kWhite, 3));
  EXPECT_TRUE(Near(At(frame, 6), kGreen, 3));
  EXPECT_TRUE(Near(At(frame, 10), kRed, 3));
  EXPECT_FALSE(renderer->InPrePass());
}

TEST_F(DocumentFrames, DeviceLossAndResetInAComposedShow) {
  Load(Project({RedSlide({kReader, kGreenStrip})}, Images()));
  Frame(1.0f);
  for (int round = 0; round < 2; ++round) {
    show_->OnLostDevice();
    auto* object = static_cast<FakeObject*>(show_->CurrentSlide()->items[0].get());
    EXPECT_EQ(object->desc->lost, round + 1);
    ASSERT_EQ(device_->Reset(&params_), D3D_OK) << "a default-pool object was kept over the loss";
    show_->OnResetDevice();
    const CapturedImage frame = Frame(2.0f + static_cast<float>(round));
    EXPECT_TRUE(Near(At(frame, 2), kWhite, 3));
    EXPECT_TRUE(Near(At(frame, 6), kGreen, 3));
    EXPECT_TRUE(Near(At(frame, 10), kRed, 3));
  }
}

}  // namespace
}  // namespace document_test
