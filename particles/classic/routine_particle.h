// The particle of the classic systems, the interface of its per-frame routines and its lists.
//
// A particle is held through counted holders; every frame its life routine runs first, then its listed
// routines in order, and a routine that answers false ends the particle.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "object_model/params/safe_ptr.h"
#include "platform/base/win_types.h"
#include "platform/d3dx9/d3dx9math.h"

class RoutineParticle;
class IPR_ConstantAge;

class InnerParticleRoutine {
 public:
  virtual ~InnerParticleRoutine() = default;
  // One frame of `dt` seconds for `particle`; false ends the particle.
  virtual bool Step(float dt, RoutineParticle& particle) = 0;
};

using RoutineHolder = DS_SafePtr<InnerParticleRoutine>;
// The life routine: the age-limit branch, which also answers the life span.
using LifeRoutineHolder = DS_SafePtr<IPR_ConstantAge>;
using ParticleHolder = DS_SafePtr<RoutineParticle>;
// The particles of a system, oldest first.
using RoutineParticleList = std::list<ParticleHolder>;

// The part of the image a particle shows, in texture units.
struct AtlasCell {
  float width = 1.0f;
  float height = 1.0f;
  float left = 0.0f;
  float top = 0.0f;
};

class RoutineParticle {
 public:
  // Indices of `factors` with a reader.
  enum Factor { kSizeFactor = 1, kOpacityFactor = 2, kAlongFactor = 4, kAcrossFactor = 5, kSideFactor = 6 };
  static constexpr int kFactorCount = 7;
  // Indices of the value run from `age` to `side`.
  static constexpr int kValueCount = 7;

  explicit RoutineParticle(const D3DXVECTOR3& position);
  RoutineParticle(const RoutineParticle&) = delete;
  RoutineParticle& operator=(const RoutineParticle&) = delete;
  ~RoutineParticle();

  // Appends the routine (shared, not copied); with `runNow` it is stepped once with dt 0 at once and its
  // answer ignored.
  void AddRoutine(const RoutineHolder& routine, bool runNow);
  // The previous life routine is released.
  void SetLifeRoutine(const LifeRoutineHolder& routine);
  // The frame step: life routine, factors and force cleared, routines in order, direction and normal.
  bool Update(float dt);

  // The value of the run age, random0, random1, spin, aux0, aux1, side by index 0..6; null outside.
  float* Value(int index);
  // The life routine's span, or 1 without a life routine.
  float LifeSpan() const;

  D3DXMATRIX orientation;
  D3DXVECTOR3 position;
  D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 force{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 normal{0.0f, 0.0f, 0.0f};
  float age = 0.0f;
  float random0 = 1.0f;  // size share
  float random1 = 1.0f;  // opacity share
  float spin = 0.0f;
  float aux0 = 0.0f;
  float aux1 = 0.0f;
  float side = 0.0f;
  float factors[kFactorCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  std::int32_t pathIndex = 0;
  AtlasCell atlasCell;
  COLORREF color = 0;
  std::uint32_t stateFlags = 0;
  std::vector<RoutineHolder> routines;
  LifeRoutineHolder lifeRoutine;

 private:
  void ResetFrameValues();
  void UpdateDirection();
};

// Updates every particle in list order and removes, at once, each whose update answers false.
void UpdateRoutineParticles(RoutineParticleList& list, float dt);
// Releases every holder; the list stays.
void ClearRoutineParticleList(RoutineParticleList& list);
// As ClearRoutineParticleList; the list's storage goes with the nodes.
void DestroyRoutineParticleList(RoutineParticleList& list);
// Releases every holder of a routine or particle list and empties it.
template <class List>
void ClearSafePtrList(List& list) {
  list.clear();
}
