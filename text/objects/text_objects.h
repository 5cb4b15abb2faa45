// Text objects: flat texts with their fades, shadow and fill, extruded 3D texts, static and scrolling texts
// on the classic single-quad object, text sprites (still, repeated and linking texts on one effect sprite), and
// text links that move the show to another slide.
#pragma once

#include "player/document/document.h"
#include "text/objects/extruded_text.h"
#include "text/objects/flat_text.h"
#include "text/objects/static_text.h"
#include "text/objects/text_sprites.h"

// Registers every reader of the family under its stored class name. Calling it again changes nothing.
void RegisterTextObjectReaders();

// The family entry of the list of scene-object families.
extern const SceneFamily kTextObjectFamily;
