#include "effects/light.h"

#include <cmath>

#include "effects/shape_bases.h"
#include "geometry/geometry.h"
#include "platform/d3dx9/d3dx9effect.h"

namespace {

float Smooth(float phase) { return (std::sin(phase * 0.2f) + 1.0f) * 0.5f; }
float Blink(float phase) { return Smooth(phase) > 0.5f ? 1.0f : 0.0f; }
float Flicker(float phase) {
  return static_cast<float>((OctaveValueNoise1D(2, static_cast<double>(phase) * 10.0, 75.0, 0.5) + 1.0) * 0.5);
}

void ReadPoint(DS_IOF_Archive& ar, MediaParamT<D3DXVECTOR3>& point) {
  D3DXVECTOR3 p = point.value;
  ar.ReadFloat(p.x);
  ar.ReadFloat(p.y);
  ar.ReadFloat(p.z);
  point.value = p;
  point.undo.OnParamChanged(nullptr);
}

}  // namespace

const char* BlendTechnique(int blendMode) {
  static constexpr const char* kBlends[] = {"Blend_Normal", "Blend_Screen", "Blend_ColorDodge", "Linear_Dodge",
                                            "Blend_Sum"};
  return blendMode >= 0 && blendMode <= 4 ? kBlends[blendMode] : kBlends[0];
}

// ---- DS_LightFX -----------------------------------------------------------------------------

DS_LightFX::DS_LightFX() {
  speed.Set(40);
  effectLink = DS_HLSLEffectFile(u"assetpack.dll", 76);
}

bool DS_LightFX::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, intensity);
  ar.ReadInt32(pulse.value);
  pulse.undo.OnParamChanged(nullptr);
  return ReadFxBase(*this, ar);
}

float DS_LightFX::PulseValue() const {
  if (pulse.value >= 2) return Flicker(Phase());
  if (pulse.value == 1) return Blink(Phase());
  return Smooth(Phase());
}

void DS_LightFX::Apply(DS_2D_Light* renderer) {
  SetFloats(effect, "multiplier", {intensity.scaled * PulseValue() * Presence()});
  ApplyAndDraw(renderer);
}

// ---- DS_LightFX_II --------------------------------------------------------------------------

bool DS_LightFX_II::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, intensity);
  for (MediaParamT<int>* p : {&pulse, &blendMode}) {
    ar.ReadInt32(p->value);
    p->undo.OnParamChanged(nullptr);
  }
  std::int32_t colour = static_cast<std::int32_t>(blendColor.value);
  ar.ReadInt32(colour);
  blendColor.value = static_cast<COLORREF>(colour);
  blendColor.undo.OnParamChanged(nullptr);
  if (version > 2) {
    ar.ReadInt32(captureMode.value);
    captureMode.undo.OnParamChanged(nullptr);
  }
  ReadFxBase(*this, ar);
  if (version < 2) {
    effectLink = DS_HLSLEffectFile(u"assetpack.dll", 190);
    if (blendMode.value == 3) blendMode.value = 4;
  }
  return true;
}

void DS_LightFX_II::AcquireEffect(IDirect3DTexture9* mask) {
  DS_FX_Constructor::AcquireEffect(mask);
  grid.CreateGrid(2, 2);
  DS_FX_Constructor::RebuildQuad();
}

float DS_LightFX_II::PulseValue() const {
  switch (pulse.value) {
    case 1: return Smooth(Phase());
    case 2: return Blink(Phase());
    case 3: return Flicker(Phase());
    default: return 1.0f;
  }
}

void DS_LightFX_II::SetColour(float alpha) {
  const COLORREF c = blendColor.value;
  SetFloats(effect, "BlendColor", {static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
                                   static_cast<float>((c >> 16) & 0xFFu) / 255.0f, alpha});
}

void DS_LightFX_II::DrawLight(DS_2D_Light* renderer, const char* technique) {
  if (!effect) return;
  effect->SetTexture("Mask", maskTexture);
  IDirect3DTexture9** slot = renderer ? renderer->GetSourceTextureSlot() : nullptr;
  effect->SetTexture("Background", slot ? *slot : nullptr);
  effect->SetTechnique(technique);
  DrawCanvas(renderer);
}

void DS_LightFX_II::Apply(DS_2D_Light* renderer) {
  // The effect is shared with the moving bands: no band here.
  SetFloats(effect, "WaveFreq", {0.0f});
  SetColour(intensity.scaled * PulseValue() * Presence());
  DrawLight(renderer, BlendTechnique(blendMode.value));
}

// ---- DS_LightWaveFX -------------------------------------------------------------------------

DS_LightWaveFX::DS_LightWaveFX() {
  speed.factor = 0.02f;
  speed.offset = 0.0f;
  speed.Recompute();
}

bool DS_LightWaveFX::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadPoint(ar, startPoint);
  ReadPoint(ar, endPoint);
  ar.ReadUInt32(waveWidth.value);
  waveWidth.undo.OnParamChanged(nullptr);
  if (version > 1) {
    ar.ReadInt32(bounce.value);
    bounce.undo.OnParamChanged(nullptr);
  }
  return DS_LightFX_II::Read(ar, ar.ReadBaseHeader());
}

void DS_LightWaveFX::Update(float t) {
  DS_FX_Constructor::Update(t);
  float w;
  if (pulse.value == 0) {
    w = Presence();
  } else {
    w = WaveValue(pulse.value + 1);
    if (bounce.value != 0 && pulse.value < 3 && std::cos(angle.scaled + Phase()) < 0.0f) w = -w;
    w = (w + 1.0f) * 0.5f;
  }
  const D3DXVECTOR3& a = startPoint.value;
  const D3DXVECTOR3& b = endPoint.value;
  position[0] = a.x + (b.x - a.x) * w;
  position[1] = a.y + (b.y - a.y) * w;
  position[2] = a.z + (b.z - a.z) * w;
  D3DXVECTOR3 beam = a - b, unit;
  D3DXVec3Normalize(&unit, &beam);
  beamDirection[0] = unit.x;
  beamDirection[1] = unit.y;
  beamDirection[2] = unit.z;
}

void DS_LightWaveFX::Apply(DS_2D_Light* renderer) {
  float w = 1.0f, h = 1.0f;
  CanvasSize(&w, &h);
  SetFloats(effect, "WaveDir", {beamDirection[0], beamDirection[1]});
  SetFloats(effect, "WavePos", {position[0], position[1]});
  SetFloats(effect, "BgSize", {w, h});
  SetFloats(effect, "WaveFreq", {3.1415927f / static_cast<float>(waveWidth.value)});
  SetColour(pulse.value != 0 ? intensity.scaled * Presence() : intensity.scaled);
  DrawLight(renderer, "Blend_Normal");
}
