// The node-graph particle family: the physics models that decide where particles of a node are born and
// how they move, and the nodes that own them.
#pragma once

#include "particles/graph/graph_object.h"
#include "particles/graph/motion_law_effect.h"
#include "particles/graph/motion_laws.h"
#include "particles/graph/node.h"
#include "particles/graph/physics.h"
#include "particles/graph/point_groups.h"
#include "particles/graph/source_physics.h"
#include "particles/graph/track.h"
#include "particles/graph/track_node.h"
#include "player/document/document.h"

// Registers every reader of the family under its stored class name. Calling it again changes nothing.
void RegisterParticleGraphReaders();

// The node-graph particle object (description and builder) and the root and emitter nodes.
void RegisterNodeReaders();

// The family entry of the list of scene-object families.
extern const SceneFamily kParticleGraphFamily;
