// The effects seen in perspective about a line through a centre: the turn, the light caustics over the whole
// slide and the heat shimmer driven by a scrolling bump image.
#pragma once

#include "effects/shape_bases.h"

// The perspective base of the three: its effect comes with the lines computed and the 2 x 2 grid laid on the
// quad.
class DS_PerspectiveQuadFX : public DS_PerspectiveBased {
 public:
  void AcquireEffect(IDirect3DTexture9* mask) override;
};

// Swings the picture in depth about the line, between -a and b. Its limits and shape are not stored: every
// turn swings between -0.2 and 0.2 along a sine.
class DS_TurnFX : public DS_PerspectiveQuadFX {
 public:
  DS_TurnFX();
  // The block has no fields of its own: the perspective block follows its header at once.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_TurnFX(*this); }

  UINTSclaleTo<float> turnA{0.004f, 0.0f, 50};
  UINTSclaleTo<float> turnB{0.004f, 0.0f, 50};
  // 0 the constant -a, 1 (or below 0) the constant b, 2 to 5 a wave shape between the two.
  MediaParamT<int> shape{3};
};

// Moving light caustics blended over the whole slide: 0 normal, 1 screen, 2 colour dodge, 3 linear dodge,
// 4 sum (other values normal), tinted. Always full-screen, whatever the base's mode: capture 1 reads the layer
// the renderer captures; any other value captures the slide itself before drawing.
class DS_CausticFX : public DS_PerspectiveQuadFX {
 public:
  DS_CausticFX();
  // Version 1 stored a line block in place of the perspective block.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Apply(DS_2D_Light* renderer) override;
  bool IsFullScreen() const override { return true; }
  bool CapturesBackground() const override { return capture.value != 1; }
  bool IsRendererCaptured() const override { return capture.value == 1; }
  DS_FX_Constructor* Clone() const override { return new DS_CausticFX(*this); }

  UINTSclaleTo<float> brightness{0.25f, 0.0f, 100};
  UINTSclaleTo<float> scaleX{0.01f, 0.0f, 200};
  UINTSclaleTo<float> scaleY{0.01f, 0.0f, 200};
  SmartCOLORREF tint{0xFFFFFFu};
  MediaParamT<int> blendMode{0};
  MediaParamT<int> capture{0};
  UINTSclaleTo<float> power{0.07f, 0.0f, 100};
};

// A shimmer of the picture through the bump image "assetpack.dll" 62, scrolled by a drift clock of its own.
class DS_HeatDistortion : public DS_PerspectiveQuadFX {
 public:
  DS_HeatDistortion();
  // Adds a reference to the bump texture and copies the drift clock.
  DS_HeatDistortion(const DS_HeatDistortion& other);
  DS_HeatDistortion& operator=(const DS_HeatDistortion&) = delete;
  ~DS_HeatDistortion() override;

  // Version 2 had no perspective block: the effect base's block follows the three values.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The effect, the lines, the grid and the bump texture of the current store (none when it has no image).
  void AcquireEffect(IDirect3DTexture9* mask) override;
  void Update(float t) override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_HeatDistortion(*this); }

  MediaSpeedParam driftSpeed;
  UINTSclaleTo<float> strength{0.002f, 0.0f, 0};
  UINTSclaleTo<float> bumpScale{-0.009f, 1.0f, 0};
  IDirect3DTexture9* bumpTexture = nullptr;
};
