#include "particles/classic/emitter_shapes.h"

#include <algorithm>
#include <cmath>

#include "geometry/vector_utils.h"
#include "particles/classic/routines.h"
#include "platform/base/random.h"

// ---- Shapes -------------------------------------------------------------------------------------------------

namespace {

// n particles (at most kMaxParticleBirths) in creation order, each at the point `place` gives.
template <class Place>
RoutineParticleList EmitAt(int n, Place place) {
  RoutineParticleList list;
  n = std::min(n, kMaxParticleBirths);
  for (int i = 0; i < n; ++i) list.emplace_back(new RoutineParticle(place()));
  return list;
}

}  // namespace

RoutineParticleList SVI_PointImitter::Emit(int n) {
  return EmitAt(n, [this] { return position.value; });
}

RoutineParticleList SVI_CircleImitter::Emit(int n) {
  return EmitAt(n, [this] {
    const float r = RandomUnit() * diameter * 0.5f;
    D3DXVECTOR3 offset;
    RandomDirectionZ(&offset, r, 0.0f, 360.0f);
    return position.value + offset;
  });
}

RoutineParticleList SVI_SectorImitter::Emit(int n) {
  return EmitAt(n, [this] {
    const float half = static_cast<float>(sector.spread.value) * 0.5f;
    const float direction = static_cast<float>(sector.value);
    const float r = RandomUnit() * static_cast<float>(radius.value);
    D3DXVECTOR3 offset;
    RandomDirectionZ(&offset, r, direction - half, direction + half);
    return position.value + offset;
  });
}

RoutineParticleList SVI_RectImitter::Emit(int n) {
  return EmitAt(n, [this] {
    const D3DXVECTOR3& c0 = area.corners[0].value;
    const D3DXVECTOR3& c3 = area.corners[3].value;
    const float y = c0.y + RandomUnit() * (c3.y - c0.y);
    const float x = c0.x + RandomUnit() * (c3.x - c0.x);
    return D3DXVECTOR3(x, y, 0.0f);
  });
}

SVI_PosArrImitter::~SVI_PosArrImitter() {
  for (Slot& slot : slots)
    if (slot.routine) slot.routine->owner = nullptr;
}

RoutineParticleList SVI_PosArrImitter::Emit(int n) {
  RoutineParticleList list;
  // Never more than the free slots: a slot holds one particle at a time.
  n = std::min<long long>(n, static_cast<long long>(freeSlots.size()));
  for (int i = 0; i < n; ++i) {
    const std::size_t k = static_cast<std::size_t>(svi_rand()) % freeSlots.size();
    const std::uint32_t s = freeSlots[k];
    freeSlots.erase(freeSlots.begin() + static_cast<std::ptrdiff_t>(k));
    if (s >= slots.size()) continue;  // a slot number the owner never filled in
    Slot& slot = slots[s];
    ParticleHolder particle(new RoutineParticle(D3DXVECTOR3(slot.x, slot.y, slot.z)));
    auto* routine = new IPR_ArrayPtclDeath(s, this);
    slot.routine = routine;
    particle->AddRoutine(RoutineHolder(routine), false);
    list.push_back(std::move(particle));
  }
  return list;
}

void SVI_PosArrImitter::ReleaseSlot(std::uint32_t slot, const IPR_ArrayPtclDeath* routine, bool giveBack) {
  if (slot >= slots.size()) return;
  // A detached routine is forgotten too, so that the slot never points at a dead routine.
  if (slots[slot].routine == routine) slots[slot].routine = nullptr;
  if (giveBack) freeSlots.push_back(slot);
}

// ---- Counters -----------------------------------------------------------------------------------------------

int SVI_EvenImitter::Count(float dt) {
  const float r = rate.scaled;
  if (!(r > 0.0f)) return 0;
  elapsed += dt;
  if (!std::isfinite(elapsed)) elapsed = 0.0f;
  const float due = std::floor(elapsed * r);
  if (!(due >= 1.0f)) return 0;
  elapsed -= due / r;
  // Births beyond one layer's quads are dropped, not carried over.
  return due >= static_cast<float>(kMaxParticleBirths) ? kMaxParticleBirths : static_cast<int>(due);
}

int SVI_RndImitter::Count(float dt) {
  clock += dt;
  int n = 0;
  while (clock > next) {
    if (n == kMaxParticleBirths) {
      next = clock;  // the backlog beyond the cap is dropped
      return n;
    }
    const float lo = minInterval.value;
    const float hi = maxInterval.value;
    // Both bounds 0, or an interval that would not move the next emission time: one particle every call.
    if (lo == 0.0f && hi == 0.0f) return n + 1;
    const float interval = lo + RandomUnit() * (hi - lo);
    if (!(interval > 0.0f)) return n + 1;
    next += interval;
    ++n;
  }
  return n;
}
