#include "particles/graph/point_groups.h"

#include <algorithm>

#include "particles/core/particle_core.h"

std::size_t BirthsThatFit(std::uint64_t perParent, std::size_t parents, std::size_t room) {
  const std::uint64_t wanted = perParent * static_cast<std::uint64_t>(parents);
  if (perParent != 0 && wanted / perParent != parents) return room;  // the product overflows 64 bits
  return static_cast<std::size_t>(std::min<std::uint64_t>(wanted, room));
}

namespace {

// A polymorphic shape of an older layout, installed as read (a class without a reader installs none).
void ReadInstalledShape(DS_IOF_Archive& ar, SVI_PtclSys_Physics& physics) {
  physics.SetGeometry(ReadPolymorphic<SVI_VGeom2D>(ar).release());
}

}  // namespace

// ---- Root point ------------------------------------------------------------------------------------------

SVI_PtclSysPhys_RootPnt::SVI_PtclSysPhys_RootPnt(const D3DXVECTOR3& position)
    : offset(position), scale(new ScaleParam()), transparency(new TransparencyParam()) {
  Rescale(*scale, 0.01f, 0.0f);
  scale->Set(100, nullptr);
  Rescale(*transparency, -0.01f, 1.0f);
  transparency->Set(0, nullptr);
  // The default controllers answer 1 until the clock first steps.
  scale->SetChronoFactor(1.0f);
  transparency->SetChronoFactor(1.0f);
  MakeRootParticle();
}

void SVI_PtclSysPhys_RootPnt::MakeRootParticle() {
  ParticleCell cell(new ParticleRecord());
  ParticleRecord& p = *cell;
  AddTransform<PtclTr_Orientation>(p, &orientation_);
  AddTransform<PtclTr_RefMultiplicator>(p, kPtclScale, &scale->effective);
  AddTransform<PtclTr_RefMultiplicator>(p, kPtclAlpha, &transparency->effective);
  particles.clear();
  particles.push_back(std::move(cell));
}

D3DXVECTOR3 SVI_PtclSysPhys_RootPnt::Placement() const { return offset.value + inputPosition; }

void SVI_PtclSysPhys_RootPnt::Update(ParticleCells& newborn, const ParticleCells*, float dt) {
  newborn.clear();
  ParticleRecord* p = Root();
  if (p == nullptr) return;
  orientation_.rotating = spinSpeed.value != 0 ? 1 : 0;
  orientation_.direction = spinDirection.value;
  orientation_.speed = spinSpeed.scaled;
  orientation_.baseAngle = angle.radians;
  p->position() = Placement();
  p->Update(dt);
}

bool SVI_PtclSysPhys_RootPnt::Accept(PhysicsVisitor& visitor, void* a, void* b) {
  return visitor.VisitRootPnt(*this, a, b);
}

void SVI_PtclSysPhys_RootPnt::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ar.ReadFloat(offset.value.x);
  ar.ReadFloat(offset.value.y);
  ar.ReadFloat(offset.value.z);
  std::int32_t subVersion = 0;
  ar.ReadInt32(subVersion);
  ar.ReadInt32(spinDirection.value);
  ReadSet(ar, spinSpeed);
  ReadSet(ar, angle);
  // Older blocks counted the angle the other way round.
  if (subVersion < 2) angle.Set(360u - angle.value, nullptr);
  if (version == 2) {
    ReadSet(ar, *scale);
    ReadSet(ar, *transparency);
  } else if (version >= 3) {
    scale->Read(ar);
    transparency->Read(ar);
  }
  scale->SetChronoFactor(1.0f);
  transparency->SetChronoFactor(1.0f);
  ReadPointsBase(ar);
}

// ---- Constant group --------------------------------------------------------------------------------------

