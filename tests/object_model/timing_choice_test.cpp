// The time-line choice of a description and the conversion of the legacy time line.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "object_model/timing/timing.h"
#include "tests/support/archive_writer.h"

namespace {

class CountingListener : public MediaControl {
 public:
  void OnParamChanged(MediaControl*) override { ++calls; }
  int calls = 0;
};

TEST(TimingChoice, StartsOnAContinuousLine) {
  SVI_SmartTiming timing;
  ASSERT_NE(timing.Current(), nullptr);
  EXPECT_NE(dynamic_cast<SVI_ContinuesTimeLine*>(timing.Current()), nullptr);
  EXPECT_EQ(timing.Current(), timing.PerKind(kKindContinuous));
  EXPECT_EQ(timing.Current()->GetState(), kStateShown);
  EXPECT_EQ(timing.Current()->GetPresence(), 1.0f);
  EXPECT_EQ(timing.timeMode.value, 0);
  EXPECT_EQ(timing.flags, 0);
}

TEST(TimingChoice, SwitchingKindKeepsEachKindsLine) {
  SVI_SmartTiming timing;
  timing.defaultShown = 2.0f;
  timing.Set(kKindRandom);
  auto* random = dynamic_cast<SVI_RandomTimeLine*>(timing.Current());
  ASSERT_NE(random, nullptr);
  EXPECT_EQ(random->params.shownMin.value, 200u);  // the choice's defaults were applied
  EXPECT_EQ(random->params.fadeIn.value, 50u);
  random->params.hiddenMin.value = 42;
  random->Reset();
  random->Advance(0.1f);

  timing.Set(kKindManual);
  SVI_Timing* manual = timing.Current();
  EXPECT_NE(dynamic_cast<SVI_ManualTimeLine*>(manual), nullptr);
  timing.Set(kKindRandom);
  EXPECT_EQ(timing.Current(), random);  // the same object, with its state and settings
  EXPECT_EQ(random->params.hiddenMin.value, 42u);
  EXPECT_EQ(random->GetState(), kStateFadingIn);
  EXPECT_EQ(timing.PerKind(kKindManual), manual);  // kept for later
}

TEST(TimingChoice, KindChangesReachTheListenersExceptTheSource) {
  SVI_SmartTiming timing;
  CountingListener listener;
  CountingListener source;
  timing.AddControl(&listener);
  timing.AddControl(&source);
  timing.Set(kKindManual, &source);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(source.calls, 0);
  timing.RemoveControl(&listener);
  timing.RemoveControl(&source);
}

TEST(TimingChoice, KindOutsideTheTableKeepsTheLineInForce) {
  for (int kind : {-1, 4, 1000}) {
    SVI_SmartTiming timing;
    timing.Set(kKindManual);
    SVI_Timing* manual = timing.Current();
    timing.Set(kind);
    EXPECT_EQ(timing.Current(), manual) << kind;
    EXPECT_EQ(timing.PerKind(kind), nullptr) << kind;
  }
}

TEST(TimingChoice, CopiesShareTheLines) {
  SVI_SmartTiming source;
  source.Set(kKindRandom);
  source.timeMode.value = 2;
  source.flags = SVI_SmartTiming::kFlagNoPresenceScaling;
  SVI_SmartTiming copy(source);
  EXPECT_EQ(copy.Kind(), kKindRandom);
  EXPECT_EQ(copy.timeMode.value, 2);
  EXPECT_EQ(copy.flags, 0x20);
  EXPECT_EQ(copy.Current(), source.Current());
  EXPECT_EQ(copy.PerKind(kKindContinuous), source.PerKind(kKindContinuous));
  EXPECT_EQ(source.current.use_count(), 4);  // current and perKind[1] of both
}

TEST(TimingChoice, ShareARandomLineFromOutside) {
  DS_SafePtr<SVI_Timing> cell(new SVI_RandomTimeLine());
  SVI_SmartTiming timing;
  timing.SetRandomTimeLine(cell);
  EXPECT_EQ(timing.PerKind(kKindRandom), cell.get());
  EXPECT_NE(timing.Current(), cell.get());
  timing.Set(kKindRandom);
  EXPECT_EQ(timing.Current(), cell.get());
}

// ---- the stored block ----

TEST(TimingChoice, ReadsItsBlock) {
  struct Case {
    const char* what;
    int kind;
    const char16_t* lineClass;
    bool lineKnown;
    const char16_t* expectedClass;  // of the current line after reading
  };
  const Case cases[] = {
      {"continuous", 0, u"SVI_ContinuesTimeLine", true, u"SVI_ContinuesTimeLine"},
      {"manual", 2, u"SVI_ManualTimeLine", true, u"SVI_ManualTimeLine"},
      {"unknown line class: the kind's line", 1, u"SVI_SomeOtherLine", false, u"SVI_RandomTimeLine"},
      {"unknown kind: the line in force", 9, u"SVI_ManualTimeLine", true, u"SVI_ContinuesTimeLine"},
      {"data ends before the line: the kind's line", 2, nullptr, false, u"SVI_ManualTimeLine"},
  };
  for (const Case& c : cases) {
    ArchiveWriter w;
    w.I32(c.kind).I32(2).I32(0x21);
    if (c.lineClass) w.Class(c.lineClass, 1);
    if (c.lineKnown && svi_string(c.lineClass) == u"SVI_ManualTimeLine") w.U32(1000).I32(0);
    if (c.lineKnown) w.Class(u"SVI_Timing", 1);
    MemoryArchive in(w);
    SVI_SmartTiming timing;
    SVI_Timing* constructed = timing.Current();
    timing.Read(in.ar(), 1);
    EXPECT_EQ(in.Remaining(), 0u) << c.what;
    EXPECT_EQ(timing.Kind(), c.kind) << c.what;
    EXPECT_EQ(timing.timeMode.value, 2) << c.what;
    EXPECT_EQ(timing.flags, 0x21) << c.what;
    ASSERT_NE(timing.Current(), nullptr) << c.what;
    std::unique_ptr<SVI_Timing> probe(CreateTimingByName(c.expectedClass));
    const SVI_Timing& line = *timing.Current();
    const SVI_Timing& expected = *probe;
    EXPECT_EQ(typeid(line), typeid(expected)) << c.what;
    // Reading never runs SetKind: the constructor's continuous line stays kind 0's.
    EXPECT_EQ(timing.PerKind(kKindContinuous), c.kind == 0 ? timing.Current() : constructed) << c.what;
  }
}

TEST(TimingChoice, ReadResetsTheLineItInstalls) {
  ArchiveWriter w;
  w.I32(1).I32(0).I32(0).Class(u"SVI_RandomTimeLine", 1);
  w.U32(100).U32(100).U32(250).U32(250).U32(50).U32(50).Class(u"SVI_Timing", 1);
  MemoryArchive in(w);
  SVI_SmartTiming timing;
  timing.Read(in.ar(), 1);
  auto* random = dynamic_cast<SVI_RandomTimeLine*>(timing.Current());
  ASSERT_NE(random, nullptr);
  EXPECT_EQ(random->shownDuration, 2.5f);  // drawn from the ranges just read
  EXPECT_EQ(random->speed.previousTime, 0.0f);
}

TEST(TimingChoice, CreatesLinesByName) {
  for (int kind = 0; kind < kKindCount; ++kind) {
    std::unique_ptr<SVI_Timing> line(CreateTimingByName(TimeLineKindName(kind)));
    EXPECT_NE(line, nullptr) << kind;
  }
  EXPECT_EQ(CreateTimingByName(u"SVI_Timing"), nullptr);
  EXPECT_EQ(TimeLineKindName(4), nullptr);
}

// ---- the legacy time line ----

// A legacy block: kind, time mode, the four ranges, the fades, the intervals and, from
// version 2, the period.
ArchiveWriter LegacyBlock(int kind, int version) {
  ArchiveWriter w;
  w.I32(kind).I32(2).U32(10).U32(20).U32(30).U32(40).U32(25).U32(75);
  w.I32(2).Float(1).Float(2).Float(1.25f).Float(1.75f).Float(3).Float(4).Float(3.5f).Float(3.5f);
  if (version >= 2) w.U32(600);
  return w;
}

TEST(TimingLegacy, ConvertsIntoTheKindsLine) {
  struct Case {
    const char* what;
    int kind;
    int version;
    const std::type_info& lineType;
  };
  const Case cases[] = {
      {"continuous", 0, 2, typeid(SVI_ContinuesTimeLine)},
      {"random", 1, 2, typeid(SVI_RandomTimeLine)},
      {"manual", 2, 2, typeid(SVI_ManualTimeLine)},
      {"manual without period", 2, 1, typeid(SVI_ManualTimeLine)},
      {"other kind keeps the continuous line", 3, 2, typeid(SVI_ContinuesTimeLine)},
  };
  for (const Case& c : cases) {
    MemoryArchive in(LegacyBlock(c.kind, c.version));
    DS_TimeLineControl legacy;
    legacy.Read(in.ar(), static_cast<std::uint32_t>(c.version));
    EXPECT_EQ(in.Remaining(), 0u) << c.what;

    SVI_SmartTiming timing;
    SVI_Timing* constructed = timing.Current();
    ConvertTimeLineControl(legacy, timing);
    EXPECT_EQ(timing.Kind(), c.kind) << c.what;
    EXPECT_EQ(timing.timeMode.value, 2) << c.what;
    ASSERT_NE(timing.Current(), nullptr) << c.what;
    const SVI_Timing& line = *timing.Current();
    EXPECT_EQ(typeid(line), c.lineType) << c.what;
    if (c.kind == 0) {
      EXPECT_NE(timing.Current(), constructed) << c.what << ": a new line";
    }
    if (c.kind == 3) {
      EXPECT_EQ(timing.Current(), constructed) << c.what;
    }
    if (auto* random = dynamic_cast<SVI_RandomTimeLine*>(timing.Current())) {
      EXPECT_EQ(random->params.hiddenMin.value, 10u);
      EXPECT_EQ(random->params.shownMax.value, 40u);
      EXPECT_NEAR(random->params.fadeIn.scaled, 0.25f, 1e-6f);
      EXPECT_NEAR(random->params.fadeOut.scaled, 0.75f, 1e-6f);
      EXPECT_EQ(random->shownDuration, 1.0f) << "not reset by the conversion";
      EXPECT_EQ(timing.PerKind(kKindRandom), random);
    }
    if (auto* manual = dynamic_cast<SVI_ManualTimeLine*>(timing.Current())) {
      EXPECT_EQ(manual->intervals.size(), 2u);
      EXPECT_EQ(manual->period.value, c.version >= 2 ? 600u : 1000u) << c.what;
      EXPECT_NEAR(manual->period.scaled, c.version >= 2 ? 6.0f : 10.0f, 1e-5f) << c.what;
    }
  }
}

TEST(TimingLegacy, FadesKeepTheLegacyScale) {
  DS_TimeLineControl legacy;
  legacy.kind.value = 1;
  legacy.fadeIn.factor = 0.02f;
  legacy.fadeIn.offset = 1.0f;
  legacy.fadeIn.Set(100);
  SVI_SmartTiming timing;
  ConvertTimeLineControl(legacy, timing);
  auto* random = dynamic_cast<SVI_RandomTimeLine*>(timing.Current());
  ASSERT_NE(random, nullptr);
  EXPECT_NEAR(random->params.fadeIn.scaled, 3.0f, 1e-6f);  // 100 × 0.02 + 1
}

}  // namespace

