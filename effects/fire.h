// The fire: a grid over the effect's quad drawn with technique "Main", mixing two colours through a
// scrolling noise texture and a pattern texture. The flame background holds one and drives it itself
// (construction, copy assignment, reading, SetNoiseParameters with its own world matrix).
#pragma once

#include "effects/fx_base.h"

class DS_FireFX : public DS_FX_Constructor {
 public:
  DS_FireFX();
  DS_FireFX(const DS_FireFX& other);
  DS_FireFX& operator=(const DS_FireFX& other);
  ~DS_FireFX() override;

  // The body of a "DS_FireFX" block of version `version` (its header read by the caller), then the base's.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The pattern and noise textures of the store's links and an 8 x 8 grid over the quad.
  void AcquireEffect(IDirect3DTexture9* mask) override;
  // u from 0 to 1 / repeat across the quad (1 for a repeat of 0), v from 0 to 1 along it.
  void RebuildQuad() override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_FireFX(*this); }

  // "WorldViewProj" for `world`, "ViewProj", "Noise", "Pattern" and the scrolls "c11", "c12", "c13".
  void SetNoiseParameters(const D3DXMATRIX& world);
  // "ColorK1" and "ColorK2" from the two colours.
  void SetColourParameters();

  SmartCOLORREF firstColour{0x0000FFFFu};   // yellow
  SmartCOLORREF secondColour{0x000000FFu};  // red
  MediaParamT<int> spare{0};
  DS_ImageFileLink patternLink{93, u"assetpack.dll"};
  DS_ImageFileLink noiseLink{8, u"assetpack.dll"};
  UINTSclaleTo<float> density{0.01f, -1.0f, 100};
  UINTSclaleTo<float> brightness{0.02f, 0.0f, 15};
  UINTSclaleTo<float> patternRepeat{0.01f, 0.0f, 100};
  IDirect3DTexture9* patternTexture = nullptr;
  IDirect3DTexture9* noiseTexture = nullptr;
};
