#include "particles/classic/particle_classic.h"

#include "particles/classic/burst_fountain.h"

void RegisterClassicParticleReaders() { RegisterBurstFountainReaders(); }

extern const SceneFamily kClassicParticleFamily{"classic particles", RegisterClassicParticleReaders, nullptr};
