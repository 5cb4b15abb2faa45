// The parametric figures of the flat-figure family: rectangle, ring sector, spiral and sphere.
#include <algorithm>
#include <cmath>

#include "geometry/figures_2d.h"
#include "geometry/stored_values.h"
#include "geometry/vector_utils.h"

REGISTER_READER(SVI_VGeom2D, SVI_VGeom2D_Rect);
REGISTER_READER(SVI_VGeom2D, SVI_VGeom2D_Sector);
REGISTER_READER(SVI_VGeom2D, SVI_VGeom2D_Spiral);
REGISTER_READER(SVI_VGeom2D, SVI_VGeom2D_Sphere);

namespace {

using geometry_io::ReadVector;
using geometry_io::WriteHeader;
using geometry_io::WriteVector;

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

// The plane direction of angle a, (cos a, -sin a, 0), turned about the y axis by b.
D3DXVECTOR3 TurnedDirection(float a, float b) {
  const D3DXVECTOR3 flat(std::cos(a), -std::sin(a), 0.0f);
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, b);
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &flat, &turn);
  return out;
}

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3Normalize(&out, &v);  // the zero vector stays zero: no direction at the centre
  return out;
}

// Stores a whole number straight into a parameter: a value past the end of the data keeps its own.
void ReadDirect(DS_IOF_Archive& ar, MediaParamT<unsigned int>& param) { ar.ReadUInt32(param.value); }

// Reads a whole number and assigns it with notification, so derived values follow.
void ReadNotified(DS_IOF_Archive& ar, MediaParamT<unsigned int>& param) {
  std::uint32_t v = param.value;
  ar.ReadUInt32(v);
  param.Set(v);
}

}  // namespace

// Figure level.

void SVI_VGeom2D_Figure::Read(DS_IOF_Archive& ar, std::uint32_t) {
  centre.value = ReadVector(ar, centre.value);
  ar.ReadBaseHeader();  // the root level stores nothing
}

void SVI_VGeom2D_Figure::WriteFigureLevels(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGeom2D_Figure", 1);
  WriteVector(ar, centre.value);
  WriteHeader(ar, u"SVI_VGeom2D", 1);
}

// Rectangle.

bool SVI_VGeom2D_Rect::GetBounds(D3DXVECTOR3* min, D3DXVECTOR3* max) const {
  const float w = static_cast<float>(width.value), h = static_cast<float>(height.value);
  if (min) {
    min->x = -w / 2.0f;
    min->y = -h / 2.0f;
  }
  if (max) {
    max->x = w / 2.0f;
    max->y = h / 2.0f;
  }
  return true;
}

bool SVI_VGeom2D_Rect::PointAt(const D3DXVECTOR3* uv, D3DXVECTOR3* point, D3DXVECTOR3*) const {
  const D3DXVECTOR3& m = centre.value;
  const float w = static_cast<float>(width.value), h = static_cast<float>(height.value);
  *point = D3DXVECTOR3(m.x + w * (uv->x - 0.5f), m.y + h * (uv->y - 0.5f), m.z);
  return true;
}

bool SVI_VGeom2D_Rect::Contains(const D3DXVECTOR3& p) const {
  const D3DXVECTOR3& m = centre.value;
  return std::fabs(2.0f * (p.x - m.x)) <= static_cast<float>(width.value) &&
         std::fabs(2.0f * (p.y - m.y)) <= static_cast<float>(height.value);
}

