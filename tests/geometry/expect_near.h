// Vector comparison for the geometry tests.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3dx9/d3dx9math.h"

namespace geometry_test {

inline void ExpectNear(const D3DXVECTOR3& v, float x, float y, float z = 0.0f, float eps = 1e-4f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

}  // namespace geometry_test
