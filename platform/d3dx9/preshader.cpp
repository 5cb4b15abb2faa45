// Reader and evaluator of preshaders. Streams come from effect files, so every count and offset
// is checked against the tokens present and the tables the code may reach are sized here, once.
#include "platform/d3dx9/preshader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/d3d9/shader_program.h"
#include "platform/d3dx9/effect_params.h"

namespace d3dx {
namespace {

constexpr DWORD kCommentToken = 0xFFFE;
constexpr DWORD kEndToken = 0x0000FFFF;
constexpr DWORD kFourccClit = 0x54494C43;
constexpr DWORD kFourccFxlc = 0x434C5846;
constexpr DWORD kPreshaderVersion = 0x46580000;  // 'FX' in the version token's high half
// Components a preshader table may span: the 256 float registers of a vertex shader.
constexpr UINT kMaxTable = 256 * 4;

// Preshader opcodes (instruction token bits 20-30).
enum : DWORD {
  kNop = 0x000, kMov = 0x100, kNeg = 0x101, kRcp = 0x103, kFrc = 0x104, kExp = 0x105, kLog = 0x106, kRsq = 0x107,
  kSin = 0x108, kCos = 0x109, kAsin = 0x10a, kAcos = 0x10b, kAtan = 0x10c,
  kMin = 0x200, kMax = 0x201, kLt = 0x202, kGe = 0x203, kAdd = 0x204, kMul = 0x205, kAtan2 = 0x206, kDiv = 0x208,
  kCmp = 0x300, kDot = 0x500, kDotSwiz = 0x70e,
};

// The input counts an opcode takes: a fixed count, or for dotswiz 6 or 8 (one component of each
// input, the first half dotted with the second); -1 for an opcode not run here.
int InputsOf(DWORD opcode) {
  if (opcode == kNop) return 0;
  if (opcode >= kMov && opcode <= kAtan && opcode != 0x102) return 1;
  if ((opcode >= kMin && opcode <= kAtan2) || opcode == kDiv || opcode == kDot) return 2;
  if (opcode == kCmp) return 3;
  if (opcode == kDotSwiz) return 6;
  return -1;
}
bool TakesInputs(DWORD opcode, DWORD inputs) {
  const int n = InputsOf(opcode);
  return inputs == DWORD(n) || (opcode == kDotSwiz && inputs == 8);
}

bool Fail(std::string* error, const char* what) {
  if (error) *error = what;
  return false;
}

// A NUL-terminated string inside [data, data + size) at offset.
bool StringAt(const BYTE* data, size_t size, DWORD offset, std::string* out) {
  if (offset >= size) return false;
  const BYTE* end = static_cast<const BYTE*>(std::memchr(data + offset, 0, size - offset));
  if (!end) return false;
  out->assign(reinterpret_cast<const char*>(data + offset), end - (data + offset));
  return true;
}

DWORD U32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}
WORD U16(const BYTE* p) {
  WORD v;
  std::memcpy(&v, p, 2);
  return v;
}

// Reads the operands of FXLC code one token at a time.
struct Cursor {
  const DWORD* at;
  const DWORD* end;
  bool Next(DWORD* v) {
    if (at >= end) return false;
    *v = *at++;
    return true;
  }
};

bool ReadOperand(Cursor* c, PreshaderOperand* o) {
  DWORD relative, table, offset;
  if (!c->Next(&relative) || relative > 1) return false;
  o->relative = relative == 1;
  if (o->relative) {
    DWORD it, io;
    if (!c->Next(&it) || !c->Next(&io)) return false;
    o->indexTable = static_cast<PreshaderTable>(it);
    o->indexOffset = io;
  }
  if (!c->Next(&table) || !c->Next(&offset)) return false;
  o->table = static_cast<PreshaderTable>(table);
  o->offset = offset;
  return true;
}

// Grows the table an operand reaches so that `count` components from its offset fit; false when
// the table is not one the code may use there or the span is beyond any register file.
bool Reach(Preshader* p, PreshaderTable table, UINT offset, UINT count, bool write) {
  if (offset > kMaxTable || count > kMaxTable - offset) return false;
  const UINT end = offset + count;
  switch (table) {
    case PreshaderTable::Literal: return !write && end <= p->literals.size();
    case PreshaderTable::Input: if (write) return false; p->inputSize = std::max(p->inputSize, end); return true;
    case PreshaderTable::Temp: p->tempSize = std::max(p->tempSize, end); return true;
    case PreshaderTable::Float: p->outputSize = std::max(p->outputSize, end); return true;
    case PreshaderTable::Bool:
      if (!write || end > kBoolRegisters) return false;
      p->boolSize = std::max(p->boolSize, end);
      return true;
    case PreshaderTable::Int:
      if (!write || end > kIntRegisters * 4) return false;
      p->intSize = std::max(p->intSize, end);
      return true;
    default: return false;  // vertex inputs are not run
  }
}

bool CheckOperand(Preshader* p, const PreshaderOperand& o, UINT count, bool write) {
  if (o.relative) {
    if (write || !Reach(p, o.indexTable, o.indexOffset, 1, false)) return false;
    // The indexed span is bounded when it is read; only its table must be one the code reads.
    return Reach(p, o.table, 0, 0, false);
  }
  return Reach(p, o.table, o.offset, count, write);
}

bool ReadCode(const DWORD* at, const DWORD* end, Preshader* p, std::string* error) {
  Cursor c{at, end};
  DWORD count;
  if (!c.Next(&count)) return Fail(error, "preshader code truncated");
  if (count > static_cast<size_t>(end - at)) return Fail(error, "preshader instruction count beyond its bytes");
  p->code.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    PreshaderOp op;
    DWORD token, inputs;
    if (!c.Next(&token) || !c.Next(&inputs)) return Fail(error, "preshader instruction truncated");
    op.opcode = (token >> 20) & 0x7FF;
    op.scalarFirst = (token >> 31) != 0;
    op.components = token & 0xFFFF;
    if (InputsOf(op.opcode) < 0) return Fail(error, "preshader opcode not handled");
    if (op.components < 1 || op.components > 4 || !TakesInputs(op.opcode, inputs) ||
        (op.opcode == kDotSwiz && op.components != 1))
      return Fail(error, "preshader instruction malformed");
    op.inputs.resize(inputs);
    for (PreshaderOperand& in : op.inputs)
      if (!ReadOperand(&c, &in)) return Fail(error, "preshader operand truncated");
    if (!ReadOperand(&c, &op.output)) return Fail(error, "preshader operand truncated");
    for (size_t k = 0; k < op.inputs.size(); ++k)
      if (!CheckOperand(p, op.inputs[k], OperandSpan(op, k, false), false))
        return Fail(error, "preshader operand out of range");
    if (!CheckOperand(p, op.output, OperandSpan(op, 0, true), true))
      return Fail(error, "preshader operand out of range");
    p->code.push_back(std::move(op));
  }
  return true;
}

