#include "platform/d3dx9/file_bytes.h"

#include <fstream>

#include "platform/base/files.h"

namespace d3dx {

bool ReadFileBytes(LPCWSTR path, std::vector<BYTE>* out) {
  if (!path) return false;
  std::ifstream in(NativePath(path), std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<unsigned long long>(size) > kMaxFileBytes) return false;
  out->resize(static_cast<size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(out->data()), size)) || size == 0;
}

}  // namespace d3dx
