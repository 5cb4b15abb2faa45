// The library's effect files (resources/effects/), read from the source tree.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadEffectFile(const char* name) {
  std::ifstream in(std::string(D3DX9_EFFECTS_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
