#include "object_model/timing/smart_timing.h"

namespace {

// Value, factor and offset, then a notification that recomputes the seconds.
void CopyTimeParam(TimeParam& target, const TimeParam& source) {
  target.value = source.value;
  target.factor = source.factor;
  target.offset = source.offset;
  target.NotifyControls(nullptr);
}

SVI_Timing* ConvertRandom(const DS_TimeLineControl& legacy) {
  SVI_Timing* line = CreateTimingByName(u"SVI_RandomTimeLine");
  if (auto* random = dynamic_cast<SVI_RandomTimeLine*>(line)) {
    random->params.hiddenMin.value = legacy.hiddenMin.value;
    random->params.hiddenMax.value = legacy.hiddenMax.value;
    random->params.shownMin.value = legacy.shownMin.value;
    random->params.shownMax.value = legacy.shownMax.value;
    CopyTimeParam(random->params.fadeIn, legacy.fadeIn);
    CopyTimeParam(random->params.fadeOut, legacy.fadeOut);
  }
  return line;
}

SVI_Timing* ConvertManual(const DS_TimeLineControl& legacy) {
  SVI_Timing* line = CreateTimingByName(u"SVI_ManualTimeLine");
  if (auto* manual = dynamic_cast<SVI_ManualTimeLine*>(line)) {
    manual->intervals = legacy.intervals;
    CopyTimeParam(manual->period, legacy.period);
  }
  return line;
}

}  // namespace

DS_TimeLineControl::DS_TimeLineControl() {
  fadeIn.Set(50);
  fadeOut.Set(50);
  period.Set(1000);
}

bool DS_TimeLineControl::Write(DS_IOF_Archive& archive) const {
  WriteBlockHeader(archive, u"DS_TimeLineControl", 2);
  archive.WriteInt32(kind.value);
  archive.WriteInt32(timeMode.value);
  for (const auto* param : {&hiddenMin, &hiddenMax, &shownMin, &shownMax})
    archive.WriteUInt32(param->value);
  archive.WriteUInt32(fadeIn.value);
  archive.WriteUInt32(fadeOut.value);
  WriteShowIntervals(archive, intervals);
  archive.WriteUInt32(period.value);
  return true;
}

void DS_TimeLineControl::Read(DS_IOF_Archive& archive, std::uint32_t version) {
  archive.ReadInt32(kind.value);
  archive.ReadInt32(timeMode.value);
  archive.ReadUInt32(hiddenMin.value);
  archive.ReadUInt32(hiddenMax.value);
  archive.ReadUInt32(shownMin.value);
  archive.ReadUInt32(shownMax.value);
  ReadNotified(archive, fadeIn);
  ReadNotified(archive, fadeOut);
  ReadShowIntervals(archive, intervals);
  if (version >= 2) ReadNotified(archive, period);
}

void ConvertTimeLineControl(const DS_TimeLineControl& legacy, SVI_SmartTiming& timing) {
  timing.value = legacy.kind.value;
  switch (legacy.kind.value) {
    case kKindContinuous:
      timing.SetTimeLine(CreateTimingByName(u"SVI_ContinuesTimeLine"));
      break;
    case kKindRandom:
      timing.SetTimeLine(ConvertRandom(legacy));
      break;
    case kKindManual:
      timing.SetTimeLine(ConvertManual(legacy));
      break;
    default:
      // No line of its own: the line in force stays current.
      break;
  }
  timing.timeMode.value = legacy.timeMode.value;
}
