// Texts drawn by the player: render_frames plays projects written here and the frames are checked by pixel.
// The slides are 320 x 180 image pixels drawn at that size, so canvas and frame pixels coincide. Text images
// are blocks: white on the left half of the image, clear on the right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/app_fixture.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/rendered_frames.h"
#include "tools/project_writer.h"
#include "tools/text_object_writer.h"
#include "tools/text_sprite_writer.h"

namespace {

using Picture = fixtures::RgbImage;

constexpr int kWidth = 320, kHeight = 180;
constexpr std::int64_t kTextId = 100, kBackId = 101;

// A 64 x 32 image, white where x < 32, clear elsewhere.
std::vector<std::uint8_t> HalfBlock() {
  std::vector<std::uint8_t> rgba(64 * 32 * 4, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      for (int c = 0; c < 4; ++c) rgba[(y * 64 + x) * 4 + c] = 255;
  return fixtures::Png(rgba, 64, 32);
}

ProjectSpec TextProject(const std::vector<std::vector<std::uint8_t>>& blocks) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.bmp";
  slide.imageBytes = app_test::SolidBmp(kWidth, kHeight, 60, 60, 60);
  slide.mode = 1;
  slide.descriptions = blocks;
  project.slides.push_back(std::move(slide));
  project.images.push_back({u"text.png", kTextId, HalfBlock()});
  project.images.push_back({u"back.bmp", kBackId, app_test::SolidBmp(16, 16, 255, 0, 0)});
  return project;
}

std::vector<Picture> Render(const std::string& name, const ProjectSpec& project, const std::vector<double>& at) {
  return app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "texts_" + name, ProjectBytes(project), at);
}

bool IsWhite(const Picture& p, int x, int y) { return p.Red(x, y) > 230 && p.Green(x, y) > 230 && p.Blue(x, y) > 230; }
bool IsRed(const Picture& p, int x, int y) { return p.Red(x, y) > 200 && p.Green(x, y) < 40 && p.Blue(x, y) < 40; }
bool IsBlue(const Picture& p, int x, int y) { return p.Blue(x, y) > 200 && p.Red(x, y) < 40 && p.Green(x, y) < 40; }
bool IsGround(const Picture& p, int x, int y) {
  return std::abs(p.Red(x, y) - 60) < 8 && std::abs(p.Green(x, y) - 60) < 8 && std::abs(p.Blue(x, y) - 60) < 8;
}

// A flat text over the area 40..200 x 40..100: its text image's ink is x 40..72, y 40..72 (one texel a
// pixel, aligned to the start), the background red over the whole area.
FlatTextSpec Flat() {
  FlatTextSpec s;
  s.left = 40, s.top = 40, s.right = 200, s.bottom = 100;
  s.images = {{u"text.png", kTextId}, {u"text.png", kTextId}, {u"back.bmp", kBackId}};
  s.style.horizontal = 0, s.style.vertical = 0;
  s.style.colour = 0xFFFFFF;
  s.timing.random = true;
  s.timing.hidden = 10.0f, s.timing.fadeIn = 2.0f, s.timing.shown = 20.0f, s.timing.fadeOut = 0.5f;
  return s;
}

}  // namespace

TEST(TextFrames, FlatTextEntersFromTheSideWithItsShadow) {
  FlatTextSpec s = Flat();
  s.fadeIn = 2;
  s.shadowMode = 1, s.shadowColour = 0xFF0000, s.shadowDistance = 6, s.shadowAngle = 315;
  const std::vector<Picture> frames = Render("flat_side", TextProject({FlatTextBytes(s)}), {1.0, 3.0});
  const Picture& entering = frames.at(0);
  const Picture& shown = frames.at(1);
  // Half way in, the block is shifted left by half the image: its right edge at x 40, cut by the area.
  EXPECT_TRUE(IsRed(entering, 60, 50));
  EXPECT_TRUE(IsWhite(shown, 60, 50));
  // The shadow lies 6 pixels down and right of the block, under its edge; the background elsewhere.
  EXPECT_TRUE(IsBlue(shown, 75, 75));
  EXPECT_TRUE(IsRed(shown, 150, 90));
  EXPECT_TRUE(IsGround(shown, 20, 20));
  EXPECT_TRUE(IsGround(shown, 250, 150));
}

