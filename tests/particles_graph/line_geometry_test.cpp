// Strip geometry: segment sampling along the width and opacity graphs, stripe and trail runs with their
// normals and mitres, and the mesh a run writes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/value_graphs.h"
#include "particles/graph/line_geometry.h"

namespace {

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

D3DXMATRIX Identity() { return IdentityMatrix(); }

void SetLineGraph(SVI_CustomGraph& graph, const std::vector<SVI_VGraph_Line::Point>& points) {
  auto* line = new SVI_VGraph_Line();
  line->SetPoints(points);
  graph.Set(DS_SafePtr<SVI_VGraph>(line), nullptr);
}

ParticleCells Points(const std::vector<D3DXVECTOR3>& at) {
  ParticleCells cells;
  for (const D3DXVECTOR3& p : at) cells.emplace_back(new ParticleRecord(p));
  return cells;
}

StripRun StraightRun(std::size_t n) {
  StripRun run(n);
  for (std::size_t i = 0; i < n; ++i) {
    run[i].position = D3DXVECTOR3(10.0f * i, 0.0f, 0.0f);
    run[i].edge0 = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
    run[i].edge1 = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    run[i].width = 4.0f;
    run[i].v = 10.0f * i;
  }
  return run;
}

TEST(SegmentRun, SegmentsFollowOnInVAndPosition) {
  SVI_StraightWidehtLine first, second;
  first.value = 50;
  StripRun run;
  float length = 0.0f;
  AppendSegmentRun(first, run, length);
  AppendSegmentRun(second, run, length);
  EXPECT_FLOAT_EQ(length, 150.0f);
  ASSERT_EQ(run.size(), 4u);  // constant graphs: both ends of each segment
  const float xs[] = {0, 50, 50, 150};
  const float ts[] = {0, 1, 0, 1};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(run[i].position.x, xs[i]) << i;
    EXPECT_FLOAT_EQ(run[i].v, xs[i]) << i;
    EXPECT_FLOAT_EQ(run[i].t, ts[i]) << i;
    EXPECT_FLOAT_EQ(run[i].width, 25.0f) << i;
    EXPECT_FLOAT_EQ(run[i].colour[3], 1.0f) << i;
    EXPECT_EQ(run[i].edge0, D3DXVECTOR3(0.0f, -1.0f, 0.0f)) << i;
    EXPECT_EQ(run[i].edge1, D3DXVECTOR3(0.0f, 1.0f, 0.0f)) << i;
  }
}

TEST(SegmentRun, SamplesAtTheGraphBreakpointsInOrder) {
  SVI_StraightWidehtLine segment;
  SetLineGraph(segment.width.graph, {{0.0f, 1.0f}, {0.5f, 2.0f}, {1.0f, 1.0f}});
  SetLineGraph(segment.opacity.graph, {{0.0f, 1.0f}, {0.25f, 0.5f}, {0.75f, 0.25f}, {1.0f, 1.0f}});
  segment.opacity.pair.value.Set(50, nullptr);  // opacity factor 0.5
  StripRun run;
  float length = 0.0f;
  AppendSegmentRun(segment, run, length);
  struct Expect {
    float x, width, alpha;
  };
  // Opacity breakpoint 0.25, width breakpoint 0.5, opacity breakpoint 0.75, then the end.
  const Expect expect[] = {
      {0, 25, 0.5f}, {25, 37.5f, 0.25f}, {50, 50, 0.1875f}, {75, 37.5f, 0.125f}, {100, 25, 0.5f},
  };
  ASSERT_EQ(run.size(), std::size(expect));
  for (std::size_t i = 0; i < run.size(); ++i) {
    EXPECT_FLOAT_EQ(run[i].position.x, expect[i].x) << i;
    EXPECT_FLOAT_EQ(run[i].t, expect[i].x / 100.0f) << i;
    EXPECT_FLOAT_EQ(run[i].width, expect[i].width) << i;
    EXPECT_FLOAT_EQ(run[i].colour[3], expect[i].alpha) << i;
  }
}

