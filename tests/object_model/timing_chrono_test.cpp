// Chrono controllers, chrono-wrapped parameters and the animation clock.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "object_model/timing/timing.h"
#include "tests/support/archive_writer.h"

namespace {

using WrappedFloat = ChronoWrap<UINTSclaleTo<float>>;

// Every test runs on a clock of its own in the thread's slot.
class TimingChrono : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentChronoClock(&clock); }
  void TearDown() override { SetCurrentChronoClock(nullptr); }

  ChronoClock clock;
};

struct Sample {
  float t;
  float factor;
};

void ExpectFactors(SVI_Chrono_Default& ctrl, const std::vector<Sample>& samples, const char* what) {
  for (const Sample& s : samples) EXPECT_NEAR(ctrl.Evaluate(s.t), s.factor, 1e-6f) << what << " at " << s.t;
}

TEST_F(TimingChrono, ControllerCycles) {
  struct Case {
    const char* what;
    int mode;
    float active, pause;
    std::vector<Sample> samples;
  };
  const Case cases[] = {
      {"mode 0 is constant", 0, 2.0f, 1.0f, {{0.0f, 1.0f}, {2.5f, 1.0f}, {100.0f, 1.0f}}},
      {"active 2, pause 1",
       1,
       2.0f,
       1.0f,
       {{0.0f, 1.0f}, {1.9f, 1.0f}, {2.0f, 0.0f}, {2.9f, 0.0f}, {3.0f, 1.0f}, {4.9f, 1.0f}, {5.0f, 0.0f}}},
      {"a jump is caught up phase by phase", 1, 2.0f, 1.0f, {{0.5f, 1.0f}, {8.5f, 0.0f}, {9.5f, 1.0f}}},
      {"both durations 0 behave as mode 0", 1, 0.0f, 0.0f, {{0.0f, 1.0f}, {1.0f, 1.0f}}},
      {"a negative duration stays constant", 1, -1.0f, 2.0f, {{0.0f, 1.0f}, {5.0f, 1.0f}}},
      {"a negative pause stays constant", 1, 1.0f, -3.0f, {{0.0f, 1.0f}, {5.0f, 1.0f}}},
      {"a pair summing to 0 stays constant", 1, -1.0f, 1.0f, {{0.0f, 1.0f}, {5.0f, 1.0f}}},
      {"durations below the clock's precision", 1, 1e-7f, 1e-7f, {{1e6f, 1.0f}}},
      {"a zero pause: always active", 1, 1.0f, 0.0f, {{0.5f, 1.0f}, {1.0f, 1.0f}, {7.25f, 1.0f}}},
  };
  for (const Case& c : cases) {
    SVI_Chrono_Default ctrl;
    ctrl.mode.value = c.mode;
    ctrl.activeDuration.value = c.active;
    ctrl.pauseDuration.value = c.pause;
    ExpectFactors(ctrl, c.samples, c.what);
  }
}

TEST_F(TimingChrono, FarBehindSkipsWholeCycles) {
  SVI_Chrono_Default ctrl;
  ctrl.mode.value = 1;
  ctrl.activeDuration.value = 0.002f;
  ctrl.pauseDuration.value = 0.002f;
  ctrl.Evaluate(36000.001f);  // first asked ten hours in: no millions of phase steps
  EXPECT_GT(ctrl.switchTime, 36000.0f);
  EXPECT_LE(ctrl.switchTime, 36000.01f);
}

TEST_F(TimingChrono, FactorIsGraphTimesJitterTimesAmplitude) {
  SVI_Chrono_Default ctrl;
  EXPECT_NEAR(ctrl.amplitudeJitter.value.scaled, 1.0f, 1e-6f);
  EXPECT_NEAR(ctrl.amplitudeJitter.jitter.scaled, 1.0f, 1e-6f);
  ctrl.mode.value = 1;
  ctrl.amplitudeJitter.value.Set(50);
  ctrl.amplitudeJitter.jitter.Set(20);
  EXPECT_NEAR(ctrl.Evaluate(0.5f), 0.8f * 0.5f, 1e-6f);
}

TEST_F(TimingChrono, ResetStartsAnActivePhaseAtZero) {
  SVI_Chrono_Default ctrl;
  ctrl.mode.value = 1;
  ctrl.Evaluate(1.5f);  // pause
  ctrl.Reset();
  EXPECT_EQ(ctrl.switchTime, 0.0f);
  EXPECT_EQ(ctrl.phase, 1);
  EXPECT_EQ(ctrl.Evaluate(0.2f), 1.0f);
}

TEST_F(TimingChrono, WrappedParameterStartsWithARegisteredDefaultController) {
  WrappedFloat param;
  ASSERT_EQ(clock.controllers.size(), 1u);
  EXPECT_EQ(clock.controllers[0].get(), param.chrono.value.get());
  EXPECT_EQ(clock.controllers[0]->target, static_cast<SVI_ChronePrm*>(&param));
  param.Set(4);
  ChronoListStep(clock, 10.0f);
  EXPECT_EQ(clock.speed.time, 0.0f);  // the first step is 0
  EXPECT_EQ(param.effective, 4.0f);   // factor 1.0 keeps the value
}

