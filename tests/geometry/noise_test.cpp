#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/noise.h"
#include "geometry/vector_utils.h"
#include "platform/base/random.h"

namespace {

TEST(ValueNoise, OctaveWorkedValues) {
  struct Case {
    int octaves;
    double x, scale, persistence, expected;
  } cases[] = {
      {0, 0.3, 1.0, 0.5, 0.0},
      {-3, 0.3, 1.0, 0.5, 0.0},
      {1, 0.0, 1.0, 0.5, -0.28180},  // the lattice value at 0
      {2, 0.0, 1.0, 0.5, -0.28180 * 1.5},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(OctaveValueNoise1D(c.octaves, c.x, c.scale, c.persistence), c.expected, 1e-4) << c.octaves;
}

TEST(ValueNoise, ContinuousAtLatticePointsAndBounded) {
  // Lattice cells are found by truncation toward zero, so the joins are smooth for x >= 0.
  for (int n = 1; n <= 6; ++n) {
    const double at = OctaveValueNoise1D(1, n, 1.0, 0.5);
    EXPECT_NEAR(OctaveValueNoise1D(1, n - 1e-7, 1.0, 0.5), at, 1e-5) << n;
    EXPECT_NEAR(OctaveValueNoise1D(1, n + 1e-7, 1.0, 0.5), at, 1e-5) << n;
  }
  for (double x = 0; x < 9; x += 0.173) {
    const double v = SmoothValueNoise2D(x, x * 0.7);
    EXPECT_LE(std::fabs(v), 1.0) << x;
  }
  // Far outside the lattice's integer range the lattice index saturates instead of overflowing.
  OctaveValueNoise1D(3, 1e300, 1.0, 0.5);
  SmoothValueNoise2D(-1e300, 1e300);
}

TEST(PerlinNoise, PermutationHalvesAreEqualPermutations) {
  std::vector<std::int32_t> a, b;
  BuildPermutationTable(a);
  BuildPermutationTable(b);
  ASSERT_EQ(a.size(), 512u);
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 256, a.begin() + 256));
  std::vector<std::int32_t> half(a.begin(), a.begin() + 256);
  std::sort(half.begin(), half.end());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(half[i], i);
  EXPECT_NE(a, b);  // each table draws its own seed
  // Seeded from the process's generator: the same generator state shuffles the same table.
  std::vector<std::int32_t> again;
  svi_srand(11);
  BuildPermutationTable(a);
  svi_srand(11);
  BuildPermutationTable(again);
  EXPECT_EQ(a, again);
}

TEST(PerlinNoise, ZeroOnLatticeAndBounded) {
  std::vector<std::int32_t> table;
  BuildPermutationTable(table);
  EXPECT_DOUBLE_EQ(PerlinNoise3D(table, 3, -7, 12), 0.0);
  for (double x = -3; x < 3; x += 0.37) {
    const double v = PerlinNoise3D(table, x, x * 1.3 + 0.2, 0.5 - x);
    EXPECT_LE(std::fabs(v), 1.1) << x;
  }
  EXPECT_DOUBLE_EQ(PerlinNoise3D({}, 0.5, 0.5, 0.5), 0.0);  // a table never built
}

TEST(VectorUtils, RandomDirections) {
  D3DXVECTOR3 v;
  RandomDirectionZ(&v, 2.0f, 90.0f, 90.0f);
  EXPECT_NEAR(v.x, 0.0f, 1e-5f);
  EXPECT_NEAR(v.y, -2.0f, 1e-5f);
  EXPECT_NEAR(v.z, 0.0f, 1e-5f);
  svi_srand(7);
  for (int i = 0; i < 50; ++i) {
    RandomDirectionZY(&v, 3.0f, 0.0f, 60.0f);
    EXPECT_NEAR(D3DXVec3Length(&v), 3.0f, 1e-4f);
  }
}

TEST(VectorUtils, Matrices) {
  D3DXMATRIX m;
  const D3DXVECTOR3 a(0, 1, 0), b(1, 0, 0), x(1, 0, 0);
  MatrixRotationFromTo(&m, &a, &b);
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &x, &m);
  EXPECT_NEAR(out.x, 0.0f, 1e-6f);
  EXPECT_NEAR(out.y, 1.0f, 1e-6f);
  const D3DXVECTOR3 opposite(-1, 0, 0);
  // Opposite vectors give the half turn, parallel ones the identity.
  MatrixRotationFromTo(&m, &b, &opposite);
  D3DXVec3TransformCoord(&out, &a, &m);
  EXPECT_NEAR(out.x, 0.0f, 1e-6f);
  EXPECT_NEAR(out.y, -1.0f, 1e-6f);
  D3DXVec3TransformCoord(&out, &x, &m);
  EXPECT_NEAR(out.x, -1.0f, 1e-6f);
  MatrixRotationFromTo(&m, &b, &x);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&m));

  const D3DXVECTOR3 centre(10, 20, 0), p(12, 21, 0);
  MatrixScalingAboutPoint(&m, &centre, 2, 3, 1);
  D3DXVec3TransformCoord(&out, &p, &m);
  EXPECT_NEAR(out.x, 14.0f, 1e-5f);
  EXPECT_NEAR(out.y, 23.0f, 1e-5f);
}

}  // namespace
