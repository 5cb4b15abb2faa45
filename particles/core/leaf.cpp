#include "particles/core/leaf.h"

#include <algorithm>

#include "object_model/archive/archive.h"
#include "particles/core/transforms.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9core.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/document/document.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

namespace {

constexpr const char* kBlendTechniques[4] = {"BlendNormal", "BlendNormal_AlphaPM", "BlendSum", "BlendSum"};

void ReadIntDirect(DS_IOF_Archive& ar, MediaParamT<int>& param) { ar.ReadInt32(param.value); }

// The corner of a quad turned by M, then placed at the particle and composed with its render matrix.
D3DXVECTOR3 PlaceCorner(float x, float y, const D3DXMATRIX& m, const D3DXVECTOR3& at, const D3DXMATRIX& render) {
  return TransformPoint(TransformPoint(D3DXVECTOR3(x, y, 0.0f), m) + at, render);
}

// v x the upper 3 x 3 of M: a direction placed without the translation.
D3DXVECTOR3 TurnByMatrix(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  return D3DXVECTOR3(v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
                     v.x * m._13 + v.y * m._23 + v.z * m._33);
}

}  // namespace

SVI_PSTree_Leaf::SVI_PSTree_Leaf() {
  Rescale(stretch, 0.01f, 0.0f);
  stretch.Set(100, nullptr);
  controls.Bind(this);
}

void SVI_PSTree_Leaf::ReadTexture(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version >= 2) {
    ReadAlerterTextureSRC(ar, texture);
    return;
  }
  // The old form: a named image link that becomes a built-in image source, then the frame value and flag.
  auto* source = new SVI_ResIDTex();
  static_cast<DS_NamedFileLinkData&>(*source).Read(ar);
  texture.Set(DS_SafePtr<SVI_TextureSRC>(source), nullptr);
  ReadSet(ar, texture.frameSpeed);
  ar.ReadInt32(texture.reverse.value);
}

void SVI_PSTree_Leaf::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadFileLink(ar, effect);
  ReadTexture(ar, version);
  ReadIntDirect(ar, flipV);
  ReadIntDirect(ar, flipU);
  ReadSet(ar, size);
  colours.Read(ar);
  ReadIntDirect(ar, blend);
  ReadIntDirect(ar, glowMode);
  // Stored directly: the glow's targets are made at Prepare, once the screen size is known.
  std::uint32_t quality = static_cast<std::uint32_t>(glow.quality.value);
  ar.ReadUInt32(quality);
  glow.quality.value = static_cast<int>(quality);
  std::int32_t colour = static_cast<std::int32_t>(glowColour.value);
  ar.ReadInt32(colour);
  glowColour.Set(static_cast<COLORREF>(colour), nullptr);
  ReadSet(ar, glowBrightness);
  ReadIntDirect(ar, glowBlur);
  if (version == 3) {
    ReadSet(ar, stretch);
    ReadSet(ar, stretch.jitter);
  } else if (version >= 4) {
    ReadGraphedValues(ar, stretchGraph, stretch, stretch.jitter);
  }
  if (version >= 3) {
    ar.ReadUInt32(stretchDirection.value);
    stretchDirection.Recompute();
  }
  if (version >= 5) {
    ReadSet(ar, pivotX);
    ReadSet(ar, pivotY);
  } else {
    pivotX.Set(50, nullptr);
    pivotY.Set(50, nullptr);
  }
  ReadNode(ar);
}

std::int32_t SVI_PSTree_Leaf::NeedsPrePass() { return Geometry() != nullptr && glowMode.value == 2 ? 1 : 0; }

void SVI_PSTree_Leaf::SpawnFromParent(const ParticleCell& parent) {
  SVI_PtclSys_Geometry* g = Geometry();
  if (g == nullptr) return;
  spawned_.clear();
  g->SpawnFromParent(spawned_, parent);
  for (const ParticleCell& cell : spawned_) AddTransform<PtclTr_Color>(*cell, &colours, RandomUnit());
  spawned_.clear();
}

std::int32_t SVI_PSTree_Leaf::Update(float dt, const ParticleCells&) {
  SVI_PtclSys_Geometry* g = Geometry();
  if (g == nullptr) return 0;
  texture.Advance(dt);
  g->AdvanceParticles(dt);
  return 1;
}

void SVI_PSTree_Leaf::Prepare() {
  controls.Clear();
  controls.AddCallback(&SVI_PSTree_Leaf::AcquireTextures, texture);
  AcquireTextures();
  // Only the size: the targets are made when the leaf first draws its glow.
  SizeGlowTargets();
  if (DS_DocResManager* store = CurrentDocStore()) {
    const ComRef<ID3DXEffect> blurEffect(store->GetEffect(effect));
    glow.SetEffect(blurEffect.get());
  }
  SVI_PSTree_Node::Prepare();
}