void SVI_PtclSysPhys_ConstPntGroup::Emit(ParticleCells& newborn, const ParticleCells* parents) {
  newborn.clear();
  if (parents == nullptr || !CanEmit()) return;
  const std::size_t total = BirthsThatFit(countPerParent.value, parents->size(), Room());
  if (total == 0) return;
  newborn.reserve(total);
  for (const ParticleCell& parent : *parents) {
    for (unsigned int i = 0; i < countPerParent.value; ++i) {
      if (newborn.size() == total) break;
      newborn.emplace_back(new ParticleRecord(parent));
      AttachMotion(newborn.back());
    }
  }
  AppendParticles(particles, newborn.data(), newborn.data() + newborn.size());
}

void SVI_PtclSysPhys_ConstPntGroup::AttachMotion(ParticleCell& cell) { cell->flags |= kPtclDiesWithParent; }

bool SVI_PtclSysPhys_ConstPntGroup::Accept(PhysicsVisitor& visitor, void* a, void* b) {
  return visitor.VisitConstPntGroup(*this, a, b);
}

void SVI_PtclSysPhys_ConstPntGroup::Read(DS_IOF_Archive& ar, std::uint32_t) { ReadGroupLevel(ar); }

void SVI_PtclSysPhys_ConstPntGroup::ReadGroupLevel(DS_IOF_Archive& ar) {
  ar.ReadUInt32(countPerParent.value);
  ReadPointsBase(ar);
}

// ---- Nest, swarm, flow -----------------------------------------------------------------------------------

void SVI_PtclSysPhys_PntNest::AttachMotion(ParticleCell& cell) {
  if (const SVI_VGeom2D* shape = Geometry()) shape->RandomPoint(&cell->position(), &cell->vec[kPtclFigureCoords]);
}

bool SVI_PtclSysPhys_PntNest::Accept(PhysicsVisitor& visitor, void* a, void* b) {
  return visitor.VisitPntNest(*this, a, b);
}

void SVI_PtclSysPhys_PntNest::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version < 2) ReadInstalledShape(ar, *this);
  ar.ReadBaseHeader();
  ReadGroupLevel(ar);
}

void SVI_PtclSysPhys_PntNest::ReadNestLevel(DS_IOF_Archive& ar) {
  const std::uint32_t version = ar.ReadBaseHeader();
  SVI_PtclSysPhys_PntNest::Read(ar, version);
}

void SVI_PtclSysPhys_Swarm::AttachMotion(ParticleCell& cell) {
  SVI_PtclSysPhys_PntNest::AttachMotion(cell);
  auto* fly = AddTransform<PtclTr_RandomFly>(*cell, Geometry(), &swarm);
  fly->velocity = RandomFlyVelocity();
  const float k = swarm.changeRate.scaled;
  fly->toChange = RandomUnit() * (1.5f / k - 0.5f / k) + 0.5f / k;
  fly->inside = 1;
}

bool SVI_PtclSysPhys_Swarm::Accept(PhysicsVisitor& visitor, void* a, void* b) {
  return visitor.VisitSwarm(*this, a, b);
}

void SVI_PtclSysPhys_Swarm::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version >= 2) {
    swarm.Read(ar);
    ReadNestLevel(ar);
    return;
  }
  // The first layout: the shape first, and no nest level.
  ReadInstalledShape(ar, *this);
  swarm.Read(ar);
  ar.ReadBaseHeader();
  ReadGroupLevel(ar);
}

void SVI_PtclSysPhys_Flow::AttachMotion(ParticleCell& cell) {
  SVI_PtclSysPhys_PntNest::AttachMotion(cell);
  const float speedPhase = RandomUnit();
  const float wavePhase = RandomUnit();
  AddTransform<PtclTr_Flow>(*cell, Geometry(), &flow, speedPhase, wavePhase);
}

bool SVI_PtclSysPhys_Flow::Accept(PhysicsVisitor& visitor, void* a, void* b) {
  return visitor.VisitFlow(*this, a, b);
}

void SVI_PtclSysPhys_Flow::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version >= 2) {
    flow.Read(ar);
    ReadNestLevel(ar);
    return;
  }
  // The first layout: the shape first, and no nest level.
  ReadInstalledShape(ar, *this);
  flow.Read(ar);
  ar.ReadBaseHeader();
  ReadGroupLevel(ar);
}

