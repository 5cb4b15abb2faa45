#include "platform/d3dx9/file_bytes.h"

#include "platform/base/files.h"

namespace d3dx {

bool ReadFileBytes(LPCWSTR path, std::vector<BYTE>* out) {
  return path && ReadWholeFile(NativePath(path), kMaxFileBytes, *out);
}

}  // namespace d3dx
