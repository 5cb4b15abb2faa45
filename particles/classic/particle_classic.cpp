#include "particles/classic/particle_classic.h"

void RegisterClassicParticleReaders() {}

extern const SceneFamily kClassicParticleFamily{"classic particles", RegisterClassicParticleReaders, nullptr};
