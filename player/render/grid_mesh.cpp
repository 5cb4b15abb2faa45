#include "player/render/grid_mesh.h"

#include <algorithm>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/render/render_context.h"

namespace {

IDirect3DIndexBuffer9* CreateIndexBuffer(UINT bytes) {
  IDirect3DDevice9* device = GetPlayerDevice();
  IDirect3DIndexBuffer9* buffer = nullptr;
  if (!device || bytes == 0) return nullptr;
  if (FAILED(device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &buffer, nullptr)))
    return nullptr;
  return buffer;
}

template <class T>
void AddRefIf(T* p) {
  if (p) p->AddRef();
}

}  // namespace

// ---- Blocks -------------------------------------------------------------------------------------------------

bool VertexBufferBlock::Create(UINT n, UINT stride, DWORD fvf, DWORD usage) {
  Release();
  vertexCount = static_cast<std::int32_t>(n);
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || n == 0) return false;
  if (FAILED(device->CreateVertexBuffer(n * stride, usage, fvf, D3DPOOL_MANAGED, &buffer, nullptr))) {
    buffer = nullptr;
    return false;
  }
  return true;
}

bool VertexBufferBlock::CreateDiffuseTex2(UINT n, DWORD usage) {
  return Create(n, sizeof(GridMesh::DiffuseTex2Vertex), GridMesh::kFvfDiffuseTex2, usage);
}

void VertexBufferBlock::Release() {
  if (buffer && locked) buffer->Unlock();
  locked = nullptr;
  SafeRelease(buffer);
}

void IndexBufferBlock::Release() {
  if (buffer && locked) buffer->Unlock();
  locked = nullptr;
  SafeRelease(buffer);
}

IndexBufferBlock BuildGridIndexBuffer(int w, int h) {
  IndexBufferBlock block;
  if (w < 2 || h < 2) return block;
  // 16-bit indices: a grid beyond 65,536 vertices cannot be addressed and is refused.
  if (static_cast<std::int64_t>(w) * h > kMaxIndexedVertices) return block;
  const UINT indexCount = 6u * static_cast<UINT>(w - 1) * static_cast<UINT>(h - 1);
  block.triangleCount = static_cast<std::int32_t>(indexCount / 3);
  block.buffer = CreateIndexBuffer(indexCount * 2);
  if (!block.buffer) return block;
  if (FAILED(block.buffer->Lock(0, 0, &block.locked, 0)) || !block.locked) {
    block.locked = nullptr;
    return block;
  }
  auto* out = static_cast<std::uint16_t*>(block.locked);
  for (int y = 0; y + 1 < h; ++y) {
    for (int x = 0; x + 1 < w; ++x) {
      const int a = y * w + x;
      const int cell[6] = {a, a + 1, a + w, a + w, a + 1, a + w + 1};
      for (int i : cell) *out++ = static_cast<std::uint16_t>(i);
    }
  }
  block.buffer->Unlock();
  block.locked = nullptr;
  return block;
}

// ---- GridMesh -----------------------------------------------------------------------------------------------

GridMesh::GridMesh(const GridMesh& other)
    : SVI_Frame(other),
      vertices(other.vertices),
      primitiveType(other.primitiveType),
      startIndex(other.startIndex),
      indices(other.indices) {
  trailing[0] = other.trailing[0];
  trailing[1] = other.trailing[1];
  vertices.locked = nullptr;
  indices.locked = nullptr;
  AddRefIf(vertices.buffer);
  AddRefIf(indices.buffer);
}

GridMesh& GridMesh::operator=(const GridMesh& other) {
  if (this == &other) return *this;
  AddRefIf(other.vertices.buffer);
  AddRefIf(other.indices.buffer);
  vertices.Release();
  indices.Release();
  SVI_Frame::operator=(other);
  vertices = other.vertices;
  indices = other.indices;
  vertices.locked = nullptr;
  indices.locked = nullptr;
  primitiveType = other.primitiveType;
  startIndex = other.startIndex;
  trailing[0] = other.trailing[0];
  trailing[1] = other.trailing[1];
  return *this;
}

GridMesh::~GridMesh() {
  indices.Release();
  vertices.Release();
}

