#include "particles/graph/motion_law_effect.h"

#include "particles/core/particle_core.h"

SVI_PtclSysEffect_MotionLaw::SVI_PtclSysEffect_MotionLaw() : law(new SVI_PtclSysMLaw_Vector()) {}

bool SVI_PtclSysEffect_MotionLaw::Init(ParticleRecord* p) {
  if (law) law->MakeTransform(*p, nullptr);
  return true;
}

bool SVI_PtclSysEffect_MotionLaw::Apply(const EffectTimeState&, ParticleRecord*) { return true; }

void SVI_PtclSysEffect_MotionLaw::Read(DS_IOF_Archive& ar, std::uint32_t) {
  law = DS_SafePtr<SVI_PtclSys_MotionLaw>(ReadPolymorphic<SVI_PtclSys_MotionLaw>(ar).release());
  ReadBaseLevel(ar);
}

void RegisterMotionLawEffectReader() {
  RegisterEffectReader<SVI_PtclSysEffect_MotionLaw>(u"SVI_PtclSysEffect_MotionLaw");
}
