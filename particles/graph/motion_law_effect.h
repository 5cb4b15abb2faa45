// The motion-law effect: at a particle's birth it hands the particle to a motion law, which sets its motion
// up and attaches the law's own per-particle transform; afterwards the effect does nothing.
#pragma once

#include "particles/core/particle_core.h"
#include "particles/graph/motion_laws.h"

class SVI_PtclSysEffect_MotionLaw : public SVI_ParticlSystem_Effect {
 public:
  // Holds a new vector law.
  SVI_PtclSysEffect_MotionLaw();

  // Once per instance, when the particle's effects vector is set up: the law's MakeTransform without a
  // placement figure. Nothing without a law.
  bool Init(ParticleRecord* p) override;
  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  // The law as a block by class name (none for a class without a reader or of another family), replacing
  // the current law; then the base level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  DS_SafePtr<SVI_PtclSys_MotionLaw> law;
};

// Registers the motion-law effect's reader.
void RegisterMotionLawEffectReader();
