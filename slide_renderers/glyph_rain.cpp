#include "slide_renderers/glyph_rain.h"

#include <algorithm>
#include <utility>

using namespace glyph_cell;

std::int32_t GlyphRain::FitCellSize(std::int32_t cell, UINT w, UINT h) {
  std::uint64_t c = cell < 1 ? 1u : static_cast<std::uint64_t>(cell);
  auto cellsOf = [&](std::uint64_t size) { return (w / size + 1) * (h / size + 1); };
  while (cellsOf(c) > kMaxCells) ++c;
  return static_cast<std::int32_t>(c);
}

GlyphRain::GlyphRain(const GlyphRainSettings& s, UINT canvasWidth, UINT canvasHeight, Random random)
    : random_(std::move(random)) {
  flashes = s.flashes != 0;
  mutatingCount = s.mutatingCount;
  speed = s.speed;
  scrollAllowed = s.dropMode != 1;
  dropsAllowed = s.dropMode != 0;
  const std::int32_t cell = FitCellSize(s.cellSize, canvasWidth, canvasHeight);
  cellSize = static_cast<float>(cell);
  columns = static_cast<std::int32_t>(canvasWidth / static_cast<UINT>(cell) + 1);
  rows = static_cast<std::int32_t>(canvasHeight / static_cast<UINT>(cell) + 1);
  // A cell word holds the glyph in 8 bits.
  glyphCount = std::clamp(s.glyphCount, 1, 255);
  cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0u);
  drops.assign(static_cast<std::size_t>(columns), GlyphDrop{});
}

void GlyphRain::PickMutatingCells() {
  for (std::uint32_t& w : cells) w &= ~kMutating;
  for (std::int32_t i = 1; i < mutatingCount; ++i) {
    const int column = RandomBelow(columns);
    const int row = RandomBelow(rows);
    Cell(column, row) |= kMutating;
  }
}

void GlyphRain::PlaceGlyph(std::uint32_t glyph, std::int32_t column, std::int32_t row) {
  if (row >= rows || column < 0 || column >= columns) return;
  if (row >= 0) {
    std::uint32_t& w = Cell(column, row);
    w = WithGlyph(w, glyph) | kChanged;
    // A falling head shows bright for one or two steps.
    if (glyph != 0) w = WithFade(w, (RandomRaw() & 1) + 1);
    return;
  }
  for (std::int32_t r = rows - 1; r >= 1; --r) {
    std::uint32_t& below = Cell(column, r);
    const std::uint32_t above = Cell(column, r - 1);
    if (Glyph(above) == 0 && Glyph(below) != 0) {
      below = WithFade(below, -1);  // the tail dims for one step and vanishes
    } else {
      below = WithFade(WithGlyph(below, Glyph(above)), Fade(above));
    }
    below |= kChanged;
  }
  std::uint32_t& top = Cell(column, 0);
  top = WithGlyph(top, glyph) | kChanged;
  if (glyph != 0) top = WithFade(top, 0);
}

int GlyphRain::DropChance(int s) {
  if (s < 10) return 85;
  if (s < 15) return 60;
  if (s < 20) return 45;
  if (s < 25) return 25;
  if (s < 30) return 20;
  if (s < 35) return 15;
  if (s < 45) return 10;
  if (s < 50) return 8;
  if (s < 55) return 7;
  if (s < 65) return 5;
  if (s < 80) return 3;
  if (s < 90) return 2;
  return 1;
}

void GlyphRain::StepColumns(std::int32_t previousCount, std::int64_t capacity) {
  for (std::int32_t c = 0; c < columns; ++c) {
    GlyphDrop& d = drops[static_cast<std::size_t>(c)];
    if (d.delay == 0) {
      if (d.remaining < 1) {
        PlaceGlyph(0, c, d.row);
      } else {
        // A full grid replaces new glyphs by blanks until the count falls.
        if (previousCount < capacity)
          PlaceGlyph(static_cast<std::uint32_t>(RandomBelow(glyphCount) + 1), c, d.row);
        else
          PlaceGlyph(0, c, d.row);
        --d.remaining;
      }
      if (d.row >= 0) ++d.row;
    } else {
      --d.delay;
    }
    if (RandomBelow(10) == 0) d.delay = RandomBelow(5) + RandomBelow(5);
  }
}

void GlyphRain::SpawnDrops() {
  // Fewer than two columns or rows leave no range for flashes or drop rows.
  if (flashes && columns >= 2) {
    const int n = RandomBelow((columns / 2) * 10) / 10;
    for (int i = 1; i < n; ++i) {
      const int column = RandomBelow(columns);
      const int row = RandomBelow(rows);
      std::uint32_t& w = Cell(column, row);
      if (Glyph(w) != 0 && Fade(w) == 0) w = WithFade(w, RandomBelow(20)) | kChanged;
    }
  }
  const int chance = DropChance(speed);
  for (GlyphDrop& d : drops) {
    if (d.remaining >= 1 || RandomBelow(chance) != 0) continue;
    d.remaining = RandomBelow(rows) + 3;
    d.delay = RandomBelow(5) + RandomBelow(5);
    if ((RandomRaw() & 3) != 0) d.remaining = 0;  // three runs in four are blank runs that erase
    const bool drop = scrollAllowed && dropsAllowed ? (RandomRaw() & 1) == 1 : dropsAllowed;
    d.row = drop && rows >= 2 ? RandomBelow(rows / 2) : -1;
  }
  if (RandomBelow(500) == 0) PickMutatingCells();
}

void GlyphCursor::Reset() {
  column = 0;
  row = 0;
  previousCount = count;
  count = 0;
}

bool GlyphCursor::Next(GlyphQuad& quad) {
  GlyphRain& rain = *rain_;
  const float half = rain.cellSize * 0.5f;
  while (true) {
    if (column >= rain.columns) {
      column = 0;
      ++row;
    }
    if (row >= rain.rows) {
      quad.colorMask &= 0x00FFFFFFu;
      return false;
    }
    std::uint32_t& w = rain.Cell(column, row);
    const std::uint32_t glyph = Glyph(w);
    const std::int32_t fade = Fade(w);
    bool filled = false;
    if (glyph != 0) {
      ++count;
      quad.halfWidth = quad.halfHeight = half;
      quad.x = static_cast<float>(2 * column + 1) * half;
      quad.y = static_cast<float>(2 * row + 1) * half;
      quad.z = 0.0f;
      quad.uLeft = 0.0f;
      quad.uRight = 1.0f;
      quad.vTop = static_cast<float>(glyph - 1) / static_cast<float>(rain.glyphCount);
      quad.vBottom = static_cast<float>(glyph) / static_cast<float>(rain.glyphCount);
      quad.colorMask = 0xFFFFFFFFu;
      quad.kind = fade >= 1 || (w & kMutating) ? 2 : fade == 0 ? 1 : 0;
      quad.column = column;
      quad.row = row;
      filled = true;
    }
    if (w & kChanged) {
      w &= ~kChanged;
      if (fade > 0) {
        w = WithFade(w, fade - 1);
      } else if (fade < 0) {
        w = WithFade(w, fade + 1);
        if (fade + 1 == 0) w = WithGlyph(w, 0);
      }
      if (fade != 0) w |= kChanged;
      if ((w & kMutating) && Glyph(w) != 0) {
        w = WithGlyph(w, static_cast<std::uint32_t>(rain.RandomBelow(rain.glyphCount))) | kChanged;
      }
    }
    ++column;
    if (filled) return true;
  }
}
