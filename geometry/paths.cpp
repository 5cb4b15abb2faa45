#include "geometry/paths.h"

#include <cmath>

#include "geometry/cubic_spline.h"
#include "object_model/archive/archive.h"

SVI_PathCtrlPoints::SVI_PathCtrlPoints(const SVI_PathCtrlPoints& other)
    : SVI_Curve(other),
      smooth(other.smooth.value),
      walkedDistance(other.walkedDistance),
      currentIndex(other.currentIndex),
      forward(other.forward),
      walkerDirection(other.walkerDirection),
      polyline(other.polyline) {}

void SVI_PathCtrlPoints::Rebuild() {
  polyline.clear();
  const std::size_t n = ControlPointCount();
  if (smooth.value != 0 && n >= 3) {
    CubicSpline2D spline;
    for (std::size_t i = 0; i < n; ++i) {
      const D3DXVECTOR3 p = ControlPosition(i);
      spline.AddPoint(static_cast<double>(i), p.x, p.y);
    }
    spline.Build();
    spline.SampleRange(polyline);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) polyline.push_back(ControlPosition(i));
}

void SVI_PathCtrlPoints::ForEachSegment(const SegmentFunction& function) const {
  for (std::size_t i = 1; i < polyline.size(); ++i) function(polyline[i - 1], polyline[i]);
}

void SVI_PathCtrlPoints::StepPingPong(D3DXVECTOR3* position) {
  const int size = static_cast<int>(polyline.size());
  if (size == 0) return;  // nothing to walk on: no movement
  if (currentIndex < 0 || currentIndex >= size) {
    walkedDistance = 0.0f;
    currentIndex = 0;
    forward = true;
    walkerDirection = D3DXVECTOR3(0, 0, 0);
  }
  if (size == 1) {
    if (position) *position = polyline[0];
    walkedDistance = 0.0f;
    return;
  }
  // A path whose points coincide has nothing to walk, and a distance of many round trips is the same
  // as its remainder: both would otherwise keep this loop turning.
  float total = 0.0f;
  for (int i = 1; i < size; ++i) {
    const D3DXVECTOR3 d = polyline[i] - polyline[i - 1];
    total += D3DXVec3Length(&d);
  }
  if (!(walkedDistance == walkedDistance)) walkedDistance = 0.0f;
  if (!(total > 0.0f)) {
    if (position) *position = polyline[currentIndex];
    walkedDistance = 0.0f;
    return;
  }
  if (walkedDistance > 2.0f * total) walkedDistance = std::fmod(walkedDistance, 2.0f * total);
  while (true) {
    if (currentIndex >= size) {
      walkedDistance = 0.0f;
      currentIndex = 0;
      forward = true;
      walkerDirection = D3DXVECTOR3(0, 0, 0);
    }
    // A walker left at an end by a polyline that has since shrunk turns back instead of stepping off it.
    if (forward && currentIndex == size - 1) forward = false;
    if (!forward && currentIndex == 0) forward = true;
    const int next = forward ? currentIndex + 1 : currentIndex - 1;
    const D3DXVECTOR3& a = polyline[currentIndex];
    const D3DXVECTOR3& b = polyline[next];
    const D3DXVECTOR3 d = b - a;
    D3DXVec3Normalize(&walkerDirection, &d);
    const float len = D3DXVec3Length(&d);
    if (len > walkedDistance) {
      if (position) *position = a + walkerDirection * walkedDistance;
      return;
    }
    currentIndex = next;
    if (next == 0 || next == size - 1) forward = !forward;
    walkedDistance -= len;
  }
}

void ReadSmartPntList(DS_IOF_Archive& ar, std::vector<DS_SafePtr<DX_SmartPnt>>& points) {
  points.clear();
  const std::uint32_t count = ar.ReadCount(3 * sizeof(float));
  points.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    D3DXVECTOR3 v;
    ar.ReadFloat(v.x);
    ar.ReadFloat(v.y);
    ar.ReadFloat(v.z);
    points.emplace_back(new DX_SmartPnt(v));
  }
}

