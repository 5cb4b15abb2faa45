// Effects and shaders as the platform's own compiler wrote them (tests/data/compiled_effects/, see its
// README for where each came from), read from the source tree.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<std::uint8_t> ReadCompiledFile(const std::string& name) {
  std::ifstream in(std::string(COMPILED_EFFECTS_DIR) + "/" + name + ".bin", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same bytes as DWORD tokens (shader bytecode).
inline std::vector<std::uint32_t> ReadCompiledTokens(const std::string& name) {
  std::vector<std::uint8_t> bytes = ReadCompiledFile(name);
  std::vector<std::uint32_t> tokens(bytes.size() / 4);
  if (!tokens.empty()) std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
  return tokens;
}
