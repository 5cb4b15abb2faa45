// Flat figures (the SVI_VGeom2D family): one interface for points at (u, v), random points, directions,
// normals, lengths and extents; the figures defined by a curve of control nodes and the parametric
// figures (rectangle, ring sector, spiral, sphere) given by a centre and a few numbers.
#pragma once

#include <cstdint>
#include <memory>

#include "geometry/smart_curves.h"
#include "object_model/archive/registry.h"
#include "object_model/params/geometric_params.h"
#include "object_model/params/listeners.h"

class SVI_PtclSys_Node;
class SVI_VGeom2D;
class SVI_VGeom2D_Text;
class SVI_VGeom2D_Freeform;
class SVI_VGeom2D_Spiral;
class SVI_VGeom2D_Sphere;
class SVI_VGeom2D_Sector;
class SVI_VGeom2D_Rect;
class SVI_VGeom2D_Stripe;
class SVI_VGeom2D_CubicSpline;
class SVI_VGeom2D_Loop;
class SVI_VGeom2D_Polyline;
class SVI_VGeom2D_BSpline;

// One operation per figure class; the line segment visits as a polyline.
class FigureVisitor {
 public:
  virtual ~FigureVisitor() = default;
  virtual bool VisitText(SVI_VGeom2D_Text&) { return false; }
  virtual bool VisitFreeform(SVI_VGeom2D_Freeform&) { return false; }
  virtual bool VisitSpiral(SVI_VGeom2D_Spiral&) { return false; }
  virtual bool VisitSphere(SVI_VGeom2D_Sphere&) { return false; }
  virtual bool VisitSector(SVI_VGeom2D_Sector&) { return false; }
  virtual bool VisitRect(SVI_VGeom2D_Rect&) { return false; }
  virtual bool VisitStripe(SVI_VGeom2D_Stripe&) { return false; }
  virtual bool VisitCubicSpline(SVI_VGeom2D_CubicSpline&) { return false; }
  virtual bool VisitLoop(SVI_VGeom2D_Loop&) { return false; }
  virtual bool VisitPolyline(SVI_VGeom2D_Polyline&) { return false; }
  virtual bool VisitBSpline(SVI_VGeom2D_BSpline&) { return false; }
};

// The holder a node graph hands to a figure so that it learns of changes: its own listener list and the
// member function to call.
using FigureCallbackHolder = OwnedControlList<SVI_PtclSys_Node>;
using FigureCallback = void (SVI_PtclSys_Node::*)();

// Registers a listener on `param` that calls `callback` of the holder's owner on every change.
inline void FigureChangeCallback(FigureCallbackHolder& holder, FigureCallback callback, MediaParam& param) {
  holder.AddCallback(callback, param);
}

// u and v run from 0 to 1; uv holds (u, v, unused).
class SVI_VGeom2D : public DS_IOF_Item {
 public:
  virtual const char* GetClassName() const = 0;
  virtual SVI_VGeom2D* Clone() const = 0;
  virtual bool InitFromCorners(const D3DXVECTOR3&, const D3DXVECTOR3&) { return false; }
  virtual bool GetBounds(D3DXVECTOR3*, D3DXVECTOR3*) const { return false; }
  // Draws u, then v, and answers the point there (without a direction).
  virtual bool RandomPoint(D3DXVECTOR3* point, D3DXVECTOR3* uv) const;
  virtual bool PointAt(const D3DXVECTOR3* uv, D3DXVECTOR3* point, D3DXVECTOR3* direction) const = 0;
  virtual bool PointAtUV(float u, float v, D3DXVECTOR3* point, D3DXVECTOR3* direction) const;
  virtual bool Contains(const D3DXVECTOR3&) const { return false; }
  virtual bool RayExit(const D3DXVECTOR3&, const D3DXVECTOR3&, D3DXVECTOR3*) const { return false; }
  // A random unit direction in the plane.
  virtual D3DXVECTOR3* RandomDirection(D3DXVECTOR3* out) const;
  virtual D3DXVECTOR3* Centre(D3DXVECTOR3* out) const = 0;
  virtual D3DXVECTOR3* OutwardNormal(D3DXVECTOR3* out, const D3DXVECTOR3&) const;
  virtual bool SupportsMapping() const { return true; }
  // The tangent there and the normal (-t.y, t.x, 0); false when there is no tangent.
  virtual bool Normal(const D3DXVECTOR3& point, const D3DXVECTOR3& uv, D3DXVECTOR3* tangent, D3DXVECTOR3* normal) const;
  virtual bool Tangent(const D3DXVECTOR3&, const D3DXVECTOR3&, D3DXVECTOR3*) const { return false; }
  virtual bool IsClosed() const { return false; }
  virtual bool QueryFlag() const { return false; }
  virtual float ExtentAcross(float) const { return 0.0f; }
  virtual float ExtentAlong(float) const { return 0.0f; }
  virtual bool Accept(FigureVisitor&) { return false; }
  virtual void AttachChangeCallback(FigureCallbackHolder&, FigureCallback) {}
};

