#include "particles/classic/runtime.h"

#include <algorithm>
#include <utility>

#include "geometry/vector_utils.h"
#include "particles/classic/description.h"
#include "particles/classic/engine.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/document/document.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

QuadTexCoords QuadTexCoords::Of(const ImageTexture* record, const ClassicParticleEngine& engine) {
  float ua = 0.0f, ub = record != nullptr ? record->uScale : 1.0f;
  float va = 0.0f, vb = record != nullptr ? record->vScale : 1.0f;
  if (engine.mirrorU.value != 0) std::swap(ua, ub);
  if (engine.mirrorV.value != 0) std::swap(va, vb);
  return {{ua, ua, ub, ub}, {vb, va, vb, va}};
}

// ---- The runtime object ---------------------------------------------------------------------------------------

SVI_ParticleSystemMech::SVI_ParticleSystemMech(SVI_ParticleSystemCtrl* ctrl) : DS_ABObj(ctrl), ctrl(ctrl) {}

SVI_ParticleSystemMech::~SVI_ParticleSystemMech() {
  quadCounts.clear();
  layers.clear();
}

void SVI_ParticleSystemMech::Render(DS_2D_Light* renderer, std::int32_t* prePassCount) {
  if (ctrl != nullptr) ctrl->Render(renderer, prePassCount);
}

std::int32_t SVI_ParticleSystemMech::NeedsPrePass() {
  if (enabled == 0 || ctrl == nullptr) return 0;
  return static_cast<std::int32_t>(ctrl->PrePassCount());
}

void SVI_ParticleSystemMech::Update(float localTime) {
  if (ctrl != nullptr) ctrl->Advance(localTime);
}

void SVI_ParticleSystemMech::ResizeLayers(std::size_t n) {
  layers.resize(n);
  quadCounts.resize(n, 0u);
}

bool SVI_ParticleSystemMech::SetLayerQuads(std::size_t layer, std::uint32_t n, const ImageTexture* record,
                                           const ClassicParticleEngine& engine) {
  if (layer >= layers.size()) return false;
  const bool remade = GrowLayer(layer, n);
  FillLayer(layer, record, engine);
  return remade;
}

bool SVI_ParticleSystemMech::GrowLayer(std::size_t layer, std::uint32_t n) {
  if (layer >= layers.size()) return false;
  QuadMeshLayer& target = layers[layer];
  n = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(kMaxLayerQuads));
  bool remade = false;
  if (2u * n > target.TriangleCapacity()) {
    target.Release();
    target.Allocate(n);
    remade = true;
  }
  quadCounts[layer] = n;
  return remade;
}

void SVI_ParticleSystemMech::FillLayer(std::size_t layer, const ImageTexture* record,
                                       const ClassicParticleEngine& engine) {
  QuadMeshLayer::Vertex* v = LockLayer(layer);
  if (v == nullptr) return;
  const QuadTexCoords uv = QuadTexCoords::Of(record, engine);
  const std::size_t quads = layers[layer].TriangleCapacity() / 2u;
  for (std::size_t k = 0; k < quads; ++k, v += 4)
    for (int i = 0; i < 4; ++i) {
      v[i].u = uv.u[i];
      v[i].v = uv.v[i];
    }
  UnlockLayer(layer);
}

void SVI_ParticleSystemMech::WriteQuadColor(QuadMeshLayer::Vertex* vertices, float opacity) const {
  if (ctrl == nullptr || vertices == nullptr) return;
  const ColorListParams& colours = ctrl->engine.colors;
  const COLORREF first = colours.colours.value.empty() ? 0xFFFFFFu : colours.colours.value.front();
  SetQuadVertexColors(first, vertices, opacity * static_cast<float>(colours.alpha.scaled));
}

