#include "particles/graph/curve_leaf.h"

#include <algorithm>
#include <cmath>

#include "geometry/smart_curves.h"
#include "object_model/archive/archive.h"
#include "particles/core/particle_core.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/document/document.h"
#include "player/resources/resources.h"

namespace {

// Blur pass pairs of the inner glow.
constexpr int kInnerGlowBlurPasses = 3;

// a / b, or 0 for a part of no length.
float Ratio(float a, float b) { return b > 0.0f ? a / b : 0.0f; }

D3DXVECTOR3 Lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float f) { return a + (b - a) * f; }

std::uint32_t Channel(float v) {
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255u : static_cast<std::uint32_t>(v);
}

}  // namespace

// ---- Profiles -----------------------------------------------------------------------------------------------

void ProfileTriple::Read(DS_IOF_Archive& ar) {
  ReadCustomGraph(ar, body);
  ReadCustomGraph(ar, tail);
  ReadCustomGraph(ar, head);
}

float ProfileTriple::Evaluate(float bodyLength, float tailLength, float headLength, float lengthFactor,
                              float t) const {
  const float total = (bodyLength + tailLength + headLength) * lengthFactor;
  const float x = total * t;
  const float m = total - (tailLength + headLength);  // the body that remains
  if (m <= 0.0f)
    return head.ValueAt(Ratio(x, headLength)) * tail.ValueAt(Ratio(x - headLength - m, tailLength));
  if (x < headLength) return head.ValueAt(Ratio(x, headLength));
  if (x - headLength <= m) return body.ValueAt(Ratio(x - headLength, m));
  return tail.ValueAt(Ratio(x - headLength - m, tailLength));
}

// ---- The node -----------------------------------------------------------------------------------------------

SVI_PSTree_Curve::SVI_PSTree_Curve() {
  physics = DS_SafePtr<SVI_PtclSys_Physics>(new SVI_PtclSysPhys_FractalCurv());
  physicsKind.Select(1, physics);
  innerGlowColour.colour.value = 0;
  innerGlow.quality.AddControl(&glowQualityCtrl_);
}

SVI_PtclSysPhys_Curves* SVI_PSTree_Curve::Curves() const {
  return dynamic_cast<SVI_PtclSysPhys_Curves*>(physics.get());
}

void SVI_PSTree_Curve::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  std::int32_t kind = physicsKind.kind.value;
  if (version >= 2) ar.ReadInt32(kind);
  // A class without a reader leaves the cell empty: the node then neither updates nor draws.
  DS_SafePtr<SVI_PtclSys_Physics> read(ReadPolymorphic<SVI_PtclSys_Physics>(ar).release());
  if (version < 2) kind = dynamic_cast<SVI_PtclSysPhys_FractalCurv*>(read.get()) != nullptr ? 1 : 2;
  physicsKind.Select(kind, read);
  physics = physicsKind.Current();
  ar.ReadUInt32(bodyLength.value);
  ar.ReadUInt32(tailLength.value);
  ar.ReadUInt32(headLength.value);
  widthProfiles.Read(ar);
  opacityProfiles.Read(ar);
  if (version >= 2) {
    ar.ReadUInt32(stripeWidth.value);
  } else if (SVI_PtclSysPhys_Curves* curves = Curves()) {
    // The old blocks kept the stripe width in the physics' width value.
    const float width = curves->shape0.pair.value.scaled;
    stripeWidth.value = width > 0.0f && width < 4294967296.0f ? static_cast<unsigned int>(width) : 0u;
    curves->shape0.pair.value.Set(1);
  }
  if (version >= 3) ar.ReadInt32(normalise.value);
  if (version >= 4) {
    std::uint32_t quality = static_cast<std::uint32_t>(innerGlow.quality.value);
    ar.ReadUInt32(quality);
    innerGlow.quality.value = static_cast<int>(quality);
    ar.ReadUInt32(innerGlowColour.colour.value);
    ReadSet(ar, innerGlowColour.alpha);
  }
  const DS_IOF_Archive::BlockNesting nesting(ar);
  SVI_PSTree_Leaf::Read(ar, ar.ReadBaseHeader());
}

void SVI_PSTree_Curve::Restart() {
  SVI_PtclSysPhys_Curves* curves = Curves();
  if (curves == nullptr) return;
  for (StripeEntry& entry : curves->stripes) {
    if (!entry.head) continue;
    entry.head->transforms.Clear();
    curves->AttachCurveTransforms(entry.head);
    curves->BuildStripe(entry.stripe, entry.head);
  }
}

