#include "particles/core/param_blocks.h"

#include "platform/base/random.h"

#include "geometry/noise.h"
#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

void SkipVersion(DS_IOF_Archive& ar) { (void)ar.ReadVersion(); }

void ReadDirect(DS_IOF_Archive& ar, MediaParamT<int>& param) { ar.ReadInt32(param.value); }

template <class T>
T& EnsureCell(DS_SafePtr<T>& cell) {
  if (!cell) cell = DS_SafePtr<T>(new T());
  return *cell;
}

}  // namespace

void Rescale(UINTSclaleTo<float>& param, float factor, float offset) {
  param.factor = factor;
  param.offset = offset;
  param.Recompute();
}

AnglePairParam::AnglePairParam() {
  Rescale(value, kDegreesToRadians, 0.0f);
  Rescale(jitter, kDegreesToRadians, 0.0f);
}

namespace {

float RandomTurnSign() { return (svi_rand() & 1) != 0 ? -1.0f : 1.0f; }

}  // namespace

AngularSpeedParams::AngularSpeedParams() : turningMode(new MediaParamT<int>(0)), sign(RandomTurnSign()) {}

AngularSpeedParams::AngularSpeedParams(const AngularSpeedParams& other)
    : turningMode(other.turningMode), sign(RandomTurnSign()) {}

float AngularSpeedParams::TurnSign() const {
  const int mode = turningMode ? turningMode->value : 0;
  if (mode == 1) return -1.0f;
  if (mode == 2) return sign;
  return 1.0f;
}

void TimeFuncParams::Read(DS_IOF_Archive& ar) {
  SkipVersion(ar);
  ReadDirect(ar, waveMode);
  ReadSet(ar, frequency);
  ReadSet(ar, amplitude);
  ReadSet(ar, third);
}

GeomSharedParams::GeomSharedParams() {
  Rescale(spin.value, 0.05f, 0.0f);
  spin.value.Set(50, nullptr);
  Rescale(startAngle.jitter, 1.0f, 0.0f);
}

void GeomSharedParams::Read(DS_IOF_Archive& ar) {
  SkipVersion(ar);
  ReadDirect(ar, turningDirection);
  ReadSet(ar, spin.value);
  ReadSet(ar, spin.jitter);
  ReadDirect(ar, spinMode);
  ReadSet(ar, startAngle.value);
  ReadSet(ar, startAngle.jitter);
}

void TrackShapeParams::Read(DS_IOF_Archive& ar) {
  SkipVersion(ar);
  ReadSet(ar, speed);
  ReadDirect(ar, pingPong);
  ReadDirect(ar, easing);
  ReadDirect(ar, orientation);
}

void SwarmParams::Read(DS_IOF_Archive& ar) {
  SkipVersion(ar);
  ReadSet(ar, speedFactor);
  ReadSet(ar, verticalFactor);
  ReadSet(ar, changeRate);
  ReadSet(ar, steeringTime);
}

FlowParams::FlowParams() { speed.value.Set(100, nullptr); }

void FlowParams::Read(DS_IOF_Archive& ar) {
  SkipVersion(ar);
  ReadSet(ar, speed.value);
  ReadSet(ar, speed.jitter);
  ReadSet(ar, direction);
  ReadSet(ar, spread);
}

SpiralParams::SpiralParams() { angularSpeed.value.Set(100, nullptr); }

void SpiralParams::Read(DS_IOF_Archive& ar) {
  const std::uint32_t version = ar.ReadVersion();
  ReadSet(ar, angularSpeed.value);
  ReadSet(ar, angularSpeed.jitter);
  ReadSet(ar, radialSpeed.value);
  ReadSet(ar, radialSpeed.jitter);
  ar.ReadFloat(centreOffset.value.x);
  ar.ReadFloat(centreOffset.value.y);
  ar.ReadFloat(centreOffset.value.z);
  ReadDirect(ar, turningMode);
  if (version >= 2) ReadDirect(ar, radialDirection);
}

VelocityFieldParams::VelocityFieldParams() {
  BuildPermutationTable(permutation1);
  BuildPermutationTable(permutation2);
}

void VelocityFieldParams::Read(DS_IOF_Archive& ar) {
  const std::uint32_t version = ar.ReadVersion();
  ReadSet(ar, noiseStrength);
  ReadSet(ar, fieldScale);
  ReadSet(ar, evolutionSpeed);
  ReadSet(ar, flowSpeed.value);
  if (version >= 2) ReadSet(ar, flowSpeed.jitter);
  ReadSet(ar, flowDirection);
}

LoopMotionParams::LoopMotionParams() {
  Rescale(step.pair.value, 0.0001f, 0.0f);
  step.pair.value.Set(100, nullptr);
}

void LoopMotionParams::Read(DS_IOF_Archive& ar) {
  const std::uint32_t version = ar.ReadVersion();
  step.Read(ar);
  ReadSet(ar, direction);
  if (version >= 2) ReadDirect(ar, mode);
}

void ReadScaledFloatCell(DS_IOF_Archive& ar, DS_SafePtr<UINTSclaleTo<float>>& cell) { ReadSet(ar, EnsureCell(cell)); }

void ReadSmartAngleCell(DS_IOF_Archive& ar, DS_SafePtr<SVI_SmartAngle>& cell) { ReadSet(ar, EnsureCell(cell)); }

void ReadIntParamCell(DS_IOF_Archive& ar, DS_SafePtr<MediaParamT<int>>& cell) { ReadDirect(ar, EnsureCell(cell)); }

void ReadFloatPairCell(DS_IOF_Archive& ar, DS_SafePtr<ScaledFloatPair>& cell) {
  ScaledFloatPair& pair = EnsureCell(cell);
  ReadSet(ar, pair.value);
  ReadSet(ar, pair.jitter);
}

void ReadAnglePairCell(DS_IOF_Archive& ar, DS_SafePtr<AnglePairParam>& cell) {
  AnglePairParam& pair = EnsureCell(cell);
  ReadSet(ar, pair.value);
  ReadSet(ar, pair.jitter);
}

void ReadColorChoiceCell(DS_IOF_Archive& ar, DS_SafePtr<ColorChoiceParams>& cell) {
  ColorChoiceParams& colours = EnsureCell(cell);
  SkipVersion(ar);
  ar.ReadInt32(colours.mode.value);
  const std::uint32_t n = ar.ReadCount(4);
  std::vector<COLORREF>& list = colours.colours.value.second;
  list.clear();
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t colour = 0;
    ar.ReadUInt32(colour);
    list.push_back(colour);
  }
  SkipVersion(ar);
  const std::uint32_t m = ar.ReadCount(8);
  auto& stops = colours.gradient.value.second;
  stops.clear();
  for (std::uint32_t i = 0; i < m; ++i) {
    float position = 0.0f;
    std::uint32_t colour = 0;
    ar.ReadFloat(position);
    ar.ReadUInt32(colour);
    stops.emplace_back(position, colour);
  }
}

void ReadCustomGradient(DS_IOF_Archive& ar, SVI_CustomGradient& gradient) {
  std::unique_ptr<SVI_VGradient> read = ReadPolymorphic<SVI_VGradient>(ar);
  gradient.Set(DS_SafePtr<SVI_VGradient>(read.release()), nullptr);
}