bool SVI_VGeom2D_Rect::RayExit(const D3DXVECTOR3& p, const D3DXVECTOR3& d, D3DXVECTOR3* out) const {
  if (!Contains(p)) return false;
  const D3DXVECTOR3& m = centre.value;
  const float w = static_cast<float>(width.value), h = static_cast<float>(height.value);
  // In corner coordinates the rectangle spans [0, w] x [0, h].
  const D3DXVECTOR3 q(p.x - m.x + w / 2.0f, p.y - m.y + h / 2.0f, p.z - m.z);
  D3DXVECTOR3 exit = q;
  if (d.x != 0.0f) {
    const float x = d.x > 0.0f ? w : 0.0f;
    const float y = (x - q.x) * d.y / d.x + q.y;
    if (y >= 0.0f && y <= h) exit = D3DXVECTOR3(x, y, 0.0f);
  }
  // Through a corner both edges qualify; this one's answer stands.
  if (d.y != 0.0f) {
    const float y = d.y > 0.0f ? h : 0.0f;
    const float x = (y - q.y) * d.x / d.y + q.x;
    if (x >= 0.0f && x <= w) exit = D3DXVECTOR3(x, y, 0.0f);
  }
  *out = exit + D3DXVECTOR3(m.x - w / 2.0f, m.y - h / 2.0f, m.z);
  return true;
}

D3DXVECTOR3* SVI_VGeom2D_Rect::OutwardNormal(D3DXVECTOR3* out, const D3DXVECTOR3& p) const {
  const D3DXVECTOR3 d = p - centre.value;
  const float halfW = static_cast<float>(width.value) / 2.0f, halfH = static_cast<float>(height.value) / 2.0f;
  // The nearer pair of edges decides; -0 counts as negative.
  if (std::min(halfH - d.y, halfH + d.y) > std::min(halfW - d.x, halfW + d.x))
    *out = D3DXVECTOR3(std::signbit(d.x) ? -1.0f : 1.0f, 0.0f, 0.0f);
  else
    *out = D3DXVECTOR3(0.0f, std::signbit(d.y) ? -1.0f : 1.0f, 0.0f);
  return out;
}

bool SVI_VGeom2D_Rect::Tangent(const D3DXVECTOR3&, const D3DXVECTOR3&, D3DXVECTOR3* out) const {
  *out = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  return true;
}

void SVI_VGeom2D_Rect::AttachChangeCallback(FigureCallbackHolder& holder, FigureCallback callback) {
  FigureChangeCallback(holder, callback, centre);
  FigureChangeCallback(holder, callback, width);
  FigureChangeCallback(holder, callback, height);
}

void SVI_VGeom2D_Rect::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadDirect(ar, width);
  ReadDirect(ar, height);
  SVI_VGeom2D_Figure::Read(ar, ar.ReadBaseHeader());
}

bool SVI_VGeom2D_Rect::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGeom2D_Rect", 1);
  ar.WriteUInt32(width.value);
  ar.WriteUInt32(height.value);
  WriteFigureLevels(ar);
  return true;
}

// Ring sector.

float SVI_VGeom2D_Sector::RadialWidth() const {
  // The radii are unsigned: an inner radius beyond the outer one would wrap to a huge width.
  return outerRadius.value > innerRadius.value ? static_cast<float>(outerRadius.value - innerRadius.value) : 0.0f;
}

void SVI_VGeom2D_Sector::PointAtRadius(float radius, float v, D3DXVECTOR3* out) const {
  const float theta = direction.radians, sigma = span.scaled;
  const float first = theta + sigma / 2.0f, last = theta - sigma / 2.0f;
  const float a = first + (last - first) * v;
  const D3DXVECTOR3& m = centre.value;
  *out = D3DXVECTOR3(m.x + std::cos(a) * radius, m.y - std::sin(a) * radius, m.z);
}

bool SVI_VGeom2D_Sector::PointAt(const D3DXVECTOR3* uv, D3DXVECTOR3* point, D3DXVECTOR3*) const {
  const float outer = static_cast<float>(outerRadius.value), inner = static_cast<float>(innerRadius.value);
  PointAtRadius(outer + (inner - outer) * uv->x, uv->y, point);
  return true;
}

bool SVI_VGeom2D_Sector::RandomPointInside(D3DXVECTOR3* out) const {
  const float v = RandomUnit();
  float radius = 0.0f;
  if (outerRadius.value != 0) {
    const float outer = static_cast<float>(outerRadius.value);
    const float k = static_cast<float>(innerRadius.value) / outer;
    radius = outer * std::sqrt(RandomUnit() * (1.0f - k * k) + k * k);
  }
  PointAtRadius(radius, v, out);
  return true;
}

