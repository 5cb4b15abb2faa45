// Widens ASCII text (names, and paths under the temporary folder) to the code base's wide strings, unit
// by unit; a std::filesystem::path converts to its native string first.
#pragma once

#include <string>

#include "object_model/archive/svi_string.h"

inline svi_string Wide(const std::string& s) { return svi_string(s.begin(), s.end()); }
