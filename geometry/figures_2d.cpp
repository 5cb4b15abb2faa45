#include "geometry/figures_2d.h"

#include <cmath>
#include <string>

#include "geometry/geometry.h"
#include "geometry/stored_values.h"
#include "geometry/vector_utils.h"

namespace {

using geometry_io::ReadVector;
using geometry_io::WriteHeader;
using geometry_io::WriteVector;

constexpr float kTwoPi = 6.28318530717959f;
// A stored node: int32 version, position, outgoing and incoming handles.
constexpr std::size_t kNodeBytes = 4 + 9 * 4;

void WriteCurveBaseLevels(DS_IOF_Archive& ar) {
  WriteHeader(ar, u"SVI_VGeom2D_Curve", 2);
  WriteHeader(ar, u"SVI_VGeom2D", 1);
}

}  // namespace

// Base figure.

bool SVI_VGeom2D::RandomPoint(D3DXVECTOR3* point, D3DXVECTOR3* uv) const {
  D3DXVECTOR3 drawn;
  drawn.x = RandomUnit();
  drawn.y = RandomUnit();
  if (uv) {
    uv->x = drawn.x;
    uv->y = drawn.y;
  }
  return PointAt(&drawn, point, nullptr);
}

bool SVI_VGeom2D::PointAtUV(float u, float v, D3DXVECTOR3* point, D3DXVECTOR3* direction) const {
  const D3DXVECTOR3 uv(u, v, 0.0f);
  return PointAt(&uv, point, direction);
}

D3DXVECTOR3* SVI_VGeom2D::RandomDirection(D3DXVECTOR3* out) const {
  const float a = RandomUnit() * kTwoPi;
  *out = D3DXVECTOR3(std::cos(a), -std::sin(a), 0.0f);
  return out;
}

D3DXVECTOR3* SVI_VGeom2D::OutwardNormal(D3DXVECTOR3* out, const D3DXVECTOR3&) const {
  *out = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  return out;
}

bool SVI_VGeom2D::Normal(const D3DXVECTOR3& point, const D3DXVECTOR3& uv, D3DXVECTOR3* tangent,
                         D3DXVECTOR3* normal) const {
  D3DXVECTOR3 t;
  if (!Tangent(point, uv, &t)) return false;
  if (tangent) *tangent = t;
  if (normal) *normal = D3DXVECTOR3(-t.y, t.x, 0.0f);
  return true;
}

std::unique_ptr<SVI_VGeom2D> CreateVGeom2DByName(const char* className) {
  if (!className) return nullptr;
  std::u16string wide;
  for (const char* c = className; *c; ++c) wide.push_back(static_cast<unsigned char>(*c));
  RegisterGeometryReaders();
  return CreateDefault<SVI_VGeom2D>(wide);
}

// Curve-defined figures.

bool SVI_VGeom2D_Curve::PointAt(const D3DXVECTOR3* uv, D3DXVECTOR3* point, D3DXVECTOR3* direction) const {
  return PointAtLength(uv->x * Length(), 0.0f, point, direction);
}

D3DXVECTOR3* SVI_VGeom2D_Curve::Centre(D3DXVECTOR3* out) const {
  D3DXVECTOR3 scratch;
  PointAtLength(Length() * 0.5f, 0.0f, out, &scratch);
  return out;
}

D3DXVECTOR3* SVI_VGeom2D_Curve::OutwardNormal(D3DXVECTOR3* out, const D3DXVECTOR3& point) const {
  D3DXVECTOR3 t(0, 0, 0);
  curve->ProjectPoint(point, nullptr, &t);
  *out = D3DXVECTOR3(t.y, -t.x, -0.0f);
  return out;
}

bool SVI_VGeom2D_Curve::Tangent(const D3DXVECTOR3&, const D3DXVECTOR3& uv, D3DXVECTOR3* out) const {
  return curve->DirectionAtLength(uv.x * Length(), out);
}

DS_SafePtr<SVI_VGeom2D_Curve> SVI_VGeom2D_Curve::ConvertTo(const char* className) const {
  std::unique_ptr<SVI_VGeom2D> made = CreateVGeom2DByName(className);
  auto* target = dynamic_cast<SVI_VGeom2D_Curve*>(made.get());
  if (!target) return {};
  made.release();
  DS_SafePtr<SVI_VGeom2D_Curve> result(target);
  const auto* source = dynamic_cast<const SVI_VGeom2D_NodeDefined*>(this);
  auto* destination = dynamic_cast<SVI_VGeom2D_NodeDefined*>(target);
  if (source && destination) {
    for (int i = 0;; ++i) {
      const DX_BSplinePnt* node = source->GetNode(i);
      if (!node) break;
      destination->AddNode(node);
    }
  }
  return result;
}

void ReadCurveBaseLevels(DS_IOF_Archive& ar) {
  const std::int32_t version = static_cast<std::int32_t>(ar.ReadBaseHeader());
  if (version < 2) {
    std::uint32_t ignored = 0;
    ar.ReadUInt32(ignored);
  }
  ar.ReadBaseHeader();
}