// A figure by its class name with its defaults; null for a name without a reader.
std::unique_ptr<SVI_VGeom2D> CreateVGeom2DByName(const char* className);

class SVI_VGeom2D_Curve : public SVI_VGeom2D {
 public:
  bool PointAt(const D3DXVECTOR3* uv, D3DXVECTOR3* point, D3DXVECTOR3* direction) const override;
  D3DXVECTOR3* Centre(D3DXVECTOR3* out) const override;
  D3DXVECTOR3* OutwardNormal(D3DXVECTOR3* out, const D3DXVECTOR3& point) const override;
  bool Tangent(const D3DXVECTOR3& point, const D3DXVECTOR3& uv, D3DXVECTOR3* out) const override;

  // A figure of the named class holding this figure's nodes; empty unless that class is curve-defined.
  virtual DS_SafePtr<SVI_VGeom2D_Curve> ConvertTo(const char* className) const;
  virtual float Length() const { return curve->Length(); }
  virtual bool PointAtLength(float s, float offset, D3DXVECTOR3* point, D3DXVECTOR3* direction) const {
    return curve->PointAtLength(s, offset, point, direction);
  }

  // Always the figure's own embedded curve.
  SVI_Curve* curve = nullptr;
};

// Figures whose curve is a smart curve of control nodes.
class SVI_VGeom2D_NodeDefined : public SVI_VGeom2D_Curve {
 public:
  // None when i is past the nodes.
  virtual DX_BSplinePnt* GetNode(int i) const = 0;
  // Appends a copy of the node (none is ignored); the curve is not rebuilt.
  virtual void AddNode(const DX_BSplinePnt* node) = 0;
};

// Reads the base levels of a node-defined figure: the curve level (an ignored word below version 2)
// and the root level.
void ReadCurveBaseLevels(DS_IOF_Archive& ar);

// A node-defined figure over the smart curve C with nodes of class N.
template <class C, class N>
class SVI_VGeom2D_NodeCurve : public SVI_VGeom2D_NodeDefined {
 public:
  SVI_VGeom2D_NodeCurve() { curve = &nodes; }
  SVI_VGeom2D_NodeCurve(const SVI_VGeom2D_NodeCurve& other) : SVI_VGeom2D_NodeDefined(other), nodes(other.nodes) {
    curve = &nodes;
  }
  SVI_VGeom2D_NodeCurve& operator=(const SVI_VGeom2D_NodeCurve&) = delete;

  N* GetNode(int i) const override {
    const auto& list = nodes.points.value;
    if (i < 0 || static_cast<std::size_t>(i) >= list.size()) return nullptr;
    return list[i].get();
  }
  void AddNode(const DX_BSplinePnt* node) override {
    if (!node) return;
    N* copy;
    if constexpr (std::is_same_v<N, DX_BSplinePnt>)
      copy = new N(*node);
    else
      copy = new N(static_cast<const DX_SmartPnt&>(*node));
    nodes.points.Append(DS_SafePtr<N>(copy), nodes.points.selected);
  }
  bool GetBounds(D3DXVECTOR3* min, D3DXVECTOR3* max) const override;

  C nodes;

 protected:
  void AppendNode(N* node) { nodes.points.Append(DS_SafePtr<N>(node), nodes.points.selected); }
  // The node list of a stored polyline-like figure: count, then blocks in the B-spline point layout
  // whose positions are taken (with notification) and whose handles are stored; the curve is rebuilt.
  void ReadCornerPntVector(DS_IOF_Archive& ar);
  void WriteNodes(DS_IOF_Archive& ar, const char16_t* className) const;
};

