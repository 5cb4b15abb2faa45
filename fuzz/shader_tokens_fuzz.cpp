// Reads arbitrary bytes as Direct3D 9 shader tokens through the translator to GLSL. The GLSL it writes goes to the
// GL driver's compiler only when a device links it, and is not fuzzed here.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/shader_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<DWORD> tokens(size / sizeof(DWORD));
  if (!tokens.empty()) std::memcpy(tokens.data(), data, tokens.size() * sizeof(DWORD));
  ShaderTranslation translation;
  TranslateShader(tokens.data(), tokens.size(), &translation);
  return 0;
}
