// The particle geometry base: where and when the particles of one level of a particle tree are born, the
// appearance parameters every geometry shares, and the list of particles it owns.
#pragma once

#include <cstdint>

#include "object_model/archive/registry.h"
#include "object_model/params/scaled_params.h"
#include "particles/core/param_blocks.h"
#include "particles/core/particle_record.h"

class SVI_PSTree_Node;

// Most particles one geometry holds: what one draw record draws. Further births are dropped.
constexpr std::size_t kMaxGeometryParticles = 16384;

class SVI_PtclSys_Geometry : public SVI_IOF_Item {
 public:
  SVI_PtclSys_Geometry();
  SVI_PtclSys_Geometry(const SVI_PtclSys_Geometry&) = delete;
  SVI_PtclSys_Geometry& operator=(const SVI_PtclSys_Geometry&) = delete;

  // Random atlas cell, then the seven standard transforms.
  virtual void InitParticle(ParticleRecord& p);
  // The particles made for a newborn parent (appended to `out`); none in the base.
  virtual void SpawnFromParent(ParticleCells& out, ParticleCell parent);
  // The particles made this frame for a parent (appended to `out`); none in the base.
  virtual void Emit(ParticleCells& out, float dt, const ParticleCell& parent);
  // Told its owning node after reading; nothing in the base.
  virtual void OnOwnerNode(SVI_PSTree_Node*) {}
  void ClearParticles();

  // A new particle bound to the parent at the spawn offset, set up and appended to the list; null when the
  // list is full.
  ParticleRecord* CreateOwnParticle(const ParticleCell& parent);
  // Updates every particle once; the dead ones leave the list, the others keep their order.
  void AdvanceParticles(float dt);

  // The "SVI_PtclSys_Geometry" block: class name and version, then its fields.
  void ReadBase(DS_IOF_Archive& ar);

  svi_string name;
  MediaParamT<D3DXVECTOR3> spawnOffset{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  ScaledFloatPair size;  // percent: derived size / 100
  IntScaledParams scaleOscillation;
  IntScaledParams alphaOscillation;
  SVI_JitterParam transparency;  // percent: derived 1 - transparency / 100
  PercentParams7 scaleEnvelope;
  PercentParams7 alphaEnvelope;
  IntScaledParams alongOscillation;   // depth in units
  IntScaledParams acrossOscillation;  // depth in units
  GeomSharedParams spin;
  ParticleCells particles;
  std::int32_t atlasColumns = 1;
  std::int32_t atlasRows = 1;
  std::int32_t depth = 0;

 protected:
  // The standard transforms; the four harmonic parts start at `phase`, or at a random phase each when null.
  void InitParticleWithPhase(ParticleRecord& p, const float* phase);
};

// Gives the particle a random cell of a columns x rows atlas in its texture transform; a grid without
// columns or rows counts as one cell.
void RandomAtlasCell(ParticleRecord& p, std::int32_t columns, std::int32_t rows);

