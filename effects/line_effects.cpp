#include "effects/line_effects.h"

#include <algorithm>
#include <cmath>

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

// Assigns a value with notification when it differs.
void Assign(UINTSclaleTo<float>& param, unsigned int value) {
  if (param.value != value) param.Set(value);
}

}  // namespace

void DS_LineQuadFX::AcquireEffect(IDirect3DTexture9* mask) {
  DS_LineBased::AcquireEffect(mask);
  grid.CreateGrid(2, 2);
  DS_FX_Constructor::RebuildQuad();
}

// ---- DS_PerspectiveFX -----------------------------------------------------------------------

DS_PerspectiveFX::DS_PerspectiveFX() { SetSpeedFactor(speed, 0.02f); }

bool DS_PerspectiveFX::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, tiltA);
  ReadSet(ar, depth);
  if (version >= 2) {
    StoreInt(ar, shape);
    if (version >= 3) ReadSet(ar, tiltB);
  } else {
    std::uint32_t side = 0;
    ar.ReadUInt32(side);
    Assign(tiltB, tiltA.value);
    shape.value = 3;
    shape.undo.OnParamChanged(nullptr);
    if (side == 0) Assign(tiltB, 0);
    if (side == 1) Assign(tiltA, 0);
  }
  return ReadLineBlock(ar);
}

void DS_PerspectiveFX::Update(float t) {
  DS_FX_Constructor::Update(t);
  UpdateLines();
}

void DS_PerspectiveFX::Apply(DS_2D_Light* renderer) {
  SetLineParams(renderer);
  float a = tiltA.scaled, b = tiltB.scaled, w;
  if (shape.value > 1) {
    w = WaveValue(shape.value);
  } else if (shape.value == 0) {
    w = 1.0f;
    b = 0.0f;
  } else {
    w = -1.0f;
    a = 0.0f;
  }
  const float m = std::max(a, b);
  if (m > 0.0f) {
    a /= m;
    b /= m;
  }
  const float theta = Presence() * (w * (a + b) * 0.5f + (a - b) * 0.5f);
  SetFloats(effect, "p_amplitude", {std::sin(theta) * depth.scaled * m * 10.0f});
  SetFloats(effect, "amplitude", {(std::fabs(std::cos(theta)) - 1.0f) * m});
  DrawShape(renderer);
}

// ---- DS_StretchFX ---------------------------------------------------------------------------

DS_StretchFX::DS_StretchFX() { SetSpeedFactor(speed, 0.05f); }

bool DS_StretchFX::Read(DS_IOF_Archive& ar, std::uint32_t) {
  StoreInt(ar, shape);
  ReadSet(ar, stretchA);
  ReadSet(ar, stretchB);
  return ReadLineBlock(ar);
}

void DS_StretchFX::Update(float t) {
  DS_FX_Constructor::Update(t);
  const float a = stretchA.scaled, b = stretchB.scaled;
  float amount;
  if (shape.value > 1)
    amount = WaveValue(shape.value) * (a + b) * 0.5f + (a - b) * 0.5f;
  else if (shape.value == 0)
    amount = -b;
  else
    amount = a;
  currentAmount = amount * Presence();
  UpdateLines();
}

void DS_StretchFX::Apply(DS_2D_Light* renderer) {
  SetLineParams(renderer);
  SetFloats(effect, "amplitude", {currentAmount});
  DrawShape(renderer);
}
