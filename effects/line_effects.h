// The effects placed by a line through a centre, on their own 2 x 2 grid in mode 0: the perspective tilt
// about the line and the stretch across it.
#pragma once

#include "effects/shape_bases.h"

// The line base of the two: its effect comes with the lines computed and the 2 x 2 grid laid on the quad.
class DS_LineQuadFX : public DS_LineBased {
 public:
  void AcquireEffect(IDirect3DTexture9* mask) override;
};

// Swings the picture in depth about the line, between tilt a one way and tilt b the other.
class DS_PerspectiveFX : public DS_LineQuadFX {
 public:
  DS_PerspectiveFX();
  // Version 1 held one tilt and a side selector in place of the shape and the second tilt.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool UsesOffset() const override { return true; }
  void Update(float t) override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_PerspectiveFX(*this); }

  UINTSclaleTo<float> tiltA{0.002f, 0.0f, 0};
  UINTSclaleTo<float> tiltB{0.002f, 0.0f, 0};
  UINTSclaleTo<float> depth{10.0f, 0.0f, 0};
  // 0 the constant tilt a, 1 (or below 0) tilt b the other way, 2 to 5 a wave shape between the two.
  MediaParamT<int> shape{0};
};

// Stretches (positive) or squeezes the picture across the line.
class DS_StretchFX : public DS_LineQuadFX {
 public:
  DS_StretchFX();
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool UsesOffset() const override { return true; }
  void Update(float t) override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_StretchFX(*this); }

  // 0 the constant -b, 1 (or below 0) the constant a, 2 to 5 a wave shape between the two.
  MediaParamT<int> shape{0};
  UINTSclaleTo<float> stretchA{0.01f, 0.0f, 0};
  UINTSclaleTo<float> stretchB{0.01f, 0.0f, 0};
  float currentAmount = 0.0f;
};
