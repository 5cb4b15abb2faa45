// The parameters of the object model: values that tell their listeners of every change.
#pragma once

#include "object_model/params/collection_params.h"
#include "object_model/params/colour_params.h"
#include "object_model/params/control_points.h"
#include "object_model/params/geometric_params.h"
#include "object_model/params/listeners.h"
#include "object_model/params/media_param.h"
#include "object_model/params/safe_ptr.h"
#include "object_model/params/scaled_params.h"
#include "object_model/params/vgraph.h"
