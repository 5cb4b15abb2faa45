#include "object_model/params/scaled_params.h"

#include <algorithm>

#include "object_model/archive/archive.h"

std::int32_t TruncateToInt32(float f) {
  // The range test is false for NaN as well.
  if (!(f > -2147483904.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<std::int32_t>(f);
}

float ScaleUnsigned(unsigned int value, float factor, float offset) {
  // Exact to double, then rounded to float: 0x80000000 and above stay positive.
  const float v = static_cast<float>(static_cast<double>(value));
  const float product = v * factor;
  return product + offset;
}

int PerSecondCounter::Count(float t) {
  const int n = TruncateToInt32(scaled * (t - lastTime));
  if (n != 0) lastTime = t;
  return n;
}

float MediaSpeedParam::Advance(float t) {
  if (previousTime > t) previousTime = t;
  const float dt = t - previousTime;
  previousTime = t;
  lastStep = scaled * std::min(dt, 0.2f);
  time += lastStep;
  return lastStep;
}

float MediaSpeedParam::AdvanceBy(float dt) {
  previousTime += dt;
  lastStep = scaled * std::min(dt, 0.2f);
  time += lastStep;
  return lastStep;
}

void SVI_MediaFloat::ApplyCommand(int command, MediaControl* source) {
  float next = value;
  if (command == 0)
    next += 1.0f;
  else if (command == 1)
    next -= 1.0f;
  else
    return;
  Set(next, source);
}

void ReadSet(DS_IOF_Archive& ar, MediaParamTB<unsigned int>& param) {
  std::uint32_t v = param.value;
  ar.ReadUInt32(v);
  param.Set(v, nullptr);
}

namespace {

void ReadSetAndNotify(DS_IOF_Archive& ar, MediaParamTB<unsigned int>& param) {
  ReadSet(ar, param);
  param.NotifyControls(nullptr);
}

void SkipWord(DS_IOF_Archive& ar) {
  DWORD ignored = 0;
  ar.ReadDWord(ignored);
}

}  // namespace

void ScaledFloatPair::Read(DS_IOF_Archive& ar) {
  ReadSetAndNotify(ar, value);
  ReadSetAndNotify(ar, jitter);
}

void SVI_JitterParam::Read(DS_IOF_Archive& ar) {
  ReadSetAndNotify(ar, *this);
  ReadSetAndNotify(ar, jitter);
}

void IntScaledParams::Read(DS_IOF_Archive& ar) {
  ReadSet(ar, second);
  ReadSet(ar, first);
  ar.ReadInt32(mode.value);
}

PercentParams4& PercentParams4::operator=(const PercentParams4& other) {
  for (int i = 0; i < 4; ++i) p[i].Set(other.p[i].value, nullptr);
  return *this;
}

void PercentParams4::Read(DS_IOF_Archive& ar) {
  for (auto& param : p) ReadSet(ar, param);
}

void PercentParams7::Read(DS_IOF_Archive& ar) {
  SkipWord(ar);
  for (auto& param : p) ReadSet(ar, param);
}
