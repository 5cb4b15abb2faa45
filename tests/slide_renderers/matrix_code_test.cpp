// The matrix code background's grid, rain and glyph colours.
#include <gtest/gtest.h>

#include "slide_renderers/slide_renderers.h"
#include "tests/slide_renderers/canvas_scope.h"

namespace {

using namespace glyph_cell;
using slide_test::CanvasScope;
using slide_test::SeededRandom;

// A renderer whose rain and meshes are laid out for a canvas (no device: the meshes stay without buffers).
struct Laid {
  Laid(UINT w, UINT h, std::uint32_t cell) : canvas(w, h) {
    code.random = SeededRandom(1);
    code.cellSize.value = cell;
    code.ApplySettings();
    code.RebuildRain();
    code.RebuildMeshes();
  }
  CanvasScope canvas;
  DS_MatrixCodeLight code;
};

TEST(MatrixCode, GridAndMeshesFollowTheCanvas) {
  struct Case {
    UINT w, h;
    std::uint32_t cell;
    std::int32_t columns, rows;
    std::int64_t quads;
    std::size_t meshes;
  };
  const Case cases[] = {
      {1280, 720, 16, 81, 46, 3726, 1},
      {126, 128, 1, 127, 129, 16383, 1},  // exactly one full mesh
      {127, 127, 1, 128, 128, 16384, 2},  // one quad more: a second mesh
      {640, 360, 0, 641, 361, 231401, 15},  // a cell of 0 counts as 1
  };
  for (const Case& c : cases) {
    Laid laid(c.w, c.h, c.cell);
    EXPECT_EQ(laid.code.rain->columns, c.columns) << c.w;
    EXPECT_EQ(laid.code.rain->rows, c.rows) << c.w;
    EXPECT_EQ(laid.code.capacity, c.quads) << c.w;
    EXPECT_EQ(laid.code.meshes.size(), c.meshes) << c.w;
  }
}

TEST(MatrixCode, CellSizeIsRaisedUntilSixteenMeshesHoldTheGrid) {
  Laid laid(4000, 3000, 1);
  EXPECT_LE(laid.code.capacity, GlyphRain::kMaxCells);
  EXPECT_LE(laid.code.meshes.size(), 16u);
  EXPECT_EQ(GlyphRain::FitCellSize(8, 1920, 1080), 8) << "a grid that fits keeps its cell";
}

TEST(MatrixCode, SettingsAreClamped) {
  struct Case {
    std::uint32_t speed;
    int chance;
  };
  for (const Case& c : {Case{0, 85}, Case{20, 25}, Case{150, 1}}) {
    DS_MatrixCodeLight code;
    code.speed.value = c.speed;
    code.ApplySettings();
    EXPECT_EQ(GlyphRain::DropChance(code.settings.speed), c.chance) << c.speed;
  }
  EXPECT_EQ(DS_MatrixCodeLight::GlyphCountFor(16, 256, 5), 18);
  EXPECT_EQ(DS_MatrixCodeLight::GlyphCountFor(0, 0, 5), 5) << "an image without width keeps the count";
  EXPECT_EQ(DS_MatrixCodeLight::GlyphCountFor(1, 4000, 5), 255) << "a cell word holds 8 bits of glyph";
  GlyphRainSettings settings;
  settings.glyphCount = 0;
  EXPECT_EQ(GlyphRain(settings, 100, 100, SeededRandom(1)).glyphCount, 1);
}

TEST(MatrixCode, DropModesChooseScrollingAndFallingRuns) {
  struct Case {
    std::int32_t mode;
    bool scroll, drops;
  };
  for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{2, true, true}, Case{-3, true, true}}) {
    GlyphRainSettings settings;
    settings.dropMode = c.mode;
    settings.speed = 100;  // a run may start every step
    GlyphRain rain(settings, 320, 320, SeededRandom(3));
    EXPECT_EQ(rain.scrollAllowed, c.scroll);
    EXPECT_EQ(rain.dropsAllowed, c.drops);
    bool sawScroll = false, sawDrop = false;
    for (int step = 0; step < 200; ++step) {
      for (GlyphDrop& d : rain.drops) d.remaining = 0;
      rain.SpawnDrops();
      for (const GlyphDrop& d : rain.drops) (d.row < 0 ? sawScroll : sawDrop) = true;
    }
    EXPECT_EQ(sawScroll, c.scroll) << c.mode;
    EXPECT_EQ(sawDrop, c.drops) << c.mode;
  }
}

