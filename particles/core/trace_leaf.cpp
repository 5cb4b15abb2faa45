#include "particles/core/trace_leaf.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "object_model/archive/archive.h"
#include "particles/core/transforms.h"

namespace {

constexpr float kTrailSpacing = 5.0f;

}  // namespace

void SVI_PSTree_Trace::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadFloat(lifetime.value);
  widthEnvelope.Read(ar);
  opacityEnvelope.Read(ar);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  SVI_PSTree_Leaf::Read(ar, ar.ReadBaseHeader());
}

ParticleCell SVI_PSTree_Trace::MakeTrailPoint(const ParticleRecord& parent, float segmentLength) const {
  ParticleCell cell(new ParticleRecord());
  ParticleRecord& point = *cell;
  // A lifetime that is not finite and positive ends the points at once, so no trail grows without bound.
  const float life = std::isfinite(lifetime.value) && lifetime.value > 0.0f ? lifetime.value : 0.0f;
  AddTransform<PtclTr_MaxAge>(point, life);
  AddTransform<PtclTr_Color>(point, &colours, RandomUnit());
  AddTransform<PtclTr_AgeTransform>(point, kPtclScale, &widthEnvelope);
  AddTransform<PtclTr_AgeTransform>(point, kPtclAlpha, &opacityEnvelope);
  const SVI_PtclSys_Geometry* g = Geometry();
  const float f = parent.prm[kPtclLife];
  AddTransform<PtclTr_PrmMultiplicator>(point, kPtclScale, g != nullptr ? EnvelopeAt(g->scaleEnvelope, f) : 1.0f);
  AddTransform<PtclTr_PrmMultiplicator>(point, kPtclAlpha, g != nullptr ? EnvelopeAt(g->alphaEnvelope, f) : 1.0f);
  point.position() = parent.GetWorldPosition();
  point.direction() = parent.vec[kPtclDirection];
  point.velocity() = parent.vec[kPtclVelocity];
  point.texTransform[0] = segmentLength;
  return cell;
}

void SVI_PSTree_Trace::AddTrailPoint(const ParticleCell& parentCell, Trail& trail) {
  const ParticleRecord* parent = parentCell.get();
  if (parent == nullptr) return;
  ParticleCells& points = trail.points;
  const std::size_t n = points.size();
  if (n < 2) {
    points.push_back(MakeTrailPoint(*parent, 0.0f));
    return;
  }
  const D3DXVECTOR3 at = parent->GetWorldPosition();
  const D3DXVECTOR3 gap = at - points[n - 2]->position();
  const float d = D3DXVec3Length(&gap);
  if (d >= kTrailSpacing) {
    points.push_back(MakeTrailPoint(*parent, d));
    return;
  }
  ParticleRecord& head = *points[n - 1];
  head.position() = at;
  head.direction() = parent->vec[kPtclDirection];
  head.velocity() = parent->vec[kPtclVelocity];
  head.texTransform[0] = d;
}

SVI_PSTree_Trace::Trail& SVI_PSTree_Trace::TrailOf(const ParticleCell& parent) {
  Trail& trail = trails[parent.get()];
  if (!trail.parent) {
    trail.parent = parent;
    if (trail.points.capacity() == 0 && !spareLists_.empty()) {
      trail.points.swap(spareLists_.back());
      spareLists_.pop_back();
    }
  }
  return trail;
}

void SVI_PSTree_Trace::SpawnFromParent(const ParticleCell& parent) {
  if (!parent) return;
  AddTrailPoint(parent, TrailOf(parent));
}

std::int32_t SVI_PSTree_Trace::Update(float dt, const ParticleCells& parentParticles) {
  texture.Advance(dt);
  for (const ParticleCell& parent : parentParticles)
    if (parent) AddTrailPoint(parent, TrailOf(parent));
  for (auto it = trails.begin(); it != trails.end();) {
    ParticleCells& points = it->second.points;
    points.erase(std::remove_if(points.begin(), points.end(), [dt](const ParticleCell& p) { return !p->Update(dt); }),
                 points.end());
    const ParticleRecord* parent = it->second.parent.get();
    if (points.empty() && (parent == nullptr || parent->IsDead())) {
      spareLists_.push_back(std::move(points));
      it = trails.erase(it);
    } else
      ++it;
  }
  CapPoints();
  // The leaf's drawing takes a record only for a node with a geometry.
  return Geometry() != nullptr ? 1 : 0;
}

void SVI_PSTree_Trace::CapPoints() {
  std::size_t total = PointCount();
  if (total <= kMaxTrailPoints) return;
  // The oldest points of the leaf go first: each trail's are oldest first, so a heap of the trails' oldest
  // remaining points picks them in age order.
  struct Front {
    float age;
    ParticleCells* points;
    std::size_t next;  // points before this one are to go
    bool operator<(const Front& o) const { return age < o.age; }
  };
  std::priority_queue<Front> fronts;
  for (auto& [parent, trail] : trails)
    if (!trail.points.empty()) fronts.push({trail.points.front()->age(), &trail.points, 0});
  std::vector<Front> taken;
  for (; total > kMaxTrailPoints && !fronts.empty(); --total) {
    Front front = fronts.top();
    fronts.pop();
    ++front.next;
    if (front.next < front.points->size())
      fronts.push({(*front.points)[front.next]->age(), front.points, front.next});
    else
      taken.push_back(front);
  }
  for (; !fronts.empty(); fronts.pop()) taken.push_back(fronts.top());
  for (const Front& front : taken)
    front.points->erase(front.points->begin(), front.points->begin() + static_cast<std::ptrdiff_t>(front.next));
}

