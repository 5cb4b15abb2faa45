#include "sprites/generators/generator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "object_model/timing/svi_timing.h"
#include "platform/d3d9/d3d9.h"
#include "player/document/document.h"

void SetScale(UINTSclaleTo<float>& param, float factor, float offset, unsigned int value) {
  param.factor = factor;
  param.offset = offset;
  param.value = value;
  param.undo.OnParamChanged(nullptr);
  param.Recompute();
}

void ReadStored(DS_IOF_Archive& ar, MediaParamT<unsigned int>& param) {
  std::uint32_t v = param.value;
  ar.ReadUInt32(v);
  StoreValue(param, static_cast<unsigned int>(v));
}

void ReadStored(DS_IOF_Archive& ar, MediaParamT<int>& param) {
  std::int32_t v = param.value;
  ar.ReadInt32(v);
  StoreValue(param, static_cast<int>(v));
}

float PresenceOf(const SVI_RenderObjData& description) {
  SVI_Timing* line = description.CurrentTimeLine();
  return line != nullptr ? line->GetPresence() : 1.0f;
}

// ---- The generator ------------------------------------------------------------------------------------------

DS_ParticleGenerator::DS_ParticleGenerator() { SetScale(speed, 0.02f, 0.0f, 50); }

bool DS_ParticleGenerator::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version >= 2) {
    // Each stored emitter sprite is its position alone.
    const std::uint32_t count = ar.ReadCount(3 * 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      SpriteParticle& p = emitters.emplace_back();
      ar.ReadFloat(p.position.x);
      ar.ReadFloat(p.position.y);
      ar.ReadFloat(p.position.z);
    }
  }
  if (version >= 3) {
    ReadSet(ar, lifetime);
    std::uint32_t r = rate.value;
    ar.ReadUInt32(r);
    StoreValue(rate, static_cast<unsigned int>(r));
    ReadSet(ar, particleSize);
    ReadSet(ar, initialSpeed);
    ReadStored(ar, emission);
  } else {
    lifetime.Set(20);
    rate.Set(30);
    particleSize.Set(0);
    initialSpeed.Set(0);
    emission.Set(0);
  }
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_ABObj_Constructor::Read(ar, ar.ReadVersion());
}

void DS_ParticleGenerator::Update(float t, DS_ParticlesObj*) {
  const float s = StepClock(t);
  UpdateSpriteParticles(emitters, s, &spareEmitters);
  UpdateSpriteParticles(emitted, s, &spare);
}

void DS_ParticleGenerator::EmitFromEmitters(float time) {
  // The product is taken in 64 bits and births are capped at what one layer draws, so a hostile rate or a
  // long pause cannot make the loop below run away.
  const double due = static_cast<double>(rate.scaled) * (static_cast<double>(time) - rate.lastTime);
  std::int64_t n = std::isfinite(due) ? static_cast<std::int64_t>(std::clamp(due, -1.0e18, 1.0e18)) : 0;
  if (n != 0) rate.lastTime = time;
  if (emission.value == 0 || n < 1 || emitters.empty()) return;
  n = std::min<std::int64_t>(n, QuadBatch::kMaxQuads);
  for (SpriteParticle& e : emitters) {
    const D3DXVECTOR3 d = e.position - e.origin;
    // The list stops growing at what one layer draws.
    for (std::int64_t i = 0; i < n && emitted.size() < QuadBatch::kMaxQuads; ++i) {
      const float f = static_cast<float>(i + 1) / static_cast<float>(n + 1);
      AddDefaultProcesses(ReuseSprite(emitted, spare, e.origin + d * f), e);
    }
  }
  for (SpriteParticle& e : emitters) e.ResetOrigin();
}

