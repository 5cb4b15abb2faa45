// The track node: an emitter node whose physics is a track from the start. Its particles are born only when
// it is seeded; its update advances the track and its children.
#pragma once

#include <cstdint>

#include "particles/graph/node.h"
#include "particles/graph/track.h"

class SVI_PtclSysNode_Track : public SVI_PtclSysNode_Emitter {
 public:
  // The emitter with a default track physics.
  SVI_PtclSysNode_Track();

  // The physics steps (it bears no newborn), then the children; answers their sum.
  std::int32_t Update(float dt, const ParticleCells* rootParticles) override;
  // The emitter level under its own header; a physics read there replaces the default track.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

void RegisterTrackNodeReader();
