// Plane vector arithmetic of the offsetters.
#pragma once

#include <cmath>

#include "geometry/offset_maker.h"

inline Point2F Sub(Point2F a, Point2F b) { return {a.x - b.x, a.y - b.y}; }
inline Point2F Add(Point2F a, Point2F b) { return {a.x + b.x, a.y + b.y}; }
inline float Dot(Point2F a, Point2F b) { return a.x * b.x + a.y * b.y; }
inline float Cross(Point2F a, Point2F b) { return a.x * b.y - a.y * b.x; }
// The unit vector along a; (0, 0) for a zero or non-finite length.
inline Point2F Normalize(Point2F a) {
  const float len = std::sqrt(a.x * a.x + a.y * a.y);
  if (!(len > 0.0f)) return {0.0f, 0.0f};
  return {a.x / len, a.y / len};
}