void WriteSmartPntList(DS_IOF_Archive& ar, const std::vector<DS_SafePtr<DX_SmartPnt>>& points) {
  ar.WriteInt32(static_cast<std::int32_t>(points.size()));
  for (const auto& point : points) {
    const D3DXVECTOR3 v = point ? point->value : D3DXVECTOR3(0, 0, 0);
    ar.WriteFloat(v.x);
    ar.WriteFloat(v.y);
    ar.WriteFloat(v.z);
  }
}

void SetHandle(MediaParamT<D3DXVECTOR3>& handle, const D3DXVECTOR3& value) { handle.Set(value); }

void AutoHandles(DX_BSplinePnt* last, DX_BSplinePnt& added) {
  if (!last) return;
  const D3DXVECTOR3 d = added.value - last->value;
  added.incoming.value = d * -0.33f;
  added.incoming.undo.OnParamChanged(nullptr);
  SetHandle(last->outgoing, -last->incoming.value);
  if (last->outgoing.value == D3DXVECTOR3(0, 0, 0)) SetHandle(last->outgoing, -added.incoming.value);
}

float MakeSamples(const std::vector<D3DXVECTOR3>& positions, const std::vector<D3DXVECTOR3>& derivatives,
                  CurveSamples& out) {
  float total = 0.0f;
  out.resize(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    out[i].position = positions[i];
    D3DXVec3Normalize(&out[i].tangent, &derivatives[i]);
    if (i > 0) {
      const D3DXVECTOR3 step = positions[i] - positions[i - 1];
      const float d = D3DXVec3Length(&step);
      out[i - 1].length = d;
      total += d;
      out[i - 1].cumulative = total;
    }
  }
  return total;
}

CurveSamples BezierSamples(std::size_t count, const std::function<const DX_BSplinePnt&(std::size_t)>& point, int steps,
                           bool reverse, float* total) {
  CurveSamples out;
  if (total) *total = 0.0f;
  if (count == 0) return out;
  if (count == 1) {
    CurveSample s;
    s.position = point(0).value;
    s.tangent = D3DXVECTOR3(1, 0, 0);
    out.push_back(s);
    return out;
  }
  std::vector<D3DXVECTOR3> positions, derivatives;
  if (!reverse) {
    for (std::size_t k = 1; k < count; ++k) {
      const DX_BSplinePnt& a = point(k - 1);
      const DX_BSplinePnt& b = point(k);
      BezierTessellate(a.value, a.value + a.outgoing.value, b.value + b.incoming.value, b.value, steps, positions,
                       derivatives);
    }
  } else {
    for (std::size_t k = count - 1; k >= 1; --k) {
      const DX_BSplinePnt& a = point(k);
      const DX_BSplinePnt& b = point(k - 1);
      BezierTessellate(a.value, a.value + a.incoming.value, b.value + b.outgoing.value, b.value, steps, positions,
                       derivatives);
    }
  }
  const float length = MakeSamples(positions, derivatives, out);
  if (total) *total = length;
  return out;
}

CurveSamples SplinePath::BuildSamples(int steps, bool reverse) {
  return BezierSamples(
      points.size(), [this](std::size_t i) -> const DX_BSplinePnt& { return *points[i]; }, steps, reverse,
      &totalLength);
}

void SplinePath::Rebuild() { samples = BuildSamples(samplesPerSegment, false); }

DX_SmartPnt* SplinePath::AddControlPoint(const DX_SmartPnt& point, MediaControl* source) {
  auto* added = new DX_BSplinePnt(point.value.x, point.value.y);
  added->value = point.value;
  added->undo.OnParamChanged(nullptr);
  AutoHandles(points.empty() ? nullptr : points.back().get(), *added);
  points.emplace_back(added);
  NotifyControls(source);
  return added;
}

DX_SmartPnt* SplinePath::InsertControlPoint(int, const DX_SmartPnt&, MediaControl*) {
  return points.empty() ? nullptr : points.back().get();
}
