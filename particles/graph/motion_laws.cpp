#include "particles/graph/motion_laws.h"

#include <cmath>

#include "geometry/figures_2d.h"
#include "geometry/stored_values.h"
#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "object_model/params/vgraph.h"
#include "particles/core/particle_core.h"
#include "platform/base/random.h"

namespace {

constexpr float kPi = 3.14159265358979f;
const D3DXVECTOR3 kUp(0.0f, 1.0f, 0.0f);


// A plain word stored without notification.
void ReadWord(DS_IOF_Archive& ar, unsigned int& target) {
  DWORD word = target;
  ar.ReadDWord(word);
  target = word;
}

D3DXVECTOR3 Turned(const D3DXVECTOR3& v, float angle) {
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, angle);
  D3DXVECTOR3 out;
  D3DXVec3TransformNormal(&out, &v, &turn);
  return out;
}

D3DXVECTOR3 UnitOr(const D3DXVECTOR3& v, const D3DXVECTOR3& fallback) {
  const float length = D3DXVec3Length(&v);
  return length > 0.0f && std::isfinite(length) ? v / length : fallback;
}

// +1 for an even draw, -1 for an odd one.
float DrawSign() { return (svi_rand() & 1) != 0 ? -1.0f : 1.0f; }

}  // namespace

float DrawSpeed(const GraphedFloatPair& speed) {
  const float r = RandomUnit();
  const float k = speed.pair.jitter.scaled;
  return speed.graph.ValueAt(0.0f) * speed.pair.value.scaled * (r * (1.0f - k) + k);
}

// ---- Base level ---------------------------------------------------------------------------------------------

void SVI_PtclSys_MotionLaw::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version >= 2) ReadWord(ar, detach.value);
}

void SVI_PtclSys_MotionLaw::Place(ParticleRecord& p, const SVI_VGeom2D* shape) const {
  if (shape != nullptr) {
    D3DXVECTOR3 uv(0.0f, 0.0f, 0.0f);
    if (shape->RandomPoint(&p.position(), &uv)) {
      p.vec[kPtclFigureCoords].x = uv.x;
      p.vec[kPtclFigureCoords].y = uv.y;
    } else {
      p.flags |= kPtclDead;
    }
  }
  if (detach.value != 0) p.DetachFromParent();
}

void SVI_PtclSys_MotionLaw::MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) { Place(p, shape); }

// ---- Kinematic branch ---------------------------------------------------------------------------------------

SVI_PtclSysMLaw_Kinematic::SVI_PtclSysMLaw_Kinematic() { speed.pair.value.Set(100u, nullptr); }

void SVI_PtclSysMLaw_Kinematic::Read(DS_IOF_Archive& ar, std::uint32_t) {
  speed.Read(ar);
  SVI_PtclSys_MotionLaw::Read(ar, ar.ReadBaseHeader());
}

float SVI_PtclSysMLaw_Vector::DrawAngle() const {
  const float a = spread.scaled;
  return direction.scaled + (RandomUnit() * 2.0f * a - a) * 0.5f;
}

void SVI_PtclSysMLaw_Vector::MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) {
  Place(p, shape);
  const float angle = DrawAngle();
  p.direction() = Turned(D3DXVECTOR3(1.0f, 0.0f, 0.0f), -angle);
  p.velocity() = p.direction() * DrawSpeed(speed);
}

void SVI_PtclSysMLaw_Vector::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, direction);
  if (version >= 2) ReadSet(ar, spread);
  SVI_PtclSysMLaw_Kinematic::Read(ar, ar.ReadBaseHeader());
}

// Without a shape the particle starts at the origin with the normal (0, 1, 0).
void SVI_PtclSysMLaw_Normal::MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) {
  const float u = RandomUnit();
  const float v = RandomUnit();
  D3DXVECTOR3 normal = kUp;
  if (shape == nullptr) {
    p.position() = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  } else {
    normal = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    if (!shape->PointAtUV(u, v, &p.position(), &normal)) {
      p.flags |= kPtclDead;
      return;
    }
    if (normal == D3DXVECTOR3(0.0f, 0.0f, 0.0f)) shape->OutwardNormal(&normal, p.position());
  }
  p.direction() = UnitOr(Turned(normal, -DrawAngle()), kUp);
  p.velocity() = p.direction() * DrawSpeed(speed);
}

void SVI_PtclSysMLaw_Normal::Read(DS_IOF_Archive& ar, std::uint32_t) {
  SVI_PtclSysMLaw_Vector::Read(ar, ar.ReadBaseHeader());
}

void SVI_PtclSysMLaw_VelocityField::MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) {
  Place(p, shape);
  AddTransform<PtclTr_VelocityField>(p, &field, RandomUnit());
}

void SVI_PtclSysMLaw_VelocityField::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version > 1) field.Read(ar);
  SVI_PtclSysMLaw_Kinematic::Read(ar, ar.ReadBaseHeader());
}

// ---- Centred branch -----------------------------------------------------------------------------------------

SVI_PtclSysMLaw_Centred::SVI_PtclSysMLaw_Centred() { speed.pair.value.Set(50u, nullptr); }

void SVI_PtclSysMLaw_Centred::ReadCentredLevel(DS_IOF_Archive& ar) {
  (void)ar.ReadBaseHeader();
  speed.Read(ar);
  centreOffset.value = geometry_io::ReadVector(ar, centreOffset.value);
  SVI_PtclSys_MotionLaw::Read(ar, ar.ReadBaseHeader());
}

