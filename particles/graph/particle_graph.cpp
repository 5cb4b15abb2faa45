#include "particles/graph/particle_graph.h"

#include "particles/graph/curve_leaf.h"
#include "particles/graph/curve_physics.h"
#include "particles/graph/exploding.h"
#include "particles/graph/group.h"
#include "particles/graph/line_node.h"
#include "particles/graph/picture.h"
#include "particles/graph/trace_node.h"
#include "particles/graph/stripe_node.h"
#include "particles/graph/text_node.h"
#include "particles/graph/text_physics.h"

namespace {

void RegisterPointGroupReaders() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_RootPnt>(u"SVI_PtclSysPhys_RootPnt");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_ConstPntGroup>(u"SVI_PtclSysPhys_ConstPntGroup");
  // Blocks of the older name are read as constant groups.
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_ConstPntGroup>(u"SVI_PtclSysPhys_PntCloud");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_Swarm>(u"SVI_PtclSysPhys_Swarm");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_Flow>(u"SVI_PtclSysPhys_Flow");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_FixedSpots>(u"SVI_PtclSysPhys_FixedSpots");
}

}  // namespace

void RegisterParticleGraphReaders() {
  RegisterPointGroupReaders();
  RegisterNodeReaders();
  RegisterPictureNodeReaders();
  RegisterMotionLawReaders();
  RegisterSourcePhysicsReaders();
  RegisterTrackPhysicsReaders();
  RegisterMotionLawEffectReader();
  RegisterTrackNodeReader();
  RegisterCurvePhysicsReaders();
  RegisterExplodingReaders();
  RegisterGroupReaders();
  RegisterTextNodeReader();
  RegisterTextPhysicsReaders();
  RegisterCurveLeafReader();
  RegisterStripeLineReaders();
  RegisterLineNodeReader();
  RegisterTraceNodeReader();
}

void RegisterNodeReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, SVI_PtclSys_Constructor>(u"SVI_PtclSys_Constructor");
  RegisterStandardReader<DS_ABObj_Constructor, SVI_PtclSys_Builder>(u"SVI_PtclSys_Builder");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysNode_Root>(u"SVI_PtclSysNode_Root");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysNode_Emitter>(u"SVI_PtclSysNode_Emitter");
}

extern const SceneFamily kParticleGraphFamily{"particle graph", RegisterParticleGraphReaders, nullptr};
