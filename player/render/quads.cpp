#include "player/render/quads.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/win/windows.h"

namespace {

constexpr float kStripUV[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};

IDirect3DDevice9* Device() { return GetPlayerDevice(); }

// truncate(value x 255), kept inside the byte.
std::uint8_t AlphaByte(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<std::uint8_t>(scaled);
}

void SetAlpha(D3DCOLOR& color, float value) {
  color = (color & 0x00FFFFFFu) | (static_cast<D3DCOLOR>(AlphaByte(value)) << 24);
}

}  // namespace

// ---- QuadVerts ----------------------------------------------------------------------------------------------

QuadVerts::QuadVerts() {
  for (int i = 0; i < 4; ++i) v[i] = {0.0f, 0.0f, 1.0f, kStripUV[i][0], kStripUV[i][1]};
}

void QuadVerts::SetRect(float x, float y, float w, float h) {
  const float xs[4] = {x, x, x + w, x + w};
  const float ys[4] = {y + h, y, y + h, y};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xs[i];
    v[i].y = ys[i];
  }
}

void QuadVerts::SetFullScreen() {
  *this = QuadVerts();
  const D3DSURFACE_DESC desc = GetBackBufferDesc();
  SetRect(0, 0, static_cast<float>(desc.Width), static_cast<float>(desc.Height));
}

void QuadVerts::ScaleToBackBuffer(int w, int h) {
  if (w == 0 || h == 0) return;  // no area to scale from
  const D3DSURFACE_DESC desc = GetBackBufferDesc();
  const float sx = static_cast<float>(desc.Width) / static_cast<float>(w);
  const float sy = static_cast<float>(desc.Height) / static_cast<float>(h);
  for (QuadVertex& q : v) {
    q.x *= sx;
    q.y *= sy;
  }
}

QuadVerts QuadVerts::FitImage(const TextureInfo& image, int w, int h) {
  QuadVerts r;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const float aspect = image.aspect;
  if (!(aspect > 0.0f) || !std::isfinite(aspect) || w <= 0) {
    // An image without a usable aspect fills the area.
    r.SetRect(0, 0, fw, fh);
  } else if (aspect > fh / fw) {
    const float width = fh / aspect;
    r.SetRect((fw - width) * 0.5f, 0, width, fh);
  } else {
    const float height = fw * aspect;
    r.SetRect(0, (fh - height) * 0.5f, fw, height);
  }
  return r;
}

// ---- Vertex buffers -----------------------------------------------------------------------------------------

bool QuadBufferBlock::Create(UINT length, DWORD fvf) {
  Release();
  vertexCount = 4;
  IDirect3DDevice9* device = Device();
  if (!device) return false;
  if (FAILED(device->CreateVertexBuffer(length, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &buffer, nullptr))) {
    buffer = nullptr;
    return false;
  }
  primitiveType = D3DPT_TRIANGLESTRIP;
  primitiveCount = 2;
  return true;
}

void* QuadBufferBlock::Lock() {
  locked = nullptr;
  if (buffer && FAILED(buffer->Lock(0, 0, &locked, 0))) locked = nullptr;
  return locked;
}

void QuadBufferBlock::Unlock() {
  if (buffer && locked) buffer->Unlock();
  locked = nullptr;
}

void QuadBufferBlock::Release() {
  if (buffer && locked) buffer->Unlock();
  locked = nullptr;
  SafeRelease(buffer);
}

// ---- ColorQuad ----------------------------------------------------------------------------------------------

void ColorQuad::Create(const QuadRectF& rect, D3DCOLOR color) {
  if (!vb.Create(4 * sizeof(Vertex), kFvf)) return;
  auto* vertices = static_cast<Vertex*>(vb.Lock());
  if (!vertices) return;
  SetRect(vertices, rect);
  for (int i = 0; i < 4; ++i) vertices[i].color = color;
  vb.Unlock();
}

void ColorQuad::SetRect(Vertex* vertices, const QuadRectF& rect) {
  const float xs[4] = {rect.x, rect.x, rect.x + rect.w, rect.x + rect.w};
  const float ys[4] = {rect.y + rect.h, rect.y, rect.y + rect.h, rect.y};
  for (int i = 0; i < 4; ++i) {
    vertices[i].x = xs[i];
    vertices[i].y = ys[i];
    vertices[i].z = 0.0f;
  }
}

