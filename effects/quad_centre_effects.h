// The effects placed by a centre point that draw on their own quad in mode 0 (a grid of 2 x 2 cells) and
// over the canvas quad in the full-screen modes: the bend and the radial and vortical ripples.
#pragma once

#include "effects/shape_bases.h"

// The centre base of the three: its effect comes with the 2 x 2 grid laid on the quad.
class DS_CentralQuadFX : public DS_CentralBased {
 public:
  void AcquireEffect(IDirect3DTexture9* mask) override;
  // "Shift": the phase in turns, its fractional part.
  void SetShift();
};

// Bends the picture about the centre by an angle between -a and a, or swinging between them.
class DS_BendFX : public DS_CentralQuadFX {
 public:
  DS_BendFX();
  // Version 1 numbered its shapes from the sine: its shape is stored + 3.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool UsesOffset() const override { return true; }
  void Update(float t) override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_BendFX(*this); }

  UINTSclaleTo<float> bendA{0.002f, 0.0f, 0};
  UINTSclaleTo<float> bendB{0.002f, 0.0f, 0};
  UINTSclaleTo<float> strength{0.02f, 0.0f, 0};
  // 0 the constant -a, 1 (or below 0) the constant a, 2 to 5 a wave shape between the two.
  MediaParamT<int> shape{0};
  float currentAmount = 0.0f;
};

// A travelling radial ripple displacing along one axis: across ("Amplitude" {A, 0}) or down ({0, A}).
class DS_TarvekRadial : public DS_CentralQuadFX {
 public:
  DS_TarvekRadial();
  // A version-1 block has no crosswise flag: 0.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool UsesOffset() const override { return true; }
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_TarvekRadial(*this); }

  UINTSclaleTo<float> amplitude{0.005f, 0.0f, 0};
  MediaParamT<int> crosswise{0};
};

// A travelling vortex ripple about the centre, squeezed along an ellipse turned by its angle.
class DS_TarvekVortical : public DS_CentralQuadFX {
 public:
  DS_TarvekVortical();
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_TarvekVortical(*this); }

  UINTSclaleTo<float> ellipseDeform{0.001f, 0.0f, 0};
  MediaParamT<unsigned int> ellipseAngle{0u};  // degrees
  // Exactly 1 turns the other way.
  MediaParamT<int> reverse{0};
  UINTSclaleTo<float> amplitude{0.005f, 0.0f, 0};
};
