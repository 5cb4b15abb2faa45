// The choice of time line of an object description, and the legacy time line it replaces.
#pragma once

#include <cstdint>
#include <memory>

#include "object_model/params/safe_ptr.h"
#include "object_model/timing/time_lines.h"

// Time-line kinds, the value of an SVI_SmartTiming.
enum TimeLineKind : int {
  kKindContinuous = 0,
  kKindRandom = 1,
  kKindManual = 2,
  kKindDependent = 3,
  kKindCount = 4,
};

// Class name of a kind's time line; null for a kind outside 0 to 3.
const char16_t* TimeLineKindName(int kind);

// Registers the readers of the time lines and of the default chrono controller (once; later calls do
// nothing). The time-line lookups of this folder call it themselves; start-up calls it with the rest.
void RegisterTimingReaders();

// A new time line with its defaults from the time-line registry, or null for an unknown name.
// The caller owns it until it hands it to SetTimeLine.
SVI_Timing* CreateTimingByName(const svi_string& name);

// The kind (the parameter's value) chooses which of the per-kind time lines drives the object.
// Switching the kind swaps in that kind's line, creating it on first use, so a kind once
// configured keeps its settings.
class SVI_SmartTiming : public DS_IOF_Item, public MediaParamT<int> {
 public:
  // Flag bit that keeps time mode 2 from scaling the step by the presence.
  static constexpr std::int32_t kFlagNoPresenceScaling = 0x20;

  SVI_SmartTiming();
  // Copies kind, time mode, flags and defaults and shares every time-line cell.
  SVI_SmartTiming(const SVI_SmartTiming& other);
  SVI_SmartTiming& operator=(const SVI_SmartTiming&) = delete;
  ~SVI_SmartTiming() override;

  bool Write(DS_IOF_Archive& archive) const override;
  // The fields of an "SVI_SmartTiming" block; the caller has read its name and version.
  void Read(DS_IOF_Archive& archive, std::uint32_t version);

  // The kind parameter's change notification: installs the kind's line, then tells the
  // listeners except source.
  void NotifyControls(MediaControl* source) override;
  void SetKind(MediaControl* source);

  // Takes ownership of t (may be null) in a new cell, current and kept for the current kind.
  void SetTimeLine(SVI_Timing* t);
  // Keeps the cell as the random kind's line; current too when the kind is random.
  void SetRandomTimeLine(const DS_SafePtr<SVI_Timing>& cell);

  int Kind() const { return value; }
  // The line in force; null only when its kind's class could not be created.
  SVI_Timing* Current() const { return current.get(); }
  SVI_Timing* PerKind(int kind) const;

  MediaParamT<int> timeMode{0};
  DS_SafePtr<SVI_Timing> current;
  DS_SafePtr<SVI_Timing> perKind[kKindCount];
  std::int32_t flags = 0;
  float defaultFadeIn = 0.5f;
  float defaultShown = 1.0f;
  float defaultFadeOut = 0.5f;

  // Expires with this object: lets a dependent line tell that its master has gone.
  std::weak_ptr<const void> LifeToken() const;

 private:
  static bool ValidKind(int kind) { return kind >= 0 && kind < kKindCount; }
  // The kind's line becomes current, created first when the kind has none.
  void SelectKindLine(int kind);
  // Creates the kind's line by name into a new cell and hands it its defaults.
  void CreateKindLine(int kind);

  std::shared_ptr<const void> life_;
};

// The time line of descriptions stored before the kind-based time lines existed.
class DS_TimeLineControl : public DS_IOF_Item {
 public:
  DS_TimeLineControl();
  bool Write(DS_IOF_Archive& archive) const override;
  // The fields of a "DS_TimeLineControl" block; the caller has read its name and version.
  void Read(DS_IOF_Archive& archive, std::uint32_t version);

  MediaParamT<int> kind{0};
  MediaParamT<int> timeMode{0};
  MediaParamT<unsigned int> hiddenMin{100};
  MediaParamT<unsigned int> hiddenMax{100};
  MediaParamT<unsigned int> shownMin{100};
  MediaParamT<unsigned int> shownMax{100};
  TimeParam fadeIn;
  TimeParam fadeOut;
  ShowIntervalSet intervals;
  TimeParam period;
};

// Converts a legacy time line into the description's choice: kind, the kind's line (continuous,
// random or manual; any other kind keeps the line in force) and time mode.
void ConvertTimeLineControl(const DS_TimeLineControl& legacy, SVI_SmartTiming& timing);
