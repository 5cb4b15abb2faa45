// The two interpolation kernels shared by the curves: cubic Bezier tessellation and the parametric
// natural cubic spline through a sequence of 2D points.
#pragma once

#include <vector>

#include "platform/d3dx9/d3dx9math.h"

// Appends N + 1 positions and derivatives of the Bezier segment P0..P3 (N steps); when the lists already
// end exactly at P0, the shared point is not repeated.
void BezierTessellate(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3,
                      int steps, std::vector<D3DXVECTOR3>& positions, std::vector<D3DXVECTOR3>& derivatives);

// Natural cubic spline of one coordinate over increasing knots.
class CubicSpline {
 public:
  struct Record {
    double a = 0;  // value at the knot
    double b = 0;  // first derivative
    double c = 0;  // second derivative
    double d = 0;  // third derivative
    double x = 0;  // knot
  };

  // Needs n >= 3 knots; with fewer the spline holds no records.
  void Build(const std::vector<double>& x, const std::vector<double>& y);
  // NaN without records.
  double Evaluate(double t) const;
  const std::vector<Record>& Records() const { return records_; }

 private:
  std::vector<Record> records_;
};

// x(t) and y(t) through points fed with increasing knots.
class CubicSpline2D {
 public:
  void AddPoint(double t, double x, double y);
  void Build();
  // The point at t = t0 + (tLast - t0) u, z = 0.
  D3DXVECTOR3 PointAtFraction(double u) const;
  // Appends (x(t), y(t), 0) for t = t0, t0 + h ... while t <= tLast, h = (tLast - t0) / 100.
  void SampleRange(std::vector<D3DXVECTOR3>& out) const;
  std::size_t Count() const { return knots_.size(); }

 private:
  std::vector<double> xs_, ys_, knots_;
  CubicSpline x_, y_;
};
