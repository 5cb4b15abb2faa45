#include "geometry/placement_figures.h"

#include <cmath>
#include <string>

#include "geometry/geometry.h"
#include "geometry/stored_values.h"
#include "geometry/vector_utils.h"

namespace {

using geometry_io::WriteHeader;

constexpr float kPi = 3.14159265358979f;
constexpr float kDegreesToRadians = kPi / 180.0f;

}  // namespace

void SVI_VFigure::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadFloat(centre.value.x);
  ar.ReadFloat(centre.value.y);
  ar.ReadFloat(centre.value.z);
}

void SVI_VFigure::WriteBase(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VFigure");
  ar.WriteFloat(centre.value.x);
  ar.WriteFloat(centre.value.y);
  ar.WriteFloat(centre.value.z);
}

// Rectangle.

void SVI_VFigure_Rect::RandomPointInside(D3DXVECTOR3& p) {
  const float w = static_cast<float>(width.value), h = static_cast<float>(height.value);
  p += centre.value;
  p.x += -w / 2.0f + RandomUnit() * w;
  p.y += -h / 2.0f + RandomUnit() * h;
}

void SVI_VFigure_Rect::PlaceParticle(D3DXVECTOR3& p, D3DXVECTOR3& dir, bool spin) {
  const float w = static_cast<float>(width.value), h = static_cast<float>(height.value);
  D3DXVECTOR3 q = centre.value;
  q.x += -w / 2.0f + RandomUnit() * w;
  q.y += -h / 2.0f + RandomUnit() * h;
  const float length = D3DXVec3Length(&q);
  if (length > 0.0f) {
    dir = q / length;
  } else {
    const D3DXVECTOR3 x(1, 0, 0);
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, -(RandomUnit() * 360.0f) * kDegreesToRadians);
    D3DXVec3TransformCoord(&dir, &x, &turn);
  }
  if (spin) {
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, RandomUnit() * 2.0f * kPi);
    const D3DXVECTOR3 q0 = q, d0 = dir;
    D3DXVec3TransformCoord(&q, &q0, &m);
    D3DXVec3TransformCoord(&dir, &d0, &m);
  }
  p += q;
}

bool SVI_VFigure_Rect::GridPoint(D3DXVECTOR3& out, int i, int rows, int columns) {
  out = centre.value;
  if (rows <= 0 || columns <= 0) return false;  // an empty grid has no cells
  const int row = i / columns, col = i % columns;
  const float w = static_cast<float>(width.value), h = static_cast<float>(height.value);
  const float cw = w / static_cast<float>(columns), rh = h / static_cast<float>(rows);
  out.x = col * cw + centre.value.x - (w - cw) / 2.0f;
  out.y = row * rh + centre.value.y - (h - rh) / 2.0f;
  return true;
}

void SVI_VFigure_Rect::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(width.value);
  ar.ReadUInt32(height.value);
  SVI_VFigure::Read(ar, ar.ReadBaseHeader());
}

bool SVI_VFigure_Rect::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VFigure_Rect");
  ar.WriteUInt32(width.value);
  ar.WriteUInt32(height.value);
  WriteBase(ar);
  return true;
}

// Annular sector.

void SVI_VFigure_Sector::PlaceParticle(D3DXVECTOR3& p, D3DXVECTOR3& dir, bool spin) {
  const float inner = static_cast<float>(innerRadius.value), outer = static_cast<float>(outerRadius.value);
  const float spread = static_cast<float>(sector.spread.value);
  const float direction = static_cast<float>(sector.value);
  float d = 0.0f;
  if (outer != 0.0f) {
    const float k = inner / outer;
    d = outer * std::sqrt(k * k + RandomUnit() * (1.0f - k * k));  // uniform over the ring's area
  }
  const float u = -spread + RandomUnit() * 2.0f * spread;
  const float a = ((360.0f - direction) - u / 2.0f) * kDegreesToRadians;
  D3DXVECTOR3 e(std::cos(a), std::sin(a), 0.0f);
  if (spin) {
    const float v = -spread + RandomUnit() * 2.0f * spread;
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, ((360.0f - direction) - v / 2.0f) * kDegreesToRadians);
    const D3DXVECTOR3 e0 = e;
    D3DXVec3TransformCoord(&e, &e0, &m);
  }
  dir = e;
  p += e * d + centre.value;
}

void SVI_VFigure_Sector::RandomPointInside(D3DXVECTOR3& p) {
  D3DXVECTOR3 scratch;
  PlaceParticle(p, scratch, false);
}

