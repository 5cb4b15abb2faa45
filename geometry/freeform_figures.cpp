// The free form, the text figure and the stripe of the flat-figure family.
#include "geometry/freeform_figures.h"

#include <algorithm>

#include "geometry/stored_values.h"
#include "geometry/vector_utils.h"

namespace {

using geometry_io::ReadVector;
using geometry_io::WriteHeader;
using geometry_io::WriteVector;

// A stored rectangle: int32 flag, four corner floats and the running total.
constexpr std::size_t kRectBytes = 4 + 5 * 4;

FreeformRect ReadRect(DS_IOF_Archive& ar) {
  FreeformRect rect;
  std::int32_t ignored = 0;
  ar.ReadInt32(ignored);
  ar.ReadFloat(rect.x0);
  ar.ReadFloat(rect.y0);
  ar.ReadFloat(rect.x1);
  ar.ReadFloat(rect.y1);
  ar.ReadFloat(rect.cumulative);
  rect.flag = 1;
  return rect;
}

}  // namespace

// Free form.

const FreeformRect* SVI_VGeom2D_Freeform::RectangleForKey(float key) const {
  auto it = std::lower_bound(rectangles.begin(), rectangles.end(), key,
                             [](const FreeformRect& rect, float k) { return rect.cumulative < k; });
  return it == rectangles.end() ? nullptr : &*it;
}

bool SVI_VGeom2D_Freeform::DrawPoint(D3DXVECTOR3* point) const {
  if (rectangles.empty()) return false;
  const FreeformRect* rect = RectangleForKey(RandomUnit() * total);
  if (!rect) {
    *point = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return true;
  }
  const float y = rect->y0 + RandomUnit() * (rect->y1 - rect->y0);  // y is drawn first
  const float x = rect->x0 + RandomUnit() * (rect->x1 - rect->x0);
  *point = D3DXVECTOR3(x, y, 0.0f);
  return true;
}

bool SVI_VGeom2D_Freeform::RandomPoint(D3DXVECTOR3* point, D3DXVECTOR3*) const { return DrawPoint(point); }

D3DXVECTOR3* SVI_VGeom2D_Freeform::Centre(D3DXVECTOR3* out) const {
  *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  return out;
}

void SVI_VGeom2D_Freeform::Read(DS_IOF_Archive& ar, std::uint32_t) {
  (void)ar.ReadVersion();
  ar.ReadFloat(total);
  rectangles.clear();
  const std::uint32_t count = ar.ReadCount(kRectBytes);
  rectangles.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) rectangles.push_back(ReadRect(ar));
  (void)ar.ReadVersion();
  // The size is bounded by the bytes left, so a hostile size cannot allocate without bound.
  const std::uint32_t size = ar.ReadCount(1);
  dataSize = static_cast<std::int32_t>(size);
  data = DS_SafePtr<std::vector<std::uint8_t>>(new std::vector<std::uint8_t>(size));
  if (size != 0) ar.ReadRaw(size, data->data());
  ar.ReadFloat(scaleValue);
  ar.ReadBaseHeader();  // the root level stores nothing
}

bool SVI_VGeom2D_Freeform::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGeom2D_Freeform", 1);
  ar.WriteInt32(blockVersion);
  ar.WriteFloat(total);
  ar.WriteInt32(static_cast<std::int32_t>(rectangles.size()));
  for (const FreeformRect& rect : rectangles) {
    ar.WriteInt32(rect.flag);
    ar.WriteFloat(rect.x0);
    ar.WriteFloat(rect.y0);
    ar.WriteFloat(rect.x1);
    ar.WriteFloat(rect.y1);
    ar.WriteFloat(rect.cumulative);
  }
  ar.WriteInt32(1);
  const std::size_t size = data ? data->size() : 0;
  ar.WriteInt32(static_cast<std::int32_t>(size));
  if (size != 0) ar.WriteRaw(data->data(), size);
  ar.WriteFloat(scaleValue);
  WriteHeader(ar, u"SVI_VGeom2D", 1);
  return true;
}

// Text figure.

bool SVI_VGeom2D_Text::RandomPoint(D3DXVECTOR3* point, D3DXVECTOR3*) const {
  DrawPoint(point);
  *point += offset.value;
  return true;
}

D3DXVECTOR3* SVI_VGeom2D_Text::Centre(D3DXVECTOR3* out) const {
  *out = offset.value;
  return out;
}

void SVI_VGeom2D_Text::Read(DS_IOF_Archive& ar, std::uint32_t) {
  TextStyle::Read(ar, style);
  offset.value = ReadVector(ar, offset.value);
  SVI_VGeom2D_Freeform::Read(ar, ar.ReadBaseHeader());
}

bool SVI_VGeom2D_Text::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGeom2D_Text", 1);
  TextStyle::Write(ar, style);
  WriteVector(ar, offset.value);
  SVI_VGeom2D_Freeform::Write(ar);
  return true;
}

// Stripe.

SVI_VGeom2D_Stripe::SVI_VGeom2D_Stripe() {
  std::unique_ptr<SVI_VGeom2D> made = CreateVGeom2DByName("SVI_VGeom2D_Polyline");
  if (auto* curve = dynamic_cast<SVI_VGeom2D_Curve*>(made.get())) {
    made.release();
    shape.SetObject(curve);
  }
  Init();
}

void SVI_VGeom2D_Stripe::Init() {
  for (UINTSclaleTo<float>* percent : {&start, &end}) {
    percent->factor = 0.01f;
    percent->offset = 0.0f;
    percent->Recompute();
  }
  start.Set(0);
  end.Set(100);
  BuildOffsets();
}