void DS_ParticleGenerator::AddDefaultProcesses(SpriteParticle& p, const SpriteParticle& emitter) {
  p.a[SpriteParticle::kOpacity] = emitter.a[SpriteParticle::kOpacity];
  p.SetProcess<PAgeConst>(0, lifetime.scaled);
  p.SetProcess<PFade>(1, SpriteParticle::kOpacity, 0.0f, lifetime.scaled, -1.0f);
  // The length is drawn before the direction's two angles.
  const float length = initialSpeed.scaled * RandomUnit();
  D3DXVECTOR3 velocity;
  RandomDirectionZY(&velocity, length, 0.0f, 360.0f);
  p.SetProcess<PKinetic>(2, velocity, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  p.KeepProcesses(3);
}

// ---- Quad builders ------------------------------------------------------------------------------------------

namespace {

void Put(QuadMeshLayer::Vertex& v, const D3DXVECTOR3& at, float u, float tv) {
  v = {at.x, at.y, at.z, 0xFFFFFFFFu, u, tv};
}

}  // namespace

void BuildSpriteQuad(QuadMeshLayer::Vertex v[4], const D3DXVECTOR3& m, float w, float h) {
  const float hw = w / 2.0f, hh = h / 2.0f;
  Put(v[0], {m.x - hw, m.y + hh, m.z}, 0.0f, 1.0f);
  Put(v[1], {m.x - hw, m.y - hh, m.z}, 0.0f, 0.0f);
  Put(v[2], {m.x + hw, m.y + hh, m.z}, 1.0f, 1.0f);
  Put(v[3], {m.x + hw, m.y - hh, m.z}, 1.0f, 0.0f);
}

void BuildOrientedQuad(QuadMeshLayer::Vertex v[4], const D3DXVECTOR3& m, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                       float size) {
  const float h = size / 2.0f;
  Put(v[0], m - a * h + b * h, 0.0f, 1.0f);
  Put(v[1], m - a * h - b * h, 0.0f, 0.0f);
  Put(v[2], m + a * h + b * h, 1.0f, 1.0f);
  Put(v[3], m + a * h - b * h, 1.0f, 0.0f);
}

bool BuildSegmentQuad(QuadMeshLayer::Vertex v[4], const D3DXVECTOR3& p, const D3DXVECTOR3& d, float w0, float w1,
                      float length) {
  if (!(length > 0.0f) || !std::isfinite(length)) {
    for (int i = 0; i < 4; ++i) Put(v[i], p, v[i].u, v[i].v);
    return false;
  }
  const D3DXVECTOR3 u = d / length;
  const D3DXVECTOR3 n(-u.y / 2.0f, u.x / 2.0f, 0.0f);
  Put(v[0], p + n * w0, v[0].u, v[0].v);
  Put(v[1], p - n * w0, v[1].u, v[1].v);
  Put(v[2], p + d + n * w1, v[2].u, v[2].v);
  Put(v[3], p + d - n * w1, v[3].u, v[3].v);
  return true;
}

D3DCOLOR SpriteColour(const ColorAlphaParams& colour, float opacity) {
  return QuadVertexColor(colour.colour.value, opacity * static_cast<float>(colour.alpha.scaled));
}

// ---- The runtime object -------------------------------------------------------------------------------------

DS_ParticlesObj::DS_ParticlesObj(DS_ParticleGenerator* generator) : DS_ABObj(generator), generator(generator) {
  if (generator != nullptr) generator->AcquireResources(this);
}

DS_ParticlesObj::~DS_ParticlesObj() {
  quadCounts.clear();
  rectangles.clear();
  layers.clear();
}

void DS_ParticlesObj::Draw(DS_2D_Light* renderer) {
  if (generator != nullptr) generator->Render(renderer, this);
}

std::int32_t DS_ParticlesObj::NeedsPrePass() {
  if (enabled == 0 || generator == nullptr) return 0;
  return generator->NeedsPrePass() && generator->CanCompose() ? 1 : 0;
}

void DS_ParticlesObj::Update(float localTime) {
  if (generator != nullptr) generator->Update(localTime, this);
}

bool DS_ParticlesObj::AppendScreenRects(ScreenRectList& list) {
  for (const auto& layer : rectangles)
    for (const QuadRectF& r : layer)
      list.push_back({TruncateToInt32(r.x), TruncateToInt32(r.y), TruncateToInt32(r.x + r.w), TruncateToInt32(r.y + r.h)});
  return false;
}

void DS_ParticlesObj::SetLayerCount(unsigned int n) {
  layers.resize(n);
  quadCounts.resize(n, 0u);
  rectangles.resize(n);
}

void DS_ParticlesObj::SetQuadCount(unsigned int layer, unsigned int n) {
  if (layer >= layers.size()) return;
  n = std::min<unsigned int>(n, QuadBatch::kMaxQuads);
  QuadMeshLayer& target = layers[layer];
  if (2u * n > target.TriangleCapacity()) {
    target.Release();
    target.Allocate(n);
  }
  rectangles[layer].resize(n, QuadRectF{0.0f, 0.0f, 0.0f, 0.0f});
  quadCounts[layer] = n;
}

bool DS_ParticlesObj::LockLayer(unsigned int layer) {
  if (layer >= layers.size()) return false;
  QuadMeshLayer& target = layers[layer];
  if (target.vertexBuffer != nullptr && target.locked == nullptr) {
    void* data = nullptr;
    if (SUCCEEDED(target.vertexBuffer->Lock(0, 0, &data, 0))) target.locked = data;
  }
  return target.locked != nullptr;
}

void DS_ParticlesObj::UnlockLayer(unsigned int layer) {
  if (layer >= layers.size()) return;
  QuadMeshLayer& target = layers[layer];
  if (target.locked == nullptr) return;
  target.locked = nullptr;
  if (target.vertexBuffer != nullptr) target.vertexBuffer->Unlock();
}

bool DS_ParticlesObj::LockLayerPair(unsigned int first, unsigned int second) {
  if (!LockLayer(first)) return false;
  if (LockLayer(second)) return true;
  UnlockLayer(first);
  return false;
}

void DS_ParticlesObj::SetQuad(unsigned int layer, unsigned int index, const QuadMeshLayer::Vertex v[4]) {
  if (layer >= layers.size()) return;
  QuadMeshLayer& target = layers[layer];
  // A quad beyond the layer's buffers has no place to go.
  if (target.locked == nullptr || index >= target.TriangleCapacity() / 2u) return;
  std::memcpy(static_cast<QuadMeshLayer::Vertex*>(target.locked) + 4u * index, v, 4 * sizeof(QuadMeshLayer::Vertex));
  if (index >= rectangles[layer].size()) return;
  float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, v[i].x);
    x1 = std::max(x1, v[i].x);
    y0 = std::min(y0, v[i].y);
    y1 = std::max(y1, v[i].y);
  }
  rectangles[layer][index] = {x0, y0, x1 - x0, y1 - y0};
}

