#include "particles/core/orientation_effects.h"

#include <numbers>

#include "geometry/figures_2d.h"
#include "geometry/vector_utils.h"
#include "particles/core/geometry_base.h"

namespace {

constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;

// rotation = rotation x RotationZ(radians).
void TurnZ(ParticleRecord& p, float radians) {
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, radians);
  p.rotation *= turn;
}

// The turn that brings the local x axis onto `v` (identity for a zero vector, the half turn for -x).
void TurnOnto(ParticleRecord& p, const D3DXVECTOR3& v) {
  D3DXVECTOR3 unit;
  D3DXVec3Normalize(&unit, &v);
  const D3DXVECTOR3 xAxis(1.0f, 0.0f, 0.0f);
  D3DXMATRIX turn;
  MatrixRotationFromTo(&turn, &unit, &xAxis);
  p.rotation *= turn;
}

// -(base + spread x (2r - 1)) in radians: spread evenly over base +- spread, sign reversed.
float SpreadAngle(const DS_SafePtr<AnglePairParam>& angles, float r) {
  if (!angles) return 0.0f;
  return -(angles->value.scaled + angles->jitter.scaled * (2.0f * r - 1.0f));
}

int ModeOf(const DS_SafePtr<MediaParamT<int>>& cell) { return cell ? cell->value : 0; }

}  // namespace

// ---- Rotation -----------------------------------------------------------------------------------------------

SVI_PtclSysEffect_Rotation::SVI_PtclSysEffect_Rotation() : angles(new AnglePairParam()), r(RandomUnit()) {}

SVI_PtclSysEffect_Rotation::SVI_PtclSysEffect_Rotation(const SVI_PtclSysEffect_Rotation& other)
    : SVI_ParticlSystem_Effect(other), angles(other.angles), r(RandomUnit()) {}

bool SVI_PtclSysEffect_Rotation::Apply(const EffectTimeState&, ParticleRecord* p) {
  TurnZ(*p, SpreadAngle(angles, r));
  return true;
}

void SVI_PtclSysEffect_Rotation::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadAnglePairCell(ar, angles);
  ReadBaseLevel(ar);
}

// ---- Angle effects ------------------------------------------------------------------------------------------

bool SVI_PtclSysEffect_Angle::Apply(const EffectTimeState& time, ParticleRecord* p) {
  D3DXMATRIX turn;
  AngleMatrix(&turn, useEffectTime ? time.time : p->life());
  p->rotation *= turn;
  return true;
}

void SVI_PtclSysEffect_Angle::ReadAngleLevel(DS_IOF_Archive& ar) {
  (void)ar.ReadBaseHeader();
  ReadBaseLevel(ar);
}

SVI_PtclSysEffect_AngleBase::SVI_PtclSysEffect_AngleBase() : angles(new AnglePairParam()), r(RandomUnit()) {}

SVI_PtclSysEffect_AngleBase::SVI_PtclSysEffect_AngleBase(const SVI_PtclSysEffect_AngleBase& other)
    : SVI_PtclSysEffect_Angle(other), angles(other.angles), r(RandomUnit()) {}

void SVI_PtclSysEffect_AngleBase::AngleMatrix(D3DXMATRIX* out, float) const {
  D3DXMatrixRotationZ(out, SpreadAngle(angles, r));
}

void SVI_PtclSysEffect_AngleBase::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadAnglePairCell(ar, angles);
  ReadAngleLevel(ar);
}

void SVI_PtclSysEffect_AngleDyn::AngleMatrix(D3DXMATRIX* out, float x) const {
  const float degrees = graph.ValueAt(x) * 360.0f * turning.TurnSign();
  D3DXMatrixRotationZ(out, degrees * kDegreesToRadians);
}

void SVI_PtclSysEffect_AngleDyn::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadCustomGraph(ar, graph);
  ReadIntParamCell(ar, turning.turningMode);
  ReadAngleLevel(ar);
}

SVI_PtclSysEffect_Spin::SVI_PtclSysEffect_Spin() : speed(new ScaledFloatPair()), r(RandomUnit()) {
  speed->value.Set(100, nullptr);
}

SVI_PtclSysEffect_Spin::SVI_PtclSysEffect_Spin(const SVI_PtclSysEffect_Spin& other)
    : SVI_PtclSysEffect_Angle(other), speed(other.speed), r(RandomUnit()), turning(other.turning) {}

void SVI_PtclSysEffect_Spin::AngleMatrix(D3DXMATRIX* out, float x) const {
  float degrees = 0.0f;
  if (speed) {
    const float factor = (1.0f - r) * speed->jitter.scaled + r;
    degrees = factor * speed->value.scaled * x * turning.TurnSign();
  }
  D3DXMatrixRotationZ(out, degrees * kDegreesToRadians);
}

void SVI_PtclSysEffect_Spin::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadFloatPairCell(ar, speed);
  ReadIntParamCell(ar, turning.turningMode);
  ReadAngleLevel(ar);
}

bool SVI_PtclSysEffect_Spiner::Apply(const EffectTimeState&, ParticleRecord* p) {
  D3DXMATRIX turn;
  AngleMatrix(&turn, p->age());
  p->rotation *= turn;
  return true;
}

// ---- Orientation in motion, align to source -----------------------------------------------------------------

bool SVI_OrientationInMotion::Apply(const EffectTimeState&, ParticleRecord* p) {
  const D3DXVECTOR3 v = p->GetWorldVelocity();
  switch (ModeOf(mode)) {
    case 1:
      TurnOnto(*p, v);
      break;
    case 2:
      if (v.x < 0.0f) {
        D3DXMATRIX mirror = IdentityMatrix();
        mirror._11 = -1.0f;
        p->rotation *= mirror;
      }
      break;
    case 3:
      if (v.y > 0.0f) {
        D3DXMATRIX mirror = IdentityMatrix();
        mirror._22 = -1.0f;
        p->rotation *= mirror;
      }
      break;
    default:
      break;
  }
  return true;
}

void SVI_OrientationInMotion::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadIntParamCell(ar, mode);
  ReadBaseLevel(ar);
}

bool SVI_PtclSysEffect_AlignToSource::Apply(const EffectTimeState& time, ParticleRecord* p) {
  if (time.sourceFigure == nullptr) return true;
  const D3DXVECTOR3 at = p->GetWorldPosition();
  D3DXVECTOR3 normal(0.0f, 0.0f, 0.0f);
  time.sourceFigure->OutwardNormal(&normal, at);
  TurnOnto(*p, normal);
  return true;
}

void SVI_PtclSysEffect_AlignToSource::Read(DS_IOF_Archive& ar, std::uint32_t) { ReadBaseLevel(ar); }

void RegisterOrientationEffectReaders() {
  RegisterEffectReader<SVI_OrientationInMotion>(u"SVI_OrientationInMotion");
  RegisterEffectReader<SVI_PtclSysEffect_AlignToSource>(u"SVI_PtclSysEffect_AlignToSource");
  RegisterEffectReader<SVI_PtclSysEffect_AngleBase>(u"SVI_PtclSysEffect_AngleBase");
  RegisterEffectReader<SVI_PtclSysEffect_Spin>(u"SVI_PtclSysEffect_Spin");
  RegisterEffectReader<SVI_PtclSysEffect_AngleDyn>(u"SVI_PtclSysEffect_AngleDyn");
}
