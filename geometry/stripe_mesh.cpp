#include "geometry/stripe_mesh.h"

#include <cstring>
#include <vector>

#include "geometry/straight_skeleton.h"

namespace {

constexpr UINT kGrowth = 1024;
constexpr std::uint32_t kMaxCount = 0xFFFF;  // counts are 16-bit

// One source point's offset points on one side.
struct SidePoints {
  std::vector<D3DXVECTOR3> points;
  DWORD colour = 0;
};

IDirect3DDevice9* DeviceOf(IDirect3DResource9* resource) {
  IDirect3DDevice9* device = nullptr;
  if (!resource || FAILED(resource->GetDevice(&device))) return nullptr;
  return device;
}

// Puts `grown` (a new buffer of `capacity` units) in the holder's place, locked, with the first `keepBytes` of
// the old locked data copied over. False, with the holder unchanged, when the new buffer cannot be locked.
template <class Holder, class Buffer>
bool Adopt(Holder& holder, Buffer* grown, UINT capacity, const void* old, std::size_t keepBytes) {
  void* data = nullptr;
  if (FAILED(grown->Lock(0, 0, &data, 0)) || !data) {
    grown->Release();
    return false;
  }
  if (old) std::memcpy(data, old, keepBytes);
  holder.buffer->Unlock();
  holder.buffer->Release();
  holder.buffer = grown;
  holder.locked = data;
  holder.capacity = capacity;
  return true;
}

}  // namespace

bool SVI_PointStripeMeshBuilder::AddVertex(std::uint16_t& count, float x, float y, DWORD colour, float u) {
  if (count >= vertices_.capacity) {
    const UINT capacity = count + kGrowth;
    IDirect3DDevice9* device = DeviceOf(vertices_.buffer);
    if (!device) return false;
    IDirect3DVertexBuffer9* grown = nullptr;
    const HRESULT hr = device->CreateVertexBuffer(capacity * sizeof(StripeVertex), 0, kStripeVertexFVF,
                                                  D3DPOOL_MANAGED, &grown, nullptr);
    device->Release();
    if (FAILED(hr) || !grown) return false;
    if (!Adopt(vertices_, grown, capacity, lockedVertices_, count * sizeof(StripeVertex))) return false;
    lockedVertices_ = static_cast<StripeVertex*>(vertices_.locked);
  }
  lockedVertices_[count] = StripeVertex{x, y, 0.0f, colour, u, 0.0f, u, 0.0f};
  ++count;
  return true;
}

bool SVI_PointStripeMeshBuilder::AddTriangle(std::uint16_t& count, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  if (count >= indices_.capacity) {
    const UINT capacity = count + kGrowth;
    IDirect3DDevice9* device = DeviceOf(indices_.buffer);
    if (!device) return false;
    IDirect3DIndexBuffer9* grown = nullptr;
    const HRESULT hr =
        device->CreateIndexBuffer(capacity * 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &grown, nullptr);
    device->Release();
    if (FAILED(hr) || !grown) return false;
    if (!Adopt(indices_, grown, capacity, lockedIndices_, count * 6u)) return false;
    lockedIndices_ = static_cast<std::uint16_t*>(indices_.locked);
  }
  std::uint16_t* out = lockedIndices_ + static_cast<std::size_t>(count) * 3;
  out[0] = static_cast<std::uint16_t>(a);
  out[1] = static_cast<std::uint16_t>(b);
  out[2] = static_cast<std::uint16_t>(c);
  ++count;
  return true;
}

void SVI_PointStripeMeshBuilder::Build(std::uint16_t& triangles, std::uint16_t& vertices,
                                       const WidthColorFunction& widthColor) {
  baseVertex_ = vertices;
  baseTriangle_ = triangles;
  const auto& source = offsetter_.sourcePoints;
  const std::size_t n = source.size();
  if (n < 2) return;

  // Every width and colour is asked in the order the mesh is written: the centre line, then the right
  // side, then the left. The offset points come first so that a stripe too large for 16-bit counts is
  // left out whole instead of wrapping its indexes.
  // Scratch lists kept per thread: stripes are rebuilt every frame.
  thread_local std::vector<DWORD> centreColours;
  thread_local std::vector<SidePoints> sides[2];
  centreColours.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    float distance = 0.0f;
    std::uint32_t colour = 0;
    widthColor(static_cast<unsigned int>(i), distance, colour);
    centreColours[i] = colour;
  }
  std::size_t vertexTotal = n, triangleTotal = 0;
  for (int s = 0; s < 2; ++s) {
    sides[s].resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      sides[s][i].points.clear();
      float distance = 0.0f;
      std::uint32_t colour = 0;
      widthColor(static_cast<unsigned int>(i), distance, colour);
      sides[s][i].colour = colour;
      offsetter_.OffsetPoints(s, static_cast<unsigned int>(i), distance, sides[s][i].points);
      const std::size_t count = sides[s][i].points.size();
      vertexTotal += count;
      if (count > 0) triangleTotal += (count - 1) + (i > 0 ? 1 : 0) + (i + 1 < n ? 1 : 0);
    }
  }
  if (vertices + vertexTotal > kMaxCount || triangles + triangleTotal > kMaxCount) return;

  if (!vertices_.buffer || FAILED(vertices_.buffer->Lock(0, 0, &vertices_.locked, 0)) || !vertices_.locked) return;
  if (!indices_.buffer || FAILED(indices_.buffer->Lock(0, 0, &indices_.locked, 0)) || !indices_.locked) {
    vertices_.buffer->Unlock();
    vertices_.locked = nullptr;
    return;
  }
  lockedVertices_ = static_cast<StripeVertex*>(vertices_.locked);
  lockedIndices_ = static_cast<std::uint16_t*>(indices_.locked);

  // A buffer the device cannot grow ends the stripe with what was written.
  [&] {
    for (std::size_t i = 0; i < n; ++i)
      if (!AddVertex(vertices, source[i].x, source[i].y, centreColours[i], 0.5f)) return;
    for (int s = 0; s < 2; ++s) {
      const float u = s == 0 ? 0.0f : 1.0f;
      for (std::size_t i = 0; i < n; ++i) {
        const SidePoints& side = sides[s][i];
        if (side.points.empty()) continue;
        const std::uint32_t centre = baseVertex_ + static_cast<std::uint32_t>(i);
        for (std::size_t k = 0; k < side.points.size(); ++k) {
          if (!AddVertex(vertices, side.points[k].x, side.points[k].y, side.colour, u)) return;
          if ((k > 0 || i > 0) && !AddTriangle(triangles, centre, vertices - 2u, vertices - 1u)) return;
        }
        if (i + 1 < n && !AddTriangle(triangles, centre, centre + 1, vertices - 1u)) return;
      }
    }
  }();

  indices_.buffer->Unlock();
  vertices_.buffer->Unlock();
  indices_.locked = nullptr;
  vertices_.locked = nullptr;
  lockedIndices_ = nullptr;
  lockedVertices_ = nullptr;
}
