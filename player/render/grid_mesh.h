// Indexed meshes that most drawing objects keep their geometry in: a regular grid of cells, a list of
// independent quads, or free vertex and triangle counts; drawn with an effect under the current render
// context's view and projection.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9types.h"
#include "player/render/frame.h"
#include "player/render/quads.h"

struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct IUnknown;
struct ID3DXEffect;

// The vertex part of a mesh: buffer, locked pointer, vertex count.
struct VertexBufferBlock {
  // Releases the buffer, vertexCount = n, then a managed write-only buffer of n 32-byte vertices
  // (XYZ|DIFFUSE|TEX2).
  bool CreateDiffuseTex2(UINT n, DWORD usage);
  // The same for any format and stride.
  bool Create(UINT n, UINT stride, DWORD fvf, DWORD usage);
  void Release();

  IDirect3DVertexBuffer9* buffer = nullptr;
  void* locked = nullptr;
  std::int32_t vertexCount = 0;
};

// The 16-bit index part of a mesh.
struct IndexBufferBlock {
  void Release();

  IDirect3DIndexBuffer9* buffer = nullptr;
  std::int32_t triangleCount = 0;
  void* locked = nullptr;
};

// Most vertices 16-bit indices can reach.
constexpr std::int64_t kMaxIndexedVertices = 65536;
// Most triangles one mesh is given room for (24 MB of indices).
constexpr std::int64_t kMaxTriangles = 1 << 22;

// Indices of a grid of w vertices per row and h rows: for every cell (a = y * w + x), the triangles
// (a, a+1, a+w) and (a+w, a+1, a+w+1). An empty block for grids without cells or above 65,536 vertices.
IndexBufferBlock BuildGridIndexBuffer(int w, int h);

struct GridMesh : SVI_Frame {
  static constexpr DWORD kFvfDiffuseTex2 = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;  // 32 bytes
  static constexpr DWORD kFvfColorTex = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;     // 24 bytes
  static constexpr DWORD kFvfGrid = D3DFVF_XYZ | D3DFVF_TEX1;                        // 20 bytes

  struct GridVertex {
    float x, y, z, u, v;
  };
  struct DiffuseTex2Vertex {
    float x, y, z;
    D3DCOLOR color;
    float u0, v0, u1, v1;
  };

  GridMesh() = default;
  // Shares both buffers (a reference added to each).
  GridMesh(const GridMesh& other);
  GridMesh& operator=(const GridMesh& other);
  ~GridMesh();

  // Room for v vertices (32-byte format) and m triangles; buffers grow only. Above 65,536 vertices or
  // kMaxTriangles the mesh is refused: both buffers released and both counts 0.
  void Allocate(int v, int m);
  // The same for the 24-byte format.
  void AllocateColorTex(int v, int m);
  // n independent quads (32-byte format) with their indices written, 2n triangles to draw; clamped to
  // 16,384 quads.
  void AllocateQuads(int n);
  // The same for the 24-byte format (the draw records of the particle trees).
  void AllocateColorTexQuads(int n);
  // Room for at least n quads of the 24-byte format, with n quads (2n triangles) to draw. Short buffers are made
  // again with half as much room again, so a count that changes from frame to frame does not remake them.
  void FitColorTexQuads(int n);
  // A grid of columns x rows cells (20-byte format); false (buffers released) when the grid is
  // empty or above 65,536 vertices.
  bool CreateGrid(int columns, int rows);
  // Releases the vertex buffer, vertexCount = n, then a buffer of n 20-byte vertices.
  bool CreateVertexBuffer(int n);
  // Fills the grid's vertices by bilinear interpolation of the corners c0 (row 0 start), c1 (row 0 end),
  // c2 (last row start), c3 (last row end).
  void FillBilinear(const QuadVertex& c0, const QuadVertex& c1, const QuadVertex& c2, const QuadVertex& c3);

  void DrawWithEffect(ID3DXEffect* effect, const char* technique, int unused, bool wrap);
  void DrawColorTexWithEffect(ID3DXEffect* effect, const char* technique);

  int columns() const { return static_cast<int>(trailing[0]); }
  int rows() const { return static_cast<int>(trailing[1]); }
  std::uint32_t primitiveCount() const { return trailing[0]; }

  VertexBufferBlock vertices;
  std::uint32_t primitiveType = D3DPT_TRIANGLESTRIP;  // until filled
  std::uint32_t startIndex = 0;
  IndexBufferBlock indices;
  // After Allocate / AllocateColorTex: trailing[0] = primitive count. After CreateGrid: columns, rows.
  std::uint32_t trailing[2] = {0, 0};

 private:
  void AllocateFormat(int v, int m, UINT stride, DWORD fvf);
  void AllocateQuadsFormat(int n, UINT stride, DWORD fvf);
  void DrawEffect(ID3DXEffect* effect, const char* technique, DWORD fvf, UINT stride, bool wrap);
};

// A mesh with one more counted object (a texture as a rule) in place of the trailing words.
struct TexturedMesh : SVI_Frame {
  TexturedMesh() = default;
  TexturedMesh(const TexturedMesh& other);
  TexturedMesh& operator=(const TexturedMesh& other);
  ~TexturedMesh();

  VertexBufferBlock vertices;
  std::uint32_t primitiveType = D3DPT_TRIANGLESTRIP;
  std::uint32_t startIndex = 0;
  IndexBufferBlock indices;
  IUnknown* object = nullptr;
};
