// Per-object clocks and time lines, the time-line choice of a description, and the chrono
// controllers stepped by the animation clock.
#pragma once

#include "object_model/timing/chrono.h"
#include "object_model/timing/chrono_wrap.h"
#include "object_model/timing/smart_timing.h"
#include "object_model/timing/svi_timing.h"
#include "object_model/timing/time_lines.h"
