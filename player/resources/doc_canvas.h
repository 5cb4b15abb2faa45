// The document's canvas: filled by the slide renderer, read by the effects of other families.
#pragma once

#include "player/render/quads.h"

struct DocCanvas {
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  QuadVerts quad;
  UINT width = 0;
  UINT height = 0;
};
