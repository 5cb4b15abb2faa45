// Water and sky laid over the slide: falling water in translucent colour layers over a scrolling noise, drifting
// clouds projected on a tilted plane, and a moving water surface lit from a rotating bump image.
#pragma once

#include <vector>

#include "effects/shape_bases.h"
#include "object_model/params/colour_params.h"
#include "platform/base/com_ref.h"
#include "platform/d3d9/d3d9.h"

// Water running down the quad along the direction: a noise pass ("Noise") when a noise amplitude is set,
// then one draw per colour layer ("ColorWaves"), each sliding along the direction and fading in and out over
// one cycle, the layers spread evenly over it. Both draw the effect's own 2 x 2 grid whatever the mode.
class DS_WaterfallFX : public DS_DirectionBased {
 public:
  // Stored layer counts above this draw this many layers.
  static constexpr unsigned kMaxLayers = 64;

  struct Layer {
    float shiftX = 0.0f, shiftY = 0.0f, translucency = 0.0f;
  };

  DS_WaterfallFX();
  DS_WaterfallFX(const DS_WaterfallFX& other);
  DS_WaterfallFX& operator=(const DS_WaterfallFX&) = delete;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // It draws only its grid: a full-screen waterfall lets the captured picture be drawn back under it.
  bool KeepsBackground() const override { return false; }
  // The layer list sized to the count (capped), the noise map's texture (none when it has none), the grid.
  void AcquireEffect(IDirect3DTexture9* mask) override;
  // The clock, then each layer's shift and translucency and the noise scroll.
  void Update(float t) override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_WaterfallFX(*this); }

  UINTSclaleTo<float> layerOpacity{-0.01f, 1.0f, 0};
  MediaParamT<unsigned int> layerCount{0u};
  UINTSclaleTo<float> noiseAmplitude{0.0001f, 0.0f, 0};
  UINTSclaleTo<float> spare{1.0f, 0.0f, 0};
  UINTSclaleTo<float> threshold{-0.001f, 1.0f, 0};
  DS_ImageFileLink noiseMap;
  SmartCOLORREF baseColour{0u};
  MediaParamT<int> switchedOff{0};
  std::vector<Layer> layers;
  ComRef<IDirect3DTexture9> noiseTexture;
  float noiseShift[2] = {0.0f, 0.0f};
};

// The plane projection of the clouds (p0 depth, p1 height, p2 texture offset, mode a vertical flip, p4 and
// p5 kept only for the file): the six stored values in order.
void ReadCloudParams(DS_IOF_Archive& ar, CloudParams& params);
// "PX_Transform", "PY_TransformH", "PY_TransformZ" and "tex_shift".
void ApplyCloudParams(const CloudParams& params, ID3DXEffect* effect);

// Clouds from a cloud image scrolling along the direction at the effect's speed, cut by a threshold and a
// density and coloured between two colours; on the quad in mode 0, over the whole slide otherwise. Its
// "Background" is the cloud image, not the captured picture.
class DS_CloudFX : public DS_DirectionBased {
 public:
  DS_CloudFX();
  DS_CloudFX(const DS_CloudFX& other) = default;
  DS_CloudFX& operator=(const DS_CloudFX&) = delete;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // It never reads the captured picture: full-screen clouds are laid over it, drawn back, not in its place.
  bool KeepsBackground() const override { return false; }
  // The cloud image's texture (none when it has none), the effect, the 2 x 2 grid and the quad.
  void AcquireEffect(IDirect3DTexture9* mask) override;
  // The quad with texture coordinates 0 to 1 across it, and the quad's rectangle in canvas units.
  void RebuildQuad() override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_CloudFX(*this); }

  SmartCOLORREF colour1{0u};
  SmartCOLORREF colour2{0u};
  DS_ImageFileLink cloudImage;
  DS_ImageFileLink secondImage;
  UINTSclaleTo<float> threshold{0.02f, 1.0f, 0};
  UINTSclaleTo<float> density{0.02f, 0.0f, 0};
  CloudParams plane;
  ComRef<IDirect3DTexture9> cloudTexture;
  // Quad width and left edge, quad height and top edge, in canvas units.
  float maskRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The slide as a moving water surface: a bump image turned and scaled over time perturbs the picture, two
// travelling wave vectors move it along a direction in whole degrees, a light, a shadow strength and a tint
// shade it. Drawn through the base's shared canvas draw.
class DS_WaterFX : public DS_FX_Constructor {
 public:
  DS_WaterFX();
  // Recomputes the direction vector and starts without a bump texture (acquired again).
  DS_WaterFX(const DS_WaterFX& other);
  DS_WaterFX& operator=(const DS_WaterFX&) = delete;

  // The direction is stored without notice: a read description keeps the vector it had.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The bump image's texture (none when it has none), then the effect.
  void AcquireEffect(IDirect3DTexture9* mask) override;
  // The clock, then the bump transform turning by 4.5 radians a unit of phase.
  void Update(float t) override;
  // Profiles 0 and 10000 send the non-finite "P2" the formula gives.
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_WaterFX(*this); }
  // (cos d, sin d) for the direction d.
  void UpdateDirection();

  UINTSclaleTo<float> profile{0.0001f, 0.0f, 20};
  UINTSclaleTo<float> bumpScale{0.001f, 0.0f, 20};
  UINTSclaleTo<float> amplitude{0.00025f, 0.0f, 20};
  UINTSclaleTo<float> wavelength{0.0005f, 0.001f, 20};
  MediaParamT<unsigned int> direction{40u};
  UINTSclaleTo<float> shadows{0.01f, 0.0f, 0};
  UINTSclaleTo<float> highlight{0.1f, 0.0f, 0};
  SmartCOLORREF colour{0xFFFFFFu};
  DS_ImageFileLink bumpMap{89, u"assetpack.dll"};
  ComRef<IDirect3DTexture9> bumpTexture;
  float bumpTransform[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  D3DXVECTOR4 directionVector{1.0f, 0.0f, 0.0f, 0.0f};
  SmartCalbackCtrl<DS_WaterFX> directionCtrl{&DS_WaterFX::UpdateDirection, this, &direction};
};
