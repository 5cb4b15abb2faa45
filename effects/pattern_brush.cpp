#include "effects/pattern_brush.h"

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/d3dx9effect.h"

DS_PatternBrush::DS_PatternBrush() {
  effectLink = DS_HLSLEffectFile(u"assetpack.dll", 78);
  speed.factor = 0.02f;
  speed.offset = 0.0f;
  speed.Set(50);
  speed.Recompute();
  // The time line's fading acts on the pattern's opacity.
  timing.timeMode.value = 1;
}

DS_PatternBrush::DS_PatternBrush(const DS_PatternBrush& other) = default;
DS_PatternBrush::~DS_PatternBrush() = default;
DS_PatternBrushC::DS_PatternBrushC(const DS_PatternBrushC& other) = default;
DS_PatternBrushC::~DS_PatternBrushC() = default;

bool DS_PatternBrush::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadImageFileLink(ar, pattern);
  for (MediaParamT<int>* flip : {&flipVertical, &flipHorizontal}) {
    ar.ReadInt32(flip->value);
    flip->undo.OnParamChanged(nullptr);
  }
  ar.ReadUInt32(rotation.value);
  rotation.undo.OnParamChanged(nullptr);
  ReadSet(ar, patternScale);
  ReadSet(ar, offsetX);
  ReadSet(ar, offsetY);
  return ReadFxBase(*this, ar);
}

bool DS_PatternBrushC::Read(DS_IOF_Archive& ar, std::uint32_t) {
  return DS_PatternBrush::Read(ar, ar.ReadBaseHeader());
}

void DS_PatternBrush::AcquireEffect(IDirect3DTexture9* mask) {
  DS_FX_Constructor::AcquireEffect(mask);
  frames.clear();
  durations.clear();
  patternWidth = patternHeight = 0;
  currentFrame = 0;
  DS_DocResManager* store = CurrentDocStore();
  if (!store) return;
  if (GetLinkExtension(pattern.name) == u".dll") {
    const LinkTextures& list = store->GetTextureList(pattern);
    if (!list.textures.empty()) {
      frames = list.textures;
      durations = list.durations;
      patternWidth = list.width;
      patternHeight = list.height;
      return;
    }
  }
  // A link that lists no frames is a plain image (of one or more frames).
  const ImageTexture& image = store->GetImageTexture(pattern, D3DX_DEFAULT);
  frames = image.textures;
  durations = image.durations;
  patternWidth = image.imageWidth;
  patternHeight = image.imageHeight;
}

void DS_PatternBrush::Update(float t) {
  DS_FX_Constructor::Update(t);
  const float phase = Phase();
  if (phase < frameStart) frameStart = phase;
  if (durations.empty()) return;
  if (currentFrame >= durations.size()) currentFrame = 0;
  if (phase - frameStart > durations[currentFrame]) {
    frameStart = phase;
    currentFrame = (currentFrame + 1) % durations.size();
  }
}

void DS_PatternBrush::Apply(DS_2D_Light* renderer) {
  if (!effect) return;
  SetFloats(effect, "mix_color", {1.0f, 1.0f, 1.0f, timing.timeMode.value == 1 ? Presence() : 1.0f});
  // The tiles divide by the pattern's size and scale: a pattern of no size or scale draws nothing.
  const float s = patternScale.scaled;
  if (patternHeight == 0 || patternWidth == 0 || !(s != 0.0f)) return;
  // A frame without a texture binds none rather than the pattern another brush left on the shared effect.
  effect->SetTexture("Pattern", currentFrame < frames.size() ? frames[currentFrame].get() : nullptr);
  const auto iw = static_cast<float>(patternWidth), ih = static_cast<float>(patternHeight);
  SetFloats(effect, "scale", {iw / ih, 1.0f});
  SetFloats(effect, "offset", {offsetX.scaled, offsetY.scaled});
  float sx = ImageWidth(renderer) / (iw * s);
  float sy = ImageHeight(renderer) / (ih * s);
  if (flipHorizontal.value != 0) sx = -sx;
  if (flipVertical.value != 0) sy = -sy;
  D3DXMATRIX scaling, turn, m;
  D3DXMatrixScaling(&scaling, sx, sy, 1.0f);
  D3DXMatrixRotationZ(&turn, static_cast<float>(rotation.value) * 3.14159265f / 180.0f);
  D3DXMatrixMultiply(&m, &scaling, &turn);
  SetFloats(effect, "coord_transf", {m._11, m._12, m._21, m._22});
  ApplyAndDraw(renderer);
}