// ---- Endless life and fixed spots ------------------------------------------------------------------------

SVI_PtclSysPhys_LifeEndless::SVI_PtclSysPhys_LifeEndless() {
  Rescale(life.pair.value, 0.1f, 0.0f);
  life.pair.value.Set(10, nullptr);
}

float SVI_PtclSysPhys_LifeEndless::LifePeriod() const {
  float curve = 1.0f;  // a life curve without a graph counts as the constant 1
  if (const SVI_VGraph* graph = life.graph.object()) {
    int hint = 1;
    curve = graph->ValueAt(0.0f, &hint);
  }
  return life.pair.jitter.scaled * life.pair.value.scaled * curve;
}

void SVI_PtclSysPhys_LifeEndless::AttachMotion(ParticleCell& cell) {
  cell->flags |= kPtclDiesWithParent;
  AddTransform<PtclTr_PhoenixLife>(*cell, LifePeriod());
}

bool SVI_PtclSysPhys_LifeEndless::Accept(PhysicsVisitor& visitor, void* a, void* b) {
  return visitor.VisitLifeEndless(*this, a, b);
}

void SVI_PtclSysPhys_LifeEndless::Read(DS_IOF_Archive& ar, std::uint32_t) {
  life.Read(ar);
  ReadPointsBase(ar);
}

void SVI_PtclSysPhys_LifeEndless::ReadLifeLevel(DS_IOF_Archive& ar) {
  const std::uint32_t version = ar.ReadBaseHeader();
  SVI_PtclSysPhys_LifeEndless::Read(ar, version);
}

void SVI_PtclSysPhys_FixedSpots::Emit(ParticleCells& newborn, const ParticleCells* parents) {
  newborn.clear();
  const SVI_VGeom2D* shape = Geometry();
  // No shape, or one that cannot place points (text), places no spot.
  if (parents == nullptr || shape == nullptr || !shape->SupportsMapping()) return;
  const unsigned int n = columns.value, m = rows.value;
  const std::uint64_t perParent = static_cast<std::uint64_t>(n) * m;
  const std::size_t total = BirthsThatFit(perParent, parents->size(), Room());
  if (total == 0) return;
  newborn.reserve(total);
  for (const ParticleCell& parent : *parents) {
    for (unsigned int j = 0; j < m && newborn.size() < total; ++j) {
      const float v = static_cast<float>((2.0 * j + 1.0) * 0.5 / m);
      for (unsigned int i = 0; i < n && newborn.size() < total; ++i) {
        const float u = static_cast<float>((2.0 * i + 1.0) * 0.5 / n);
        newborn.push_back(MakeSpot(parent, u, v));
      }
    }
    if (newborn.size() == total) break;
  }
  AppendParticles(particles, newborn.data(), newborn.data() + newborn.size());
}

ParticleCell SVI_PtclSysPhys_FixedSpots::MakeSpot(const ParticleCell& parent, float u, float v) {
  ParticleCell cell(new ParticleRecord(parent));
  AttachMotion(cell);
  ParticleRecord& p = *cell;
  p.vec[kPtclFigureCoords] = D3DXVECTOR3(u, v, 0.0f);
  if (const SVI_VGeom2D* shape = Geometry()) shape->PointAt(&p.vec[kPtclFigureCoords], &p.position(), nullptr);
  if (loopFlag.value == 1) AddTransform<PtclTr_Loop>(p, Geometry(), u, v, &loop, RandomUnit());
  return cell;
}

bool SVI_PtclSysPhys_FixedSpots::Accept(PhysicsVisitor& visitor, void* a, void* b) {
  return visitor.VisitFixedSpots(*this, a, b);
}

void SVI_PtclSysPhys_FixedSpots::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ar.ReadUInt32(columns.value);
  ar.ReadUInt32(rows.value);
  if (version >= 2) {
    ar.ReadInt32(loopFlag.value);
    loop.Read(ar);
  }
  ReadLifeLevel(ar);
}

