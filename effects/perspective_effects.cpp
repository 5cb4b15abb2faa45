#include "effects/perspective_effects.h"

#include "effects/light.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/d3dx9effect.h"

namespace {

void SetSpeed(MediaSpeedParam& speed, float factor, unsigned int value) {
  speed.factor = factor;
  speed.offset = 0.0f;
  speed.Set(value);
  speed.Recompute();
}

void StoreInt(DS_IOF_Archive& ar, MediaParamT<int>& param) {
  ar.ReadInt32(param.value);
  param.undo.OnParamChanged(nullptr);
}

}  // namespace

void DS_PerspectiveQuadFX::AcquireEffect(IDirect3DTexture9* mask) {
  DS_LineBased::AcquireEffect(mask);
  grid.CreateGrid(2, 2);
  DS_FX_Constructor::RebuildQuad();
}

// ---- DS_TurnFX ------------------------------------------------------------------------------

DS_TurnFX::DS_TurnFX() { SetSpeed(speed, 0.02f, 50); }

bool DS_TurnFX::Read(DS_IOF_Archive& ar, std::uint32_t) { return ReadPerspectiveBlock(ar); }

void DS_TurnFX::Apply(DS_2D_Light* renderer) {
  SetSharedParams(renderer);
  SetRotationMatrices(renderer, effect, static_cast<float>(lineDirection.value), centre.value);
  float a = -turnA.scaled, b = turnB.scaled, w;
  if (shape.value > 1) {
    w = WaveValue(shape.value);
  } else if (shape.value == 0) {
    b = 0.0f;
    w = -1.0f;
  } else {
    a = 0.0f;
    w = 1.0f;
  }
  // From a (w = -1) to b (w = 1). A distance of 0 sends an infinite inverse, which the effect clamps.
  SetFloats(effect, "PerspectivePrm", {Presence() * ((b - a) * (w + 1.0f) * 0.5f + a), 1.0f / distance.scaled});
  DrawShape(renderer);
}

// ---- DS_CausticFX ---------------------------------------------------------------------------

DS_CausticFX::DS_CausticFX() { SetSpeed(speed, 0.01f, 100); }

bool DS_CausticFX::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, brightness);
  ReadSet(ar, scaleX);
  ReadSet(ar, scaleY);
  std::int32_t colour = static_cast<std::int32_t>(tint.value);
  ar.ReadInt32(colour);
  tint.value = static_cast<COLORREF>(colour);
  tint.undo.OnParamChanged(nullptr);
  StoreInt(ar, blendMode);
  StoreInt(ar, capture);
  ReadSet(ar, power);
  return version < 2 ? ReadLineBlock(ar) : ReadPerspectiveBlock(ar);
}

void DS_CausticFX::Apply(DS_2D_Light* renderer) {
  if (!effect) return;
  SetPerspectiveParams(renderer);
  SetFloats(effect, "cauScale", {scaleX.scaled, scaleY.scaled});
  SetFloats(effect, "fTime", {Phase()});
  SetFloats(effect, "fBrightness", {brightness.scaled * Presence()});
  SetFloats(effect, "fPower", {power.scaled});
  const COLORREF c = tint.value;
  SetFloats(effect, "BlendColor", {static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
                                   static_cast<float>((c >> 16) & 0xFFu) / 255.0f, 1.0f});
  effect->SetTexture("Mask", maskTexture);
  IDirect3DTexture9** scene = renderer ? renderer->GetSourceTextureSlot() : nullptr;
  effect->SetTexture("Background", scene ? *scene : nullptr);
  effect->SetTechnique(BlendTechnique(blendMode.value));
  DrawCanvas(renderer);
}

// ---- DS_HeatDistortion ----------------------------------------------------------------------

DS_HeatDistortion::DS_HeatDistortion() { SetSpeed(driftSpeed, 0.001f, 1); }

DS_HeatDistortion::DS_HeatDistortion(const DS_HeatDistortion& other)
    : DS_PerspectiveQuadFX(other), driftSpeed(other.driftSpeed), strength(other.strength), bumpScale(other.bumpScale) {
  // The drift clock's fields come with the copy of its parameter.
  HoldRef(bumpTexture, other.bumpTexture);
}

DS_HeatDistortion::~DS_HeatDistortion() { SafeRelease(bumpTexture); }

bool DS_HeatDistortion::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, driftSpeed);
  ReadSet(ar, strength);
  ReadSet(ar, bumpScale);
  return version < 3 ? ReadFxBase(*this, ar) : ReadPerspectiveBlock(ar);
}

void DS_HeatDistortion::AcquireEffect(IDirect3DTexture9* mask) {
  DS_PerspectiveQuadFX::AcquireEffect(mask);
  IDirect3DTexture9* texture = nullptr;
  if (DS_DocResManager* store = CurrentDocStore()) {
    const DS_ImageFileLink bump(62, u"assetpack.dll");
    texture = store->GetImageTexture(bump, D3DX_DEFAULT).CurrentTexture();
  }
  HoldRef(bumpTexture, texture);
}

void DS_HeatDistortion::Update(float t) {
  DS_FX_Constructor::Update(t);
  driftSpeed.Advance(t);
}

void DS_HeatDistortion::Apply(DS_2D_Light* renderer) {
  if (!effect) return;
  SetLineParams(renderer);
  SetPerspectiveParams(renderer);
  SetFloats(effect, "stenght", {strength.scaled * 0.05f});
  SetFloats(effect, "Offset", {driftSpeed.time, -driftSpeed.time});
  const float s = bumpScale.scaled;
  SetFloats(effect, "bump_scale", {s, s * ImageHeight(renderer) / ImageWidth(renderer)});
  // Without a bump image no texture is bound, rather than the one another object left.
  effect->SetTexture("Bumpmap", bumpTexture);
  DrawShape(renderer);
}