bool SVI_PSTree_Leaf::SizeGlowTargets() {
  const RenderContext* context = RenderContext::Current();
  screenWidth = static_cast<std::int32_t>(context->imageWidth);
  screenHeight = static_cast<std::int32_t>(context->imageHeight);
  if (screenWidth == 0 || screenHeight == 0) return false;
  glow.baseWidth = screenWidth;
  glow.baseHeight = screenHeight;
  glow.ComputeSize();
  return true;
}

void SVI_PSTree_Leaf::AcquireTextures() {
  texture.AcquireTextures(D3DX_DEFAULT);
  SVI_PtclSys_Geometry* g = Geometry();
  if (g == nullptr) return;
  const SVI_TextureSRC* source = texture.source();
  g->atlasColumns = source != nullptr ? source->setting1 : 1;
  g->atlasRows = source != nullptr ? source->setting2 : 1;
  for (const ParticleCell& cell : g->particles) RandomAtlasCell(*cell, g->atlasColumns, g->atlasRows);
}

std::int32_t SVI_PSTree_Leaf::AtlasColumns() const {
  const SVI_TextureSRC* source = texture.source();
  return std::max(source != nullptr ? source->setting1 : 1, 1);
}

std::int32_t SVI_PSTree_Leaf::AtlasRows() const {
  const SVI_TextureSRC* source = texture.source();
  return std::max(source != nullptr ? source->setting2 : 1, 1);
}

IDirect3DTexture9* SVI_PSTree_Leaf::CurrentFrameTexture() const {
  return texture.textures.empty() ? nullptr : texture.textures.front().CurrentTexture();
}

std::int32_t SVI_PSTree_Leaf::TechniqueIndex() const {
  const SVI_TextureSRC* source = texture.source();
  const std::int32_t premultiplied = source != nullptr && source->flag != 0 ? 1 : 0;
  return premultiplied + 2 * std::clamp(blend.value, 0, 1);
}

const char* SVI_PSTree_Leaf::TechniqueName() const { return kBlendTechniques[TechniqueIndex()]; }

void SVI_PSTree_Leaf::BuildDrawRecords(SVI_PtclSys_Mesh& owner, std::size_t& index) {
  SVI_PtclSys_Geometry* g = Geometry();
  if (g == nullptr) return;
  DrawBatchRecord* record = owner.Record(index++);
  if (record == nullptr) return;
  const std::size_t n = std::min(g->particles.size(), kMaxGeometryParticles);
  record->FitColorTexQuads(static_cast<int>(n));
  if (record->vertices.buffer == nullptr || n == 0) return;
  void* data = nullptr;
  // Only the quads drawn are written: the buffer may have room for more.
  const auto bytes = static_cast<UINT>(4 * n * sizeof(QuadMeshLayer::Vertex));
  if (FAILED(record->vertices.buffer->Lock(0, bytes, &data, 0)) || data == nullptr) return;
  FillQuads(data, n);
  record->vertices.buffer->Unlock();
}

