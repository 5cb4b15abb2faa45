// The multiplicator effects: one channel of a particle (a float parameter, or the x and y of a vector
// parameter) multiplied every frame by a factor drawn per particle, read from a graph over the particle's
// life, or from a gradient field at its parent's position.
#pragma once

#include "particles/core/effects.h"
#include "particles/core/param_blocks.h"

class SVI_PtclSysEff_Multiplicator : public SVI_ParticlSystem_Effect {
 public:
  enum Mode : std::int32_t { kFloatParameter = 0, kVectorParameter = 1 };

  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  // The factor for this frame; `applies` false leaves the particle unchanged.
  virtual float Factor(float effectTime, float life, const ParticleRecord& p, bool& applies) const = 0;

  // The Multiplicator header and level (from version 2 the mode and weights), then the base level.
  void ReadMultiplicatorLevel(DS_IOF_Archive& ar);

  std::int32_t channel = 0;
  std::int32_t mode = kFloatParameter;
  float weightX = 0.0f;
  float weightY = 0.0f;
  // Stored; the rule touches only x and y.
  float weightZ = 0.0f;
};

// One constant factor per particle between level x (1 - jitter / 100) and level.
class SVI_PtclSysEff_VariatorMF : public SVI_PtclSysEff_Multiplicator {
 public:
  SVI_PtclSysEff_VariatorMF();
  SVI_PtclSysEff_VariatorMF(const SVI_PtclSysEff_VariatorMF& other);

  float Factor(float effectTime, float life, const ParticleRecord& p, bool& applies) const override;
  // u32 level (percent), u32 jitter percent, then the Multiplicator level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  DS_SafePtr<ScaledFloatPair> level;
  float r;
};

// The graph's value at the particle's life fraction.
class SVI_PtclSysEff_Graph : public SVI_PtclSysEff_Multiplicator {
 public:
  float Factor(float effectTime, float life, const ParticleRecord& p, bool& applies) const override;
  // The graph block (a class without a reader keeps the current graph), then the Multiplicator level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  SVI_CustomGraph graph;
};

// The gradient's value at the position of the particle's parent.
class SVI_PtclSysEff_Gradient : public SVI_PtclSysEff_Multiplicator {
 public:
  float Factor(float effectTime, float life, const ParticleRecord& p, bool& applies) const override;
  // The gradient block (a class without a reader leaves an empty cell), then the Multiplicator level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  SVI_CustomGradient gradient;
};

void RegisterMultiplicatorEffectReaders();