void SVI_ParticleSystemMech::DrawLayer(ID3DXEffect* effect, const char* technique, std::size_t layer) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (device == nullptr || effect == nullptr || layer >= layers.size()) return;
  const QuadMeshLayer& source = layers[layer];
  if (source.vertexBuffer == nullptr || source.indexBuffer == nullptr) return;
  RenderContext* context = RenderContext::Current();
  if (context != nullptr) {
    device->SetTransform(D3DTS_VIEW, &context->view);
    device->SetTransform(D3DTS_PROJECTION, &context->projection);
    context->SetWorldTransform(source.world);
  }
  if (technique != nullptr) effect->SetTechnique(technique);
  UINT passes = 0;
  if (FAILED(effect->Begin(&passes, 0))) return;
  for (UINT pass = 0; pass < passes; ++pass) {
    effect->BeginPass(pass);
    device->SetIndices(source.indexBuffer);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetStreamSource(0, source.vertexBuffer, 0, sizeof(QuadMeshLayer::Vertex));
    if (quadCounts[layer] > 0)
      device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(source.primitiveType), 0, 0, source.vertexCount, 0,
                                   2u * quadCounts[layer]);
    effect->EndPass();
  }
  effect->End();
}

QuadMeshLayer::Vertex* SVI_ParticleSystemMech::LockLayer(std::size_t layer) {
  if (layer >= layers.size()) return nullptr;
  QuadMeshLayer& target = layers[layer];
  if (target.vertexBuffer == nullptr) return nullptr;
  void* data = nullptr;
  if (FAILED(target.vertexBuffer->Lock(0, 0, &data, 0)) || data == nullptr) return nullptr;
  target.locked = data;
  return static_cast<QuadMeshLayer::Vertex*>(data);
}

void SVI_ParticleSystemMech::UnlockLayer(std::size_t layer) {
  if (layer >= layers.size()) return;
  QuadMeshLayer& target = layers[layer];
  if (target.vertexBuffer != nullptr && target.locked != nullptr) target.vertexBuffer->Unlock();
  target.locked = nullptr;
}

// ---- Envelopes ------------------------------------------------------------------------------------------------

float EnvelopeFactor(const PercentParams4& envelope, float t) {
  const float g = envelope.p[0].scaled, s = envelope.p[1].scaled;
  const float a = envelope.p[2].scaled, b = envelope.p[3].scaled;
  if (g > t) return (t / g) * (1.0f - a) + a;
  if (t > s) {
    // A ramp-out starting at the very end has no length to divide by: past it only the end value is left.
    if (s >= 1.0f) return b;
    return ((1.0f - t) / (1.0f - s)) * (1.0f - b) + b;
  }
  return 1.0f;
}

// ---- Particle quads -------------------------------------------------------------------------------------------

namespace {

// v x M as a point: M's translation row added, the result divided by w.
D3DXVECTOR3 TransformAxis(float x, float y, const D3DXMATRIX& m) {
  const float w = x * m._14 + y * m._24 + m._44;
  const float k = w != 0.0f ? 1.0f / w : 1.0f;
  return {(x * m._11 + y * m._21 + m._41) * k, (x * m._12 + y * m._22 + m._42) * k, (x * m._13 + y * m._23 + m._43) * k};
}

// The quad's rotation: the particle's orientation, turned by its spin or towards its motion.
D3DXMATRIX QuadOrientation(const ClassicParticleEngine& engine, const RoutineParticle& p) {
  D3DXMATRIX m = p.orientation;
  if (engine.rotationMode.value == 2) {
    const float angle = engine.spinSpeed.value != 0 ? p.spin * engine.spinSpeed.time : 0.0f;
    if (angle != 0.0f) {
      D3DXMATRIX turn;
      D3DXMatrixRotationZ(&turn, angle);
      D3DXMatrixMultiply(&m, &m, &turn);
    }
  } else if (engine.rotationMode.value == 1) {
    D3DXVECTOR3 heading = p.velocity;
    const float length = D3DXVec3Length(&heading);
    if (length > 0.0f) {
      heading /= length;
      // Turns +x into the heading; a particle moving exactly along -x gets the half turn.
      static const D3DXVECTOR3 kXAxis(1.0f, 0.0f, 0.0f);
      D3DXMATRIX turn;
      MatrixRotationFromTo(&turn, &heading, &kXAxis);
      D3DXMatrixMultiply(&m, &m, &turn);
    }
  }
  return m;
}

// The particle's scale: its random share alone, or the jittered share times its size factor and envelope.
float ParticleScale(const ClassicParticleEngine& engine, const RoutineParticle& p) {
  if ((engine.flags.value & kEngineFixedScale) != 0) return p.random0;
  float s = (1.0f - engine.sizeJitter.scaled * p.random0) * p.factors[RoutineParticle::kSizeFactor];
  const float life = p.LifeSpan();
  if (life > 0.0f) s *= EnvelopeFactor(engine.sizeEnvelope, p.age / life);
  return s;
}

// The particle's quad (w x h at scale 1) into four vertices, the layer's texture coordinates mapped into
// the particle's atlas cell.
void WriteParticleQuad(const ClassicParticleEngine& engine, const RoutineParticle& p, float w, float h,
                       const QuadTexCoords& uv, QuadMeshLayer::Vertex* v) {
  const float s = ParticleScale(engine, p);
  const D3DXMATRIX m = QuadOrientation(engine, p);
  const D3DXVECTOR3 hx = TransformAxis(w * s, 0.0f, m) * 0.5f;
  const D3DXVECTOR3 hy = TransformAxis(0.0f, h * s, m) * 0.5f;
  const AtlasCell& cell = p.atlasCell;
  const D3DXVECTOR3 c = p.position + p.direction * p.factors[RoutineParticle::kAlongFactor] +
                        p.normal * p.factors[RoutineParticle::kAcrossFactor];
  const D3DXVECTOR3 corners[4] = {c - hx + hy, c - hx - hy, c + hx + hy, c + hx - hy};
  const D3DCOLOR colour =
      QuadVertexColor(p.color, engine.ParticleOpacity(p) * static_cast<float>(engine.colors.alpha.scaled));
  for (int i = 0; i < 4; ++i)
    v[i] = {corners[i].x, corners[i].y, corners[i].z, colour, uv.u[i] * cell.width + cell.left,
            uv.v[i] * cell.height + cell.top};
}

}  // namespace


