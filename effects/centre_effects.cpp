#include "effects/centre_effects.h"

#include <cmath>

#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/d3dx9effect.h"

namespace {

void StoreInt(DS_IOF_Archive& ar, MediaParamT<int>& param) {
  ar.ReadInt32(param.value);
  param.undo.OnParamChanged(nullptr);
}

void StoreUInt(DS_IOF_Archive& ar, MediaParamT<unsigned int>& param) {
  ar.ReadUInt32(param.value);
  param.undo.OnParamChanged(nullptr);
}

}  // namespace

// ---- DS_ExpandFX ----------------------------------------------------------------------------

DS_ExpandFX::DS_ExpandFX() {
  effectLink = DS_HLSLEffectFile(u"assetpack.dll", 102);
  speed.factor = 0.02f;
  speed.offset = 0.0f;
  speed.Set(50);
  speed.Recompute();
}

bool DS_ExpandFX::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, expand);
  ReadSet(ar, shrink);
  StoreInt(ar, shape);
  if (version < 2) {
    shape.value += 2;
    shape.undo.OnParamChanged(nullptr);
  }
  ar.ReadBaseHeader();
  return ReadCentre(ar);
}

void DS_ExpandFX::Update(float t) {
  DS_FX_Constructor::Update(t);
  const float a = expand.scaled, b = shrink.scaled;
  float amount;
  if (shape.value > 1)
    amount = WaveValue(shape.value) * (a + b) * 0.5f + (a - b) * 0.5f;
  else if (shape.value == 0)
    amount = a;
  else
    amount = -b;
  currentAmount = amount * Presence();
}

void DS_ExpandFX::Apply(DS_2D_Light* renderer) {
  SetCenterParam(renderer);
  if (currentAmount > 0.0f)
    SetFloats(effect, "amplitude", {currentAmount, 0.0f});
  else
    SetFloats(effect, "amplitude", {0.0f, std::fabs(currentAmount)});
  ApplyAndDraw(renderer);
}

// ---- DS_RadialWaveFX ------------------------------------------------------------------------

DS_RadialWaveFX::DS_RadialWaveFX() {
  effectLink = DS_HLSLEffectFile(u"assetpack.dll", 103);
  speed.Set(50);
}

bool DS_RadialWaveFX::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version > 1) {
    ReadSet(ar, amplitude);
    ReadSet(ar, wavelength);
    ReadSet(ar, ringScale);
    StoreInt(ar, outward);
  }
  ar.ReadBaseHeader();
  return ReadCentre(ar);
}

void DS_RadialWaveFX::Apply(DS_2D_Light* renderer) {
  const DocCanvas& canvas = GetDocCanvas();
  const float cw = canvas.width ? static_cast<float>(canvas.width) : 1.0f;
  const float ch = canvas.height ? static_cast<float>(canvas.height) : 1.0f;
  // A ring scale or wave length of 0 would divide by zero: both derived values are finite or left out.
  const float ring = ringScale.scaled != 0.0f ? 75.0f / ringScale.scaled : 1.0f;
  SetFloats(effect, "bg_scale_factor", {1.0f, ring * ImageHeight(renderer) / ImageWidth(renderer)});
  SetFloats(effect, "center", {(centre.value.x + offset.x) / cw, (centre.value.y + offset.y) / ch});
  if (wavelength.scaled != 0.0f) SetFloats(effect, "frequency", {1.0f / wavelength.scaled});
  SetFloats(effect, "amplitude", {amplitude.scaled * Presence()});
  SetFloats(effect, "time", {Phase() * (outward.value != 0 ? 0.08f : -0.08f)});
  ApplyAndDraw(renderer);
}

// ---- DS_RotationFX --------------------------------------------------------------------------

DS_RotationFX::DS_RotationFX() {
  speed.factor = 0.005f;
  speed.offset = 0.0f;
  speed.Recompute();
  // The player steps this object's local time by the elapsed time times its presence.
  timing.timeMode.value = 2;
}

bool DS_RotationFX::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, ellipseRatio);
  StoreUInt(ar, ellipseAngle);
  StoreInt(ar, reverse);
  if (version > 1) {
    StoreInt(ar, fixed);
    ReadSet(ar, startAngle);
  }
  ar.ReadBaseHeader();
  return ReadCentre(ar);
}

void DS_RotationFX::Update(float t) {
  DS_FX_Constructor::Update(t);
  const float s = reverse.value == 0 ? 1.0f : -1.0f;
  const float r = startAngle.scaled;
  currentAngle = fixed.value == 0 ? (Phase() + r) * s : Presence() * s * r;
}

void DS_RotationFX::Apply(DS_2D_Light* renderer) {
  // A ratio of 0 (the default) turns plainly rather than dividing by zero.
  const float e = ellipseRatio.scaled != 0.0f ? ellipseRatio.scaled : 1.0f;
  D3DXMATRIX m1, m2, m3, m31, m;
  D3DXMatrixRotationZ(&m1, currentAngle);
  m1._12 *= e;
  m1._21 /= e;
  const float a = static_cast<float>(ellipseAngle.value) * 3.1415927f / 180.0f;
  D3DXMatrixRotationZ(&m2, a);
  D3DXMatrixRotationZ(&m3, -a);
  D3DXMatrixMultiply(&m31, &m3, &m1);
  D3DXMatrixMultiply(&m, &m31, &m2);
  SetFloats(effect, "coord_transf", {m._11, m._12, m._21, m._22});
  float w = 1.0f, h = 1.0f;
  CanvasSize(&w, &h);
  SetFloats(effect, "offset", {-(centre.value.x + offset.x) / w, -(centre.value.y + offset.y) / h});
  SetFloats(effect, "mix_color", {1.0f, 1.0f, 1.0f, timing.timeMode.value == 1 ? Presence() : 1.0f});
  ApplyAndDraw(renderer);
}
