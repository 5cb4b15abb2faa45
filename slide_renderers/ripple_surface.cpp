#include "slide_renderers/ripple_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/d3d9/d3d9.h"
#include "player/render/device_utils.h"

namespace {

RefractionEntry MakeEntry(int k) {
  RefractionEntry e;
  const double cosI = k * 0.00390625;
  const double i = std::acos(cosI);
  const double sinT = std::sin(i) / 1.333;
  const double t = std::asin(sinT);
  e.a = static_cast<float>(std::cos(t) * (std::sin(i) / sinT) - cosI);
  e.b = static_cast<float>(-(sinT / std::sin(i)));
  const std::uint32_t cube = static_cast<std::uint32_t>((255 - k) * (255 - k) * (255 - k));
  e.color = (cube & 0xFFFF0000u) << 8;
  return e;
}

}  // namespace

const RefractionEntry* SharedRefractionTable() {
  static const std::vector<RefractionEntry> table = [] {
    std::vector<RefractionEntry> t(256);
    for (int k = 0; k < 256; ++k) t[static_cast<std::size_t>(k)] = MakeEntry(k);
    return t;
  }();
  return table.data();
}

RippleSurface::~RippleSurface() { ReleaseBuffers(); }

void RippleSurface::ReleaseBuffers() {
  SafeRelease(indexBuffer);
  SafeRelease(vertexBuffer);
}

void RippleSurface::SetGrid(float aspect, std::uint32_t columnDensity, std::uint32_t rowDensity) {
  // An image without pixels counts as square.
  if (!(aspect > 0.0f) || !std::isfinite(aspect)) aspect = 1.0f;
  // Densities past these would take the counts beyond 65,536 before the cell cap.
  columnDensity = std::min(columnDensity, 51100u);
  sizeX = 30.0f / aspect;
  const auto n = static_cast<std::uint32_t>((1.0f + 0.01f * static_cast<float>(columnDensity)) * 128.0f);
  columns = n & ~1u;
  const double rowsWanted =
      std::min(static_cast<double>(aspect) * n * (1.0 + 0.01 * static_cast<double>(rowDensity)), 65536.0);
  rows = static_cast<std::uint32_t>(rowsWanted) & ~1u;
  cellCount = columns * rows;
  if (static_cast<std::uint64_t>(columns) * rows > kMaxCells) {
    columns = (kMaxCells / std::max(rows, 1u)) & ~1u;
    cellCount = columns * rows;
  }
  indexCount = 2 * cellCount;
  sizeZ = 30.0f;
  texScaleV = 1.0f / 30.0f;
  vertexCount = cellCount;
  texScaleU = 1.0f / sizeX;
}

void RippleSurface::Resize(float aspect, std::uint32_t columnDensity, std::uint32_t rowDensity) {
  SetGrid(aspect, columnDensity, rowDensity);
  cells.assign(cellCount, Cell{});
  ReleaseBuffers();
  CreateBuffers();
  Drop();
}

std::vector<std::uint16_t> RippleSurface::SpiralStrip(std::uint32_t w, std::uint32_t h, std::uint32_t count) {
  std::vector<std::uint16_t> out;
  out.reserve(count);
  const std::int64_t W = w, vertices = static_cast<std::int64_t>(w) * h;
  auto push = [&](std::int64_t row, std::int64_t col) {
    if (out.size() >= count) return;
    const std::int64_t v = row * W + col;
    out.push_back(v >= 0 && v < vertices ? static_cast<std::uint16_t>(v) : 0);
  };
  std::int64_t sw = w, sh = h, r = 0, k0 = 0;
  while (out.size() < count && sw > 0 && sh > 0) {
    std::int64_t k = k0;
    for (std::int64_t i = 0; i < sw; ++i, ++k) {
      push(r, k);
      push(r + 1, k);
    }
    std::int64_t row = r, col = k - 1;
    if (sh > 1) {
      for (std::int64_t i = 0; i < sh - 1; ++i) {
        row = r + 1 + i;
        push(row, k - 1);
        push(row, k - 2);
      }
    }
    if (sw > 1) {
      for (std::int64_t i = 0; i < sw - 1; ++i) {
        col = k - 2 - i;
        push(row, col);
        push(row - 1, col);
      }
    }
    if (sh > 2) {
      for (std::int64_t i = 0; i < sh - 2; ++i) {
        push(row - 1 - i, col);
        push(row - 1 - i, col + 1);
      }
    }
    sw -= 2;
    sh -= 2;
    ++r;
    ++k0;
  }
  out.resize(count, 0);
  return out;
}

HRESULT RippleSurface::CreateBuffers() {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || cellCount == 0) return E_FAIL;
  if (!indexBuffer) {
    HRESULT hr = device->CreateIndexBuffer(indexCount * sizeof(std::uint16_t), 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                           &indexBuffer, nullptr);
    if (FAILED(hr) || !indexBuffer) return FAILED(hr) ? hr : E_FAIL;
    void* data = nullptr;
    hr = indexBuffer->Lock(0, 0, &data, 0);
    if (FAILED(hr) || !data) return FAILED(hr) ? hr : E_FAIL;
    const std::vector<std::uint16_t> strip = SpiralStrip(columns, rows, indexCount);
    std::copy(strip.begin(), strip.end(), static_cast<std::uint16_t*>(data));
    indexBuffer->Unlock();
  }
  if (!vertexBuffer) {
    const HRESULT hr = device->CreateVertexBuffer(vertexCount * sizeof(RippleVertex), D3DUSAGE_DYNAMIC, kFvf,
                                                  D3DPOOL_DEFAULT, &vertexBuffer, nullptr);
    if (FAILED(hr) || !vertexBuffer) return FAILED(hr) ? hr : E_FAIL;
  }
  return S_OK;
}