float ClassicParticleEngine::ParticleOpacity(const RoutineParticle& p) const {
  if ((flags.value & kEngineFixedOpacity) != 0) return p.random1;
  const float o = (1.0f - opacityJitter.scaled * p.random1) * p.factors[RoutineParticle::kOpacityFactor];
  const float life = p.LifeSpan();
  if (life <= 0.0f) return o;
  return o * EnvelopeFactor(opacityEnvelope, p.age / life);
}

void ClassicParticleEngine::BuildQuads(RoutineParticleList& particles, SVI_ParticleSystemMech* mech,
                                       unsigned int quadSize, std::size_t layer) {
  if (mech == nullptr) return;
  const ImageTexture* record = textures.empty() ? nullptr : &textures.front();
  const float w = static_cast<float>(quadSize);
  const float h = record != nullptr && record->imageWidth != 0
                      ? w * static_cast<float>(record->imageHeight) / static_cast<float>(record->imageWidth)
                      : w;
  const auto n = static_cast<std::uint32_t>(std::min(particles.size(), kMaxLayerQuads));
  // The texture coordinates are written with the quads: one lock of the buffer a frame.
  const bool remade = mech->GrowLayer(layer, n);
  const QuadTexCoords uv = QuadTexCoords::Of(record, *this);
  QuadMeshLayer::Vertex* v = mech->LockLayer(layer);
  if (v == nullptr) {
    // Fresh buffers hold no quads yet: draw none rather than blank ones.
    if (remade && layer < mech->quadCounts.size()) mech->quadCounts[layer] = 0;
    return;
  }
  std::uint32_t k = 0;
  for (auto it = particles.begin(); it != particles.end() && k < n; ++it, ++k, v += 4)
    if (const RoutineParticle* p = it->get()) WriteParticleQuad(*this, *p, w, h, uv, v);
  mech->UnlockLayer(layer);
}

void SVI_ParticleSystemCtrl::BuildPlainQuads(RoutineParticleList& list, float sizeFactor) {
  if (mech == nullptr || mech->layers.empty()) return;
  const ImageTexture* record = engine.FirstTexture();
  const float w = record != nullptr ? static_cast<float>(record->imageWidth) * sizeFactor : 0.0f;
  const float h = record != nullptr ? static_cast<float>(record->imageHeight) * sizeFactor : 0.0f;
  const auto n = static_cast<std::uint32_t>(std::min(list.size(), kMaxLayerQuads));
  const bool remade = mech->SetLayerQuads(0, n, record, engine);
  QuadMeshLayer::Vertex* v = mech->LockLayer(0);
  if (v == nullptr) {
    if (remade) mech->quadCounts[0] = 0;
    return;
  }
  std::uint32_t k = 0;
  for (auto it = list.begin(); it != list.end() && k < n; ++it, ++k, v += 4) {
    const RoutineParticle* p = it->get();
    if (p == nullptr) continue;
    const float hw = p->random0 * w / 2.0f, hh = p->random0 * h / 2.0f;
    const D3DXVECTOR3& c = p->position;
    const float corners[4][2] = {{c.x - hw, c.y + hh}, {c.x - hw, c.y - hh}, {c.x + hw, c.y + hh}, {c.x + hw, c.y - hh}};
    for (int i = 0; i < 4; ++i) {
      v[i].x = corners[i][0];
      v[i].y = corners[i][1];
      v[i].z = c.z;
    }
    mech->WriteQuadColor(v, p->random1);
  }
  mech->UnlockLayer(0);
}

