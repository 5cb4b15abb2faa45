#include "particles/classic/particle_classic.h"

#include "particles/classic/burst_fountain.h"
#include "particles/classic/field.h"
#include "particles/classic/particle_path.h"
#include "particles/classic/growing_lines.h"
#include "particles/classic/presets.h"
#include "particles/classic/rain_glass.h"
#include "particles/classic/ray_of_light.h"
#include "particles/classic/shooting_lines.h"
#include "particles/classic/splash_stream.h"
#include "particles/classic/single_particle.h"
#include "particles/classic/through_space.h"
#include "particles/classic/vortex.h"
#include "particles/classic/waving_lines.h"

void RegisterClassicParticleReaders() {
  RegisterBurstFountainReaders();
  RegisterSplashStreamReaders();
  RegisterVortexReader();
  RegisterPresetReaders();
  RegisterFieldReader();
  RegisterRainOnGlassReader();
  RegisterRayOfLightReader();
  RegisterThroughSpaceReader();
  RegisterPathAndWandererReaders();
  RegisterGrowingLineReaders();
  RegisterShootingLineReaders();
  RegisterWavingLineReader();
  RegisterSingleParticleReaders();
}

extern const SceneFamily kClassicParticleFamily{"classic particles", RegisterClassicParticleReaders, nullptr};
