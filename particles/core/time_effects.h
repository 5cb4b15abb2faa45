// The time-function effects: a particle pulses, swings, vibrates or is stretched to the beat of one
// oscillator of the effect time (a cosine or a smooth noise), with a start phase fixed or drawn per particle.
#pragma once

#include "particles/core/effects.h"
#include "particles/core/param_blocks.h"

// The oscillator shared by the time-function effects; no Apply of its own.
class SVI_PtclSysEffect_TimeFunc : public SVI_ParticlSystem_Effect {
 public:
  SVI_PtclSysEffect_TimeFunc();
  // Shares the cells and draws a new random phase.
  SVI_PtclSysEffect_TimeFunc(const SVI_PtclSysEffect_TimeFunc& other);

  // The oscillator's value at the state's effect time, in [-1, 1].
  float Oscillate(const EffectTimeState& time) const;
  float Amplitude() const { return oscillator ? oscillator->amplitude.scaled : 0.0f; }

  // The TimeFunc level's fields (header already read), then the base level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  // Reads the TimeFunc header, then that level.
  void ReadTimeFuncLevel(DS_IOF_Archive& ar);

  // Kept and stored; no rule reads it.
  DS_SafePtr<ScaledFloatPair> valuePair{new ScaledFloatPair()};
  DS_SafePtr<TimeFuncParams> oscillator{new TimeFuncParams()};
  DS_SafePtr<MediaParamT<int>> phaseMode{new MediaParamT<int>(0)};
  // Hundredths of a turn; `scaled` in radians.
  DS_SafePtr<UINTSclaleTo<float>> phase{new UINTSclaleTo<float>(0.06283186f, 0.0f, 0)};
  float randomPhase;
};

// Multiplies one float parameter of the particle (scale by default) by a factor between 1 and 1 - A.
class SVI_PtclSysEffect_Pulsation : public SVI_PtclSysEffect_TimeFunc {
 public:
  SVI_PtclSysEffect_Pulsation();

  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  // i32 channel, the TimeFunc header and level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  std::int32_t channel = kPtclScale;
};

// Turns the particle to and fro by up to A degrees.
class SVI_PtclSysEffect_Swinging : public SVI_PtclSysEffect_TimeFunc {
 public:
  SVI_PtclSysEffect_Swinging();

  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

// Displaces the particle along a direction by up to A units (relative mode 1: the direction turned with
// the particle's orientation of the last frame).
class SVI_PtclSysEffect_Vibration : public SVI_PtclSysEffect_TimeFunc {
 public:
  SVI_PtclSysEffect_Vibration();

  // A relative vibration reads the particle's world matrix of the last frame: the particle is told to keep it.
  bool Init(ParticleRecord* p) override;
  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  // u32 direction (set), from version 2 the i32 relative mode, then the TimeFunc header and level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  DS_SafePtr<SVI_SmartAngle> direction{new SVI_SmartAngle()};
  DS_SafePtr<MediaParamT<int>> relative{new MediaParamT<int>(0)};
};

// Stretches the particle by 1 + s x A along the direction, leaving it unchanged across.
class SVI_PtclSysEffect_Deformation : public SVI_PtclSysEffect_Vibration {
 public:
  SVI_PtclSysEffect_Deformation();

  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  // The Vibration header and level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

void RegisterTimeEffectReaders();
