// Figures given by stored areas and bands: the free form (axis-aligned rectangles with running area
// totals, so that random points fall uniformly over the whole area), the text figure (a free form made
// from the glyphs of a text, with its style and an offset) and the stripe (a band of varying width
// around a curve-defined figure).
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/figures_2d.h"
#include "object_model/params/vgraph.h"
#include "text/text_style.h"

// One rectangle of a free form: its corners, a flag (1 once read) and the sum of the areas of this and
// every earlier rectangle.
struct FreeformRect {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  std::int32_t flag = 0;
  float cumulative = 0.0f;
};

class SVI_VGeom2D_Freeform : public SVI_VGeom2D {
 public:
  const char* GetClassName() const override { return "SVI_VGeom2D_Freeform"; }
  SVI_VGeom2D* Clone() const override { return new SVI_VGeom2D_Freeform(*this); }
  bool Write(DS_IOF_Archive& ar) const override;
  // Uniform over the area; the (u, v) output is not written. (0, 0, 0) when the drawn key lies above
  // the last running total (a total larger than the rectangles' sum).
  bool RandomPoint(D3DXVECTOR3* point, D3DXVECTOR3* uv) const override;
  bool PointAt(const D3DXVECTOR3*, D3DXVECTOR3*, D3DXVECTOR3*) const override { return false; }
  D3DXVECTOR3* Centre(D3DXVECTOR3* out) const override;
  bool SupportsMapping() const override { return false; }
  bool Accept(FigureVisitor& visitor) override { return visitor.VisitFreeform(*this); }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // The first rectangle whose running total is at least `key`; none above the last one.
  const FreeformRect* RectangleForKey(float key) const;

  std::vector<FreeformRect> rectangles;
  float total = 0.0f;
  std::int32_t blockVersion = 1;
  std::int32_t dataSize = 0;
  // Kept and stored for the editor; no figure operation reads them.
  DS_SafePtr<std::vector<std::uint8_t>> data;
  float scaleValue = 0.0f;
  // Copied by Clone, not stored.
  svi_string name;

 protected:
  // A point in the rectangle drawn for a fresh key; false with no rectangles.
  bool DrawPoint(D3DXVECTOR3* point) const;
};

class SVI_VGeom2D_Text : public SVI_VGeom2D_Freeform {
 public:
  const char* GetClassName() const override { return "SVI_VGeom2D_Text"; }
  SVI_VGeom2D* Clone() const override { return new SVI_VGeom2D_Text(*this); }
  bool Write(DS_IOF_Archive& ar) const override;
  // The free form's point moved by the offset; with no rectangles the output is only moved.
  bool RandomPoint(D3DXVECTOR3* point, D3DXVECTOR3* uv) const override;
  D3DXVECTOR3* Centre(D3DXVECTOR3* out) const override;
  bool Accept(FigureVisitor& visitor) override { return visitor.VisitText(*this); }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  TextStyle style;
  MediaParamT<D3DXVECTOR3> offset{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
};

// v runs across the band, u along the part of the shape between the start and end percentages. The
// band's full width at a shape position t is W(t) = profile(t) x width x (1 - narrowing / 100).
// Without a shape (a stored shape that was not curve-defined) every query answers the origin and zero
// vectors.
class SVI_VGeom2D_Stripe : public SVI_VGeom2D {
 public:
  // A new polyline shape; start 0 %, end 100 %.
  SVI_VGeom2D_Stripe();
  // Shares the shape and the profile graph; Init is not run again.
  SVI_VGeom2D_Stripe(const SVI_VGeom2D_Stripe& other) = default;
  SVI_VGeom2D_Stripe& operator=(const SVI_VGeom2D_Stripe&) = delete;

  const char* GetClassName() const override { return "SVI_VGeom2D_Stripe"; }
  SVI_VGeom2D* Clone() const override { return new SVI_VGeom2D_Stripe(*this); }
  bool Write(DS_IOF_Archive& ar) const override;
  // The base draw; the (u, v) output holds u mapped into the start-end range, as PointAt maps it.
  bool RandomPoint(D3DXVECTOR3* point, D3DXVECTOR3* uv) const override;
  bool PointAt(const D3DXVECTOR3* uv, D3DXVECTOR3* point, D3DXVECTOR3* direction) const override;
  // As PointAt with t = u (no start-end mapping).
  bool PointAtUV(float u, float v, D3DXVECTOR3* point, D3DXVECTOR3* direction) const override;
  D3DXVECTOR3* Centre(D3DXVECTOR3* out) const override;
  D3DXVECTOR3* OutwardNormal(D3DXVECTOR3* out, const D3DXVECTOR3& point) const override;
  bool Tangent(const D3DXVECTOR3& point, const D3DXVECTOR3& uv, D3DXVECTOR3* out) const override;
  bool IsClosed() const override;
  bool QueryFlag() const override;
  float ExtentAcross(float t) const override { return WidthAt(t); }
  float ExtentAlong(float) const override;
  bool Accept(FigureVisitor& visitor) override { return visitor.VisitStripe(*this); }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // start + (end - start) x u: where u lies on the shape, as a fraction of its length.
  float MappedU(float u) const { return start.scaled + (end.scaled - start.scaled) * u; }
  // W(t).
  float WidthAt(float t) const;
  // Builds the shape curve's offset maker with half the width (nothing without a shape or a maker).
  void BuildOffsets();

  SVI_SmartGeom<SVI_VGeom2D_Curve> shape;
  // pair.value: the width; pair.jitter: the narrowing percent (kept 1 - p / 100); graph: the profile.
  GraphedFloatPair width;
  UINTSclaleTo<float> start{0.01f, 0.0f, 0};
  UINTSclaleTo<float> end{0.01f, 0.0f, 100};

 private:
  void Init();
  bool PointAtShape(float t, float v, D3DXVECTOR3* point, D3DXVECTOR3* direction) const;
};
