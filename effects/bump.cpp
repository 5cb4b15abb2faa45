#include "effects/bump.h"

#include <cmath>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/d3dx9effect.h"

DS_BumpFX::DS_BumpFX() {
  elevation.Set(45u);
  secondSpeed.factor = 0.02f;
  secondSpeed.offset = 0.0f;
  secondSpeed.Set(50);
  secondSpeed.Recompute();
}

DS_BumpFX::DS_BumpFX(const DS_BumpFX& other)
    : DS_FX_Constructor(other),
      pulseMode(other.pulseMode),
      pulseShape(other.pulseShape),
      height(other.height),
      bumpLink(other.bumpLink),
      elevation(other.elevation),
      azimuth(other.azimuth),
      secondSpeed(other.secondSpeed),
      bumpWidth(other.bumpWidth),
      bumpHeight(other.bumpHeight) {
  secondSpeed.time = other.secondSpeed.time;
  secondSpeed.previousTime = other.secondSpeed.previousTime;
  HoldRef(bumpTexture, other.bumpTexture);
  for (int i = 0; i < 4; ++i) quadRect[i] = other.quadRect[i];
}

DS_BumpFX::~DS_BumpFX() { SafeRelease(bumpTexture); }

bool DS_BumpFX::Read(DS_IOF_Archive& ar, std::uint32_t) {
  std::uint32_t v = 0;
  ar.ReadUInt32(v);
  pulseMode.value = static_cast<int>(v);
  v = 0;
  ar.ReadUInt32(v);
  pulseShape.value = static_cast<int>(v);
  ReadSet(ar, height);
  ReadImageFileLink(ar, bumpLink);
  ReadSet(ar, elevation);
  ReadSet(ar, azimuth);
  ReadSet(ar, secondSpeed);
  return ReadFxBase(*this, ar);
}

void DS_BumpFX::AcquireEffect(IDirect3DTexture9* mask) {
  DS_FX_Constructor::AcquireEffect(mask);
  grid.CreateGrid(2, 2);
  DS_FX_Constructor::RebuildQuad();
  IDirect3DTexture9* texture = nullptr;
  bumpWidth = bumpHeight = 0;
  if (DS_DocResManager* store = CurrentDocStore()) {
    // Filter 4 is passed through as stored projects name it.
    ImageTexture& image = store->GetImageTexture(bumpLink, 4);
    texture = image.CurrentTexture();
    bumpWidth = image.imageWidth;
    bumpHeight = image.imageHeight;
  }
  HoldRef(bumpTexture, texture);
  const DocCanvas& canvas = GetDocCanvas();
  const float w = canvas.width ? static_cast<float>(canvas.width) : 1.0f;
  const float h = canvas.height ? static_cast<float>(canvas.height) : 1.0f;
  const float left = quad.corners[0].value.x / w, top = quad.corners[0].value.y / h;
  const float right = quad.corners[2].value.x / w, bottom = quad.corners[3].value.y / h;
  quadRect[0] = left;
  quadRect[1] = top;
  quadRect[2] = 1.0f / (right - left);
  quadRect[3] = 1.0f / (bottom - top);
}

void DS_BumpFX::Update(float t) {
  secondSpeed.Advance(t);
  DS_FX_Constructor::Update(t);
}

void DS_BumpFX::Apply(DS_2D_Light* renderer) {
  if (!effect || !renderer) return;
  IDirect3DTexture9** scene = renderer->GetSourceTextureSlot();
  effect->SetTexture("Background", scene ? *scene : nullptr);
  SetFloats(effect, "BumpStep", {1.0f / static_cast<float>(bumpWidth), 1.0f / static_cast<float>(bumpHeight)});
  SetFloats(effect, "BumpTexScale", {quadRect[0], quadRect[1], quadRect[2], quadRect[3]});
  const float e = elevation.radians, a = azimuth.radians;
  SetFloats(effect, "LightDir", {-std::cos(a) * std::cos(e), -std::sin(a) * std::cos(e), std::sin(e)});
  SetFloats(effect, "AmbientLight", {1.0f - std::sin(e)});
  const float p = Presence();
  const float f = pulseShape.value <= 0 ? p : (WaveValue(pulseShape.value + 1) + 1.0f) * 0.5f * p;
  const float h = height.scaled;
  if (pulseMode.value == 0)
    SetFloats(effect, "Animator", {h * f, 0.0f});
  else if (pulseMode.value == 1)
    SetFloats(effect, "Animator", {h, 1.0f - f});
  else
    SetFloats(effect, "Animator", {h, 0.0f});
  // A link naming nothing binds no bump image rather than the one another object left.
  effect->SetTexture("Bumpmap1", bumpTexture);
  if (mode.value == 0) {
    effect->SetTechnique("Main");
    DrawGrid(renderer);
  } else {
    effect->SetTechnique("MainFX");
    DrawCanvas(renderer);
  }
}
