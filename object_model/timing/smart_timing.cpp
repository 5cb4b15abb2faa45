#include "object_model/timing/smart_timing.h"

#include "object_model/timing/chrono.h"

void RegisterTimingReaders() {
  // Once per process: every description makes its time line by name, so the first lookup registers.
  static const bool registered = [] {
    RegisterStandardReader<SVI_Timing, SVI_ContinuesTimeLine>(u"SVI_ContinuesTimeLine");
    RegisterStandardReader<SVI_Timing, SVI_RandomTimeLine>(u"SVI_RandomTimeLine");
    RegisterStandardReader<SVI_Timing, SVI_ManualTimeLine>(u"SVI_ManualTimeLine");
    RegisterStandardReader<SVI_Timing, SVI_DependedTimeLine>(u"SVI_DependedTimeLine");
    RegisterStandardReader<SVI_ChronoCtrl, SVI_Chrono_Default>(u"SVI_Chrono_Default");
    return true;
  }();
  (void)registered;
}

const char16_t* TimeLineKindName(int kind) {
  static const char16_t* const kNames[kKindCount] = {
      u"SVI_ContinuesTimeLine",
      u"SVI_RandomTimeLine",
      u"SVI_ManualTimeLine",
      u"SVI_DependedTimeLine",
  };
  return kind >= 0 && kind < kKindCount ? kNames[kind] : nullptr;
}

SVI_Timing* CreateTimingByName(const svi_string& name) {
  RegisterTimingReaders();
  return CreateDefault<SVI_Timing>(name).release();
}

SVI_SmartTiming::SVI_SmartTiming() : MediaParamT<int>(kKindContinuous), life_(std::make_shared<char>()) {
  SetKind(nullptr);
}

SVI_SmartTiming::SVI_SmartTiming(const SVI_SmartTiming& other)
    : DS_IOF_Item(),
      MediaParamT<int>(other),
      timeMode(other.timeMode),
      current(other.current),
      perKind{other.perKind[0], other.perKind[1], other.perKind[2], other.perKind[3]},
      flags(other.flags),
      defaultFadeIn(other.defaultFadeIn),
      defaultShown(other.defaultShown),
      defaultFadeOut(other.defaultFadeOut),
      life_(std::make_shared<char>()) {}

SVI_SmartTiming::~SVI_SmartTiming() = default;

std::weak_ptr<const void> SVI_SmartTiming::LifeToken() const { return life_; }

bool SVI_SmartTiming::Write(DS_IOF_Archive& archive) const {
  WriteBlockHeader(archive, u"SVI_SmartTiming", 1);
  archive.WriteInt32(value);
  archive.WriteInt32(timeMode.value);
  archive.WriteInt32(flags);
  if (const SVI_Timing* line = current.get()) line->Write(archive);
  return true;
}

SVI_Timing* SVI_SmartTiming::PerKind(int kind) const { return ValidKind(kind) ? perKind[kind].get() : nullptr; }

void SVI_SmartTiming::CreateKindLine(int kind) {
  DS_SafePtr<SVI_Timing> cell(CreateTimingByName(TimeLineKindName(kind)));
  current = cell;
  perKind[kind] = cell;
  if (SVI_Timing* line = current.get()) line->ApplyDefaults(*this);
}

void SVI_SmartTiming::SelectKindLine(int kind) {
  current = perKind[kind];
  if (!current) CreateKindLine(kind);
}

void SVI_SmartTiming::NotifyControls(MediaControl* source) { SetKind(source); }

void SVI_SmartTiming::SetKind(MediaControl* source) {
  const int kind = value;
  // A kind without a line of its own keeps the line in force.
  if (ValidKind(kind)) SelectKindLine(kind);
  MediaParamT<int>::NotifyControls(source);
}

void SVI_SmartTiming::SetTimeLine(SVI_Timing* t) {
  DS_SafePtr<SVI_Timing> cell(t);
  current = cell;
  if (ValidKind(value)) perKind[value] = cell;
}

void SVI_SmartTiming::SetRandomTimeLine(const DS_SafePtr<SVI_Timing>& cell) {
  perKind[kKindRandom] = cell;
  if (value == kKindRandom) current = cell;
}

void SVI_SmartTiming::Read(DS_IOF_Archive& archive, std::uint32_t) {
  archive.ReadInt32(value);
  archive.ReadInt32(timeMode.value);
  archive.ReadInt32(flags);
  RegisterTimingReaders();
  std::unique_ptr<SVI_Timing> line = ReadPolymorphic<SVI_Timing>(archive);
  const int kind = value;
  if (ValidKind(kind)) {
    if (line) {
      DS_SafePtr<SVI_Timing> cell(line.release());
      current = cell;
      perKind[kind] = cell;
    } else {
      // The stored line's class is unknown: run on the kind's line, made by name when there
      // is none yet, instead of on nothing.
      SelectKindLine(kind);
    }
  }
  // Reset after reading, so a random line draws its first shown time from the ranges read.
  if (SVI_Timing* in = current.get()) in->Reset();
}