void ColorQuad::SetPositions(const D3DXVECTOR3 positions[4]) {
  auto* vertices = static_cast<Vertex*>(vb.Lock());
  if (!vertices) return;
  for (int i = 0; i < 4; ++i) {
    vertices[i].x = positions[i].x;
    vertices[i].y = positions[i].y;
    vertices[i].z = positions[i].z;
  }
  vb.Unlock();
}

void ColorQuad::SetRGB(D3DCOLOR color) {
  auto* vertices = static_cast<Vertex*>(vb.Lock());
  if (!vertices) return;
  for (int i = 0; i < 4; ++i) vertices[i].color = (vertices[i].color & 0xFF000000u) | (color & 0x00FFFFFFu);
  vb.Unlock();
}

void ColorQuad::SetAlphas(float bottomLeft, float bottomRight, float topLeft, float topRight) {
  auto* vertices = static_cast<Vertex*>(vb.Lock());
  if (!vertices) return;
  SetAlpha(vertices[0].color, bottomLeft);
  SetAlpha(vertices[2].color, bottomRight);
  SetAlpha(vertices[1].color, topLeft);
  SetAlpha(vertices[3].color, topRight);
  vb.Unlock();
}

void ColorQuad::DrawBlended() {
  IDirect3DDevice9* device = Device();
  if (!device) return;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetFVF(kFvf);
  device->SetStreamSource(0, vb.buffer, 0, sizeof(Vertex));
  device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(vb.primitiveType), 0, vb.primitiveCount);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

// ---- ScreenQuad ---------------------------------------------------------------------------------------------

ScreenQuad::~ScreenQuad() {
  SafeRelease(texture2);
  SafeRelease(texture);
}

void ScreenQuad::Create(const QuadVerts& positions, D3DCOLOR color) {
  if (!vb.Create(4 * sizeof(Vertex), kFvf)) return;
  vbFvf = kFvf;
  auto* vertices = static_cast<Vertex*>(vb.Lock());
  if (!vertices) return;
  SetPositions(vertices, positions);
  for (int i = 0; i < 4; ++i) vertices[i].color = color;
  vb.Unlock();
}

void ScreenQuad::SetPositions(Vertex* vertices, const QuadVerts& positions) {
  for (int i = 0; i < 4; ++i) {
    vertices[i].x = positions.v[i].x;
    vertices[i].y = positions.v[i].y;
    vertices[i].z = 0.0f;
    vertices[i].rhw = positions.v[i].z;
  }
}

void ScreenQuad::SetFade(float bottomLeft, float bottomRight, float topLeft, float topRight) {
  void* data = vb.Lock();
  if (!data) return;
  // Both layouts start with x, y, z, rhw, colour; only the stride differs.
  const std::size_t stride = IsTextured() ? sizeof(TexVertex) : sizeof(Vertex);
  auto colorAt = [&](int i) -> D3DCOLOR& {
    return *reinterpret_cast<D3DCOLOR*>(static_cast<std::uint8_t*>(data) + i * stride + 16);
  };
  SetAlpha(colorAt(0), bottomLeft);
  SetAlpha(colorAt(2), bottomRight);
  SetAlpha(colorAt(1), topLeft);
  SetAlpha(colorAt(3), topRight);
  vb.Unlock();
}

void ScreenQuad::SetVertices(TexVertex* vertices, const QuadVerts& positions) {
  for (int i = 0; i < 4; ++i) {
    vertices[i].x = positions.v[i].x;
    vertices[i].y = positions.v[i].y;
    vertices[i].z = 0.0f;
    vertices[i].rhw = positions.v[i].z;
    vertices[i].u = positions.v[i].u;
    vertices[i].v = positions.v[i].v;
  }
}

void ScreenQuad::SetTexture(IDirect3DTexture9* newTexture, const QuadVerts& positions) {
  AssignRef(texture, newTexture);
  if (!vb.Create(4 * sizeof(TexVertex), kTexFvf)) return;
  vbFvf = kTexFvf;
  auto* vertices = static_cast<TexVertex*>(vb.Lock());
  if (!vertices) return;
  SetVertices(vertices, positions);
  for (int i = 0; i < 4; ++i) vertices[i].color = 0xFFFFFFFFu;
  vb.Unlock();
}

