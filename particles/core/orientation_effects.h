// The orientation effects: they turn a particle by writing its rotation matrix (reset every frame), so
// each sets the particle's turn afresh every frame; several on one node multiply in list order.
#pragma once

#include "particles/core/effects.h"
#include "particles/core/param_blocks.h"

// A fixed random angle about z per particle, spread evenly over base +- spread with its sign reversed. Made
// only by code: the picture nodes give every particle a clone and put its transform side in the list.
class SVI_PtclSysEffect_Rotation : public SVI_ParticlSystem_Effect {
 public:
  SVI_PtclSysEffect_Rotation();
  SVI_PtclSysEffect_Rotation(const SVI_PtclSysEffect_Rotation& other);

  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  // The rotation level (header already read): u32 base, u32 spread (each set), then the base level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  DS_SafePtr<AnglePairParam> angles;
  float r;
};

// The angle effects: rotation = rotation x AngleMatrix(x), x the effect time when the base flag asks for
// it, else the particle's life fraction.
class SVI_PtclSysEffect_Angle : public SVI_ParticlSystem_Effect {
 public:
  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  virtual void AngleMatrix(D3DXMATRIX* out, float x) const = 0;

  // From the Angle level's header: that level (no fields), then the base level.
  void ReadAngleLevel(DS_IOF_Archive& ar);
};

class SVI_PtclSysEffect_AngleBase : public SVI_PtclSysEffect_Angle {
 public:
  SVI_PtclSysEffect_AngleBase();
  SVI_PtclSysEffect_AngleBase(const SVI_PtclSysEffect_AngleBase& other);

  void AngleMatrix(D3DXMATRIX* out, float x) const override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  DS_SafePtr<AnglePairParam> angles;
  float r;
};

// Turns by the graph's value at x times a full turn.
class SVI_PtclSysEffect_AngleDyn : public SVI_PtclSysEffect_Angle {
 public:
  void AngleMatrix(D3DXMATRIX* out, float x) const override;
  // The graph (a class without a reader keeps the current one), the i32 turning mode, the lower levels.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  SVI_CustomGraph graph;
  AngularSpeedParams turning;
};

// Spins at speed degrees per unit of input, each particle at its own share of the jitter.
class SVI_PtclSysEffect_Spin : public SVI_PtclSysEffect_Angle {
 public:
  SVI_PtclSysEffect_Spin();
  SVI_PtclSysEffect_Spin(const SVI_PtclSysEffect_Spin& other);

  void AngleMatrix(D3DXMATRIX* out, float x) const override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  DS_SafePtr<ScaledFloatPair> speed;
  float r;
  AngularSpeedParams turning;
};

// A spin driven by the particle's age in seconds whatever the flag; made only by code from a spin's
// parameters (shared cells, new draws).
class SVI_PtclSysEffect_Spiner : public SVI_PtclSysEffect_Spin {
 public:
  SVI_PtclSysEffect_Spiner() = default;
  explicit SVI_PtclSysEffect_Spiner(const SVI_PtclSysEffect_Spin& spin) : SVI_PtclSysEffect_Spin(spin) {}

  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
};

// Turns a particle along its world velocity (mode 1) or mirrors it by the sign of one component.
class SVI_OrientationInMotion : public SVI_ParticlSystem_Effect {
 public:
  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  DS_SafePtr<MediaParamT<int>> mode{new MediaParamT<int>(0)};
};

// Turns a particle along the outward normal of the figure that emitted it.
class SVI_PtclSysEffect_AlignToSource : public SVI_ParticlSystem_Effect {
 public:
  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

// Registers the readers of the orientation effects that have one.
void RegisterOrientationEffectReaders();
