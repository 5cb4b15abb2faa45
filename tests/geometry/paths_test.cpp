#include <gtest/gtest.h>

#include <cmath>

#include "geometry/cubic_spline.h"
#include "geometry/paths.h"
#include "tests/geometry/expect_near.h"

namespace {

using geometry_test::ExpectNear;

void AddPoint(SplinePath& path, float x, float y, D3DXVECTOR3 out = {}, D3DXVECTOR3 in = {}) {
  auto* p = new DX_BSplinePnt(x, y);
  p->outgoing.value = out;
  p->incoming.value = in;
  path.points.emplace_back(p);
}

TEST(SplinePath, SampleCounts) {
  struct Case {
    int points;
    std::size_t samples;
  } cases[] = {{0, 0}, {1, 1}, {2, 21}, {3, 41}};
  for (const Case& c : cases) {
    SplinePath path;
    for (int i = 0; i < c.points; ++i) AddPoint(path, 10.0f * i, 0.0f);
    path.Rebuild();
    EXPECT_EQ(path.samples.size(), c.samples) << c.points;
  }
}

TEST(SplinePath, TwoPointsLengths) {
  SplinePath path;
  AddPoint(path, 0, 0);
  AddPoint(path, 10, 0);
  path.Rebuild();
  ASSERT_EQ(path.samples.size(), 21u);
  EXPECT_NEAR(path.samples[19].cumulative, 10.0f, 1e-4f);
  EXPECT_EQ(path.samples[20].length, 0.0f);
  EXPECT_EQ(path.samples[20].cumulative, 0.0f);
  EXPECT_NEAR(path.Length(), 10.0f, 1e-4f);
  EXPECT_NEAR(path.totalLength, 10.0f, 1e-4f);
  // Reversed sampling runs from the last point to the first.
  CurveSamples reversed = path.BuildSamples(20, true);
  ExpectNear(reversed.front().position, 10, 0, 0);
  ExpectNear(reversed.back().position, 0, 0, 0);
}

TEST(SplinePath, SeekAndAdvance) {
  SplinePath path;
  AddPoint(path, 2, 3);
  AddPoint(path, 12, 3);
  path.Rebuild();
  struct Case {
    float s;
    bool ok;
    D3DXVECTOR3 position;
  } cases[] = {
      {0.0f, true, {2, 3, 0}},
      {5.0f, true, {7, 3, 0}},
      {10.5f, false, {12, 3, 0}},  // past the end: the end point
      {-1.0f, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    D3DXVECTOR3 p, chord;
    EXPECT_EQ(path.PointAtLength(c.s, 0.0f, &p, &chord), c.ok) << c.s;
    ExpectNear(p, c.position.x, c.position.y, c.position.z);
    if (c.s < 0) ExpectNear(chord, 1, 0, 0);
  }
  // A lateral offset shifts to the right of the tangent (y - offset * tangent.x).
  D3DXVECTOR3 p;
  EXPECT_TRUE(path.PointAtLength(5.0f, 2.0f, &p, nullptr));
  ExpectNear(p, 7, 1, 0);

  CurveCursor cursor(&path.samples);
  D3DXVECTOR3 tangent;
  EXPECT_TRUE(cursor.Advance(&p, &tangent, 4.0f));
  ExpectNear(p, 6, 3, 0);
  EXPECT_FALSE(cursor.Advance(&p, &tangent, 100.0f));
  ExpectNear(p, 12, 3, 0);
  EXPECT_FALSE(cursor.Advance(&p, &tangent, 1.0f));  // stays parked on the last segment
  ExpectNear(p, 12, 3, 0);
  EXPECT_EQ(cursor.Index(), 19);
}

TEST(SplinePath, AddControlPointHandles) {
  SplinePath path;
  DX_SmartPnt at(D3DXVECTOR3(0, 0, 0));
  auto* first = static_cast<DX_BSplinePnt*>(path.AddControlPoint(at, nullptr));
  ExpectNear(first->incoming.value, 0, 0, 0);
  ExpectNear(first->outgoing.value, 0, 0, 0);
  at.value = D3DXVECTOR3(10, 0, 0);
  auto* second = static_cast<DX_BSplinePnt*>(path.AddControlPoint(at, nullptr));
  ExpectNear(second->incoming.value, -3.3f, 0, 0);
  ExpectNear(first->outgoing.value, 3.3f, 0, 0);
  EXPECT_EQ(path.ControlPointCount(), 2u);
  EXPECT_EQ(path.InsertControlPoint(0, at, nullptr), second);
  EXPECT_EQ(path.ControlPointCount(), 2u);
  EXPECT_EQ(path.GetControlPoint(5), nullptr);
}

TEST(CurveQueries, ProjectionDirectionAndSpans) {
  SplinePath path;
  AddPoint(path, 0, 0);
  AddPoint(path, 10, 0);
  path.samplesPerSegment = 1;
  path.Rebuild();
  D3DXVECTOR3 nearest, direction;
  EXPECT_TRUE(path.ProjectPoint(D3DXVECTOR3(4, 5, 0), &nearest, &direction));
  ExpectNear(nearest, 4, 0, 0);
  ExpectNear(direction, 1, 0, 0);
  EXPECT_TRUE(path.DirectionAtLength(3, &direction));
  EXPECT_FALSE(path.DirectionAtLength(-1, &direction));

  // Two segments at the same distance: the first is reported.
  SplinePath vee;
  AddPoint(vee, -10, 10);
  AddPoint(vee, 0, 0);
  AddPoint(vee, 10, 10);
  vee.samplesPerSegment = 1;
  vee.Rebuild();
  ASSERT_TRUE(vee.ProjectPoint(D3DXVECTOR3(0, 20, 0), &nearest, &direction));
  ExpectNear(nearest, -10, 10, 0);

  int calls = 0;
  SplinePath single;
  AddPoint(single, 1, 1);
  single.Rebuild();
  single.ForEachSpan([&](float, float) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(single.ProjectPoint(D3DXVECTOR3(0, 0, 0), &nearest, &direction));
}

class TestPath : public SmartPath<DX_SmartPnt> {};

void Fill(TestPath& path, std::initializer_list<D3DXVECTOR3> points) {
  for (const auto& p : points) path.AddControlPoint(DX_SmartPnt(p), nullptr);
  path.Rebuild();
}

TEST(PathCtrlPoints, PingPongReversesAtTheEnds) {
  TestPath path;
  Fill(path, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  const D3DXVECTOR3 expected[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  D3DXVECTOR3 p;
  path.StepPingPong(&p);
  ExpectNear(p, 0, 0, 0);
  for (std::size_t i = 1; i < std::size(expected); ++i) {
    path.walkedDistance += 10.0f;
    path.StepPingPong(&p);
    ExpectNear(p, expected[i].x, expected[i].y, 0);
  }
  path.walkedDistance += 5.0f;
  path.StepPingPong(&p);
  ExpectNear(p, 10, 5, 0);  // walking back down
}

TEST(PathCtrlPoints, DegeneratePathsTerminate) {
  struct Case {
    std::vector<D3DXVECTOR3> points;
    D3DXVECTOR3 expected;
  } cases[] = {
      {{{3, 4, 0}}, {3, 4, 0}},
      {{{3, 4, 0}, {3, 4, 0}, {3, 4, 0}}, {3, 4, 0}},
  };
  for (const Case& c : cases) {
    TestPath path;
    for (const auto& p : c.points) path.AddControlPoint(DX_SmartPnt(p), nullptr);
    path.Rebuild();
    path.walkedDistance = 100.0f;
    D3DXVECTOR3 p;
    path.StepPingPong(&p);
    ExpectNear(p, c.expected.x, c.expected.y, 0);
  }
  // A walker at the end of a polyline that shrinks under it stays on the polyline.
  TestPath shrinking;
  Fill(shrinking, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  shrinking.currentIndex = 1;
  shrinking.forward = true;
  shrinking.polyline.pop_back();
  shrinking.walkedDistance = 4.0f;
  D3DXVECTOR3 q;
  shrinking.StepPingPong(&q);
  ExpectNear(q, 6, 0, 0);
  TestPath empty;
  empty.Rebuild();
  D3DXVECTOR3 p(7, 7, 7);
  empty.StepPingPong(&p);
  ExpectNear(p, 7, 7, 7);
  // Many round trips at once end where the remainder ends.
  TestPath line;
  Fill(line, {{0, 0, 0}, {10, 0, 0}});
  line.walkedDistance = 2e7f + 5.0f;
  line.StepPingPong(&p);
  EXPECT_NEAR(p.x, 5.0f, 2.0f);
}

TEST(PathCtrlPoints, SmoothedPolyline) {
  TestPath smooth;
  smooth.smooth.value = 1;
  Fill(smooth, {{0, 0, 5}, {10, 10, 5}, {20, 0, 5}});
  EXPECT_GE(smooth.polyline.size(), 100u);
  EXPECT_LE(smooth.polyline.size(), 101u);
  for (const auto& p : smooth.polyline) EXPECT_EQ(p.z, 0.0f);
  ExpectNear(smooth.polyline.front(), 0, 0, 0);
  ExpectNear(smooth.polyline[50], 10, 10, 0, 1e-3f);

  TestPath two;
  two.smooth.value = 1;
  Fill(two, {{0, 0, 5}, {10, 10, 5}});
  ASSERT_EQ(two.polyline.size(), 2u);
  ExpectNear(two.polyline[1], 10, 10, 5);
  int segments = 0;
  two.ForEachSegment([&](const D3DXVECTOR3&, const D3DXVECTOR3&) { ++segments; });
  EXPECT_EQ(segments, 1);
  EXPECT_THROW(two.InsertControlPoint(0, DX_SmartPnt(), nullptr), int);
}

TEST(CubicSpline, InterpolatesKnots) {
  CubicSpline spline;
  EXPECT_TRUE(std::isnan(spline.Evaluate(0.5)));
  spline.Build({0, 1, 2, 3}, {0, 1, 0, 1});
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(spline.Evaluate(i), i % 2, 1e-9);
  // Natural: zero curvature at both ends.
  EXPECT_NEAR(spline.Records().front().c, 0.0, 1e-12);
}

}  // namespace

#include "tests/support/archive_writer.h"

namespace {

class CountingControl : public MediaControl {
 public:
  void OnParamChanged(MediaControl*) override { ++calls; }
  int calls = 0;
};

TEST(ControlPointReaders, BSplinePointsAndCameraPoints) {
  ArchiveWriter w;
  w.I32(1).Float(1).Float(2).Float(3).Float(4).Float(5).Float(6).Float(7).Float(8).Float(9);
  w.I32(0).Float(1).Float(1).Float(0).Float(2.5f);                 // camera point, format 0: no zoom
  w.I32(1).Float(2).Float(2).Float(0).Float(1.5f).U32(250);        // format 1: zoom follows
  w.I32(2);                                                        // a list of two points, the second cut short
  w.I32(1).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0);
  w.I32(1).Float(7);
  MemoryArchive in(w);

  DS_SafePtr<DX_BSplinePnt> point;
  ReadBSplinePnt(in.ar(), point);
  ASSERT_TRUE(point);
  ExpectNear(point->value, 1, 2, 3);
  ExpectNear(point->outgoing.value, 4, 5, 6);
  ExpectNear(point->incoming.value, 7, 8, 9);

  DS_SafePtr<DX_CamPathPnt> early, late;
  ReadCamPathPnt(in.ar(), early);
  ReadCamPathPnt(in.ar(), late);
  EXPECT_EQ(early->zoom.value, 100u);
  EXPECT_EQ(early->transitionTime.value, 2.5f);
  EXPECT_EQ(late->zoom.value, 250u);
  ExpectNear(late->value, 2, 2, 0);

  std::vector<DS_SafePtr<DX_BSplinePnt>> list(3);
  ReadBSplinePntVector(in.ar(), list);
  // The bytes left cannot hold two points: the list is cut, so it ends the data and reads no point of it.
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ControlPointReaders, HandlesNotifyAndAttachmentIsRenewed) {
  DS_SafePtr<DX_BSplinePnt> cell(new DX_BSplinePnt(1, 1));
  DX_BSplinePnt copy(*cell);
  EXPECT_EQ(copy.attachment.get(), cell->attachment.get());
  CountingControl listener;
  cell->outgoing.AddControl(&listener);
  ArchiveWriter w;
  w.I32(1).Float(0).Float(0).Float(0).Float(1).Float(0).Float(0).Float(0).Float(0).Float(0);
  MemoryArchive in(w);
  const auto* cellBefore = cell->attachment.cell();
  ReadBSplinePnt(in.ar(), cell);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_NE(cell->attachment.cell(), cellBefore);
  cell->outgoing.RemoveControl(&listener);
}

TEST(CurveCursor, SingleSampleAndEmpty) {
  CurveSamples one(1);
  one[0].position = D3DXVECTOR3(3, 4, 5);
  one[0].tangent = D3DXVECTOR3(0, 1, 0);
  CurveCursor cursor(&one);
  D3DXVECTOR3 p, chord;
  EXPECT_TRUE(cursor.Seek(&p, &chord, 2.0f, 1.0f));
  ExpectNear(p, 3, 4, 5);
  ExpectNear(chord, 0, 1, 0);
  EXPECT_FALSE(cursor.Advance(&p, &chord, 1.0f));
  // Coincident samples (zero-length segments) are walked over without a NaN.
  CurveSamples flat(4);
  flat[3].position = D3DXVECTOR3(6, 0, 0);
  flat[2].length = 6.0f;
  flat[2].cumulative = 6.0f;
  flat[0].cumulative = flat[1].cumulative = 0.0f;
  CurveCursor walker(&flat);
  EXPECT_TRUE(walker.Advance(&p, &chord, 0.0f));
  ExpectNear(p, 0, 0, 0);
  EXPECT_TRUE(walker.Advance(&p, &chord, 3.0f));
  ExpectNear(p, 3, 0, 0);
  CurveSamples none;
  CurveCursor empty(&none);
  EXPECT_FALSE(empty.Seek(&p, &chord, 0.0f, 0.0f));
}

}  // namespace
