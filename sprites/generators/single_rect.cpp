#include "sprites/generators/single_rect.h"

#include "object_model/archive/archive.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"

// ---- One quad from four corners -----------------------------------------------------------------------------

bool DS_SingleRectGN::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadMediaQuad(ar, rectangle);
  if (version < 2) {
    float skipped = 0.0f;
    ar.ReadFloat(skipped);
    ar.ReadFloat(skipped);
  }
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_StaticGenerator::Read(ar, ar.ReadVersion());
}

void DS_SingleRectGN::AcquireResources(DS_ParticlesObj* object) {
  DS_StaticGenerator::AcquireResources(object);
  if (object == nullptr) return;
  object->SetLayerCount(1);
  object->SetQuadCount(0, 1);
  WriteRectQuad();
}

void DS_SingleRectGN::WriteRectQuad() {
  if (live == nullptr || !live->LockLayer(0)) return;
  // Vertex order: corner 2, corner 1, corner 4, corner 3.
  constexpr int kCorner[4] = {1, 0, 3, 2};
  constexpr float kU[4] = {0.0f, 0.0f, 1.0f, 1.0f}, kV[4] = {1.0f, 0.0f, 1.0f, 0.0f};
  const D3DCOLOR colour = SpriteColour(colour1, 1.0f);
  QuadMeshLayer::Vertex v[4];
  for (int i = 0; i < 4; ++i) {
    const D3DXVECTOR3& at = rectangle.corners[kCorner[i]].value;
    v[i] = {at.x, at.y, at.z, colour, mirrorH.value != 0 ? 1.0f - kU[i] : kU[i], mirrorV.value != 0 ? 1.0f - kV[i] : kV[i]};
  }
  live->SetQuad(0, 0, v);
  live->UnlockLayer(0);
}

namespace {

void DrawSingleRect(DS_2D_Light* renderer, DS_ParticlesObj* object, ID3DXEffect* effect) {
  if (object->LayerCount() == 0) return;
  renderer->DrawQuadRange(MeshDraw::Of(object->layers[0]), &effect, 0, static_cast<int>(object->QuadCount(0)));
}

}  // namespace

// ---- Plant --------------------------------------------------------------------------------------------------

DS_Plant::DS_Plant() { SetScale(windSpeed, 0.02f, 0.0f, windSpeed.value); }

bool DS_Plant::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, windSpeed);
  ReadSet(ar, frequency);
  ReadSet(ar, wMagnitude);
  ReadSet(ar, bMagnitude);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_SingleRectGN::Read(ar, ar.ReadVersion());
}

void DS_Plant::Update(float t, DS_ParticlesObj*) { windSpeed.Advance(t); }

void DS_Plant::Render(DS_2D_Light* renderer, DS_ParticlesObj* object) {
  ID3DXEffect* e = effect.get();
  // The sway is the effect's: without it the plant draws nothing.
  if (e == nullptr || renderer == nullptr || object == nullptr) return;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (timing.timeMode.value == 1) colour[3] = PresenceOf(*this);
  e->SetTechnique("Main");
  e->SetTexture("Texture", FrameTexture(0));
  e->SetFloat("Time", windSpeed.time);
  e->SetFloat("Frequency", frequency.scaled);
  e->SetFloat("WMagnitude", wMagnitude.scaled);
  e->SetFloat("BMagnitude", bMagnitude.scaled);
  e->SetFloatArray("color", colour, 4);
  DrawSingleRect(renderer, object, e);
}

// ---- Static animation ---------------------------------------------------------------------------------------

void StepRestartBackwards(FrameSequence& frames, float t) {
  if (t - frames.frameStart <= 0.0f) frames.frameStart = t;
  if (frames.durations.empty()) return;
  if (frames.frameIndex >= frames.durations.size()) frames.frameIndex = 0;
  if (t - frames.frameStart > frames.durations[frames.frameIndex]) {
    frames.frameStart = t;
    frames.frameIndex = frames.frameIndex == 0 ? static_cast<UINT>(frames.durations.size() - 1) : frames.frameIndex - 1;
  }
}

DS_StaticAnimation::DS_StaticAnimation() {
  SetScale(frameSpeed, 0.01f, 0.0f, frameSpeed.value);
  effectFile = DS_HLSLEffectFile(u"assetpack.dll", kDefaultEffectId);
}

bool DS_StaticAnimation::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, frameSpeed);
  ReadStored(ar, reverse);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_SingleRectGN::Read(ar, ar.ReadVersion());
}

void DS_StaticAnimation::Update(float t, DS_ParticlesObj*) {
  frameSpeed.Advance(t);
  if (textures.empty()) return;
  if (reverse.value != 0)
    StepRestartBackwards(textures.front(), frameSpeed.time);
  else
    textures.front().StepRestart(frameSpeed.time);
}

void DS_StaticAnimation::Render(DS_2D_Light* renderer, DS_ParticlesObj* object) {
  ID3DXEffect* e = effect.get();
  if (e == nullptr || renderer == nullptr || object == nullptr) return;
  const COLORREF c = colour1.colour.value;
  const float colour[4] = {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                           static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                           static_cast<float>(colour1.alpha.scaled) * PresenceOf(*this) / 255.0f};
  e->SetTechnique("Blend_Normal");
  e->SetTexture("Texture", FrameTexture(0));
  e->SetFloatArray("Color", colour, 4);
  DrawSingleRect(renderer, object, e);
}