TEST(FlatTextLayout, AlignmentsPlaceTheImageInTheArea) {
  // Three 160 x 60 areas, aligned 0, 1 and 2 both ways; the 64 x 32 image lands at the start, in the middle
  // and at the end of its area, one texel a pixel: its ink is the left 32 x 32 of it.
  struct Case {
    int align;
    float left, top;  // the area's
    int inkX, inkY;   // the ink's top-left corner on the canvas
  };
  const Case cases[] = {{0, 0, 0, 0, 0}, {1, 160, 60, 208, 74}, {2, 0, 120, 96, 148}};
  std::vector<std::vector<std::uint8_t>> blocks;
  for (const Case& c : cases) {
    FlatTextSpec s = Flat();
    s.left = c.left, s.top = c.top, s.right = c.left + 160, s.bottom = c.top + 60;
    s.style.horizontal = c.align, s.style.vertical = c.align;
    s.timing.random = false;
    blocks.push_back(FlatTextBytes(s));
  }
  const Picture p = Render("flat_aligned", TextProject(blocks), {1.0}).at(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    const int x = c.inkX, y = c.inkY;
    // The ink's corners and middle, and the area's background just beyond each side of it.
    for (const auto& [dx, dy] : {std::pair{1, 1}, {30, 1}, {1, 30}, {30, 30}, {16, 16}})
      EXPECT_TRUE(IsWhite(p, x + dx, y + dy)) << dx << " " << dy;
    const auto red = [&](int px, int py) {
      if (px < c.left || px >= c.left + 160 || py < c.top || py >= c.top + 60) return;  // outside the area
      EXPECT_TRUE(IsRed(p, px, py)) << px << " " << py;
    };
    red(x - 2, y + 16), red(x + 34, y + 16), red(x + 16, y - 2), red(x + 16, y + 34);
  }
  EXPECT_TRUE(IsGround(p, 300, 20));  // no area there
}

TEST(TextFrames, HiddenFlatTextStillShowsItsBackground) {
  FlatTextSpec s = Flat();
  s.timing.fadeIn = 0.2f, s.timing.shown = 1.0f, s.timing.fadeOut = 0.2f;
  s.fadeIn = 1, s.fadeOut = 1;
  const std::vector<Picture> frames = Render("flat_hidden", TextProject({FlatTextBytes(s)}), {0.8, 2.5});
  EXPECT_TRUE(IsWhite(frames.at(0), 60, 50));
  EXPECT_TRUE(IsRed(frames.at(1), 60, 50));
  EXPECT_TRUE(IsRed(frames.at(1), 150, 90));
}

TEST(TextFrames, StaticTextDrawsBackgroundTextAndShadow) {
  StaticTextSpec s;
  s.left = 40, s.top = 40, s.right = 168, s.bottom = 104;  // the 64 x 32 image at twice its size
  s.text = {u"text.png", kTextId};
  s.background = {u"back.bmp", kBackId};
  StaticTextSpec shadowed = s;
  shadowed.left = 180, shadowed.right = 308;
  shadowed.shadowMode = 1, shadowed.shadowColour = 0xFF0000, shadowed.shadowDistance = 4, shadowed.shadowAngle = 315;
  const Picture p =
      Render("static", TextProject({StaticTextBytes(s), StaticTextBytes(shadowed)}), {1.0}).at(0);
  // Without a shadow: the text once over the background.
  EXPECT_TRUE(IsWhite(p, 60, 60));
  EXPECT_TRUE(IsRed(p, 140, 60));
  // With one: the shadow just right of the block's edge (the image's 4 pixels are 8 on screen).
  EXPECT_TRUE(IsWhite(p, 200, 60));
  EXPECT_TRUE(IsBlue(p, 248, 80));
  EXPECT_TRUE(IsRed(p, 290, 60));
}

