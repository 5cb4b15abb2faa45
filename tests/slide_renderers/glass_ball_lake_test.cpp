// The glass ball's layout numbers, turn and state stack, and the lake's band, reflection size and bump clock.
#include <gtest/gtest.h>

#include <cmath>

#include "slide_renderers/slide_renderers.h"

namespace {

TEST(GlassBall, SwingAndScrollFollowTheSharedAngle) {
  struct Case {
    float angle, swing;
  };
  for (const Case& c : {Case{0.0f, 1.0f}, Case{0.5f, 0.0f}, Case{1.0f, -1.0f}, Case{2.0f, 1.0f}})
    EXPECT_FLOAT_EQ(DS_GlassBallLight::SwingPhase(c.angle), c.swing) << c.angle;
  EXPECT_FLOAT_EQ(DS_GlassBallLight::ScrollOffset(1, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(DS_GlassBallLight::ScrollOffset(2, 0.5f), 0.25f);
}

TEST(GlassBall, LensNumbers) {
  EXPECT_FLOAT_EQ(DS_GlassBallLight::LensOffsetFactor(3), 1.49f);
  DS_GlassBallLight ball;
  ball.UpdateCameraNumbers();
  EXPECT_FLOAT_EQ(ball.cameraZ, -600.0f);
  EXPECT_FLOAT_EQ(ball.lensScale, 1.5645f);
  EXPECT_FLOAT_EQ(ball.swingAmplitude, 0.125f);
  struct Case {
    UINT w, h, q;
  };
  // A portrait or empty background has no whole-number quotient: 1 stands in.
  for (const Case& c : {Case{1600, 600, 2}, Case{600, 800, 1}, Case{600, 0, 1}, Case{0, 0, 1}})
    EXPECT_EQ(DS_GlassBallLight::WholeAspect(c.w, c.h), c.q) << c.w << "x" << c.h;
}

TEST(GlassBall, TheTurnIsSharedAndUncapped) {
  DS_GlassBallLight::ResetSharedRotation();
  DS_GlassBallLight a, b;
  a.rotationSpeed.Set(100, nullptr);  // 3 a second x 0.0625
  b.rotationSpeed.Set(100, nullptr);
  a.Update(1.0f);
  a.Update(2.0f);
  EXPECT_FLOAT_EQ(DS_GlassBallLight::SharedAngle(), 3.0f * 0.0625f);
  b.rotationMode.value = 0;
  b.Update(3.0f);
  EXPECT_FLOAT_EQ(b.swingPhase, 0.0f);
  // A still renderer leaves the shared clock; the next turn adds the whole pause.
  b.rotationMode.value = 3;
  b.Update(12.0f);
  EXPECT_FLOAT_EQ(DS_GlassBallLight::SharedAngle(), 11.0f * 3.0f * 0.0625f);
  EXPECT_FLOAT_EQ(b.swingPhase, DS_GlassBallLight::SwingPhase(DS_GlassBallLight::SharedAngle()));
  DS_GlassBallLight::ResetSharedRotation();
}

TEST(GlassBall, NestedPushesRestoreTheSubViewFlagInReverse) {
  DS_GlassBallLight ball;
  ball.PushState(256, 256, 3);
  EXPECT_TRUE(ball.inSubView);
  ball.PushState(128, 128, 3);
  ball.PopState();
  EXPECT_TRUE(ball.inSubView);
  ball.PopState();
  EXPECT_FALSE(ball.inSubView);
  ball.PopState();  // with nothing pushed, as the show calls it
  EXPECT_FALSE(ball.inSubView);
  EXPECT_EQ(ball.StateDepth(), 0u);
}

TEST(GlassBall, ABackdropWithoutPixelsFitsAsTheViewItself) {
  DS_GlassBallLight ball;
  QuadVerts view;
  view.SetRect(0.0f, 0.0f, 320.0f, 180.0f);
  for (std::int32_t backdropImage : {0, 1}) {
    ball.useBackdropImage.value = backdropImage;
    ball.SetViewportRect(view);
    for (float v : {ball.fitScaleX, ball.fitScaleY, ball.zoomX, ball.zoomY, ball.panX, ball.panY, ball.cameraZ,
                    ball.lensScale})
      EXPECT_TRUE(std::isfinite(v)) << backdropImage;
    EXPECT_GT(ball.fitScaleX, 0.0f);
    EXPECT_GT(ball.fitScaleY, 0.0f);
  }
}

// A lake laid out on an image of w x h pixels (no device: only the layout numbers).
struct LaidLake {
  LaidLake(UINT w, UINT h, std::uint32_t horizonValue) {
    lake.background.imageInfo.width = w;
    lake.background.imageInfo.height = h;
    lake.horizon.Set(horizonValue, nullptr);
    lake.UpdateLakeGeometry();
  }
  FakeLake2D lake;
};

TEST(Lake, BandMirrorsTheStripAboveIt) {
  struct Case {
    std::uint32_t horizon;
    float band, waterLine, mirrorTop, edgeTop;
  };
  const Case cases[] = {
      {25, 0.375f, 375.0f, 150.0f, 368.0f},        // the defaults
      {0, 0.5f, 300.0f, 0.0f, 293.0f},             // the lower half mirroring the upper half
      {100, 1.0f / 600.0f, 599.0f, 598.0f, 592.0f},  // no band: one image row
      {200, 1.0f / 600.0f, 599.0f, 598.0f, 592.0f},
  };
  for (const Case& c : cases) {
    LaidLake laid(800, 600, c.horizon);
    const float band = laid.lake.BandFraction();
    EXPECT_FLOAT_EQ(band, c.band) << c.horizon;
    EXPECT_NEAR(laid.lake.waterLine, c.waterLine, 1e-3f) << c.horizon;
    EXPECT_NEAR(600.0f * (1.0f - 2.0f * band), c.mirrorTop, 1e-3f) << c.horizon;
    EXPECT_NEAR(laid.lake.edgeTop, c.edgeTop, 1e-3f) << c.horizon;
  }
}

TEST(Lake, ReflectionLevelIsClamped) {
  struct Case {
    std::int32_t level;
    UINT size;
  };
  for (const Case& c : {Case{1, 256}, Case{2, 512}, Case{-4, 128}, Case{5, 4096}, Case{40, 4096}}) {
    FakeLake2D lake;
    lake.reflectionLevel.value = c.level;
    EXPECT_EQ(lake.ReflectionSize(), c.size) << c.level;
  }
}

TEST(Lake, BumpMatrixTurnsWithTheCappedClock) {
  FakeLake2D still;
  still.bumpSpeed.Set(0, nullptr);
  still.Update(0.0f);
  const float first[2] = {still.bumpMatrix[0][0], still.bumpMatrix[0][1]};
  still.Update(3.0f);
  EXPECT_FLOAT_EQ(still.bumpMatrix[0][0], first[0]);
  EXPECT_FLOAT_EQ(still.bumpMatrix[0][1], first[1]);
  EXPECT_FLOAT_EQ(first[0], 0.04f);
  FakeLake2D lake;  // speed 50: 1.0 a second
  lake.Update(1.0f);
  lake.Update(6.0f);
  EXPECT_FLOAT_EQ(lake.bumpSpeed.time, 0.2f) << "a 5 s gap advances at most 0.2 s x speed";
  EXPECT_FLOAT_EQ(lake.bumpMatrix[1][0], std::sin(0.2f * 4.5f) * 0.04f);
}

}  // namespace
