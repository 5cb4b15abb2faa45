// A device for fuzz targets that create textures or meshes: one hidden window on SDL's offscreen
// driver, made on first use and kept for the run.
#pragma once

#include "platform/d3d9/d3d9.h"

// The device, or nullptr when none can be made here (the target then fuzzes what needs no device).
IDirect3DDevice9* FuzzDevice();
