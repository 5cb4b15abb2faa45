// The effects drawn over the slide's picture through the base's shared drawing: layer erasing, the move,
// the underwater and waves distortions, the colour shift and the day to night.
#pragma once

#include "effects/shape_bases.h"

// Erases the scene under the mask as it fades in ("mask_mod"), or keeps only that part when inverted.
class DS_EraseLayerFX : public DS_FX_Constructor {
 public:
  DS_EraseLayerFX() { mode.value = 2; }
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool UsesOffset() const override { return true; }
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_EraseLayerFX(*this); }

  MediaParamT<int> invert{0};
};

// Shifts the picture along the direction ("Direction"): a constant amount forwards (kind 0) or backwards
// (1), or swinging between the forward and the backward amount along a wave shape (2 to 5).
class DS_MoveFX : public DS_DirectionBased {
 public:
  DS_MoveFX();
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool UsesOffset() const override { return true; }
  void Update(float t) override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_MoveFX(*this); }

  MediaParamT<int> motionKind{0};
  UINTSclaleTo<float> backward{0.0002f, 0.0f, 0};
  float shift[2] = {0.0f, 0.0f};
};

// A travelling wave over the whole picture; held by the underwater background, which reads and drives it.
class DS_UnderwaterFX : public DS_FX_Constructor {
 public:
  DS_UnderwaterFX();
  // The body of a "DS_UnderwaterFX" block (its header read by the caller), then the base's.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_UnderwaterFX(*this); }

  UINTSclaleTo<float> amplitude{0.000125f, 0.0f, 50};
  UINTSclaleTo<float> wavelength{0.002f, 0.001f, 50};
};

// Straight waves travelling in a direction in whole degrees, displacing across (mode 0) or along it.
class DS_WavesFX : public DS_FX_Constructor {
 public:
  DS_WavesFX();
  // Recomputes the vectors, as every copy that draws does.
  DS_WavesFX(const DS_WavesFX& other);
  DS_WavesFX& operator=(const DS_WavesFX&) = delete;
  // Stores the direction and mode without notice: a read description keeps the vectors it had.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool UsesOffset() const override { return true; }
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_WavesFX(*this); }
  void UpdateDirection();

  UINTSclaleTo<float> amplitude{0.00025f, 0.0f, 50};
  UINTSclaleTo<float> wavelength{0.0005f, 0.001f, 50};
  MediaParamT<unsigned int> direction{0u};
  MediaParamT<int> displacementMode{0};
  D3DXVECTOR4 travel{1.0f, 0.0f, 0.0f, 0.0f};
  D3DXVECTOR4 displacement{0.0f, 1.0f, 0.0f, 0.0f};
  SmartCalbackCtrl<DS_WavesFX> directionCtrl{&DS_WavesFX::UpdateDirection, this, &direction};
  SmartCalbackCtrl<DS_WavesFX> modeCtrl{&DS_WavesFX::UpdateDirection, this, &displacementMode};

 private:
  // Registers the two listeners and computes the vectors.
  void Listen();
};

// Shifts the hue and scales saturation and value, with an optional swing of the hue; all of it fades with
// the presence.
class DS_ColorShiftFX : public DS_FX_Constructor {
 public:
  DS_ColorShiftFX();
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The colours from the phase before this call's clock step.
  void Update(float t) override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_ColorShiftFX(*this); }

  MediaParamT<int> shape{2};
  UINTSclaleTo<float> hueSwing{0.005f, 0.0f, 50};
  UINTSclaleTo<float> hueShift{0.01f, 0.0f, 0};
  UINTSclaleTo<float> saturationShift{0.01f, -1.0f, 100};
  UINTSclaleTo<float> valueShift{0.01f, -1.0f, 100};
  float colorShift = 0.0f;
  float saturationFactor = 1.0f;
  float valueFactor = 1.0f;
};

// Multiplies the picture by a colour, lays a soft-light colour over it and desaturates it, faded in with the
// presence; its own 2 x 2 grid in mode 0.
class DS_DayToNight : public DS_FX_Constructor {
 public:
  DS_DayToNight() = default;
  DS_DayToNight(const DS_DayToNight& other);
  DS_DayToNight& operator=(const DS_DayToNight&) = delete;
  // The stored colour floats are used as stored (a non-finite one keeps its default).
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void AcquireEffect(IDirect3DTexture9* mask) override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_DayToNight(*this); }

  SmartCOLORREF multiplyColour{0u};
  SmartColorHSB softLight;
  UINTSclaleTo<float> desaturation{0.01f, 0.0f, 0};
};

// The pair a colour-shift factor is sent as: (f, 0) below 1, else (2 - f, f - 1).
void SplitFactor(float f, float out[2]);
