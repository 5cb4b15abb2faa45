#include "particles/core/force_effects.h"

#include "particles/core/geometry_base.h"

SVI_PtclSysEffect_ForceGravitation::SVI_PtclSysEffect_ForceGravitation() { direction->Set(270, nullptr); }

bool SVI_PtclSysEffect_ForceGravitation::Apply(const EffectTimeState&, ParticleRecord* p) {
  if (!direction || !strength) return true;
  const D3DXVECTOR4& d = direction->direction;
  p->acceleration() += D3DXVECTOR3(d.x, d.y, d.z) * strength->scaled;
  return true;
}

void SVI_PtclSysEffect_ForceGravitation::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSmartAngleCell(ar, direction);
  ReadScaledFloatCell(ar, strength);
  ReadBaseLevel(ar);
}

bool SVI_PtclSysEffect_ForceDrag::Apply(const EffectTimeState&, ParticleRecord* p) {
  if (!strength) return true;
  const D3DXVECTOR3 v = p->GetWorldVelocity();
  const float speed = D3DXVec3Length(&v);
  if (speed == 0.0f) return true;
  p->acceleration() += v * (strength->scaled * speed);
  return true;
}

void SVI_PtclSysEffect_ForceDrag::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadScaledFloatCell(ar, strength);
  ReadBaseLevel(ar);
}

void RegisterForceEffectReaders() {
  RegisterEffectReader<SVI_PtclSysEffect_ForceGravitation>(u"SVI_PtclSysEffect_ForceGravitation");
  RegisterEffectReader<SVI_PtclSysEffect_ForceDrag>(u"SVI_PtclSysEffect_ForceDrag");
}
