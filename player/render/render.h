// Render utilities of the player: the render context with its view object and current-context slot,
// quads, transform nodes, device-bound objects with blur and glow, grid meshes, device utilities and
// the render-target set. Front door of player/render.
#pragma once

#include "player/render/device_utils.h"
#include "player/render/frame.h"
#include "player/render/grid_mesh.h"
#include "player/render/losable.h"
#include "player/render/prerender.h"
#include "player/render/quads.h"
#include "player/render/render_context.h"
#include "player/render/render_target_set.h"
