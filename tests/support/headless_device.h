// A Direct3D device on a hidden window of SDL's offscreen driver, for benchmarks and fuzz targets that
// need real buffers and textures but no player window.
#pragma once

#include "platform/d3d9/d3d9.h"

// Creates a windowed device whose back buffer is width × height (the window is made on first use and kept
// for the process). Null when no device can be made here. The caller releases the device. The window lookup in
// place before the call is in place after it.
IDirect3DDevice9* CreateHeadlessDevice(UINT width, UINT height, D3DFORMAT backBufferFormat = D3DFMT_X8R8G8B8);
