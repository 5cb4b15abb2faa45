// Emitter shapes (where new particles start) and emission counters (how many a time step brings).
// Both are members of their system and die with it.
#pragma once

#include <cstdint>
#include <vector>

#include "object_model/params/geometric_params.h"
#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/routine_particle.h"
#include "player/render/render.h"

class IPR_ArrayPtclDeath;

// The most births one count may bring: a system holds no more particles than one quad layer draws.
constexpr int kMaxParticleBirths = static_cast<int>(QuadBatch::kMaxQuads);

// ---- Shapes -------------------------------------------------------------------------------------------------

class SVI_ImetterGeom {
 public:
  virtual ~SVI_ImetterGeom() = default;
  // n new particles in creation order; empty for n < 1.
  virtual RoutineParticleList Emit(int n) = 0;
};

// Every particle starts at the position.
class SVI_PointImitter : public SVI_ImetterGeom {
 public:
  RoutineParticleList Emit(int n) override;

  MediaParamT<D3DXVECTOR3> position{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
};

// Uniform angle, uniform radius up to half the diameter: particles gather towards the centre.
class SVI_CircleImitter : public SVI_PointImitter {
 public:
  RoutineParticleList Emit(int n) override;

  float diameter = 0.0f;
};

// Uniform angle within the sector, uniform radius up to `radius`.
class SVI_SectorImitter : public SVI_PointImitter {
 public:
  RoutineParticleList Emit(int n) override;

  MediaSector sector;
  MediaParamT<unsigned int> radius{0};
};

// Uniform over the box spanned by the area's first and last corners, z 0.
class SVI_RectImitter : public SVI_ImetterGeom {
 public:
  RoutineParticleList Emit(int n) override;

  MediaQuad area;
};

// Fixed positions, each held by at most one living particle.
class SVI_PosArrImitter : public SVI_ImetterGeom {
 public:
  struct Slot {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    IPR_ArrayPtclDeath* routine = nullptr;  // the routine of the particle holding the slot
  };

  SVI_PosArrImitter() = default;
  SVI_PosArrImitter(const SVI_PosArrImitter&) = delete;
  SVI_PosArrImitter& operator=(const SVI_PosArrImitter&) = delete;
  // Particles that outlive the emitter keep their slot routines, detached.
  ~SVI_PosArrImitter() override;

  // At most as many particles as there are free slots, each on a random free slot.
  RoutineParticleList Emit(int n) override;
  // Called by a dying slot routine: the slot forgets it and, when `giveBack`, is free again.
  void ReleaseSlot(std::uint32_t slot, const IPR_ArrayPtclDeath* routine, bool giveBack);

  std::vector<Slot> slots;
  std::vector<std::uint32_t> freeSlots;
};

// ---- Counters -----------------------------------------------------------------------------------------------

class SVI_ImetterCaunter {
 public:
  virtual ~SVI_ImetterCaunter() = default;
  // Particles to emit for a step of dt seconds; never more than kMaxParticleBirths.
  virtual int Count(float dt) = 0;

  float elapsed = 0.0f;
};

// A steady rate; the not yet emitted remainder carries over in `elapsed`.
class SVI_EvenImitter : public SVI_ImetterCaunter {
 public:
  int Count(float dt) override;

  UINTSclaleTo<float> rate{0.2f, 0.0f, 100};  // particles per second
};

// One particle at each emission time; intervals drawn uniformly between the bounds.
class SVI_RndImitter : public SVI_ImetterCaunter {
 public:
  int Count(float dt) override;

  MediaParamT<float> minInterval{0.0f};
  MediaParamT<float> maxInterval{0.0f};
  float clock = 0.0f;
  float next = 0.0f;
};
