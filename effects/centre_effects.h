// The effects placed by a centre point and drawn over the whole canvas quad: a swelling or shrinking lens,
// circular waves and a rotation about the centre.
#pragma once

#include "effects/shape_bases.h"

// A lens about the centre whose amount swings between the expand amount and minus the shrink amount.
class DS_ExpandFX : public DS_CentralBased {
 public:
  DS_ExpandFX();
  // Version 1 numbered the shapes from the wave shapes: its shape is stored + 2.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool UsesOffset() const override { return true; }
  void Update(float t) override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_ExpandFX(*this); }

  UINTSclaleTo<float> expand{0.005f, 0.0f, 50};
  UINTSclaleTo<float> shrink{0.005f, 0.0f, 0};
  // 0 the expand amount, 1 (or below 0) minus the shrink amount, 2 to 5 a wave shape between the two.
  MediaParamT<int> shape{0};
  float currentAmount = 0.0f;
};

// Circular waves travelling from the centre (outward set) or towards it.
class DS_RadialWaveFX : public DS_CentralBased {
 public:
  DS_RadialWaveFX();
  // A version-1 block has no fields of its own.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool UsesOffset() const override { return true; }
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_RadialWaveFX(*this); }

  UINTSclaleTo<float> amplitude{0.00025f, 0.0f, 50};
  UINTSclaleTo<float> wavelength{0.0001f, 0.001f, 50};
  UINTSclaleTo<float> ringScale{1.0f, 25.0f, 50};
  MediaParamT<int> outward{0};
};

// The picture turned about the centre, optionally along an ellipse: spinning with the clock, or turned to a
// fixed angle as the object fades in. Its local time runs with its presence.
class DS_RotationFX : public DS_CentralBased {
 public:
  DS_RotationFX();
  // Version 1 has no fixed flag and no angle.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool UsesOffset() const override { return true; }
  void Update(float t) override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_RotationFX(*this); }

  // The ratio of the ellipse's axes; 0 is taken as 1, the plain rotation.
  UINTSclaleTo<float> ellipseRatio{0.001f, 0.0f, 0};
  MediaParamT<unsigned int> ellipseAngle{0u};  // degrees
  MediaParamT<int> reverse{0};
  MediaParamT<int> fixed{0};
  UINTSclaleTo<float> startAngle{0.017453292f, 0.0f, 0};  // entered in degrees
  float currentAngle = 0.0f;                                // radians
};
