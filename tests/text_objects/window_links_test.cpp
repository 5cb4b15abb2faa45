// Text links (a static text and a text sprite) through the player's window procedure: the cursor message
// over a link leaves the hand cursor, and a click moves the show to the link's slide.
#include <gtest/gtest.h>

#include "player/app/player_app.h"
#include "platform/win/windows.h"
#include "tests/text_objects/text_fixture.h"
#include "tools/text_sprite_writer.h"

namespace text_test {
namespace {

class WindowLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterPlayerWindowClass(GetModuleHandleW(nullptr)));
    window_ = CreateWindowExW(0, kPlayerWindowClass, u"links", WS_SYSMENU, 10, 10, 200, 100, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    savedContext_ = RenderContext::Current();
    D3DXMatrixIdentity(&context_.inverseView);
    RenderContext::SetCurrent(&context_);
    savedCursor_ = GetCursor();
    savedCanvas_ = GetDocCanvas();
  }
  void TearDown() override {
    ThePlayerApp().SetDocument(nullptr);
    GetDocCanvas() = savedCanvas_;
    RenderContext::SetCurrent(savedContext_);
    SetCursor(savedCursor_);
    if (IsWindow(window_)) DestroyWindow(window_);
    for (MSG msg{}; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) {
    }
  }

  // Slide 0 holds the link's runtime object; the cursor over it shows the hand and a click shows slide 1.
  void HoverAndClick(DS_ABObj_Constructor* link) {
    auto* show = new DS_SlideShow_Light();
    for (int i = 0; i < 2; ++i) {
      auto* slide = new DS_SlideContainer();
      slide->showTime.value = 10.0f;
      slide->renderer = DS_SafePtr<DS_2D_Light>(new DS_2D_Light());
      show->slides.emplace_back(slide);
    }
    show->slides[0]->items.emplace_back(link->CreateRenderObject());
    show->current = show->slides[0];
    ThePlayerApp().SetDocument(show);

    SetCursorPos(60, 50);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(SendMessageW(window_, WM_SETCURSOR, reinterpret_cast<WPARAM>(window_), HTCLIENT), 0);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(show->current.get(), show->slides[1].get());
  }

  HWND window_ = nullptr;
  RenderContext context_;

 private:
  RenderContext* savedContext_ = nullptr;
  HCURSOR savedCursor_ = nullptr;
  DocCanvas savedCanvas_;
};

TEST_F(WindowLinks, HoverShowsTheHandAndAClickChangesTheSlide) {
  // A link to slide 1 over the whole client area (client points are canvas points here).
  StaticTextSpec desc;
  desc.kind = StaticTextKind::kLink;
  desc.left = 0, desc.top = 0, desc.right = 1000, desc.bottom = 1000;
  desc.targetSlide = 1;
  std::unique_ptr<DS_TextLink> link = ReadText<DS_TextLink>(StaticTextBytes(desc));
  ASSERT_NE(link, nullptr);
  HoverAndClick(link.get());
}

TEST_F(WindowLinks, TextSpriteLinkShowsTheHandAndChangesTheSlide) {
  // The same through a text sprite's runtime object, on a canvas whose pixels are client pixels.
  DocCanvas& canvas = GetDocCanvas();
  canvas.width = 1000, canvas.height = 1000;
  canvas.scaleX = canvas.scaleY = 1.0f;
  canvas.quad.SetRect(0.0f, 0.0f, 1000.0f, 1000.0f);
  TextSpriteSpec desc;
  desc.kind = TextSpriteKind::kLink;
  desc.sprite.centre[0] = 500, desc.sprite.centre[1] = 500;
  desc.sprite.areaWidth = desc.sprite.areaHeight = 1000;
  desc.targetSlide = 1;
  std::unique_ptr<DS_TextLinkConstructor> link = ReadText<DS_TextLinkConstructor>(TextSpriteBytes(desc));
  ASSERT_NE(link, nullptr);
  HoverAndClick(link.get());
}

}  // namespace
}  // namespace text_test
