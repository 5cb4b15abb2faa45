// Preshaders of compiled effects: reading their token streams and evaluating them on the CPU.
#pragma once

#include <algorithm>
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
  std::vector<double> input, temp, output, bools, ints;
  void Size(const Preshader& p) {
    input.assign(p.inputSize, 0.0);
    temp.assign(p.tempSize, 0.0);
    output.assign(p.outputSize, 0.0);
    bools.assign(p.boolSize, 0.0);
    ints.assign(p.intSize, 0.0);
  }
};

// Components an operand of `op` spans: one for a broadcast first input, the output of a dot
// product and every operand of dotswiz; the instruction's component count otherwise.
UINT OperandSpan(const PreshaderOp& op, size_t input, bool output);

// Runs the code over tables sized by Size (inputs filled by the caller).
void RunPreshader(const Preshader& p, PreshaderTables* tables);

// Writes a parameter's numbers into a table of 4-component registers from register `first`, as a
// constant table lays them out: each row of a scalar, vector or matrix starts a register (each
// column, when `columns`), array elements and struct members follow one another, and lanes the
// type does not fill are left alone. Only registers below `end` and inside the table are written.
// Answers the register after the parameter's last.
UINT PutRegisters(const EffectParam& p, const float* numbers, bool columns, UINT first, UINT end, double* table,
                  size_t tableSize);

// Fills a preshader's input table: input k from parameter params[k] (none for -1) of `parameters`,
// whose current numbers numbers(index) gives.
template <class Numbers>
void FillPreshaderInputs(const Preshader& code, const std::vector<EffectParam>& parameters,
                         const std::vector<int>& params, Numbers numbers, PreshaderTables* tables) {
  std::vector<double>& input = tables->input;
  std::fill(input.begin(), input.end(), 0.0);
  for (size_t k = 0; k < code.inputs.size() && k < params.size(); ++k) {
    if (params[k] < 0) continue;
    const PreshaderInput& in = code.inputs[k];
    PutRegisters(parameters[params[k]], numbers(params[k]), in.columns, in.registerIndex,
                 in.registerIndex + in.registerCount, input.data(), input.size());
  }
}

}  // namespace d3dx
