// Reader of compiled Direct3D 9 effects (the fx_2_0 binary).
#pragma once

#include <cstddef>
#include <string>

#include "platform/d3dx9/effect_desc.h"

namespace d3dx {

constexpr DWORD kFx2Magic = 0xFEFF0901;

// True when the bytes start with the compiled effect's magic word.
bool IsEffectFx2(const void* data, size_t size);
// Reads an effect; shader bytecode is kept raw. On failure error says what was wrong.
bool ReadEffectFx2(const void* data, size_t size, EffectDesc* out, std::string* error);

}  // namespace d3dx
