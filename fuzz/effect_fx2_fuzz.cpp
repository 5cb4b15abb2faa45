// Reads arbitrary bytes as a compiled (fx_2_0) effect into the effect model, and as a preshader
// token stream, which it runs when it reads. Shader bytecode is kept raw by the reader and is
// not translated here.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9/effect_fx2.h"
#include "platform/d3dx9/preshader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  d3dx::EffectDesc desc;
  std::string error;
  if (d3dx::ReadEffectFx2(data, size, &desc, &error)) {
    // Expressions the reader accepted run within their tables.
    for (const d3dx::Preshader& p : desc.expressions) {
      d3dx::PreshaderTables tables;
      tables.Size(p);
      d3dx::RunPreshader(p, &tables);
    }
  }
  std::vector<DWORD> tokens(size / 4);
  if (!tokens.empty()) std::memcpy(tokens.data(), data, tokens.size() * 4);
  d3dx::Preshader p;
  if (d3dx::ReadPreshader(tokens.data(), tokens.size(), &p, &error)) {
    d3dx::PreshaderTables tables;
    tables.Size(p);
    for (double& v : tables.input) v = 1.5;
    d3dx::RunPreshader(p, &tables);
  }
  // The same bytes as shader bytecode carrying a constant table and a preshader.
  d3dx::EffectShader shader;
  shader.tokens = std::move(tokens);
  d3dx::ReadShaderTables(&shader, &error);
  return 0;
}
