#include "particles/core/colour_effects.h"
#include "particles/core/effects.h"
#include "particles/core/force_effects.h"
#include "particles/core/multiplicator_effects.h"
#include "particles/core/orientation_effects.h"
#include "particles/core/time_effects.h"

void RegisterParticleEffectReaders() {
  RegisterTimeEffectReaders();
  RegisterOrientationEffectReaders();
  RegisterColourEffectReaders();
  RegisterMultiplicatorEffectReaders();
  RegisterForceEffectReaders();
}
