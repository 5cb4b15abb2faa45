// Whole numbers read from a file's text or bytes as doubles. A conversion that would leave the
// target's range, or a NaN, is refused: the file is in error rather than the conversion undefined.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"

namespace d3dx {

// v as a DWORD, the fraction dropped, when 0 <= v < 2^32.
inline bool ToDword(double v, DWORD* out) {
  if (!(v >= 0.0 && v < 4294967296.0)) return false;
  *out = static_cast<DWORD>(v);
  return true;
}

// v as the 32 bits of a state value, the fraction dropped: -2^31 <= v < 2^32, a negative value
// giving its two's complement.
inline bool ToDwordBits(double v, DWORD* out) {
  if (v < 0.0 && v > -2147483649.0) {
    *out = static_cast<DWORD>(static_cast<std::int32_t>(v));
    return true;
  }
  return ToDword(v, out);
}

}  // namespace d3dx
