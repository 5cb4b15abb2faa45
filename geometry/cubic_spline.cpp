#include "geometry/cubic_spline.h"

#include <cmath>
#include <limits>

void BezierTessellate(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3,
                      int steps, std::vector<D3DXVECTOR3>& positions, std::vector<D3DXVECTOR3>& derivatives) {
  if (steps < 1) steps = 1;  // a step count of 0 would divide by zero
  const int start = (!positions.empty() && positions.back() == p0) ? 1 : 0;
  const float inverse = 1.0f / static_cast<float>(steps);
  for (int i = start; i <= steps; ++i) {
    const float t = static_cast<float>(i) * inverse;
    const float u = 1.0f - t;
    positions.push_back(p0 * (u * u * u) + p1 * (3.0f * t * u * u) + p2 * (3.0f * t * t * u) + p3 * (t * t * t));
    derivatives.push_back((p1 - p0) * (3.0f * u * u) + (p2 - p1) * (6.0f * u * t) + (p3 - p2) * (3.0f * t * t));
  }
}

void CubicSpline::Build(const std::vector<double>& x, const std::vector<double>& y) {
  records_.clear();
  const std::size_t n = x.size() < y.size() ? x.size() : y.size();
  if (n < 3) return;
  records_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    records_[i].x = x[i];
    records_[i].a = y[i];
  }
  records_[0].c = 0.0;
  std::vector<double> alpha(n, 0.0), beta(n, 0.0);
  double A = 0, C = 0, F = 0;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double hi = x[i] - x[i - 1];
    const double hi1 = x[i + 1] - x[i];
    A = hi;
    C = 2.0 * (hi + hi1);
    const double B = hi1;
    F = 6.0 * ((y[i + 1] - y[i]) / hi1 - (y[i] - y[i - 1]) / hi);
    const double z = A * alpha[i - 1] + C;
    alpha[i] = -B / z;
    beta[i] = (F - A * beta[i - 1]) / z;
  }
  records_[n - 1].c = (F - A * beta[n - 2]) / (C + A * alpha[n - 2]);
  for (std::size_t i = n - 2; i >= 1; --i) records_[i].c = alpha[i] * records_[i + 1].c + beta[i];
  for (std::size_t i = n - 1; i >= 1; --i) {
    const double hi = x[i] - x[i - 1];
    records_[i].d = (records_[i].c - records_[i - 1].c) / hi;
    records_[i].b = hi * (2.0 * records_[i].c + records_[i - 1].c) / 6.0 + (y[i] - y[i - 1]) / hi;
  }
}

double CubicSpline::Evaluate(double t) const {
  const std::size_t n = records_.size();
  if (n == 0) return std::numeric_limits<double>::quiet_NaN();
  const Record* r = nullptr;
  if (t <= records_[0].x) {
    r = &records_[n > 1 ? 1 : 0];
  } else if (t >= records_[n - 1].x) {
    r = &records_[n - 1];
  } else {
    std::size_t i = 0, j = n - 1;
    while (i + 1 < j) {
      const std::size_t k = i + (j - i) / 2;
      if (t <= records_[k].x) j = k;
      else i = k;
    }
    r = &records_[j];
  }
  const double dx = t - r->x;
  return r->a + (r->b + (r->c / 2.0 + r->d * dx / 6.0) * dx) * dx;
}

void CubicSpline2D::AddPoint(double t, double x, double y) {
  knots_.push_back(t);
  xs_.push_back(x);
  ys_.push_back(y);
}

void CubicSpline2D::Build() {
  x_.Build(knots_, xs_);
  y_.Build(knots_, ys_);
}

D3DXVECTOR3 CubicSpline2D::PointAtFraction(double u) const {
  if (knots_.empty()) return D3DXVECTOR3(NAN, NAN, 0.0f);
  const double t = knots_.front() + (knots_.back() - knots_.front()) * u;
  return D3DXVECTOR3(static_cast<float>(x_.Evaluate(t)), static_cast<float>(y_.Evaluate(t)), 0.0f);
}

void CubicSpline2D::SampleRange(std::vector<D3DXVECTOR3>& out) const {
  if (knots_.empty()) return;
  const double t0 = knots_.front();
  const double last = knots_.back();
  const double h = (last - t0) / 100.0;
  if (!(h > 0.0)) return;  // the knots are indexes, so this holds for every real caller
  for (double t = t0; t <= last; t += h)
    out.emplace_back(static_cast<float>(x_.Evaluate(t)), static_cast<float>(y_.Evaluate(t)), 0.0f);
}
