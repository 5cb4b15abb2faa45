// Text links: the hand cursor over a shown link, a click moving the show to the link's slide, the points on
// the edge, hidden links and targets past the last slide; every object under the point is asked.
#include "object_model/timing/svi_timing.h"
#include "platform/win/windows.h"
#include "tests/text_objects/text_fixture.h"

namespace text_test {
namespace {

DS_SafePtr<DS_SlideContainer> Slide() {
  auto* slide = new DS_SlideContainer();
  slide->fadeIn.value = 1.0f;
  slide->showTime.value = 10.0f;
  slide->fadeOut.value = 1.0f;
  slide->renderer = DS_SafePtr<DS_2D_Light>(new DS_2D_Light());
  return DS_SafePtr<DS_SlideContainer>(slide);
}

int CurrentIndex(const DS_SlideShow_Light& show) {
  for (std::size_t i = 0; i < show.slides.size(); ++i)
    if (show.current && show.slides[i].get() == show.current.get()) return static_cast<int>(i);
  return -1;
}

// A show of three slides on slide 0, an identity view (client points are canvas points) and the cursor,
// all restored afterwards.
class TextLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedContext_ = RenderContext::Current();
    D3DXMatrixIdentity(&context_.inverseView);
    RenderContext::SetCurrent(&context_);
    savedCursor_ = GetCursor();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    show_.slides = {Slide(), Slide(), Slide()};
    show_.Update(0.5f);
    SetActiveSlideShow(&show_);
  }
  void TearDown() override {
    SetActiveSlideShow(nullptr);
    SetCursor(savedCursor_);
    RenderContext::SetCurrent(savedContext_);
  }

  static std::unique_ptr<DS_TextLink> Link(std::uint32_t target, float left = 100, float top = 50, float right = 300,
                                           float bottom = 90) {
    StaticTextSpec spec;
    spec.kind = StaticTextKind::kLink;
    spec.targetSlide = target;
    spec.left = left, spec.top = top, spec.right = right, spec.bottom = bottom;
    return ReadText<DS_TextLink>(StaticTextBytes(spec));
  }
  static bool HandShown() { return GetCursor() == LoadCursorW(nullptr, IDC_HAND); }

  DS_SlideShow_Light show_;
  RenderContext context_;

 private:
  RenderContext* savedContext_ = nullptr;
  HCURSOR savedCursor_ = nullptr;
};

TEST_F(TextLinkTest, HoverAndClickInsideTheQuadEdgesIncluded) {
  struct Case {
    int x, y;
    bool on;
  };
  const Case cases[] = {{200, 70, true}, {100, 50, true}, {300, 90, true}, {99, 70, false}, {200, 91, false}};
  for (const Case& c : cases) {
    std::unique_ptr<DS_TextLink> link = Link(2);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(link->OnHover(c.x, c.y), c.on ? 1 : 0) << c.x << "," << c.y;
    EXPECT_EQ(HandShown(), c.on);
    show_.GoToSlide(0);
    link->OnClick(c.x, c.y);
    EXPECT_EQ(CurrentIndex(show_), c.on ? 2 : 0) << c.x << "," << c.y;
  }
}

TEST_F(TextLinkTest, HiddenLinkIsInert) {
  std::unique_ptr<DS_TextLink> link = Link(1);
  link->timing.current = DS_SafePtr<SVI_Timing>(new SVI_Timing());
  link->CurrentTimeLine()->state = kStateHidden;
  EXPECT_EQ(link->OnHover(200, 70), 0);
  EXPECT_FALSE(HandShown());
  link->OnClick(200, 70);
  EXPECT_EQ(CurrentIndex(show_), 0);
}

TEST_F(TextLinkTest, TargetAtOrAboveTheSlideCountDoesNothing) {
  for (std::uint32_t target : {3u, 4u, 0x80000000u}) {
    std::unique_ptr<DS_TextLink> link = Link(target);
    link->OnClick(200, 70);
    EXPECT_EQ(CurrentIndex(show_), 0) << target;
  }
}

TEST_F(TextLinkTest, OverlappingLinksAreAllAskedLastToFirst) {
  // The window procedure's walk: every object answers, and a click does not stop at the first link.
  std::vector<std::unique_ptr<DS_TextLink>> links;
  links.push_back(Link(1));
  links.push_back(Link(2, 150, 60, 250, 80));
  links.push_back(Link(1, 400, 400, 500, 500));
  std::int32_t sum = 0;
  for (auto it = links.rbegin(); it != links.rend(); ++it) sum += (*it)->OnHover(200, 70);
  EXPECT_EQ(sum, 2);
  for (auto it = links.rbegin(); it != links.rend(); ++it) (*it)->OnClick(200, 70);
  EXPECT_EQ(CurrentIndex(show_), 1);  // the last asked, the first in the list, wins
}

TEST_F(TextLinkTest, ViewMappingCarriesClientPointsToTheCanvas) {
  // A view that shows the canvas at half size: client (100, 35) is canvas (200, 70).
  D3DXMatrixScaling(&context_.inverseView, 2.0f, 2.0f, 1.0f);
  std::unique_ptr<DS_TextLink> link = Link(1);
  EXPECT_EQ(link->OnHover(100, 35), 1);
  EXPECT_EQ(link->OnHover(200, 70), 0);
}

}  // namespace
}  // namespace text_test
