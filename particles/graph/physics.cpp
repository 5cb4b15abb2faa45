#include "particles/graph/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// ---- Origin handles --------------------------------------------------------------------------------------

OriginUiRegistry& OriginUiRegistry::Instance() {
  static OriginUiRegistry registry;
  return registry;
}

void OriginUiRegistry::Register(std::u16string_view name, Factory factory) {
  factories_.insert_or_assign(svi_string(name), factory);
}

OriginUi* OriginUiRegistry::Create(std::u16string_view name) const {
  auto it = factories_.find(name);
  return it == factories_.end() || it->second == nullptr ? nullptr : it->second();
}

// ---- Physics base ----------------------------------------------------------------------------------------

void SVI_PtclSys_Physics::Emit(ParticleCells& newborn, const ParticleCells*) { newborn.clear(); }

void SVI_PtclSys_Physics::Refresh(ParticleCells& out) { out.clear(); }

bool SVI_PtclSys_Physics::Accept(PhysicsVisitor&, void*, void*) { return false; }

bool SVI_PtclSys_Physics::SetOwner(DS_SafePtr<OriginUi> handle) {
  OriginUi* ui = handle.get();
  if (ui == nullptr) return false;
  SVI_VGeom2D* adopted = ui->Adopt(Geometry());
  if (adopted == nullptr) return false;
  originHandle = handle;
  SetGeometry(adopted);
  return true;
}

void SVI_PtclSys_Physics::SetGeometry(SVI_VGeom2D* shape) {
  // The same object again changes nothing (a second cell over it would free it twice).
  if (shape == Geometry()) return;
  if (HoldsParticles() && Geometry() != nullptr) retiredGeometry_.push_back(geometry.value);
  geometry.Set(DS_SafePtr<SVI_VGeom2D>(shape), nullptr);
}

void SVI_PtclSys_Physics::ReadPhysicsBase(DS_IOF_Archive& ar) {
  const std::uint32_t version = ar.ReadBaseHeader();
  if (version >= 2) {
    svi_string name;
    ar.ReadWString(name);
    originHandle = DS_SafePtr<OriginUi>(OriginUiRegistry::Instance().Create(name));
  }
  if (version >= 3) {
    std::uint32_t hasGeometry = 0;
    ar.ReadUInt32(hasGeometry);
    if (hasGeometry != 0) {
      // A shape class without a reader leaves the geometry as it was.
      if (std::unique_ptr<SVI_VGeom2D> shape = ReadPolymorphic<SVI_VGeom2D>(ar)) SetGeometry(shape.release());
    }
  }
}

// ---- Point list ------------------------------------------------------------------------------------------

void SVI_PtclSysPhys_Points::KillAll() {
  for (ParticleCell& cell : particles)
    if (ParticleRecord* p = cell.get()) p->flags |= kPtclDead;
  particles.clear();
  ReleaseRetiredGeometry();
}

void SVI_PtclSysPhys_Points::Update(ParticleCells& newborn, const ParticleCells*, float dt) {
  newborn.clear();
  AdvanceParticleCells(particles, dt);
  if (particles.empty()) ReleaseRetiredGeometry();
}

void SVI_PtclSysPhys_Points::Refresh(ParticleCells& out) {
  out.clear();
  for (const ParticleCell& cell : particles) {
    ParticleRecord* p = cell.get();
    if (p == nullptr) continue;
    for (SVI_PtclTransform* t : p->transforms) {
      if (t == nullptr) continue;
      t->Init(*p);
      t->Apply(0.0f, *p);
    }
  }
}

void SVI_PtclSysPhys_Points::ReadPointsBase(DS_IOF_Archive& ar) {
  ar.ReadBaseHeader();
  ReadPhysicsBase(ar);
}

// ---- Operations on point lists ---------------------------------------------------------------------------

namespace {

// The depth of a particle, with its parent's world position taken from `view`. A NaN depth counts as the
// shallowest, so that the order stays a strict one whatever the stored positions hold.
float DepthIn(const ParticleCell& cell, ParentView& view) {
  const ParticleRecord* p = cell.get();
  if (p == nullptr) return -std::numeric_limits<float>::infinity();
  float z = p->position().z;
  if ((p->flags & kPtclParentRelative) != 0 && p->Parent() != nullptr) {
    view.Use(p->Parent());
    z += view.WorldPosition().z;
  }
  return std::isnan(z) ? -std::numeric_limits<float>::infinity() : z;
}

}  // namespace

bool DepthGreater(const ParticleCell& a, const ParticleCell& b) {
  ParentView view;
  return DepthIn(a, view) > DepthIn(b, view);
}

void SortByDepth(ParticleCells& points) {
  // Each depth is worked out once (a run of siblings walks their parent's chain once), the keys are sorted,
  // then the cells follow. The buffers are kept between calls, so a list of steady size sorts without
  // allocating.
  thread_local std::vector<std::pair<float, std::uint32_t>> keys;
  thread_local ParticleCells sorted;
  const std::size_t n = points.size();
  if (n < 2) return;
  keys.clear();
  keys.reserve(n);
  ParentView view;
  for (std::size_t i = 0; i < n; ++i) keys.emplace_back(DepthIn(points[i], view), static_cast<std::uint32_t>(i));
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  sorted.clear();
  sorted.reserve(n);
  for (const auto& key : keys) sorted.push_back(std::move(points[key.second]));
  // Moved back rather than swapped, so each list keeps its own storage and the buffer its size.
  std::move(sorted.begin(), sorted.end(), points.begin());
  sorted.clear();  // only emptied cells are left there
}

void AppendParticles(ParticleCells& points, const ParticleCell* first, const ParticleCell* last) {
  points.reserve(points.size() + static_cast<std::size_t>(last - first));
  points.insert(points.end(), first, last);
}

void ReserveParticles(ParticleCells& points, std::size_t n) { points.reserve(n); }