void GridMesh::AllocateFormat(int v, int m, UINT stride, DWORD fvf) {
  v = std::max(v, 0);
  m = std::max(m, 0);
  if (v > kMaxIndexedVertices || m > kMaxTriangles) {
    // 16-bit indices cannot address more vertices; the mesh is refused: no buffers to write into.
    vertices.Release();
    indices.Release();
    vertices.vertexCount = 0;
    indices.triangleCount = 0;
    primitiveType = D3DPT_TRIANGLELIST;
    startIndex = 0;
    trailing[0] = 0;
    return;
  }
  const std::int32_t old = indices.triangleCount;
  indices.triangleCount = m;
  if (old < m) {
    indices.Release();
    indices.buffer = CreateIndexBuffer(static_cast<UINT>(m) * 6);
  }
  if (vertices.vertexCount < v) {
    vertices.Create(static_cast<UINT>(v), stride, fvf, D3DUSAGE_WRITEONLY);
  }
  vertices.vertexCount = v;
  primitiveType = D3DPT_TRIANGLELIST;
  startIndex = 0;
  trailing[0] = static_cast<std::uint32_t>(m);
}

void GridMesh::Allocate(int v, int m) { AllocateFormat(v, m, sizeof(DiffuseTex2Vertex), kFvfDiffuseTex2); }

void GridMesh::AllocateColorTex(int v, int m) { AllocateFormat(v, m, sizeof(QuadMeshLayer::Vertex), kFvfColorTex); }

void GridMesh::AllocateQuads(int n) { AllocateQuadsFormat(n, sizeof(DiffuseTex2Vertex), kFvfDiffuseTex2); }

void GridMesh::AllocateColorTexQuads(int n) { AllocateQuadsFormat(n, sizeof(QuadMeshLayer::Vertex), kFvfColorTex); }

void GridMesh::FitColorTexQuads(int n) {
  constexpr int kMostQuads = static_cast<int>(kMaxIndexedVertices / 4);
  n = std::clamp(n, 0, kMostQuads);
  if (vertices.buffer == nullptr || indices.buffer == nullptr || indices.triangleCount < 2 * n) {
    vertices.Release();
    AllocateColorTexQuads(std::min(n + n / 2, kMostQuads));
  }
  trailing[0] = static_cast<std::uint32_t>(2 * n);
}