namespace {

// Every prefix of valid blocks reads without harm and leaves a line in force.
TEST(TimingChoice, TruncatedBlocksLeaveALineInForce) {
  std::vector<ArchiveWriter> blocks(3);
  blocks[0].I32(1).I32(0).I32(0).Class(u"SVI_RandomTimeLine", 1);
  blocks[0].U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).Class(u"SVI_Timing", 1);
  blocks[1].I32(2).I32(0).I32(0).Class(u"SVI_ManualTimeLine", 1).U32(500).I32(2);
  blocks[1].Float(1).Float(2).Float(1.25f).Float(1.75f).Float(3).Float(4).Float(3.5f).Float(3.5f);
  blocks[1].Class(u"SVI_Timing", 1);
  blocks[2].I32(3).I32(0).I32(0).Class(u"SVI_DependedTimeLine", 2).Guid(GUID{1, 2, 3, {4}});
  blocks[2].I32(1).U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).Class(u"SVI_Timing", 1);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const std::vector<std::uint8_t>& bytes = blocks[b].Bytes();
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
      MemoryArchive in(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
      SVI_SmartTiming timing;
      timing.Read(in.ar(), 1);
      ASSERT_NE(timing.Current(), nullptr) << "block " << b << ", " << n << " bytes";
      timing.Current()->Advance(0.1f);
      timing.Current()->GetState();
      timing.Current()->GetPresence();
    }
  }
}

TEST(TimingLegacy, TruncatedBlocksReadWithoutHarm) {
  const ArchiveWriter full = LegacyBlock(2, 2);
  const std::vector<std::uint8_t>& bytes = full.Bytes();
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    MemoryArchive in(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    DS_TimeLineControl legacy;
    legacy.Read(in.ar(), 2);
    SVI_SmartTiming timing;
    ConvertTimeLineControl(legacy, timing);
    ASSERT_NE(timing.Current(), nullptr) << n << " bytes";
    EXPECT_LE(legacy.intervals.size(), 2u);
  }
}

}  // namespace
