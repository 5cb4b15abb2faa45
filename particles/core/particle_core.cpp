#include "particles/core/particle_core.h"

void RegisterParticleCoreReaders() {
  RegisterReader<DS_ABObj_Constructor>(u"SVI_PSTree_Root", StandardReader<DS_ABObj_Constructor, SVI_PSTree_Root>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PSTree_Stem", StandardReader<SVI_IOF_Item, SVI_PSTree_Stem>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PSTree_Leaf", StandardReader<SVI_IOF_Item, SVI_PSTree_Leaf>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PSGeometry_Point", StandardReader<SVI_IOF_Item, SVI_PSGeometry_Point>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PSGeometry_Swarm", StandardReader<SVI_IOF_Item, SVI_PSGeometry_Swarm>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PSSource_Group", StandardReader<SVI_IOF_Item, SVI_PSSource_Group>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PSGeometry_Trace", StandardReader<SVI_IOF_Item, SVI_PSGeometry_Trace>());
}
