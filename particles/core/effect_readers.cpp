#include "particles/core/effects.h"
#include "particles/core/orientation_effects.h"

void RegisterParticleEffectReaders() { RegisterOrientationEffectReaders(); }
