// Value graphs (polylines through stored points) and gradients (a value running from a start to an end
// along a line or outwards from a centre), with the gradient parameter.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "object_model/params/collection_params.h"
#include "object_model/params/scaled_params.h"
#include "object_model/params/vgraph.h"
#include "platform/d3dx9/d3dx9math.h"

class SVI_VGraph_Line : public SVI_VGraph {
 public:
  using Point = std::pair<float, float>;

  bool Write(DS_IOF_Archive& ar) const override;
  const char* ClassName() const override { return "SVI_VGraph_Line"; }
  float MaxValue() const override;
  // Linear between the points; before the first point the first segment is extrapolated, beyond the
  // last point the value is 0.
  float ValueAt(float x, int* hint) const override;
  bool GetPoint(int index, float& x, float& y) const override;
  virtual void SetPoints(const std::vector<Point>& list) { points = list; }

  // The point list (replacing the current one), then the base block.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  std::vector<Point> points;

 protected:
  void WritePoints(DS_IOF_Archive& ar) const;
  void ReadPoints(DS_IOF_Archive& ar);
};

class SVI_VGraph_StraightLine : public SVI_VGraph_Line {
 public:
  SVI_VGraph_StraightLine() { points = {{0.0f, 1.0f}, {1.0f, 0.0f}}; }
  bool Write(DS_IOF_Archive& ar) const override;
  const char* ClassName() const override { return "SVI_VGraph_StraightLine"; }
  // Its block holds the points itself, followed by the base block.
  void Read(DS_IOF_Archive& ar, std::uint32_t version) { SVI_VGraph_Line::Read(ar, version); }
};

// The author's shape floats are kept with the graph and take no part in its values.
class SVI_VGraph_GradientLine : public SVI_VGraph_Line {
 public:
  bool Write(DS_IOF_Archive& ar) const override;
  const char* ClassName() const override { return "SVI_VGraph_GradientLine"; }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  float shape[4] = {0.0f, 1.0f, 1.0f, 0.0f};
};

class SVI_VGraph_QBezier : public SVI_VGraph_Line {
 public:
  bool Write(DS_IOF_Archive& ar) const override;
  const char* ClassName() const override { return "SVI_VGraph_QBezier"; }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  float shape[6] = {};
};

class SVI_VGradient_Linear;
class SVI_VGradient_Circular;

class GradientVisitor {
 public:
  virtual ~GradientVisitor() = default;
  virtual void VisitCircular(SVI_VGradient_Circular& gradient) = 0;
  virtual void VisitLinear(SVI_VGradient_Linear& gradient) = 0;
};

class SVI_VGradient : public DS_IOF_Item {
 public:
  virtual float ValueAt(const D3DXVECTOR3& point) const = 0;
  virtual void Accept(GradientVisitor& visitor) = 0;
  // The base block stores no fields.
  void Read(DS_IOF_Archive&, std::uint32_t) {}
};

class SVI_VGradient_Linear : public SVI_VGradient {
 public:
  SVI_VGradient_Linear();
  bool Write(DS_IOF_Archive& ar) const override;
  float ValueAt(const D3DXVECTOR3& point) const override;
  void Accept(GradientVisitor& visitor) override { visitor.VisitLinear(*this); }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<D3DXVECTOR3> start;
  MediaParamT<D3DXVECTOR3> end;
  UINTSclaleTo<float> startValue{0.01f, 0.0f, 100};
  UINTSclaleTo<float> endValue{0.01f, 0.0f, 0};

 protected:
  // (P - A).(B - A) / |B - A|^2, or nothing when A and B coincide.
  bool Fraction(const D3DXVECTOR3& point, float& t) const;
};

class SVI_VGradient_Circular : public SVI_VGradient_Linear {
 public:
  bool Write(DS_IOF_Archive& ar) const override;
  float ValueAt(const D3DXVECTOR3& point) const override;
  void Accept(GradientVisitor& visitor) override { visitor.VisitCircular(*this); }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

// A gradient parameter; starts with a new "SVI_VGradient_Linear" (an empty cell when that class has no
// reader). Copies share the gradient.
class SVI_CustomGradient : public MediaObjectParam<SVI_VGradient> {
 public:
  SVI_CustomGradient();
  SVI_CustomGradient(const SVI_CustomGradient& other) = default;

  // 0 without a gradient.
  float ValueAt(const D3DXVECTOR3& point) const {
    const SVI_VGradient* gradient = object();
    return gradient ? gradient->ValueAt(point) : 0.0f;
  }
};

// A graph by class name with its defaults; null for a name without a reader.
std::unique_ptr<SVI_VGraph> CreateGraphByName(const char* className);
