// Smart curves: editable control-point curves (polylines, cubic splines, Bezier splines, closed loops)
// behind the node-defined 2D figures. The stripe variants own an offset maker that answers their length
// and position queries.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <type_traits>

#include "geometry/control_points.h"
#include "geometry/curve.h"
#include "geometry/offset_maker.h"
#include "geometry/paths.h"
#include "object_model/params/collection_params.h"

template <class P>
class SVI_SmartCurve : public SVI_Curve {
 public:
  SVI_SmartCurve() = default;
  // Shares the source's point cells; samples, density and selection are copied.
  SVI_SmartCurve(const SVI_SmartCurve& other) : SVI_Curve(other), points(other.points) {}

  std::size_t ControlPointCount() const override { return points.value.size(); }
  void RemoveControlPoint(int index, MediaControl* source) override {
    auto& list = points.value;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
    list.erase(list.begin() + index);
    points.NotifyControls(source);
    NotifyControls(source);
  }
  P* GetControlPoint(int index) override {
    if (index < 0 || static_cast<std::size_t>(index) >= points.value.size())
      throw std::out_of_range("invalid vector subscript");
    return points.value[index].get();
  }
  DX_SmartPnt* AddControlPoint(const DX_SmartPnt& point, MediaControl* source) override {
    return Insert(static_cast<int>(points.value.size()), point, source, false);
  }
  DX_SmartPnt* InsertControlPoint(int index, const DX_SmartPnt& point, MediaControl* source) override {
    return Insert(index, point, source, false);
  }

  SVI_SmartVectorPtr<P> points;

 protected:
  // A new point at the given position (its handles are not copied) before `index`; with `autoHandles`
  // the handles follow the last point as a spline path's do. Selects it, then tells the point list's
  // listeners and the curve's.
  P* Insert(int index, const DX_SmartPnt& point, MediaControl* source, bool autoHandles) {
    auto& list = points.value;
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    P* added = new P(point.value.x, point.value.y);
    added->value = point.value;
    added->undo.OnParamChanged(nullptr);
    if (autoHandles) AutoHandles(list.empty() ? nullptr : list.back().get(), *added);
    list.insert(list.begin() + index, DS_SafePtr<P>(added));
    if (points.selected.value != index) points.selected.Set(index);
    points.NotifyControls(source);
    NotifyControls(source);
    return added;
  }
  D3DXVECTOR3 Position(std::size_t i) const { return points.value[i]->value; }
};

class SVI_SmartPolyline : public SVI_SmartCurve<SVI_CornerBSplinePnt> {
 public:
  DX_SmartPnt* AddControlPoint(const DX_SmartPnt& point, MediaControl* source) override;
  // One sample per point; inner tangents bisect the neighbouring segments.
  CurveSamples BuildSamples(int density) override;
};

class SVI_SmartCubicSpline : public SVI_SmartPolyline {
 public:
  // The cubic spline through 3 or more points, count x density segments.
  CurveSamples BuildSamples(int density) override;
};

class SVI_SmartBSpline : public SVI_SmartCurve<DX_BSplinePnt> {};

// A curve with an offset maker, shared by copies.
template <class Base>
class SVI_Stripe : public Base {
 public:
  SVI_Stripe() = default;
  SVI_Stripe(const SVI_Stripe& other) = default;

  SVI_CurveOffsetMaker* GetOffsetMaker() override { return maker.get(); }
  const SVI_CurveOffsetMaker* GetOffsetMaker() const override { return maker.get(); }

  DX_SmartPnt* AddControlPoint(const DX_SmartPnt& point, MediaControl* source) override {
    if constexpr (std::is_same_v<Base, SVI_SmartBSpline>)
      return this->Insert(static_cast<int>(this->points.value.size()), point, source, true);
    else
      return Base::AddControlPoint(point, source);
  }
  CurveSamples BuildSamples(int density) override {
    if constexpr (std::is_same_v<Base, SVI_SmartBSpline>)
      return BezierPoints(density);
    else
      return Base::BuildSamples(density);
  }

