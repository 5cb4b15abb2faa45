// Path, flow and field transforms: their worked values and the guards of their divisions.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/figures_2d.h"
#include "particles/core/emitters.h"
#include "particles/core/path_transforms.h"
#include "platform/base/clock.h"

namespace {

// A straight curve figure from (0, 0) to (100, 0).
struct StraightCurve {
  StraightCurve() {
    line.InitFromCorners(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 0, 0));
    line.nodes.GetOffsetMaker()->Build(0.0f);  // the owner builds the offsets before asking
    figure = &line;
  }
  SVI_VGeom2D_Polyline line;
  const SVI_VGeom2D_Curve* figure;
};

}  // namespace

TEST(FollowCurve, EasingTable) {
  struct Case {
    int mode;
    float in, out;
  };
  const Case cases[] = {{3, 0.5f, 0.5f}, {3, 0.25f, 0.15625f}, {1, 0.5f, 0.5f}, {2, 0.5f, 0.25f},
                        {4, 0.5f, 0.5f}, {4, 1.0f, 1.0f},       {0, 0.3f, 0.3f}, {9, 0.7f, 0.7f}};
  for (const Case& c : cases) EXPECT_NEAR(EaseCurveParameter(c.mode, c.in), c.out, 1e-6f) << c.mode << " " << c.in;
}

TEST(FollowCurve, StartDelayHidesAndHolds) {
  StraightCurve curve;
  ASSERT_NEAR(curve.figure->Length(), 100.0f, 1e-3f);
  TrackParams track;
  track.speed.Set(50u);  // 50 units a second
  track.pingPong.Set(0);
  TrackTiming timing{.startDelay = 1.0f, .hideDuringDelay = 1};
  PtclTr_FollowCurve follow(&curve.figure, &track, &timing);
  ParticleRecord p;
  for (int i = 0; i < 3; ++i) {
    p.alpha() = 1.0f;
    follow.Apply(0.25f, p);
    EXPECT_EQ(p.alpha(), 0.0f) << i;
    EXPECT_NEAR(p.position().x, 0.0f, 1e-4f);
  }
  p.alpha() = 1.0f;
  follow.Apply(0.45f, p);  // 0.2 s past the delay: 10 units on
  EXPECT_EQ(p.alpha(), 1.0f);
  EXPECT_NEAR(p.position().x, 10.0f, 1e-3f);
}

TEST(FollowCurve, PingPongRisesAndFallsWithTheReversedFlag) {
  StraightCurve curve;
  TrackParams track;
  track.speed.Set(100u);
  track.pingPong.Set(1);
  TrackTiming timing{.startDelay = -1.0f, .endHold = -1.0f};
  PtclTr_FollowCurve follow(&curve.figure, &track, &timing);
  follow.state = 2;
  ParticleRecord p;
  const struct {
    float f;
    int reversed;
  } steps[] = {{0.25f, 0}, {0.5f, 0}, {0.75f, 0}, {1.0f, 1}, {0.75f, 1}, {0.5f, 1}, {0.25f, 1}};
  for (const auto& s : steps) {
    follow.Apply(0.25f, p);
    EXPECT_NEAR(p.position().x, s.f * 100.0f, 0.01f);
    EXPECT_EQ(follow.reversed, s.reversed);
  }
}

// A curve whose two ends coincide has no length: whatever the speed, the particle stays at the start of its
// pass (life fraction 0) where it stood, with no division by the length leaving a NaN behind.
TEST(FollowCurve, CurveWithoutLengthStaysAtTheStart) {
  SVI_VGeom2D_Polyline point;
  point.InitFromCorners(D3DXVECTOR3(30, 40, 0), D3DXVECTOR3(30, 40, 0));
  point.nodes.GetOffsetMaker()->Build(0.0f);
  const SVI_VGeom2D_Curve* figure = &point;
  ASSERT_EQ(figure->Length(), 0.0f);
  TrackParams track;
  track.speed.Set(50u);
  TrackTiming timing{.startDelay = -1.0f};
  PtclTr_FollowCurve follow(&figure, &track, &timing);
  ParticleRecord p;
  p.position() = D3DXVECTOR3(-7, 9, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(follow.Apply(0.5f, p));
    EXPECT_EQ(p.prm[kPtclLife], 0.0f) << i;
    EXPECT_EQ(p.position(), D3DXVECTOR3(-7, 9, 0)) << i;
  }
}