class SVI_VGeom2D_Polyline : public SVI_VGeom2D_NodeCurve<SVI_SmartOffsetPolyline, SVI_CornerBSplinePnt> {
 public:
  const char* GetClassName() const override { return "SVI_VGeom2D_Polyline"; }
  SVI_VGeom2D* Clone() const override { return new SVI_VGeom2D_Polyline(*this); }
  bool Write(DS_IOF_Archive& ar) const override;
  bool InitFromCorners(const D3DXVECTOR3& a, const D3DXVECTOR3& b) override;
  bool Accept(FigureVisitor& visitor) override { return visitor.VisitPolyline(*this); }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

class SVI_VGeom2D_LineSegment : public SVI_VGeom2D_Polyline {
 public:
  const char* GetClassName() const override { return "SVI_VGeom2D_LineSegment"; }
  SVI_VGeom2D* Clone() const override { return new SVI_VGeom2D_LineSegment(*this); }
  bool Write(DS_IOF_Archive& ar) const override;
  void AddNode(const DX_BSplinePnt*) override {}
  // The polyline level's header comes first.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

class SVI_VGeom2D_Loop : public SVI_VGeom2D_NodeCurve<SVI_SmartPolyLoop, SVI_CornerBSplinePnt> {
 public:
  const char* GetClassName() const override { return "SVI_VGeom2D_Loop"; }
  SVI_VGeom2D* Clone() const override { return new SVI_VGeom2D_Loop(*this); }
  bool Write(DS_IOF_Archive& ar) const override;
  bool InitFromCorners(const D3DXVECTOR3& a, const D3DXVECTOR3& b) override;
  bool IsClosed() const override { return true; }
  bool Accept(FigureVisitor& visitor) override { return visitor.VisitLoop(*this); }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

class SVI_VGeom2D_CubicSpline : public SVI_VGeom2D_NodeCurve<SVI_SmartCubicSpline, SVI_CornerBSplinePnt> {
 public:
  const char* GetClassName() const override { return "SVI_VGeom2D_CubicSpline"; }
  SVI_VGeom2D* Clone() const override { return new SVI_VGeom2D_CubicSpline(*this); }
  bool Write(DS_IOF_Archive& ar) const override;
  bool Accept(FigureVisitor& visitor) override { return visitor.VisitCubicSpline(*this); }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

class SVI_VGeom2D_BSpline : public SVI_VGeom2D_NodeCurve<SVI_SmartOffsetBSpline, DX_BSplinePnt> {
 public:
  const char* GetClassName() const override { return "SVI_VGeom2D_BSpline"; }
  SVI_VGeom2D* Clone() const override { return new SVI_VGeom2D_BSpline(*this); }
  bool Write(DS_IOF_Archive& ar) const override;
  bool InitFromCorners(const D3DXVECTOR3& a, const D3DXVECTOR3& b) override;
  bool GetBounds(D3DXVECTOR3*, D3DXVECTOR3*) const override { return false; }
  bool Accept(FigureVisitor& visitor) override { return visitor.VisitBSpline(*this); }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

// Figures given by a centre and a few numbers. Sizes and radii are whole scene units.
class SVI_VGeom2D_Figure : public SVI_VGeom2D {
 public:
  D3DXVECTOR3* Centre(D3DXVECTOR3* out) const override {
    *out = centre.value;
    return out;
  }

  // The rest of the figure level (the centre, stored directly), then the root level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<D3DXVECTOR3> centre{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};

 protected:
  void WriteFigureLevels(DS_IOF_Archive& ar) const;
};

class SVI_VGeom2D_Rect : public SVI_VGeom2D_Figure {
 public:
  const char* GetClassName() const override { return "SVI_VGeom2D_Rect"; }
  SVI_VGeom2D* Clone() const override { return new SVI_VGeom2D_Rect(*this); }
  bool Write(DS_IOF_Archive& ar) const override;
  // Half the sizes around the centre (the centre itself is not added); only x and y are written.
  bool GetBounds(D3DXVECTOR3* min, D3DXVECTOR3* max) const override;
  bool PointAt(const D3DXVECTOR3* uv, D3DXVECTOR3* point, D3DXVECTOR3* direction) const override;
  bool Contains(const D3DXVECTOR3& point) const override;
  // Where a ray from a point inside leaves the rectangle.
  bool RayExit(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, D3DXVECTOR3* out) const override;
  D3DXVECTOR3* OutwardNormal(D3DXVECTOR3* out, const D3DXVECTOR3& point) const override;
  bool Tangent(const D3DXVECTOR3&, const D3DXVECTOR3&, D3DXVECTOR3* out) const override;
  float ExtentAcross(float) const override { return static_cast<float>(height.value); }
  float ExtentAlong(float) const override { return static_cast<float>(width.value); }
  bool Accept(FigureVisitor& visitor) override { return visitor.VisitRect(*this); }
  void AttachChangeCallback(FigureCallbackHolder& holder, FigureCallback callback) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<unsigned int> width{600u};
  MediaParamT<unsigned int> height{400u};
};

// A ring sector: the angle runs from direction + span / 2 at v = 0 to direction - span / 2 at v = 1,
// the radius from the outer one at u = 0 to the inner one at u = 1.
class SVI_VGeom2D_Sector : public SVI_VGeom2D_Figure {
 public:
  const char* GetClassName() const override { return "SVI_VGeom2D_Sector"; }
  SVI_VGeom2D* Clone() const override { return new SVI_VGeom2D_Sector(*this); }
  bool Write(DS_IOF_Archive& ar) const override;
  bool PointAt(const D3DXVECTOR3* uv, D3DXVECTOR3* point, D3DXVECTOR3* direction) const override;
  D3DXVECTOR3* OutwardNormal(D3DXVECTOR3* out, const D3DXVECTOR3& point) const override;
  bool Normal(const D3DXVECTOR3& point, const D3DXVECTOR3& uv, D3DXVECTOR3* tangent,
              D3DXVECTOR3* normal) const override;
  // Towards the centre.
  bool Tangent(const D3DXVECTOR3& point, const D3DXVECTOR3&, D3DXVECTOR3* out) const override;
  float ExtentAcross(float u) const override;
  float ExtentAlong(float) const override { return RadialWidth(); }
  bool Accept(FigureVisitor& visitor) override { return visitor.VisitSector(*this); }
  void AttachChangeCallback(FigureCallbackHolder& holder, FigureCallback callback) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // A point uniform over the sector's area.
  virtual bool RandomPointInside(D3DXVECTOR3* out) const;

