// Scaled, speed and colour parameters and the records built of them.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "object_model/params/colour_params.h"
#include "object_model/params/scaled_params.h"
#include "tests/object_model/param_counter.h"
#include "tests/support/archive_writer.h"

namespace {

using params_test::Counter;

TEST(ParamsScaled, ScaledValueTable) {
  struct Case {
    unsigned int value;
    float factor, offset, scaled;
  };
  const Case cases[] = {
      {0x80000000u, 1.0f, 0.0f, 2147483648.0f},  // unsigned, never negative
      {0xFFFFFFFFu, 1.0f, 0.0f, 4294967296.0f},
      {250, 0.01f, 0.0f, 2.5f},
      {40, -0.01f, 1.0f, 0.6f},
  };
  for (const Case& c : cases) {
    UINTSclaleTo<float> p(c.factor, c.offset);
    p.Set(c.value);
    EXPECT_FLOAT_EQ(p.scaled, c.scaled) << c.value;
  }
}

TEST(ParamsScaled, TransparencyToAlphaByte) {
  struct Case {
    unsigned int percent;
    unsigned char alpha;
  };
  // 50 % is 255 - 127.5, truncated; beyond 100 % the negative result keeps its low 8 bits.
  const Case cases[] = {{0, 255}, {50, 127}, {100, 0}, {101, 254}};
  for (const Case& c : cases) {
    ColorAlphaParams params;
    params.alpha.Set(c.percent);
    EXPECT_EQ(params.alpha.scaled, c.alpha) << c.percent;
  }
  EXPECT_EQ(ColorAlphaParams().colour.value, 0xFFFFFFu);
}

TEST(ParamsScaled, NamedKindDefaults) {
  struct Case {
    const UINTSclaleTo<float>& p;
    float factor, offset;
    unsigned int value;
    float scaled;
  };
  TimeParam time;
  SVI_Angle angle;
  SVI_JitterMediaPrm jitter;
  PerSecondCounter rate;
  MediaSpeedParam speed;
  SVI_SmartAlpha alpha;
  const Case cases[] = {{time, 0.01f, 0.0f, 0, 0.0f},   {angle, 0.017453292f, 0.0f, 0, 0.0f},
                        {jitter, -0.01f, 1.0f, 0, 1.0f}, {rate, 1.0f, 0.0f, 0, 0.0f},
                        {speed, 1.0f, 0.0f, 1, 1.0f},    {alpha, 0.01f, 0.0f, 100, 1.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.p.factor, c.factor);
    EXPECT_EQ(c.p.offset, c.offset);
    EXPECT_EQ(c.p.value, c.value);
    EXPECT_FLOAT_EQ(c.p.scaled, c.scaled);
  }
  EXPECT_TRUE(std::isinf(speed.previousTime));
}

TEST(ParamsScaled, RecomputeRunsBeforeOwnerListenersAndCopiesRecompute) {
  UINTSclaleTo<float> p(0.5f, 1.0f);
  float seen = -1.0f;
  struct Probe : Counter {
    using Counter::Counter;
    void OnParamChanged(MediaControl*) override { *seen = static_cast<UINTSclaleTo<float>*>(param)->scaled; }
    float* seen = nullptr;
  } probe(p);
  probe.seen = &seen;
  p.Set(4);
  EXPECT_FLOAT_EQ(seen, 3.0f);

  p.factor = 2.0f;  // changed after construction: the copy keeps it and recomputes
  UINTSclaleTo<float> copy(p);
  EXPECT_FLOAT_EQ(copy.scaled, 9.0f);
  EXPECT_EQ(copy.ControlCount(), 2u);  // its history control and its own recompute
  copy.Set(1);
  EXPECT_FLOAT_EQ(copy.scaled, 3.0f);
  EXPECT_FLOAT_EQ(p.scaled, 3.0f);  // the original is untouched
}

TEST(ParamsScaled, SpeedClockAnchorsAndCapsTheStep) {
  struct Step {
    float t, step, time;
  };
  MediaSpeedParam speed;
  speed.Set(2);
  const Step steps[] = {
      {10.0f, 0.0f, 0.0f},   // first advance anchors
      {10.1f, 0.2f, 0.2f},   // 0.1 s at speed 2
      {15.1f, 0.4f, 0.6f},   // a 5 s gap counts as 0.2 s
      {12.0f, 0.0f, 0.6f},   // earlier than the last advance: re-anchors
      {12.05f, 0.1f, 0.7f},
  };
  for (const Step& s : steps) {
    EXPECT_NEAR(speed.Advance(s.t), s.step, 1e-5f) << s.t;
    EXPECT_NEAR(speed.time, s.time, 1e-5f) << s.t;
    EXPECT_EQ(speed.previousTime, s.t);
  }
}

TEST(ParamsScaled, RateCounterEmitsWholeItems) {
  PerSecondCounter rate;
  rate.Set(10);
  EXPECT_EQ(rate.Count(0.05f), 0);
  EXPECT_EQ(rate.lastTime, 0.0f);
  EXPECT_EQ(rate.Count(0.12f), 1);
  EXPECT_EQ(rate.lastTime, 0.12f);
  EXPECT_EQ(rate.Count(std::numeric_limits<float>::infinity()), INT32_MIN);  // defined, not a trap
}

TEST(ParamsScaled, FloatCommandsAndSelfListeningFloat) {
  struct Case {
    int command;
    float after;
    int calls;
  };
  const Case cases[] = {{0, 3.5f, 1}, {1, 1.5f, 1}, {2, 2.5f, 0}, {-1, 2.5f, 0}};
  for (const Case& c : cases) {
    SVI_MediaFloat f(2.5f);
    Counter counter(f);
    f.ApplyCommand(c.command, nullptr);
    EXPECT_EQ(f.value, c.after) << c.command;
    EXPECT_EQ(counter.calls, c.calls) << c.command;
  }

  MediaFloat<unsigned int> m;
  m.factor = 0.5f;
  m.Set(6);
  EXPECT_FLOAT_EQ(m.scaled, 3.0f);
  MediaFloat<unsigned int> copy(m);
  copy.Set(10);
  EXPECT_FLOAT_EQ(copy.scaled, 5.0f);
  EXPECT_FLOAT_EQ(m.scaled, 3.0f);
}

TEST(ParamsColour, HsbTable) {
  struct Case {
    unsigned int h, s, v;
    float r, g, b;
  };
  const Case cases[] = {
      {30, 100, 100, 1.0f, 0.5f, 0.0f}, {360, 100, 100, 1.0f, 0.0f, 1.0f},  // hue 360 uses the last formula
      {200, 0, 50, 0.5f, 0.5f, 0.5f},   {120, 100, 100, 0.0f, 1.0f, 0.0f},
      {240, 100, 50, 0.0f, 0.0f, 0.5f}, {300, 50, 100, 1.0f, 0.5f, 1.0f},
  };
  for (const Case& c : cases) {
    SmartColorHSB colour;
    colour.SetHSB(c.h, c.s, c.v);
    EXPECT_NEAR(colour.r, c.r, 1e-6f) << c.h;
    EXPECT_NEAR(colour.g, c.g, 1e-6f) << c.h;
    EXPECT_NEAR(colour.b, c.b, 1e-6f) << c.h;
    EXPECT_EQ(colour.a, 1.0f);
  }

  SmartColorHSB colour;
  Counter counter(colour.hue);
  colour.SetHSB(10, 100, 100);
  EXPECT_EQ(counter.calls, 0);  // stored without telling the others
  EXPECT_EQ(colour.hue.undo.current, 10u);
  colour.hue.Set(120);  // a change through the parameter recomputes
  EXPECT_NEAR(colour.g, 1.0f, 1e-6f);
  SmartColorHSB copy(colour);
  copy.hue.Set(0);
  EXPECT_NEAR(copy.r, 1.0f, 1e-6f);
  EXPECT_NEAR(colour.r, 0.0f, 1e-6f);
}

TEST(ParamsColour, DefaultListsAndSelections) {
  ColorListParams list;
  EXPECT_EQ(list.colours.value, (std::vector<COLORREF>{0xFFFFFF, 0x000000}));
  EXPECT_EQ(list.selected.value, 1);
  ColorChoiceParams choice;
  EXPECT_EQ(choice.colours.items(), (std::vector<COLORREF>{0xFFFFFF}));
  EXPECT_EQ(choice.colours.selected(), 0);
  EXPECT_EQ(choice.gradient.selected(), 2);
  ASSERT_EQ(choice.gradient.items().size(), 3u);
  EXPECT_EQ(choice.gradient.items()[1], (std::pair<float, COLORREF>{0.5f, 0x7F7F7F}));
}

TEST(ParamsColour, ColorAtTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int mode;
    std::vector<COLORREF> colours;  // discrete mode only
    float t;
    COLORREF expected;
  };
  const std::vector<COLORREF> two{0x0000FF, 0x00FF00};
  const Case cases[] = {
      {1, {}, 0.25f, 0xBFBFBF},
      {1, {}, 0.75f, 0x3F3F3F},
      {1, {}, 0.0f, 0xFFFFFF},
      {1, {}, 1.0f, 0},  // no stop lies after it
      {1, {}, 1.5f, 0},
      {1, {}, -0.1f, 0},
      {0, two, 0.49f, 0x0000FF},
      {0, two, 0.5f, 0x00FF00},
      {2, two, 1.5f, 0x00FF00},  // beyond the list: clamped
      {0, two, -3.0f, 0x0000FF},
      {0, two, nan, 0x0000FF},
      {0, {}, 0.5f, 0},  // empty list: black
  };
  for (const Case& c : cases) {
    ColorChoiceParams params;
    params.mode.value = c.mode;
    if (c.mode != 1) params.colours.value.second = c.colours;
    EXPECT_EQ(params.ColorAt(c.t), c.expected) << c.mode << " " << c.t;
  }

