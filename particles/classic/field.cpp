#include "particles/classic/field.h"

#include <algorithm>

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "object_model/timing/smart_timing.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "particles/classic/system_support.h"

namespace {

constexpr std::size_t kSlotBytes = 3 * sizeof(float);

}  // namespace

SVI_FieldPtclSys::SVI_FieldPtclSys() = default;

SVI_FieldPtclSys::SVI_FieldPtclSys(const SVI_FieldPtclSys& other)
    : SVI_ParticleSystemCtrl(other),
      lifetime(other.lifetime),
      fill(other.fill),
      direction(other.direction),
      speed(other.speed) {
  slots.slots = other.slots.slots;
  slots.freeSlots = other.slots.freeSlots;
}

SVI_FieldPtclSys::~SVI_FieldPtclSys() = default;

SVI_ParticleSystemCtrl* SVI_FieldPtclSys::Clone() const { return new SVI_FieldPtclSys(*this); }

bool SVI_FieldPtclSys::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, lifetime);
  ReadSet(ar, fill);
  std::int32_t stored = 0;
  ar.ReadInt32(stored);
  // No more slots than the remaining bytes can hold; a negative count holds none.
  const std::size_t fit = ar.Remaining() / kSlotBytes;
  const std::size_t n = stored > 0 ? std::min(static_cast<std::size_t>(stored), fit) : 0;
  slots.slots.clear();
  slots.freeSlots.clear();
  slots.slots.reserve(n);
  slots.freeSlots.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    SVI_PosArrImitter::Slot slot;
    ar.ReadFloat(slot.x);
    ar.ReadFloat(slot.y);
    ar.ReadFloat(slot.z);
    slots.freeSlots.push_back(static_cast<std::uint32_t>(slots.slots.size()));
    slots.slots.push_back(slot);
  }
  ar.ReadUInt32(direction.value);
  direction.Recompute();
  ar.ReadUInt32(direction.spread.value);
  ReadSet(ar, speed);
  return ReadLevelAs<SVI_ParticleSystemCtrl>(*this, ar);
}

void SVI_FieldPtclSys::BindMech(SVI_ParticleSystemMech* bound) {
  SVI_ParticleSystemCtrl::BindMech(bound);
  if (bound != nullptr) bound->ResizeLayers(1);
}

std::size_t SVI_FieldPtclSys::TargetCount() const {
  // The raw percent, in whole numbers: 10 slots at 50 give 5, 29 slots at 10 give 2.
  const std::uint64_t share = static_cast<std::uint64_t>(slots.slots.size()) * fill.value / 100u;
  return static_cast<std::size_t>(std::min<std::uint64_t>(share, kMaxParticleBirths));
}

template <class AgeOf>
std::size_t SVI_FieldPtclSys::BirthAtSlots(std::size_t n, AgeOf ageOf) {
  // A fill above 100 percent asks for more than the free slots: the emitter gives no more than it has.
  n = std::min(n, BirthRoom());
  RoutineParticleList born = slots.Emit(static_cast<int>(n));
  for (const ParticleHolder& particle : born) SetUpParticle(particle, ageOf());
  const std::size_t added = born.size();
  particles.splice(particles.end(), born);
  return added;
}

std::size_t SVI_FieldPtclSys::EmitParticles(float) {
  const std::size_t target = TargetCount();
  if (target <= particles.size()) return 0;
  return BirthAtSlots(target - particles.size(), [] { return 0.0f; });
}

void SVI_FieldPtclSys::Reset() {
  ClearRoutineParticleList(particles);
  if (timing.Kind() != kKindContinuous) return;
  // Ages spread over one lifetime, so that the deaths are spread too.
  const float life = lifetime.scaled;
  BirthAtSlots(TargetCount(), [life] { return RandomUnit() * life; });
}

void SVI_FieldPtclSys::SetUpParticle(const ParticleHolder& particle, float age) {
  if (!particle) return;
  RoutineParticle& p = *particle;
  InitRoutineParticle(engine, particle, LifeRoutineHolder(new IPR_ConstantAge(lifetime.scaled)));
  p.age = age;
  p.AddRoutine(RoutineHolder(new IPR_Kinematic()), false);
  p.velocity = direction.RandomDirection() * speed.scaled;
}

void RegisterFieldReader() { RegisterStandardReader<DS_ABObj_Constructor, SVI_FieldPtclSys>(u"SVI_FieldPtclSys"); }
