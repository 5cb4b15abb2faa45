// The wide string of the object model: UTF-16 code units, as stored in project files.
#pragma once

#include <string>

using svi_string = std::u16string;
