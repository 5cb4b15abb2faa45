#include "particles/graph/source_physics.h"

#include <algorithm>
#include <cmath>

#include "geometry/figures_2d.h"
#include "object_model/archive/archive.h"
#include "particles/core/particle_core.h"

namespace {


constexpr float kOwedCap = static_cast<float>(kMaxPhysicsParticles);
// More state changes than any cycle needs within one step once whole cycles are skipped.
constexpr int kMaxTransitions = 64;

// Adds particles owed, never beyond the cap: a flood (or a rate that is no number) owes at most a full list.
void AddOwed(float& accumulator, float owed) {
  accumulator += owed;
  if (!(accumulator <= kOwedCap)) accumulator = kOwedCap;
}

// The index of a grid's last row or column (an empty grid has none: 0).
float LastIndex(unsigned int count) { return count > 0 ? static_cast<float>(count - 1) : 0.0f; }

// A shape of a class without a reader leaves the held one.
void InstallShape(SVI_PtclSys_Physics& physics, std::unique_ptr<SVI_VGeom2D> shape) {
  if (shape) physics.SetGeometry(shape.release());
}

bool ParentAlive(const ParticleCell& parent) { return parent && !parent->IsDead(); }

// Removes the entries `gone` answers true for, keeping the order of the rest.
template <class List, class Pred>
void EraseWhere(List& list, Pred gone) {
  list.erase(std::remove_if(list.begin(), list.end(), gone), list.end());
}

void ReadInt(DS_IOF_Archive& ar, MediaParamT<int>& param) { ar.ReadInt32(param.value); }
void ReadFloat(DS_IOF_Archive& ar, MediaParamT<float>& param) { ar.ReadFloat(param.value); }

}  // namespace

// ---- Life limit ---------------------------------------------------------------------------------------------

SVI_PtclSysPhys_LifeLimit::SVI_PtclSysPhys_LifeLimit() {
  Rescale(life.pair.value, 0.1f, 0.0f);
  life.pair.value.Set(10u, nullptr);
}

float SVI_PtclSysPhys_LifeLimit::MaxAge() const {
  return life.graph.ValueAt(0.0f) * life.pair.value.scaled * life.pair.jitter.scaled;
}

void SVI_PtclSysPhys_LifeLimit::AttachMotion(ParticleCell& cell) { AddTransform<PtclTr_MaxAge>(*cell, MaxAge()); }

void SVI_PtclSysPhys_LifeLimit::ReadLifeLimitLevel(DS_IOF_Archive& ar) {
  (void)ar.ReadBaseHeader();
  life.Read(ar);
  ReadPointsBase(ar);
}

// ---- Source schedule ----------------------------------------------------------------------------------------

SVI_PtclSysPhys_Source::SVI_PtclSysPhys_Source() {
  emission.Set(10u, nullptr);
  emission.SetChronoFactor(1.0f);
}

void SVI_PtclSysPhys_Source::KillAll() {
  SVI_PtclSysPhys_Points::KillAll();
  sources.clear();
}

void SVI_PtclSysPhys_Source::Emit(ParticleCells& newborn, const ParticleCells* parents) {
  newborn.clear();
  if (parents == nullptr) return;
  for (const ParticleCell& parent : *parents) {
    auto* record = new SourceRecord;
    record->parent = parent;
    record->owner = this;
    record->remaining = schedule.fourth.value;
    sources.emplace_back(record);
  }
}

float SVI_PtclSysPhys_Source::Rate() const {
  const float window = schedule.second.value;
  return window > 0.0f ? emission.effective / window : 0.0f;
}

bool SVI_PtclSysPhys_Source::StepSchedule(SourceRecord& record, float dt) const {
  if (!ParentAlive(record.parent)) return false;
  const float window = schedule.second.value, pause = schedule.third.value, delay = schedule.fourth.value;
  const float cycle = delay + window + pause;
  // A schedule that is no number or takes no time would never let the walk end: such a source waits.
  if (!std::isfinite(cycle) || !std::isfinite(window) || !std::isfinite(pause) || !std::isfinite(delay) ||
      cycle <= 0.0f || !std::isfinite(dt))
    return true;
  const float rate = Rate();
  // Whole cycles each owe one window's particles; skipping them bounds the walk below.
  if (dt > 2.0f * cycle) {
    const float whole = std::floor(dt / cycle) - 1.0f;
    AddOwed(record.accumulator, whole * rate * std::max(window, 0.0f));
    dt -= whole * cycle;
  }
  for (int n = 0; dt > record.remaining && n < kMaxTransitions; ++n) {
    if (record.state == SourceRecord::kEmitting) AddOwed(record.accumulator, rate * record.remaining);
    dt -= record.remaining;
    switch (record.state) {
      case SourceRecord::kDelay:
        record.state = SourceRecord::kEmitting;
        record.remaining = window;
        break;
      case SourceRecord::kEmitting:
        record.state = SourceRecord::kPause;
        record.remaining = pause;
        break;
      default:
        record.state = SourceRecord::kDelay;
        record.remaining = delay;
        break;
    }
    if (!ParentAlive(record.parent)) return false;
  }
  if (record.state == SourceRecord::kEmitting) AddOwed(record.accumulator, rate * dt);
  record.remaining -= dt;
  return true;
}

