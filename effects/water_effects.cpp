#include "effects/water_effects.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/d3dx9effect.h"

namespace {

// A stored value taken as it is, without telling the listeners.
template <class T>
void ReadStored(DS_IOF_Archive& ar, MediaParamT<T>& param) {
  if constexpr (std::is_signed_v<T>) {
    std::int32_t v = param.value;
    ar.ReadInt32(v);
    param.value = v;
  } else {
    std::uint32_t v = static_cast<std::uint32_t>(param.value);
    ar.ReadUInt32(v);
    param.value = v;
  }
  param.undo.OnParamChanged(nullptr);
}

// The current texture of a link, held; none when the link has none.
ComRef<IDirect3DTexture9> HeldLinkTexture(const DS_ImageFileLink& link) {
  return ComRef<IDirect3DTexture9>::Share(StoreLinkTexture(link));
}

// Red, green and blue of a COLORREF (red in the low byte) in 0..1.
void SetColour(ID3DXEffect* effect, const char* name, COLORREF c) {
  SetFloats(effect, name,
            {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
             static_cast<float>((c >> 16) & 0xFF) / 255.0f});
}

void SetSpeedFactor(MediaSpeedParam& speed, float factor) {
  speed.factor = factor;
  speed.offset = 0.0f;
  speed.Recompute();
}

}  // namespace

// ---- DS_WaterfallFX -------------------------------------------------------------------------

DS_WaterfallFX::DS_WaterfallFX() {
  SetSpeedFactor(speed, 0.02f);
  amount.factor = 0.004f;
  amount.Set(0);
  amount.Recompute();
}

DS_WaterfallFX::DS_WaterfallFX(const DS_WaterfallFX& other)
    : DS_DirectionBased(other),
      layerOpacity(other.layerOpacity),
      layerCount(other.layerCount),
      noiseAmplitude(other.noiseAmplitude),
      spare(other.spare),
      threshold(other.threshold),
      noiseMap(other.noiseMap),
      baseColour(other.baseColour),
      switchedOff(other.switchedOff),
      layers(other.layers),
      noiseTexture(other.noiseTexture) {
  noiseShift[0] = other.noiseShift[0];
  noiseShift[1] = other.noiseShift[1];
}

bool DS_WaterfallFX::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, layerOpacity);
  ReadStored(ar, layerCount);
  ReadSet(ar, noiseAmplitude);
  ReadSet(ar, spare);
  ReadSet(ar, threshold);
  ReadImageFileLink(ar, noiseMap);
  ReadStored(ar, baseColour);
  ReadStored(ar, switchedOff);
  return ReadDirectionBlock(ar);
}

void DS_WaterfallFX::AcquireEffect(IDirect3DTexture9* mask) {
  // The count sets the draws of every frame: a hostile count is capped.
  layers.resize(std::min(layerCount.value, kMaxLayers));
  noiseTexture = HeldLinkTexture(noiseMap);
  DS_FX_Constructor::AcquireEffect(mask);
  grid.CreateGrid(2, 2);
  DS_FX_Constructor::RebuildQuad();
}

void DS_WaterfallFX::Update(float t) {
  DS_FX_Constructor::Update(t);
  const float a = amount.scaled, o = layerOpacity.scaled;
  const float step = layers.empty() ? 0.0f : 1.0f / static_cast<float>(layers.size());
  float x = Phase();
  for (Layer& layer : layers) {
    const float f = x - std::trunc(x);
    layer.shiftX = -directionVector.x * f * a;
    layer.shiftY = -directionVector.y * f * a;
    layer.translucency = (1.0f - std::fabs(2.0f * f - 1.0f)) * o;
    x += step;
  }
  const float s = scale.scaled;
  noiseShift[0] = -directionVector.x * 0.1f * Phase() / s;
  noiseShift[1] = -directionVector.y * 0.1f * Phase() / s;
}

