// Colour parameters: a colour with its transparency, HSB colours, colour lists and gradients.
// Colours are COLORREF values: red in the low byte, the top byte 0.
#pragma once

#include <utility>

#include "object_model/params/collection_params.h"
#include "object_model/params/scaled_params.h"
#include "platform/base/win_types.h"

class DS_IOF_Archive;

class SmartCOLORREF : public MediaParamT<COLORREF> {
 public:
  using MediaParamT<COLORREF>::MediaParamT;
};

struct ColorAlphaParams {
  SmartCOLORREF colour{0xFFFFFF};
  // Transparency in percent; `scaled` is the alpha byte: 255 at 0 %, 0 at 100 %.
  UINTSclaleTo<unsigned char> alpha{-2.55f, 255.0f};
};

// A colour given as hue (degrees), saturation and brightness (percent), kept as floats.
class SmartColorHSB : public MediaControl {
 public:
  SmartColorHSB();
  SmartColorHSB(const SmartColorHSB& other);
  SmartColorHSB& operator=(const SmartColorHSB&) = delete;
  ~SmartColorHSB() override;

  void OnParamChanged(MediaControl*) override { Recompute(); }
  // Stores the three values without telling other listeners, then recomputes once.
  void SetHSB(unsigned int h, unsigned int s, unsigned int b);
  void Recompute();

  MediaParamT<unsigned int> hue{0};
  MediaParamT<unsigned int> saturation{0};
  MediaParamT<unsigned int> brightness{0};
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

 private:
  void Listen();
};

// Gradient stops (position 0..1, colour); three stops by default, the last one selected.
class SmartGradientColor : public SVI_SmartArray<std::pair<float, COLORREF>> {
 public:
  SmartGradientColor();
};

struct ColorListParams {
  ColorListParams();
  void Read(DS_IOF_Archive& ar);

  MediaParamT<int> first{0};
  MediaParamT<int> second{0};
  SVI_SmartVector<COLORREF> colours;
  MediaParamTB<int> selected{-1};
  UINTSclaleTo<unsigned char> alpha{-2.55f, 255.0f};
};

struct ColorChoiceParams {
  ColorChoiceParams();
  // Mode 1 interpolates the gradient; any other mode picks the nearest listed colour.
  COLORREF ColorAt(float t) const;

  MediaParamT<int> mode{0};
  SVI_SmartArray<COLORREF> colours;
  SmartGradientColor gradient;
};