void ScreenQuad::LoadTextureResource(int, const QuadVerts& positions) {
  SafeRelease(texture);
  // The integer name 0 is the null name: no resource of the player answers it.
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(0), u"DDS");
  if (found) {
    HGLOBAL data = LoadResource(nullptr, found);
    const void* bytes = data ? LockResource(data) : nullptr;
    if (bytes && GetPlayerDevice())
      D3DXCreateTextureFromFileInMemoryEx(GetPlayerDevice(), bytes, SizeofResource(nullptr, found), D3DX_DEFAULT,
                                          D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                          D3DX_FILTER_NONE, 0, nullptr, nullptr, &texture);
  }
  IDirect3DTexture9* kept = texture;
  texture = nullptr;
  SetTexture(kept, positions);
  SafeRelease(kept);
}

void ScreenQuad::SetTextureCopy(IDirect3DTexture9* const* source, int level) {
  if (!source || !*source || level < 0 || level > 8) return;
  IDirect3DTexture9* copy = nullptr;
  const UINT size = 128u << level;
  CopyTexture(*source, &copy, size, size, D3DFMT_UNKNOWN);
  SafeRelease(texture2);
  texture2 = copy;
}

// ---- BackgroundQuad -----------------------------------------------------------------------------------------

BackgroundQuad::~BackgroundQuad() {
  SafeRelease(imageInfo.texture);
  SafeRelease(texture);
}

void BackgroundQuad::Create() {
  if (!vb.Create(4 * sizeof(Vertex), kFvf)) return;
  auto* vertices = static_cast<Vertex*>(vb.Lock());
  if (!vertices) return;
  for (int i = 0; i < 4; ++i) vertices[i] = {0, 0, 0, kStripUV[i][0], kStripUV[i][1]};
  vb.Unlock();
}

void BackgroundQuad::SetSize(float w, float h) {
  auto* vertices = static_cast<Vertex*>(vb.Lock());
  if (!vertices) return;
  const float xs[4] = {0, 0, w, w};
  const float ys[4] = {h, 0, h, 0};
  for (int i = 0; i < 4; ++i) {
    vertices[i].x = xs[i];
    vertices[i].y = ys[i];
    vertices[i].z = 0.0f;
  }
  vb.Unlock();
}

void BackgroundQuad::Draw(IDirect3DTexture9* with) {
  if (IDirect3DDevice9* device = Device()) device->SetTexture(0, with);
  DrawGeometry();
}

void BackgroundQuad::DrawGeometry() {
  IDirect3DDevice9* device = Device();
  if (!device || !vb.buffer) return;
  device->SetFVF(kFvf);
  device->SetStreamSource(0, vb.buffer, 0, sizeof(Vertex));
  device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(vb.primitiveType), 0, vb.primitiveCount);
}

// ---- Quad batches -------------------------------------------------------------------------------------------

QuadMeshLayer::QuadMeshLayer(const QuadMeshLayer& other) : SVI_Frame(other) { ShareBuffersOf(other); }

QuadMeshLayer::QuadMeshLayer(QuadMeshLayer&& other) noexcept : SVI_Frame(other) { TakeBuffersOf(other); }

QuadMeshLayer& QuadMeshLayer::operator=(const QuadMeshLayer& other) {
  if (this == &other) return *this;
  SVI_Frame::operator=(other);
  Release();
  ShareBuffersOf(other);
  return *this;
}

QuadMeshLayer& QuadMeshLayer::operator=(QuadMeshLayer&& other) noexcept {
  if (this == &other) return *this;
  SVI_Frame::operator=(other);
  Release();
  TakeBuffersOf(other);
  return *this;
}

QuadMeshLayer::~QuadMeshLayer() { Release(); }

void QuadMeshLayer::ShareBuffersOf(const QuadMeshLayer& other) {
  vertexBuffer = other.vertexBuffer;
  indexBuffer = other.indexBuffer;
  if (vertexBuffer) vertexBuffer->AddRef();
  if (indexBuffer) indexBuffer->AddRef();
  locked = nullptr;
  vertexCount = other.vertexCount;
  primitiveType = other.primitiveType;
  indexCount = other.indexCount;
}

