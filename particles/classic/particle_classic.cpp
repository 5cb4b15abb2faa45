#include "particles/classic/particle_classic.h"

#include "particles/classic/burst_fountain.h"
#include "particles/classic/field.h"
#include "particles/classic/presets.h"
#include "particles/classic/splash_stream.h"
#include "particles/classic/vortex.h"

void RegisterClassicParticleReaders() {
  RegisterBurstFountainReaders();
  RegisterSplashStreamReaders();
  RegisterVortexReader();
  RegisterPresetReaders();
  RegisterFieldReader();
}

extern const SceneFamily kClassicParticleFamily{"classic particles", RegisterClassicParticleReaders, nullptr};
