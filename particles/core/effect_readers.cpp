#include "particles/core/effects.h"

void RegisterParticleEffectReaders() {}