TEST(RunMesh, CountsAndTheBaseCarriedOn) {
  for (std::size_t n : {2u, 3u, 5u}) {
    const StripRun run = StraightRun(n);
    std::vector<StripVertex> vertices(2 * RunVertexCount(n));
    std::vector<std::uint16_t> indices(2 * RunIndexCount(n));
    RunMeshCursor cursor{vertices.data(), indices.data(), 0, 0};
    ASSERT_TRUE(WriteRunMesh(run, cursor, Identity(), kWhite, 1.0f));
    EXPECT_EQ(cursor.vertexBase, 3 * n - 1) << n;
    EXPECT_EQ(cursor.indexCount, 12 * (n - 1)) << n;
    EXPECT_EQ(cursor.vertices - vertices.data(), static_cast<std::ptrdiff_t>(3 * n - 1));
    ASSERT_TRUE(WriteRunMesh(run, cursor, Identity(), kWhite, 1.0f));
    const std::uint16_t base = static_cast<std::uint16_t>(3 * n - 1);
    const std::uint16_t next[12] = {base,     std::uint16_t(base + 3), std::uint16_t(base + 2), base,
                                    std::uint16_t(base + 2), std::uint16_t(base + 1), std::uint16_t(base + 1),
                                    std::uint16_t(base + 2), std::uint16_t(base + 4), std::uint16_t(base + 2),
                                    std::uint16_t(base + 3), std::uint16_t(base + 4)};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(indices[12 * (n - 1) + i], next[i]) << n << " " << i;
    EXPECT_EQ(cursor.indexCount, 24 * (n - 1));
  }
}

TEST(RunMesh, VertexLayout) {
  StripRun run = StraightRun(2);
  run[1].colour[0] = 0.0f;
  std::vector<StripVertex> v(5);
  std::vector<std::uint16_t> idx(12);
  RunMeshCursor cursor{v.data(), idx.data(), 0, 0};
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, 100.0f, 0.0f, 0.0f);
  ASSERT_TRUE(WriteRunMesh(run, cursor, move, kWhite, 0.5f));
  struct Expect {
    float x, y, u, v;
    D3DCOLOR colour;
  };
  const Expect expect[] = {
      {100, 2, 0, 0, 0xFFFFFFFFu},   {100, -2, 1, 0, 0xFFFFFFFFu},  {105, 0, 0.5f, 2.5f, 0xFF7FFFFFu},
      {110, 2, 0, 5, 0xFF00FFFFu},   {110, -2, 1, 5, 0xFF00FFFFu},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, expect[i].x) << i;
    EXPECT_FLOAT_EQ(v[i].y, expect[i].y) << i;
    EXPECT_FLOAT_EQ(v[i].u, expect[i].u) << i;
    EXPECT_FLOAT_EQ(v[i].v, expect[i].v) << i;
    EXPECT_EQ(v[i].u2, v[i].u);
    EXPECT_EQ(v[i].v2, v[i].v);
    EXPECT_EQ(v[i].colour, expect[i].colour) << i;
  }
}

TEST(RunMesh, NothingPastTheRecordsVertexRange) {
  const StripRun run = StraightRun(4);  // 11 vertices
  std::vector<StripVertex> v(11);
  std::vector<std::uint16_t> idx(36);
  RunMeshCursor cursor{v.data(), idx.data(), 0, kMaxRecordVertices - 10};
  EXPECT_FALSE(WriteRunMesh(run, cursor, Identity(), kWhite, 1.0f));
  EXPECT_EQ(cursor.vertexBase, kMaxRecordVertices - 10);
  EXPECT_EQ(cursor.indexCount, 0u);
  EXPECT_EQ(cursor.vertices, v.data());
  cursor.vertexBase = kMaxRecordVertices - 11;  // exactly fits: the last index is 65535
  ASSERT_TRUE(WriteRunMesh(run, cursor, Identity(), kWhite, 1.0f));
  EXPECT_EQ(idx[35], 65535u);
  EXPECT_EQ(cursor.vertexBase, kMaxRecordVertices);
  // Fewer than two samples write nothing.
  EXPECT_TRUE(WriteRunMesh(StraightRun(1), cursor, Identity(), kWhite, 1.0f));
  EXPECT_EQ(cursor.vertexBase, kMaxRecordVertices);
}

