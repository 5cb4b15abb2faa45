// The document resource store: resource links, the store with its current-store slot, textures and meshes
// made from stored records, texture sources and the document canvas. Front door of player/resources.
#pragma once

#include "player/resources/doc_canvas.h"
#include "player/resources/file_link.h"
#include "player/resources/resource_cache.h"
#include "player/resources/resource_store.h"
#include "player/resources/texture_source.h"
