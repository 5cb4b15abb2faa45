// Small drawable rectangles: the plain rectangle form QuadVerts, coloured quads, pre-transformed screen
// quads, the textured background quad, quad batches and vertex colours.
//
// Vertex order of every quad: 0 = (left, bottom), 1 = (left, top), 2 = (right, bottom), 3 = (right, top),
// y growing downwards, texture coordinates (0, 1), (0, 0), (1, 1), (1, 0); drawn as a two-triangle strip.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"
#include "platform/d3d9/d3d9types.h"
#include "player/render/device_utils.h"
#include "player/render/frame.h"

struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct IDirect3DTexture9;

struct QuadVertex {
  float x, y, z, u, v;
};

struct QuadVerts {
  QuadVerts();

  // (0, H), (0, 0), (W, H), (W, 0) with the back buffer's size.
  void SetFullScreen();
  // Positions of the rectangle (x, y, w, h), in vertex order; z and texture coordinates kept.
  void SetRect(float x, float y, float w, float h);
  // Multiplies every x by back-buffer width / w and every y by back-buffer height / h.
  void ScaleToBackBuffer(int w, int h);
  // The largest rectangle of the image's aspect centred in a w x h area.
  static QuadVerts FitImage(const TextureInfo& image, int w, int h);

  float Left() const { return v[0].x; }
  float Top() const { return v[1].y; }
  float Bottom() const { return v[2].y; }
  float Right() const { return v[3].x; }

  QuadVertex v[4];
};

// The vertex part of every quad record after its frame.
struct QuadBufferBlock {
  QuadBufferBlock() = default;
  QuadBufferBlock(const QuadBufferBlock&) = delete;
  QuadBufferBlock& operator=(const QuadBufferBlock&) = delete;
  ~QuadBufferBlock() { Release(); }

  // Releases the old buffer, vertex count 4, then a managed write-only buffer of `length` bytes.
  // Primitive type 5 and count 2 when it was made.
  bool Create(UINT length, DWORD fvf);
  // Null without a buffer or when the lock fails.
  void* Lock();
  void Unlock();
  void Release();

  IDirect3DVertexBuffer9* buffer = nullptr;
  void* locked = nullptr;
  UINT vertexCount = 0;
  UINT primitiveType = D3DPT_TRIANGLESTRIP;
  UINT primitiveCount = 0;
};

struct QuadRecord : SVI_Frame {
  QuadBufferBlock vb;
};

struct QuadRectF {
  float x, y, w, h;
};

// XYZ|DIFFUSE quad (16-byte vertices): letterbox bars and coloured overlays.
struct ColorQuad : QuadRecord {
  static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
  struct Vertex {
    float x, y, z;
    D3DCOLOR color;
  };

  void Create(const QuadRectF& rect, D3DCOLOR color);
  // Writes the rectangle into a buffer the caller has locked.
  static void SetRect(Vertex* vertices, const QuadRectF& rect);
  void SetPositions(const D3DXVECTOR3 positions[4]);
  void SetRGB(D3DCOLOR color);
  // Alphas of bottom-left, bottom-right, top-left, top-right (vertices 0, 2, 1, 3), 0..1.
  void SetAlphas(float bottomLeft, float bottomRight, float topLeft, float topRight);
  // Alpha blending on, the quad with its vertex colours; transforms are the caller's.
  void DrawBlended();
};

// Pre-transformed quad: XYZRHW|DIFFUSE (20 bytes) untextured, XYZRHW|DIFFUSE|TEX1 (28 bytes) textured.
struct ScreenQuad : QuadRecord {
  static constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
  static constexpr DWORD kTexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
  };
  struct TexVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
  };

  ScreenQuad() = default;
  ScreenQuad(const ScreenQuad&) = delete;
  ScreenQuad& operator=(const ScreenQuad&) = delete;
  ~ScreenQuad();

  void Create(const QuadVerts& positions, D3DCOLOR color);
  static void SetPositions(Vertex* vertices, const QuadVerts& positions);
  // Alphas of bottom-left, bottom-right, top-left, top-right, 0..1.
  void SetFade(float bottomLeft, float bottomRight, float topLeft, float topRight);
  void SetTexture(IDirect3DTexture9* texture, const QuadVerts& positions);
  static void SetVertices(TexVertex* vertices, const QuadVerts& positions);
  // Asks the player's own resources for a "DDS" resource with the integer name 0 (there is none),
  // then builds the textured buffer with opaque white vertices whether found or not.
  void LoadTextureResource(int unused, const QuadVerts& positions);
  // The second slot = a 128 << level square managed copy of the source's level 0.
  void SetTextureCopy(IDirect3DTexture9* const* source, int level);
  bool IsTextured() const { return vbFvf == kTexFvf; }

  IDirect3DTexture9* texture = nullptr;
  std::uint8_t flag = 0;
  IDirect3DTexture9* texture2 = nullptr;
  DWORD vbFvf = 0;  // format of the buffer made last
};

