#include "effects/tarvek_linear.h"

#include <cmath>

#include "platform/d3dx9/d3dx9effect.h"

DS_TarvekLinear::DS_TarvekLinear() {
  speed.factor = 0.1f;
  speed.offset = 0.0f;
  speed.Recompute();
  amount.factor = 0.002f;
  amount.Set(0);
  amount.Recompute();
}

bool DS_TarvekLinear::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version >= 2) {
    ReadSet(ar, tilt);
    ReadSet(ar, distance);
    ar.ReadUInt32(orientation.value);
    orientation.undo.OnParamChanged(nullptr);
    orientation.Recompute();
    D3DXVECTOR3 c = centre.value;
    ReadFiniteFloat(ar, c.x);
    ReadFiniteFloat(ar, c.y);
    ReadFiniteFloat(ar, c.z);
    centre.value = c;
    centre.undo.OnParamChanged(nullptr);
  }
  return ReadDirectionBlock(ar);
}

void DS_TarvekLinear::AcquireEffect(IDirect3DTexture9* mask) {
  DS_FX_Constructor::AcquireEffect(mask);
  grid.CreateGrid(2, 2);
  DS_FX_Constructor::RebuildQuad();
}

void DS_TarvekLinear::Apply(DS_2D_Light* renderer) {
  SetSharedParams(renderer);
  SetRotationMatrices(renderer, effect, static_cast<float>(orientation.value), centre.value);
  // A distance of 0 sends an infinite inverse, which the effect clamps.
  SetFloats(effect, "PerspectivePrm", {tilt.scaled, 1.0f / distance.scaled});
  SetFloats(effect, "Direction", {directionVector.x * amount.scaled, directionVector.y * amount.scaled});
  const float f = Phase() / 6.2831855f;
  SetFloats(effect, "Shift", {f - std::floor(f)});
  DrawShape(renderer);
}
