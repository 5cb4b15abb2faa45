// The stored list of control points of the path controllers: an int32 count, then each
// point as three floats x, y, z.
#pragma once

#include <cstdint>
#include <vector>

#include "object_model/archive/archive.h"
#include "object_model/params/safe_ptr.h"

// Empties `points`, then appends one new point per stored point, each in a cell of its own.
// Point is a MediaParamT<D3DXVECTOR3> kind; the coordinates are stored without notification.
// The count is bounded by the bytes left, so a hostile count cannot run long.
template <class Point>
void ReadControlPoints(DS_IOF_Archive& ar, std::vector<DS_SafePtr<Point>>& points) {
  const std::uint32_t count = ar.ReadCount(3 * sizeof(float));
  points.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    DS_SafePtr<Point> point(new Point());
    ar.ReadFloat(point->value.x);
    ar.ReadFloat(point->value.y);
    ar.ReadFloat(point->value.z);
    points.push_back(point);
  }
}