void SVI_VGeom2D_Stripe::BuildOffsets() {
  SVI_VGeom2D_Curve* figure = shape.object();
  if (!figure || !figure->curve) return;
  if (SVI_CurveOffsetMaker* maker = figure->curve->GetOffsetMaker())
    maker->Build(static_cast<float>(width.pair.value.value) * 0.5f);
}

float SVI_VGeom2D_Stripe::WidthAt(float t) const {
  return width.graph.ValueAt(t) * width.pair.value.scaled * width.pair.jitter.scaled;
}

bool SVI_VGeom2D_Stripe::PointAtShape(float t, float v, D3DXVECTOR3* point, D3DXVECTOR3* direction) const {
  const SVI_VGeom2D_Curve* figure = shape.object();
  if (!figure) {
    *point = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    if (direction) *direction = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return false;
  }
  const float across = WidthAt(t) * (v - 0.5f);
  D3DXVECTOR3 chord(0.0f, 0.0f, 0.0f);
  figure->PointAtLength(figure->Length() * t, across, point, &chord);
  if (direction) {
    D3DXVECTOR3 d;
    D3DXVec3Normalize(&d, &chord);
    *direction = D3DXVECTOR3(-d.y, d.x, 0.0f);  // a quarter turn: across the band
    if (across > 0.0f) *direction = -*direction;
  }
  return true;
}

bool SVI_VGeom2D_Stripe::RandomPoint(D3DXVECTOR3* point, D3DXVECTOR3* uv) const {
  D3DXVECTOR3 drawn(0.0f, 0.0f, 0.0f);
  drawn.x = RandomUnit();
  drawn.y = RandomUnit();
  const bool found = PointAt(&drawn, point, nullptr);
  if (uv) {
    uv->x = MappedU(drawn.x);
    uv->y = drawn.y;
  }
  return found;
}

bool SVI_VGeom2D_Stripe::PointAt(const D3DXVECTOR3* uv, D3DXVECTOR3* point, D3DXVECTOR3* direction) const {
  return PointAtShape(MappedU(uv->x), uv->y, point, direction);
}

bool SVI_VGeom2D_Stripe::PointAtUV(float u, float v, D3DXVECTOR3* point, D3DXVECTOR3* direction) const {
  return PointAtShape(u, v, point, direction);
}

D3DXVECTOR3* SVI_VGeom2D_Stripe::Centre(D3DXVECTOR3* out) const {
  if (const SVI_VGeom2D_Curve* figure = shape.object()) return figure->Centre(out);
  *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  return out;
}

D3DXVECTOR3* SVI_VGeom2D_Stripe::OutwardNormal(D3DXVECTOR3* out, const D3DXVECTOR3& point) const {
  const SVI_VGeom2D_Curve* figure = shape.object();
  if (!figure || !figure->curve) {
    *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return out;
  }
  D3DXVECTOR3 nearest(0.0f, 0.0f, 0.0f), t(0.0f, 0.0f, 0.0f);
  figure->curve->ProjectPoint(point, &nearest, &t);
  const D3DXVECTOR3 n(-t.y, t.x, 0.0f);
  if (width.pair.value.value == 0) {
    *out = D3DXVECTOR3(t.y, -t.x, -0.0f);
    return out;
  }
  const D3DXVECTOR3 away = point - nearest;
  *out = D3DXVec3Dot(&away, &n) >= 0.0f ? n : -n;  // a point on the curve counts as outside
  return out;
}

bool SVI_VGeom2D_Stripe::Tangent(const D3DXVECTOR3& point, const D3DXVECTOR3& uv, D3DXVECTOR3* out) const {
  const SVI_VGeom2D_Curve* figure = shape.object();
  if (!figure) {
    *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return false;
  }
  return figure->Tangent(point, uv, out);
}

bool SVI_VGeom2D_Stripe::IsClosed() const {
  const SVI_VGeom2D_Curve* figure = shape.object();
  return figure && figure->IsClosed();
}

bool SVI_VGeom2D_Stripe::QueryFlag() const {
  const SVI_VGeom2D_Curve* figure = shape.object();
  return figure && figure->QueryFlag();
}

float SVI_VGeom2D_Stripe::ExtentAlong(float) const {
  const SVI_VGeom2D_Curve* figure = shape.object();
  return figure ? figure->Length() : 0.0f;
}

void SVI_VGeom2D_Stripe::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  // Only a curve-defined shape is kept; any other figure read here is dropped.
  std::unique_ptr<SVI_VGeom2D> read = ReadPolymorphic<SVI_VGeom2D>(ar);
  auto* curve = dynamic_cast<SVI_VGeom2D_Curve*>(read.get());
  if (curve) read.release();
  shape.SetObject(curve);
  width.Read(ar);
  BuildOffsets();
  if (version > 1) {
    ReadSet(ar, start);
    ReadSet(ar, end);
  }
  ar.ReadBaseHeader();  // the root level stores nothing
}

bool SVI_VGeom2D_Stripe::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGeom2D_Stripe", 2);
  if (const SVI_VGeom2D_Curve* figure = shape.object()) figure->Write(ar);
  if (const SVI_VGraph* profile = width.graph.object()) profile->Write(ar);
  ar.WriteUInt32(width.pair.value.value);
  ar.WriteUInt32(width.pair.jitter.value);
  ar.WriteUInt32(start.value);
  ar.WriteUInt32(end.value);
  WriteHeader(ar, u"SVI_VGeom2D", 1);
  return true;
}