void RippleSurface::Drop() {
  // A grid of fewer than 3 columns or rows has no inner cell to drop on.
  if (columns < 3 || rows < 3 || cells.size() < cellCount) return;
  auto rnd = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random ? random() : std::rand()) % n; };
  const std::uint32_t x = rnd(columns - 2) + 1;
  const std::uint32_t y = rnd(rows - 2) + 1;
  const float s = dropStrength;
  auto at = [&](std::uint32_t cx, std::uint32_t cy) -> float& { return cells[cy * columns + cx].velocity; };
  at(x, y) -= 0.25f * s;
  at(x - 1, y) -= 0.125f * s;
  at(x + 1, y) -= 0.125f * s;
  at(x, y - 1) -= 0.125f * s;
  at(x, y + 1) -= 0.125f * s;
  at(x - 1, y - 1) -= 0.0625f * s;
  at(x + 1, y - 1) -= 0.0625f * s;
  at(x - 1, y + 1) -= 0.0625f * s;
  at(x + 1, y + 1) -= 0.0625f * s;
}

void RippleSurface::WaveIteration() {
  if (cells.size() < cellCount || cellCount == 0) return;
  double sum = 0.0;
  for (std::uint32_t r = 0; r < rows; ++r) {
    Cell* row = &cells[static_cast<std::size_t>(r) * columns];
    const bool edgeRow = r == 0 || r == rows - 1;
    // Rows 1 .. rows - 2 only are computed, so their neighbour rows never wrap.
    const Cell* above = edgeRow ? row : row - columns;
    const Cell* below = edgeRow ? row : row + columns;
    for (std::uint32_t c = 0; c < columns; ++c) {
      Cell& cell = row[c];
      if (edgeRow || c == 0) {
        cell = Cell{};
      } else {
        // The column after the last is column 0.
        const std::uint32_t left = c - 1, right = c + 1 == columns ? 0 : c + 1;
        const float diagonal = above[left].height + above[right].height + below[left].height + below[right].height;
        const float edge = above[c].height + below[c].height + row[left].height + row[right].height;
        const float l = diagonal * 0.083333336f + edge * 0.16666667f;
        cell.velocity = (l - cell.height) * 0.25f + damping * cell.velocity;
      }
      sum += cell.height + cell.velocity;
    }
  }
  mean = static_cast<float>(sum / vertexCount);
  bool finite = std::isfinite(mean);
  for (Cell& cell : cells) {
    cell.height = cell.height + cell.velocity * gain - mean;
    finite = finite && std::isfinite(cell.height);
  }
  // A hostile gain or damping can make the heights overflow: the water then restarts flat.
  if (!finite) std::fill(cells.begin(), cells.end(), Cell{});
}

void RippleSurface::WriteVertices(RippleVertex* out, const D3DXVECTOR3& eye) const {
  if (!table || cells.size() < cellCount || cellCount == 0) return;
  const float dx = columns > 1 ? sizeX / static_cast<float>(columns - 1) : 0.0f;
  const float dz = rows > 1 ? sizeZ / static_cast<float>(rows - 1) : 0.0f;
  const float shrink = 1.0f - depth * 0.05f;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const float z = -sizeZ / 2 + static_cast<float>(r) * dz;
    // Neighbour rows and columns wrap around the grid.
    const Cell* row = &cells[static_cast<std::size_t>(r) * columns];
    const Cell* up = &cells[static_cast<std::size_t>(r == 0 ? rows - 1 : r - 1) * columns];
    const Cell* down = &cells[static_cast<std::size_t>(r + 1 == rows ? 0 : r + 1) * columns];
    for (std::uint32_t j = 0; j < columns; ++j) {
      const float x = -sizeX / 2 + static_cast<float>(j) * dx;
      const std::uint32_t left = j == 0 ? columns - 1 : j - 1, right = j + 1 == columns ? 0 : j + 1;
      const float height = row[j].height;
      const float a = up[left].height - down[right].height;
      const float b = up[right].height - down[left].height;
      D3DXVECTOR3 n(row[left].height - row[right].height + a - b, 1.0f, up[j].height - down[j].height + a + b);
      D3DXVec3Normalize(&n, &n);
      D3DXVECTOR3 e(eye.x - x, eye.y - height, eye.z - z);
      D3DXVec3Normalize(&e, &e);
      // N . E below 0 would index before the table.
      const int k = std::clamp(static_cast<int>(std::lround(255.0f * D3DXVec3Dot(&n, &e))), 0, 255);
      const RefractionEntry& entry = table[k];
      RippleVertex& v = out[static_cast<std::size_t>(r) * columns + j];
      v = {x, height, z, n.x, n.y, n.z, entry.color, 0.0f, 0.0f};
      const D3DXVECTOR3 refracted = (n * entry.a + e) * entry.b;
      const D3DXVECTOR3 p(x, height - 20.0f, z);
      const float q = 2.0f * D3DXVec3Dot(&refracted, &p);
      // A refracted ray that misses the sphere meets it at the nearest approach.
      const float d = std::max(q * q - 4.0f * (D3DXVec3Dot(&p, &p) - 1225.0f), 0.0f);
      const float t = (std::sqrt(d) - q) * 0.5f * depth;
      v.u = shrink * (x + t * refracted.x) * texScaleU + 0.5f;
      v.v = shrink * (z + t * refracted.z) * texScaleV + 0.5f;
    }
  }
}

void RippleSurface::Step(const D3DXVECTOR3& eye) {
  for (int i = 0; i < 4; ++i) WaveIteration();
  if (!vertexBuffer) return;
  void* data = nullptr;
  if (FAILED(vertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) || !data) return;
  WriteVertices(static_cast<RippleVertex*>(data), eye);
  vertexBuffer->Unlock();
}
