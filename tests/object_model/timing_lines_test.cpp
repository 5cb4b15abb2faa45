// Per-object clocks and the random, manual and dependent time lines.
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "object_model/timing/timing.h"
#include "platform/base/random.h"
#include "tests/support/archive_writer.h"

namespace {

// Steps a clock from its last time to `to` in frames of `frame` seconds.
void AdvanceTo(SVI_Timing& line, float from, float to, float frame = 0.05f) {
  for (float t = from; t < to; t += frame) line.Advance(t);
  line.Advance(to);
}

// ---- the clock ----

TEST(TimingClock, StepsAreCappedAndAnchored) {
  struct Case {
    const char* what;
    bool reset;
    unsigned speed;
    std::vector<float> times;
    float expectedTime;
    float expectedLastStep;
  };
  const Case cases[] = {
      {"first Advance after construction steps by 0", false, 1, {1.0f}, 0.0f, 0.0f},
      {"then the elapsed time", false, 1, {1.0f, 1.1f}, 0.1f, 0.1f},
      {"first Advance after Reset steps by t", true, 1, {0.15f}, 0.15f, 0.15f},
      {"first Advance after Reset is capped too", true, 1, {3.0f}, 0.2f, 0.2f},
      {"a 5 s gap moves the clock by 0.2 s", false, 1, {1.0f, 6.0f}, 0.2f, 0.2f},
      {"speed scales the step", false, 2, {1.0f, 1.1f}, 0.2f, 0.2f},
      {"speed scales the capped step", false, 3, {1.0f, 6.0f}, 0.6f, 0.6f},
      {"time going backwards steps by 0", false, 1, {5.0f, 5.1f, 3.0f}, 0.1f, 0.0f},
  };
  for (const Case& c : cases) {
    SVI_ContinuesTimeLine line;
    line.speed.Set(c.speed);
    if (c.reset) line.Reset();
    float result = 0.0f;
    for (float t : c.times) result = line.Advance(t);
    EXPECT_NEAR(line.speed.time, c.expectedTime, 1e-6f) << c.what;
    EXPECT_NEAR(line.speed.lastStep, c.expectedLastStep, 1e-6f) << c.what;
    EXPECT_EQ(result, c.times.back()) << c.what << ": the base returns t";
    EXPECT_EQ(line.speed.previousTime, c.times.back()) << c.what;
    EXPECT_EQ(line.GetState(), kStateShown);
    EXPECT_EQ(line.GetPresence(), 1.0f);
  }
}

TEST(TimingClock, DrawsFollowTheRuntimeSequence) {
  struct Case {
    std::uint32_t min, max, expected;
    int nextRand;  // what the generator yields afterwards: a draw consumes one number
  };
  // Seed 1 yields 41, 18467, 6334, ...
  const Case cases[] = {
      {100, 100, 100, 41},        // no range: no draw
      {200, 100, 200, 41},        // max below min as unsigned: min, no draw
      {100, 199, 141, 18467},     // 100 + 41 % 100
      {0, 9, 1, 18467},           // 41 % 10
      {0, 0xFFFFFFFFu, 41, 18467},  // the full 32-bit range needs no remainder
  };
  for (const Case& c : cases) {
    svi_srand(1);
    EXPECT_EQ(DrawHundredths(c.min, c.max), c.expected) << c.min << ".." << c.max;
    EXPECT_EQ(svi_rand(), c.nextRand) << c.min << ".." << c.max;
  }
}

// ---- random ----

struct RandomStep {
  float t;
  int state;
  float presence;
};

void ExpectSteps(SVI_Timing& line, const std::vector<RandomStep>& steps, const char* what) {
  for (const RandomStep& s : steps) {
    line.Advance(s.t);
    EXPECT_EQ(line.GetState(), s.state) << what << " at " << s.t;
    EXPECT_NEAR(line.GetPresence(), s.presence, 1e-5f) << what << " at " << s.t;
  }
}

TEST(TimingRandom, ConstructedLineWaitsForItsFirstStep) {
  SVI_RandomTimeLine line;
  EXPECT_EQ(line.GetState(), kStateHidden);
  EXPECT_EQ(line.GetPresence(), 1.0f);  // left as the base constructs it
  EXPECT_EQ(line.shownDuration, 1.0f);
  EXPECT_NEAR(line.GetAppearanceLength(), 2.0f, 1e-6f);
  // previousTime starts at 0: the first Advance steps by min(t, 0.2).
  line.Advance(0.1f);
  EXPECT_EQ(line.GetState(), kStateFadingIn);
  EXPECT_NEAR(line.GetPresence(), 0.2f, 1e-6f);
}

TEST(TimingRandom, RunsTheWholeCycle) {
  // Defaults: pause 1 s, shown 1 s, fades 0.5 s; the schedule runs on nextSwitch.
  SVI_RandomTimeLine line;
  line.Reset();
  ExpectSteps(line,
              {
                  {0.1f, kStateFadingIn, 0.2f},
                  {0.3f, kStateFadingIn, 0.6f},
                  {0.45f, kStateFadingIn, 0.9f},
                  {0.6f, kStateShown, 1.0f},
                  {0.8f, kStateShown, 1.0f},
              },
              "fading in");
  EXPECT_NEAR(line.GetShownProgress(), 0.3f, 1e-5f);
  AdvanceTo(line, 0.8f, 1.45f);
  EXPECT_EQ(line.GetState(), kStateShown);
  ExpectSteps(line,
              {
                  {1.6f, kStateFadingOut, 0.8f},
                  {1.75f, kStateFadingOut, 0.5f},
                  {1.9f, kStateFadingOut, 0.2f},
                  {2.05f, kStateHidden, 0.0f},
              },
              "fading out");
  EXPECT_EQ(line.GetShownProgress(), 0.0f);
  AdvanceTo(line, 2.05f, 2.95f);
  EXPECT_EQ(line.GetState(), kStateHidden);
  ExpectSteps(line, {{3.1f, kStateFadingIn, 0.2f}}, "after the pause");
}

TEST(TimingRandom, CrossesFadeInAndShownPhaseInOneAdvance) {
  SVI_RandomTimeLine line;
  line.params.shownMin.value = 10;
  line.params.shownMax.value = 10;
  line.Reset();  // shown time 0.1 s
  ExpectSteps(line,
              {
                  {0.1f, kStateFadingIn, 0.2f},
                  {0.3f, kStateFadingIn, 0.6f},
                  {0.45f, kStateFadingIn, 0.9f},
                  // The fade-in ended at 0.5 and the shown phase at 0.6: fading out until 1.1.
                  {0.65f, kStateFadingOut, 0.9f},
              },
              "double transition");
  EXPECT_NEAR(line.nextSwitch, 1.1f, 1e-6f);
}

TEST(TimingRandom, ZeroFadesJumpAndShownRangeFallsBackToMin) {
  SVI_RandomTimeLine line;
  line.params.fadeIn.Set(0);
  line.params.fadeOut.Set(0);
  line.params.shownMin.value = 300;
  line.params.shownMax.value = 200;  // below min as unsigned: min is used
  line.Reset();
  EXPECT_EQ(line.shownDuration, 3.0f);
  ExpectSteps(line,
              {
                  {0.1f, kStateFadingIn, 1.0f},  // passes through with presence at its end value
                  {0.2f, kStateShown, 1.0f},
              },
              "zero fade-in");
  AdvanceTo(line, 0.2f, 2.95f);
  ExpectSteps(line, {{3.05f, kStateFadingOut, 0.0f}, {3.1f, kStateHidden, 0.0f}}, "zero fade-out");
}

TEST(TimingRandom, ApplyDefaultsTakesTheChoiceDefaults) {
  SVI_SmartTiming owner;
  owner.defaultFadeIn = 0.25f;
  owner.defaultShown = 2.5f;
  owner.defaultFadeOut = 0.75f;
  SVI_RandomTimeLine line;
  line.params.hiddenMin.value = 7;
  line.ApplyDefaults(owner);
  EXPECT_EQ(line.params.fadeIn.value, 25u);
  EXPECT_NEAR(line.params.fadeIn.scaled, 0.25f, 1e-6f);
  EXPECT_EQ(line.params.fadeOut.value, 75u);
  EXPECT_EQ(line.params.shownMin.value, 250u);
  EXPECT_EQ(line.params.shownMax.value, 250u);
  EXPECT_EQ(line.params.hiddenMin.value, 7u);
}

TEST(TimingRandom, ReadsItsBlock) {
  ArchiveWriter w;
  w.U32(10).U32(20).U32(30).U32(40).U32(150).U32(0).Class(u"SVI_Timing", 1);
  MemoryArchive in(w);
  SVI_RandomTimeLine line;
  line.Read(in.ar(), 1);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(line.params.hiddenMin.value, 10u);
  EXPECT_EQ(line.params.hiddenMax.value, 20u);
  EXPECT_EQ(line.params.shownMin.value, 30u);
  EXPECT_EQ(line.params.shownMax.value, 40u);
  EXPECT_NEAR(line.params.fadeIn.scaled, 1.5f, 1e-6f);
  EXPECT_EQ(line.params.fadeOut.scaled, 0.0f);
  // The clock and the cycle stay as constructed.
  EXPECT_EQ(line.GetState(), kStateHidden);
  EXPECT_EQ(line.shownDuration, 1.0f);
}

// ---- manual ----

struct ManualCase {
  float w;
  int state;
  float presence;
  float intervalLength;
};

void ExpectManual(SVI_ManualTimeLine& line, const std::vector<ManualCase>& cases, const char* what) {
  for (const ManualCase& c : cases) {
    line.Reset();
    line.cycleTime = c.w;
    EXPECT_EQ(line.Advance(0.0f), c.w) << what;  // a step of 0 keeps w
    EXPECT_EQ(line.GetState(), c.state) << what << " at " << c.w;
    EXPECT_NEAR(line.GetPresence(), c.presence, 1e-6f) << what << " at " << c.w;
    EXPECT_NEAR(line.GetAppearanceLength(), c.intervalLength, 1e-6f) << what << " at " << c.w;
  }
}

TEST(TimingManual, FollowsItsIntervals) {
  SVI_ManualTimeLine line;
  ASSERT_TRUE(InsertShowInterval(line.intervals, {2.0f, 8.0f, 3.0f, 6.0f}));
  ExpectManual(line,
               {
                   {0.5f, kStateHidden, 0.0f, 6.0f},  // starts within 3 s
                   {2.5f, kStateFadingIn, 0.5f, 6.0f},
                   {4.0f, kStateShown, 1.0f, 6.0f},
                   {7.0f, kStateFadingOut, 0.5f, 6.0f},
                   {9.0f, kStateHidden, 0.0f, 0.0f},  // nothing ends at or after 9
               },
               "interval 2..8");
  line.Reset();
  line.cycleTime = 4.0f;
  line.Advance(0.0f);
  EXPECT_NEAR(line.GetShownProgress(), 1.0f / 3.0f, 1e-6f);

  SVI_ManualTimeLine later;
  InsertShowInterval(later.intervals, {5.0f, 8.0f, 6.0f, 7.0f});
  ExpectManual(later, {{0.5f, kStateHidden, 0.0f, 0.0f}}, "interval 5..8");

  SVI_ManualTimeLine noFadeOut;
  InsertShowInterval(noFadeOut.intervals, {2.0f, 8.0f, 3.0f, 8.0f});
  ExpectManual(noFadeOut, {{8.0f, kStateFadingOut, 0.0f, 6.0f}}, "fade-out of no length");
}

TEST(TimingManual, WrapsIntoThePeriod) {
  SVI_ManualTimeLine line;
  line.SetPeriod(100);  // 1 s
  InsertShowInterval(line.intervals, {0.2f, 0.8f, 0.4f, 0.6f});
  line.Reset();
  AdvanceTo(line, 0.0f, 1.5f);
  EXPECT_NEAR(line.cycleTime, 0.5f, 1e-4f);
  EXPECT_EQ(line.GetState(), kStateShown);
}

TEST(TimingManual, PeriodZeroHoldsTheCycleAtZero) {
  SVI_ManualTimeLine line;
  InsertShowInterval(line.intervals, {0.0f, 8.0f, 3.0f, 6.0f});
  line.SetPeriod(0);
  line.Reset();
  AdvanceTo(line, 0.0f, 1.0f);
  EXPECT_EQ(line.cycleTime, 0.0f);
  EXPECT_EQ(line.GetState(), kStateFadingIn);
  EXPECT_EQ(line.GetPresence(), 0.0f);
  EXPECT_FALSE(std::isnan(line.GetPresence()));
}

TEST(TimingManual, OverlappingIntervalsAreDropped) {
  struct Case {
    ShowInterval interval;
    bool kept;
  };
  const Case cases[] = {
      {{7.0f, 9.0f, 7.5f, 8.5f}, false},  // overlaps 2..8
      {{8.0f, 9.0f, 8.5f, 8.5f}, false},  // touches 2..8
      {{0.0f, 2.0f, 0.5f, 1.5f}, false},  // touches at the other end
      {{8.5f, 9.0f, 8.6f, 8.8f}, true},
      {{0.0f, 1.5f, 0.5f, 1.0f}, true},
      {{4.0f, 3.0f, 3.5f, 3.5f}, false},  // ends before it starts
      {{NAN, 9.0f, 8.6f, 8.8f}, false},
  };
  for (const Case& c : cases) {
    ShowIntervalSet set;
    InsertShowInterval(set, {2.0f, 8.0f, 3.0f, 6.0f});
    EXPECT_EQ(InsertShowInterval(set, c.interval), c.kept) << c.interval.start << ".." << c.interval.end;
    EXPECT_EQ(set.size(), c.kept ? 2u : 1u);
    EXPECT_EQ(set.begin()->start, c.kept && c.interval.start < 2.0f ? c.interval.start : 2.0f);
  }
}

TEST(TimingManual, ReadsItsBlock) {
  ArchiveWriter w;
  w.U32(500).I32(3);
  w.Float(1).Float(2).Float(1.25f).Float(1.75f);
  w.Float(1.5f).Float(3).Float(2).Float(2.5f);  // overlaps the first: dropped
  w.Float(3).Float(4).Float(3.5f).Float(3.5f);
  w.Class(u"SVI_Timing", 1);
  MemoryArchive in(w);
  SVI_ManualTimeLine line;
  line.Read(in.ar(), 1);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_NEAR(line.period.scaled, 5.0f, 1e-6f);
  ASSERT_EQ(line.intervals.size(), 2u);
  EXPECT_EQ(line.intervals.begin()->end, 2.0f);
  EXPECT_EQ(line.intervals.rbegin()->start, 3.0f);
}

TEST(TimingManual, HostileCountEndsAtTheData) {
  ArchiveWriter w;
  w.U32(500).I32(-1).Float(1).Float(2).Float(1.25f).Float(1.75f);
  MemoryArchive in(w);
  SVI_ManualTimeLine line;
  line.Read(in.ar(), 1);
  EXPECT_TRUE(line.intervals.empty());
  EXPECT_EQ(in.Remaining(), 0u);
}

// ---- dependent ----

// The live time-line choices by GUID, as the player core publishes them.
std::map<DWORD, SVI_SmartTiming*>& LiveTimings() {
  static std::map<DWORD, SVI_SmartTiming*> live;
  return live;
}

SVI_SmartTiming* FindLive(const GUID& id) {
  auto it = LiveTimings().find(id.Data1);
  return it == LiveTimings().end() ? nullptr : it->second;
}

class TimingDependent : public ::testing::Test {
 protected:
  void SetUp() override { SetMasterTimingLookup(&FindLive); }
  void TearDown() override {
    LiveTimings().clear();
    SetMasterTimingLookup(nullptr);
  }