D3DXVECTOR3 SVI_PtclSysMLaw_Centred::CentreOf(const SVI_VGeom2D* shape) const {
  D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
  if (shape != nullptr) shape->Centre(&centre);
  return centre + centreOffset.value;
}

// Without a shape the centre is the origin and a particle on it moves along (0, 1, 0).
void SVI_PtclSysMLaw_Radial::MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) {
  Place(p, shape);
  const D3DXVECTOR3 away = p.position() - CentreOf(shape);
  D3DXVECTOR3 unit = UnitOr(away, kUp);
  if (D3DXVec3Length(&away) == 0.0f && shape != nullptr) shape->RandomDirection(&unit);
  float sign = 1.0f;
  if (signMode.value == 1) sign = -1.0f;
  else if (signMode.value == 2) sign = DrawSign();
  p.direction() = unit;
  p.velocity() = unit * sign * DrawSpeed(speed);
}

void SVI_PtclSysMLaw_Radial::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version > 1) ReadWord(ar, signMode.value);
  if (version >= 3) {
    ReadCentredLevel(ar);
    return;
  }
  // The centred level as it was stored before version 3: no centre offset.
  (void)ar.ReadBaseHeader();
  speed.Read(ar);
  SVI_PtclSys_MotionLaw::Read(ar, ar.ReadBaseHeader());
}

void SVI_PtclSysMLaw_Spiral::MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) {
  Place(p, shape);
  const float r = RandomUnit();
  const float sign = DrawSign();
  AddTransform<PtclTr_Spiral>(p, r, sign, &spiral, shape, &centreOffset.value);
}

void SVI_PtclSysMLaw_Spiral::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  spiral.Read(ar);
  if (version >= 2)
    ReadCentredLevel(ar);
  else
    SVI_PtclSys_MotionLaw::Read(ar, ar.ReadBaseHeader());
}

SVI_PtclSysMLCentred_Tunel::SVI_PtclSysMLCentred_Tunel() { Rescale(speed.pair.value, 2.0f, 0.0f); }

void SVI_PtclSysMLCentred_Tunel::MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) {
  Place(p, shape);
  AddTransform<Transform>(p, this, DrawSign());
  p.flags |= kPtclNoKinematic;
}

void SVI_PtclSysMLCentred_Tunel::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, depth);
  ReadWord(ar, turnMode);
  ReadWord(ar, depthMode);
  ReadSet(ar, focal);
  ReadCentredLevel(ar);
}

bool SVI_PtclSysMLCentred_Tunel::Transform::Apply(float dt, ParticleRecord& p) {
  const SVI_PtclSysMLCentred_Tunel& l = *law;
  const D3DXVECTOR3 centre = l.CentreOf(l.reference);
  const float turn = l.turnMode == 0 ? 1.0f : l.turnMode == 1 ? -1.0f : sign;
  const float theta = turn * DrawSpeed(l.speed) * dt * kPi / 180.0f;
  const D3DXVECTOR3 from = p.position() - centre;
  p.position() = centre + Turned(from, theta);
  const float t = p.prm[kPtclLife];
  const float depth = l.depth.scaled, focal = l.focal.scaled;
  const float z = l.depthMode == 1 ? depth * (1.0f - t) : depth * t;
  const D3DXVECTOR3 toCentre = centre - p.position();
  p.position().z = z;
  p.velocity() = toCentre;
  const float f = z / (focal + z);
  D3DXVECTOR3& offset = p.vec[kPtclPositionOffset];
  offset = toCentre * f;
  p.scale() *= 1.0f - f;
  p.direction() = UnitOr(toCentre, kUp);
  if (l.depthMode == 1) offset -= toCentre * (depth / (focal + depth));
  return true;
}

// ---- Loop ---------------------------------------------------------------------------------------------------

// Without a shape the particle starts at the origin; the loop transform then moves only its (u, v).
void SVI_PtclSysMLaw_Loop::MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) {
  D3DXVECTOR3 uv(RandomUnit(), RandomUnit(), 0.0f);
  if (shape == nullptr) {
    p.position() = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  } else if (!shape->PointAt(&uv, &p.position(), nullptr) && !shape->RandomPoint(&p.position(), &uv)) {
    p.flags |= kPtclDead;
    return;
  }
  if (placementMode.value == 1)
    p.DetachFromParent();
  else if (placementMode.value == 2)
    AddTransform<PtclTr_Loop>(p, shape, uv.x, uv.y, &loop, RandomUnit());
}

void SVI_PtclSysMLaw_Loop::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  loop.Read(ar);
  if (version > 1) ReadWord(ar, placementMode.value);
  SVI_PtclSys_MotionLaw::Read(ar, ar.ReadBaseHeader());
}

// ---- Readers ------------------------------------------------------------------------------------------------

void RegisterMotionLawReaders() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysMLaw_Kinematic>(u"SVI_PtclSysMLaw_Kinematic");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysMLaw_Radial>(u"SVI_PtclSysMLaw_Radial");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysMLaw_Vector>(u"SVI_PtclSysMLaw_Vector");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysMLaw_Spiral>(u"SVI_PtclSysMLaw_Spiral");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysMLCentred_Tunel>(u"SVI_PtclSysMLCentred_Tunel");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysMLaw_Normal>(u"SVI_PtclSysMLaw_Normal");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysMLaw_Loop>(u"SVI_PtclSysMLaw_Loop");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysMLaw_VelocityField>(u"SVI_PtclSysMLaw_VelocityField");
}