TEST(RunMesh, ColourChannelsTruncateAndClamp) {
  struct Case {
    float tint[4];
    D3DCOLOR colour;
  };
  const Case cases[] = {
      {{1, 1, 1, 0.5f}, 0x7FFFFFFFu},
      {{1, 0.5f, 0.25f, 1}, 0xFFFF7F3Fu},
      {{2, 1, -1, 300}, 0xFFFFFF00u},
      {{NAN, 1, 1, 1}, 0xFF00FFFFu},
  };
  for (const Case& c : cases) EXPECT_EQ(StripColour(c.tint, kWhite), c.colour) << std::hex << c.colour;
}

TEST(StripeRun, StraightStripe) {
  const ParticleCells points = Points({{0, 0, 0}, {5, 0, 0}, {15, 0, 0}, {20, 0, 0}});
  StripRunList runs;
  BuildStripeRun(points, runs, IdentityMatrix());
  ASSERT_EQ(runs.size(), 1u);
  const StripRun& run = runs[0];
  const float ts[] = {0, 0.25f, 0.75f, 1};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(run[i].edge0, D3DXVECTOR3(0, -1, 0)) << i;
    EXPECT_EQ(run[i].edge1, D3DXVECTOR3(0, 1, 0)) << i;
    EXPECT_EQ(run[i].nextNormal, D3DXVECTOR3(0, -1, 0)) << i;
    EXPECT_FLOAT_EQ(run[i].t, ts[i]) << i;
    EXPECT_FLOAT_EQ(run[i].v, 20 * ts[i]) << i;
    EXPECT_EQ(run[i].valid, 1);
  }
  // Fewer than two points add no run; the list keeps its runs' storage between frames.
  BuildStripeRun(Points({{1, 1, 0}}), runs, IdentityMatrix());
  EXPECT_EQ(runs.size(), 1u);
  const StripSample* storage = runs[0].data();
  runs.Clear();
  BuildStripeRun(points, runs, IdentityMatrix());
  EXPECT_EQ(runs[0].data(), storage);
}

TEST(StripeRun, RightAngleMitre) {
  // Along +x, then down +y: the inner sample's first edge is the mitre, √2 long.
  const ParticleCells points = Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  D3DXMATRIX depth;
  D3DXMatrixTranslation(&depth, 0.0f, 0.0f, 3.0f);
  StripRunList runs;
  BuildStripeRun(points, runs, depth);
  const StripSample& corner = runs[0][1];
  EXPECT_EQ(corner.edge0, D3DXVECTOR3(0, -1, 0));
  EXPECT_EQ(corner.nextNormal, D3DXVECTOR3(1, 0, 0));
  EXPECT_NEAR(D3DXVec3Length(&corner.edge1), std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(corner.edge1.x, -1.0f, 1e-5f);
  EXPECT_NEAR(corner.edge1.y, 1.0f, 1e-5f);
  // The mitre lies in the strip's plane whatever the strip's depth.
  EXPECT_EQ(corner.edge1.z, 0.0f);
  EXPECT_FLOAT_EQ(corner.position.z, 3.0f);
}

TEST(TrailRun, LengthsDirectionsAndZeroGaps) {
  StripRun run;
  EXPECT_FALSE(BuildTrailRun(Points({{1, 2, 3}}), run));
  EXPECT_TRUE(run.empty());

  // The first gap has no length (direction 0); a later one repeats the direction before it.
  ASSERT_TRUE(BuildTrailRun(Points({{0, 0, 0}, {0, 0, 0}, {0, 10, 0}, {0, 10, 0}, {5, 10, 0}}), run));
  ASSERT_EQ(run.size(), 5u);
  const D3DXVECTOR3 zero(0, 0, 0), left(1, 0, 0), up(0, -1, 0);
  const D3DXVECTOR3 edge0[] = {zero, zero, left, left, up};
  const float ts[] = {0, 0, 10, 10, 15};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(run[i].edge0, edge0[i]) << i;
    EXPECT_FLOAT_EQ(run[i].t, ts[i]) << i;
    EXPECT_EQ(run[i].edge1, -(i + 1 < 5 ? run[i].edge0 : run[i].nextNormal)) << i;
  }
  EXPECT_EQ(run[4].nextNormal, up);
  EXPECT_EQ(run[2].nextNormal, left);
  EXPECT_EQ(run[3].nextNormal, up);
}

}  // namespace
