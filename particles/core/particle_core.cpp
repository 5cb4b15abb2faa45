#include "particles/core/particle_core.h"

void RegisterParticleCoreReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, SVI_PSTree_Root>(u"SVI_PSTree_Root");
  RegisterStandardReader<SVI_IOF_Item, SVI_PSTree_Stem>(u"SVI_PSTree_Stem");
  RegisterStandardReader<SVI_IOF_Item, SVI_PSTree_Leaf>(u"SVI_PSTree_Leaf");
  RegisterStandardReader<SVI_IOF_Item, SVI_PSGeometry_Point>(u"SVI_PSGeometry_Point");
  RegisterStandardReader<SVI_IOF_Item, SVI_PSGeometry_Swarm>(u"SVI_PSGeometry_Swarm");
  RegisterStandardReader<SVI_IOF_Item, SVI_PSSource_Group>(u"SVI_PSSource_Group");
  RegisterStandardReader<SVI_IOF_Item, SVI_PSGeometry_Trace>(u"SVI_PSGeometry_Trace");
  RegisterParticleEmitterReaders();
  RegisterParticleEffectReaders();
}

extern const SceneFamily kParticleCoreFamily{"particle core", RegisterParticleCoreReaders, nullptr};
