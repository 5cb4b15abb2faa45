// Text links, on a static text and on a text sprite: the hand cursor over a shown link, a click moving the
// show to the link's slide, the points on the edge, hidden links and targets past the last slide; every
// object under the point is asked.
#include "object_model/timing/svi_timing.h"
#include "platform/win/windows.h"
#include "tests/text_objects/text_fixture.h"
#include "tools/text_sprite_writer.h"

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
    StaticTextSpec desc;
    desc.kind = StaticTextKind::kLink;
    desc.targetSlide = target;
    desc.left = left, desc.top = top, desc.right = right, desc.bottom = bottom;
    return ReadText<DS_TextLink>(StaticTextBytes(desc));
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

// A sprite link's area is tested on the canvas: the client point times the canvas scale, carried from the
// canvas quad onto the canvas pixels, then through the view object's mapping values.
class TextSpriteLinkTest : public TextLinkTest {
 protected:
  void SetUp() override {
    TextLinkTest::SetUp();
    savedCanvas_ = GetDocCanvas();
    context_.viewObject = std::make_unique<ViewObject>();
    Canvas(1.0f, 0.0f, 0.0f);
  }
  void TearDown() override {
    GetDocCanvas() = savedCanvas_;
    TextLinkTest::TearDown();
  }

  // An 800 x 450 canvas on a quad of its size at (left, top), client points scaled by `scale`.
  static void Canvas(float scale, float left, float top) {
    DocCanvas& canvas = GetDocCanvas();
    canvas.width = 800, canvas.height = 450;
    canvas.scaleX = canvas.scaleY = scale;
    canvas.quad.SetRect(left, top, 800.0f, 450.0f);
  }
  // A link to `target` around (200.5, 100), 7 x 20 pixels: half width 3, half height 10.
  static std::unique_ptr<DS_TextLinkConstructor> SpriteLink(std::uint32_t target) {
    TextSpriteSpec desc;
    desc.kind = TextSpriteKind::kLink;
    desc.targetSlide = target;
    desc.sprite.centre[0] = 200.5f, desc.sprite.centre[1] = 100.0f;
    desc.sprite.areaWidth = 7, desc.sprite.areaHeight = 20;
    return ReadText<DS_TextLinkConstructor>(TextSpriteBytes(desc));
  }

 private:
  DocCanvas savedCanvas_;
};

TEST_F(TextSpriteLinkTest, AreaAroundTheCentreEdgesIncludedHalfWidthTruncated) {
  struct Case {
    int x, y;
    bool on;
  };
  // x from 197.5 to 203.5 (a half width of 3.5 would take 197 in), y from 90 to 110.
  const Case cases[] = {{198, 100, true}, {203, 100, true}, {197, 100, false}, {204, 100, false},
                        {200, 90, true},  {200, 110, true}, {200, 89, false},  {200, 111, false}};
  for (const Case& c : cases) {
    std::unique_ptr<DS_TextLinkConstructor> link = SpriteLink(2);
    ASSERT_NE(link, nullptr);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(link->OnHover(c.x, c.y), c.on ? 1 : 0) << c.x << "," << c.y;
    EXPECT_EQ(HandShown(), c.on);
    show_.GoToSlide(0);
    link->OnClick(c.x, c.y);
    EXPECT_EQ(CurrentIndex(show_), c.on ? 2 : 0) << c.x << "," << c.y;
  }
}

TEST_F(TextSpriteLinkTest, CanvasAndViewMappingWithGOnXAndFOnY) {
  // Scale 2, the quad at (100, 50); a = b = 2, c = 4, d = 6, e = 2, f = 10, g = 20:
  // px = (2x - 100) x 2 / 2 - (4 / 2 + 20) = 2x - 122, py = (2y - 50) - (6 / 2 + 10) = 2y - 63.
  Canvas(2.0f, 100.0f, 50.0f);
  ViewObject& v = *context_.viewObject;
  v.invStretchX = v.invStretchY = 2.0f;
  v.stretchOffsetX = 4.0f, v.stretchOffsetY = 6.0f;
  v.zoom = 2.0f, v.panX = 10.0f, v.panY = 20.0f;
  std::unique_ptr<DS_TextLinkConstructor> link = SpriteLink(1);
  ASSERT_NE(link, nullptr);
  const std::pair<int, int> inside[] = {{160, 80}, {162, 80}, {161, 77}, {161, 86}};
  const std::pair<int, int> outside[] = {{159, 80}, {163, 80}, {161, 76}, {161, 87}};
  for (const auto& [x, y] : inside) EXPECT_TRUE(link->ContainsPoint(static_cast<float>(x), static_cast<float>(y))) << x << "," << y;
  for (const auto& [x, y] : outside) EXPECT_FALSE(link->ContainsPoint(static_cast<float>(x), static_cast<float>(y))) << x << "," << y;
}

TEST_F(TextSpriteLinkTest, HiddenLinkAndTargetsPastTheLastSlideDoNothing) {
  std::unique_ptr<DS_TextLinkConstructor> hidden = SpriteLink(1);
  hidden->timing.current = DS_SafePtr<SVI_Timing>(new SVI_Timing());
  hidden->CurrentTimeLine()->state = kStateHidden;
  EXPECT_EQ(hidden->OnHover(200, 100), 0);
  EXPECT_FALSE(HandShown());
  hidden->OnClick(200, 100);
  EXPECT_EQ(CurrentIndex(show_), 0);
  for (std::uint32_t target : {3u, 0xFFFFFFFFu}) {
    std::unique_ptr<DS_TextLinkConstructor> link = SpriteLink(target);
    EXPECT_EQ(link->OnHover(200, 100), 1);
    link->OnClick(200, 100);
    EXPECT_EQ(CurrentIndex(show_), 0) << target;
  }
}

TEST_F(TextSpriteLinkTest, SpriteAndStaticLinksOverlappingAreBothAsked) {
  std::unique_ptr<DS_TextLinkConstructor> sprite = SpriteLink(2);
  std::unique_ptr<DS_TextLink> quad = Link(1, 150, 50, 250, 150);
  const std::vector<DS_ABObj_Constructor*> list = {quad.get(), sprite.get()};
  std::int32_t sum = 0;
  for (auto it = list.rbegin(); it != list.rend(); ++it) sum += (*it)->OnHover(200, 100);
  EXPECT_EQ(sum, 2);
  for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)->OnClick(200, 100);
  EXPECT_EQ(CurrentIndex(show_), 1);  // the static link, asked last, wins
}

}  // namespace
}  // namespace text_test