double* TableOf(const Preshader& p, PreshaderTables* t, PreshaderTable table, size_t* size) {
  switch (table) {
    case PreshaderTable::Literal:
      *size = p.literals.size();
      return const_cast<double*>(p.literals.data());
    case PreshaderTable::Input: *size = t->input.size(); return t->input.data();
    case PreshaderTable::Temp: *size = t->temp.size(); return t->temp.data();
    case PreshaderTable::Float: *size = t->output.size(); return t->output.data();
    case PreshaderTable::Bool: *size = t->bools.size(); return t->bools.data();
    case PreshaderTable::Int: *size = t->ints.size(); return t->ints.data();
    default: *size = 0; return nullptr;
  }
}

// The component an operand addresses, or -1 for none (reads 0). A relative index into the literals or the inputs
// wraps around the table as the platform's evaluator does: the component's address, as a 32-bit unsigned number,
// modulo the table's size (its input table holds a power of two of registers). Into another table, an index
// leaving it reads 0.
long long Address(const Preshader& p, PreshaderTables* t, const PreshaderOperand& o, UINT component, double** base) {
  size_t size;
  *base = TableOf(p, t, o.table, &size);
  long long at = static_cast<long long>(o.offset) + component;
  if (o.relative) {
    size_t indexSize;
    const double* index = TableOf(p, t, o.indexTable, &indexSize);
    const double v = o.indexOffset < indexSize ? index[o.indexOffset] : 0.0;
    if (!(v > -2147483648.0 && v < 2147483648.0)) return -1;
    at += 4 * static_cast<long long>(std::floor(v));
    if ((o.table == PreshaderTable::Literal || o.table == PreshaderTable::Input) && size > 0)
      at = static_cast<long long>(static_cast<std::uint32_t>(at) % size);
  }
  return at >= 0 && static_cast<size_t>(at) < size ? at : -1;
}

