// A small assembler of Direct3D 9 shader text into bytecode tokens, for the instructions the tests and tools use.
// No package here compiles shaders for the platform, so the tests write them as text:
//
//   ps_3_0
//   def c0, 0.5, 0.25, 1, 0        // comments with // or ;
//   dcl_texcoord0 v0.xy
//   dcl_2d s0
//   texld r0, v0, s0
//   (p0.x) mul_sat r1.xy, -r0_abs.yxzw, c[aL + 2]
//   setp_gt p0, r0, c0
//   mov oC0, r0
//
// Versions vs_1_1, vs_2_0, vs_2_x, vs_3_0, ps_1_4 (only to be refused), ps_2_0, ps_2_x and ps_3_0. Modifiers: -x, 1-x,
// x_bias, x_bx2, x_x2, x_abs, !p0; instruction suffixes _sat, _pp, _centroid and the comparisons _gt, _eq, _ge, _lt,
// _ne, _le of if, break and setp.
#pragma once

#include "platform/base/win_types.h"

#include <string>
#include <vector>

namespace shader_test {

// False, with *error naming the line, for text it cannot read.
bool Assemble(const std::string& text, std::vector<DWORD>* tokens, std::string* error);

// The tokens of text the caller knows to be good (a test fixture); empty when it is not.
std::vector<DWORD> Assemble(const std::string& text);

}  // namespace shader_test
