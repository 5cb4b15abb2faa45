// Reads arbitrary bytes as the effect text form into the effect model. The GLSL stages it
// carries go to the GL driver's compiler at effect creation and are not fuzzed here.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3dx9/effect_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  d3dx::EffectDesc desc;
  std::string error;
  d3dx::ParseEffectText(data, size, &desc, &error);
  return 0;
}
