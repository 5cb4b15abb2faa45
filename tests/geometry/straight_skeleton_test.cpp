#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry/straight_skeleton.h"
#include "geometry/stripe_mesh.h"
#include "tests/d3d9/device_fixture.h"

namespace {

void ExpectNear(const D3DXVECTOR3& v, float x, float y, float eps = 1e-4f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_EQ(v.z, 0.0f);
}

void SetPoints(SVI_StraightSkeletonOffset& skeleton, const std::vector<D3DXVECTOR3>& points) {
  skeleton.SetSourcePoints(static_cast<unsigned>(points.size()),
                           [&](unsigned i) -> const D3DXVECTOR3& { return points[i]; });
}

std::vector<D3DXVECTOR3> Offset(const SVI_StraightSkeletonOffset& s, int side, unsigned i, float d) {
  std::vector<D3DXVECTOR3> out;
  s.OffsetPoints(side, i, d, out);
  return out;
}

TEST(StraightSkeleton, TwoPoints) {
  SVI_StraightSkeletonOffset skeleton;
  SetPoints(skeleton, {{0, 0, 0}, {10, 0, 0}});
  skeleton.Build(5.0f);
  EXPECT_EQ(skeleton.left.size(), 2u);
  EXPECT_EQ(skeleton.right.size(), 2u);
  auto right = Offset(skeleton, 0, 0, 5);
  ASSERT_EQ(right.size(), 1u);
  ExpectNear(right[0], 0, -5);
  auto left = Offset(skeleton, 1, 1, 5);
  ASSERT_EQ(left.size(), 1u);
  ExpectNear(left[0], 10, 5);
  EXPECT_TRUE(Offset(skeleton, 0, 7, 5).empty());  // no such source point
  EXPECT_EQ(skeleton.Length(), 0.0f);
  EXPECT_FALSE(skeleton.MakeTracer());
}

TEST(StraightSkeleton, RightTurnMitreAndLeftFan) {
  SVI_StraightSkeletonOffset skeleton;
  SetPoints(skeleton, {{0, 0, 0}, {10, 0, 0}, {10, -10, 0}});
  skeleton.Build(2.0f);
  auto mitre = Offset(skeleton, 0, 1, 2);
  ASSERT_EQ(mitre.size(), 1u);
  ExpectNear(mitre[0], 8, -2);  // on both offset lines
  auto fan = Offset(skeleton, 1, 1, 2);
  ASSERT_GE(fan.size(), 3u);
  for (std::size_t k = 0; k < fan.size(); ++k) {
    EXPECT_NEAR(std::hypot(fan[k].x - 10, fan[k].y), 2.0f, 1e-4f);
    if (k > 0) {
      const float dot = ((fan[k].x - 10) * (fan[k - 1].x - 10) + fan[k].y * fan[k - 1].y) / 4.0f;
      EXPECT_GE(dot, 0.7f);  // neighbouring directions at most about 45 degrees apart
    }
  }
}

TEST(StraightSkeleton, StraightAndCoincidentPoints) {
  SVI_StraightSkeletonOffset skeleton;
  SetPoints(skeleton, {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  skeleton.Build(50.0f);
  for (unsigned i = 0; i < 4; ++i) {
    auto right = Offset(skeleton, 0, i, 3);
    ASSERT_EQ(right.size(), 1u) << i;
    EXPECT_NEAR(right[0].y, -3.0f, 1e-4f) << i;
  }
  SetPoints(skeleton, {{4, 4, 0}});
  skeleton.Build(5.0f);
  EXPECT_TRUE(skeleton.left.empty());
  EXPECT_TRUE(Offset(skeleton, 0, 0, 1).empty());
}

TEST(StraightSkeleton, InnerCornersCollideAndStop) {
  // A narrow U: the right side's inner corners meet before distance 30 and carry on as one vertex.
  SVI_StraightSkeletonOffset skeleton;
  SetPoints(skeleton, {{0, 0, 0}, {100, 0, 0}, {100, -10, 0}, {0, -10, 0}});
  skeleton.Build(30.0f);
  for (float d : {1.0f, 4.0f, 8.0f, 20.0f}) {
    for (unsigned i = 1; i < 3; ++i) {
      auto p = Offset(skeleton, 0, i, d);
      ASSERT_FALSE(p.empty());
      EXPECT_TRUE(std::isfinite(p[0].x) && std::isfinite(p[0].y));
      EXPECT_GE(p[0].y, -10.001f);
      EXPECT_LE(p[0].y, 0.001f);
    }
  }
  // The two mitre vertices meet at (95, -5) at distance 5; past it every inner point lies on the middle line.
  ExpectNear(Offset(skeleton, 0, 1, 5)[0], 95, -5, 1e-3f);
  for (unsigned i = 0; i < 4; ++i) EXPECT_NEAR(Offset(skeleton, 0, i, 8)[0].y, -5.0f, 1e-3f) << i;
  ExpectNear(Offset(skeleton, 0, 1, 2)[0], 98, -2, 1e-3f);  // before the meeting: on both offset lines
}

TEST(StraightSkeleton, ARebuildGivesWhatAFreshOffsetterGives) {
  // One offsetter built over a U with merging corners, then over a zigzag with fans: every offset point as a new
  // offsetter's, whatever the vertices kept from the first build held.
  const std::vector<D3DXVECTOR3> u = {{0, 0, 0}, {100, 0, 0}, {100, -10, 0}, {0, -10, 0}};
  const std::vector<D3DXVECTOR3> zigzag = {{0, 0, 0}, {20, 15, 0}, {40, 0, 0}, {60, 15, 0}, {80, 0, 0}};
  SVI_StraightSkeletonOffset reused;
  SetPoints(reused, u);
  reused.Build(30.0f);
  for (const auto* points : {&zigzag, &u}) {
    SVI_StraightSkeletonOffset fresh;
    SetPoints(fresh, *points);
    fresh.Build(12.0f);
    SetPoints(reused, *points);
    reused.Build(12.0f);
    for (int side : {0, 1})
      for (unsigned i = 0; i < points->size(); ++i)
        for (float d : {2.0f, 6.0f, 11.0f}) {
          const auto want = Offset(fresh, side, i, d), got = Offset(reused, side, i, d);
          ASSERT_EQ(got.size(), want.size()) << side << " " << i << " " << d;
          for (std::size_t k = 0; k < want.size(); ++k) ExpectNear(got[k], want[k].x, want[k].y);
        }
  }
}

// The stripe buffers are created on a headless device.
class StripeMeshTest : public d3d9_test::BasicDeviceTest<16, 16> {
 protected:
  void MakeBuffers(UINT vertexCapacity, UINT triangleCapacity) {
    ASSERT_EQ(device_->CreateVertexBuffer(vertexCapacity * 32, 0, kStripeVertexFVF, D3DPOOL_MANAGED, &vertices_.buffer,
                                          nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(triangleCapacity * 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         &indices_.buffer, nullptr),
              D3D_OK);
    vertices_.capacity = vertexCapacity;
    indices_.capacity = triangleCapacity;
  }
  void TearDown() override {
    if (vertices_.buffer) vertices_.buffer->Release();
    if (indices_.buffer) indices_.buffer->Release();
    BasicDeviceTest::TearDown();
  }
  std::vector<StripeVertex> ReadVertices(UINT count) {
    std::vector<StripeVertex> out(count);
    void* data = nullptr;
    EXPECT_EQ(vertices_.buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(out.data(), data, count * sizeof(StripeVertex));
    vertices_.buffer->Unlock();
    return out;
  }
  std::vector<std::uint16_t> ReadIndices(UINT triangles) {
    std::vector<std::uint16_t> out(triangles * 3);
    void* data = nullptr;
    EXPECT_EQ(indices_.buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(out.data(), data, out.size() * 2);
    indices_.buffer->Unlock();
    return out;
  }

  StripeVertexHolder vertices_;
  StripeIndexHolder indices_;
};

TEST_F(StripeMeshTest, StraightStripeCounts) {
  MakeBuffers(64, 64);
  std::vector<D3DXVECTOR3> points;
  for (int i = 0; i < 5; ++i) points.push_back({i * 10.0f, 0, 0});
  SVI_StraightSkeletonOffset skeleton;
  SetPoints(skeleton, points);
  skeleton.Build(4.0f);
  auto builder = skeleton.MakeMeshBuilder(indices_, vertices_);
  ASSERT_TRUE(builder);
  std::uint16_t triangles = 2, vertexCount = 3;  // running totals of an earlier stripe
  builder->Build(triangles, vertexCount, [](unsigned i, float& d, std::uint32_t& c) {
    d = 4.0f;
    c = 0xFF000000u | i;
  });
  EXPECT_EQ(vertexCount, 3 + 15);  // 3n
  EXPECT_EQ(triangles, 2 + 16);    // 4(n - 1)
  EXPECT_EQ(vertices_.locked, nullptr);
  const auto v = ReadVertices(vertexCount);
  EXPECT_EQ(v[3].x, 0.0f);
  EXPECT_EQ(v[3].u0, 0.5f);
  EXPECT_EQ(v[7].colour, 0xFF000004u);
  EXPECT_NEAR(v[8].y, -4.0f, 1e-5f);  // first right-side vertex
  EXPECT_EQ(v[8].u1, 0.0f);
  EXPECT_NEAR(v[13].y, 4.0f, 1e-5f);  // first left-side vertex
  EXPECT_EQ(v[13].u0, 1.0f);
  const auto idx = ReadIndices(triangles);
  // The first right-side triangle joins centre 0, centre 1 and the first side vertex.
  EXPECT_EQ(idx[6], 3);
  EXPECT_EQ(idx[7], 4);
  EXPECT_EQ(idx[8], 8);
}

TEST_F(StripeMeshTest, BuffersGrowKeepingContent) {
  MakeBuffers(6, 2);
  SVI_StraightSkeletonOffset skeleton;
  SetPoints(skeleton, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  skeleton.Build(1.0f);
  std::uint16_t triangles = 0, vertexCount = 0;
  auto width = [](unsigned, float& d, std::uint32_t& c) {
    d = 1.0f;
    c = 0xFFFFFFFFu;
  };
  skeleton.MakeMeshBuilder(indices_, vertices_)->Build(triangles, vertexCount, width);
  EXPECT_EQ(vertexCount, 9);
  EXPECT_EQ(triangles, 8);
  EXPECT_EQ(vertices_.capacity, 6u + 1024u);
  EXPECT_EQ(indices_.capacity, 2u + 1024u);
  const auto v = ReadVertices(vertexCount);
  EXPECT_EQ(v[1].x, 10.0f);  // written before the growth
  EXPECT_NEAR(v[8].y, 1.0f, 1e-5f);
}

TEST_F(StripeMeshTest, NeverOverflowsSixteenBits) {
  MakeBuffers(16, 16);
  SVI_StraightSkeletonOffset skeleton;
  SetPoints(skeleton, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  skeleton.Build(1.0f);
  std::uint16_t triangles = 10, vertexCount = 65530;
  skeleton.MakeMeshBuilder(indices_, vertices_)->Build(triangles, vertexCount, [](unsigned, float& d, std::uint32_t& c) {
    d = 1.0f;
    c = 0;
  });
  EXPECT_EQ(vertexCount, 65530);  // the stripe does not fit: nothing is written
  EXPECT_EQ(triangles, 10);
  EXPECT_EQ(vertices_.capacity, 16u);
}

}  // namespace