// The slide renderer's background quad: XYZ|TEX1 (20-byte vertices) over the image's pixel rectangle,
// the texture to draw and the image's size.
struct BackgroundQuad : QuadRecord {
  static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_TEX1;
  struct Vertex {
    float x, y, z, u, v;
  };

  BackgroundQuad() = default;
  BackgroundQuad(const BackgroundQuad&) = delete;
  BackgroundQuad& operator=(const BackgroundQuad&) = delete;
  ~BackgroundQuad();

  // The buffer with the strip's texture coordinates, positions 0.
  void Create();
  // Positions (0, h), (0, 0), (w, h), (w, 0).
  void SetSize(float w, float h);
  // Draws with the device's current transforms and texture-stage states (XYZ|TEX1, stride 20).
  void Draw(IDirect3DTexture9* with);
  // The same without touching the textures (inside an effect pass, which binds its own).
  void DrawGeometry();

  IDirect3DTexture9* texture = nullptr;
  TextureInfo imageInfo;
};

// A layer of textured quads (XYZ|DIFFUSE|TEX1, 24 bytes) with a 16-bit index buffer.
struct QuadMeshLayer : SVI_Frame {
  struct Vertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
  };

  QuadMeshLayer() = default;
  // A copy shares both buffers (one more reference each), so a vector of layers can grow; it is not
  // locked, whatever the original is.
  QuadMeshLayer(const QuadMeshLayer& other);
  QuadMeshLayer(QuadMeshLayer&& other) noexcept;
  QuadMeshLayer& operator=(const QuadMeshLayer& other);
  QuadMeshLayer& operator=(QuadMeshLayer&& other) noexcept;
  ~QuadMeshLayer();

  // Releases and re-creates the vertex buffer (n vertices) and the index buffer (m indices) and makes the
  // layer a triangle list; false (no buffers) for zero counts or more than 65,536 vertices or 393,216
  // indices.
  bool CreateBuffers(UINT n, UINT m);
  // QuadBatch::Allocate on this layer.
  UINT Allocate(UINT n);
  void Release();
  // Triangles the index buffer holds: two per quad.
  UINT TriangleCapacity() const { return indexCount / 3; }

  IDirect3DVertexBuffer9* vertexBuffer = nullptr;
  void* locked = nullptr;
  UINT vertexCount = 0;
  UINT primitiveType = D3DPT_TRIANGLESTRIP;
  IDirect3DIndexBuffer9* indexBuffer = nullptr;
  UINT indexCount = 0;

 private:
  void ShareBuffersOf(const QuadMeshLayer& other);
  void TakeBuffersOf(QuadMeshLayer& other);
};

namespace QuadBatch {
// Most quads one batch holds: 16-bit indices reach 65,536 vertices, four per quad.
constexpr UINT kMaxQuads = 65536 / 4;
// Buffers for n quads (clamped to kMaxQuads) filled with the quads' indices and blank vertices.
// Returns the number of quads made.
UINT Allocate(QuadMeshLayer* layer, UINT n);
}  // namespace QuadBatch

// The vertex colour of four 24-byte vertices from a COLORREF and an alpha of 0..255.
void SetQuadVertexColors(COLORREF color, QuadMeshLayer::Vertex* vertices, float alpha);
// The D3DCOLOR SetQuadVertexColors writes.
D3DCOLOR QuadVertexColor(COLORREF color, float alpha);
