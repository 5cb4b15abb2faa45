#include "effects/canvas_effects.h"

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

void SetSpeed(MediaSpeedParam& speed, float factor, unsigned int value) {
  speed.factor = factor;
  speed.offset = 0.0f;
  speed.Set(value);
  speed.Recompute();
}

}  // namespace

void SplitFactor(float f, float out[2]) {
  if (f < 1.0f) {
    out[0] = f;
    out[1] = 0.0f;
  } else {
    out[0] = 2.0f - f;
    out[1] = f - 1.0f;
  }
}

// ---- DS_EraseLayerFX ------------------------------------------------------------------------

bool DS_EraseLayerFX::Read(DS_IOF_Archive& ar, std::uint32_t) {
  StoreInt(ar, invert);
  return ReadFxBase(*this, ar);
}

void DS_EraseLayerFX::Apply(DS_2D_Light* renderer) {
  const float p = Presence();
  if (invert.value == 0)
    SetFloats(effect, "mask_mod", {1.0f, -p});
  else
    SetFloats(effect, "mask_mod", {0.0f, p});
  ApplyAndDraw(renderer);
}

// ---- DS_MoveFX ------------------------------------------------------------------------------

DS_MoveFX::DS_MoveFX() {
  SetSpeed(speed, 0.02f, 50);
  amount.factor = 0.0002f;
  amount.Set(50);
  amount.Recompute();
  effectLink = DS_HLSLEffectFile(u"assetpack.dll", 91);
}

bool DS_MoveFX::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  StoreInt(ar, motionKind);
  if (version >= 2) ReadSet(ar, backward);
  const bool result = ReadDirectionBlock(ar);
  if (version <= 1) {
    backward = amount;
    backward.NotifyControls(nullptr);
  }
  if (version <= 2) {
    motionKind.value += 3;
    motionKind.undo.OnParamChanged(nullptr);
  }
  return result;
}

void DS_MoveFX::Update(float t) {
  DS_FX_Constructor::Update(t);
  const float a = amount.scaled, b = backward.scaled;
  float v;
  if (motionKind.value > 1) {
    const float w = WaveValue(motionKind.value);
    v = w * (a + b) / 2.0f + (a - b) / 2.0f;
  } else if (motionKind.value == 0) {
    v = a;
  } else {
    v = -a;
  }
  const float p = Presence();
  shift[0] = -directionVector.x * v * p;
  shift[1] = -directionVector.y * v * p;
}

void DS_MoveFX::Apply(DS_2D_Light* renderer) {
  SetFloats(effect, "Direction", {shift[0], shift[1]});
  ApplyAndDraw(renderer);
}

// ---- DS_UnderwaterFX ------------------------------------------------------------------------

DS_UnderwaterFX::DS_UnderwaterFX() {
  speed.Set(25);
  effectLink = DS_HLSLEffectFile(u"assetpack.dll", 88);
}

bool DS_UnderwaterFX::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, amplitude);
  ReadSet(ar, wavelength);
  return ReadFxBase(*this, ar);
}

void DS_UnderwaterFX::Apply(DS_2D_Light* renderer) {
  const float aspect = ImageWidth(renderer) / ImageHeight(renderer);
  const float k = 1.0f / wavelength.scaled;
  SetFloats(effect, "frequency", {k * aspect, k});
  // Not faded with the presence: the background shows it whole.
  SetFloats(effect, "amplitude", {amplitude.scaled});
  SetFloats(effect, "time", {Phase() * 0.08f});
  ApplyAndDraw(renderer);
}

// ---- DS_WavesFX -----------------------------------------------------------------------------

DS_WavesFX::DS_WavesFX() {
  effectLink = DS_HLSLEffectFile(u"assetpack.dll", 77);
  speed.Set(25);
  Listen();
}

DS_WavesFX::DS_WavesFX(const DS_WavesFX& other)
    : DS_FX_Constructor(other),
      amplitude(other.amplitude),
      wavelength(other.wavelength),
      direction(other.direction),
      displacementMode(other.displacementMode) {
  Listen();
}

void DS_WavesFX::Listen() {
  direction.AddControl(&directionCtrl);
  displacementMode.AddControl(&modeCtrl);
  UpdateDirection();
}

bool DS_WavesFX::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, amplitude);
  ReadSet(ar, wavelength);
  StoreUInt(ar, direction);
  StoreInt(ar, displacementMode);
  return ReadFxBase(*this, ar);
}

void DS_WavesFX::UpdateDirection() {
  D3DXMATRIX r;
  const auto turn = static_cast<std::int32_t>(360u - direction.value);
  D3DXMatrixRotationZ(&r, static_cast<float>(turn) * 3.1415927f / 180.0f);
  const D3DXVECTOR4 x(1.0f, 0.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f, 0.0f), back(-1.0f, 0.0f, 0.0f, 0.0f);
  D3DXVec4Transform(&travel, &x, &r);
  D3DXVec4Transform(&displacement, displacementMode.value == 0 ? &y : &back, &r);
}

