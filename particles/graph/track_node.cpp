#include "particles/graph/track_node.h"

#include "geometry/stored_values.h"
#include "object_model/archive/archive.h"

SVI_PtclSysNode_Track::SVI_PtclSysNode_Track() { SetPhysics(new SVI_PtclSysPhys_Track); }

std::int32_t SVI_PtclSysNode_Track::Update(float dt, const ParticleCells* rootParticles) {
  if (physics) physics->Update(newborn_, rootParticles, dt);
  newborn_.clear();
  return UpdateChildren(dt, rootParticles);
}

void SVI_PtclSysNode_Track::Read(DS_IOF_Archive& ar, std::uint32_t) { ReadEmitterBlock(ar); }

void RegisterTrackNodeReader() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysNode_Track>(u"SVI_PtclSysNode_Track");
}
