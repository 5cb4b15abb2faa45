// Preshaders of compiled effects: reading their token streams and evaluating them on the CPU.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/d3dx9/effect_desc.h"

namespace d3dx {

// One entry of a shader constant table ('CTAB').
struct ConstantInfo {
  std::string name;
  DWORD registerSet = 0;  // D3DXRS_BOOL 0, INT4 1, FLOAT4 2, SAMPLER 3
  UINT registerIndex = 0;
  UINT registerCount = 0;
  DWORD cls = 0;  // D3DXPARAMETER_CLASS of the constant's type
};

// Reads a constant table from a 'CTAB' comment's payload after its FOURCC.
bool ReadConstantTable(const BYTE* data, size_t size, std::vector<ConstantInfo>* out, std::string* error);

// Finds the 'PRES' comment in shader bytecode: its payload after the FOURCC, or false.
bool FindPreshader(const DWORD* tokens, size_t count, const DWORD** begin, size_t* length);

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
