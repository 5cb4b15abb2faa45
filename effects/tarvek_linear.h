// A linear ripple travelling along a direction in a frame turned about a centre point, seen in perspective.
#pragma once

#include "effects/shape_bases.h"

class DS_TarvekLinear : public DS_DirectionBased {
 public:
  DS_TarvekLinear();
  // A version-1 block has no fields of its own: the defaults stay and the centre is 0.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool UsesOffset() const override { return true; }
  // The effect, then the 2 x 2 grid laid on the quad.
  void AcquireEffect(IDirect3DTexture9* mask) override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_TarvekLinear(*this); }

  SVI_Angle tilt{0};
  UINTSclaleTo<float> distance{0.01f, 0.0f, 100};
  MediaDirection orientation;
  MediaParamT<D3DXVECTOR3> centre{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
};
