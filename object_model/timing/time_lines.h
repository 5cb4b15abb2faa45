// The four time lines: continuous, random, manual and dependent.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "object_model/params/listeners.h"
#include "object_model/timing/svi_timing.h"

// Kind 0: always shown.
class SVI_ContinuesTimeLine : public SVI_Timing {
 public:
  bool Write(DS_IOF_Archive& archive) const override;
  void Read(DS_IOF_Archive& archive, std::uint32_t version);
};

// Ranges of a random show cycle, all in hundredths of a second. The dependent line uses the
// hidden range as its start delay.
struct RandomCycleParams {
  MediaParamT<unsigned int> hiddenMin{100};
  MediaParamT<unsigned int> hiddenMax{100};
  MediaParamT<unsigned int> shownMin{100};
  MediaParamT<unsigned int> shownMax{100};
  TimeParam fadeIn;
  TimeParam fadeOut;

  RandomCycleParams();
  // Fields in stored order; the fades are set with notification.
  void Read(DS_IOF_Archive& archive);
  void Write(DS_IOF_Archive& archive) const;
};

// Kind 1: shows and hides itself at random intervals.
class SVI_RandomTimeLine : public SVI_Timing {
 public:
  SVI_RandomTimeLine();
  bool Write(DS_IOF_Archive& archive) const override;
  void Read(DS_IOF_Archive& archive, std::uint32_t version);

  float Advance(float t) override;
  void Reset() override;
  float GetShownProgress() override;
  float GetAppearanceLength() override;
  void ApplyDefaults(const SVI_SmartTiming& owner) override;

  RandomCycleParams params;
  float nextSwitch = 0.0f;    // local time at which the current phase ends
  float fadeRate = 0.0f;      // 1 / length of the running fade, 0 without one
  float shownDuration = 0.0f; // seconds of the next (or current) shown phase

 private:
  void DrawShownDuration();
  void BeginFade(float fade);
};

// One show interval of a manual time line, seconds within the period.
struct ShowInterval {
  float start = 0.0f;
  float end = 0.0f;
  float fadeInEnd = 0.0f;
  float fadeOutStart = 0.0f;
};

// One interval precedes another when it ends before the other starts: intervals that overlap
// or touch count as equal, so only the first one inserted stays.
struct ShowIntervalOrder {
  bool operator()(const ShowInterval& a, const ShowInterval& b) const { return a.end < b.start; }
};
using ShowIntervalSet = std::set<ShowInterval, ShowIntervalOrder>;

// Inserts an interval unless it overlaps one already present. Intervals with a non-finite
// bound or an end before their start are refused: they would break the set's order.
bool InsertShowInterval(ShowIntervalSet& set, const ShowInterval& interval);
// int32 count, then per interval start, end, fadeInEnd, fadeOutStart.
void ReadShowIntervals(DS_IOF_Archive& archive, ShowIntervalSet& set);
void WriteShowIntervals(DS_IOF_Archive& archive, const ShowIntervalSet& set);

// Kind 2: follows a list of show intervals over a repeating period.
class SVI_ManualTimeLine : public SVI_Timing {
 public:
  SVI_ManualTimeLine();
  bool Write(DS_IOF_Archive& archive) const override;
  void Read(DS_IOF_Archive& archive, std::uint32_t version);

  float Advance(float t) override;
  void Reset() override;
  float GetShownProgress() override;
  float GetAppearanceLength() override { return intervalLength; }
  void SetPeriod(std::uint32_t hundredths) override;

  TimeParam period;
  ShowIntervalSet intervals;
  float intervalLength = 0.0f;
  float cycleTime = 0.0f;

 private:
  // The first interval whose end is at or after w, or null.
  const ShowInterval* FindInterval(float w) const;
};

// Finds the live time-line choice of the object registered under a GUID; installed by the
// player core, which owns the map of live objects. Null when nothing is registered.
using MasterTimingLookup = SVI_SmartTiming* (*)(const GUID& id);
void SetMasterTimingLookup(MasterTimingLookup lookup);

// Kind 3: follows, or is triggered by, the time line of another object.
class SVI_DependedTimeLine : public SVI_Timing {
 public:
  enum Mode : int { kMirror = 0, kTriggeredCycle = 1 };

  SVI_DependedTimeLine();
  bool Write(DS_IOF_Archive& archive) const override;
  void Read(DS_IOF_Archive& archive, std::uint32_t version);

  void ResolveLinks() override;
  float Advance(float t) override;
  float GetPresence() override;
  std::int32_t GetState() override;

  MediaParamT<GUID> masterId;
  MediaParamT<int> mode{0};
  RandomCycleParams params;
  std::uint8_t cycleRunning = 0;
  float fadeInStart = 0.0f;
  float fadeInEnd = 0.0f;
  float fadeOutStart = 0.0f;
  float cycleEnd = 0.0f;
  float lastTime = 0.0f;
  std::int32_t lastMasterState = kStateHidden;

  // The followed choice, or null when unresolved or when it has been destroyed since.
  SVI_SmartTiming* Master() const;

 private:
  void StartCycle(float t);
  // The master's current line's state and presence; hidden and 0 without one.
  std::int32_t MasterState() const;
  float MasterPresence() const;
  std::int32_t CycleState() const;
  float CyclePresence() const;

  SVI_SmartTiming* master_ = nullptr;
  std::weak_ptr<const void> masterLife_;
  // Set while a question is passed on to the master: a chain of lines that follow each other
  // in a circle answers hidden instead of recursing for ever.
  mutable bool asking_ = false;
  SmartCalbackCtrl<SVI_DependedTimeLine> masterIdListener_{&SVI_DependedTimeLine::ResolveLinks, this, &masterId};
};
