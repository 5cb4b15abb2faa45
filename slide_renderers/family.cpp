#include "slide_renderers/slide_renderers.h"

namespace {

void RegisterSlideBackgroundReaders() {
  RegisterStandardReader<DS_2D_Light, DS_MatrixCodeLight>(u"DS_MatrixCodeLight");
  RegisterStandardReader<DS_2D_Light, DS_WaterRingLight>(u"DS_WaterRingLight");
  RegisterStandardReader<DS_2D_Light, DS_GlassBallLight>(u"DS_GlassBallLight");
  RegisterStandardReader<DS_2D_Light, FakeLake2D>(u"FakeLake2D");
  RegisterStandardReader<DS_2D_Light, DS_FlameLight>(u"DS_FlameLight");
  RegisterStandardReader<DS_2D_Light, FakeUndervater>(u"FakeUndervater");
}

}  // namespace

extern const SceneFamily kSlideBackgroundFamily{"slide backgrounds", RegisterSlideBackgroundReaders, nullptr};
