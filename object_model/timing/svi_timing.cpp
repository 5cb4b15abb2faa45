#include "object_model/timing/svi_timing.h"

#include "platform/base/random.h"

std::uint32_t DrawHundredths(std::uint32_t min, std::uint32_t max) {
  if (max <= min) return min;
  const std::uint32_t r = static_cast<std::uint32_t>(svi_rand());
  const std::uint32_t range = max - min + 1;
  // The full 32-bit range wraps to 0: every draw fits it, no remainder is needed.
  return min + (range == 0 ? r : r % range);
}

bool SVI_Timing::Write(DS_IOF_Archive& archive) const {
  WriteBaseBlock(archive);
  return true;
}

void WriteBlockHeader(DS_IOF_Archive& archive, const char16_t* className, std::int32_t version) {
  archive.WriteWString(className);
  archive.WriteInt32(version);
}

void SVI_Timing::WriteBaseBlock(DS_IOF_Archive& archive) { WriteBlockHeader(archive, u"SVI_Timing", 1); }

float SVI_Timing::ClockStep(float t) {
  speed.Advance(t);
  return speed.lastStep;
}

float SVI_Timing::Advance(float t) {
  ClockStep(t);
  return t;
}

void SVI_Timing::Reset() {
  // previousTime 0 rather than +infinity: the first Advance after a Reset steps by
  // min(t, 0.2) × speed.
  speed.previousTime = 0.0f;
  speed.time = 0.0f;
}

void SVI_Timing::ReadBaseBlock(DS_IOF_Archive& archive) { archive.ReadBaseHeader(); }

void ReadNotified(DS_IOF_Archive& archive, MediaParamT<unsigned int>& param) {
  std::uint32_t v = param.value;
  archive.ReadUInt32(v);
  param.value = v;
  param.NotifyControls(nullptr);
}
