// The stripe mesh: a centre vertex per source point and a fan of offset vertices on each side, written as
// triangles into vertex and index buffers that the caller owns and that grow in steps of 1024.
#pragma once

#include <cstdint>

#include "geometry/offset_maker.h"
#include "platform/d3d9/d3d9.h"

class SVI_StraightSkeletonOffset;

// The caller's index buffer, its capacity in triangles and its locked pointer.
struct StripeIndexHolder {
  IDirect3DIndexBuffer9* buffer = nullptr;
  UINT capacity = 0;
  void* locked = nullptr;
};

// The caller's vertex buffer, its locked pointer and its capacity in vertices.
struct StripeVertexHolder {
  IDirect3DVertexBuffer9* buffer = nullptr;
  void* locked = nullptr;
  UINT capacity = 0;
};

// XYZ | DIFFUSE | TEX2: v = 0; u = 0.5 on the centre line, 0 on the right side, 1 on the left.
struct StripeVertex {
  float x, y, z;
  DWORD colour;
  float u0, v0, u1, v1;
};
static_assert(sizeof(StripeVertex) == 32, "stripe vertices are 32 bytes");

constexpr DWORD kStripeVertexFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;

class SVI_PointStripeMeshBuilder : public SVI_StripeMeshBuilder {
 public:
  SVI_PointStripeMeshBuilder(const SVI_StraightSkeletonOffset& offsetter, StripeIndexHolder& indices,
                             StripeVertexHolder& vertices)
      : offsetter_(offsetter), indices_(indices), vertices_(vertices) {}

  // Appends the stripe to the buffers; the counts are the caller's running totals. A stripe that would
  // carry the totals past 16 bits is not written at all.
  void Build(std::uint16_t& triangles, std::uint16_t& vertices, const WidthColorFunction& widthColor) override;

 private:
  bool AddVertex(std::uint16_t& count, float x, float y, DWORD colour, float u);
  bool AddTriangle(std::uint16_t& count, std::uint32_t a, std::uint32_t b, std::uint32_t c);

  const SVI_StraightSkeletonOffset& offsetter_;
  StripeIndexHolder& indices_;
  StripeVertexHolder& vertices_;
  std::uint16_t* lockedIndices_ = nullptr;
  StripeVertex* lockedVertices_ = nullptr;
  std::uint16_t baseVertex_ = 0;
  std::uint16_t baseTriangle_ = 0;
};
