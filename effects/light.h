// The light effects: a light whose strength pulses over the picture, a coloured light blended over the
// captured slide with one of five blends, and a band of that light moving between two points.
#pragma once

#include "effects/fx_base.h"

// The technique of a blend over the captured slide: 0 "Blend_Normal", 1 "Blend_Screen", 2 "Blend_ColorDodge",
// 3 "Linear_Dodge", 4 "Blend_Sum"; any other mode draws normally rather than with whatever technique the shared
// effect last had.
const char* BlendTechnique(int blendMode);

// "multiplier" = intensity x pulse x presence: smooth (0 or less), blinking (1) or flickering (2 or more).
class DS_LightFX : public DS_FX_Constructor {
 public:
  DS_LightFX();
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_LightFX(*this); }
  // The pulse value at the current phase.
  float PulseValue() const;

  UINTSclaleTo<float> intensity{0.01f, 0.0f, 40};
  MediaParamT<int> pulse{0};
};

// A coloured light ("BlendColor", its alpha intensity x pulse x presence) blended over the whole slide:
// 0 normal, 1 screen, 2 colour dodge, 3 linear dodge, 4 sum (other values normal). Capture mode 1 reads the
// layer the renderer captures; any other value captures the slide itself before drawing.
class DS_LightFX_II : public DS_FX_Constructor {
 public:
  DS_LightFX_II() = default;
  // Blocks below version 2 name effect "assetpack.dll" 190 and store blend mode 4 as 3.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void AcquireEffect(IDirect3DTexture9* mask) override;
  void Apply(DS_2D_Light* renderer) override;
  bool IsFullScreen() const override { return true; }
  bool CapturesBackground() const override { return captureMode.value != 1; }
  bool IsRendererCaptured() const override { return captureMode.value == 1; }
  DS_FX_Constructor* Clone() const override { return new DS_LightFX_II(*this); }
  // The pulse value at the current phase: 1 smooth, 2 blinking, 3 flickering, else steady (1).
  float PulseValue() const;

  UINTSclaleTo<float> intensity{0.01f, 0.0f, 0};
  MediaParamT<int> pulse{0};
  MediaParamT<int> blendMode{0};
  SmartCOLORREF blendColor{0u};
  MediaParamT<int> captureMode{0};

 protected:
  void SetColour(float alpha);
  // "Mask", "Background", the technique and the canvas quad.
  void DrawLight(DS_2D_Light* renderer, const char* technique);
};

// A band of the light (width waveWidth, "WaveFreq" = pi / waveWidth, infinite for 0) at a point moved from
// the start to the end point by the presence (pulse 0) or a wave shape, run back and forth with bounce.
class DS_LightWaveFX : public DS_LightFX_II {
 public:
  DS_LightWaveFX();
  // The wave's own fields, then the "DS_LightFX_II" block (header included).
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Update(float t) override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_LightWaveFX(*this); }

  MediaParamT<D3DXVECTOR3> startPoint{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  MediaParamT<D3DXVECTOR3> endPoint{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  MediaParamT<unsigned int> waveWidth{100u};
  MediaParamT<int> bounce{0};
  float position[3] = {0.0f, 0.0f, 0.0f};
  float beamDirection[3] = {0.0f, 0.0f, 0.0f};
};