void SVI_PSTree_Curve::Seed(const ParticleCells& parents) {
  SVI_PtclSysPhys_Curves* curves = Curves();
  if (curves == nullptr) return;
  curves->Emit(newborn_, &parents);
  for (const ParticleCell& cell : newborn_) {
    AddTransform<PtclTr_Color>(*cell, &colours, RandomUnit());
    RandomAtlasCell(*cell, AtlasColumns(), AtlasRows());
  }
  newborn_.clear();
}

std::int32_t SVI_PSTree_Curve::Update(float dt, const ParticleCells&) {
  SVI_PtclSysPhys_Curves* curves = Curves();
  if (curves == nullptr) return 0;
  curves->Update(newborn_, nullptr, dt);
  newborn_.clear();
  return 1;
}

void SVI_PSTree_Curve::ClearAll() {
  if (SVI_PtclSys_Physics* p = physics.get()) p->KillAll();
  for (const auto& child : children.value)
    if (SVI_PSTree_Node* node = child.get()) node->ClearAll();
}

void SVI_PSTree_Curve::AcquireTextures() {
  SVI_PSTree_Leaf::AcquireTextures();
  if (SVI_PtclSysPhys_Curves* curves = Curves())
    for (const StripeEntry& entry : curves->stripes)
      if (entry.head) RandomAtlasCell(*entry.head, AtlasColumns(), AtlasRows());
}

void SVI_PSTree_Curve::Prepare() {
  SVI_PSTree_Leaf::Prepare();
  if (innerGlow.quality.value != 0) innerGlow.Resize();
  if (DS_DocResManager* store = CurrentDocStore()) {
    const ComRef<ID3DXEffect> glowEffect(store->GetEffect(glowEffectLink));
    innerGlow.SetEffect(glowEffect.get());
  }
}

void SVI_PSTree_Curve::RebuildInnerGlow() {
  if (innerGlow.quality.value != 0) innerGlow.Resize();
}

// ---- Drawing ------------------------------------------------------------------------------------------------

void SVI_PSTree_Curve::Render(SVI_PtclSys_Mesh& owner, std::size_t& index, ID3DXEffect* drawEffect,
                              DS_2D_Light* renderer, std::int32_t* pass) {
  if (NeedsPrePass() == 1 && renderer != nullptr && pass != nullptr) renderer->AdvancePrePass(pass, false);
  if (Curves() == nullptr) return;
  DrawBatchRecord* record = owner.Record(index++);
  if (record == nullptr || drawEffect == nullptr) return;
  if (glowMode.value > 0 && renderer != nullptr) DrawGlow(*record, drawEffect, renderer);
  drawEffect->SetTexture("Texture0", CurrentFrameTexture());
  const char* technique = TechniqueName();
  record->DrawColorTexWithEffect(drawEffect, technique);
  if (innerGlow.quality.value != 0 && renderer != nullptr) DrawInnerGlow(*record, drawEffect, technique, renderer);
}

void SVI_PSTree_Curve::DrawInnerGlow(DrawBatchRecord& record, ID3DXEffect* drawEffect, const char* technique,
                                     DS_2D_Light* renderer) {
  // A leaf prepared before the picture had a size makes its targets once it has one.
  if ((innerGlow.targetA == nullptr || innerGlow.sceneTarget == nullptr) && !innerGlow.Resize()) return;
  if (!innerGlow.BeginMask(renderer)) return;
  record.DrawColorTexWithEffect(drawEffect, technique);
  innerGlow.BlurMask(renderer, kInnerGlowBlurPasses);
  const COLORREF c = innerGlowColour.colour.value;
  const float rgba[4] = {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                         static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                         static_cast<float>(innerGlowColour.alpha.scaled) / 255.0f};
  innerGlow.Compose(renderer, rgba);
}