void GridMesh::AllocateQuadsFormat(int n, UINT stride, DWORD fvf) {
  // Four vertices a quad must stay addressable by 16-bit indices.
  n = std::clamp(n, 0, static_cast<int>(kMaxIndexedVertices / 4));
  vertices.Create(static_cast<UINT>(4 * n), stride, fvf, D3DUSAGE_WRITEONLY);
  primitiveType = D3DPT_TRIANGLELIST;
  startIndex = 0;
  trailing[0] = static_cast<std::uint32_t>(2 * n);
  indices.Release();
  indices.triangleCount = 2 * n;
  indices.buffer = CreateIndexBuffer(static_cast<UINT>(n) * 12);
  if (n == 0 || !indices.buffer) return;
  void* data = nullptr;
  if (FAILED(indices.buffer->Lock(0, 0, &data, 0)) || !data) return;
  auto* out = static_cast<std::uint16_t*>(data);
  for (int k = 0; k < n; ++k) {
    const int b = 4 * k;
    const int quad[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
    for (int i : quad) *out++ = static_cast<std::uint16_t>(i);
  }
  indices.buffer->Unlock();
}

bool GridMesh::CreateVertexBuffer(int n) {
  return vertices.Create(static_cast<UINT>(std::max(n, 0)), sizeof(GridVertex), kFvfGrid, D3DUSAGE_WRITEONLY);
}

bool GridMesh::CreateGrid(int c, int r) {
  trailing[0] = static_cast<std::uint32_t>(c);
  trailing[1] = static_cast<std::uint32_t>(r);
  primitiveType = D3DPT_TRIANGLELIST;
  startIndex = 0;
  indices.Release();
  indices.triangleCount = 0;
  const std::int64_t count = (static_cast<std::int64_t>(c) + 1) * (static_cast<std::int64_t>(r) + 1);
  if (c < 1 || r < 1 || count > kMaxIndexedVertices) {
    // Refused: no cells, or more vertices than 16-bit indices reach.
    vertices.Release();
    vertices.vertexCount = 0;
    trailing[0] = trailing[1] = 0;
    return false;
  }
  CreateVertexBuffer(static_cast<int>(count));
  indices = BuildGridIndexBuffer(c + 1, r + 1);
  return vertices.buffer && indices.buffer;
}

void GridMesh::FillBilinear(const QuadVertex& c0, const QuadVertex& c1, const QuadVertex& c2, const QuadVertex& c3) {
  const int cols = columns(), rowCount = rows();
  if (!vertices.buffer || cols < 1 || rowCount < 1) return;
  if (static_cast<std::int64_t>(cols + 1) * (rowCount + 1) > vertices.vertexCount) return;
  void* data = nullptr;
  if (FAILED(vertices.buffer->Lock(0, 0, &data, 0)) || !data) return;
  auto* out = static_cast<GridVertex*>(data);
  auto lerp = [](const QuadVertex& a, const QuadVertex& b, float t) {
    return QuadVertex{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.u + (b.u - a.u) * t,
                      a.v + (b.v - a.v) * t};
  };
  for (int i = 0; i <= rowCount; ++i) {
    const float ti = static_cast<float>(i) / static_cast<float>(rowCount);
    const QuadVertex left = lerp(c0, c2, ti), right = lerp(c1, c3, ti);
    for (int j = 0; j <= cols; ++j) {
      const QuadVertex p = lerp(left, right, static_cast<float>(j) / static_cast<float>(cols));
      out[i * (cols + 1) + j] = {p.x, p.y, p.z, p.u, p.v};
    }
  }
  vertices.buffer->Unlock();
}

void GridMesh::DrawEffect(ID3DXEffect* effect, const char* technique, DWORD fvf, UINT stride, bool wrap) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || !effect) return;
  RenderContext* context = RenderContext::Current();
  device->SetTransform(D3DTS_VIEW, &context->view);
  device->SetTransform(D3DTS_PROJECTION, &context->projection);
  context->SetWorldTransform(world);
  effect->SetTechnique(technique);
  UINT passes = 0;
  if (FAILED(effect->Begin(&passes, 0))) return;
  for (UINT p = 0; p < passes; ++p) {
    effect->BeginPass(p);
    if (wrap) {
      for (DWORD stage = 0; stage < 2; ++stage) {
        device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
      }
    }
    device->SetIndices(indices.buffer);
    device->SetFVF(fvf);
    device->SetStreamSource(0, vertices.buffer, 0, stride);
    device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(primitiveType), 0, 0,
                                 static_cast<UINT>(std::max(vertices.vertexCount, 0)), 0, primitiveCount());
    effect->EndPass();
  }
  effect->End();
}

void GridMesh::DrawWithEffect(ID3DXEffect* effect, const char* technique, int, bool wrap) {
  DrawEffect(effect, technique, kFvfDiffuseTex2, sizeof(DiffuseTex2Vertex), wrap);
}

void GridMesh::DrawColorTexWithEffect(ID3DXEffect* effect, const char* technique) {
  DrawEffect(effect, technique, kFvfColorTex, sizeof(QuadMeshLayer::Vertex), false);
}

// ---- TexturedMesh -------------------------------------------------------------------------------------------

TexturedMesh::TexturedMesh(const TexturedMesh& other)
    : SVI_Frame(other),
      vertices(other.vertices),
      primitiveType(other.primitiveType),
      startIndex(other.startIndex),
      indices(other.indices),
      object(other.object) {
  vertices.locked = nullptr;
  indices.locked = nullptr;
  AddRefIf(vertices.buffer);
  AddRefIf(indices.buffer);
  AddRefIf(object);
}

TexturedMesh& TexturedMesh::operator=(const TexturedMesh& other) {
  if (this == &other) return *this;
  AddRefIf(other.vertices.buffer);
  AddRefIf(other.indices.buffer);
  AddRefIf(other.object);
  SafeRelease(object);
  indices.Release();
  vertices.Release();
  SVI_Frame::operator=(other);
  vertices = other.vertices;
  indices = other.indices;
  vertices.locked = nullptr;
  indices.locked = nullptr;
  primitiveType = other.primitiveType;
  startIndex = other.startIndex;
  object = other.object;
  return *this;
}

TexturedMesh::~TexturedMesh() {
  SafeRelease(object);
  indices.Release();
  vertices.Release();
}
