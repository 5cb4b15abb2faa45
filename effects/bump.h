// The bump relief: the picture under the quad lit as a relief whose heights come from a bump image.
#pragma once

#include "effects/fx_base.h"
#include "object_model/params/geometric_params.h"

// A light at an elevation and azimuth shades the heights ("Animator": the height and how much of the relief
// is flattened); the pulse (its shape a wave, or the presence alone) scales the height (mode 0), flattens
// the relief as it fades (mode 1) or is left out. Its own 2 x 2 grid in mode 0, the canvas quad otherwise.
class DS_BumpFX : public DS_FX_Constructor {
 public:
  DS_BumpFX();
  DS_BumpFX(const DS_BumpFX& other);
  DS_BumpFX& operator=(const DS_BumpFX&) = delete;
  ~DS_BumpFX() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The effect, the grid, the bump image's texture and the quad's rectangle in canvas units.
  void AcquireEffect(IDirect3DTexture9* mask) override;
  void Update(float t) override;
  // A bump image of no size sends an infinite "BumpStep", a quad of no size an infinite "BumpTexScale".
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_BumpFX(*this); }

  MediaParamT<int> pulseMode{1};
  MediaParamT<int> pulseShape{1};
  UINTSclaleTo<float> height{0.1f, 0.0f, 100};
  DS_ImageFileLink bumpLink;
  SVI_SmartAngle elevation;
  SVI_SmartAngle azimuth;
  MediaSpeedParam secondSpeed;
  IDirect3DTexture9* bumpTexture = nullptr;
  UINT bumpWidth = 0;
  UINT bumpHeight = 0;
  float quadRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
