#include "particles/classic/particle_classic.h"

#include "particles/classic/burst_fountain.h"
#include "particles/classic/rain_glass.h"
#include "particles/classic/ray_of_light.h"
#include "particles/classic/through_space.h"

void RegisterClassicParticleReaders() {
  RegisterBurstFountainReaders();
  RegisterRainOnGlassReader();
  RegisterRayOfLightReader();
  RegisterThroughSpaceReader();
}

extern const SceneFamily kClassicParticleFamily{"classic particles", RegisterClassicParticleReaders, nullptr};