void DS_WaterfallFX::Apply(DS_2D_Light* renderer) {
  if (!effect || !renderer) return;
  effect->SetTexture("Mask", maskTexture);
  IDirect3DTexture9** scene = renderer->GetSourceTextureSlot();
  effect->SetTexture("Background", scene ? *scene : nullptr);
  if (switchedOff.value != 0) return;
  if (noiseAmplitude.value > 0) {
    // A noise map without a texture binds none rather than one another object left.
    effect->SetTexture("NoiseMap", noiseTexture.get());
    effect->SetTechnique("Noise");
    SetFloats(effect, "noise_shift", {noiseShift[0], noiseShift[1]});
    const float s = scale.scaled;
    SetFloats(effect, "bump_scale", {ImageWidth(renderer) / ImageHeight(renderer) / s, 1.0f / s});
    SetFloats(effect, "noise_amplitude", {noiseAmplitude.scaled});
    DrawGrid(renderer);
  }
  if (layers.empty()) return;
  effect->SetTechnique("ColorWaves");
  SetColour(effect, "base_color", baseColour.value);
  SetFloats(effect, "treshold", {threshold.scaled});
  for (const Layer& layer : layers) {
    SetFloats(effect, "shift", {layer.shiftX, layer.shiftY});
    SetFloats(effect, "transluency", {layer.translucency});
    DrawGrid(renderer);
  }
}

// ---- DS_CloudFX -----------------------------------------------------------------------------

void ReadCloudParams(DS_IOF_Archive& ar, CloudParams& params) {
  ReadSet(ar, params.p0);
  ReadSet(ar, params.p1);
  ReadSet(ar, params.p2);
  ReadStored(ar, params.mode);
  ReadSet(ar, params.p4);
  ReadSet(ar, params.p5);
}

void ApplyCloudParams(const CloudParams& params, ID3DXEffect* effect) {
  const float p0 = params.p0.scaled, p1 = params.p1.scaled, p2 = params.p2.scaled;
  SetFloats(effect, "PX_Transform", {(p0 - 1.0f) / p0});
  SetFloats(effect, "PY_TransformH", {p1 / p0 + 1.0f});
  SetFloats(effect, "PY_TransformZ", {p1});
  if (params.mode.value != 0)
    SetFloats(effect, "tex_shift", {1.0f, -1.0f, -p2, 1.0f});
  else
    SetFloats(effect, "tex_shift", {1.0f, 1.0f, -p2, 0.0f});
}

DS_CloudFX::DS_CloudFX() {
  scale.factor = 0.008f;
  scale.Recompute();
  SetSpeedFactor(speed, 0.001f);
}

bool DS_CloudFX::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadStored(ar, colour1);
  ReadStored(ar, colour2);
  ReadImageFileLink(ar, cloudImage);
  ReadImageFileLink(ar, secondImage);
  ReadSet(ar, threshold);
  ReadSet(ar, density);
  ReadCloudParams(ar, plane);
  return ReadDirectionBlock(ar);
}

void DS_CloudFX::AcquireEffect(IDirect3DTexture9* mask) {
  cloudTexture = HeldLinkTexture(cloudImage);
  DS_FX_Constructor::AcquireEffect(mask);
  grid.CreateGrid(2, 2);
  RebuildQuad();
}

void DS_CloudFX::RebuildQuad() {
  const D3DXVECTOR3* c[4];
  for (int i = 0; i < 4; ++i) c[i] = &quad.corners[i].value;
  if (grid.vertices.buffer)
    grid.FillBilinear(QuadVertex{c[0]->x, c[0]->y, c[0]->z, 0.0f, 0.0f},
                      QuadVertex{c[1]->x, c[1]->y, c[1]->z, 0.0f, 1.0f},
                      QuadVertex{c[2]->x, c[2]->y, c[2]->z, 1.0f, 0.0f},
                      QuadVertex{c[3]->x, c[3]->y, c[3]->z, 1.0f, 1.0f});
  const DocCanvas& canvas = GetDocCanvas();
  const float w = canvas.width ? static_cast<float>(canvas.width) : 1.0f;
  const float h = canvas.height ? static_cast<float>(canvas.height) : 1.0f;
  maskRect[0] = (c[2]->x - c[0]->x) / w;
  maskRect[1] = c[0]->x / w;
  maskRect[2] = (c[3]->y - c[2]->y) / h;
  maskRect[3] = c[0]->y / h;
}