  static GUID Id(DWORD n) {
    GUID g;
    g.Data1 = n;
    return g;
  }
  // A dependent line following the live choice registered under `n`.
  static std::unique_ptr<SVI_DependedTimeLine> Follower(DWORD n, int mode) {
    auto line = std::make_unique<SVI_DependedTimeLine>();
    line->mode.value = mode;
    line->masterId.Set(Id(n));  // the listener resolves the master
    return line;
  }
};

TEST_F(TimingDependent, TriggeredCycleFollowsAContinuousMasterOnce) {
  SVI_SmartTiming master;  // continuous: visible from the start
  LiveTimings()[1] = &master;
  auto line = Follower(1, SVI_DependedTimeLine::kTriggeredCycle);
  ASSERT_EQ(line->Master(), &master);
  // No delay (hidden range 0), fade-in 0.5, shown 1.0, fade-out 0.5, from t = 10.
  ExpectSteps(*line,
              {
                  {10.0f, kStateHidden, 0.0f},
                  {10.25f, kStateFadingIn, 0.5f},
                  {11.0f, kStateShown, 1.0f},
                  {11.75f, kStateFadingOut, 0.5f},
                  {12.5f, kStateHidden, 0.0f},
                  {20.0f, kStateHidden, 0.0f},  // never another cycle
              },
              "continuous master");
  EXPECT_EQ(line->cycleRunning, 0);
}

TEST_F(TimingDependent, TriggeredCycleWaitsForTheMasterToAppear) {
  SVI_SmartTiming master;
  master.Set(kKindManual);  // hidden until 2 s
  auto* manual = static_cast<SVI_ManualTimeLine*>(master.Current());
  InsertShowInterval(manual->intervals, {2.0f, 8.0f, 3.0f, 6.0f});
  manual->Reset();
  LiveTimings()[1] = &master;
  auto line = Follower(1, SVI_DependedTimeLine::kTriggeredCycle);
  line->params.hiddenMin.value = 100;
  line->params.hiddenMax.value = 100;  // a delay of 1 s
  float t = 0.0f;
  for (; t < 1.95f; t += 0.1f) {
    master.Current()->Advance(t);
    line->Advance(t);
    EXPECT_EQ(line->GetState(), kStateHidden);
  }
  master.Current()->Advance(2.05f);  // the master starts fading in
  line->Advance(2.05f);
  EXPECT_TRUE(line->cycleRunning);
  EXPECT_NEAR(line->fadeInStart, 3.05f, 1e-5f);
  EXPECT_NEAR(line->cycleEnd, 5.05f, 1e-5f);
}

TEST_F(TimingDependent, MirrorFollowsTheMastersCurrentLine) {
  SVI_SmartTiming master;
  LiveTimings()[1] = &master;
  auto line = Follower(1, SVI_DependedTimeLine::kMirror);
  EXPECT_EQ(line->Advance(3.0f), 3.0f);
  EXPECT_EQ(line->speed.time, 0.0f);  // no clock step of its own
  EXPECT_EQ(line->GetState(), kStateShown);
  EXPECT_EQ(line->GetPresence(), 1.0f);
  master.Set(kKindRandom);  // a change of kind is followed
  EXPECT_EQ(line->GetState(), kStateHidden);
  master.Current()->Advance(0.1f);
  EXPECT_EQ(line->GetState(), kStateFadingIn);
  EXPECT_NEAR(line->GetPresence(), 0.2f, 1e-6f);
}

TEST_F(TimingDependent, WithoutALiveMasterItIsHidden) {
  struct Case {
    const char* what;
    int mode;
  };
  const Case cases[] = {{"mirror", 0}, {"triggered", 1}, {"other mode", 7}};
  for (const Case& c : cases) {
    auto unknown = Follower(99, c.mode);
    unknown->Advance(1.0f);
    EXPECT_EQ(unknown->GetState(), kStateHidden) << c.what;
    EXPECT_EQ(unknown->GetPresence(), 0.0f) << c.what;

    auto master = std::make_unique<SVI_SmartTiming>();
    LiveTimings()[2] = master.get();
    auto orphan = Follower(2, c.mode);
    orphan->Advance(1.0f);
    master.reset();  // destroyed without a new resolution
    LiveTimings().erase(2);
    orphan->Advance(2.0f);
    EXPECT_EQ(orphan->Master(), nullptr) << c.what;
    EXPECT_EQ(orphan->GetState(), kStateHidden) << c.what;
    EXPECT_EQ(orphan->GetPresence(), 0.0f) << c.what;
  }
}

TEST_F(TimingDependent, LinesFollowingEachOtherInACircleAnswerHidden) {
  SVI_SmartTiming a;
  SVI_SmartTiming b;
  LiveTimings()[1] = &a;
  LiveTimings()[2] = &b;
  a.Set(kKindDependent);
  b.Set(kKindDependent);
  static_cast<SVI_DependedTimeLine*>(a.Current())->masterId.Set(Id(2));
  static_cast<SVI_DependedTimeLine*>(b.Current())->masterId.Set(Id(1));
  EXPECT_EQ(a.Current()->GetState(), kStateHidden);
  EXPECT_EQ(b.Current()->GetPresence(), 0.0f);
}

TEST_F(TimingDependent, ReadsBothVersions) {
  const GUID id = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  {
    ArchiveWriter w;
    w.Guid(id).Class(u"SVI_Timing", 1);
    MemoryArchive in(w);
    SVI_DependedTimeLine line;
    line.Read(in.ar(), 1);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(line.masterId.value, id);
    EXPECT_EQ(line.mode.value, 0);
    EXPECT_EQ(line.params.hiddenMax.value, 0u);
    EXPECT_EQ(line.params.shownMax.value, 100u);
  }
  {
    ArchiveWriter w;
    w.Guid(id).I32(1).U32(5).U32(6).U32(7).U32(8).U32(9).U32(10).Class(u"SVI_Timing", 1);
    MemoryArchive in(w);
    SVI_DependedTimeLine line;
    line.Read(in.ar(), 2);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(line.mode.value, 1);
    EXPECT_EQ(line.params.hiddenMin.value, 5u);
    EXPECT_EQ(line.params.shownMax.value, 8u);
    EXPECT_NEAR(line.params.fadeOut.scaled, 0.1f, 1e-6f);
  }
}

}  // namespace