std::size_t SVI_PtclSysPhys_Source::RoomWith(const ParticleCells& out) const {
  const std::size_t held = particles.size() + out.size();
  return held < kMaxPhysicsParticles ? kMaxPhysicsParticles - held : 0;
}

void SVI_PtclSysPhys_Source::MakeParticle(const ParticleCell& parent, ParticleCells& out) {
  out.emplace_back(new ParticleRecord(parent));
  AttachMotion(out.back());
}

void SVI_PtclSysPhys_Source::EmitFromSource(SourceRecord& record, ParticleCells& out) {
  while (record.accumulator >= 1.0f && RoomWith(out) > 0) {
    MakeParticle(record.parent, out);
    record.accumulator -= 1.0f;
  }
}

void SVI_PtclSysPhys_Source::Update(ParticleCells& newborn, const ParticleCells* roots, float dt) {
  ParticleCells aged;
  SVI_PtclSysPhys_Points::Update(aged, roots, dt);
  newborn.clear();
  EraseWhere(sources, [&](DS_SafePtr<SourceRecord>& record) {
    if (!StepSchedule(*record, dt)) return true;
    EmitFromSource(*record, newborn);
    return false;
  });
  AppendParticles(particles, newborn.data(), newborn.data() + newborn.size());
}

void SVI_PtclSysPhys_Source::CollectParams(PhysicsParamList& list, int) {
  list.push_back(PhysicsParamEntry{svi_string(u"Emission"), &emission.chrono});
}

// Version 4 holds the emission with its controller; 0 to 3 an older graphed emission of which only the value
// counts; the schedule block arrives at version 3, E alone before it, P and the mode at version 2.
void SVI_PtclSysPhys_Source::ReadScheduleFields(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version >= 4) {
    std::int32_t wrap = 0;
    ar.ReadInt32(wrap);
    ar.ReadUInt32(emission.value);
    if (DS_SafePtr<SVI_ChronoCtrl> next = ReadChronoCtrl(ar)) {
      if (SVI_ChronoCtrl* old = emission.chrono.value.get()) old->target = nullptr;
      RegisterChronoCtrl(emission.chrono, next);
      next->target = &emission;
    }
  } else {
    GraphedFloatPair old;
    old.Read(ar);
    emission.Set(old.pair.value.value, nullptr);
  }
  if (version >= 3) {
    (void)ar.ReadVersion();
    ReadInt(ar, schedule.first);
    ReadFloat(ar, schedule.second);
    ReadFloat(ar, schedule.third);
    ReadFloat(ar, schedule.fourth);
  } else {
    ReadFloat(ar, schedule.second);
    if (version == 2) {
      ReadFloat(ar, schedule.third);
      ReadInt(ar, schedule.first);
    }
  }
  // The clock pushes the controller's factor at its next step; until then the value holds as it is.
  emission.SetChronoFactor(1.0f);
}

void SVI_PtclSysPhys_Source::ReadSourceLevel(DS_IOF_Archive& ar) {
  ReadScheduleFields(ar, ar.ReadBaseHeader());
  ReadLifeLimitLevel(ar);
}

// ---- Source figure ------------------------------------------------------------------------------------------

void SVI_PtclSysPhys_SourceFig::ShareShape() {
  if (law) law->SetReference(Geometry());
}

void SVI_PtclSysPhys_SourceFig::AttachMotion(ParticleCell& cell) {
  SVI_PtclSysPhys_LifeLimit::AttachMotion(cell);
  if (law) law->MakeTransform(*cell, Geometry());
}

void SVI_PtclSysPhys_SourceFig::Update(ParticleCells& newborn, const ParticleCells* roots, float dt) {
  // The shape may have been replaced since the last step; the law's kept reference follows it.
  ShareShape();
  SVI_PtclSysPhys_Source::Update(newborn, roots, dt);
}

bool SVI_PtclSysPhys_SourceFig::SetOwner(DS_SafePtr<OriginUi> handle) {
  if (!SVI_PtclSys_Physics::SetOwner(std::move(handle))) return false;
  ShareShape();
  return true;
}