void SVI_PSTree_Leaf::FillQuads(void* vertices, std::size_t count) {
  const SVI_PtclSys_Geometry& g = *Geometry();
  auto* out = static_cast<QuadMeshLayer::Vertex*>(vertices);
  const float w = static_cast<float>(size.value);
  float uExtent = 1.0f, vExtent = 1.0f, aspect = 1.0f;
  if (!texture.textures.empty()) {
    const ImageTexture& first = texture.textures.front();
    uExtent = first.uScale;
    vExtent = first.vScale;
    aspect = first.aspect;
  }
  const SVI_TextureSRC* source = texture.source();
  const float columns = static_cast<float>(std::max(source != nullptr ? source->setting1 : 1, 1));
  const float rows = static_cast<float>(std::max(source != nullptr ? source->setting2 : 1, 1));
  const float h = w * aspect * columns / rows;
  D3DXMATRIX pivotAndTurn;
  D3DXMatrixTranslation(&pivotAndTurn, -w * pivotX.scaled, -h * pivotY.scaled, -0.0f);
  D3DXMatrixMultiply(&pivotAndTurn, &pivotAndTurn, &stretchDirection.rotation);
  // Without a stretch direction both turns are identities and their products are skipped.
  const bool turned = !IsIdentityMatrix(stretchDirection.rotation);
  D3DXMATRIX turnBack = stretchDirection.rotation;
  turnBack._12 = -turnBack._12;
  turnBack._21 = -turnBack._21;
  const float constancy = stretch.jitter.scaled;
  const auto alphaScale = static_cast<float>(colours.alpha.scaled);
  float u0 = 0.0f, u1 = uExtent, vA = vExtent, vB = 0.0f;
  if (flipU.value != 0) std::swap(u0, u1);
  if (flipV.value != 0) std::swap(vA, vB);
  const float corners[4][4] = {{-w / 2, h / 2, u0, vA}, {-w / 2, -h / 2, u0, vB}, {w / 2, h / 2, u1, vA},
                               {w / 2, -h / 2, u1, vB}};
  // The usual stretch graph is the constant one: read once, not at every particle's life.
  const SVI_VGraph* graph = stretchGraph.object();
  const bool constantGraph = graph == nullptr || dynamic_cast<const SVI_VGraph_Const*>(graph) != nullptr;
  const float graphValue = constantGraph ? stretchGraph.ValueAt(0.0f) : 0.0f;
  ParentView view;
  for (std::size_t i = 0; i < count; ++i) {
    PrefetchAhead(g.particles, i, false);
    ParticleRecord& p = *g.particles[i];
    const std::uint32_t alpha = ClampedByte(std::min(1.0f, p.WorldAlphaIn(view)) * alphaScale);
    const float shaped = constantGraph ? graphValue : stretchGraph.ValueAt(p.life());
    const float k = (RandomUnit() * (1.0f - constancy) + constancy) * stretch.scaled * shaped;
    D3DXMATRIX m = pivotAndTurn;
    for (int r = 0; r < 4; ++r) m.m[r][0] *= k;
    if (turned) D3DXMatrixMultiply(&m, &m, &turnBack);
    if (!IsIdentityMatrix(p.rotation)) D3DXMatrixMultiply(&m, &m, &p.rotation);
    D3DXVECTOR3 at = p.WorldPositionIn(view);
    at.z = p.position().z;
    const D3DCOLOR colour = (alpha << 24) | (ClampedByte(p.colour().x) << 16) | (ClampedByte(p.colour().y) << 8) |
                            ClampedByte(p.colour().z);
    if (IsAffineMatrix(m) && IsAffineMatrix(p.render)) {
      // Neither matrix divides by w: a corner is the placed centre plus its offsets along the two placed axes.
      const D3DXVECTOR3 centre = TransformPoint(D3DXVECTOR3(m._41, m._42, m._43) + at, p.render);
      const D3DXVECTOR3 ex = TurnByMatrix(D3DXVECTOR3(m._11, m._12, m._13), p.render);
      const D3DXVECTOR3 ey = TurnByMatrix(D3DXVECTOR3(m._21, m._22, m._23), p.render);
      for (const auto& c : corners) {
        const D3DXVECTOR3 v = centre + ex * c[0] + ey * c[1];
        *out++ = {v.x, v.y, v.z, colour, c[2] * p.texTransform[0] + p.texTransform[2],
                  c[3] * p.texTransform[1] + p.texTransform[3]};
      }
      continue;
    }
    for (const auto& c : corners) {
      const D3DXVECTOR3 v = PlaceCorner(c[0], c[1], m, at, p.render);
      *out++ = {v.x, v.y, v.z, colour, c[2] * p.texTransform[0] + p.texTransform[2],
                c[3] * p.texTransform[1] + p.texTransform[3]};
    }
  }
}

void SVI_PSTree_Leaf::Render(SVI_PtclSys_Mesh& owner, std::size_t& index, ID3DXEffect* drawEffect,
                             DS_2D_Light* renderer, std::int32_t* pass) {
  if (Geometry() == nullptr) return;
  if (NeedsPrePass() == 1 && renderer != nullptr && pass != nullptr) renderer->AdvancePrePass(pass, false);
  DrawBatchRecord* record = owner.Record(index++);
  // Without an effect the tree draws nothing, but its records and pre-pass steps are still taken.
  if (record == nullptr || drawEffect == nullptr) return;
  if (glowMode.value > 0 && renderer != nullptr) DrawGlow(*record, drawEffect, renderer);
  drawEffect->SetTexture("Texture0", CurrentFrameTexture());
  record->DrawColorTexWithEffect(drawEffect, kBlendTechniques[TechniqueIndex()]);
}

void SVI_PSTree_Leaf::DrawGlow(DrawBatchRecord& record, ID3DXEffect* drawEffect, DS_2D_Light* renderer) {
  // A leaf prepared before the picture had a size takes it now; the capture makes the targets on first use, and
  // without them the glow is skipped.
  if ((glow.targetA == nullptr || glow.targetB == nullptr) && !SizeGlowTargets()) return;
  drawEffect->SetTexture("Texture0", CurrentFrameTexture());
  if (!glow.BeginCapture(renderer)) return;
  record.DrawColorTexWithEffect(drawEffect, nullptr);
  glow.Blur(renderer, glowBlur.value);
  drawEffect->SetTexture("Texture0", glow.targetA);
  const COLORREF c = glowColour.value;
  const float rgb[3] = {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                        static_cast<float>((c >> 16) & 0xFF) / 255.0f};
  drawEffect->SetFloatArray("GlowColor", rgb, 3);
  drawEffect->SetFloat("GlowBrightness", glowBrightness.scaled);
  const bool screen = glowMode.value > 1;
  if (screen) drawEffect->SetTexture("Background", *renderer->GetSourceTextureSlot());
  drawEffect->SetTechnique(screen ? "DrawGlowScreen" : "DrawGlowNormal");
  renderer->DrawBackgroundWithEffect(&drawEffect);
  // The effect keeps no reference to a render target: a device reset needs them all released.
  drawEffect->SetTexture("Background", nullptr);
}
