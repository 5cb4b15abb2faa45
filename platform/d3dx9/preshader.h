// Preshaders of compiled effects: reading their token streams and evaluating them on the CPU.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/d3dx9/effect_desc.h"

namespace d3dx {

// Reads a constant table from a 'CTAB' comment's payload after its FOURCC.
bool ReadConstantTable(const BYTE* data, size_t size, std::vector<ConstantInfo>* out, std::string* error);

// Finds a comment in shader bytecode by its FOURCC ('CTAB', 'PRES'): its payload after the
// FOURCC, or false.
bool FindComment(const DWORD* tokens, size_t count, DWORD fourcc, const DWORD** begin, size_t* length);
constexpr DWORD kFourccCtab = 0x42415443;
constexpr DWORD kFourccPres = 0x53455250;

// A shader's constant table and preshader, when it has them; false with the reason when one
// does not read.
bool ReadShaderTables(EffectShader* shader, std::string* error);

// Reads a preshader stream: an 'FX' version token, then 'CTAB', 'CLIT' and 'FXLC' comments.
// Every operand is checked against the tables the stream declares.
bool ReadPreshader(const DWORD* tokens, size_t count, Preshader* out, std::string* error);

// Room for a preshader's tables, sized once so a run allocates nothing.
struct PreshaderTables {
  std::vector<double> input, temp, output;
  void Size(const Preshader& p) {
    input.assign(p.inputSize, 0.0);
    temp.assign(p.tempSize, 0.0);
    output.assign(p.outputSize, 0.0);
  }
};

// Runs the code over tables sized by Size (inputs filled by the caller).
void RunPreshader(const Preshader& p, PreshaderTables* tables);

}  // namespace d3dx
