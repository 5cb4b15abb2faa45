#include "sprites/arrays/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/random.h"
#include "platform/d3d9/d3d9.h"

namespace {

bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

unsigned int CappedCount(unsigned int n) { return std::min<unsigned int>(n, QuadBatch::kMaxQuads); }

}  // namespace

// ---- ParticleGeomArray ------------------------------------------------------------------------------------------

ParticleGeomArray::~ParticleGeomArray() { controls.Clear(); }

void ParticleGeomArray::Bind(DS_BaseSpriteProp* settings) {
  owner = settings;
  controls.Clear();
  controls.Bind(this);
  controls.AddSetter(&ParticleGeomArray::SetCount, settings->count);
}

void ParticleGeomArray::SetCount(unsigned int n) {
  if (!owner) return;
  n = CappedCount(n);
  if (n > 0) {
    QuadBatch::Allocate(this, n);
    vertices.assign(static_cast<std::size_t>(n) * 4, QuadMeshLayer::Vertex{});
  }
  DS_BaseSpriteProp& o = *owner;
  sprites.reserve(n);
  while (sprites.size() < n) {
    auto s = std::make_unique<SpriteRecord>();
    s->scale = UniformBetween(o.scaleMin, o.scaleMax);
    s->aspect = imageAspect * (o.frameStrip ? static_cast<float>(o.Frames()) : 1.0f);
    o.Shape(*s);
    s->opacity = 1.0f;
    s->opacityRate = (svi_rand() & 1) ? -o.fadeRate : o.fadeRate;
    o.Recolour(*s);
    sprites.push_back(std::move(s));
    o.InitParticle(*sprites.back());
  }
  while (sprites.size() > n) sprites.pop_back();
}

void ParticleGeomArray::Step(float t) {
  owner->AdvanceViewClock(t);
  owner->spriteSpeed.Advance(t);
  for (const auto& s : sprites) owner->UpdateParticle(*s);
}

void ParticleGeomArray::WriteQuad(const SpriteRecord& s, QuadMeshLayer::Vertex* v, std::uint32_t colour) {
  D3DXVECTOR3 p0 = s.centre - s.axisX * s.halfWidth - s.axisY * s.halfHeight;
  D3DXVECTOR3 a = s.axisX * (2.0f * s.halfWidth);
  D3DXVECTOR3 b = s.axisY * (2.0f * s.halfHeight);
  // A shear or an extent that is not finite (an upright god ray's slant, say) collapses the quad on its
  // centre, so no vertex is ever infinite or NaN.
  if (!Finite(p0) || !Finite(a) || !Finite(b) || !Finite(p0 + a + b)) {
    p0 = Finite(s.centre) ? s.centre : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    a = b = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  }
  const D3DXVECTOR3 corners[4] = {p0 + b, p0, p0 + a + b, p0 + a};
  float top = s.vTop, bottom = s.vBottom;
  if (owner->flipVertical.value != 0) std::swap(top, bottom);
  float left = s.uLeft, right = s.uRight;
  if (owner->frameStrip) {
    const float time = owner->viewTime;
    if (time - stripTime > 1.0f / owner->frameRate) {
      stripFrame = owner->NextFrame(stripFrame);
      stripTime = time;
    } else if (stripTime > time) {
      stripTime = 0.0f;
    }
    const auto frames = static_cast<float>(owner->Frames());
    left = static_cast<float>(stripFrame) / frames;
    right = static_cast<float>(stripFrame + 1) / frames;
  }
  if (owner->flipHorizontal.value != 0) std::swap(left, right);
  const float uv[4][2] = {{left, bottom}, {left, top}, {right, bottom}, {right, top}};
  for (int k = 0; k < 4; ++k)
    v[k] = QuadMeshLayer::Vertex{corners[k].x, corners[k].y, corners[k].z, colour, uv[k][0], uv[k][1]};
}

void ParticleGeomArray::BuildGeometry() {
  const unsigned int n = CappedCount(owner->count.value);
  if (vertices.size() != static_cast<std::size_t>(n) * 4 || sprites.size() < n) return;
  for (unsigned int i = 0; i < n; ++i) {
    const SpriteRecord& s = *sprites[i];
    WriteQuad(s, &vertices[static_cast<std::size_t>(i) * 4], owner->FadeColour(s.argb));
  }
}

void ParticleGeomArray::Upload() {
  if (!vertexBuffer || vertices.empty() || vertexCount != vertices.size()) return;
  void* data = nullptr;
  if (FAILED(vertexBuffer->Lock(0, 0, &data, 0)) || !data) return;
  std::memcpy(data, vertices.data(), vertices.size() * sizeof(QuadMeshLayer::Vertex));
  vertexBuffer->Unlock();
}

// ---- SpriteArray ----------------------------------------------------------------------------------------------

DS_ABObj* DS_ParticleSystemCtrl::CreateRenderObject() {
  ImportLegacyImages();
  return new SpriteArray(Clone());
}