bool SVI_VFigure_Sector::GridPoint(D3DXVECTOR3& out, int i, int rows, int columns) {
  out = centre.value;
  if (rows <= 0 || columns <= 0) return false;  // an empty grid has no cells
  const int row = i / columns, col = i % columns;
  const float inner = static_cast<float>(innerRadius.value), outer = static_cast<float>(outerRadius.value);
  const float spread = static_cast<float>(sector.spread.value);
  const float radius = inner + (outer - inner) / rows * (rows - row - 0.5f);
  const float angle =
      ((static_cast<float>(sector.value) - spread / 2.0f) + spread / columns * (col + 0.5f)) * kDegreesToRadians;
  out.x = std::cos(angle) * radius + centre.value.x;
  out.y = -std::sin(angle) * radius + centre.value.y;
  return true;
}

void SVI_VFigure_Sector::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(innerRadius.value);
  ar.ReadUInt32(outerRadius.value);
  ar.ReadUInt32(sector.value);
  sector.Recompute();
  ar.ReadUInt32(sector.spread.value);
  SVI_VFigure::Read(ar, ar.ReadBaseHeader());
}

bool SVI_VFigure_Sector::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VFigure_Sector");
  ar.WriteUInt32(innerRadius.value);
  ar.WriteUInt32(outerRadius.value);
  ar.WriteUInt32(sector.value);
  ar.WriteUInt32(sector.spread.value);
  WriteBase(ar);
  return true;
}

// Spline curve.

void SVI_VFigure_BSpline::PlaceParticle(D3DXVECTOR3& p, D3DXVECTOR3& dir, bool) {
  const float length = SamplesLength(path.samples);
  CurveCursor cursor(&path.samples);
  D3DXVECTOR3 q, tangent;
  cursor.Seek(&q, &tangent, RandomUnit() * length, 0.0f);
  D3DXVec3Normalize(&dir, &tangent);
  RandomUnit();  // drawn for a sideways shift that is always 0; kept for the sequence of draws
  p += centre.value + q;
}

void SVI_VFigure_BSpline::RandomPointInside(D3DXVECTOR3& p) {
  D3DXVECTOR3 scratch;
  PlaceParticle(p, scratch, false);
}

bool SVI_VFigure_BSpline::GridPoint(D3DXVECTOR3& out, int, int, int) {
  out = centre.value;
  return true;
}

void SVI_VFigure_BSpline::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadBSplinePntVector(ar, path.points);
  path.Rebuild();
  SVI_VFigure::Read(ar, ar.ReadBaseHeader());
}

bool SVI_VFigure_BSpline::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_VFigure_BSpline");
  WriteBSplinePntVector(ar, path.points);
  WriteBase(ar);
  return true;
}

std::unique_ptr<SVI_VFigure> CreateVFigureByName(const char* className) {
  if (!className) return nullptr;
  std::u16string wide;
  for (const char* c = className; *c; ++c) wide.push_back(static_cast<unsigned char>(*c));
  RegisterGeometryReaders();
  return CreateDefault<SVI_VFigure>(wide);
}

SVI_CustomFigure::SVI_CustomFigure() {
  controls.Bind(this);
  DS_SafePtr<SVI_VFigure> figure(CreateVFigureByName("SVI_VFigure_Rect").release());
  SetFigure(figure, nullptr);
}

SVI_CustomFigure::SVI_CustomFigure(const SVI_CustomFigure& other) : MediaObjectParam<SVI_VFigure>(other) {
  controls.Bind(this);
  if (SVI_VFigure* held = object()) held->Bind(controls);
}

SVI_CustomFigure& SVI_CustomFigure::operator=(const SVI_CustomFigure& other) {
  if (this != &other) {
    controls.Clear();
    MediaObjectParam<SVI_VFigure>::operator=(other);
    if (SVI_VFigure* held = object()) held->Bind(controls);
  }
  return *this;
}

void SVI_CustomFigure::SetFigure(const DS_SafePtr<SVI_VFigure>& figure, MediaControl* source) {
  Set(figure, source);
  controls.Clear();
  if (SVI_VFigure* held = object()) held->Bind(controls);
}

void SVI_CustomFigure::SetSector(unsigned int direction, unsigned int spread, unsigned int radius) {
  std::unique_ptr<SVI_VFigure> made = CreateVFigureByName("SVI_VFigure_Sector");
  auto* sectorFigure = dynamic_cast<SVI_VFigure_Sector*>(made.get());
  if (!sectorFigure) return;
  sectorFigure->innerRadius.Set(0u);
  sectorFigure->outerRadius.Set(radius);
  sectorFigure->sector.spread.Set(spread);
  sectorFigure->sector.Set(direction);
  DS_SafePtr<SVI_VFigure> cell(made.release());
  SetFigure(cell, nullptr);
}
