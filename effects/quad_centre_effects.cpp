#include "effects/quad_centre_effects.h"

#include <cmath>

#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/d3dx9effect.h"

namespace {

void StoreInt(DS_IOF_Archive& ar, MediaParamT<int>& param) {
  ar.ReadInt32(param.value);
  param.undo.OnParamChanged(nullptr);
}

void SetSpeedFactor(MediaSpeedParam& speed, float factor) {
  speed.factor = factor;
  speed.offset = 0.0f;
  speed.Recompute();
}

}  // namespace

// ---- DS_CentralQuadFX -----------------------------------------------------------------------

void DS_CentralQuadFX::AcquireEffect(IDirect3DTexture9* mask) {
  DS_CentralBased::AcquireEffect(mask);
  grid.CreateGrid(2, 2);
  DS_FX_Constructor::RebuildQuad();
}

void DS_CentralQuadFX::SetShift() {
  const float f = Phase() / 6.2831855f;
  SetFloats(effect, "Shift", {f - std::floor(f)});
}

// ---- DS_BendFX ------------------------------------------------------------------------------

DS_BendFX::DS_BendFX() { SetSpeedFactor(speed, 0.02f); }

bool DS_BendFX::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, bendA);
  ReadSet(ar, bendB);
  ReadSet(ar, strength);
  StoreInt(ar, shape);
  if (version < 2) {
    shape.value += 3;
    shape.undo.OnParamChanged(nullptr);
  }
  ar.ReadBaseHeader();
  return ReadCentre(ar);
}

void DS_BendFX::Update(float t) {
  DS_FX_Constructor::Update(t);
  const float a = bendA.scaled, b = bendB.scaled;
  if (shape.value > 1)
    currentAmount = WaveValue(shape.value) * (a + b) * 0.5f + (a - b) * 0.5f;
  else if (shape.value == 0)
    currentAmount = -a;
  else
    currentAmount = a;
}

void DS_BendFX::Apply(DS_2D_Light* renderer) {
  SetCenterParam(renderer);
  SetFloats(effect, "Angle", {currentAmount * Presence()});
  SetFloats(effect, "Bend", {strength.scaled});
  DrawShape(renderer);
}

// ---- DS_TarvekRadial ------------------------------------------------------------------------

DS_TarvekRadial::DS_TarvekRadial() { SetSpeedFactor(speed, 0.1f); }

bool DS_TarvekRadial::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, amplitude);
  if (version > 1) {
    StoreInt(ar, crosswise);
  } else {
    crosswise.value = 0;
    crosswise.undo.OnParamChanged(nullptr);
  }
  ar.ReadBaseHeader();
  return ReadCentre(ar);
}

void DS_TarvekRadial::Apply(DS_2D_Light* renderer) {
  SetCenterParam(renderer);
  const float a = amplitude.scaled;
  if (crosswise.value != 0)
    SetFloats(effect, "Amplitude", {a, 0.0f});
  else
    SetFloats(effect, "Amplitude", {0.0f, a});
  SetShift();
  DrawShape(renderer);
}

// ---- DS_TarvekVortical ----------------------------------------------------------------------

DS_TarvekVortical::DS_TarvekVortical() { SetSpeedFactor(speed, 0.1f); }

bool DS_TarvekVortical::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, ellipseDeform);
  ar.ReadUInt32(ellipseAngle.value);
  ellipseAngle.undo.OnParamChanged(nullptr);
  StoreInt(ar, reverse);
  ReadSet(ar, amplitude);
  ar.ReadBaseHeader();
  return ReadCentre(ar);
}

void DS_TarvekVortical::Apply(DS_2D_Light* renderer) {
  SetCenterParam(renderer);
  if (effect) {
    const float a = static_cast<float>(ellipseAngle.value) * 3.1415927f / 180.0f;
    D3DXMATRIX r2, r3;
    D3DXMatrixRotationZ(&r2, a);
    D3DXMatrixRotationZ(&r3, -a);
    effect->SetMatrix("r_matrix2", &r2);
    effect->SetMatrix("r_matrix3", &r3);
  }
  SetFloats(effect, "ElipsDeform", {ellipseDeform.scaled});
  SetFloats(effect, "Amplitude", {reverse.value == 1 ? -amplitude.scaled : amplitude.scaled});
  SetShift();
  DrawShape(renderer);
}
