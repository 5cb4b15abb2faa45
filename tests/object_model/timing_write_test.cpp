// The writers of the time lines and controllers store their fields in the readers' order.
#include <memory>

#include <gtest/gtest.h>

#include "object_model/timing/timing.h"
#include "tests/support/archive_writer.h"
#include "tests/support/recording_stream.h"

namespace {

ArchiveWriter Written(const DS_IOF_Item& item) {
  ArchiveWriter w;
  DS_IOF_Archive out(std::make_unique<RecordingStream>(w));
  EXPECT_TRUE(item.Write(out));
  return w;
}

TEST(TimingWrite, TimeLinesReadBackWhatTheyWrite) {
  SVI_SmartTiming timing;
  timing.Set(kKindRandom);
  auto* random = static_cast<SVI_RandomTimeLine*>(timing.Current());
  random->params.hiddenMin.value = 11;
  random->params.shownMax.value = 333;
  random->params.fadeOut.Set(7);
  timing.timeMode.value = 2;
  timing.flags = 0x20;

  MemoryArchive in(Written(timing));
  EXPECT_EQ(in.ar().ReadClassName(), u"SVI_SmartTiming");
  const std::uint32_t version = in.ar().ReadVersion();
  SVI_SmartTiming back;
  back.Read(in.ar(), version);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(back.Kind(), kKindRandom);
  EXPECT_EQ(back.timeMode.value, 2);
  EXPECT_EQ(back.flags, 0x20);
  auto* line = dynamic_cast<SVI_RandomTimeLine*>(back.Current());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->params.hiddenMin.value, 11u);
  EXPECT_EQ(line->params.shownMax.value, 333u);
  EXPECT_NEAR(line->params.fadeOut.scaled, 0.07f, 1e-6f);

  SVI_ManualTimeLine manual;
  manual.SetPeriod(250);
  InsertShowInterval(manual.intervals, {0.5f, 1.5f, 0.75f, 1.25f});
  InsertShowInterval(manual.intervals, {2.0f, 2.5f, 2.1f, 2.4f});
  MemoryArchive manualIn(Written(manual));
  std::unique_ptr<SVI_Timing> manualBack = ReadPolymorphic<SVI_Timing>(manualIn.ar());
  EXPECT_EQ(manualIn.Remaining(), 0u);
  auto* m = dynamic_cast<SVI_ManualTimeLine*>(manualBack.get());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->period.value, 250u);
  EXPECT_EQ(m->intervals.size(), 2u);
  EXPECT_EQ(m->intervals.rbegin()->fadeOutStart, 2.4f);

  SVI_DependedTimeLine dependent;
  dependent.masterId.value = GUID{0xCAFE, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  dependent.mode.value = 1;
  dependent.params.shownMin.value = 5;
  MemoryArchive dependentIn(Written(dependent));
  std::unique_ptr<SVI_Timing> dependentBack = ReadPolymorphic<SVI_Timing>(dependentIn.ar());
  EXPECT_EQ(dependentIn.Remaining(), 0u);
  auto* d = dynamic_cast<SVI_DependedTimeLine*>(dependentBack.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->masterId.value, dependent.masterId.value);
  EXPECT_EQ(d->mode.value, 1);
  EXPECT_EQ(d->params.shownMin.value, 5u);
}

TEST(TimingWrite, LegacyAndControllerReadBackWhatTheyWrite) {
  DS_TimeLineControl legacy;
  legacy.kind.value = 2;
  legacy.period.Set(640);
  InsertShowInterval(legacy.intervals, {1.0f, 2.0f, 1.5f, 1.5f});
  MemoryArchive in(Written(legacy));
  EXPECT_EQ(in.ar().ReadClassName(), u"DS_TimeLineControl");
  const std::uint32_t version = in.ar().ReadVersion();
  DS_TimeLineControl back;
  back.Read(in.ar(), version);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(back.kind.value, 2);
  EXPECT_EQ(back.period.value, 640u);
  EXPECT_EQ(back.intervals.size(), 1u);

  ChronoClock clock;
  SetCurrentChronoClock(&clock);
  SVI_Chrono_Default ctrl;
  ctrl.mode.value = 1;
  ctrl.pauseDuration.value = 0.25f;
  ctrl.amplitudeJitter.jitter.Set(30);
  MemoryArchive ctrlIn(Written(ctrl));
  DS_SafePtr<SVI_ChronoCtrl> ctrlBack = ReadChronoCtrl(ctrlIn.ar());
  EXPECT_EQ(ctrlIn.Remaining(), 0u);
  auto* c = dynamic_cast<SVI_Chrono_Default*>(ctrlBack.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->mode.value, 1);
  EXPECT_EQ(c->pauseDuration.value, 0.25f);
  EXPECT_NEAR(c->amplitudeJitter.jitter.scaled, 0.7f, 1e-6f);
  SetCurrentChronoClock(nullptr);
}

}  // namespace
