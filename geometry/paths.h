// Control-point paths: the ping-pong walker over a control polyline, the point-class paths and the
// Bezier spline path with its samples.
#pragma once

#include <vector>

#include "geometry/control_points.h"
#include "geometry/curve.h"

class SVI_PathCtrlPoints : public SVI_Curve {
 public:
  SVI_PathCtrlPoints() = default;
  SVI_PathCtrlPoints(const SVI_PathCtrlPoints& other);

  // Makes the control polyline: the spline through the points when smoothed (3 or more), else the points.
  void Rebuild() override;
  void ForEachSegment(const SegmentFunction& function) const override;
  // Walks the polyline back and forth by the distance the caller added to walkedDistance.
  void StepPingPong(D3DXVECTOR3* position);

  MediaParamT<int> smooth{0};
  float walkedDistance = 0.0f;
  std::int32_t currentIndex = 0;
  bool forward = true;
  D3DXVECTOR3 walkerDirection;
  std::vector<D3DXVECTOR3> polyline;

 protected:
  virtual D3DXVECTOR3 ControlPosition(std::size_t index) const = 0;
};

template <class P>
class SmartPath : public SVI_PathCtrlPoints {
 public:
  SmartPath() = default;
  // Shares the point objects of the copied path.
  SmartPath(const SmartPath& other) : SVI_PathCtrlPoints(other), points(other.points) {}

  std::size_t ControlPointCount() const override { return points.size(); }
  void RemoveControlPoint(int index, MediaControl* source) override {
    if (index < 0 || static_cast<std::size_t>(index) >= points.size()) return;
    points.erase(points.begin() + index);
    NotifyControls(source);
  }
  P* GetControlPoint(int index) override {
    if (index < 0 || static_cast<std::size_t>(index) >= points.size()) return nullptr;
    return points[index].get();
  }
  DX_SmartPnt* AddControlPoint(const DX_SmartPnt& point, MediaControl* source) override {
    P* added = new P();
    added->value = point.value;
    points.emplace_back(added);
    NotifyControls(source);
    return added;
  }
  // Paths of this kind have no insertion.
  DX_SmartPnt* InsertControlPoint(int, const DX_SmartPnt&, MediaControl*) override { throw 0; }

  std::vector<DS_SafePtr<P>> points;

 protected:
  D3DXVECTOR3 ControlPosition(std::size_t index) const override { return points[index]->value; }
};

// Reads an int32 count, then that many points of three floats (x, y, z), each into a new shared point; the
// vector is cleared first and the count is bounded by the archive.
void ReadSmartPntList(DS_IOF_Archive& archive, std::vector<DS_SafePtr<DX_SmartPnt>>& points);
// Writes what ReadSmartPntList reads.
void WriteSmartPntList(DS_IOF_Archive& archive, const std::vector<DS_SafePtr<DX_SmartPnt>>& points);

// The slide camera's path.
class CameraPath : public SmartPath<DX_CamPathPnt> {};

class SplinePath : public SmartPath<DX_BSplinePnt> {
 public:
  SplinePath() = default;
  SplinePath(const SplinePath& other) = default;

  CurveSamples BuildSamples(int steps) override { return BuildSamples(steps, false); }
  // Bezier samples through the points, in reverse order when asked; writes totalLength.
  CurveSamples BuildSamples(int steps, bool reverse);
  void Rebuild() override;
  void ForEachSegment(const SegmentFunction& function) const override { SVI_Curve::ForEachSegment(function); }
  DX_SmartPnt* AddControlPoint(const DX_SmartPnt& point, MediaControl* source) override;
  // Inserts nothing and answers the last point.
  DX_SmartPnt* InsertControlPoint(int index, const DX_SmartPnt& point, MediaControl* source) override;

  float totalLength = 0.0f;
  std::int32_t samplesPerSegment = 20;
};

// Sets a handle unless it already holds the value; the handle notifies its listeners.
void SetHandle(MediaParamT<D3DXVECTOR3>& handle, const D3DXVECTOR3& value);
// Automatic handles for a point appended after `last` (null when the path is empty): the new point's
// incoming handle is -0.33 of the step, the last point's outgoing handle mirrors its incoming one, or
// becomes 0.33 of the step when that mirror is zero.
void AutoHandles(DX_BSplinePnt* last, DX_BSplinePnt& added);
// Turns positions and derivatives into samples; returns the total length.
float MakeSamples(const std::vector<D3DXVECTOR3>& positions, const std::vector<D3DXVECTOR3>& derivatives,
                  CurveSamples& out);
// Bezier samples through B-spline points (forward or reversed) with `steps` per segment.
CurveSamples BezierSamples(std::size_t count, const std::function<const DX_BSplinePnt&(std::size_t)>& point, int steps,
                           bool reverse, float* total);

// Reads an int32 count, then that many B-spline point blocks, each into a new cell; the vector is
// cleared first.
void ReadBSplinePntVector(DS_IOF_Archive& archive, std::vector<DS_SafePtr<DX_BSplinePnt>>& points);
// Writes what ReadBSplinePntVector reads: the count, then each point (version 1, position, handles).
void WriteBSplinePntVector(DS_IOF_Archive& archive, const std::vector<DS_SafePtr<DX_BSplinePnt>>& points);
