// The water of the water rings background: a height field of cells stepped as a damped wave, drawn as one
// lit triangle strip winding inward ring by ring, its texture coordinates bent by refraction through a
// shared 256-entry table.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/d3d9/d3d9types.h"
#include "platform/d3dx9/d3dx9math.h"

struct IDirect3DIndexBuffer9;
struct IDirect3DVertexBuffer9;

struct RefractionEntry {
  float a = 0.0f;
  float b = 0.0f;
  D3DCOLOR color = 0;
};

// The table every surface shares, filled on first use: for N . E = k / 256 the refracted direction is
// b (a N + E), with an alpha falling as the view steepens.
const RefractionEntry* SharedRefractionTable();

struct RippleVertex {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR color;
  float u, v;
};

class RippleSurface {
 public:
  static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  // Most cells: 16-bit indices reach every vertex.
  static constexpr std::uint32_t kMaxCells = 65536;

  RippleSurface() = default;
  RippleSurface(const RippleSurface&) = delete;
  RippleSurface& operator=(const RippleSurface&) = delete;
  ~RippleSurface();

  // The grid for an image of aspect (height / width), with the densities in percent: flat cells, new
  // buffers and one drop.
  void Resize(float aspect, std::uint32_t columnDensity, std::uint32_t rowDensity);
  // Sizes the grid and the plane without touching cells or buffers.
  void SetGrid(float aspect, std::uint32_t columnDensity, std::uint32_t rowDensity);
  // The index buffer (the spiral strip) and the dynamic vertex buffer, those that are missing.
  HRESULT CreateBuffers();
  void ReleaseBuffers();
  void Drop();
  // Four wave iterations, then the vertices rewritten for an eye at `eye`.
  void Step(const D3DXVECTOR3& eye);
  void WaveIteration();
  // The vertices of the current heights into `out` (vertexCount of them).
  void WriteVertices(RippleVertex* out, const D3DXVECTOR3& eye) const;

  // The strip's indices for a w x h grid, `count` of them (an index past the grid becomes 0).
  static std::vector<std::uint16_t> SpiralStrip(std::uint32_t w, std::uint32_t h, std::uint32_t count);

  float sizeX = 30.0f, sizeZ = 30.0f;
  float texScaleU = 1.0f, texScaleV = 1.0f;
  float mean = 0.0f;
  std::uint32_t indexCount = 0;
  std::uint32_t vertexCount = 0;
  struct Cell {
    float height = 0.0f;
    float velocity = 0.0f;
  };
  std::vector<Cell> cells;
  const RefractionEntry* table = nullptr;
  std::uint32_t columns = 4, rows = 4;
  std::uint32_t cellCount = 16;
  IDirect3DIndexBuffer9* indexBuffer = nullptr;
  IDirect3DVertexBuffer9* vertexBuffer = nullptr;
  float gain = 1.0f, dropStrength = 0.5f, damping = 0.99f, depth = 0.2f;
  // rand()-like values; rand() unless a test gives its own.
  std::function<int()> random;
};