  ColorChoiceParams sparse;
  sparse.mode.value = 1;
  sparse.gradient.value.second = {{0.5f, 0xFFFFFF}, {0.5f, 0x000000}, {1.0f, 0}};
  EXPECT_EQ(sparse.ColorAt(0.25f), 0u);  // two stops at one place: an infinite weight gives 0, not a trap
  sparse.gradient.value.second.resize(1);
  EXPECT_EQ(sparse.ColorAt(0.25f), 0u);
}

TEST(ParamsRecords, ReadersStoreOrSetAsStored) {
  ArchiveWriter w;
  w.U32(30).U32(0);                      // ScaledFloatPair: value, jitter (unchanged)
  w.U32(0xDEAD).U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).U32(7);  // PercentParams7
  w.U32(0xBEEF).I32(3).I32(0x112233).I32(0x445566).I32(0x778899).I32(-4).I32(9).U32(50);  // ColorListParams
  MemoryArchive in(w);

  ScaledFloatPair pair;
  Counter valueCalls(pair.value);
  Counter jitterCalls(pair.jitter);
  pair.Read(in.ar());
  EXPECT_FLOAT_EQ(pair.value.scaled, 30.0f);
  EXPECT_EQ(valueCalls.calls, 2);   // the change, then the extra notification
  EXPECT_EQ(jitterCalls.calls, 1);  // only the extra notification

  PercentParams7 seven;
  seven.Read(in.ar());
  EXPECT_EQ(seven.kind, 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(seven.p[i].value, static_cast<unsigned int>(i + 1));
  EXPECT_FLOAT_EQ(seven.p[6].scaled, 7.0f);

  ColorListParams list;
  Counter listCalls(list.colours);
  list.Read(in.ar());
  EXPECT_EQ(list.colours.value, (std::vector<COLORREF>{0x112233, 0x445566, 0x778899}));
  EXPECT_EQ(listCalls.calls, 0);  // the list is stored directly
  EXPECT_EQ(list.first.value, -4);
  EXPECT_EQ(list.second.value, 9);
  EXPECT_EQ(list.alpha.scaled, 127);
  EXPECT_EQ(list.selected.value, 1);  // not stored
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ParamsRecords, TruncatedColourListEndsQuickly) {
  ArchiveWriter w;
  w.U32(0).I32(-1).I32(0x0000FF);  // a hostile count with one colour behind it
  MemoryArchive in(w);
  ColorListParams list;
  list.Read(in.ar());
  EXPECT_LE(list.colours.value.size(), 1u);
  EXPECT_EQ(list.alpha.value, 0u);
}

TEST(ParamsRecords, PercentParams4AssignmentSetsEachValue) {
  PercentParams4 a, b;
  Counter first(a.p[0]), second(a.p[1]);
  b.p[0].Set(40);
  a = b;
  EXPECT_EQ(a.p[0].value, 40u);
  EXPECT_FLOAT_EQ(a.p[0].scaled, 0.4f);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 0);  // p[1] already held 100
}

}  // namespace
