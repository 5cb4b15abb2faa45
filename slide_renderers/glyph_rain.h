// The grid state of the matrix code background: columns of glyph cells in which runs scroll down or fall
// as drops, heads flash bright, tails dim and vanish and some cells keep changing their glyph. Kept apart
// from the renderer so that it runs without a device.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/win_types.h"

struct GlyphRainSettings {
  std::int32_t cellSize = 16;
  std::int32_t speed = 20;
  std::int32_t mutatingCount = 10;
  std::int32_t flashes = 0;
  std::int32_t dropMode = 0;
  std::int32_t glyphCount = 1;
};

// Remaining glyphs to emit (0 or less: blanks), steps to wait, row of the next write (-1: scrolling column).
struct GlyphDrop {
  std::int32_t remaining = 0;
  std::int32_t delay = 0;
  std::int32_t row = 0;
};

// One glyph's quad as the cursor fills it.
struct GlyphQuad {
  float halfWidth = 0, halfHeight = 0;
  float x = 0, y = 0, z = 0;
  float uLeft = 0, uRight = 1;
  float vTop = 0, vBottom = 0;
  std::uint32_t colorMask = 0xFFFFFFFFu;
  std::int32_t kind = 1;  // 0 dim tail, 1 ordinary, 2 bright
  std::int32_t column = 0, row = 0;
};

// Cell word: glyph in bits 0-7, a signed fade counter in bits 8-15, changed (16) and mutating (17) bits.
namespace glyph_cell {
constexpr std::uint32_t kChanged = 1u << 16;
constexpr std::uint32_t kMutating = 1u << 17;
inline std::uint32_t Glyph(std::uint32_t w) { return w & 0xFFu; }
inline std::int32_t Fade(std::uint32_t w) { return static_cast<std::int8_t>((w >> 8) & 0xFFu); }
inline std::uint32_t WithGlyph(std::uint32_t w, std::uint32_t g) { return (w & ~0xFFu) | (g & 0xFFu); }
inline std::uint32_t WithFade(std::uint32_t w, std::int32_t f) {
  return (w & ~0xFF00u) | ((static_cast<std::uint32_t>(f) & 0xFFu) << 8);
}
}  // namespace glyph_cell

class GlyphRain {
 public:
  // rand()-like values, 0 to 32767.
  using Random = std::function<int()>;

  // Most glyph quads the meshes hold (16 meshes of 16,383): a cell size that needs more is raised.
  static constexpr std::uint64_t kMaxCells = 16ull * 16383ull;
  // The cell size (at least 1) raised until the grid of a w x h canvas fits kMaxCells.
  static std::int32_t FitCellSize(std::int32_t cell, UINT w, UINT h);

  GlyphRain(const GlyphRainSettings& settings, UINT canvasWidth, UINT canvasHeight, Random random);

  // random(n) = rand() mod n.
  int RandomBelow(int n) { return n > 0 ? random_() % n : 0; }
  int RandomRaw() { return random_(); }

  void PickMutatingCells();
  void PlaceGlyph(std::uint32_t glyph, std::int32_t column, std::int32_t row);
  static int DropChance(int speed);
  void SpawnDrops();
  // The per-column step of a frame: each drop emits its next glyph or waits.
  void StepColumns(std::int32_t previousCount, std::int64_t capacity);

  std::uint32_t& Cell(std::int32_t column, std::int32_t row) {
    return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)];
  }

  bool flashes = false;
  std::int32_t mutatingCount = 0;
  std::int32_t speed = 1;
  bool scrollAllowed = true;
  bool dropsAllowed = true;
  std::int32_t columns = 1, rows = 1;
  std::int32_t glyphCount = 1;
  float cellSize = 1.0f;
  std::vector<std::uint32_t> cells;
  std::vector<GlyphDrop> drops;

 private:
  Random random_;
};

// Walks the cells row by row, left to right, handing out the quads of the cells that hold a glyph and
// advancing each changed cell's fade and mutation.
class GlyphCursor {
 public:
  explicit GlyphCursor(GlyphRain* rain) : rain_(rain) {}

  // Back to the first cell for a new step.
  void Reset();
  // Fills `quad` from the next cell holding a glyph; false (colour mask's top byte cleared) at the end.
  bool Next(GlyphQuad& quad);

  std::int32_t column = 0, row = 0;
  std::int32_t previousCount = 0, count = 0;

 private:
  GlyphRain* rain_;
};
