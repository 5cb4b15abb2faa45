// The particle core family: the particle record and its transforms, the parameter blocks, the particle
// geometries and the particle trees (root description, stems, leaves and their runtime mesh object).
#pragma once

#include "particles/core/colour_effects.h"
#include "particles/core/effects.h"
#include "particles/core/emitters.h"
#include "particles/core/force_effects.h"
#include "particles/core/forces.h"
#include "particles/core/geometry_base.h"
#include "particles/core/leaf.h"
#include "particles/core/multiplicator_effects.h"
#include "particles/core/orientation_effects.h"
#include "particles/core/param_blocks.h"
#include "particles/core/particle_record.h"
#include "particles/core/path_transforms.h"
#include "particles/core/presets.h"
#include "particles/core/spawning_geometries.h"
#include "particles/core/text_transforms.h"
#include "particles/core/time_effects.h"
#include "particles/core/trace_leaf.h"
#include "particles/core/transforms.h"
#include "particles/core/tree.h"
#include "player/document/document.h"

// Registers every reader of the family under its stored class name: the particle-tree description, the
// stem and leaf nodes, the spawning geometries and the particle effects. Calling it again changes nothing.
void RegisterParticleCoreReaders();

// The family entry of the list of scene-object families.
extern const SceneFamily kParticleCoreFamily;