// ---- Drawing --------------------------------------------------------------------------------------------------

namespace {

IDirect3DTexture9* FirstFrameTexture(const ClassicParticleEngine& engine) {
  return engine.textures.empty() ? nullptr : engine.textures.front().CurrentTexture();
}

}  // namespace

void ClassicParticleEngine::Render(SVI_ParticleSystemMech* mech, std::size_t layer, DS_2D_Light* renderer) {
  RenderGlow(mech, layer, renderer);
  ID3DXEffect* e = effect.get();
  // Without an effect or an image there is nothing to draw the particles with.
  if (e == nullptr || textures.empty() || renderer == nullptr || mech == nullptr || layer >= mech->layers.size())
    return;
  e->SetTexture("Texture0", FirstFrameTexture(*this));
  const char* technique = blendMode.value == 1 ? kBlendSumTechnique : kBlendNormalTechnique;
  renderer->DrawMeshTechnique(MeshDraw::Of(mech->layers[layer]), &e, technique,
                              static_cast<int>(2u * mech->quadCounts[layer]));
}

void ClassicParticleEngine::RenderGlow(SVI_ParticleSystemMech* mech, std::size_t layer, DS_2D_Light* renderer) {
  if (glowMode.value < 1) return;
  ID3DXEffect* e = effect.get();
  // The pass needs the effect, the image and both blur targets (made by the capture on first use); without any
  // of them it is skipped.
  if (e == nullptr || textures.empty() || renderer == nullptr || mech == nullptr || layer >= mech->layers.size())
    return;
  e->SetTexture("Texture0", FirstFrameTexture(*this));
  if (!blur.BeginCapture(renderer)) return;
  mech->DrawLayer(e, kBlendNormalTechnique, layer);
  blur.Blur(renderer, blurPasses.value);
  e->SetTexture("Texture0", blur.targetA);
  const COLORREF c = glowColor.value;
  const float rgb[3] = {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                        static_cast<float>((c >> 16) & 0xFF) / 255.0f};
  e->SetFloatArray("GlowColor", rgb, 3);
  e->SetFloat("GlowBrightness", glowBrightness.scaled);
  // The renderer always has a scene texture to offer (the background when no pre-pass ran).
  if (glowMode.value > 1) {
    e->SetTexture("Background", *renderer->GetSourceTextureSlot());
    e->SetTechnique("DrawGlowScreen");
  } else {
    e->SetTechnique("DrawGlowNormal");
  }
  if (BackgroundQuad* quad = renderer->GetBackgroundQuad()) renderer->DrawTexMesh(MeshDraw::Of(*quad), &e);
  // The effect keeps no reference to a render target: a device reset needs them all released.
  e->SetTexture("Texture0", nullptr);
  e->SetTexture("Background", nullptr);
}

// ---- The description's drawing entry points -------------------------------------------------------------------

DS_ABObj* SVI_ParticleSystemCtrl::CreateRenderObject() {
  SVI_ParticleSystemCtrl* clone = Clone();
  auto* runtime = new SVI_ParticleSystemMech(clone);
  clone->BindMech(runtime);
  clone->Reset();
  return runtime;
}

void SVI_ParticleSystemCtrl::Render(DS_2D_Light* renderer, std::int32_t* pending) {
  // Glow mode 2 reads the scene drawn so far: its pre-pass step is completed before drawing.
  if (engine.glowMode.value == 2 && renderer != nullptr) renderer->AdvancePrePass(pending, false);
  engine.Render(mech, 0, renderer);
}
