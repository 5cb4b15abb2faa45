// The sprite swarms: flows and rain, fish, ghosts and birds, god rays, sparkles, fog, lightning and grass,
// static pictures, flowers and discharges, with the settings they share and the sprite-array runtime that
// plays them.
#pragma once

#include "player/document/document.h"
#include "sprites/arrays/flows.h"
#include "sprites/arrays/lights.h"
#include "sprites/arrays/pictures.h"
#include "sprites/arrays/runtime.h"
#include "sprites/arrays/settings.h"
#include "sprites/arrays/swimmers.h"

// Registers every reader of the family under its stored class name. Calling it again changes nothing.
void RegisterSpriteArrayReaders();

// The family entry of the list of scene-object families.
extern const SceneFamily kSpriteArrayFamily;