double Read(const Preshader& p, PreshaderTables* t, const PreshaderOperand& o, UINT component) {
  double* base;
  const long long at = Address(p, t, o, component, &base);
  return at < 0 ? 0.0 : base[at];
}

double Apply(DWORD opcode, double a, double b, double c) {
  switch (opcode) {
    case kMov: return a;
    case kNeg: return -a;
    case kRcp: return 1.0 / a;
    case kFrc: return a - std::floor(a);
    case kExp: return std::exp2(a);
    case kLog: return a == 0.0 ? 0.0 : std::log2(std::fabs(a));  // 0 for 0, as the platform's evaluator gives
    case kRsq: return 1.0 / std::sqrt(std::fabs(a));
    case kSin: return std::sin(a);
    case kCos: return std::cos(a);
    case kAsin: return std::asin(a);
    case kAcos: return std::acos(a);
    case kAtan: return std::atan(a);
    case kMin: return std::min(a, b);
    case kMax: return std::max(a, b);
    case kLt: return a < b ? 1.0 : 0.0;
    case kGe: return a >= b ? 1.0 : 0.0;
    case kAdd: return a + b;
    case kMul: return a * b;
    case kAtan2: return std::atan2(a, b);
    case kDiv: return 0.0;  // the platform's evaluator answers 0 for its division opcode
    case kCmp: return a >= 0.0 ? b : c;
    default: return 0.0;
  }
}

// A constant's TYPEINFO at offset, a struct's members with theirs (STRUCTMEMBERINFO: name, type).
// Members may share type entries, so every member read is charged to a budget of the table's size.
bool ReadConstantType(const BYTE* data, size_t size, DWORD type, int depth, size_t* budget, ConstantInfo* c) {
  constexpr int kMaxDepth = 8;
  if (depth > kMaxDepth || type > size || size - type < 16) return false;
  c->cls = U16(data + type);
  c->rows = U16(data + type + 4);
  c->columns = U16(data + type + 6);
  c->elements = U16(data + type + 8);
  const WORD members = U16(data + type + 10);
  const DWORD info = U32(data + type + 12);
  if (c->cls != 5 || !members) return true;  // D3DXPC_STRUCT
  if (info > size || members > (size - info) / 8 || members > *budget) return false;
  *budget -= members;
  c->members.resize(members);
  for (WORD m = 0; m < members; ++m) {
    ConstantInfo& member = c->members[m];
    member.registerSet = c->registerSet;
    if (!StringAt(data, size, U32(data + info + 8 * m), &member.name) ||
        !ReadConstantType(data, size, U32(data + info + 8 * m + 4), depth + 1, budget, &member))
      return false;
  }
  return true;
}

}  // namespace

UINT OperandSpan(const PreshaderOp& op, size_t input, bool output) {
  if (op.opcode == kDotSwiz) return 1;
  if (output) return op.opcode == kDot ? 1 : op.components;
  return input == 0 && op.scalarFirst ? 1 : op.components;
}

