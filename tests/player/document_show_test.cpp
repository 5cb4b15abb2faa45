// Slide-show timing: slide changes, the transition quad's opacity, hold mode, GoToSlide, the renderer's
// state stack, and shows with missing slides, observed through the show without a device; the renderer's
// quad draws with nothing to draw, on a headless device.
#include "tests/player/document_fixture.h"

namespace document_test {
namespace {

DS_SafePtr<DS_SlideContainer> MakeSlide(float fadeIn, float showTime, float fadeOut, int mode = 0) {
  auto* slide = new DS_SlideContainer();
  slide->fadeIn.value = fadeIn;
  slide->showTime.value = showTime;
  slide->fadeOut.value = fadeOut;
  slide->mode.value = mode;
  slide->renderer = DS_SafePtr<DS_2D_Light>(new DS_2D_Light());
  return DS_SafePtr<DS_SlideContainer>(slide);
}

// An object in a slide's items, so that the ticks it receives can be read.
FakeObject* AddObject(DS_SlideContainer& slide) {
  auto* object = new FakeObject(new FakeDescription());
  slide.items.emplace_back(object);
  return object;
}

int CurrentIndex(const DS_SlideShow_Light& show) {
  for (std::size_t i = 0; i < show.slides.size(); ++i)
    if (show.slides[i].get() == show.current.get() && show.current) return static_cast<int>(i);
  return -1;
}

TEST(SlideShow, TwoSlideFadeTimeline) {
  DS_SlideShow_Light show;
  show.slides = {MakeSlide(1, 10, 1), MakeSlide(1, 10, 1)};
  struct Step {
    float t;
    int slide;
    float opacity;
  };
  // The first slide starts at 100 already faded in (its start is 99); it fades out from 110 and the
  // second slide starts with the first update after 111.
  const Step steps[] = {
      {100.0f, 0, 0.0f},  {105.0f, 0, 0.0f},   {110.0f, 0, 0.0f},  {110.5f, 0, 0.5f},
      {111.0f, 0, 1.0f},  {111.25f, 1, 1.0f},  {111.75f, 1, 0.5f}, {112.25f, 1, 0.0f},
      {122.75f, 1, 0.5f}, {123.5f, 0, 1.0f},   {124.5f, 0, 0.0f},
  };
  for (const Step& s : steps) {
    show.Update(s.t);
    EXPECT_EQ(CurrentIndex(show), s.slide) << "t=" << s.t;
    EXPECT_NEAR(show.TransitionOpacity(), s.opacity, 1e-4) << "t=" << s.t;
  }
}

TEST(SlideShow, FirstSlideStartsFadedInAndObjectsSeeItsFadeIn) {
  DS_SlideShow_Light show;
  show.slides = {MakeSlide(1.5f, 10, 1), MakeSlide(1, 10, 1)};
  FakeObject* object = AddObject(*show.slides[0]);
  show.Update(40.0f);
  EXPECT_FLOAT_EQ(show.slideStart, 38.5f);
  EXPECT_EQ(show.nextIndex, 1);
  ASSERT_EQ(object->updates.size(), 1u);
  EXPECT_FLOAT_EQ(object->updates[0], 1.5f);
  EXPECT_EQ(object->desc->resets, 1);  // restarted with the slide
}

TEST(SlideShow, SingleSlideHoldAndZeroDurations) {
  {
    DS_SlideShow_Light show;
    show.slides = {MakeSlide(1, 1, 1)};
    for (float t : {0.0f, 0.5f, 3.5f, 100.0f}) {
      show.Update(t);
      EXPECT_EQ(CurrentIndex(show), 0);
      EXPECT_EQ(show.TransitionOpacity(), 0.0f) << t;
    }
  }
  {
    DS_SlideShow_Light show;
    show.slides = {MakeSlide(1, 1, 1, DS_SlideContainer::kHold), MakeSlide(1, 1, 1)};
    for (float t : {0.0f, 2.5f, 50.0f}) {
      show.Update(t);
      EXPECT_EQ(CurrentIndex(show), 0);
      EXPECT_EQ(show.TransitionOpacity(), 0.0f) << t;
    }
    show.GoToSlide(1);  // only GoToSlide leaves a held slide
    show.Update(50.0f);
    EXPECT_EQ(CurrentIndex(show), 1);
    EXPECT_FLOAT_EQ(show.TransitionOpacity(), 1.0f);
  }
  {
    // Three zero durations: every update changes slides, and no opacity is a division by zero.
    DS_SlideShow_Light show;
    show.slides = {MakeSlide(0, 0, 0), MakeSlide(0, 0, 0), MakeSlide(0, 0, 0)};
    show.Update(1.0f);
    int expected = 0;
    for (float t : {1.1f, 1.2f, 1.3f, 1.4f}) {
      show.Update(t);
      expected = (expected + 1) % 3;
      EXPECT_EQ(CurrentIndex(show), expected);
      EXPECT_EQ(show.TransitionOpacity(), 0.0f);
    }
  }
}

TEST(SlideShow, GoToSlideBounds) {
  DS_SlideShow_Light show;
  show.slides = {MakeSlide(1, 10, 1), MakeSlide(1, 10, 1), DS_SafePtr<DS_SlideContainer>()};
  show.Update(5.0f);
  show.Update(7.0f);
  for (std::int32_t n : {3, 4, -1, 2}) {  // past the end, negative, an empty holder
    show.GoToSlide(n);
    EXPECT_EQ(CurrentIndex(show), 0) << n;
    EXPECT_FLOAT_EQ(show.slideStart, 4.0f) << n;
  }
  show.GoToSlide(0);  // the current slide restarts and fades in again
  EXPECT_FLOAT_EQ(show.slideStart, 7.0f);
  show.Update(7.5f);
  EXPECT_FLOAT_EQ(show.TransitionOpacity(), 0.5f);
  show.GoToSlide(1);
  EXPECT_EQ(CurrentIndex(show), 1);
  EXPECT_EQ(show.nextIndex, 2);

  // The text links' entry point moves the application's document, and only when there is one.
  SetActiveSlideShow(nullptr);
  GoToSlide(0);
  SetActiveSlideShow(&show);
  GoToSlide(0);
  EXPECT_EQ(CurrentIndex(show), 0);
  SetActiveSlideShow(nullptr);
}

TEST(SlideShow, MissingSlidesAreSkipped) {
  {
    DS_SlideShow_Light show;  // no slides: nothing to start or draw
    show.Update(1.0f);
    show.Update(2.0f);
    EXPECT_EQ(show.CurrentSlide(), nullptr);
    show.Render(nullptr);
    show.GoToSlide(0);
  }
  {
    // Empty holders (unknown slide classes) are passed over; one real slide is a single slide.
    DS_SlideShow_Light show;
    show.slides = {DS_SafePtr<DS_SlideContainer>(), MakeSlide(0, 0, 0), DS_SafePtr<DS_SlideContainer>()};
    for (float t : {1.0f, 2.0f, 3.0f}) {
      show.Update(t);
      EXPECT_EQ(CurrentIndex(show), 1);
    }
  }
  {
    // A slide without renderer, and a slide with an empty item, still run.
    DS_SlideShow_Light show;
    show.slides = {MakeSlide(0, 1, 0), MakeSlide(0, 1, 0)};
    show.slides[0]->renderer = DS_SafePtr<DS_2D_Light>();
    show.slides[1]->items.emplace_back();
    for (float t : {1.0f, 2.5f, 4.0f}) show.Update(t);
    EXPECT_EQ(CurrentIndex(show), 0);
    show.Render(nullptr);
  }
}

TEST(SlideRenderer, StateStackRestoresAndIgnoresEmptyPops) {
  DS_2D_Light renderer;
  RenderContext context;
  RenderContext::SetCurrent(&context);
  renderer.destQuad.SetRect(0, 0, 640, 360);
  context.fitMode = 1;
  renderer.PopState();  // nothing pushed: nothing changes
  EXPECT_EQ(renderer.destQuad.Right(), 640.0f);
  EXPECT_EQ(renderer.keepDestSize, 0);

  renderer.PushState(128, 64, 2);
  EXPECT_EQ(renderer.destQuad.Right(), 128.0f);
  EXPECT_EQ(renderer.keepDestSize, 1);
  EXPECT_EQ(context.fitMode, 2);
  renderer.PushState(32, 16, 3);
  EXPECT_EQ(context.fitMode, 3);
  renderer.PopState();
  EXPECT_EQ(renderer.destQuad.Right(), 128.0f);
  EXPECT_EQ(context.fitMode, 2);
  EXPECT_EQ(renderer.keepDestSize, 1);
  renderer.PopState();
  EXPECT_EQ(renderer.destQuad.Right(), 640.0f);
  EXPECT_EQ(renderer.destQuad.Bottom(), 360.0f);
  EXPECT_EQ(context.fitMode, 1);
  EXPECT_EQ(renderer.keepDestSize, 0);
  renderer.PopState();
  EXPECT_EQ(renderer.StateDepth(), 0u);
  EXPECT_EQ(context.fitMode, 1);
  RenderContext::SetCurrent(nullptr);
}

class SlideRendererQuads : public render_test::RenderDeviceTest {};

// A missing quad, or one whose vertex buffer was never made, draws nothing and leaves every state the
// quad draws would set (and reset to other values) as it was.
TEST_F(SlideRendererQuads, FadeQuadNullChangesNothing) {
  DS_2D_Light renderer;
  ScreenQuad unbuilt;
  for (ScreenQuad* quad : {static_cast<ScreenQuad*>(nullptr), &unbuilt}) {
    Clear(0xFF204060);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device_->SetFVF(D3DFVF_XYZ);
    renderer.DrawFadeQuad(quad);
    renderer.DrawTexturedQuad(quad);
    const CapturedImage frame = Capture();
    for (UINT y = 0; y < frame.height; y += 7)
      for (UINT x = 0; x < frame.width; x += 7) ASSERT_EQ(frame.Pixel(x, y), 0xFF204060u) << x << "," << y;
    DWORD blend = TRUE, colorArg = 0, alphaOp = 0, fvf = 0;
    device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    device_->GetTextureStageState(0, D3DTSS_COLORARG1, &colorArg);
    device_->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
    device_->GetFVF(&fvf);
    EXPECT_EQ(blend, static_cast<DWORD>(FALSE));
    EXPECT_EQ(colorArg, static_cast<DWORD>(D3DTA_TEXTURE));
    EXPECT_EQ(alphaOp, static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(fvf, static_cast<DWORD>(D3DFVF_XYZ));
  }
}

}  // namespace
}  // namespace document_test