TEST_F(TimingChrono, ClockStepsInRegistrationOrderAndDropsOrphans) {
  auto a = std::make_unique<WrappedFloat>();
  WrappedFloat b;
  WrappedFloat c;
  std::vector<const SVI_ChronePrm*> order;
  struct Recorder : SVI_ChronoCtrl {
    std::vector<const SVI_ChronePrm*>* order = nullptr;
    bool Write(DS_IOF_Archive&) const override { return true; }
    const char* ClassTag() const override { return "recorder"; }
    void Reset() override {}
    float Evaluate(float) override {
      order->push_back(target);
      return 2.0f;
    }
  };
  for (WrappedFloat* p : {a.get(), &b, &c}) {
    auto* rec = new Recorder;
    rec->order = &order;
    DS_SafePtr<SVI_ChronoCtrl> cell(rec);
    p->chrono.value->target = nullptr;
    RegisterChronoCtrl(p->chrono, cell);
    rec->target = p;
    p->Set(3);
  }
  ASSERT_EQ(clock.controllers.size(), 6u);  // three defaults, now without targets, then ours
  ChronoListStep(clock, 0.0f);
  EXPECT_EQ(clock.controllers.size(), 3u);
  EXPECT_EQ(order, (std::vector<const SVI_ChronePrm*>{a.get(), &b, &c}));

  a.reset();  // clears its controller's target
  order.clear();
  b.effective = 0.0f;
  ChronoListStep(clock, 0.1f);
  EXPECT_EQ(order, (std::vector<const SVI_ChronePrm*>{&b, &c}));  // b was not skipped
  EXPECT_EQ(clock.controllers.size(), 2u);
  EXPECT_EQ(b.effective, 6.0f);
  EXPECT_NEAR(clock.speed.time, 0.1f, 1e-6f);
}

TEST_F(TimingChrono, ReadsAWrappedParameter) {
  ArchiveWriter w;
  w.U32(0xDEADBEEF).U32(8);
  w.Class(u"SVI_Chrono_Default", 1).I32(1).Float(2.0f).Float(1.0f);
  w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1);
  w.U32(50).U32(0).Class(u"SVI_ChronoCtrl", 1);
  MemoryArchive in(w);
  WrappedFloat param;
  SVI_ChronoCtrl* old = param.chrono.value.get();
  param.Read(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(param.value, 8u);
  auto* ctrl = dynamic_cast<SVI_Chrono_Default*>(param.chrono.value.get());
  ASSERT_NE(ctrl, nullptr);
  EXPECT_NE(ctrl, static_cast<SVI_ChronoCtrl*>(old));
  EXPECT_EQ(ctrl->target, static_cast<SVI_ChronePrm*>(&param));
  EXPECT_EQ(ctrl->mode.value, 1);
  EXPECT_EQ(ctrl->activeDuration.value, 2.0f);
  EXPECT_NEAR(ctrl->amplitudeJitter.value.scaled, 0.5f, 1e-6f);

  ChronoListStep(clock, 0.0f);
  ASSERT_EQ(clock.controllers.size(), 1u);  // the replaced default was dropped
  EXPECT_EQ(clock.controllers[0].get(), static_cast<SVI_ChronoCtrl*>(ctrl));
  EXPECT_NEAR(param.effective, 4.0f, 1e-6f);  // 8 × graph 1 × jitter 1 × amplitude 0.5
}

TEST_F(TimingChrono, UnknownGraphClassKeepsTheGraphInForce) {
  ArchiveWriter w;
  w.I32(1).Float(2.0f).Float(1.0f).Class(u"SVI_VGraph_Other", 1).U32(100).U32(0).Class(u"SVI_ChronoCtrl", 1);
  MemoryArchive in(w);
  SVI_Chrono_Default ctrl;
  const SVI_VGraph* graph = ctrl.graph.object();
  ctrl.Read(in.ar(), 1);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(ctrl.graph.object(), graph);
  EXPECT_EQ(ctrl.Evaluate(0.5f), 1.0f);
}

TEST_F(TimingChrono, UnknownControllerClassKeepsTheControllerInForce) {
  ArchiveWriter w;
  w.U32(0).U32(5).Class(u"SVI_Chrono_Other", 1);
  MemoryArchive in(w);
  WrappedFloat param;
  SVI_ChronoCtrl* old = param.chrono.value.get();
  param.Read(in.ar());
  EXPECT_EQ(param.chrono.value.get(), old);
  EXPECT_EQ(old->target, static_cast<SVI_ChronePrm*>(&param));
  ChronoListStep(clock, 0.0f);
  EXPECT_EQ(param.effective, 5.0f);
}

TEST_F(TimingChrono, WrapsEachParameterKind) {
  ChronoWrap<MediaParamT<unsigned int>> plain;
  ChronoWrap<SVI_SmartAlpha> alpha;
  EXPECT_EQ(alpha.effective, 1.0f);  // factor 1.0 before the clock first steps
  plain.Set(7);
  alpha.Set(40);
  plain.SetChronoFactor(0.5f);
  alpha.SetChronoFactor(0.5f);
  EXPECT_EQ(plain.effective, 3.5f);
  EXPECT_NEAR(alpha.effective, 0.2f, 1e-6f);
  EXPECT_EQ(plain.ownerFlag, 1);
}

TEST(TimingChronoSlot, EmptySlotMeansTheGlobalClock) {
  SetCurrentChronoClock(nullptr);
  EXPECT_EQ(&CurrentChronoClock(), &GlobalChronoClock());
  ChronoClock other;
  SetCurrentChronoClock(&other);
  EXPECT_EQ(&CurrentChronoClock(), &other);
  SetCurrentChronoClock(nullptr);
}

}  // namespace