  DS_SafePtr<SVI_CurveOffsetMaker> maker;

 protected:
  // Bezier samples of the points in forward order.
  CurveSamples BezierPoints(int steps) const {
    const auto& list = this->points.value;
    return BezierSamples(
        list.size(), [&list](std::size_t i) -> const DX_BSplinePnt& { return *list[i]; }, steps, false, nullptr);
  }
  // The maker's length and its tracer's positions.
  float MakerLength() const { return maker ? maker->Length() : 0.0f; }
  bool MakerPointAtLength(float s, float offset, D3DXVECTOR3* position, D3DXVECTOR3* second) const;
  // Consecutive points of the maker's base line.
  void MakerSegments(const SegmentFunction& function) const;
  void HandControlPoints() {
    if (!maker) return;
    const auto& list = this->points.value;
    maker->SetSourcePoints(static_cast<unsigned int>(list.size()),
                           [&list](unsigned int i) -> const D3DXVECTOR3& { return list[i]->value; });
  }
};

class SVI_SmartOffsetPolyline : public SVI_Stripe<SVI_SmartPolyline> {
 public:
  SVI_SmartOffsetPolyline();
  SVI_SmartOffsetPolyline(const SVI_SmartOffsetPolyline& other) = default;

  float Length() const override { return MakerLength(); }
  bool PointAtLength(float s, float offset, D3DXVECTOR3* position, D3DXVECTOR3* second) const override {
    return MakerPointAtLength(s, offset, position, second);
  }
  void Rebuild() override { BuildSamples(0); }
  CurveSamples BuildSamples(int density) override;
  void ForEachSegment(const SegmentFunction& function) const override;
};

class SVI_SmartPolyLoop : public SVI_Stripe<SVI_SmartPolyline> {
 public:
  SVI_SmartPolyLoop();
  SVI_SmartPolyLoop(const SVI_SmartPolyLoop& other) = default;

  float Length() const override { return MakerLength(); }
  bool PointAtLength(float s, float offset, D3DXVECTOR3* position, D3DXVECTOR3* second) const override {
    return MakerPointAtLength(s, offset, position, second);
  }
  bool DirectionAtLength(float, D3DXVECTOR3*) const override { return false; }
  CurveSamples BuildSamples(int density) override;
  void ForEachSegment(const SegmentFunction& function) const override { MakerSegments(function); }
};

class SVI_SmartOffsetBSpline : public SVI_Stripe<SVI_SmartBSpline> {
 public:
  SVI_SmartOffsetBSpline();
  SVI_SmartOffsetBSpline(const SVI_SmartOffsetBSpline& other) = default;

  float Length() const override { return MakerLength(); }
  bool PointAtLength(float s, float offset, D3DXVECTOR3* position, D3DXVECTOR3* second) const override {
    return MakerPointAtLength(s, offset, position, second);
  }
  void Rebuild() override { BuildSamples(100); }
  CurveSamples BuildSamples(int density) override;
  void ForEachSegment(const SegmentFunction& function) const override { MakerSegments(function); }
};

// The intersection of the infinite lines AB and CD in the plane, in double precision; false when they
// are parallel.
bool LineIntersect2D(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& d,
                     D3DXVECTOR3* out);

template <class Base>
bool SVI_Stripe<Base>::MakerPointAtLength(float s, float offset, D3DXVECTOR3* position, D3DXVECTOR3* second) const {
  if (!maker) return false;
  DS_SafePtr<SVI_StripeTracer> tracer = maker->MakeTracer();
  if (!tracer) return false;
  return tracer->PointAtOffset(s, offset, position, second);
}

template <class Base>
void SVI_Stripe<Base>::MakerSegments(const SegmentFunction& function) const {
  if (!maker) return;
  DS_SafePtr<SVI_StripeTracer> tracer = maker->MakeTracer();
  if (!tracer) return;
  unsigned int state = 0;
  D3DXVECTOR3 a, b;
  if (!tracer->Next(state, &a)) return;
  while (tracer->Next(state, &b)) {
    function(a, b);
    a = b;
  }
}
