// The flame background: a band of fire drawn over the slide's picture with the fire effect's "AsEffect"
// technique, and optionally the whole slide captured by the pre-pass and shown through a scrolling bump-map
// distortion, as air shimmering over the fire.
#pragma once

#include <cstdint>

#include "effects/effects.h"
#include "player/document/document.h"

// The distortion pass: a quad over the background image drawn with the captured slide shifted by a bump map.
struct BumpDistortLayer {
  BumpDistortLayer();
  BumpDistortLayer(const BumpDistortLayer&) = delete;
  BumpDistortLayer& operator=(const BumpDistortLayer&) = delete;
  ~BumpDistortLayer();

  // The quad, the bump texture and the effect from the current store; true when the effect is there.
  bool AcquireResources();
  // The quad over a w x h image, and the aspect h / w.
  void Layout(float w, float h);
  // Steps the distortion clock to t and sets "stenght", "Offset" and "bump_scale".
  void Update(float t);

  BackgroundQuad quad;
  DS_ImageFileLink bumpImage{62, u"assetpack.dll"};
  DS_HLSLEffectFile distortEffect{u"assetpack.dll", 63};
  MediaSpeedParam speed;
  UINTSclaleTo<float> strength{0.002f, 0.0f, 0};
  UINTSclaleTo<float> bumpScale{-0.009f, 1.0f, 0};
  ID3DXEffect* effect = nullptr;
  IDirect3DTexture9* bumpTexture = nullptr;
  float aspect = 1.0f;
};

class DS_FlameLight : public DS_2D_Light {
 public:
  DS_FlameLight();
  ~DS_FlameLight() override = default;

  // The embedded fire has no writer in the player: nothing is written.
  bool Write(DS_IOF_Archive&) const override { return false; }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  void CreateDeviceObjects() override;
  void SetDeviceStates() override;
  void RenderFinal(const RenderPass* pass) override;
  void RenderBackground(const RenderPass* pass) override;
  void Update(float slideTime) override;
  bool AppendImageRect(ScreenRectList& list) override { return AppendCanvasRect(list); }
  // Only a stored 1 asks for the distortion; RenderFinal ends a pre-pass only then too.
  bool NeedsPrePass() override { return distortOn.value == 1; }
  void OnImageChanged() override;

  // The band's upper and lower edge for an image of height h.
  float BandTop(float h) const;
  float BandBottom(float h) const;

  MediaParamT<int> fireOn{1};
  MediaParamT<int> distortOn{1};
  MediaParamT<unsigned int> fireOffset{0u};
  DS_FireFX fire;
  BumpDistortLayer distortLayer;
  BackgroundQuad fireQuad;
};
