#include "particles/core/spawning_geometries.h"

#include <algorithm>
#include <climits>

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "particles/core/forces.h"
#include "particles/core/transforms.h"

namespace {

constexpr float kTraceSpacing = 10.0f;
constexpr float kTraceLifetime = 2.0f;

// V / |V|, or (0, 1, 0) for a parent at rest.
D3DXVECTOR3 UnitOrUp(const D3DXVECTOR3& v) {
  const float length = D3DXVec3Length(&v);
  return length > 0.0f ? v / length : D3DXVECTOR3(0.0f, 1.0f, 0.0f);
}

int ToInt(std::uint64_t v) { return static_cast<int>(std::min<std::uint64_t>(v, INT_MAX)); }

}  // namespace

// ---- Point --------------------------------------------------------------------------------------------------

void SVI_PSGeometry_Point::Read(DS_IOF_Archive& ar, std::uint32_t) { ReadBase(ar); }

void SVI_PSGeometry_Point::SpawnFromParent(ParticleCells& out, ParticleCell parent) {
  ParticleRecord* p = CreateOwnParticle(parent);
  if (p == nullptr) return;
  if (parent) AddTransform<PtclTr_InheritAge>(*p);
  AddTransform<PtclTr_AgeTransform>(*p, kPtclScale, &scaleEnvelope);
  AddTransform<PtclTr_AgeTransform>(*p, kPtclAlpha, &alphaEnvelope);
  AddTransform<PtclTr_InheritVectorPrm>(*p, kPtclDirection);
  p->flags |= kPtclParentRelative | kPtclDiesWithParent;
  out.push_back(particles.back());
}

// ---- Swarm --------------------------------------------------------------------------------------------------

void SVI_PSGeometry_Swarm::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(count.value);
  ReadSet(ar, speedScale);
  ReadSet(ar, changeRate);
  ReadSet(ar, steeringTime);
  ar.ReadUInt32(width.value);
  ar.ReadUInt32(height.value);
  ReadBase(ar);
}

void SVI_PSGeometry_Swarm::SpawnFromParent(ParticleCells& out, ParticleCell parent) {
  const float w = static_cast<float>(width.value), h = static_cast<float>(height.value);
  const float rate = changeRate.scaled;
  for (std::uint32_t i = 0; i < count.value; ++i) {
    ParticleRecord* p = CreateOwnParticle(parent);
    if (p == nullptr) return;  // the list is full: further births are dropped
    p->position().x += -w / 2.0f + RandomUnit() * w;
    p->position().y += -h / 2.0f + RandomUnit() * h;
    D3DXVECTOR3 velocity;
    RandomDirectionZ(&velocity, 75.0f + 25.0f * RandomUnit(), 0.0f, 360.0f);
    const float timer = 0.5f / rate + RandomUnit() * (1.5f / rate - 0.5f / rate);
    AddTransform<PtclTr_Brownian>(*p, this, velocity, timer);
    p->flags |= kPtclParentRelative | kPtclDiesWithParent;
    out.push_back(particles.back());
  }
}

// ---- Source and group ---------------------------------------------------------------------------------------

void SVI_PtclSys_Source::ReadSource(DS_IOF_Archive& ar) {
  {
    const DS_IOF_Archive::BlockNesting nesting(ar);
    (void)ar.ReadBaseHeader();
    // A figure class without a reader keeps the figure held so far.
    if (std::unique_ptr<SVI_VFigure> read = ReadPolymorphic<SVI_VFigure>(ar))
      figure.SetFigure(DS_SafePtr<SVI_VFigure>(read.release()), nullptr);
  }
  ReadBase(ar);
}

void SVI_PSSource_Group::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(rows.value);
  ar.ReadUInt32(columns.value);
  ar.ReadInt32(randomMode.value);
  ReadSet(ar, rowPhase);
  ReadSet(ar, columnPhase);
  ReadSource(ar);
}

void SVI_PSSource_Group::InitParticle(ParticleRecord& p) { InitParticleWithPhase(p, &currentPhase); }

void SVI_PSSource_Group::SpawnFromParent(ParticleCells& out, ParticleCell parent) {
  // The product of two stored counts, in 64 bits; the geometry's cap bounds the loop.
  const std::uint64_t total = static_cast<std::uint64_t>(rows.value) * columns.value;
  const float r = static_cast<float>(rows.value), c = static_cast<float>(columns.value);
  for (std::uint64_t i = 0; i < total; ++i) {
    const std::uint64_t a = i / columns.value, b = i % columns.value;
    currentPhase = static_cast<float>(a) * rowPhase.scaled / r + static_cast<float>(b) * columnPhase.scaled / c;
    ParticleRecord* p = CreateOwnParticle(parent);
    if (p == nullptr) return;  // the list is full: further births are dropped
    if (SVI_VFigure* shape = figure.object()) {
      if (randomMode.value != 0) {
        p->position() = spawnOffset.value;
        shape->RandomPointInside(p->position());
      } else {
        D3DXVECTOR3 point;
        shape->GridPoint(point, ToInt(i), ToInt(rows.value), ToInt(columns.value));
        p->position() += point;
      }
    }
    p->flags |= kPtclParentRelative | kPtclDiesWithParent;
    out.push_back(particles.back());
  }
}

// ---- Trace --------------------------------------------------------------------------------------------------

void SVI_PSGeometry_Trace::Read(DS_IOF_Archive& ar, std::uint32_t) { ReadBase(ar); }

void SVI_PSGeometry_Trace::Emit(ParticleCells& out, float, const ParticleCell& parent) {
  const ParticleRecord* source = parent.get();
  if (source == nullptr) return;
  const D3DXVECTOR3 h = source->GetWorldPosition();
  const D3DXVECTOR3 direction = UnitOrUp(source->vec[kPtclVelocity]);
  const std::size_t n = particles.size();
  float d = 0.0f;
  if (n >= 2) {
    const D3DXVECTOR3 gap = h - particles[n - 2]->position();
    d = D3DXVec3Length(&gap);
    if (d < kTraceSpacing) {
      ParticleRecord& last = *particles[n - 1];
      last.position() = h;
      last.direction() = direction;
      last.texTransform[0] = d;
      return;
    }
  }
  if (n >= kMaxGeometryParticles) return;
  ParticleCell cell(new ParticleRecord());
  ParticleRecord& point = *cell;
  AddTransform<PtclTr_MaxAge>(point, kTraceLifetime);
  point.position() = h;
  point.direction() = direction;
  point.texTransform[0] = d;
  particles.push_back(cell);
  out.push_back(std::move(cell));
}
