#include "geometry/smart_curves.h"

#include <cmath>

#include "geometry/cubic_spline.h"

namespace {

// One sample per point with the lengths of the segments between them and unit tangents that bisect
// each inner corner.
CurveSamples PolylineSamples(const std::vector<D3DXVECTOR3>& positions) {
  const std::size_t n = positions.size();
  CurveSamples out(n);
  float total = 0.0f;
  for (std::size_t k = 0; k < n; ++k) out[k].position = positions[k];
  for (std::size_t k = 1; k < n; ++k) {
    const D3DXVECTOR3 d = positions[k] - positions[k - 1];
    const float len = D3DXVec3Length(&d);
    total += len;
    out[k - 1].length = len;
    out[k - 1].cumulative = total;
    // A zero-length segment has no direction: its samples keep a zero tangent.
    const D3DXVECTOR3 t = len > 0.0f ? d / len : D3DXVECTOR3(0, 0, 0);
    out[k - 1].tangent = t;
    out[k].tangent = t;
  }
  for (std::size_t k = n; k-- > 1;) {
    const D3DXVECTOR3 sum = out[k].tangent + out[k - 1].tangent;
    D3DXVec3Normalize(&out[k].tangent, &sum);
  }
  return out;
}

template <class Cells>
std::vector<D3DXVECTOR3> Positions(const Cells& cells) {
  std::vector<D3DXVECTOR3> out;
  out.reserve(cells.size());
  for (const auto& cell : cells) out.push_back(cell->value);
  return out;
}

}  // namespace

DX_SmartPnt* SVI_SmartPolyline::AddControlPoint(const DX_SmartPnt& point, MediaControl* source) {
  return Insert(static_cast<int>(points.value.size()), point, source, true);
}

CurveSamples SVI_SmartPolyline::BuildSamples(int) { return PolylineSamples(Positions(points.value)); }

CurveSamples SVI_SmartCubicSpline::BuildSamples(int density) {
  const auto& list = points.value;
  if (list.size() < 3) return SVI_SmartPolyline::BuildSamples(density);
  CubicSpline2D spline;
  for (std::size_t i = 0; i < list.size(); ++i) spline.AddPoint(static_cast<double>(i), list[i]->value.x, list[i]->value.y);
  spline.Build();
  const int steps = density < 1 ? 1 : density;
  const std::size_t m = list.size() * static_cast<std::size_t>(steps);
  CurveSamples out(m + 1);
  float total = 0.0f;
  for (std::size_t i = 0; i <= m; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(m);
    out[i].position = spline.PointAtFraction(u);
    if (i > 0) {
      const D3DXVECTOR3 d = out[i].position - out[i - 1].position;
      const float len = D3DXVec3Length(&d);
      total += len;
      out[i - 1].length = len;
      out[i - 1].cumulative = total;
    }
  }
  return out;
}

SVI_SmartOffsetPolyline::SVI_SmartOffsetPolyline() { maker = DS_SafePtr<SVI_CurveOffsetMaker>(new SVI_OnionOffseter()); }

CurveSamples SVI_SmartOffsetPolyline::BuildSamples(int) {
  HandControlPoints();
  return samples;
}

void SVI_SmartOffsetPolyline::ForEachSegment(const SegmentFunction& function) const {
  const auto& list = points.value;
  for (std::size_t k = 1; k < list.size(); ++k) function(list[k - 1]->value, list[k]->value);
}

SVI_SmartPolyLoop::SVI_SmartPolyLoop() { maker = DS_SafePtr<SVI_CurveOffsetMaker>(new SVI_LoopZerroLine()); }

CurveSamples SVI_SmartPolyLoop::BuildSamples(int) {
  HandControlPoints();
  return samples;
}

SVI_SmartOffsetBSpline::SVI_SmartOffsetBSpline() { maker = DS_SafePtr<SVI_CurveOffsetMaker>(new SVI_OnionOffseter()); }

CurveSamples SVI_SmartOffsetBSpline::BuildSamples(int density) {
  const CurveSamples bezier = BezierPoints(density);
  if (maker) {
    maker->SetSourcePoints(static_cast<unsigned int>(bezier.size()),
                           [&bezier](unsigned int i) -> const D3DXVECTOR3& { return bezier[i].position; });
  }
  return samples;
}

bool LineIntersect2D(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& d,
                     D3DXVECTOR3* out) {
  const double dx1 = static_cast<double>(a.x) - b.x, dy1 = static_cast<double>(a.y) - b.y;
  const double dx2 = static_cast<double>(c.x) - d.x, dy2 = static_cast<double>(c.y) - d.y;
  const double det = dx1 * dy2 - dy1 * dx2;
  if (!(std::fabs(det) >= 1e-7)) return false;
  const double c1 = static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
  const double c2 = static_cast<double>(c.x) * d.y - static_cast<double>(c.y) * d.x;
  if (out) {
    out->x = static_cast<float>((c1 * dx2 - dx1 * c2) / det);
    out->y = static_cast<float>((c1 * dy2 - dy1 * c2) / det);
    out->z = 0.0f;
  }
  return true;
}
