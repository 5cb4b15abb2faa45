// The curve interface shared by paths, smart curves and stripes: control points, sampling and queries
// over the samples.
#pragma once

#include <functional>

#include "geometry/curve_samples.h"
#include "object_model/params/media_param.h"

class DX_SmartPnt;
class SVI_CurveOffsetMaker;

using SegmentFunction = std::function<void(const D3DXVECTOR3& start, const D3DXVECTOR3& end)>;
using SpanFunction = std::function<void(float startLength, float endLength)>;

class SVI_Curve : public MediaParam {
 public:
  SVI_Curve() = default;
  SVI_Curve(const SVI_Curve& other) : MediaParam(other), samples(other.samples), density(other.density) {}
  ~SVI_Curve() override = default;

  virtual std::size_t ControlPointCount() const = 0;
  virtual void RemoveControlPoint(int index, MediaControl* source) = 0;
  virtual DX_SmartPnt* GetControlPoint(int index) = 0;
  virtual DX_SmartPnt* AddControlPoint(const DX_SmartPnt& point, MediaControl* source) = 0;
  virtual DX_SmartPnt* InsertControlPoint(int index, const DX_SmartPnt& point, MediaControl* source) = 0;

  virtual bool ProjectPoint(const D3DXVECTOR3& point, D3DXVECTOR3* nearest, D3DXVECTOR3* direction) const;
  virtual float Length() const;
  virtual bool PointAtLength(float s, float offset, D3DXVECTOR3* position, D3DXVECTOR3* chord) const;
  virtual bool DirectionAtLength(float s, D3DXVECTOR3* direction) const;
  // samples = BuildSamples(density).
  virtual void Rebuild();
  virtual CurveSamples BuildSamples(int density);
  virtual void ForEachSegment(const SegmentFunction& function) const;
  virtual void ForEachSpan(const SpanFunction& function) const;
  // The stripe curves hand out their maker; the caller does not own it.
  virtual SVI_CurveOffsetMaker* GetOffsetMaker() { return nullptr; }
  virtual const SVI_CurveOffsetMaker* GetOffsetMaker() const { return nullptr; }

  CurveSamples samples;
  std::int32_t density = 20;
};