// The moved-from layer keeps no buffer and no lock: the lock moves with the buffer.
void QuadMeshLayer::TakeBuffersOf(QuadMeshLayer& other) {
  vertexBuffer = std::exchange(other.vertexBuffer, nullptr);
  indexBuffer = std::exchange(other.indexBuffer, nullptr);
  locked = std::exchange(other.locked, nullptr);
  vertexCount = other.vertexCount;
  primitiveType = other.primitiveType;
  indexCount = other.indexCount;
}

UINT QuadMeshLayer::Allocate(UINT n) { return QuadBatch::Allocate(this, n); }

void QuadMeshLayer::Release() {
  if (vertexBuffer && locked) vertexBuffer->Unlock();
  locked = nullptr;
  SafeRelease(vertexBuffer);
  SafeRelease(indexBuffer);
}

bool QuadMeshLayer::CreateBuffers(UINT n, UINT m) {
  Release();
  vertexCount = n;
  indexCount = m;
  primitiveType = D3DPT_TRIANGLELIST;
  IDirect3DDevice9* device = Device();
  // 16-bit indices reach 65,536 vertices; more is refused rather than made unaddressable.
  if (!device || n == 0 || m == 0 || n > 65536 || m > 6 * 65536) return false;
  if (FAILED(device->CreateVertexBuffer(n * sizeof(Vertex), D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_MANAGED,
                                        &vertexBuffer, nullptr)))
    vertexBuffer = nullptr;
  if (FAILED(device->CreateIndexBuffer(m * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indexBuffer,
                                       nullptr)))
    indexBuffer = nullptr;
  return vertexBuffer && indexBuffer;
}

UINT QuadBatch::Allocate(QuadMeshLayer* layer, UINT n) {
  if (!layer) return 0;
  n = std::min(n, kMaxQuads);
  if (!layer->CreateBuffers(4 * n, 6 * n)) return n;
  void* indexData = nullptr;
  if (SUCCEEDED(layer->indexBuffer->Lock(0, 0, &indexData, 0)) && indexData) {
    auto* idx = static_cast<std::uint16_t*>(indexData);
    for (UINT k = 0; k < n; ++k) {
      const auto b = static_cast<std::uint16_t>(4 * k);
      const std::uint16_t quad[6] = {b, static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 2),
                                     static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 1),
                                     static_cast<std::uint16_t>(b + 3)};
      std::memcpy(idx + 6 * k, quad, sizeof(quad));
    }
    layer->indexBuffer->Unlock();
  }
  void* vertexData = nullptr;
  if (SUCCEEDED(layer->vertexBuffer->Lock(0, 0, &vertexData, 0)) && vertexData) {
    auto* vertices = static_cast<QuadMeshLayer::Vertex*>(vertexData);
    for (UINT i = 0; i < 4 * n; ++i) vertices[i] = {0, 0, 0, 0, kStripUV[i % 4][0], kStripUV[i % 4][1]};
    layer->vertexBuffer->Unlock();
  }
  return n;
}

// ---- Vertex colours -----------------------------------------------------------------------------------------

D3DCOLOR QuadVertexColor(COLORREF color, float alpha) {
  auto channel = [](float value) -> D3DCOLOR {
    const float f = value / 255.0f;
    if (f >= 1.0f) return 255;
    if (f <= 0.0f) return 0;
    return static_cast<D3DCOLOR>(static_cast<int>(f * 255.0f + 0.5f));
  };
  return (channel(alpha) << 24) | (channel(static_cast<float>(color & 0xFF)) << 16) |
         (channel(static_cast<float>((color >> 8) & 0xFF)) << 8) | channel(static_cast<float>((color >> 16) & 0xFF));
}

void SetQuadVertexColors(COLORREF color, QuadMeshLayer::Vertex* vertices, float alpha) {
  if (!vertices) return;
  const D3DCOLOR c = QuadVertexColor(color, alpha);
  for (int i = 0; i < 4; ++i) vertices[i].color = c;
}