bool SVI_PtclSysPhys_SourceFig::QueryOption() const { return law && law->OwnsMotion(); }

void SVI_PtclSysPhys_SourceFig::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version < 2) InstallShape(*this, ReadPolymorphic<SVI_VGeom2D>(ar));
  if (std::unique_ptr<SVI_PtclSys_MotionLaw> read = ReadPolymorphic<SVI_PtclSys_MotionLaw>(ar))
    law = DS_SafePtr<SVI_PtclSys_MotionLaw>(read.release());
  ShareShape();
  ReadSourceLevel(ar);
  // The shape of a current block arrives with the base level, after the law.
  ShareShape();
}

// ---- Lattice ------------------------------------------------------------------------------------------------

SVI_PtclSysPhys_Lattice::SVI_PtclSysPhys_Lattice() {
  emission.Set(1u, nullptr);
  emission.SetChronoFactor(1.0f);
  schedule.second.value = 2.0f;
}

void SVI_PtclSysPhys_Lattice::KillAll() {
  SVI_PtclSysPhys_Source::KillAll();
  walkers.clear();
}

std::uint64_t SVI_PtclSysPhys_Lattice::GridPoints() const {
  const std::uint64_t points = std::uint64_t{uCount.value} * vCount.value;
  return points <= kMaxPhysicsParticles ? points : 0;
}

// A walker that could never place its points is not made: the walkers' points together stay under the cap.
void SVI_PtclSysPhys_Lattice::EmitFromSource(SourceRecord& record, ParticleCells&) {
  const std::uint64_t points = std::max<std::uint64_t>(GridPoints(), 1);
  while (record.accumulator >= 1.0f && (walkers.size() + 1) * points <= kMaxPhysicsParticles) {
    auto* walker = new LatticeWalker;
    walker->endTime = LastIndex(vCount.value) * vStep.scaled + LastIndex(uCount.value) * uStep.scaled;
    walker->parent = record.parent;
    walkers.emplace_back(walker);
    record.accumulator -= 1.0f;
  }
}

void SVI_PtclSysPhys_Lattice::SweepStep(const LatticeWalker& walker, float dt, bool last, ParticleCells& out) {
  const SVI_VGeom2D* shape = Geometry();
  if (shape == nullptr || !shape->SupportsMapping() || GridPoints() == 0) return;
  const float t0 = walker.elapsed, t1 = t0 + dt;
  const unsigned us = uCount.value, vs = vCount.value;
  for (unsigned j = 0; j < us; ++j) {
    for (unsigned i = 0; i < vs; ++i) {
      const float tau = static_cast<float>(i) * vStep.scaled + static_cast<float>(j) * uStep.scaled;
      if (tau < t0 || tau > t1 || (tau == t1 && !last)) continue;
      if (RoomWith(out) == 0) return;
      float u = (2.0f * j + 1.0f) * 0.5f / static_cast<float>(us);
      float v = (2.0f * i + 1.0f) * 0.5f / static_cast<float>(vs);
      if (flipU.value != 0) u = 1.0f - u;
      if (flipV.value != 0) v = 1.0f - v;
      MakeParticle(walker.parent, out);
      ParticleRecord& p = *out.back();
      p.vec[kPtclFigureCoords].x = u;
      p.vec[kPtclFigureCoords].y = v;
      shape->PointAtUV(u, v, &p.position(), nullptr);
    }
  }
}

void SVI_PtclSysPhys_Lattice::Update(ParticleCells& newborn, const ParticleCells* roots, float dt) {
  ParticleCells none;
  SVI_PtclSysPhys_Source::Update(none, roots, dt);
  newborn.clear();
  EraseWhere(walkers, [&](DS_SafePtr<LatticeWalker>& walker) {
    const bool stays = ParentAlive(walker->parent) && walker->endTime > walker->elapsed + dt;
    SweepStep(*walker, dt, !stays, newborn);
    if (stays) walker->elapsed += dt;
    return !stays;
  });
  AppendParticles(particles, newborn.data(), newborn.data() + newborn.size());
}

void SVI_PtclSysPhys_Lattice::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version < 2) InstallShape(*this, ReadPolymorphic<SVI_VGeom2D>(ar));
  ar.ReadUInt32(vCount.value);
  ar.ReadUInt32(uCount.value);
  ReadInt(ar, flipV);
  ReadInt(ar, flipU);
  ReadSet(ar, vStep);
  ReadSet(ar, uStep);
  ReadSourceLevel(ar);
}

void RegisterSourcePhysicsReaders() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_SourceFig>(u"SVI_PtclSysPhys_SourceFig");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_Lattice>(u"SVI_PtclSysPhys_Lattice");
}
