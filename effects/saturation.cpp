#include "effects/saturation.h"

#include <algorithm>
#include <cmath>

#include "effects/shape_bases.h"
#include "platform/d3dx9/d3dx9effect.h"

// ---- DS_SaturationWaveFX --------------------------------------------------------------------

DS_SaturationWaveFX::DS_SaturationWaveFX() {
  speed.factor = 0.01f;
  speed.offset = 0.0f;
  speed.Set(50);
  speed.Recompute();
}

bool DS_SaturationWaveFX::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadInt32(shape.value);
  shape.undo.OnParamChanged(nullptr);
  ReadSet(ar, extraPercent);
  ReadSet(ar, saturation);
  ar.ReadUInt32(direction.value);
  direction.undo.OnParamChanged(nullptr);
  direction.Recompute();
  ar.ReadUInt32(waveWidth.value);
  waveWidth.undo.OnParamChanged(nullptr);
  return ReadFxBase(*this, ar);
}

void DS_SaturationWaveFX::AcquireEffect(IDirect3DTexture9* mask) {
  DS_FX_Constructor::AcquireEffect(mask);
  grid.CreateGrid(2, 2);
  DS_FX_Constructor::RebuildQuad();
}

D3DXVECTOR3 DS_SaturationWaveFX::Travel() const {
  return D3DXVECTOR3(direction.direction.x, -direction.direction.y, direction.direction.z);
}

void DS_SaturationWaveFX::Update(float t) {
  DS_FX_Constructor::Update(t);
  even = 1;
  const D3DXVECTOR3 d = Travel();
  float lo = 0.0f, hi = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const D3DXVECTOR3& p = quad.corners[i].value;
    const float q = p.x * d.x + p.y * d.y + p.z * d.z;
    lo = i == 0 ? q : std::min(lo, q);
    hi = i == 0 ? q : std::max(hi, q);
  }
  nearest = lo;
  farthest = hi + static_cast<float>(waveWidth.value);
  const float phase = Phase();
  const float fraction = phase - std::trunc(phase);
  float f;
  switch (shape.value) {
    case 0:
      f = 1.0f;
      break;
    case 1:
      f = fraction;
      even = static_cast<std::int64_t>(std::trunc(phase)) % 2 == 0 ? 1 : 0;
      break;
    case 2:
      f = 1.0f - 2.0f * std::fabs(fraction - 0.5f);
      break;
    default:
      f = phase;
  }
  f *= Presence();
  const float ax = nearest * d.x, ay = nearest * d.y, bx = farthest * d.x, by = farthest * d.y;
  bandPosition[0] = ax + (bx - ax) * f;
  bandPosition[1] = ay + (by - ay) * f;
  bandPosition[2] = 0.0f;
  strength = saturation.scaled;
}

void DS_SaturationWaveFX::Apply(DS_2D_Light* renderer) {
  float w = 1.0f, h = 1.0f;
  CanvasSize(&w, &h);
  const D3DXVECTOR3 d = Travel();
  SetFloats(effect, "BgSize", {w, h});
  SetFloats(effect, "WaveDir", {d.x, d.y});
  SetFloats(effect, "WavePos", {bandPosition[0], bandPosition[1]});
  SetFloats(effect, "WaveFreq", {3.1415927f / static_cast<float>(waveWidth.value)});
  SetFloats(effect, "SatMax", {even ? strength : 0.0f});
  SetFloats(effect, "SatMin", {even ? 0.0f : strength});
  SetSharedParams(renderer);
  DrawShape(renderer);
}

// ---- DS_SaturationFX ------------------------------------------------------------------------

DS_SaturationFX::DS_SaturationFX() {
  waveWidth.value = 0u;
  speed.factor = 0.1f;
  speed.Recompute();
}

bool DS_SaturationFX::Read(DS_IOF_Archive& ar, std::uint32_t) {
  return DS_SaturationWaveFX::Read(ar, ar.ReadBaseHeader());
}

void DS_SaturationFX::Update(float t) {
  DS_FX_Constructor::Update(t);
  const float f = shape.value == 0 ? 1.0f : (1.0f - WaveValue(shape.value + 1)) / 2.0f;
  strength = saturation.scaled * f * Presence();
  float w = 1.0f, h = 1.0f;
  CanvasSize(&w, &h);
  bandPosition[0] = w;
  bandPosition[1] = 0.0f;
  bandPosition[2] = 0.0f;
}
