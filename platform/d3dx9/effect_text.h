// Reader of the effect text form (described in effect_text.md beside this file).
#pragma once

#include <cstddef>
#include <string>

#include "platform/d3dx9/effect_desc.h"

namespace d3dx {

// True when the bytes start with the text form's first line.
bool IsEffectText(const void* data, size_t size);
// Reads an effect; on failure error holds "line N: what went wrong".
bool ParseEffectText(const void* data, size_t size, EffectDesc* out, std::string* error);

}  // namespace d3dx
