// The six area emitters: point, circular, sector, rectangle, field and stream.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/stored_values.h"
#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "particles/core/emitters.h"
#include "particles/core/path_transforms.h"
#include "particles/core/transforms.h"
#include "platform/base/random.h"

namespace {

using geometry_io::ReadVector;

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

// A vector passed through the parent's rotation matrix.
D3DXVECTOR3 TurnedByParent(const D3DXVECTOR3& v, const ParticleRecord* parent) {
  if (parent == nullptr) return v;
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &parent->rotation);
  return out;
}

// A direction drawn within the sector: direction - spread / 2 to direction + spread / 2 degrees.
D3DXVECTOR3 SectorDirection(const MediaSector& sector) {
  const float direction = static_cast<float>(sector.value), half = static_cast<float>(sector.spread.value) / 2.0f;
  D3DXVECTOR3 out;
  RandomDirectionZ(&out, 1.0f, direction - half, direction + half);
  return out;
}

// Direction (direct, derived vectors recomputed) and spread (direct).
void ReadSector(DS_IOF_Archive& ar, MediaSector& sector) {
  ar.ReadUInt32(sector.value);
  sector.Recompute();
  ar.ReadUInt32(sector.spread.value);
}

// The sector of old point and sector emitters: direction, spread and radius as a sector figure.
void ReadLegacySector(DS_IOF_Archive& ar, SVI_CustomFigure& figure) {
  std::uint32_t direction = 0, spread = 0, radius = 0;
  ar.ReadUInt32(direction);
  ar.ReadUInt32(spread);
  ar.ReadUInt32(radius);
  figure.SetSector(direction, spread, radius);
}

}  // namespace

// ---- Point --------------------------------------------------------------------------------------------------

void SVI_PSGeomEmit_Point::Emit(ParticleCells& out, float dt, const ParticleCell& parent) {
  ParticleCells& batch = SpawnBatch(dt, parent);
  const ParticleRecord* up = parent.get();
  for (const ParticleCell& cell : batch) {
    ParticleRecord& p = *cell;
    figure.object()->PlaceParticle(p.position(), p.direction(), spinMode.value == 1);
    p.direction() *= static_cast<float>(1 - 2 * inward.value);
    p.position() = TurnedByParent(p.position(), up);
    p.direction() = TurnedByParent(p.direction(), up);
    p.velocity() = p.direction() * RandomSpeed();
    AddTransform<PtclTr_StandardForces>(p, &forces, &size);
    AddTransform<PtclTr_Kinematic>(p);
    AddEnvelopeMultipliers(p, up);
  }
  Commit(out, batch);
}

void SVI_PSGeomEmit_Point::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version < 2) ReadLegacySector(ar, figure);
  ar.ReadInt32(spinMode.value);
  forces.Read(ar);
  if (version >= 3)
    ar.ReadInt32(inward.value);
  else
    inward.Set(0, nullptr);
  ReadEmitter(ar);
}

// ---- Circular -----------------------------------------------------------------------------------------------

void SVI_PSGeomEmit_Circular::Emit(ParticleCells& out, float dt, const ParticleCell& parent) {
  ParticleCells& batch = SpawnBatch(dt, parent);
  const ParticleRecord* up = parent.get();
  for (const ParticleCell& cell : batch) {
    ParticleRecord& p = *cell;
    const float r1 = RandomUnit();
    const float sign = (svi_rand() & 1) != 0 ? -1.0f : 1.0f;
    auto* circular = new PtclTr_Circular(r1, sign, p.position(), &speed, &rotationMode);
    TransformCell circularCell(circular);
    TransformCell radial(new PtclTr_Radial(RandomUnit(), p.position(), &radialSpeed, &radialDirection));
    figure.object()->RandomPointInside(p.position());
    p.position() = TurnedByParent(p.position(), up);
    circular->Apply(0.0f, p);
    const float length = D3DXVec3Length(&p.velocity());
    if (length > 0.0f) p.direction() = p.velocity() / length;
    p.transforms.push_back(std::move(circularCell));
    p.transforms.push_back(std::move(radial));
    AddEnvelopeMultipliers(p, up);
  }
  Commit(out, batch);
}

void SVI_PSGeomEmit_Circular::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ar.ReadInt32(rotationMode.value);
  if (version >= 2) {
    ReadSet(ar, radialSpeed.value);
    ReadSet(ar, radialSpeed.jitter);
    ar.ReadInt32(radialDirection.value);
  } else {
    radialSpeed.value.Set(0u, nullptr);
    radialDirection.Set(0, nullptr);
  }
  ReadEmitter(ar);
}

// ---- Sector -------------------------------------------------------------------------------------------------

void SVI_PSGeomEmit_Sector::Emit(ParticleCells& out, float dt, const ParticleCell& parent) {
  ParticleCells& batch = SpawnBatch(dt, parent);
  const ParticleRecord* up = parent.get();
  for (const ParticleCell& cell : batch) {
    ParticleRecord& p = *cell;
    p.direction() = TurnedByParent(SectorDirection(sector), up);
    p.velocity() = p.direction() * RandomSpeed();
    figure.object()->RandomPointInside(p.position());
    AddTransform<PtclTr_StandardForces>(p, &forces, &size);
    AddTransform<PtclTr_Kinematic>(p);
    AddEnvelopeMultipliers(p, up);
  }
  Commit(out, batch);
}

