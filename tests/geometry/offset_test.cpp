#include <gtest/gtest.h>

#include <vector>

#include "geometry/offset_maker.h"
#include "tests/geometry/expect_near.h"

namespace {

using geometry_test::ExpectNear;

template <class Maker>
void SetPoints(Maker& maker, const std::vector<D3DXVECTOR3>& points) {
  maker.SetSourcePoints(static_cast<unsigned>(points.size()),
                        [&](unsigned i) -> const D3DXVECTOR3& { return points[i]; });
}

TEST(OnionOffseter, CornerAtDistance20) {
  SVI_OnionOffseter onion;
  SetPoints(onion, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
  onion.Build(20.0f);
  ASSERT_FALSE(onion.side1.empty());
  ASSERT_FALSE(onion.side2.empty());
  const OnionLayer& base = onion.side1.front();
  ASSERT_EQ(base.segments.size(), 2u);
  EXPECT_FLOAT_EQ(base.remaining, 20.0f);
  EXPECT_FLOAT_EQ(onion.Length(), 200.0f);
  EXPECT_FLOAT_EQ(onion.side1.back().remaining, 0.0f);
  EXPECT_FLOAT_EQ(onion.side2.back().remaining, 0.0f);

  auto tracer = onion.MakeTracer();
  ASSERT_TRUE(tracer);
  D3DXVECTOR3 p, n;
  ASSERT_TRUE(tracer->PointAtOffset(50, 0, &p, &n));
  ExpectNear(p, 50, 0);
  ExpectNear(n, 0, 1);
  // Half way in on side 1 (the right-hand normal (uy, -ux) of the first segment is -y).
  ASSERT_TRUE(tracer->PointAtOffset(20, 10, &p, &n));
  EXPECT_NEAR(p.y, -10.0f, 1e-3f);
  // Side 2 runs along the reversed line (arc length mirrored, inner layers shorter); its normal (0, -1)
  // there is flipped back.
  ASSERT_TRUE(tracer->PointAtOffset(50, -10, &p, &n));
  EXPECT_NEAR(p.y, 10.0f, 1e-3f);
  EXPECT_LT(p.x, 50.0f);
  ExpectNear(n, 0, 1, 0, 1e-3f);
  EXPECT_FALSE(tracer->PointAtOffset(50, 20.5f, &p, &n));
  EXPECT_FALSE(tracer->PointAtOffset(50, -21.0f, &p, &n));
}

TEST(OnionOffseter, MergesShortAndCollinearSegments) {
  struct Case {
    std::vector<D3DXVECTOR3> points;
    std::vector<float> lengths;
  } cases[] = {
      {{{0, 0, 0}, {0.5f, 0, 0}, {10, 0, 0}}, {10}},
      {{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}}, {10, 20}},
      {{{0, 0, 0}, {0.5f, 0, 0}}, {}},
  };
  for (const Case& c : cases) {
    SVI_OnionOffseter onion;
    SetPoints(onion, c.points);
    onion.Build(0.0f);
    ASSERT_EQ(onion.side1.size(), 1u);  // distance 0: just the base line
    ASSERT_EQ(onion.side2.size(), 1u);
    const auto& segments = onion.side1.front().segments;
    ASSERT_EQ(segments.size(), c.lengths.size());
    for (std::size_t i = 0; i < segments.size(); ++i) EXPECT_FLOAT_EQ(segments[i].length, c.lengths[i]);
  }
}

TEST(OnionOffseter, StraightJointMovesWithTheLine) {
  SVI_OnionOffseter onion;
  SetPoints(onion, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
  onion.Build(5.0f);
  auto tracer = onion.MakeTracer();
  D3DXVECTOR3 p, n;
  for (float s : {2.0f, 10.0f, 15.0f, 28.0f}) {
    ASSERT_TRUE(tracer->PointAtOffset(s, 5.0f, &p, &n)) << s;
    EXPECT_NEAR(p.y, -5.0f, 1e-3f) << s;
  }
}

TEST(OnionOffseter, FewPointsAndWalks) {
  SVI_OnionOffseter onion;
  SetPoints(onion, {{1, 1, 0}});
  onion.Build(10.0f);
  ASSERT_EQ(onion.side1.size(), 1u);
  EXPECT_TRUE(onion.side1.front().segments.empty());
  EXPECT_EQ(onion.Length(), 0.0f);
  D3DXVECTOR3 p, n;
  EXPECT_FALSE(onion.MakeTracer()->PointAtOffset(0, 0, &p, &n));

  // A layer of n segments yields n points: the start of the last segment is left out.
  SetPoints(onion, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  onion.Build(0.0f);
  auto tracer = onion.MakeTracer();
  std::vector<D3DXVECTOR3> yielded;
  unsigned state = 0;
  while (tracer->Next(state, &p)) yielded.push_back(p);
  ASSERT_EQ(yielded.size(), 3u);
  ExpectNear(yielded[0], 0, 0);
  ExpectNear(yielded[1], 10, 0);
  ExpectNear(yielded[2], 0, 10);
}

TEST(OnionOffseter, HairpinAndZigzagBuildsEnd) {
  std::vector<D3DXVECTOR3> zigzag;
  for (int i = 0; i < 40; ++i) zigzag.push_back({i * 3.0f, (i % 2) * 50.0f, 0});
  SVI_OnionOffseter onion;
  SetPoints(onion, zigzag);
  onion.Build(200.0f);
  EXPECT_FALSE(onion.side1.empty());
  SetPoints(onion, {{0, 0, 0}, {100, 0, 0}, {0, 0.5f, 0}, {100, 1, 0}});
  onion.Build(50.0f);
  EXPECT_FALSE(onion.side2.empty());
}

TEST(LoopZerroLine, PerimeterAndTracer) {
  SVI_LoopZerroLine loop;
  EXPECT_EQ(loop.Length(), 0.0f);
  SetPoints(loop, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  EXPECT_FLOAT_EQ(loop.Length(), 40.0f);
  auto tracer = loop.MakeTracer();
  D3DXVECTOR3 p, second;
  for (float s : {5.0f, 45.0f}) {
    ASSERT_TRUE(tracer->PointAtOffset(s, 3.0f, &p, &second)) << s;
    ExpectNear(p, 5, 0);
    ExpectNear(second, 0, -1);
  }
  ASSERT_TRUE(tracer->PointAtOffset(25.0f, 0.0f, &p, &second));
  ExpectNear(p, 5, 10);
  std::vector<D3DXVECTOR3> yielded;
  unsigned state = 0;
  while (tracer->Next(state, &p)) yielded.push_back(p);
  ASSERT_EQ(yielded.size(), 5u);
  ExpectNear(yielded.back(), 0, 0);

  // No perimeter: no position, and no endless walk.
  SVI_LoopZerroLine empty, collapsed;
  SetPoints(empty, {});
  EXPECT_FALSE(empty.MakeTracer()->PointAtOffset(1.0f, 0.0f, &p, &second));
  SetPoints(collapsed, {{2, 2, 0}, {2, 2, 0}, {2, 2, 0}});
  EXPECT_FALSE(collapsed.MakeTracer()->PointAtOffset(1.0f, 0.0f, &p, &second));
}

}  // namespace
