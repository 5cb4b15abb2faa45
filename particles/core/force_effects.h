// The force effects: they add to the particle's acceleration, which is reset every frame and integrated by
// the particle's kinematic transform.
#pragma once

#include "particles/core/effects.h"
#include "particles/core/param_blocks.h"

// A constant pull along one direction.
class SVI_PtclSysEffect_ForceGravitation : public SVI_ParticlSystem_Effect {
 public:
  SVI_PtclSysEffect_ForceGravitation();

  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  // u32 direction, u32 strength (each set), then the base level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  DS_SafePtr<SVI_SmartAngle> direction{new SVI_SmartAngle()};
  DS_SafePtr<UINTSclaleTo<float>> strength{new UINTSclaleTo<float>(1.0f, 0.0f, 0)};
};

// A brake that grows with the square of the particle's speed in the world.
class SVI_PtclSysEffect_ForceDrag : public SVI_ParticlSystem_Effect {
 public:
  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  // u32 strength (set), then the base level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // k = -strength / 10000.
  DS_SafePtr<UINTSclaleTo<float>> strength{new UINTSclaleTo<float>(-0.0001f, 0.0f, 0)};
};

void RegisterForceEffectReaders();