void DS_ParticlesObj::WriteParticleQuad(unsigned int layer, unsigned int index, const SpriteParticle& p,
                                        float sizeScale, float alphaScale, const ColorAlphaParams& colour) {
  QuadMeshLayer::Vertex v[4];
  const float size = p.a[SpriteParticle::kSize] * sizeScale;
  BuildSpriteQuad(v, p.position, size, size);
  const D3DCOLOR c = SpriteColour(colour, p.a[SpriteParticle::kOpacity] * alphaScale);
  for (auto& vertex : v) vertex.color = c;
  SetQuad(layer, index, v);
}

void DS_ParticlesObj::WriteRotatedParticleQuad(unsigned int, unsigned int index, const SpriteParticle& p, float sx,
                                               float sy, float alphaScale, const ColorAlphaParams& colour) {
  const float s = p.a[SpriteParticle::kSize];
  const float c = std::cos(p.a[SpriteParticle::kRotation]), n = std::sin(p.a[SpriteParticle::kRotation]);
  // (x, y) turned about z: D3DXMatrixRotationZ's row-vector form.
  const D3DXVECTOR3 a(s * sx * c, s * sx * n, 0.0f);
  const D3DXVECTOR3 b(-s * sy * n, s * sy * c, 0.0f);
  QuadMeshLayer::Vertex v[4];
  BuildOrientedQuad(v, p.position, a, b, 1.0f);
  const D3DCOLOR colourValue = SpriteColour(colour, p.a[SpriteParticle::kOpacity] * alphaScale);
  for (auto& vertex : v) vertex.color = colourValue;
  SetQuad(0, index, v);
}