SpriteArray::SpriteArray(DS_ParticleSystemCtrl* settings) : DS_SpriteArrayObj(settings), settings(settings) {
  LoadTextures();
  geometry.imageAspect = images.aspect;
  geometry.Bind(settings);
  if (!settings->secondImage.name.empty()) {
    if (DS_DocResManager* store = CurrentDocStore())
      overlayTexture = ComRef<IDirect3DTexture9>::Share(store->GetImageTexture(settings->secondImage, D3DX_DEFAULT)
                                                            .CurrentTexture());
  }
}

SpriteArray::~SpriteArray() { geometry.controls.Clear(); }

void SpriteArray::LoadTextures() {
  DS_DocResManager* store = CurrentDocStore();
  if (!store || settings->image.name.empty()) return;
  if (settings->textureMode == 1) {
    const LinkTextures& list = store->GetTextureList(settings->image);
    images.imageWidth = images.textureWidth = list.width;
    images.imageHeight = images.textureHeight = list.height;
    images.aspect = list.aspect;
    images.textures = list.textures;
    images.durations = list.durations;
    return;
  }
  const bool whole = settings->textureMode == 2;
  const ImageTexture& source = store->GetImageTexture(settings->image, whole ? 1u : static_cast<DWORD>(D3DX_DEFAULT));
  images.imageWidth = source.imageWidth;
  images.imageHeight = source.imageHeight;
  images.textureWidth = whole ? source.textureWidth : source.imageWidth;
  images.textureHeight = whole ? source.textureHeight : source.imageHeight;
  images.uScale = whole ? source.uScale : 1.0f;
  images.vScale = whole ? source.vScale : 1.0f;
  images.aspect = source.aspect;
  images.textures = source.textures;
  images.durations = source.durations;
  images.ResetFrameClock();
}

void SpriteArray::Draw(DS_2D_Light* renderer) {
  if (renderer) renderer->DrawSpriteArray(this);
}

std::int32_t SpriteArray::SpriteCount() {
  const std::uint32_t n = std::min<std::size_t>(settings->GetParticleCount(), geometry.QuadCapacity());
  return static_cast<std::int32_t>(std::min<std::size_t>(n, geometry.sprites.size()));
}

void SpriteArray::RestartWithSlide() {
  if (settings->restartWithSlide.value != 0) {
    if (SVI_Timing* line = settings->CurrentTimeLine()) line->Reset();
    settings->Reset();
  }
  for (const auto& s : geometry.sprites) s->Restart();
}

void SpriteArray::Restart() {
  DS_SpriteArrayObj::Restart();
  for (const auto& s : geometry.sprites) s->Restart();
}

void SpriteArray::Update(float localTime) {
  settings->changed = false;
  geometry.Step(localTime);
  bool frameChanged = false;
  if (!images.durations.empty()) {
    const float now = settings->spriteSpeed.time;
    if (images.frameIndex >= images.durations.size()) images.frameIndex = 0;
    if (now - frameChangeTime >= images.durations[images.frameIndex]) {
      frameChangeTime = now;
      images.frameIndex = static_cast<UINT>((images.frameIndex + 1) % images.durations.size());
      frameChanged = true;
    }
  }
  if (settings->staticGeometry.value != 0 && !frameChanged) return;
  geometry.BuildGeometry();
  if (settings->textureMode == 2) MapWholeTexture();
  geometry.Upload();
}

// Every sprite shows the whole image: u from 0 to the texture's u scale, v from 0 to its v scale.
void SpriteArray::MapWholeTexture() {
  float top = 0.0f, bottom = images.vScale, left = 0.0f, right = images.uScale;
  if (settings->flipVertical.value != 0) std::swap(top, bottom);
  if (settings->flipHorizontal.value != 0) std::swap(left, right);
  const float uv[4][2] = {{left, bottom}, {left, top}, {right, bottom}, {right, top}};
  const std::size_t quads = std::min<std::size_t>(settings->count.value, geometry.QuadCapacity());
  for (std::size_t i = 0; i < quads; ++i)
    for (int k = 0; k < 4; ++k) {
      geometry.vertices[i * 4 + static_cast<std::size_t>(k)].u = uv[k][0];
      geometry.vertices[i * 4 + static_cast<std::size_t>(k)].v = uv[k][1];
    }
}

bool SpriteArray::AppendScreenRects(ScreenRectList& list) {
  for (const auto& sp : geometry.sprites) {
    const SpriteRecord& s = *sp;
    const D3DXVECTOR3 p0 = s.centre - s.axisX * s.halfWidth - s.axisY * s.halfHeight;
    const D3DXVECTOR3 a = s.axisX * (2.0f * s.halfWidth), b = s.axisY * (2.0f * s.halfHeight);
    const D3DXVECTOR3 c[4] = {p0, p0 + a, p0 + b, p0 + a + b};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const D3DXVECTOR3& p : c) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    list.push_back(ScreenRect{TruncateToInt32(x0), TruncateToInt32(y0), TruncateToInt32(x1), TruncateToInt32(y1)});
  }
  return false;
}