void DS_WavesFX::Apply(DS_2D_Light* renderer) {
  SetFloats(effect, "direction", {-travel.x, -travel.y});
  SetFloats(effect, "direction_n", {displacement.x, displacement.y});
  SetFloats(effect, "frequency", {1.0f / wavelength.scaled});
  SetFloats(effect, "amplitude", {amplitude.scaled * Presence()});
  SetFloats(effect, "time", {Phase() * 0.08f});
  ApplyAndDraw(renderer);
}

// ---- DS_ColorShiftFX ------------------------------------------------------------------------

DS_ColorShiftFX::DS_ColorShiftFX() { SetSpeed(speed, 0.02f, 50); }

bool DS_ColorShiftFX::Read(DS_IOF_Archive& ar, std::uint32_t) {
  StoreInt(ar, shape);
  ReadSet(ar, hueSwing);
  ReadSet(ar, hueShift);
  ReadSet(ar, saturationShift);
  ReadSet(ar, valueShift);
  return ReadFxBase(*this, ar);
}

void DS_ColorShiftFX::Update(float t) {
  const float p = Presence();
  saturationFactor = saturationShift.scaled * p + 1.0f;
  valueFactor = valueShift.scaled * p + 1.0f;
  float h = 0.0f;
  switch (shape.value) {
    case 0:
      break;
    case 1: {
      const float n = static_cast<float>(static_cast<std::int64_t>(std::floor(Phase())) % 2);
      saturationFactor = (saturationFactor - 1.0f) * n + 1.0f;
      valueFactor = (valueFactor - 1.0f) * n + 1.0f;
      h = hueSwing.scaled * n;
      break;
    }
    case 5:
      h = Phase() / 6.2831855f;
      break;
    default:
      h = WaveValue(shape.value) * hueSwing.scaled;
  }
  colorShift = (hueShift.scaled + h) * p;
  DS_FX_Constructor::Update(t);
}

void DS_ColorShiftFX::Apply(DS_2D_Light* renderer) {
  float v[2], s[2];
  SplitFactor(valueFactor, v);
  SplitFactor(saturationFactor, s);
  SetFloats(effect, "color_shift", {colorShift});
  SetFloats(effect, "val_shift", {v[0], v[1]});
  SetFloats(effect, "sat_shift", {s[0], s[1]});
  ApplyAndDraw(renderer);
}

// ---- DS_DayToNight --------------------------------------------------------------------------

DS_DayToNight::DS_DayToNight(const DS_DayToNight& other)
    : DS_FX_Constructor(other),
      multiplyColour(other.multiplyColour),
      softLight(other.softLight),
      desaturation(other.desaturation) {
  softLight.r = other.softLight.r;
  softLight.g = other.softLight.g;
  softLight.b = other.softLight.b;
  softLight.a = other.softLight.a;
}

bool DS_DayToNight::Read(DS_IOF_Archive& ar, std::uint32_t) {
  std::uint32_t colour = multiplyColour.value;
  ar.ReadUInt32(colour);
  multiplyColour.value = colour;
  multiplyColour.undo.OnParamChanged(nullptr);
  for (MediaParamT<unsigned int>* p : {&softLight.hue, &softLight.saturation, &softLight.brightness}) {
    ar.ReadUInt32(p->value);
    p->undo.OnParamChanged(nullptr);
  }
  ReadFiniteFloat(ar, softLight.r);
  ReadFiniteFloat(ar, softLight.g);
  ReadFiniteFloat(ar, softLight.b);
  ReadFiniteFloat(ar, softLight.a);
  ReadSet(ar, desaturation);
  return ReadFxBase(*this, ar);
}

void DS_DayToNight::AcquireEffect(IDirect3DTexture9* mask) {
  DS_FX_Constructor::AcquireEffect(mask);
  grid.CreateGrid(2, 2);
  DS_FX_Constructor::RebuildQuad();
}

void DS_DayToNight::Apply(DS_2D_Light* renderer) {
  SetSharedParams(renderer);
  const COLORREF c = multiplyColour.value;
  SetFloats(effect, "mul_color", {static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
                                  static_cast<float>((c >> 16) & 0xFFu) / 255.0f, 1.0f});
  SetFloats(effect, "soft_light_color", {softLight.r, softLight.g, softLight.b, softLight.a});
  SetFloats(effect, "Fade", {std::sin(Presence() * 1.5707963f)});
  SetFloats(effect, "Disaturate", {desaturation.scaled});
  DrawShape(renderer);
}