void SVI_PSTree_Curve::BuildDrawRecords(SVI_PtclSys_Mesh& owner, std::size_t& index) {
  SVI_PtclSysPhys_Curves* curves = Curves();
  if (curves == nullptr) return;
  DrawBatchRecord* record = owner.Record(index++);
  if (record == nullptr) return;
  // Room for every curve that fits under the vertex limit, in list order; the rest are not drawn.
  std::uint32_t vertexRoom = 0, triangleRoom = 0;
  std::size_t drawn = 0;
  for (const StripeEntry& entry : curves->stripes) {
    const std::size_t n = entry.stripe ? entry.stripe->particles.size() : 0;
    if (n > 0 && vertexRoom + 4 * n > kMaxCurveLeafVertices) break;
    if (n > 0) {
      vertexRoom += static_cast<std::uint32_t>(4 * n);
      triangleRoom += static_cast<std::uint32_t>(5 * n - 5);
    }
    ++drawn;
  }
  record->AllocateColorTex(static_cast<int>(vertexRoom), static_cast<int>(triangleRoom));
  record->trailing[0] = 0;
  IDirect3DVertexBuffer9* vb = record->vertices.buffer;
  IDirect3DIndexBuffer9* ib = record->indices.buffer;
  if (vertexRoom == 0 || vb == nullptr || ib == nullptr) return;
  void* vertexData = nullptr;
  void* indexData = nullptr;
  const bool vertexLocked = SUCCEEDED(vb->Lock(0, 0, &vertexData, 0)) && vertexData != nullptr;
  const bool indexLocked = SUCCEEDED(ib->Lock(0, 0, &indexData, 0)) && indexData != nullptr;
  std::uint32_t vertexBase = 0, triangles = 0;
  if (vertexLocked && indexLocked) {
    auto* vertices = static_cast<CurveVertex*>(vertexData);
    auto* indices = static_cast<std::uint16_t*>(indexData);
    for (std::size_t i = 0; i < drawn; ++i) WriteCurveMesh(vertices, indices, curves->stripes[i], vertexBase, triangles);
  }
  if (indexLocked) ib->Unlock();
  if (vertexLocked) vb->Unlock();
  // The room stays allocated for the next frame; only the drawn count follows what was written.
  record->trailing[0] = triangles;
}

// ---- The stripe mesh ----------------------------------------------------------------------------------------

void SVI_PSTree_Curve::BuildCurvePoints(const ParticleCells& points, std::vector<CurvePointRecord>& out) const {
  out.clear();
  const std::size_t n = points.size();
  if (n < 2) return;
  out.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    out[j] = CurvePointRecord{};
    if (const ParticleRecord* p = points[j].get()) out[j].position = p->GetWorldPosition();
  }
  for (std::size_t j = 1; j < n; ++j) {
    const D3DXVECTOR3 delta = out[j - 1].position - out[j].position;
    const float d = D3DXVec3Length(&delta);
    out[j].parameter = out[j - 1].parameter + d;
    // Two points in one place give a gap without direction.
    const D3DXVECTOR3 normal = d > 0.0f ? D3DXVECTOR3(-delta.y / d, delta.x / d, 0.0f) : D3DXVECTOR3(0, 0, 0);
    out[j].incoming = normal;
    out[j - 1].outgoing = normal;
  }
  const float length = out[n - 1].parameter;
  if (normalise.value != 0 && length > 0.0f)
    for (CurvePointRecord& r : out) r.parameter /= length;
  for (std::size_t j = 1; j + 1 < n; ++j) {
    CurvePointRecord& r = out[j];
    r.join = -r.incoming;
    if (r.incoming == r.outgoing) continue;
    const CurvePointRecord& a = out[j - 1];
    const CurvePointRecord& b = out[j + 1];
    D3DXVECTOR3 meet;
    if (LineIntersect2D(a.position + a.outgoing, r.position + r.incoming, r.position + r.outgoing,
                        b.position + b.incoming, &meet))
      r.join = D3DXVECTOR3(r.position.x - meet.x, r.position.y - meet.y, r.position.z);
  }
  for (std::size_t j = 1; j + 1 < n; ++j) {
    CurvePointRecord& r = out[j];
    const D3DXVECTOR3& a = out[j - 1].position;
    const D3DXVECTOR3& b = out[j + 1].position;
    const float s = (b.y - a.y) * (r.position.x - a.x) - (r.position.y - a.y) * (b.x - a.x);
    if (s < 0.0f) {
      r.incoming = -r.incoming;
      r.outgoing = -r.outgoing;
      r.join = -r.join;
      r.side = 0;
    }
  }
  out[0].incoming = out[0].outgoing;
  out[0].join = -out[0].outgoing;
  out[n - 1].outgoing = out[n - 1].incoming;
  out[n - 1].join = -out[n - 1].incoming;
}

void SVI_PSTree_Curve::ClipRecord(std::size_t at, float value) {
  CurvePointRecord& r = points_[at];
  const CurvePointRecord& before = points_[at - 1];
  const float f = (value - before.parameter) / (r.parameter - before.parameter);
  r.position = Lerp(before.position, r.position, f);
  r.parameter = before.parameter + (r.parameter - before.parameter) * f;
}

