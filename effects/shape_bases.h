// The shape bases of the image effects: a direction with an amount, a centre, a line through the centre,
// and a perspective about that line, each handed to the effect in texture units.
#pragma once

#include "effects/fx_base.h"

// Design-canvas width and height of the current render context (1 for a zero size).
void CanvasSize(float* w, float* h);

// An amount and a direction in whole degrees with its vector (cos a, -sin a): y points down the slide.
class DS_DirectionBased : public DS_FX_Constructor {
 public:
  DS_DirectionBased();
  DS_DirectionBased(const DS_DirectionBased& other);
  DS_DirectionBased& operator=(const DS_DirectionBased&) = delete;

  // The "DS_DirectionBased" block (header included), then the effect base's.
  bool ReadDirectionBlock(DS_IOF_Archive& ar);
  void UpdateDirection();

  UINTSclaleTo<float> amount{1.0f, 0.0f, 0};
  MediaParamT<unsigned int> direction{0u};
  D3DXVECTOR4 directionVector{1.0f, 0.0f, 0.0f, 0.0f};
  SmartCalbackCtrl<DS_DirectionBased> directionCtrl{&DS_DirectionBased::UpdateDirection, this, &direction};
};

// A centre point in canvas pixels ("Center"); (0, 0, 0) until one is read.
class DS_CentralBased : public DS_FX_Constructor {
 public:
  DS_CentralBased() = default;
  DS_CentralBased(const DS_CentralBased& other) = default;
  DS_CentralBased& operator=(const DS_CentralBased&) = delete;

  // The centre (non-finite components keep their value), then the effect base's block.
  bool ReadCentre(DS_IOF_Archive& ar);
  // The shared parameters and "Center".
  void SetCenterParam(DS_2D_Light* renderer);

  MediaParamT<D3DXVECTOR3> centre{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
};

// A line through the centre along a direction: "Ln" and "Lt" (unit-normalised line equations along the
// direction and along its normal, in design-canvas units), "t" and "n".
class DS_LineBased : public DS_CentralBased {
 public:
  DS_LineBased() = default;
  DS_LineBased(const DS_LineBased& other);
  DS_LineBased& operator=(const DS_LineBased&) = delete;

  // The "DS_LineBased" block (header included; the centre inside it), then the effect base's.
  bool ReadLineBlock(DS_IOF_Archive& ar);
  void AcquireEffect(IDirect3DTexture9* mask) override;
  void UpdateLines();
  void SetLineParams(DS_2D_Light* renderer);

  MediaDirection lineDirection;
  float ln[3] = {0.0f, 0.0f, 0.0f};
  float lt[3] = {0.0f, 0.0f, 0.0f};
};

// A tilt, a viewing distance and a depth ratio making "Perspective", with "r_matrix2", "r_matrix5" and
// "WorldViewProj". The depth ratio is not stored: 0.8 in every read description.
class DS_PerspectiveBased : public DS_LineBased {
 public:
  DS_PerspectiveBased();
  DS_PerspectiveBased(const DS_PerspectiveBased& other) = default;
  DS_PerspectiveBased& operator=(const DS_PerspectiveBased&) = delete;

  // The "DS_PerspectiveBased" block (header included), then the effect base's.
  bool ReadPerspectiveBlock(DS_IOF_Archive& ar);
  void SetPerspectiveParams(DS_2D_Light* renderer);

  SVI_Angle tilt{0};
  UINTSclaleTo<float> distance{0.01f, 0.0f, 100};
  UINTSclaleTo<float> depthRatio{0.01f, 0.0f, 80};
};

// "r_matrix2" (a rotation of texture coordinates by -(degrees + 90) about `point`) and "r_matrix5" (its
// inverse) on `effect`.
void SetRotationMatrices(DS_2D_Light* renderer, ID3DXEffect* effect, float degrees, const D3DXVECTOR3& point);