void DS_CloudFX::Apply(DS_2D_Light* renderer) {
  if (!effect) return;
  effect->SetTexture("Mask", maskTexture);
  // A cloud image without a texture binds none.
  effect->SetTexture("Background", cloudTexture.get());
  const float s = scale.scaled;
  SetFloats(effect, "Scale", {ImageWidth(renderer) / ImageHeight(renderer) / s, 1.0f / s});
  SetFloats(effect, "Threshold", {threshold.scaled});
  SetFloats(effect, "Density", {density.scaled});
  SetColour(effect, "ColorK1", colour1.value);
  SetColour(effect, "ColorK2", colour2.value);
  SetFloats(effect, "Velocity", {-directionVector.x * Phase(), -directionVector.y * Phase()});
  SetFloats(effect, "mask_tex_shift", {maskRect[0], maskRect[1], maskRect[2], maskRect[3]});
  ApplyCloudParams(plane, effect);
  DrawShape(renderer);
}

// ---- DS_WaterFX -----------------------------------------------------------------------------

DS_WaterFX::DS_WaterFX() {
  SetSpeedFactor(speed, 0.02f);
  speed.Set(50);
  speed.Recompute();
  scale.Set(30);
  effectLink = DS_HLSLEffectFile(u"assetpack.dll", 90);
  direction.AddControl(&directionCtrl);
  UpdateDirection();
}

DS_WaterFX::DS_WaterFX(const DS_WaterFX& other)
    : DS_FX_Constructor(other),
      profile(other.profile),
      bumpScale(other.bumpScale),
      amplitude(other.amplitude),
      wavelength(other.wavelength),
      direction(other.direction),
      shadows(other.shadows),
      highlight(other.highlight),
      colour(other.colour),
      bumpMap(other.bumpMap) {
  for (int i = 0; i < 4; ++i) bumpTransform[i] = other.bumpTransform[i];
  direction.AddControl(&directionCtrl);
  UpdateDirection();
}

void DS_WaterFX::UpdateDirection() {
  D3DXMATRIX r;
  D3DXMatrixRotationZ(&r, static_cast<float>(direction.value) * 3.1415927f / 180.0f);
  const D3DXVECTOR4 x(1.0f, 0.0f, 0.0f, 0.0f);
  D3DXVec4Transform(&directionVector, &x, &r);
}

bool DS_WaterFX::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, profile);
  ReadSet(ar, bumpScale);
  ReadSet(ar, amplitude);
  ReadSet(ar, wavelength);
  ReadStored(ar, direction);
  ReadSet(ar, shadows);
  ReadSet(ar, highlight);
  ReadStored(ar, colour);
  ReadImageFileLink(ar, bumpMap);
  return ReadFxBase(*this, ar);
}

void DS_WaterFX::AcquireEffect(IDirect3DTexture9* mask) {
  bumpTexture = HeldLinkTexture(bumpMap);
  DS_FX_Constructor::AcquireEffect(mask);
}

void DS_WaterFX::Update(float t) {
  DS_FX_Constructor::Update(t);
  const float a = Phase() * 0.5f * 9.0f, s = bumpScale.scaled;
  bumpTransform[0] = s * std::cos(a);
  bumpTransform[1] = -s * std::sin(a);
  bumpTransform[2] = s * std::sin(a);
  bumpTransform[3] = s * std::cos(a);
}

void DS_WaterFX::Apply(DS_2D_Light* renderer) {
  if (!effect) return;
  // A bump image without a texture binds none.
  effect->SetTexture("BumpMap", bumpTexture.get());
  SetFloats(effect, "BampTrans", {bumpTransform[0], bumpTransform[1], bumpTransform[2], bumpTransform[3]});
  const float k = profile.scaled, x = 2.0f / k - 1.0f;
  SetFloats(effect, "P1", {k - 1.0f, -1.0f, k - 1.0f});
  SetFloats(effect, "P2", {1.0f, (std::sqrt(x) + x) / (x - 1.0f), 1.0f});
  SetFloats(effect, "Time", {Phase() * 2.0f});
  const float vx = directionVector.x, vy = directionVector.y;
  const float d1 = -0.5f / wavelength.scaled, d2 = -0.5f * amplitude.scaled;
  SetFloats(effect, "Direction1", {vx * d1, vy * d1});
  SetFloats(effect, "Direction2", {vx * d2, vy * d2});
  SetFloats(effect, "Shadows", {shadows.scaled});
  D3DXVECTOR3 half(1.0f, 2.0f, highlight.scaled);
  D3DXVec3Normalize(&half, &half);
  SetFloats(effect, "Vhalf", {half.x, half.y, half.z});
  SetColour(effect, "Color", colour.value);
  ApplyAndDraw(renderer);
}