void SVI_PSTree_Curve::WriteCurveMesh(CurveVertex*& vertices, std::uint16_t*& indices, const StripeEntry& curve,
                                      std::uint32_t& vertexBase, std::uint32_t& triangles) {
  const ParticleRecord* p = curve.head.get();
  if (p == nullptr || !curve.stripe) return;
  BuildCurvePoints(curve.stripe->particles, points_);
  const std::size_t n = points_.size();
  if (n == 0) return;
  const float body = static_cast<float>(bodyLength.value), tail = static_cast<float>(tailLength.value),
              head = static_cast<float>(headLength.value);
  const float widthFactor = p->secondTexTransform[0], lengthFactor = p->secondTexTransform[1];
  const float start = p->secondTexTransform[2], end = p->secondTexTransform[3];
  const float total = (body + tail + head) * lengthFactor;
  const float pivot = pivotX.scaled + 0.5f;
  float aspect = 1.0f, frameU = 1.0f;
  if (!texture.textures.empty()) {
    aspect = texture.textures.front().aspect;
    frameU = texture.textures.front().uScale;
  }
  const float tile = static_cast<float>(AtlasColumns()) * aspect / static_cast<float>(AtlasRows()) *
                     static_cast<float>(stripeWidth.value) * widthFactor;
  // The visible part starts at the first record that reaches `start`, moved back onto it.
  std::size_t k = 0;
  while (k < n && !(points_[k].parameter >= start)) ++k;
  if (k == n) return;
  if (k > 0) ClipRecord(k, start);

  const float uA = p->texTransform[2];
  const float uB = p->texTransform[0] * frameU + p->texTransform[2];
  const float uM = p->texTransform[0] * frameU * 0.5f + p->texTransform[2];
  const D3DXVECTOR3 origin = p->GetWorldPosition();
  const float chainAlpha = std::min(1.0f, p->GetWorldAlpha());
  const auto opacity = static_cast<float>(colours.alpha.scaled);
  const D3DCOLOR rgb = (Channel(p->vec[kPtclColour].x) << 16) | (Channel(p->vec[kPtclColour].y) << 8) |
                       Channel(p->vec[kPtclColour].z);
  std::size_t count = 0;
  for (std::size_t j = k; j < n; ++j) {
    CurvePointRecord& r = points_[j];
    // The record reaching `end` is the last; one past it is moved back onto it. The first record written is
    // never moved before itself: an end below it keeps it where it is.
    const bool last = r.parameter >= end;
    if (r.parameter > end && j > k) ClipRecord(j, end);
    const D3DXVECTOR3 centre((r.position.x - pivot) * total, r.position.y * total, r.position.z * total);
    const float h = widthProfiles.Evaluate(body, tail, head, lengthFactor, r.parameter) *
                    static_cast<float>(stripeWidth.value) * widthFactor * 0.5f;
    const float v = tile != 0.0f && std::isfinite(tile) ? r.parameter * total / tile : 0.0f;
    const float a = opacity * std::min(1.0f, opacityProfiles.Evaluate(body, tail, head, lengthFactor, r.parameter) *
                                                 chainAlpha);
    const D3DCOLOR colour = (Channel(a) << 24) | rgb;
    const D3DXVECTOR3 corners[4] = {centre + r.join * h, centre, centre + r.incoming * h, centre + r.outgoing * h};
    const float us[4] = {r.side != 0 ? uA : uB, uM, r.side != 0 ? uB : uA, r.side != 0 ? uB : uA};
    for (int c = 0; c < 4; ++c) {
      const D3DXVECTOR3 at = TransformPoint(TransformPoint(corners[c], p->rotation) + origin, p->render);
      *vertices++ = CurveVertex{at.x, at.y, at.z, colour, us[c], v};
    }
    ++count;
    if (last) break;
  }
  for (std::size_t s = 0; s + 1 < count; ++s) {
    const std::uint32_t b = vertexBase + 4 * static_cast<std::uint32_t>(s);
    const std::uint32_t d = points_[k + s].side != points_[k + s + 1].side ? 1 : 0;
    const std::uint32_t list[15] = {b,     b + 4 + 2 * d, b + 5,         b,     b + 1,
                                    b + 5, b + 1,         b + 5,         b + 6 - 2 * d,
                                    b + 1, b + 3,         b + 6 - 2 * d, b + 6, b + 5, b + 7};
    for (std::uint32_t i : list) *indices++ = static_cast<std::uint16_t>(i);
  }
  vertexBase += 4 * static_cast<std::uint32_t>(count);
  if (count > 0) triangles += 5 * static_cast<std::uint32_t>(count - 1);
}

void RegisterCurveLeafReader() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PSTree_Curve>(u"SVI_PSTree_Curve");
}
