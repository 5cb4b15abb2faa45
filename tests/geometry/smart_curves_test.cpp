#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "geometry/smart_curves.h"
#include "tests/geometry/expect_near.h"

namespace {

using geometry_test::ExpectNear;

void Add(SVI_Curve& curve, std::initializer_list<D3DXVECTOR3> points) {
  for (const auto& p : points) curve.AddControlPoint(DX_SmartPnt(p), nullptr);
  curve.Rebuild();
}

TEST(SmartCurves, PolylineSamplesAndTangents) {
  SVI_SmartPolyline line;
  Add(line, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  ASSERT_EQ(line.samples.size(), 3u);
  ExpectNear(line.samples[0].tangent, 1, 0);
  ExpectNear(line.samples[1].tangent, 0.70710678f, 0.70710678f);
  ExpectNear(line.samples[2].tangent, 0, 1);
  EXPECT_FLOAT_EQ(line.samples[0].length, 10);
  EXPECT_FLOAT_EQ(line.samples[0].cumulative, 10);
  EXPECT_FLOAT_EQ(line.samples[1].cumulative, 20);
  EXPECT_FLOAT_EQ(line.Length(), 20);
  D3DXVECTOR3 p;
  EXPECT_TRUE(line.PointAtLength(15, 0, &p, nullptr));
  ExpectNear(p, 10, 5);

  // Coincident points leave a zero tangent instead of a NaN.
  SVI_SmartPolyline doubled;
  Add(doubled, {{0, 0, 0}, {0, 0, 0}, {5, 0, 0}});
  for (const auto& s : doubled.samples) EXPECT_FALSE(std::isnan(s.tangent.x));
}

TEST(SmartCurves, CubicSplineSampleCounts) {
  SVI_SmartCubicSpline three;
  Add(three, {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}});
  ASSERT_EQ(three.samples.size(), 61u);
  for (const auto& s : three.samples) ExpectNear(s.tangent, 0, 0);
  ExpectNear(three.samples.back().position, 20, 0);
  ExpectNear(three.samples[30].position, 10, 10);
  SVI_SmartCubicSpline two;
  Add(two, {{0, 0, 0}, {10, 10, 0}});
  EXPECT_EQ(two.samples.size(), 2u);
}

TEST(SmartCurves, ControlPointsAndSelection) {
  SVI_SmartPolyline line;
  line.AddControlPoint(DX_SmartPnt(D3DXVECTOR3(0, 0, 0)), nullptr);
  EXPECT_EQ(line.points.selected.value, 0);
  auto* second = line.AddControlPoint(DX_SmartPnt(D3DXVECTOR3(10, 0, 0)), nullptr);
  EXPECT_EQ(line.points.selected.value, 1);
  ExpectNear(static_cast<SVI_CornerBSplinePnt*>(second)->incoming.value, -3.3f, 0);
  line.InsertControlPoint(1, DX_SmartPnt(D3DXVECTOR3(5, 5, 0)), nullptr);
  EXPECT_EQ(line.points.selected.value, 1);
  ExpectNear(line.GetControlPoint(1)->value, 5, 5);
  ExpectNear(line.GetControlPoint(1)->incoming.value, 0, 0);  // insertion gives zero handles
  line.RemoveControlPoint(2, nullptr);
  EXPECT_EQ(line.ControlPointCount(), 2u);
  EXPECT_THROW(line.GetControlPoint(2), std::out_of_range);

  SVI_SmartPolyline copy(line);
  EXPECT_EQ(copy.GetControlPoint(0), line.GetControlPoint(0));  // the cells are shared
}

TEST(SmartCurves, OffsetPolylineNeedsItsMaker) {
  SVI_SmartOffsetPolyline line;
  Add(line, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
  EXPECT_EQ(line.Length(), 0.0f);
  EXPECT_TRUE(line.samples.empty());
  ASSERT_NE(line.GetOffsetMaker(), nullptr);
  line.GetOffsetMaker()->Build(20.0f);
  EXPECT_FLOAT_EQ(line.Length(), 200.0f);
  D3DXVECTOR3 p, n;
  ASSERT_TRUE(line.PointAtLength(150, 0, &p, &n));
  ExpectNear(p, 100, 50);
  int segments = 0;
  line.ForEachSegment([&](const D3DXVECTOR3&, const D3DXVECTOR3&) { ++segments; });
  EXPECT_EQ(segments, 2);

  SVI_SmartOffsetPolyline clone(line);
  EXPECT_EQ(clone.GetOffsetMaker(), line.GetOffsetMaker());
}

TEST(SmartCurves, LoopAndOffsetBSpline) {
  SVI_SmartPolyLoop loop;
  Add(loop, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  EXPECT_FLOAT_EQ(loop.Length(), 40.0f);
  D3DXVECTOR3 p, second;
  EXPECT_FALSE(loop.DirectionAtLength(5, &second));
  ASSERT_TRUE(loop.PointAtLength(45, 0, &p, &second));
  ExpectNear(p, 5, 0);
  int segments = 0;
  loop.ForEachSegment([&](const D3DXVECTOR3&, const D3DXVECTOR3&) { ++segments; });
  EXPECT_EQ(segments, 4);

  SVI_SmartOffsetBSpline spline;
  spline.AddControlPoint(DX_SmartPnt(D3DXVECTOR3(0, 0, 0)), nullptr);
  spline.AddControlPoint(DX_SmartPnt(D3DXVECTOR3(100, 0, 0)), nullptr);
  spline.Rebuild();
  spline.GetOffsetMaker()->Build(0.0f);
  EXPECT_NEAR(spline.Length(), 100.0f, 1e-3f);
  ASSERT_TRUE(spline.PointAtLength(30, 0, &p, &second));
  ExpectNear(p, 30, 0, 0, 1e-3f);
}

TEST(LineIntersect2D, Cases) {
  struct Case {
    D3DXVECTOR3 a, b, c, d;
    bool ok;
    D3DXVECTOR3 expected;
  } cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {5, -3, 0}, {5, 8, 0}, true, {5, 0, 0}},
      {{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}, false, {}},
      {{0, 0, 0}, {1, 1, 0}, {0, 2, 0}, {2, 0, 0}, true, {1, 1, 0}},
      {{3, 3, 0}, {3, 3, 0}, {0, 2, 0}, {2, 0, 0}, false, {}},
  };
  for (const Case& c : cases) {
    D3DXVECTOR3 p;
    ASSERT_EQ(LineIntersect2D(c.a, c.b, c.c, c.d, &p), c.ok);
    if (c.ok) ExpectNear(p, c.expected.x, c.expected.y);
  }
}

}  // namespace
