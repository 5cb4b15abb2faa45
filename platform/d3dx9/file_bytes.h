// Reading a whole file named by a UTF-16 path.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace d3dx {

// Files larger than this are refused rather than read.
constexpr size_t kMaxFileBytes = 512u << 20;

bool ReadFileBytes(LPCWSTR path, std::vector<BYTE>* out);

}  // namespace d3dx
