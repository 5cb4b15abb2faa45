// The classic particle systems: routine particles with their inner routines, emitter shapes and emission
// counters, the engine block, the system descriptions and their runtime object.
#pragma once

#include "particles/classic/description.h"
#include "particles/classic/emitter_shapes.h"
#include "particles/classic/engine.h"
#include "particles/classic/routine_particle.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "particles/classic/single_particle.h"
#include "player/document/document.h"

// Registers every reader of the family under its stored class name. Calling it again changes nothing.
void RegisterClassicParticleReaders();

// The family entry of the list of scene-object families.
extern const SceneFamily kClassicParticleFamily;
