// The water rings background: the grid the image asks for, the spiral strip, the refraction table, the wave
// and its guards against hostile settings.
#include <gtest/gtest.h>

#include <cmath>

#include "slide_renderers/slide_renderers.h"
#include "tests/slide_renderers/canvas_scope.h"

namespace {

TEST(WaterRings, GridFollowsTheImageAndStaysWithin16BitIndices) {
  struct Case {
    float aspect;
    std::uint32_t columnDensity, rowDensity;
    std::uint32_t columns, rows;
  };
  const Case cases[] = {
      {0.75f, 0, 0, 128, 96},       // 12,288 cells
      {0.0f, 0, 0, 128, 128},       // an image without pixels counts as square
      {12.0f, 0, 0, 42, 1536},      // a tall image keeps its rows, its columns even within 65,536 cells
      {1.0f, 0xFFFFFFFFu, 0, 0, 0},  // hostile densities: checked below for the cap only
  };
  for (const Case& c : cases) {
    RippleSurface surface;
    surface.SetGrid(c.aspect, c.columnDensity, c.rowDensity);
    EXPECT_LE(static_cast<std::uint64_t>(surface.columns) * surface.rows, RippleSurface::kMaxCells);
    EXPECT_EQ(surface.columns % 2, 0u);
    EXPECT_EQ(surface.cellCount, surface.columns * surface.rows);
    EXPECT_EQ(surface.indexCount, 2 * surface.cellCount);
    if (c.columns == 0) continue;
    EXPECT_EQ(surface.columns, c.columns) << c.aspect;
    EXPECT_EQ(surface.rows, c.rows) << c.aspect;
  }
  RippleSurface surface;
  surface.SetGrid(0.75f, 0, 0);
  EXPECT_EQ(surface.cellCount, 12288u);
  EXPECT_EQ(surface.indexCount, 24576u);
  EXPECT_FLOAT_EQ(surface.sizeX, 40.0f);
}

TEST(WaterRings, SpiralStripWindsInward) {
  const std::vector<std::uint16_t> expected = {0,  4,  1,  5, 2,  6, 3,  7,  7, 6, 11, 10, 15, 14, 14, 10,
                                               13, 9, 12, 8, 8, 9, 4, 5, 5, 9, 6, 10, 10, 9, 9, 5};
  EXPECT_EQ(RippleSurface::SpiralStrip(4, 4, 32), expected);
  // Every index of a larger strip names a vertex of the grid.
  for (std::uint16_t i : RippleSurface::SpiralStrip(128, 96, 24576)) EXPECT_LT(i, 128 * 96);
}

TEST(WaterRings, RefractionTableIsSharedAndFades) {
  const RefractionEntry* table = SharedRefractionTable();
  EXPECT_EQ(table, SharedRefractionTable());
  EXPECT_EQ(table[0].color >> 24, 253u);
  EXPECT_EQ(table[255].color, 0u);
  EXPECT_LT(table[128].b, 0.0f);
  for (int k = 1; k < 256; ++k) EXPECT_TRUE(std::isfinite(table[k].a) && std::isfinite(table[k].b)) << k;
}

TEST(WaterRings, ADropPushesNineCells) {
  RippleSurface surface;
  surface.random = slide_test::SeededRandom(4);
  surface.SetGrid(1.0f, 0, 0);
  surface.cells.assign(surface.cellCount, {});
  surface.dropStrength = 0.4f;
  surface.Drop();
  int moved = 0;
  float sum = 0.0f;
  for (const RippleSurface::Cell& cell : surface.cells) {
    moved += cell.velocity != 0.0f ? 1 : 0;
    sum += cell.velocity;
  }
  EXPECT_EQ(moved, 9);
  EXPECT_FLOAT_EQ(sum, -0.4f * (0.25f + 4 * 0.125f + 4 * 0.0625f));
  // Fewer than three columns or rows leave no inner cell: no drop, no remainder by zero.
  RippleSurface narrow;
  narrow.SetGrid(200.0f, 0, 0);
  ASSERT_EQ(narrow.columns, 2u);
  narrow.cells.assign(narrow.cellCount, {});
  narrow.Drop();
  for (const RippleSurface::Cell& cell : narrow.cells) EXPECT_EQ(cell.velocity, 0.0f);
}

TEST(WaterRings, HostileWavesRestartFlatAndVerticesStayFinite) {
  RippleSurface surface;
  surface.random = slide_test::SeededRandom(9);
  surface.table = SharedRefractionTable();
  surface.SetGrid(0.3f, 0, 0);  // wide: refracted rays at the sides miss the sphere
  surface.cells.assign(surface.cellCount, {});
  surface.gain = 1e30f;
  surface.damping = 1e30f;
  surface.dropStrength = 50.0f;
  surface.Drop();
  for (int i = 0; i < 20; ++i) surface.WaveIteration();
  for (const RippleSurface::Cell& cell : surface.cells) ASSERT_TRUE(std::isfinite(cell.height));
  // Steep waves: normals facing away from the eye and rays missing the sphere still give finite vertices.
  surface.gain = 1.0f;
  surface.damping = 0.99f;
  for (std::size_t i = 0; i < surface.cells.size(); ++i) surface.cells[i].height = (i % 3 == 0) ? 40.0f : -40.0f;
  std::vector<RippleVertex> vertices(surface.vertexCount);
  surface.WriteVertices(vertices.data(), D3DXVECTOR3(0.0f, 120.0f, 0.0f));
  for (const RippleVertex& v : vertices) ASSERT_TRUE(std::isfinite(v.u) && std::isfinite(v.v));
}

TEST(WaterRings, DropRateZeroNeverDrops) {
  DS_WaterRingLight rings;
  rings.dropRate.Set(0, nullptr);
  rings.surface->SetGrid(1.0f, 0, 0);
  rings.surface->cells.assign(rings.surface->cellCount, {});
  for (float t = 0.0f; t < 10.0f; t += 0.5f) rings.Update(t);
  for (const RippleSurface::Cell& cell : rings.surface->cells) EXPECT_EQ(cell.velocity, 0.0f);
}

}  // namespace