bool ReadConstantTable(const BYTE* data, size_t size, std::vector<ConstantInfo>* out, std::string* error) {
  if (size < 28 || U32(data) != 28) return Fail(error, "constant table header malformed");
  const DWORD count = U32(data + 12), infoOffset = U32(data + 16);
  if (infoOffset > size || count > (size - infoOffset) / 20) return Fail(error, "constant table entries beyond its bytes");
  out->clear();
  out->reserve(count);
  size_t budget = size / 8;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* e = data + infoOffset + i * 20;
    ConstantInfo c;
    if (!StringAt(data, size, U32(e), &c.name)) return Fail(error, "constant name out of range");
    c.registerSet = U16(e + 4);
    c.registerIndex = U16(e + 6);
    c.registerCount = U16(e + 8);
    const DWORD type = U32(e + 12);
    if (type != 0 && !ReadConstantType(data, size, type, 0, &budget, &c)) return Fail(error, "constant type out of range");
    out->push_back(std::move(c));
  }
  return true;
}

bool FindComment(const DWORD* tokens, size_t count, DWORD fourcc, const DWORD** begin, size_t* length) {
  for (size_t i = 1; i < count && tokens[i] != kEndToken;) {
    if ((tokens[i] & 0xFFFF) != kCommentToken) return false;  // comments come before the code
    const size_t n = (tokens[i] >> 16) & 0x7FFF;
    if (n > count - i - 1) return false;
    if (n >= 1 && tokens[i + 1] == fourcc) {
      *begin = tokens + i + 2;
      *length = n - 1;
      return true;
    }
    i += 1 + n;
  }
  return false;
}

bool ReadShaderTables(EffectShader* shader, std::string* error) {
  const DWORD* begin;
  size_t length;
  const std::vector<DWORD>& t = shader->tokens;
  if (FindComment(t.data(), t.size(), kFourccCtab, &begin, &length) &&
      !ReadConstantTable(reinterpret_cast<const BYTE*>(begin), length * 4, &shader->constants, error))
    return false;
  if (FindComment(t.data(), t.size(), kFourccPres, &begin, &length)) {
    shader->hasPreshader = true;
    return ReadPreshader(begin, length, &shader->preshader, error);
  }
  return true;
}

bool ReadPreshader(const DWORD* tokens, size_t count, Preshader* out, std::string* error) {
  *out = Preshader{};
  if (count < 1 || (tokens[0] & 0xFFFF0000) != kPreshaderVersion) return Fail(error, "preshader version missing");
  const DWORD* code = nullptr;
  const DWORD* codeEnd = nullptr;
  // Comments to the first token that is not one (the end token, or whatever the compiler left after them).
  for (size_t i = 1; i < count && (tokens[i] & 0xFFFF) == kCommentToken;) {
    const size_t n = (tokens[i] >> 16) & 0x7FFF;
    if (n > count - i - 1) return Fail(error, "preshader comment beyond its bytes");
    const DWORD* payload = tokens + i + 2;
    const size_t words = n ? n - 1 : 0;
    const DWORD fourcc = n ? tokens[i + 1] : 0;
    if (fourcc == kFourccClit) {
      if (words < 1 || tokens[i + 2] > (words - 1) / 2) return Fail(error, "preshader literals beyond their bytes");
      out->literals.resize(payload[0]);
      if (!out->literals.empty()) std::memcpy(out->literals.data(), payload + 1, out->literals.size() * sizeof(double));
    } else if (fourcc == kFourccCtab) {
      std::vector<ConstantInfo> constants;
      if (!ReadConstantTable(reinterpret_cast<const BYTE*>(payload), words * 4, &constants, error)) return false;
      for (const ConstantInfo& c : constants) {
        if (c.registerSet == 3) continue;  // samplers feed no expression
        if (c.registerIndex + c.registerCount > kMaxTable / 4) return Fail(error, "preshader input beyond the registers");
        out->inputs.push_back({c.name, c.registerSet, c.registerIndex, c.registerCount, c.cls == 3});
        out->inputSize = std::max<UINT>(out->inputSize, (c.registerIndex + c.registerCount) * 4);
      }
    } else if (fourcc == kFourccFxlc) {
      code = payload;
      codeEnd = payload + words;
    }
    i += 1 + n;
  }
  // The code is read last: its operands are checked against the literals, wherever they stood.
  if (!code) return Fail(error, "preshader without code");
  if (!ReadCode(code, codeEnd, out, error)) return false;
  UINT registers = 1;
  while (registers * 4 < out->inputSize) registers *= 2;
  if (out->inputSize) out->inputSize = registers * 4;
  return true;
}