D3DXVECTOR3* SVI_VGeom2D_Sector::OutwardNormal(D3DXVECTOR3* out, const D3DXVECTOR3& p) const {
  const D3DXVECTOR3 d = p - centre.value;
  const float length = D3DXVec3Length(&d);
  const unsigned int outer = outerRadius.value, inner = innerRadius.value;
  // Nearer the inner rim than the outer one, the outside is towards the centre.
  const float middle = (static_cast<float>(outer) + static_cast<float>(inner)) * 0.5f;
  const bool innerSide = inner != 0 && inner != outer && length <= middle;
  *out = Normalised(innerSide ? -d : d);
  return out;
}

bool SVI_VGeom2D_Sector::Tangent(const D3DXVECTOR3& p, const D3DXVECTOR3&, D3DXVECTOR3* out) const {
  *out = Normalised(centre.value - p);
  return true;
}

bool SVI_VGeom2D_Sector::Normal(const D3DXVECTOR3& p, const D3DXVECTOR3& uv, D3DXVECTOR3* tangent,
                                D3DXVECTOR3* normal) const {
  D3DXVECTOR3 t;
  Tangent(p, uv, &t);
  if (tangent) *tangent = t;
  if (normal) *normal = D3DXVECTOR3(t.y, -t.x, -0.0f);
  return true;
}

float SVI_VGeom2D_Sector::ExtentAcross(float u) const {
  return (RadialWidth() * (1.0f - u) + static_cast<float>(innerRadius.value)) * span.scaled;
}

void SVI_VGeom2D_Sector::AttachChangeCallback(FigureCallbackHolder& holder, FigureCallback callback) {
  FigureChangeCallback(holder, callback, centre);
  FigureChangeCallback(holder, callback, outerRadius);
  FigureChangeCallback(holder, callback, innerRadius);
}

void SVI_VGeom2D_Sector::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadDirect(ar, outerRadius);
  ReadDirect(ar, innerRadius);
  ReadNotified(ar, direction);  // its radians and turn follow
  ReadNotified(ar, span);
  SVI_VGeom2D_Figure::Read(ar, ar.ReadBaseHeader());
}

bool SVI_VGeom2D_Sector::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGeom2D_Sector", 1);
  ar.WriteUInt32(outerRadius.value);
  ar.WriteUInt32(innerRadius.value);
  ar.WriteUInt32(direction.value);
  ar.WriteUInt32(span.value);
  WriteFigureLevels(ar);
  return true;
}

// Spiral.

bool SVI_VGeom2D_Spiral::PointAt(const D3DXVECTOR3* uv, D3DXVECTOR3* point, D3DXVECTOR3*) const {
  const float rho = static_cast<float>(radius.value) * uv->x;
  const unsigned int arms = spiral.count.value;
  const float x = static_cast<float>(arms) * uv->y;
  const float i = std::trunc(x), f = x - i;
  // Without arms every point lies on the first one (instead of 0 / 0).
  const float armStart = arms != 0 ? kTwoPi * i / static_cast<float>(arms) : 0.0f;
  const float s = TwistSign();
  const float a = armStart + spiral.angle.radians + f * spiral.turn.scaled + kTwoPi * s * rho * spiral.growth.scaled;
  const D3DXVECTOR3& m = centre.value;
  *point = D3DXVECTOR3(m.x + std::cos(a) * rho, m.y - std::sin(a) * rho, m.z);
  return true;
}

float SVI_VGeom2D_Spiral::TwistSign() const {
  // In float: a stored direction far from 0 and 1 must not overflow the integer.
  return 2.0f * static_cast<float>(spiral.mode.value) - 1.0f;
}

bool SVI_VGeom2D_Spiral::RandomPoint(D3DXVECTOR3* point, D3DXVECTOR3* uv) const {
  D3DXVECTOR3 drawn(0.0f, 0.0f, 0.0f);
  drawn.x = std::sqrt(RandomUnit());
  drawn.y = RandomUnit();
  if (uv) {
    uv->x = drawn.x;
    uv->y = drawn.y;
  }
  return PointAt(&drawn, point, nullptr);
}

