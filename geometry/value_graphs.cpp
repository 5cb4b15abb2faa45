#include "geometry/value_graphs.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "geometry/geometry.h"
#include "geometry/stored_values.h"

using geometry_io::WriteHeader;

float SVI_VGraph_Line::MaxValue() const {
  float best = 0.0f;
  for (const Point& p : points) best = std::max(best, p.second);
  return best;
}

float SVI_VGraph_Line::ValueAt(float x, int* hint) const {
  int local = 1;
  int& i = hint ? *hint : local;
  // Segment i runs from point i - 1 to point i, so the walk starts at 1 at the earliest.
  if (i < 1) i = 1;
  const int n = static_cast<int>(points.size());
  if (i >= n) return 0.0f;
  while (true) {
    const Point& cur = points[i];
    const Point& prev = points[i - 1];
    if (cur.first != prev.first && cur.first >= x)
      return prev.second + (x - prev.first) / (cur.first - prev.first) * (cur.second - prev.second);
    ++i;
    if (i >= n) return 0.0f;
  }
}

bool SVI_VGraph_Line::GetPoint(int index, float& x, float& y) const {
  if (index < 0 || static_cast<std::size_t>(index) >= points.size()) return false;
  x = points[index].first;
  y = points[index].second;
  return true;
}

void SVI_VGraph_Line::WritePoints(DS_IOF_Archive& ar) const {
  ar.WriteInt32(static_cast<std::int32_t>(points.size()));
  for (const Point& p : points) {
    ar.WriteFloat(p.first);
    ar.WriteFloat(p.second);
  }
}

void SVI_VGraph_Line::ReadPoints(DS_IOF_Archive& ar) {
  points.clear();
  const std::uint32_t count = ar.ReadCount(8);
  points.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    Point p{0.0f, 0.0f};
    ar.ReadFloat(p.first);
    ar.ReadFloat(p.second);
    points.push_back(p);
  }
}

void SVI_VGraph_Line::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadPoints(ar);
  SVI_VGraph::Read(ar, ar.ReadBaseHeader());
}

bool SVI_VGraph_Line::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGraph_Line");
  WritePoints(ar);
  WriteHeader(ar, u"SVI_VGraph");
  return true;
}

bool SVI_VGraph_StraightLine::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGraph_StraightLine");
  WritePoints(ar);
  WriteHeader(ar, u"SVI_VGraph");
  return true;
}

void SVI_VGraph_GradientLine::Read(DS_IOF_Archive& ar, std::uint32_t) {
  for (float& f : shape) ar.ReadFloat(f);
  SVI_VGraph_Line::Read(ar, ar.ReadBaseHeader());
}

bool SVI_VGraph_GradientLine::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGraph_GradientLine");
  for (float f : shape) ar.WriteFloat(f);
  return SVI_VGraph_Line::Write(ar);
}

void SVI_VGraph_QBezier::Read(DS_IOF_Archive& ar, std::uint32_t) {
  for (float& f : shape) ar.ReadFloat(f);
  SVI_VGraph_Line::Read(ar, ar.ReadBaseHeader());
}

bool SVI_VGraph_QBezier::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGraph_QBezier");
  for (float f : shape) ar.WriteFloat(f);
  return SVI_VGraph_Line::Write(ar);
}

SVI_VGradient_Linear::SVI_VGradient_Linear() : end(D3DXVECTOR3(100.0f, 100.0f, 0.0f)) {}

bool SVI_VGradient_Linear::Fraction(const D3DXVECTOR3& point, float& t) const {
  const D3DXVECTOR3 ab = end.value - start.value;
  const float lengthSq = D3DXVec3LengthSq(&ab);
  if (!(lengthSq > 0.0f)) return false;
  const D3DXVECTOR3 ap = point - start.value;
  t = D3DXVec3Dot(&ap, &ab) / lengthSq;
  return true;
}

float SVI_VGradient_Linear::ValueAt(const D3DXVECTOR3& point) const {
  const float a = startValue.scaled, b = endValue.scaled;
  float t = 0.0f;
  // Coinciding end points give no direction: the start value holds everywhere.
  if (!Fraction(point, t)) return a;
  if (t < 0.0f) return a;
  if (t > 1.0f) return b;
  return a + t * (b - a);
}

void SVI_VGradient_Linear::Read(DS_IOF_Archive& ar, std::uint32_t) {
  D3DXVECTOR3 a = start.value, b = end.value;
  ar.ReadFloat(a.x);
  ar.ReadFloat(a.y);
  ar.ReadFloat(a.z);
  ar.ReadFloat(b.x);
  ar.ReadFloat(b.y);
  ar.ReadFloat(b.z);
  start.value = a;
  end.value = b;
  unsigned int v = startValue.value;
  ar.ReadUInt32(v);
  startValue.Set(v);
  v = endValue.value;
  ar.ReadUInt32(v);
  endValue.Set(v);
  SVI_VGradient::Read(ar, ar.ReadBaseHeader());
}

bool SVI_VGradient_Linear::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGradient_Linear");
  for (const D3DXVECTOR3* p : {&start.value, &end.value}) {
    ar.WriteFloat(p->x);
    ar.WriteFloat(p->y);
    ar.WriteFloat(p->z);
  }
  ar.WriteUInt32(startValue.value);
  ar.WriteUInt32(endValue.value);
  WriteHeader(ar, u"SVI_VGradient");
  return true;
}

float SVI_VGradient_Circular::ValueAt(const D3DXVECTOR3& point) const {
  const float a = startValue.scaled, b = endValue.scaled;
  const D3DXVECTOR3 ab = end.value - start.value;
  const float radiusSq = D3DXVec3LengthSq(&ab);
  if (!(radiusSq > 0.0f)) return a;  // no radius: the start value holds everywhere
  const D3DXVECTOR3 ap = point - start.value;
  const float t = std::min(std::sqrt(D3DXVec3LengthSq(&ap) / radiusSq), 1.0f);
  return a + t * (b - a);
}

void SVI_VGradient_Circular::Read(DS_IOF_Archive& ar, std::uint32_t) {
  SVI_VGradient_Linear::Read(ar, ar.ReadBaseHeader());
}

bool SVI_VGradient_Circular::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGradient_Circular");
  return SVI_VGradient_Linear::Write(ar);
}

SVI_CustomGradient::SVI_CustomGradient() {
  RegisterGeometryReaders();
  std::unique_ptr<SVI_VGradient> gradient = CreateDefault<SVI_VGradient>(u"SVI_VGradient_Linear");
  if (gradient) SetObject(gradient.release());
}

std::unique_ptr<SVI_VGraph> CreateGraphByName(const char* className) {
  if (!className) return nullptr;
  std::u16string wide;
  for (const char* c = className; *c; ++c) wide.push_back(static_cast<unsigned char>(*c));
  RegisterGeometryReaders();
  return CreateDefault<SVI_VGraph>(wide);
}