void RunPreshader(const Preshader& p, PreshaderTables* t) {
  for (const PreshaderOp& op : p.code) {
    if (op.opcode == kNop) continue;
    double* out;
    if (op.opcode == kDotSwiz) {
      const size_t half = op.inputs.size() / 2;
      double sum = 0;
      for (size_t i = 0; i < half; ++i) sum += Read(p, t, op.inputs[i], 0) * Read(p, t, op.inputs[half + i], 0);
      const long long at = Address(p, t, op.output, 0, &out);
      if (at >= 0) out[at] = sum;
      continue;
    }
    if (op.opcode == kDot) {
      double sum = 0;
      for (UINT i = 0; i < op.components; ++i)
        sum += Read(p, t, op.inputs[0], op.scalarFirst ? 0 : i) * Read(p, t, op.inputs[1], i);
      const long long at = Address(p, t, op.output, 0, &out);
      if (at >= 0) out[at] = sum;
      continue;
    }
    double r[4];
    for (UINT i = 0; i < op.components; ++i) {
      const double a = Read(p, t, op.inputs[0], op.scalarFirst ? 0 : i);
      const double b = op.inputs.size() > 1 ? Read(p, t, op.inputs[1], i) : 0.0;
      const double c = op.inputs.size() > 2 ? Read(p, t, op.inputs[2], i) : 0.0;
      r[i] = Apply(op.opcode, a, b, c);
    }
    for (UINT i = 0; i < op.components; ++i) {
      const long long at = Address(p, t, op.output, i, &out);
      if (at >= 0) out[at] = r[i];
    }
  }
}

UINT PutRegisters(const EffectParam& p, const float* numbers, bool columns, UINT first, UINT end, double* table,
                  size_t tableSize) {
  UINT reg = first;
  const UINT elements = std::max<UINT>(1, p.elements);
  if (p.kind == ParamKind::Struct) {
    for (UINT e = 0; e < elements && reg < end; ++e)
      for (const EffectParam& m : p.members) {
        reg = PutRegisters(m, numbers, m.cls == ParamClass::MatrixColumns, reg, end, table, tableSize);
        numbers += NumbersOf(m);
      }
    return reg;
  }
  if (!p.Numeric()) return reg;  // objects take no numeric registers
  const UINT rows = p.rows, cols = p.columns;
  const bool storedColumns = p.cls == ParamClass::MatrixColumns;
  const UINT perElement = columns ? cols : rows, lanes = std::min<UINT>(4, columns ? rows : cols);
  for (UINT e = 0; e < elements; ++e) {
    const float* m = numbers + size_t(e) * rows * cols;
    for (UINT g = 0; g < perElement; ++g, ++reg) {
      if (reg >= end) return reg;
      for (UINT k = 0; k < lanes; ++k) {
        const UINT r = columns ? k : g, c = columns ? g : k;
        const size_t at = size_t(reg) * 4 + k;
        if (at < tableSize) table[at] = storedColumns ? m[size_t(c) * rows + r] : m[size_t(r) * cols + c];
      }
    }
  }
  return reg;
}

}  // namespace d3dx