D3DXVECTOR3 SVI_VGeom2D_Spiral::ArmDirection(const D3DXVECTOR3& p) const {
  const D3DXVECTOR3 d = p - centre.value;
  const float s = TwistSign();
  const float q = kTwoPi * s * D3DXVec3Length(&d) * spiral.growth.scaled;
  // normalised(-(d.y + d.x / q), d.x - d.y / q), multiplied through by q and the sign put back: the
  // same direction, but without a twist (q = 0) it is the radial limit instead of inf / inf, and at
  // the centre the zero vector.
  const D3DXVECTOR3 scaled(-q * d.y - d.x, q * d.x - d.y, 0.0f);
  return Normalised(scaled) * (std::signbit(q) ? -1.0f : 1.0f);
}

D3DXVECTOR3* SVI_VGeom2D_Spiral::OutwardNormal(D3DXVECTOR3* out, const D3DXVECTOR3& p) const {
  *out = ArmDirection(p);
  return out;
}

bool SVI_VGeom2D_Spiral::Tangent(const D3DXVECTOR3& p, const D3DXVECTOR3&, D3DXVECTOR3* out) const {
  *out = ArmDirection(p);
  return true;
}

bool SVI_VGeom2D_Spiral::Normal(const D3DXVECTOR3& p, const D3DXVECTOR3& uv, D3DXVECTOR3* tangent,
                                D3DXVECTOR3* normal) const {
  D3DXVECTOR3 t;
  Tangent(p, uv, &t);
  if (tangent) *tangent = t;
  const D3DXVECTOR3 e = Normalised(p - centre.value);
  if (normal) *normal = D3DXVECTOR3(e.y, -e.x, -0.0f);
  return true;
}

void SVI_VGeom2D_Spiral::AttachChangeCallback(FigureCallbackHolder& holder, FigureCallback callback) {
  FigureChangeCallback(holder, callback, centre);
  FigureChangeCallback(holder, callback, radius);
}

void SVI_VGeom2D_Spiral::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadDirect(ar, radius);
  spiral.Read(ar);
  SVI_VGeom2D_Figure::Read(ar, ar.ReadBaseHeader());
}

bool SVI_VGeom2D_Spiral::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGeom2D_Spiral", 1);
  ar.WriteUInt32(radius.value);
  ar.WriteInt32(1);
  ar.WriteUInt32(spiral.angle.value);
  ar.WriteUInt32(spiral.turn.value);
  ar.WriteUInt32(spiral.count.value);
  ar.WriteInt32(spiral.mode.value);
  ar.WriteUInt32(spiral.growth.value);
  WriteFigureLevels(ar);
  return true;
}

// Sphere.

bool SVI_VGeom2D_Sphere::RandomPoint(D3DXVECTOR3* point, D3DXVECTOR3*) const {
  const float rho = RandomUnit() * static_cast<float>(radius.value);
  const float a = RandomUnit() * kTwoPi;
  const float b = RandomUnit() * kPi;
  *point = centre.value + TurnedDirection(a, b) * rho;
  return true;
}

D3DXVECTOR3* SVI_VGeom2D_Sphere::RandomDirection(D3DXVECTOR3* out) const {
  const float a = RandomUnit() * kTwoPi;
  const float b = RandomUnit() * kPi;
  *out = TurnedDirection(a, b);
  return out;
}

D3DXVECTOR3* SVI_VGeom2D_Sphere::OutwardNormal(D3DXVECTOR3* out, const D3DXVECTOR3& p) const {
  *out = Normalised(p - centre.value);
  return out;
}

void SVI_VGeom2D_Sphere::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadDirect(ar, radius);
  SVI_VGeom2D_Figure::Read(ar, ar.ReadBaseHeader());
}

bool SVI_VGeom2D_Sphere::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VGeom2D_Sphere", 1);
  ar.WriteUInt32(radius.value);
  WriteFigureLevels(ar);
  return true;
}