std::size_t SVI_PSTree_Trace::PointCount() const {
  std::size_t points = 0;
  for (const auto& [parent, trail] : trails) points += trail.points.size();
  return points;
}

void SVI_PSTree_Trace::ClearAll() {
  trails.clear();
  SVI_PSTree_Leaf::ClearAll();
}

std::size_t SVI_PSTree_Trace::SegmentCount() const {
  std::size_t segments = 0;
  for (const auto& [parent, trail] : trails)
    if (trail.points.size() >= 2) segments += trail.points.size() - 1;
  return segments;
}

QuadMeshLayer::Vertex* SVI_PSTree_Trace::WriteTrailQuads(QuadMeshLayer::Vertex* out, const Trail& trail) const {
  const ParticleCells& points = trail.points;
  const ParticleRecord* parent = trail.parent.get();
  if (points.size() < 2 || parent == nullptr) return out;
  const float w = static_cast<float>(size.value);
  const float aspect = texture.textures.empty() ? 1.0f : texture.textures.front().aspect;
  const float stretch = w * w * aspect;
  const float opacityByte = static_cast<float>(colours.alpha.scaled);
  const float parentAlpha = std::min(1.0f, parent->GetWorldAlpha());
  auto opacity = [&](const ParticleRecord& x) {
    return ClampedByte(opacityByte * std::min(1.0f, x.GetWorldAlpha()) * parentAlpha);
  };
  float v = 0.0f;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const ParticleRecord& a = *points[i];
    const ParticleRecord& b = *points[i + 1];
    const float wa = a.prm[kPtclScale] * w, wb = b.prm[kPtclScale] * w;
    // A size or aspect of 0 keeps v rather than dividing by zero.
    const float next = stretch != 0.0f && std::isfinite(stretch) ? v + b.texTransform[0] / stretch : v;
    const D3DXVECTOR3 pa = a.GetWorldPosition(), pb = b.GetWorldPosition();
    const D3DXVECTOR3 sa(-a.direction().y * wa, a.direction().x * wa, 0.0f);
    const D3DXVECTOR3 sb(-b.direction().y * wb, b.direction().x * wb, 0.0f);
    const std::uint32_t rgb = (ClampedByte(a.vec[kPtclColour].x) << 16) | (ClampedByte(a.vec[kPtclColour].y) << 8) |
                              ClampedByte(a.vec[kPtclColour].z);
    const std::uint32_t ca = (opacity(a) << 24) | rgb, cb = (opacity(b) << 24) | rgb;
    const struct {
      D3DXVECTOR3 at;
      std::uint32_t colour;
      float u, v;
    } corners[4] = {{pb + sb, cb, 1.0f, next}, {pa + sa, ca, 1.0f, v}, {pb - sb, cb, 0.0f, next}, {pa - sa, ca, 0.0f, v}};
    for (const auto& c : corners) {
      D3DXVECTOR3 placed;
      D3DXVec3TransformCoord(&placed, &c.at, &parent->render);
      *out++ = {placed.x, placed.y, placed.z, c.colour, c.u, c.v};
    }
    v = next;
  }
  return out;
}

void SVI_PSTree_Trace::BuildDrawRecords(SVI_PtclSys_Mesh& owner, std::size_t& index) {
  if (Geometry() == nullptr) return;
  DrawBatchRecord* record = owner.Record(index++);
  if (record == nullptr) return;
  // One draw record holds as many quads as a leaf's.
  const std::size_t segments = std::min(SegmentCount(), kMaxGeometryParticles);
  record->FitColorTexQuads(static_cast<int>(segments));
  if (record->vertices.buffer == nullptr || segments == 0) return;
  void* data = nullptr;
  // Only the quads drawn are written: the buffer may have room for more.
  const auto bytes = static_cast<UINT>(4 * segments * sizeof(QuadMeshLayer::Vertex));
  if (FAILED(record->vertices.buffer->Lock(0, bytes, &data, 0)) || data == nullptr) return;
  auto* out = static_cast<QuadMeshLayer::Vertex*>(data);
  auto* const end = out + 4 * segments;
  for (const auto& [parent, trail] : trails) {
    if (out == end) break;
    // Within the cap only whole trails that fit are written.
    if (trail.points.size() >= 2 && out + 4 * (trail.points.size() - 1) > end) break;
    out = WriteTrailQuads(out, trail);
  }
  std::fill(out, end, QuadMeshLayer::Vertex{});
  record->vertices.buffer->Unlock();
}
