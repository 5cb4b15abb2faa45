// The image effects: compiled effects drawn on an effect's own quad or over the whole slide from the picture
// drawn before them. The effect base and its runtime brush, the shape bases, the fire, and the layer erasing,
// move, underwater, waves, colour shift and day to night effects, the saturation, light, blur and bump
// effects, the centre, line and perspective effects, the pattern brushes, the background copy, and the
// waterfall, clouds and water. The slide backgrounds hold a DS_FireFX or a DS_UnderwaterFX and drive it themselves.
#pragma once

#include "effects/blur.h"
#include "effects/bump.h"
#include "effects/canvas_effects.h"
#include "effects/centre_effects.h"
#include "effects/fire.h"
#include "effects/fx_base.h"
#include "effects/light.h"
#include "effects/line_effects.h"
#include "effects/perspective_effects.h"
#include "effects/quad_centre_effects.h"
#include "effects/saturation.h"
#include "effects/shape_bases.h"
#include "effects/tarvek_linear.h"
#include "effects/pattern_brush.h"
#include "effects/background_copy.h"
#include "effects/water_effects.h"
#include "player/document/document.h"

// Registers every reader of the family under its stored class name. Calling it again changes nothing.
void RegisterImageEffectReaders();

// The family entry of the list of scene-object families.
extern const SceneFamily kImageEffectFamily;
