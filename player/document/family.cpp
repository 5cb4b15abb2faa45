// The player core's own readers, registered before any family's.
#include "player/document/family.h"

#include "geometry/geometry.h"
#include "object_model/params/vgraph.h"
#include "object_model/timing/smart_timing.h"
#include "player/document/slide_show.h"
#include "player/resources/texture_source.h"

void RegisterPlayerCoreReaders() {
  RegisterTimingReaders();
  RegisterGraphReaders();
  RegisterGeometryReaders();
  RegisterTextureSourceReaders();
  RegisterStandardReader<DS_SlideContainer, DS_SlideContainer>(u"DS_SlideContainer");
}