  MediaParamT<unsigned int> outerRadius{400u};
  MediaParamT<unsigned int> innerRadius{0u};
  SVI_SmartAngle direction;
  SVI_Angle span{360u};

 private:
  // Outer minus inner radius, 0 when the inner one is the larger.
  float RadialWidth() const;
  void PointAtRadius(float radius, float v, D3DXVECTOR3* out) const;
};

// Arms of a spiral around the centre: v walks the arms one after another, each sweeping the arm angle
// from its start angle; the twist turns points further the farther they are from the centre.
class SVI_VGeom2D_Spiral : public SVI_VGeom2D_Figure {
 public:
  const char* GetClassName() const override { return "SVI_VGeom2D_Spiral"; }
  SVI_VGeom2D* Clone() const override { return new SVI_VGeom2D_Spiral(*this); }
  bool Write(DS_IOF_Archive& ar) const override;
  // u = sqrt(r) spreads the points evenly over the disc's area.
  bool RandomPoint(D3DXVECTOR3* point, D3DXVECTOR3* uv) const override;
  bool PointAt(const D3DXVECTOR3* uv, D3DXVECTOR3* point, D3DXVECTOR3* direction) const override;
  D3DXVECTOR3* OutwardNormal(D3DXVECTOR3* out, const D3DXVECTOR3& point) const override;
  bool Normal(const D3DXVECTOR3& point, const D3DXVECTOR3& uv, D3DXVECTOR3* tangent,
              D3DXVECTOR3* normal) const override;
  bool Tangent(const D3DXVECTOR3& point, const D3DXVECTOR3&, D3DXVECTOR3* out) const override;
  float ExtentAlong(float) const override { return static_cast<float>(radius.value); }
  bool Accept(FigureVisitor& visitor) override { return visitor.VisitSpiral(*this); }
  void AttachChangeCallback(FigureCallbackHolder& holder, FigureCallback callback) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<unsigned int> radius{300u};
  // Start angle, arm angle, arm count, direction (0 or 1) and twist.
  VGeomSpiralParams spiral;

 private:
  // 2 x direction - 1: -1 for direction 0, +1 for 1.
  float TwistSign() const;
  // The direction along the arm through a point: the same for the tangent and the outward normal.
  D3DXVECTOR3 ArmDirection(const D3DXVECTOR3& point) const;
};

class SVI_VGeom2D_Sphere : public SVI_VGeom2D_Figure {
 public:
  const char* GetClassName() const override { return "SVI_VGeom2D_Sphere"; }
  SVI_VGeom2D* Clone() const override { return new SVI_VGeom2D_Sphere(*this); }
  bool Write(DS_IOF_Archive& ar) const override;
  // Uniform in radius, so the points gather towards the centre; the (u, v) output is not written.
  bool RandomPoint(D3DXVECTOR3* point, D3DXVECTOR3* uv) const override;
  // A sphere has no (u, v) mapping: the output is left as it was.
  bool PointAt(const D3DXVECTOR3*, D3DXVECTOR3*, D3DXVECTOR3*) const override { return true; }
  D3DXVECTOR3* RandomDirection(D3DXVECTOR3* out) const override;
  D3DXVECTOR3* OutwardNormal(D3DXVECTOR3* out, const D3DXVECTOR3& point) const override;
  bool Accept(FigureVisitor& visitor) override { return visitor.VisitSphere(*this); }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<unsigned int> radius{200u};
};
