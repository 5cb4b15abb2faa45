// Parameter blocks: defaults and scales after construction, stored layouts with their version gates, the
// graph reader and the cell readers.
#include <gtest/gtest.h>

#include "particles/core/particle_core.h"
#include "tests/support/archive_writer.h"

namespace {

ArchiveWriter& ConstGraph(ArchiveWriter& w) { return w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1); }

}  // namespace

TEST(ParamBlocks, DefaultsAfterConstruction) {
  GeomSharedParams shared;
  TrackParams track;
  SwarmParams swarm;
  TimeFuncParams timeFunc;
  LoopMotionParams loop;
  FlowParams flow;
  struct Case {
    const char* name;
    float value;
    float expected;
  };
  const Case cases[] = {
      {"spin speed 50 x 0.05", shared.spin.value.scaled, 2.5f},
      {"spin jitter", shared.spin.jitter.scaled, 1.0f},
      {"start-angle spread is a plain angle", shared.startAngle.jitter.scaled, 0.0f},
      {"track speed", track.speed.scaled, 50.0f},
      {"perspective depth", track.perspectiveDepth.scaled, 5.0f},
      {"ping-pong", static_cast<float>(track.pingPong.value), 1.0f},
      {"swarm speed factor", swarm.speedFactor.scaled, 2.0f},
      {"swarm vertical factor", swarm.verticalFactor.scaled, 1.0f},
      {"swarm change rate", swarm.changeRate.scaled, 1.1f},
      {"swarm steering time", swarm.steeringTime.scaled, 0.42f},
      {"time-function frequency", timeFunc.frequency.scaled, 2.5f},
      {"time-function amplitude", timeFunc.amplitude.scaled, 0.5f},
      {"loop step 100 x 0.0001", loop.step.pair.value.scaled, 0.01f},
      {"flow speed", flow.speed.value.scaled, 100.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.value, c.expected) << c.name;
  shared.startAngle.jitter.Set(30);
  EXPECT_FLOAT_EQ(shared.startAngle.jitter.scaled, 30.0f);
}

TEST(ParamBlocks, ScaledFloatPairJitterTable) {
  const struct {
    unsigned jitter;
    float constancy;
  } cases[] = {{0, 1.0f}, {100, 0.0f}, {25, 0.75f}};
  for (const auto& c : cases) {
    ArchiveWriter w;
    w.U32(42).U32(c.jitter);
    MemoryArchive in(w);
    ScaledFloatPair pair;
    pair.Read(in.ar());
    EXPECT_FLOAT_EQ(pair.value.scaled, 42.0f);
    EXPECT_FLOAT_EQ(pair.jitter.scaled, c.constancy) << c.jitter;
  }
}

TEST(ParamBlocks, StoredLayoutsAndVersionGates) {
  {
    ArchiveWriter w;
    w.I32(1).I32(1).U32(100).U32(20).I32(2).U32(45).U32(10);
    MemoryArchive in(w);
    GeomSharedParams block;
    block.Read(in.ar());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(block.turningDirection.value, 1);
    EXPECT_FLOAT_EQ(block.spin.value.scaled, 5.0f);
    EXPECT_FLOAT_EQ(block.spin.jitter.scaled, 0.8f);
    EXPECT_EQ(block.spinMode.value, 2);
    EXPECT_FLOAT_EQ(block.startAngle.value.scaled, 45.0f);
    EXPECT_FLOAT_EQ(block.startAngle.jitter.scaled, 10.0f);
  }
  {
    ArchiveWriter w;
    w.I32(1).U32(100).U32(100).U32(100).U32(50).U32(20);  // version 1: no jitter
    MemoryArchive in(w);
    VelocityFieldParams block;
    block.Read(in.ar());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_FLOAT_EQ(block.flowSpeed.value.scaled, 50.0f);
    EXPECT_FLOAT_EQ(block.flowSpeed.jitter.scaled, 1.0f);
    EXPECT_EQ(block.flowDirection.value, 20u);
    EXPECT_EQ(block.permutation1.size(), 512u);
  }
  {
    ArchiveWriter w;
    w.I32(1).U32(10).U32(0).U32(5).U32(0).Float(1.0f).Float(2.0f).Float(3.0f).I32(2);  // no radial direction
    MemoryArchive in(w);
    SpiralParams block;
    block.Read(in.ar());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(block.centreOffset.value, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(block.turningMode.value, 2);
    EXPECT_EQ(block.radialDirection.value, 0);
  }
  {
    ArchiveWriter w;
    w.I32(1);
    ConstGraph(w).U32(100).U32(0).U32(90);  // version 1: no mode
    MemoryArchive in(w);
    LoopMotionParams block;
    block.Read(in.ar());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_FLOAT_EQ(block.step.pair.value.scaled, 0.01f);
    EXPECT_EQ(block.mode.value, 0);
  }
  {
    ArchiveWriter w;
    w.I32(1).U32(100).U32(50).U32(100).U32(20);
    MemoryArchive in(w);
    SwarmParams block;
    block.Read(in.ar());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_FLOAT_EQ(block.verticalFactor.scaled, 0.5f);
  }
}

TEST(ParamBlocks, GraphedPairReadsTheGraphAndKeepsItForAnUnknownClass) {
  GraphedFloatPair pair;
  const SVI_VGraph* original = pair.graph.object();
  ASSERT_NE(original, nullptr);
  {
    ArchiveWriter w;
    ConstGraph(w).U32(7).U32(50);
    MemoryArchive in(w);
    pair.Read(in.ar());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_NE(pair.graph.object(), original);  // a new graph was installed
    EXPECT_FLOAT_EQ(pair.pair.value.scaled, 7.0f);
    EXPECT_FLOAT_EQ(pair.pair.jitter.scaled, 0.5f);
  }
  const SVI_VGraph* installed = pair.graph.object();
  ArchiveWriter w;
  w.Class(u"SVI_NoSuchGraph", 1).U32(9).U32(0);
  MemoryArchive in(w);
  pair.Read(in.ar());
  EXPECT_EQ(pair.graph.object(), installed);  // the previous graph stays
  EXPECT_FLOAT_EQ(pair.graph.ValueAt(0.3f), 1.0f);
}

TEST(ParamBlocks, CellReadersCreateOnceAndReuse) {
  ArchiveWriter w;
  w.U32(20).U32(30).U32(90).I32(-4).U32(10).U32(0).U32(180).U32(45);
  MemoryArchive in(w);
  DS_SafePtr<ScaledFloatPair> pair;
  ReadFloatPairCell(in.ar(), pair);
  ASSERT_TRUE(pair);
  EXPECT_FLOAT_EQ(pair->value.scaled, 20.0f);
  EXPECT_FLOAT_EQ(pair->jitter.scaled, 0.7f);
  DS_SafePtr<SVI_SmartAngle> angle;
  ReadSmartAngleCell(in.ar(), angle);
  EXPECT_EQ(angle->value, 90u);
  DS_SafePtr<MediaParamT<int>> integer;
  ReadIntParamCell(in.ar(), integer);
  EXPECT_EQ(integer->value, -4);
  const ScaledFloatPair* held = pair.get();
  ReadFloatPairCell(in.ar(), pair);
  EXPECT_EQ(pair.get(), held);  // an existing pair is reused
  EXPECT_FLOAT_EQ(pair->value.scaled, 10.0f);
  DS_SafePtr<AnglePairParam> angles;
  ReadAnglePairCell(in.ar(), angles);
  EXPECT_NEAR(angles->value.scaled, 3.14159265f, 1e-5f);
  EXPECT_NEAR(angles->jitter.scaled, 0.78539816f, 1e-6f);
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ParamBlocks, AngularSpeedSignIsRandomAndTheModeHasACell) {
  int negative = 0;
  for (int i = 0; i < 200; ++i) {
    AngularSpeedParams params;
    ASSERT_TRUE(params.turningMode);
    ASSERT_TRUE(params.sign == 1.0f || params.sign == -1.0f);
    negative += params.sign < 0.0f ? 1 : 0;
  }
  EXPECT_GT(negative, 60);
  EXPECT_LT(negative, 140);
}
