#include "particles/core/time_effects.h"

#include <cmath>
#include <numbers>

#include "geometry/noise.h"
#include "geometry/vector_utils.h"
#include "particles/core/geometry_base.h"

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
constexpr std::int32_t kFloatParameters = 12;

}  // namespace

// ---- Oscillator ---------------------------------------------------------------------------------------------

SVI_PtclSysEffect_TimeFunc::SVI_PtclSysEffect_TimeFunc() : randomPhase(RandomUnit() * kTwoPi) {}

SVI_PtclSysEffect_TimeFunc::SVI_PtclSysEffect_TimeFunc(const SVI_PtclSysEffect_TimeFunc& other)
    : SVI_ParticlSystem_Effect(other),
      valuePair(other.valuePair),
      oscillator(other.oscillator),
      phaseMode(other.phaseMode),
      phase(other.phase),
      randomPhase(RandomUnit() * kTwoPi) {}

float SVI_PtclSysEffect_TimeFunc::Oscillate(const EffectTimeState& time) const {
  if (!oscillator) return 0.0f;
  const bool drawnPhase = phaseMode && phaseMode->value != 0;
  const float phase0 = drawnPhase ? randomPhase : (phase ? phase->scaled : 0.0f);
  const float theta = oscillator->frequency.scaled * time.time + phase0;
  if (oscillator->waveMode.value == 1) return static_cast<float>(OctaveValueNoise1D(2, theta, 2.0, 0.5));
  return std::cos(theta);
}

void SVI_PtclSysEffect_TimeFunc::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadFloatPairCell(ar, valuePair);
  if (!oscillator) oscillator = DS_SafePtr<TimeFuncParams>(new TimeFuncParams());
  oscillator->Read(ar);
  if (version >= 2) {
    ReadIntParamCell(ar, phaseMode);
    ReadScaledFloatCell(ar, phase);
  }
  ReadBaseLevel(ar);
}

void SVI_PtclSysEffect_TimeFunc::ReadTimeFuncLevel(DS_IOF_Archive& ar) {
  const std::uint32_t version = ar.ReadBaseHeader();
  SVI_PtclSysEffect_TimeFunc::Read(ar, version);
}

// ---- Pulsation, swinging ------------------------------------------------------------------------------------

SVI_PtclSysEffect_Pulsation::SVI_PtclSysEffect_Pulsation() { oscillator->third.Set(100, nullptr); }

bool SVI_PtclSysEffect_Pulsation::Apply(const EffectTimeState& time, ParticleRecord* p) {
  // A channel outside the float parameters changes nothing.
  if (channel < 0 || channel >= kFloatParameters) return true;
  const float s = Oscillate(time);
  p->prm[channel] *= 1.0f - (s + 1.0f) * Amplitude() * 0.5f;
  return true;
}

void SVI_PtclSysEffect_Pulsation::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadInt32(channel);
  ReadTimeFuncLevel(ar);
}

SVI_PtclSysEffect_Swinging::SVI_PtclSysEffect_Swinging() { Rescale(oscillator->amplitude, 1.8f, 0.0f); }

bool SVI_PtclSysEffect_Swinging::Apply(const EffectTimeState& time, ParticleRecord* p) {
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, Oscillate(time) * Amplitude() * kDegreesToRadians);
  p->rotation *= turn;
  return true;
}

void SVI_PtclSysEffect_Swinging::Read(DS_IOF_Archive& ar, std::uint32_t) { ReadTimeFuncLevel(ar); }

// ---- Vibration, deformation ---------------------------------------------------------------------------------

SVI_PtclSysEffect_Vibration::SVI_PtclSysEffect_Vibration() {
  direction->Set(90, nullptr);
  Rescale(oscillator->amplitude, 1.0f, 0.0f);
}

bool SVI_PtclSysEffect_Vibration::Init(ParticleRecord* p) {
  // The mode may change while the particle lives, so any particle that has the mode kept keeps the matrix.
  if (p != nullptr && relative) p->flags |= kPtclKeepsPreviousWorld;
  return SVI_PtclSysEffect_TimeFunc::Init(p);
}

bool SVI_PtclSysEffect_Vibration::Apply(const EffectTimeState& time, ParticleRecord* p) {
  if (!direction) return true;
  D3DXVECTOR3 d(direction->direction.x, direction->direction.y, direction->direction.z);
  if (relative && relative->value == 1) {
    D3DXVECTOR3 scale, translation;
    D3DXQUATERNION turn;
    D3DXMatrixDecompose(&scale, &turn, &translation, &p->previousWorld);
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &turn);
    const D3DXVECTOR3 along = d;
    D3DXVec3TransformCoord(&d, &along, &rotation);
  }
  p->vec[kPtclPositionOffset] += d * (Oscillate(time) * Amplitude());
  return true;
}

void SVI_PtclSysEffect_Vibration::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSmartAngleCell(ar, direction);
  if (version >= 2) ReadIntParamCell(ar, relative);
  ReadTimeFuncLevel(ar);
}

SVI_PtclSysEffect_Deformation::SVI_PtclSysEffect_Deformation() { Rescale(oscillator->amplitude, 0.01f, 0.0f); }

bool SVI_PtclSysEffect_Deformation::Apply(const EffectTimeState& time, ParticleRecord* p) {
  if (!direction) return true;
  D3DXMATRIX stretch;
  D3DXMatrixScaling(&stretch, 1.0f + Oscillate(time) * Amplitude(), 1.0f, 1.0f);
  p->shape *= direction->rotationT;
  p->shape *= stretch;
  p->shape *= direction->rotation;
  return true;
}

void SVI_PtclSysEffect_Deformation::Read(DS_IOF_Archive& ar, std::uint32_t) {
  const std::uint32_t version = ar.ReadBaseHeader();
  SVI_PtclSysEffect_Vibration::Read(ar, version);
}

void RegisterTimeEffectReaders() {
  RegisterEffectReader<SVI_PtclSysEffect_Pulsation>(u"SVI_PtclSysEffect_Pulsation");
  RegisterEffectReader<SVI_PtclSysEffect_Vibration>(u"SVI_PtclSysEffect_Vibration");
  RegisterEffectReader<SVI_PtclSysEffect_Swinging>(u"SVI_PtclSysEffect_Swinging");
  RegisterEffectReader<SVI_PtclSysEffect_Deformation>(u"SVI_PtclSysEffect_Deformation");
}
