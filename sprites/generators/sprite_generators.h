// The sprite generators: sprites moved and faded by particle processes, written as quads into the runtime
// object's layers and drawn through the generator's effect, some into an off-screen target laid over the scene
// in a blend mode. Air brushes, the glyph picture, the plant, the static animation, falling stars, wandering
// and walking pictures, fireworks, lightning, radial rays and smoke.
#pragma once

#include "player/document/document.h"
#include "sprites/generators/air_brush.h"
#include "sprites/generators/generator.h"
#include "sprites/generators/lightning.h"
#include "sprites/generators/origin_generator.h"
#include "sprites/generators/path_animation.h"
#include "sprites/generators/processes.h"
#include "sprites/generators/radial_rays.h"
#include "sprites/generators/region_generators.h"
#include "sprites/generators/single_rect.h"
#include "sprites/generators/static_generator.h"
#include "sprites/generators/tex_generator.h"

// Registers every reader of the family under its stored class name. Calling it again changes nothing.
void RegisterSpriteGeneratorReaders();

// The family entry of the list of scene-object families.
extern const SceneFamily kSpriteGeneratorFamily;