TEST(TextFrames, ExtrudedLettersAreLit) {
  ExtrudedTextSpec s;
  s.x = 160, s.y = 90;
  s.style.height = 40;
  s.style.colour = 0x0000FF;  // red
  s.ambient = 0;
  s.letters = {{0.0f, 0.0f, 1.0f, 1.0f}, {1.5f, 0.0f, 2.5f, 1.0f}};
  ExtrudedTextSpec dark = s;
  dark.y = 150;
  dark.elevation = 0, dark.azimuth = 0;  // the light along x: the fronts get none, only the ambient 0
  const Picture p =
      Render("extruded", TextProject({ExtrudedTextBytes(s), ExtrudedTextBytes(dark)}), {0.5}).at(0);
  // The text spans 2.5 x 1 em of 40 pixels, centred at (160, 90): letters at x 110..150 and 170..210.
  EXPECT_TRUE(IsRed(p, 130, 90));
  EXPECT_TRUE(IsRed(p, 190, 90));
  EXPECT_TRUE(IsGround(p, 160, 90));
  EXPECT_LT(p.Red(130, 150), 40);
  EXPECT_TRUE(IsGround(p, 60, 90));
}

TEST(TextFrames, TextSpritesShowTheirGuidImage) {
  const GUID image{0x74657374u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  const auto sprite = [&](TextSpriteKind kind, float x, float y, std::uint32_t w, std::uint32_t h) {
    TextSpriteSpec s;
    s.kind = kind;
    s.image = image;
    s.sprite.centre[0] = x, s.sprite.centre[1] = y;
    s.sprite.areaWidth = w, s.sprite.areaHeight = h;
    s.sprite.colour = 0xFFFFFF;
    return s;
  };
  // A still text at twice the image's size, tinted red: its ink at x 16..80, y 28..92.
  TextSpriteSpec still = sprite(TextSpriteKind::kStatic, 80, 60, 128, 64);
  still.sprite.colour = 0x0000FF;
  // A scrolling text of the image's own size over twice its width: the ink at x 176..208 and 240..272.
  TextSpriteSpec repeated = sprite(TextSpriteKind::kScrolling, 240, 60, 128, 32);
  repeated.imageWidth = 64, repeated.imageHeight = 32;
  // Stored without an image size: the whole image once across the area, the ink at x 176..240.
  TextSpriteSpec unsized = repeated;
  unsized.sprite.centre[1] = 140;
  unsized.scrollVersion = 1;
  // Stored before the image reference: its own new GUID names no image, and nothing is drawn.
  TextSpriteSpec unnamed = sprite(TextSpriteKind::kStatic, 80, 140, 128, 32);
  unnamed.staticVersion = 2;
  ProjectSpec project = TextProject({TextSpriteBytes(still), TextSpriteBytes(repeated), TextSpriteBytes(unsized),
                                     TextSpriteBytes(unnamed)});
  project.guidImages.push_back(GuidImageSpec{image, u"", 1, HalfBlock()});
  const Picture p = Render("sprites", project, {1.0}).at(0);
  EXPECT_TRUE(IsRed(p, 40, 60));
  EXPECT_TRUE(IsGround(p, 110, 60));
  EXPECT_TRUE(IsGround(p, 40, 20));
  EXPECT_TRUE(IsWhite(p, 190, 60));
  EXPECT_TRUE(IsGround(p, 224, 60));
  EXPECT_TRUE(IsWhite(p, 256, 60));
  EXPECT_TRUE(IsGround(p, 290, 60));
  EXPECT_TRUE(IsWhite(p, 190, 140));
  EXPECT_TRUE(IsWhite(p, 230, 140));
  EXPECT_TRUE(IsGround(p, 260, 140));
  EXPECT_TRUE(IsGround(p, 40, 140));
}