TEST(PerspectivePath, ProjectionTable) {
  struct Case {
    float f, depth, distance, scale;
  };
  const Case cases[] = {
      {1.0f, 1.0f, 100.0f, 0.5f},   // depth 1 halves the size at the far end
      {0.0f, 1.0f, 0.0f, 1.0f},
      {0.5f, 0.0f, 50.0f, 1.0f},    // depth 0: progress in proportion, no scaling
      {1.0f, 0.0f, 100.0f, 1.0f},
  };
  for (const Case& c : cases) {
    float distance = -1.0f, scale = -1.0f;
    PtclTr_PerspectivePath::Project(c.f, 100.0f, c.depth, &distance, &scale);
    EXPECT_NEAR(distance, c.distance, 1e-3f) << c.f << " " << c.depth;
    EXPECT_NEAR(scale, c.scale, 1e-6f) << c.f << " " << c.depth;
  }
}

TEST(LoopTransform, ModeOneDiesAboveOne) {
  std::unique_ptr<SVI_VGeom2D> rect = CreateVGeom2DByName("SVI_VGeom2D_Rect");
  ASSERT_NE(rect, nullptr);
  LoopMotionParams loop;
  loop.step.pair.value.Set(3000u);  // 0.3 a step along u (direction 0)
  loop.mode.Set(1);
  loop.direction.Recompute();
  PtclTr_Loop transform(rect.get(), 0.0f, 0.5f, &loop, 0.0f);
  ParticleRecord p;
  EXPECT_TRUE(transform.Apply(0.0f, p));
  EXPECT_TRUE(transform.Apply(1.0f, p));  // the frame step is not used
  EXPECT_TRUE(transform.Apply(0.0f, p));
  EXPECT_NEAR(transform.u, 0.9f, 1e-5f);
  EXPECT_FALSE(transform.Apply(0.0f, p));
}

TEST(PerspectiveField, DepthScalesAndAFlatFieldStaysFinite) {
  SVI_PSGeomEmit_Field field;
  field.width.Set(100u);
  field.height.Set(100u);
  field.perspective.Set(100u);  // tilt 0: full perspective
  PtclTr_PerspectiveField transform(&field);
  ParticleRecord p;
  p.velocity() = D3DXVECTOR3(0.5f, 0.5f, 0.0f);
  transform.Apply(0.0f, p);
  EXPECT_NEAR(p.scale(), 100.0f / 150.0f, 1e-5f);
  EXPECT_NEAR(p.position().x, 50.0f * 100.0f / 150.0f, 1e-3f);
  field.height.Set(0u);
  ParticleRecord flat;
  flat.velocity() = D3DXVECTOR3(0.5f, 0.5f, 0.0f);
  transform.Apply(0.0f, flat);
  EXPECT_EQ(flat.scale(), 1.0f);
  EXPECT_TRUE(std::isfinite(flat.position().x) && std::isfinite(flat.position().y));
}

TEST(PerspectiveFlow, FactorOnAndOffTheAxis) {
  SVI_PSGeomEmit_Stream stream;
  stream.speed.value.Set(10u);
  stream.secondEnd.value = D3DXVECTOR3(100, 0, 0);
  stream.firstDirection.Set(45u);
  stream.secondDirection.Set(90u);
  PtclTr_PerspectiveFlow flow(&stream, 0.0f);
  EXPECT_EQ(flow.Factor(D3DXVECTOR3(0, 50, 0)), 1.0f);  // no perspective
  stream.perspectiveFlag.Set(1);
  EXPECT_NEAR(flow.Factor(D3DXVECTOR3(30, 0, 0)), 1.0f, 1e-6f);  // on the axis
  const float off = flow.Factor(D3DXVECTOR3(30, 50, 0));
  EXPECT_TRUE(std::isfinite(off));
  EXPECT_NE(off, 1.0f);
  stream.secondEnd.value = D3DXVECTOR3(0, 0, 0);  // equal ends: no axis
  EXPECT_EQ(flow.Factor(D3DXVECTOR3(30, 50, 0)), 1.0f);
}

TEST(VelocityField, FollowsTheFlowWithoutNoise) {
  VelocityFieldParams field;
  field.noiseStrength.Set(0u);
  field.flowSpeed.value.Set(20u);
  field.flowDirection.Recompute();
  PtclTr_VelocityField transform(&field, 0.5f);
  ParticleRecord p;
  p.position() = D3DXVECTOR3(123, 45, 0);
  EXPECT_TRUE(transform.Apply(0.1f, p));
  EXPECT_NEAR(p.velocity().x, 20.0f, 1e-4f);
  EXPECT_NEAR(p.velocity().y, 0.0f, 1e-4f);
  field.noiseStrength.Set(100u);
  transform.Apply(0.1f, p);
  EXPECT_TRUE(std::isfinite(p.velocity().x) && std::isfinite(p.velocity().y));
  EXPECT_LE(std::fabs(p.velocity().x - 20.0f), 100.0f * 1.1f);
}

TEST(ProcessClock, CountsMillisecondsForward) {
  const long before = ProcessClock();
  EXPECT_GE(before, 0);
  Sleep(20);
  EXPECT_GE(ProcessClock() - before, 20);
}
