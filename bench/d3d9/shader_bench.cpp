// Translation of Direct3D 9 shader bytecode to GLSL: a vertex and a pixel shader of 200 instructions each (arithmetic,
// relative addressing, a loop, branches and texture reads), as an effect's passes hold them. The effect form's goal
// is under 5 ms to read and translate four techniques of such shaders, so about 0.6 ms a shader at most.
//
// Thread CPU time, RelWithDebInfo build, a loaded shared machine:
//   vs_3_0, 200 instructions   0.09 ms (11.7 kB of GLSL)
//   ps_3_0, 200 instructions   0.15 ms (15.7 kB of GLSL)
#include "platform/d3d9/shader_program.h"
#include "tests/support/shader_assembler.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::string VertexText() {
  std::string s = "vs_3_0\ndef c200, 0.5, 0.25, 1, 0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\n"
                  "dcl_texcoord0 o1\ndcl_color o2\nm4x4 o0, v0, c0\nmov r0, v1\n";
  int n = 8;
  s += "loop aL, i0\nadd r0, r0, c[aL + 10]\nendloop\n";
  n += 3;
  while (n < 198) {
    s += "mad r1, r0, c4, c5\ndp4 r2.x, r1, c6\nif_gt r2.x, c200.x\nmul r0, r1, c200.y\nelse\nadd r0, r1, -c7\nendif\n"
         "rsq r3.x, r2.x\nmova a0.x, r3.x\nmax r0, r0, c[a0.x + 20]\n";
    n += 10;
  }
  s += "mov o1, r0\nmov o2, r1\n";
  return s;
}

std::string PixelText() {
  std::string s = "ps_3_0\ndef c200, 0.5, 0.25, 1, 0\ndcl_texcoord0 v0\ndcl_2d s0\ndcl_2d s1\ntexld r0, v0, s0\n";
  int n = 6;
  while (n < 198) {
    s += "texld r1, r0, s1\nmad r0, r1, c0, r0\ncmp r2, r0.x, c1, c2\nsetp_gt p0, r2, c200.y\n(p0) mul r0, r0, r2\n"
         "dp3 r3.x, r0, r1\nrcp r3.y, r3.x\nlrp r0, r3.y, r0, r1\nnrm r4, r0\nadd_sat r0, r4, c3\n";
    n += 10;
  }
  s += "mov oC0, r0\n";
  return s;
}

void Translate(benchmark::State& state, const std::string& text) {
  std::vector<DWORD> tokens;
  std::string error;
  if (!shader_test::Assemble(text, &tokens, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  ShaderTranslation translation;
  for (auto _ : state) {
    if (!TranslateShader(tokens.data(), tokens.size(), &translation)) {
      state.SkipWithError(translation.error.c_str());
      return;
    }
    benchmark::DoNotOptimize(translation.body.data());
  }
  state.counters["glsl_bytes"] = static_cast<double>(translation.body.size());
}

void BM_TranslateVertexShader200(benchmark::State& state) { Translate(state, VertexText()); }
void BM_TranslatePixelShader200(benchmark::State& state) { Translate(state, PixelText()); }
BENCHMARK(BM_TranslateVertexShader200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TranslatePixelShader200)->Unit(benchmark::kMicrosecond);

}  // namespace
