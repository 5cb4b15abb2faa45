// The special slide backgrounds: renderers that replace the plain slide renderer (flame, underwater, matrix
// code, water rings, glass ball, lake). Each derives from DS_2D_Light and is read through the slide-renderer
// registry under its stored class name. Front door of slide_renderers.
#pragma once

#include "player/document/document.h"
#include "slide_renderers/flame.h"
#include "slide_renderers/glass_ball.h"
#include "slide_renderers/lake.h"
#include "slide_renderers/matrix_code.h"
#include "slide_renderers/underwater.h"
#include "slide_renderers/water_rings.h"

// The family entry of the list of scene-object families.
extern const SceneFamily kSlideBackgroundFamily;
