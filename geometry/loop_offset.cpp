#include <algorithm>
#include <cmath>

#include "geometry/offset_maker.h"

void SVI_LoopZerroLine::SetSourcePoints(unsigned int count, const SourcePointFunction& point) {
  points.resize(count);
  edges.resize(count);
  lengths.resize(count);
  cumulative.assign(count + 1, 0.0f);
  for (unsigned int i = 0; i < count; ++i) {
    const D3DXVECTOR3& p = point(i);
    points[i] = {p.x, p.y};
  }
  for (unsigned int i = 0; i < count; ++i) {
    const Point2F& next = points[(i + 1) % count];
    Point2F e{next.x - points[i].x, next.y - points[i].y};
    const float len = std::sqrt(e.x * e.x + e.y * e.y);
    if (len > 0.0f) e = {e.x / len, e.y / len};
    edges[i] = e;
    lengths[i] = len;
    cumulative[i + 1] = cumulative[i] + len;
  }
}

DS_SafePtr<SVI_StripeTracer> SVI_LoopZerroLine::MakeTracer() const {
  return DS_SafePtr<SVI_StripeTracer>(new SVI_LoopTracer(*this));
}

bool SVI_LoopTracer::Next(unsigned int& state, D3DXVECTOR3* point) const {
  const std::size_t n = maker_.points.size();
  if (n == 0 || state > n) return false;
  const Point2F& p = maker_.points[state % n];
  if (point) *point = D3DXVECTOR3(p.x, p.y, 0.0f);
  ++state;
  return true;
}

bool SVI_LoopTracer::PointAtOffset(float s, float, D3DXVECTOR3* position, D3DXVECTOR3* second) const {
  if (position) *position = D3DXVECTOR3(0, 0, 0);
  const std::size_t n = maker_.points.size();
  if (n == 0 || maker_.cumulative.size() != n + 1) return false;
  const double t = std::fmod(static_cast<double>(s), static_cast<double>(maker_.cumulative.back()));
  if (std::isnan(t)) return false;  // an empty perimeter or a distance that is not a number
  auto it = std::lower_bound(maker_.cumulative.begin(), maker_.cumulative.end(), t,
                             [](float c, double v) { return static_cast<double>(c) < v; });
  if (it == maker_.cumulative.end()) return false;
  const std::size_t found = static_cast<std::size_t>(it - maker_.cumulative.begin());
  const std::size_t i = found == 0 ? 0 : found - 1;
  const float d = static_cast<float>(t - maker_.cumulative[i]);
  const Point2F& p = maker_.points[i];
  const Point2F& e = maker_.edges[i];
  if (position) *position = D3DXVECTOR3(p.x + e.x * d, p.y + e.y * d, 0.0f);
  if (second) *second = D3DXVECTOR3(e.y, -e.x, 0.0f);
  return true;
}
