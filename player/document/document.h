// The player's document: object descriptions and runtime objects, the slide show and its slides,
// the slide renderer with its camera and composition, and project loading. Front door of
// player/document.
#pragma once

#include "player/document/camera.h"
#include "player/document/family.h"
#include "player/document/objects.h"
#include "player/document/project_file.h"
#include "player/document/slide_renderer.h"
#include "player/document/slide_show.h"