TEST(MatrixCode, AFullGridPlacesBlanks) {
  GlyphRainSettings settings;
  settings.glyphCount = 5;
  GlyphRain rain(settings, 32, 32, SeededRandom(5));
  for (GlyphDrop& d : rain.drops) d = GlyphDrop{10, 0, 0};
  const std::int64_t capacity = static_cast<std::int64_t>(rain.columns) * rain.rows;
  rain.StepColumns(static_cast<std::int32_t>(capacity), capacity);
  for (std::int32_t c = 0; c < rain.columns; ++c) EXPECT_EQ(Glyph(rain.Cell(c, 0)), 0u);
  rain.StepColumns(0, capacity);
  int placed = 0;
  for (std::int32_t c = 0; c < rain.columns; ++c) placed += Glyph(rain.Cell(c, 1)) != 0 ? 1 : 0;
  EXPECT_GT(placed, 0) << "below the capacity the drops place glyphs again";
}

TEST(MatrixCode, CellWordsFadeScrollAndVanish) {
  GlyphRainSettings settings;
  settings.glyphCount = 9;
  GlyphRain rain(settings, 0, 48, SeededRandom(11));  // one column, four rows of 16
  ASSERT_EQ(rain.columns, 1);
  ASSERT_EQ(rain.rows, 4);
  // A falling head shows bright for one or two steps, then steady.
  rain.PlaceGlyph(7, 0, 1);
  std::uint32_t w = rain.Cell(0, 1);
  EXPECT_EQ(Glyph(w), 7u);
  EXPECT_TRUE(Fade(w) == 1 || Fade(w) == 2);
  EXPECT_TRUE(w & kChanged);
  GlyphCursor cursor(&rain);
  GlyphQuad quad;
  for (int step = 0; step < 3; ++step) {
    cursor.Reset();
    ASSERT_TRUE(cursor.Next(quad));
    EXPECT_EQ(quad.row, 1);
    EXPECT_FALSE(cursor.Next(quad));
    EXPECT_EQ(quad.colorMask, 0x00FFFFFFu) << "quads past the last glyph are transparent";
  }
  EXPECT_EQ(Fade(rain.Cell(0, 1)), 0);
  EXPECT_EQ(rain.Cell(0, 1) & kChanged, 0u);
  // A scrolling column moves down; the cell below a blank dims for a step and vanishes.
  rain.PlaceGlyph(0, 0, -1);
  EXPECT_EQ(Glyph(rain.Cell(0, 2)), 7u) << "the glyph moved down a row";
  EXPECT_EQ(Fade(rain.Cell(0, 2)), 0);
  EXPECT_EQ(Fade(rain.Cell(0, 1)), -1) << "the glyph left under a blank becomes the tail";
  cursor.Reset();
  ASSERT_TRUE(cursor.Next(quad));
  EXPECT_EQ(quad.row, 1);
  EXPECT_EQ(quad.kind, 0) << "the tail is drawn dim";
  EXPECT_EQ(Glyph(rain.Cell(0, 1)), 0u) << "and cleared on the same pass";
  EXPECT_EQ(quad.vTop, 6.0f / 9.0f);
  EXPECT_EQ(quad.vBottom, 7.0f / 9.0f);
}

TEST(MatrixCode, NarrowGridsNeitherFlashNorDrop) {
  GlyphRainSettings settings;
  settings.flashes = 1;
  settings.dropMode = 1;
  settings.speed = 100;
  GlyphRain rain(settings, 0, 0, SeededRandom(2));  // one cell
  for (int i = 0; i < 50; ++i) {
    rain.drops[0].remaining = 0;
    rain.SpawnDrops();
    EXPECT_EQ(rain.drops[0].row, -1);
  }
}

TEST(MatrixCode, GlyphColoursFollowTransparencyKindAndMode) {
  struct Case {
    std::uint32_t transparency;
    std::int32_t colorMode, kind;
    D3DCOLOR color;
  };
  const Case cases[] = {
      {0, 0, 1, 0xFF112233},    // COLORREF 0x332211: red 0x11 in the low byte
      {100, 0, 1, 0x00112233},  // fully transparent
      {150, 0, 1, 0x00112233},  // above 100 it stays transparent rather than wrapping
      {0, 0, 0, 0x7F112233},    // a tail is half as bright
      {0, 0, 2, 0xFFAABBCC},    // bright glyphs take the highlight colour
      {0, 1, 1, 0xFF112233},    // colour mode 1 without a luminance map: brightness 1
  };
  for (const Case& c : cases) {
    DS_MatrixCodeLight code;
    code.glyphColor.value = 0x332211;
    code.highlightColor.value = 0xCCBBAA;
    code.colorMode.value = c.colorMode;
    code.transparency.Set(c.transparency, nullptr);
    GlyphQuad quad;
    quad.kind = c.kind;
    EXPECT_EQ(code.QuadColor(quad), c.color) << c.transparency << " " << c.kind;
  }
}

}  // namespace