template <class C, class N>
bool SVI_VGeom2D_NodeCurve<C, N>::GetBounds(D3DXVECTOR3* min, D3DXVECTOR3* max) const {
  const auto& list = nodes.points.value;
  if (list.empty()) return false;  // no node, no extent
  D3DXVECTOR3 lo = list.front()->value, hi = lo;
  for (std::size_t i = 1; i < list.size(); ++i) {
    const D3DXVECTOR3& p = list[i]->value;
    lo.x = std::min(lo.x, p.x);
    lo.y = std::min(lo.y, p.y);
    hi.x = std::max(hi.x, p.x);
    hi.y = std::max(hi.y, p.y);
  }
  if (min) *min = lo;
  if (max) *max = hi;
  return true;
}

template <class C, class N>
void SVI_VGeom2D_NodeCurve<C, N>::ReadCornerPntVector(DS_IOF_Archive& ar) {
  auto& list = nodes.points.value;
  list.clear();
  const std::uint32_t count = ar.ReadCount(kNodeBytes);
  list.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    auto* node = new N();
    DS_SafePtr<N> cell(node);
    ar.ReadVersion();  // stored, never looked at
    node->Set(ReadVector(ar, node->value));
    node->outgoing.value = ReadVector(ar, node->outgoing.value);
    node->incoming.value = ReadVector(ar, node->incoming.value);
    list.push_back(std::move(cell));
  }
  nodes.Rebuild();
}

template <class C, class N>
void SVI_VGeom2D_NodeCurve<C, N>::WriteNodes(DS_IOF_Archive& ar, const char16_t* className) const {
  WriteHeader(ar, className, 1);
  const auto& list = nodes.points.value;
  ar.WriteInt32(static_cast<std::int32_t>(list.size()));
  for (const auto& node : list) {
    ar.WriteInt32(1);
    WriteVector(ar, node->value);
    WriteVector(ar, node->outgoing.value);
    WriteVector(ar, node->incoming.value);
  }
}

template class SVI_VGeom2D_NodeCurve<SVI_SmartOffsetPolyline, SVI_CornerBSplinePnt>;
template class SVI_VGeom2D_NodeCurve<SVI_SmartPolyLoop, SVI_CornerBSplinePnt>;
template class SVI_VGeom2D_NodeCurve<SVI_SmartCubicSpline, SVI_CornerBSplinePnt>;
template class SVI_VGeom2D_NodeCurve<SVI_SmartOffsetBSpline, DX_BSplinePnt>;

// Polyline and line segment.

bool SVI_VGeom2D_Polyline::InitFromCorners(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  AppendNode(new SVI_CornerBSplinePnt(a.x, a.y));
  AppendNode(new SVI_CornerBSplinePnt(b.x, b.y));
  nodes.Rebuild();
  return true;
}

void SVI_VGeom2D_Polyline::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadCornerPntVector(ar);
  ReadCurveBaseLevels(ar);
}

bool SVI_VGeom2D_Polyline::Write(DS_IOF_Archive& ar) const {
  WriteNodes(ar, u"SVI_VGeom2D_Polyline");
  WriteCurveBaseLevels(ar);
  return true;
}

void SVI_VGeom2D_LineSegment::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  SVI_VGeom2D_Polyline::Read(ar, ar.ReadBaseHeader());
  (void)version;
}

bool SVI_VGeom2D_LineSegment::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGeom2D_LineSegment", 1);
  return SVI_VGeom2D_Polyline::Write(ar);
}

// Loop.

bool SVI_VGeom2D_Loop::InitFromCorners(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  AppendNode(new SVI_CornerBSplinePnt(a.x, b.y));
  AppendNode(new SVI_CornerBSplinePnt(b.x, b.y));
  AppendNode(new SVI_CornerBSplinePnt(b.x, a.y));
  AppendNode(new SVI_CornerBSplinePnt(a.x, a.y));
  nodes.Rebuild();
  return true;
}

void SVI_VGeom2D_Loop::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadCornerPntVector(ar);
  ReadCurveBaseLevels(ar);
}

bool SVI_VGeom2D_Loop::Write(DS_IOF_Archive& ar) const {
  WriteNodes(ar, u"SVI_VGeom2D_Loop");
  WriteCurveBaseLevels(ar);
  return true;
}

// Cubic spline.

void SVI_VGeom2D_CubicSpline::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadCornerPntVector(ar);
  ReadCurveBaseLevels(ar);
}

bool SVI_VGeom2D_CubicSpline::Write(DS_IOF_Archive& ar) const {
  WriteNodes(ar, u"SVI_VGeom2D_CubicSpline");
  WriteCurveBaseLevels(ar);
  return true;
}

// B-spline.

bool SVI_VGeom2D_BSpline::InitFromCorners(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  auto* first = new DX_BSplinePnt(DX_SmartPnt(a));
  auto* second = new DX_BSplinePnt(DX_SmartPnt(b));
  AppendNode(first);
  AppendNode(second);
  const D3DXVECTOR3 d = b - a;
  first->outgoing.Set(d * 0.3f);
  second->incoming.Set(d * -0.3f);
  nodes.Rebuild();
  return true;
}

void SVI_VGeom2D_BSpline::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadBSplinePntVector(ar, nodes.points.value);
  nodes.Rebuild();
  ReadCurveBaseLevels(ar);
}

bool SVI_VGeom2D_BSpline::Write(DS_IOF_Archive& ar) const {
  WriteNodes(ar, u"SVI_VGeom2D_BSpline");
  WriteCurveBaseLevels(ar);
  return true;
}