void SVI_PSGeomEmit_Sector::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version < 2) ReadLegacySector(ar, figure);
  ReadSector(ar, sector);
  forces.Read(ar);
  ReadEmitter(ar);
}

// ---- Rectangle ----------------------------------------------------------------------------------------------

void SVI_PSGeomEmit_Rect::Emit(ParticleCells& out, float dt, const ParticleCell& parent) {
  ParticleCells& batch = SpawnBatch(dt, parent);
  const ParticleRecord* up = parent.get();
  for (const ParticleCell& cell : batch) {
    ParticleRecord& p = *cell;
    if (outlineMode.value != 0) {
      figure.object()->PlaceParticle(p.position(), p.direction(), false);
      const float spread = static_cast<float>(sector.spread.value);
      const float u = -spread + RandomUnit() * 2.0f * spread;
      const float psi = (360.0f - static_cast<float>(sector.value)) - u / 2.0f;
      D3DXMATRIX turn;
      D3DXMatrixRotationZ(&turn, -psi * kDegrees);
      D3DXVec3TransformCoord(&p.direction(), &p.direction(), &turn);
    } else {
      figure.object()->RandomPointInside(p.position());
      p.direction() = SectorDirection(sector);
    }
    p.direction() = TurnedByParent(p.direction(), up);
    p.velocity() = p.direction() * RandomSpeed();
    AddTransform<PtclTr_StandardForces>(p, &forces, &size);
    AddTransform<PtclTr_Kinematic>(p);
    AddEnvelopeMultipliers(p, up);
  }
  Commit(out, batch);
}

void SVI_PSGeomEmit_Rect::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version < 2) {
    std::uint32_t w = 0, h = 0;
    ar.ReadUInt32(w);
    ar.ReadUInt32(h);
    std::unique_ptr<SVI_VFigure> made = CreateVFigureByName("SVI_VFigure_Rect");
    if (auto* rect = dynamic_cast<SVI_VFigure_Rect*>(made.get())) {
      rect->width.Set(w);
      rect->height.Set(h);
      figure.SetFigure(DS_SafePtr<SVI_VFigure>(made.release()), nullptr);
    }
  }
  ReadSector(ar, sector);
  forces.Read(ar);
  if (version >= 3)
    ar.ReadInt32(outlineMode.value);
  else
    outlineMode.Set(0, nullptr);
  ReadEmitter(ar);
}

// ---- Field --------------------------------------------------------------------------------------------------

void SVI_PSGeomEmit_Field::Emit(ParticleCells& out, float dt, const ParticleCell& parent) {
  ParticleCells& batch = SpawnBatch(dt, parent);
  const ParticleRecord* up = parent.get();
  const float w = static_cast<float>(width.value), h = static_cast<float>(height.value);
  for (const ParticleCell& cell : batch) {
    ParticleRecord& p = *cell;
    p.position().x += -w / 2.0f + RandomUnit() * w;
    p.position().y += -h / 2.0f + RandomUnit() * h;
    p.velocity().x = RandomUnit() - 0.5f;
    p.velocity().y = RandomUnit() - 0.5f;
    AddTransform<PtclTr_PerspectiveField>(p, this);
    AddEnvelopeMultipliers(p, up);
  }
  Commit(out, batch);
  std::sort(particles.begin(), particles.end(), [](const ParticleCell& a, const ParticleCell& b) {
    return a->vec[kPtclVelocity].y < b->vec[kPtclVelocity].y;
  });
}

void SVI_PSGeomEmit_Field::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(width.value);
  ar.ReadUInt32(height.value);
  ReadSet(ar, perspective);
  ReadEmitter(ar);
}

// ---- Stream -------------------------------------------------------------------------------------------------

void SVI_PSGeomEmit_Stream::Emit(ParticleCells& out, float dt, const ParticleCell& parent) {
  ParticleCells& batch = SpawnBatch(dt, parent);
  const ParticleRecord* up = parent.get();
  const D3DXVECTOR4& d1 = firstDirection.direction;
  const D3DXVECTOR4& d2 = secondDirection.direction;
  for (const ParticleCell& cell : batch) {
    ParticleRecord& p = *cell;
    const float r = RandomUnit();
    p.position() += firstEnd.value + (secondEnd.value - firstEnd.value) * r;
    p.direction() = D3DXVECTOR3(d1.x + (d2.x - d1.x) * r, -d1.y + (-d2.y + d1.y) * r, d1.z + (d2.z - d1.z) * r);
    AddTransform<PtclTr_PerspectiveFlow>(p, this, RandomUnit());
    AddTransform<PtclTr_Kinematic>(p);
    AddEnvelopeMultipliers(p, up);
  }
  Commit(out, batch);
}

void SVI_PSGeomEmit_Stream::Read(DS_IOF_Archive& ar, std::uint32_t) {
  firstEnd.value = ReadVector(ar, firstEnd.value);
  secondEnd.value = ReadVector(ar, secondEnd.value);
  for (MediaDirection* d : {&firstDirection, &secondDirection}) {
    ar.ReadUInt32(d->value);
    d->Recompute();
  }
  ar.ReadInt32(perspectiveFlag.value);
  ReadEmitter(ar);
}
