// Direct3D 9 shader bytecode to GLSL 4.50. One pass over the tokens collects declarations, definitions and labels;
// a second writes one GLSL statement per instruction. Registers become GLSL variables of the same name, so a
// translated body reads like the assembly it came from; Direct3D's arithmetic is kept where GLSL's differs.
#include "platform/d3d9/shader_program.h"
#include "platform/d3d9/shader_tokens.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

// GCC 12 reports a false -Wrestrict inside std::string concatenation at -O2 (a known compiler fault).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace d3d9 {
namespace {

constexpr int kMaxTemps = 32;
constexpr int kMaxNesting = 24;        // flow-control depth, as deep as the platform allows and no deeper
constexpr int kMaxLoopIterations = 255;  // loop and rep counts are clamped to the platform's limit
constexpr int kMaxSamplerStages = 8;
constexpr const char* kComponents = "xyzw";

enum DeclUsage { kUsagePosition = 0, kUsageBlendWeight = 1, kUsageNormal = 3, kUsagePSize = 4, kUsageTexCoord = 5,
                 kUsagePositionT = 9, kUsageColor = 10, kUsageFog = 11 };

struct Semantic {
  int usage = 0, index = 0;
  DWORD mask = 0xF;
};

std::string N(long long value) { return std::to_string(value); }

std::string FloatLiteral(DWORD bits) {
  float value;
  std::memcpy(&value, &bits, 4);
  if (!std::isfinite(value)) {
    char hex[32];
    std::snprintf(hex, sizeof(hex), "uintBitsToFloat(0x%08Xu)", bits);
    return hex;
  }
  char text[48];
  std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
  std::string s(text);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string CompareOp(int compare) {
  switch (compare) {
    case kCmpGt: return " > ";
    case kCmpEq: return " == ";
    case kCmpGe: return " >= ";
    case kCmpLt: return " < ";
    case kCmpNe: return " != ";
    case kCmpLe: return " <= ";
    default: return {};
  }
}

std::string CompareVector(int compare) {
  switch (compare) {
    case kCmpGt: return "greaterThan";
    case kCmpEq: return "equal";
    case kCmpGe: return "greaterThanEqual";
    case kCmpLt: return "lessThan";
    case kCmpNe: return "notEqual";
    case kCmpLe: return "lessThanEqual";
    default: return {};
  }
}

// Direct3D's arithmetic where GLSL's differs or leaves the result undefined: 0 x anything is 0 in every product (mul,
// mad, lrp, the dot products, m*x*, dp2add, crs, dst, nrm); rcp, rsq and log of 0 are infinite; rsq, log and pow take
// |x|; pow(0, y) is 0 for y > 0, infinite for y < 0, and anything to the power 0 is 1 (GLSL's pow is undefined for a
// base of 0 or below); the normal of a zero vector is zero.
const char* const kHelpers =
    "const float d3d9_Inf = uintBitsToFloat(0x7F800000u);\n"
    "vec4 d3d9_mul(vec4 a, vec4 b) {\n"
    "  return mix(a * b, vec4(0.0), bvec4(uvec4(equal(a, vec4(0.0))) | uvec4(equal(b, vec4(0.0)))));\n"
    "}\n"
    "float d3d9_dp3(vec4 a, vec4 b) { vec4 m = d3d9_mul(a, b); return m.x + m.y + m.z; }\n"
    "float d3d9_dp4(vec4 a, vec4 b) { vec4 m = d3d9_mul(a, b); return m.x + m.y + m.z + m.w; }\n"
    "float d3d9_rcp(float x) { return x == 0.0 ? d3d9_Inf : 1.0 / x; }\n"
    "float d3d9_rsq(float x) { return x == 0.0 ? d3d9_Inf : inversesqrt(abs(x)); }\n"
    "float d3d9_log(float x) { return x == 0.0 ? -d3d9_Inf : log2(abs(x)); }\n"
    "float d3d9_pow(float x, float y) {\n"
    "  float a = abs(x);\n"
    "  if (y == 0.0) return 1.0;\n"
    "  if (a == 0.0) return y > 0.0 ? 0.0 : d3d9_Inf;\n"
    "  return pow(a, y);\n"
    "}\n"
    "vec4 d3d9_nrm(vec4 v) { return d3d9_mul(v, vec4(d3d9_rsq(d3d9_dp3(v, v)))); }\n"
    "float d3d9_dp2add(vec4 a, vec4 b, float c) { vec4 m = d3d9_mul(a, b); return m.x + m.y + c; }\n"
    "vec4 d3d9_crs(vec4 a, vec4 b) { return vec4((d3d9_mul(a.yzxw, b.zxyw) - d3d9_mul(a.zxyw, b.yzxw)).xyz, 0.0); }\n"
    "vec4 d3d9_lrp(vec4 s, vec4 a, vec4 b) { return d3d9_mul(s, a - b) + b; }\n"
    "vec4 d3d9_lit(vec4 s) {\n"
    "  float z = (s.x > 0.0 && s.y > 0.0) ? pow(s.y, clamp(s.w, -128.0, 128.0)) : 0.0;\n"
    "  return vec4(1.0, max(s.x, 0.0), z, 1.0);\n"
    "}\n";

class Translator {
 public:
  Translator(const DWORD* tokens, std::size_t count, ShaderTranslation* out)
      : tokens_(tokens), count_(count), out_(out) {}

  bool Run() {
    ShaderWalker scan(tokens_, count_);
    if (!scan.valid()) return Fail(scan.error());
    vertex_ = scan.vertex();
    major_ = scan.major();
    minor_ = scan.minor();
    const bool known = vertex_ ? ((major_ == 1 && minor_ <= 1) || (major_ == 2 && minor_ <= 1) ||
                                  (major_ == 3 && minor_ == 0))
                               : ((major_ == 2 && minor_ <= 1) || (major_ == 3 && minor_ == 0));
    if (!known) return Fail(vertex_ ? "vertex shader version not handled" : "pixel shader version not handled");
    prefix_ = vertex_ ? "d3d9_Vs" : "d3d9_Ps";
    floatFileSize_ = vertex_ ? kVsFloatRegisters : major_ >= 3 ? kPsFloatRegisters : 32;
    ShaderInstruction in;
    while (scan.Next(&in))
      if (!Collect(in)) return false;
    if (!scan.valid()) return Fail(scan.error());
    out_->vertex = vertex_;
    out_->version = scan.version();
    out_->tokenCount = scan.consumed();

    ShaderWalker walk(tokens_, count_);
    cur_ = &run_;
    while (walk.Next(&in)) {
      Emit(in);
      if (!error_.empty()) return false;
    }
    if (!walk.valid()) return Fail(walk.error());
    if (!nesting_.empty()) return Fail("flow control left open");
    if (inFunction_) *cur_ += "}\n";
    if (!CheckCalls()) return false;
    Assemble();
    return true;
  }

 private:
  bool Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    out_->error = error_;
    return false;
  }

  // ---- First pass: declarations, definitions, labels ----

  bool Collect(const ShaderInstruction& in) {
    switch (in.opcode) {
      case kOpDcl: {
        if (in.wordCount < 2) return Fail("short dcl");
        const DWORD decl = in.words[0], reg = in.words[1];
        const int type = RegisterType(reg), n = RegisterNumber(reg);
        Semantic s{static_cast<int>(decl & 0x1F), static_cast<int>((decl >> 16) & 0xF), WriteMask(reg)};
        if (type == kRegSampler) {
          if (n >= 16) return Fail("sampler out of range");
          samplerTypes_[n] = static_cast<int>((decl >> 27) & 0xF);
        } else if (type == kRegInput) {
          if (n >= 16) return Fail("input out of range");
          if (vertex_ || major_ >= 3) inputs_[n] = s;
        } else if (type == kRegTexCrdOut && vertex_ && major_ >= 3) {
          if (n >= 12) return Fail("output out of range");
          outputs_.push_back({n, s});
        }
        return true;
      }
      case kOpDef:
      case kOpDefI: {
        if (in.wordCount < 5) return Fail("short definition");
        const int n = RegisterNumber(in.words[0]);
        std::array<DWORD, 4> v{in.words[1], in.words[2], in.words[3], in.words[4]};
        if (in.opcode == kOpDef) {
          if (RegisterType(in.words[0]) != kRegConst || n >= floatFileSize_) return Fail("def register out of range");
          floatDefs_[n] = v;
        } else {
          if (RegisterType(in.words[0]) != kRegConstInt || n >= kIntRegisters) return Fail("defi register out of range");
          intDefs_[n] = v;
        }
        return true;
      }
      case kOpDefB: {
        if (in.wordCount < 2) return Fail("short definition");
        const int n = RegisterNumber(in.words[0]);
        if (RegisterType(in.words[0]) != kRegConstBool || n >= kBoolRegisters) return Fail("defb register out of range");
        boolDefs_[n] = in.words[1] != 0;
        return true;
      }
      case kOpLabel:
        if (in.paramCount < 1 || RegisterType(in.params[0].token) != kRegLabel) return Fail("malformed label");
        if (!labels_.insert(RegisterNumber(in.params[0].token)).second) return Fail("label defined twice");
        return true;
      default:
        return true;
    }
  }

  // ---- Registers ----

  std::string RelativeIndex(const ShaderParam& p) {
    if (major_ < 2) {
      usesAddress_ = true;
      return "a0.x";
    }
    const int type = RegisterType(p.relative);
    if (type == kRegAddr && vertex_) {
      usesAddress_ = true;
      return std::string("a0.") + kComponents[(p.relative >> 16) & 3];
    }
    if (type == kRegLoop) {
      usesLoop_ = true;
      return "aL";
    }
    Fail("relative address register not handled");
    return "0";
  }

  std::string FloatConstant(int n, const ShaderParam& p) {
    if (IsRelative(p.token)) {
      const std::string index = RelativeIndex(p);
      relativeFloat_ = true;
      return "d3d9_c(" + index + " + " + N(n) + ")";
    }
    if (n >= floatFileSize_) {
      Fail("constant register out of range");
      return "vec4(0.0)";
    }
    if (floatDefs_.count(n)) return "d3d9_k" + N(n);
    out_->floatConstants.set(static_cast<std::size_t>(n));
    return prefix_ + "F[" + N(n) + "]";
  }

  std::string IntConstant(int n) {
    if (n >= kIntRegisters) {
      Fail("integer register out of range");
      return "ivec4(0)";
    }
    if (intDefs_.count(n)) return "d3d9_ki" + N(n);
    out_->intConstants = static_cast<std::uint16_t>(out_->intConstants | (1u << n));
    return prefix_ + "I[" + N(n) + "]";
  }

  std::string BoolConstant(int n) {
    if (n >= kBoolRegisters) {
      Fail("boolean register out of range");
      return "false";
    }
    if (boolDefs_.count(n)) return boolDefs_[n] ? "true" : "false";
    out_->boolConstants = static_cast<std::uint16_t>(out_->boolConstants | (1u << n));
    return prefix_ + "B[" + N(n) + "]";
  }

  std::string Input(int n) {
    if (!vertex_ && major_ < 3) {
      if (n < 2) return n == 0 ? "v_diffuse" : "v_specular";
      Fail("input register out of range");
      return "vec4(0.0)";
    }
    if (n >= 16) {
      Fail("input register out of range");
      return "vec4(0.0)";
    }
    usedInputs_.insert(n);
    return "v" + N(n);
  }

  std::string Temp(int n) {
    if (n >= kMaxTemps) {
      Fail("temporary register out of range");
      return "vec4(0.0)";
    }
    usedTemps_.insert(n);
    return "r" + N(n);
  }

  // A register read as vec4 (no swizzle or modifier).
  std::string Read(const ShaderParam& p, int offset = 0) {
    const int type = RegisterType(p.token), n = RegisterNumber(p.token) + offset;
    if (IsRelative(p.token) && type != kRegConst) {
      Fail("relative addressing of this register not handled");
      return "vec4(0.0)";
    }
    switch (type) {
      case kRegTemp: return Temp(n);
      case kRegInput: return Input(n);
      case kRegConst: return FloatConstant(n, p);
      case kRegAddr:
        if (vertex_) {
          usesAddress_ = true;
          return "vec4(a0)";
        }
        if (major_ < 3 && n < 8) return "v_tex[" + N(n) + "]";
        break;
      case kRegConstInt: return "vec4(" + IntConstant(n) + ")";
      case kRegConstBool: return "vec4(" + BoolConstant(n) + " ? 1.0 : 0.0)";
      case kRegLoop:
        usesLoop_ = true;
        return "vec4(float(aL))";
      case kRegMisc:
        if (!vertex_ && major_ >= 3 && n == 0) return "vec4(floor(gl_FragCoord.xy), 0.0, 0.0)";
        if (!vertex_ && major_ >= 3 && n == 1) return "vec4(gl_FrontFacing ? 1.0 : -1.0)";
        break;
      default: break;
    }
    Fail("source register type " + N(type) + " not handled");
    return "vec4(0.0)";
  }

  static std::string SwizzleText(DWORD swizzle) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += kComponents[(swizzle >> (2 * i)) & 3];
    return s;
  }

  std::string Source(const ShaderParam& p, int offset = 0) {
    std::string e = Read(p, offset);
    const std::string swizzle = SwizzleText(Swizzle(p.token));
    if (swizzle != "xyzw") e = "(" + e + ")." + swizzle;
    switch (SourceModifier(p.token)) {
      case kModNone: return e;
      case kModNeg: return "(-" + e + ")";
      case kModBias: return "(" + e + " - 0.5)";
      case kModBiasNeg: return "(0.5 - " + e + ")";
      case kModSign: return "(" + e + " * 2.0 - 1.0)";
      case kModSignNeg: return "(1.0 - " + e + " * 2.0)";
      case kModComp: return "(1.0 - " + e + ")";
      case kModX2: return "(" + e + " * 2.0)";
      case kModX2Neg: return "(" + e + " * -2.0)";
      case kModAbs: return "abs(" + e + ")";
      case kModAbsNeg: return "(-abs(" + e + "))";
      default:
        Fail("source modifier not handled");
        return e;
    }
  }

  // The condition of a predicate parameter for component `i` of its swizzle.
  std::string PredicateComponent(const ShaderParam& p, int i) {
    if (RegisterType(p.token) != kRegPredicate) {
      Fail("predicate register expected");
      return "false";
    }
    const int modifier = SourceModifier(p.token);
    if (modifier != kModNone && modifier != kModNot) Fail("predicate modifier not handled");
    usesPredicate_ = true;
    return std::string(modifier == kModNot ? "!" : "") + "p0." + kComponents[(Swizzle(p.token) >> (2 * i)) & 3];
  }

  // A boolean condition: b# or a predicate component.
  std::string Condition(const ShaderParam& p) {
    if (RegisterType(p.token) == kRegConstBool) {
      const std::string b = BoolConstant(RegisterNumber(p.token));
      return SourceModifier(p.token) == kModNot ? "!" + b : b;
    }
    return PredicateComponent(p, 0);
  }

  struct Dest {
    std::string name;
    enum Kind { kFloat, kAddress, kPredicate } kind = kFloat;
    DWORD mask = 0xF;
    bool saturate = false;
  };

  bool Destination(const ShaderParam& p, Dest* d) {
    const int type = RegisterType(p.token), n = RegisterNumber(p.token);
    if (IsRelative(p.token)) return Fail("relative destination not handled");
    d->mask = WriteMask(p.token);
    d->saturate = ((p.token >> 20) & 1) != 0;
    auto output = [&](const std::string& name, bool ok) {
      if (!ok) return Fail("output register out of range");
      d->name = name;
      outputNames_.insert(name);
      return true;
    };
    switch (type) {
      case kRegTemp: d->name = Temp(n); return error_.empty();
      case kRegAddr:
        if (!vertex_) break;
        usesAddress_ = true;
        d->name = "a0";
        d->kind = Dest::kAddress;
        return true;
      case kRegPredicate:
        usesPredicate_ = true;
        d->name = "p0";
        d->kind = Dest::kPredicate;
        return true;
      case kRegRastOut:
        if (!vertex_ || major_ >= 3) break;
        if (n == 1) out_->writesFog = true;
        return output(n == 0 ? "oPos" : n == 1 ? "oFog" : "oPts", n <= 2);
      case kRegAttrOut:
        if (!vertex_ || major_ >= 3) break;
        return output("oD" + N(n), n < 2);
      case kRegTexCrdOut:
        if (!vertex_) break;
        if (major_ >= 3) return output("o" + N(n), n < 12);
        return output("oT" + N(n), n < 8);
      case kRegColorOut:
        if (vertex_) break;
        return output("oC" + N(n), n < 4);
      case kRegDepthOut:
        if (vertex_) break;
        return output("oDepth", n == 0);
      default: break;
    }
    return Fail("destination register type " + N(type) + " not handled");
  }

  void Line(const std::string& text) { *cur_ += std::string(2 + 2 * nesting_.size(), ' ') + text + "\n"; }

  // Writes a vec4 value through the destination's mask, saturation and the instruction's predicate.
  void Write(const ShaderInstruction& in, const Dest& d, const std::string& value, bool floorAddress = false) {
    std::string s = "{ vec4 t = " + value + ";";
    if (d.saturate) s += " t = clamp(t, 0.0, 1.0);";
    std::string source = "t";
    if (d.kind == Dest::kAddress) source = floorAddress ? "ivec4(floor(t))" : "ivec4(floor(t + 0.5))";
    const DWORD mask = d.mask ? d.mask : 0xF;
    if (!in.predicated) {
      std::string m;
      for (int i = 0; i < 4; ++i)
        if (mask & (1u << i)) m += kComponents[i];
      s += " " + d.name + "." + m + " = (" + source + ")." + m + ";";
    } else {
      const ShaderParam& predicate = in.params[in.paramCount - 1];
      for (int i = 0; i < 4; ++i) {
        if (!(mask & (1u << i))) continue;
        s += std::string(" if (") + PredicateComponent(predicate, i) + ") " + d.name + "." + kComponents[i] + " = (" +
             source + ")." + kComponents[i] + ";";
      }
    }
    Line(s + " }");
  }

  // ---- Second pass: one statement per instruction ----

  void Open(const std::string& head, const std::string& closer, char kind) {
    if (static_cast<int>(nesting_.size()) >= kMaxNesting) {
      Fail("flow control nested too deep");
      return;
    }
    Line(head);
    nesting_.push_back({kind, closer});
  }

  void Close(char kind) {
    if (nesting_.empty() || nesting_.back().kind != kind) {
      Fail("flow control does not match");
      return;
    }
    const std::string closer = nesting_.back().closer;
    nesting_.pop_back();
    Line(closer);
  }

  bool InLoop() const {
    for (const auto& n : nesting_)
      if (n.kind == 'l') return true;
    return false;
  }

  bool Compared(const ShaderInstruction& in) {
    return !CompareOp(in.Compare()).empty() || Fail("comparison not handled");
  }

  std::string Scalar(const std::string& vec) { return "(" + vec + ").w"; }  // replicate swizzles make .w the one

  void Emit(const ShaderInstruction& in) {
    const int op = in.opcode;
    if (op == kOpDcl || op == kOpDef || op == kOpDefI || op == kOpDefB || op == kOpNop) return;
    if (!inFunction_ && mainEnded_ && op != kOpLabel) return;  // unreachable after main's ret
    const int sources = in.paramCount - (in.predicated ? 1 : 0);
    auto need = [&](int count) {
      if (sources < count) Fail("instruction has too few parameters");
      return error_.empty();
    };
    auto src = [&](int i, int offset = 0) { return Source(in.params[i], offset); };
    if (in.predicated && !WritesRegister(op)) {
      Fail("predicated flow control not handled");
      return;
    }
    switch (op) {
      case kOpIf:
        if (need(1)) Open("if (" + Condition(in.params[0]) + ") {", "}", 'i');
        return;
      case kOpIfc:
        if (need(2) && Compared(in)) Open("if (" + src(0) + ".x" + CompareOp(in.Compare()) + src(1) + ".x) {", "}", 'i');
        return;
      case kOpElse:
        if (nesting_.empty() || nesting_.back().kind != 'i') {
          Fail("else without if");
          return;
        }
        nesting_.pop_back();
        Line("} else {");
        nesting_.push_back({'i', "}"});
        return;
      case kOpEndIf: Close('i'); return;
      case kOpLoop: {
        if (!need(2)) return;
        if (RegisterType(in.params[1].token) != kRegConstInt) {
          Fail("loop needs an integer register");
          return;
        }
        usesLoop_ = true;
        const std::string d = N(static_cast<long long>(nesting_.size()));
        const std::string i = IntConstant(RegisterNumber(in.params[1].token));
        Open("{ ivec4 lp" + d + " = " + i + "; int saved" + d + " = aL; aL = lp" + d + ".y; for (int n" + d +
                 " = 0; n" + d + " < min(lp" + d + ".x, " + N(kMaxLoopIterations) + "); ++n" + d + ", aL += lp" + d +
                 ".z) {",
             "} aL = saved" + d + "; }", 'l');
        return;
      }
      case kOpRep: {
        if (!need(1)) return;
        if (RegisterType(in.params[0].token) != kRegConstInt) {
          Fail("rep needs an integer register");
          return;
        }
        const std::string d = N(static_cast<long long>(nesting_.size()));
        const std::string i = IntConstant(RegisterNumber(in.params[0].token));
        Open("for (int n" + d + " = 0; n" + d + " < min(" + i + ".x, " + N(kMaxLoopIterations) + "); ++n" + d + ") {",
             "}", 'l');
        return;
      }
      case kOpEndLoop:
      case kOpEndRep: Close('l'); return;
      case kOpBreak:
      case kOpBreakc:
      case kOpBreakP: {
        if (!InLoop()) {
          Fail("break outside a loop");
          return;
        }
        if (op == kOpBreak) Line("break;");
        else if (op == kOpBreakP && need(1)) Line("if (" + PredicateComponent(in.params[0], 0) + ") break;");
        else if (op == kOpBreakc && need(2) && Compared(in))
          Line("if (" + src(0) + ".x" + CompareOp(in.Compare()) + src(1) + ".x) break;");
        return;
      }
      case kOpCall:
      case kOpCallNz: {
        if (!need(op == kOpCall ? 1 : 2)) return;
        const int label = RegisterNumber(in.params[0].token);
        if (RegisterType(in.params[0].token) != kRegLabel || !labels_.count(label)) {
          Fail("call of a label not defined");
          return;
        }
        calls_.insert({currentLabel_, label});
        const std::string call = "d3d9_l" + N(label) + "();";
        Line(op == kOpCall ? call : "if (" + Condition(in.params[1]) + ") " + call);
        return;
      }
      case kOpLabel:
        if (!nesting_.empty()) {
          Fail("label inside flow control");
          return;
        }
        if (inFunction_) *cur_ += "}\n";
        mainEnded_ = true;
        inFunction_ = true;
        cur_ = &functions_;
        currentLabel_ = RegisterNumber(in.params[0].token);
        *cur_ += "void d3d9_l" + N(currentLabel_) + "() {\n";
        return;
      case kOpRet:
        if (!nesting_.empty()) {
          Line("return;");
        } else if (inFunction_) {
          *cur_ += "}\n";
          inFunction_ = false;
        } else {
          mainEnded_ = true;
        }
        return;
      case kOpTexKill: {
        if (vertex_) {
          Fail("texkill outside a pixel shader");
          return;
        }
        if (!need(1)) return;
        const int type = RegisterType(in.params[0].token);
        if (type != kRegTemp && type != kRegAddr && type != kRegInput) {
          Fail("texkill register not handled");
          return;
        }
        Line("if (any(lessThan(" + Read(in.params[0]) + ", vec4(0.0)))) discard;");
        return;
      }
      default: break;
    }
    if (!WritesRegister(op)) {
      Fail("opcode " + N(op) + " not handled");
      return;
    }
    if (!need(1)) return;
    Dest d;
    if (!Destination(in.params[0], &d)) return;
    if ((d.kind == Dest::kPredicate) != (op == kOpSetP)) {
      Fail("predicate register written by an instruction other than setp");
      return;
    }
    if (d.kind == Dest::kAddress && op != kOpMov && op != kOpMova) {
      Fail("address register written by an arithmetic instruction");
      return;
    }
    std::string v;
    switch (op) {
      case kOpMov:
      case kOpMova: if (need(2)) v = src(1); break;
      case kOpAdd: if (need(3)) v = src(1) + " + " + src(2); break;
      case kOpSub: if (need(3)) v = src(1) + " - " + src(2); break;
      case kOpMad: if (need(4)) v = "d3d9_mul(" + src(1) + ", " + src(2) + ") + " + src(3); break;
      case kOpMul: if (need(3)) v = "d3d9_mul(" + src(1) + ", " + src(2) + ")"; break;
      case kOpRcp: if (need(2)) v = "vec4(d3d9_rcp(" + Scalar(src(1)) + "))"; break;
      case kOpRsq: if (need(2)) v = "vec4(d3d9_rsq(" + Scalar(src(1)) + "))"; break;
      case kOpDp3: if (need(3)) v = "vec4(d3d9_dp3(" + src(1) + ", " + src(2) + "))"; break;
      case kOpDp4: if (need(3)) v = "vec4(d3d9_dp4(" + src(1) + ", " + src(2) + "))"; break;
      case kOpMin: if (need(3)) v = "min(" + src(1) + ", " + src(2) + ")"; break;
      case kOpMax: if (need(3)) v = "max(" + src(1) + ", " + src(2) + ")"; break;
      case kOpSlt: if (need(3)) v = "vec4(lessThan(" + src(1) + ", " + src(2) + "))"; break;
      case kOpSge: if (need(3)) v = "vec4(greaterThanEqual(" + src(1) + ", " + src(2) + "))"; break;
      case kOpExp: if (need(2)) v = "vec4(exp2(" + Scalar(src(1)) + "))"; break;
      case kOpLog: if (need(2)) v = "vec4(d3d9_log(" + Scalar(src(1)) + "))"; break;
      case kOpExpP:
        if (!need(2)) break;
        // Version 1 expp gives the integer and fraction parts beside the power; later versions the power alone.
        v = major_ < 2 ? "(vec4(exp2(floor(s)), fract(s), exp2(s), 1.0))" : "vec4(exp2(s))";
        v = "(" + Let("s", Scalar(src(1)), v) + ")";
        break;
      case kOpLogP:
        if (!need(2)) break;
        v = major_ < 2 ? "vec4(floor(l), exp2(l - floor(l)), l, 1.0)" : "vec4(l)";
        v = "(" + Let("l", "d3d9_log(" + Scalar(src(1)) + ")", v) + ")";
        break;
      case kOpLit: if (need(2)) v = "d3d9_lit(" + src(1) + ")"; break;
      case kOpDst:
        if (need(3)) v = "vec4(1.0, d3d9_mul(" + src(1) + ", " + src(2) + ").y, (" + src(1) + ").z, (" + src(2) + ").w)";
        break;
      case kOpLrp: if (need(4)) v = "d3d9_lrp(" + src(1) + ", " + src(2) + ", " + src(3) + ")"; break;
      case kOpFrc: if (need(2)) v = "fract(" + src(1) + ")"; break;
      case kOpM4x4: case kOpM4x3: case kOpM3x4: case kOpM3x3: case kOpM3x2: {
        if (!need(3)) break;
        const bool four = op == kOpM4x4 || op == kOpM4x3;
        const int rows = op == kOpM4x4 || op == kOpM3x4 ? 4 : op == kOpM3x2 ? 2 : 3;
        v = "vec4(";
        for (int r = 0; r < 4; ++r) {
          if (r) v += ", ";
          v += r < rows ? std::string(four ? "d3d9_dp4(" : "d3d9_dp3(") + src(1) + ", " + src(2, r) + ")" : "0.0";
        }
        v += ")";
        break;
      }
      case kOpPow: if (need(3)) v = "vec4(d3d9_pow(" + Scalar(src(1)) + ", " + Scalar(src(2)) + "))"; break;
      case kOpCrs: if (need(3)) v = "d3d9_crs(" + src(1) + ", " + src(2) + ")"; break;
      case kOpSgn: if (need(2)) v = "sign(" + src(1) + ")"; break;
      case kOpAbs: if (need(2)) v = "abs(" + src(1) + ")"; break;
      case kOpNrm: if (need(2)) v = "d3d9_nrm(" + src(1) + ")"; break;
      case kOpSinCos:
        // The version 2 form carries two constant registers after the angle that tell nothing here.
        if (need(2)) v = "(" + Let("a", Scalar(src(1)), "vec4(cos(a), sin(a), 0.0, 0.0)") + ")";
        break;
      case kOpCnd: if (need(4)) v = "mix(" + src(3) + ", " + src(2) + ", greaterThan(" + src(1) + ", vec4(0.5)))"; break;
      case kOpCmp:
        if (need(4)) v = "mix(" + src(3) + ", " + src(2) + ", greaterThanEqual(" + src(1) + ", vec4(0.0)))";
        break;
      case kOpDp2Add:
        if (need(4)) v = "vec4(d3d9_dp2add(" + src(1) + ", " + src(2) + ", " + Scalar(src(3)) + "))";
        break;
      case kOpDsx:
      case kOpDsy:
        if (vertex_) Fail("derivatives outside a pixel shader");
        else if (need(2)) v = std::string(op == kOpDsx ? "dFdx(" : "dFdy(") + src(1) + ")";
        break;
      case kOpTex: case kOpTexLdl: case kOpTexLdd: v = Sample(in, sources); break;
      case kOpSetP: {
        if (!need(3)) break;
        const std::string cmp = CompareVector(in.Compare());
        if (cmp.empty()) {
          Fail("setp comparison not handled");
          break;
        }
        std::string m;
        for (int i = 0; i < 4; ++i)
          if (d.mask & (1u << i)) m += kComponents[i];
        if (!m.empty()) Line("p0." + m + " = " + cmp + "(" + src(1) + ", " + src(2) + ")." + m + ";");
        return;
      }
      default: break;
    }
    if (!error_.empty()) return;
    Write(in, d, v, op == kOpMov && major_ < 2);
  }

  // A value computed through a named temporary, as an expression (a GLSL function of one argument).
  std::string Let(const std::string& name, const std::string& value, const std::string& expression) {
    const std::string fn = "d3d9_f" + N(static_cast<long long>(lets_.size()));
    lets_.push_back("vec4 " + fn + "(float " + name + ") { return " + expression + "; }\n");
    return fn + "(" + value + ")";
  }

  std::string Sample(const ShaderInstruction& in, int sources) {
    if (sources < 3) {
      Fail("texld has too few parameters");
      return {};
    }
    const ShaderParam& sampler = in.params[2];
    const int n = RegisterNumber(sampler.token);
    if (RegisterType(sampler.token) != kRegSampler) {
      Fail("texld needs a sampler");
      return {};
    }
    // The vertex stage reads its four samplers (D3DVERTEXTEXTURESAMPLER0..3) at an explicit level only.
    if (vertex_ && in.opcode != kOpTexLdl) {
      Fail("a vertex shader samples with texldl only");
      return {};
    }
    if (n >= (vertex_ ? kVertexSamplerCount : kMaxSamplerStages)) {
      Fail("sampler beyond the device's texture stages");
      return {};
    }
    // The device makes 2D textures only: a cube or volume sampler has nothing to read, so it cannot run.
    const auto type = samplerTypes_.find(n);
    if (type != samplerTypes_.end() && type->second != 0 && type->second != 2) {
      Fail("cube and volume textures are not sampled");
      return {};
    }
    const std::string coord = "(" + Source(in.params[1]) + ")";
    const std::string name = SamplerName(n);
    std::string v;
    out_->samplers = static_cast<std::uint16_t>(out_->samplers | (1u << n));
    const DWORD controls = (in.token >> 16) & 3;
    if (in.opcode == kOpTexLdl) {
      v = "textureLod(" + name + ", " + coord + ".xy, " + coord + ".w)";
    } else if (in.opcode == kOpTexLdd) {
      if (sources < 5) {
        Fail("texldd has too few parameters");
        return {};
      }
      v = "textureGrad(" + name + ", " + coord + ".xy, (" + Source(in.params[3]) + ").xy, (" +
          Source(in.params[4]) + ").xy)";
    } else if (controls == 1) {
      v = "texture(" + name + ", " + coord + ".xy / " + coord + ".w)";
    } else if (controls == 2) {
      v = "texture(" + name + ", " + coord + ".xy, " + coord + ".w)";
    } else {
      v = "texture(" + name + ", " + coord + ".xy)";
    }
    const std::string swizzle = SwizzleText(Swizzle(sampler.token));
    return swizzle == "xyzw" ? v : "(" + v + ")." + swizzle;
  }

  // The two stages' samplers have names of their own: each stage's s# is on a texture unit of its own.
  std::string SamplerName(int n) const { return (vertex_ ? "d3d9_vs" : "d3d9_s") + N(n); }

  static bool WritesRegister(int op) {
    return (op >= kOpMov && op <= kOpM3x2) || (op >= kOpPow && op <= kOpSinCos) || op == kOpMova || op == kOpTex ||
           op == kOpExpP || op == kOpLogP || op == kOpCnd || op == kOpCmp || (op >= kOpDp2Add && op <= kOpTexLdl);
  }

  // Subroutines may not call themselves, directly or through others (GLSL has no recursion).
  bool CheckCalls() {
    std::map<int, int> state;  // 1 visiting, 2 done
    std::vector<std::pair<int, bool>> stack;
    for (int label : labels_) {
      if (state[label]) continue;
      stack.push_back({label, false});
      while (!stack.empty()) {
        auto [node, leaving] = stack.back();
        stack.pop_back();
        if (leaving) {
          state[node] = 2;
          continue;
        }
        if (state[node] == 2) continue;
        state[node] = 1;
        stack.push_back({node, true});
        for (auto it = calls_.lower_bound({node, -1}); it != calls_.end() && it->first == node; ++it) {
          if (state[it->second] == 1) return Fail("recursive call");
          if (!state[it->second]) stack.push_back({it->second, false});
        }
      }
    }
    return true;
  }

  // ---- The body ----

  std::string Varying(const Semantic& s) const {
    if (s.usage == kUsageColor && s.index < 2) return s.index == 0 ? "v_diffuse" : "v_specular";
    if (s.usage == kUsageTexCoord && s.index < 8) return "v_tex[" + N(s.index) + "]";
    return "v_u" + N(s.usage) + "_" + N(s.index);
  }

  // An output of vs_3_0 with a usage the fixed-function stages do not name: a varying of its own.
  bool ExtraVarying(const Semantic& s) const {
    const bool position = (s.usage == kUsagePosition || s.usage == kUsagePositionT) && s.index == 0;
    return !position && s.usage != kUsagePSize && s.usage != kUsageFog && Varying(s).compare(0, 3, "v_u") == 0;
  }

  static int AttributeLocation(const Semantic& s) {
    switch (s.usage) {
      case kUsagePosition: case kUsagePositionT: return s.index == 0 ? 0 : -1;
      case kUsageBlendWeight: return s.index == 0 ? 1 : -1;
      case kUsageNormal: return s.index == 0 ? 2 : -1;
      case kUsagePSize: return s.index == 0 ? 3 : -1;
      case kUsageColor: return s.index < 2 ? 4 + s.index : -1;
      case kUsageTexCoord: return s.index < 8 ? 8 + s.index : -1;
      default: return -1;
    }
  }

  void Assemble() {
    std::string& b = out_->body;
    const std::string F = prefix_ + "F", I = prefix_ + "I", B = prefix_ + "B";
    const int floatLocation = vertex_ ? kVsFloatLocation : kPsFloatLocation;
    const int floatCount = vertex_ ? kVsFloatRegisters : kPsFloatRegisters;
    if (relativeFloat_)
      for (int i = 0; i < floatFileSize_; ++i)
        if (!floatDefs_.count(i)) out_->floatConstants.set(static_cast<std::size_t>(i));
    if (out_->floatConstants.any() || relativeFloat_)
      b += "layout(location = " + N(floatLocation) + ") uniform vec4 " + F + "[" + N(floatCount) + "];\n";
    if (out_->intConstants)
      b += "layout(location = " + N(vertex_ ? kVsIntLocation : kPsIntLocation) + ") uniform ivec4 " + I + "[16];\n";
    if (out_->boolConstants)
      b += "layout(location = " + N(vertex_ ? kVsBoolLocation : kPsBoolLocation) + ") uniform bool " + B + "[16];\n";
    for (const auto& [n, v] : floatDefs_)
      b += "const vec4 d3d9_k" + N(n) + " = vec4(" + FloatLiteral(v[0]) + ", " + FloatLiteral(v[1]) + ", " +
           FloatLiteral(v[2]) + ", " + FloatLiteral(v[3]) + ");\n";
    for (const auto& [n, v] : intDefs_)
      b += "const ivec4 d3d9_ki" + N(n) + " = ivec4(" + N(static_cast<std::int32_t>(v[0])) + ", " +
           N(static_cast<std::int32_t>(v[1])) + ", " + N(static_cast<std::int32_t>(v[2])) + ", " +
           N(static_cast<std::int32_t>(v[3])) + ");\n";
    for (int n = 0; n < kMaxSamplerStages; ++n)
      if (out_->samplers & (1u << n))
        b += "layout(binding = " + N((vertex_ ? kVertexSamplerUnit : 0) + n) + ") uniform sampler2D " + SamplerName(n) + ";\n";
    // The stages' meeting names, as the fixed-function stages declare them.
    const char* dir = vertex_ ? "out" : "in";
    b += std::string(dir) + " vec4 v_diffuse;\n" + dir + " vec4 v_specular;\n" + dir + " vec4 v_tex[8];\n";
    if (vertex_) b += "out float v_fog;\n";
    if (vertex_) {
      for (int n : usedInputs_) {
        const auto it = inputs_.find(n);
        const int location = it == inputs_.end() ? -1 : AttributeLocation(it->second);
        bool taken = false;
        for (int other : usedInputs_)
          if (other < n && inputs_.count(other) && AttributeLocation(inputs_.at(other)) == location) taken = true;
        if (location >= 0 && !taken)
          b += "layout(location = " + N(location) + ") in vec4 v" + N(n) + ";\n";
        else
          b += "const vec4 v" + N(n) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";  // an input no vertex format feeds
      }
      std::set<std::string> extras;
      for (const auto& output : outputs_)
        if (ExtraVarying(output.second)) extras.insert(Varying(output.second));
      for (const auto& v : extras) b += "out vec4 " + v + ";\n";
    } else {
      std::set<std::string> declared;
      for (int n : usedInputs_) {
        const auto it = inputs_.find(n);
        if (it == inputs_.end()) {
          b += "const vec4 v" + N(n) + " = vec4(0.0);\n";
          continue;
        }
        const Semantic& s = it->second;
        if (s.usage == kUsageFog) {
          if (declared.insert("v_fog").second) b += "in float v_fog;\n";
          b += "#define v" + N(n) + " vec4(v_fog)\n";
          continue;
        }
        const std::string v = Varying(s);
        if (v.compare(0, 3, "v_u") == 0 && declared.insert(v).second) b += "in vec4 " + v + ";\n";
        b += "#define v" + N(n) + " " + v + "\n";
      }
      b += "layout(location = 0) out vec4 d3d9_Color;\n";
    }
    for (int n : usedTemps_) b += "vec4 r" + N(n) + " = vec4(0.0);\n";
    for (const auto& name : outputNames_) b += "vec4 " + name + " = vec4(0.0);\n";
    if (usesAddress_) b += "ivec4 a0 = ivec4(0);\n";
    if (usesLoop_) b += "int aL = 0;\n";
    if (usesPredicate_) b += "bvec4 p0 = bvec4(false);\n";
    b += kHelpers;
    if (relativeFloat_) {
      // An index outside the file reads (0, 0, 0, 0); def registers are in the file an index reaches (tested one by
      // one: copying the file to overlay them costs the driver far more).
      b += "vec4 d3d9_c(int i) {\n  if (uint(i) >= " + N(floatFileSize_) + "u) return vec4(0.0);\n";
      for (const auto& entry : floatDefs_) b += "  if (i == " + N(entry.first) + ") return d3d9_k" + N(entry.first) + ";\n";
      b += "  return " + F + "[i];\n}\n";
    }
    for (const auto& let : lets_) b += let;
    for (int label : labels_) b += "void d3d9_l" + N(label) + "();\n";
    b += "void d3d9_run() {\n" + run_ + "}\n" + functions_;
    b += "void main() {\n";
    b += "  d3d9_run();\n";
    if (vertex_) AssembleVertexOutputs(b);
    else {
      b += std::string("  d3d9_Color = ") + (outputNames_.count("oC0") ? "oC0" : "vec4(0.0)") + ";\n";
      if (outputNames_.count("oDepth")) b += "  gl_FragDepth = oDepth.x;\n";
    }
    b += "}\n";
  }

  void AssembleVertexOutputs(std::string& b) {
    b += "  v_diffuse = vec4(0.0);\n  v_specular = vec4(0.0);\n  v_fog = 1.0;\n";
    b += "  for (int i = 0; i < 8; ++i) v_tex[i] = vec4(0.0);\n";
    if (major_ < 3) {
      // Colours below version 3 are clamped to 0..1 on their way out.
      b += std::string("  gl_Position = d3d9_FromClip(") + (outputNames_.count("oPos") ? "oPos" : "vec4(0.0)") + ");\n";
      if (outputNames_.count("oD0")) b += "  v_diffuse = clamp(oD0, 0.0, 1.0);\n";
      if (outputNames_.count("oD1")) b += "  v_specular = clamp(oD1, 0.0, 1.0);\n";
      for (int i = 0; i < 8; ++i)
        if (outputNames_.count("oT" + N(i))) b += "  v_tex[" + N(i) + "] = oT" + N(i) + ";\n";
      if (outputNames_.count("oFog")) b += "  v_fog = oFog.x;\n";
      return;
    }
    bool position = false;
    std::set<std::string> declaredExtras;
    for (const auto& [n, s] : outputs_) {
      const std::string reg = outputNames_.count("o" + N(n)) ? "o" + N(n) : std::string("vec4(0.0)");
      if ((s.usage == kUsagePosition || s.usage == kUsagePositionT) && s.index == 0) {
        b += "  gl_Position = d3d9_FromClip(" + reg + ");\n";
        position = true;
      } else if (s.usage == kUsageFog) {
        int c = 0;
        while (c < 3 && !(s.mask & (1u << c))) ++c;
        b += "  v_fog = " + reg + "." + kComponents[c] + ";\n";
        out_->writesFog = true;
      } else if (s.usage != kUsagePSize && (!ExtraVarying(s) || !declaredExtras.count(Varying(s)))) {
        if (ExtraVarying(s)) declaredExtras.insert(Varying(s));
        b += "  " + Varying(s) + " = " + reg + ";\n";
      }
    }
    if (!position) b += "  gl_Position = vec4(0.0);\n";
  }

  struct Nest {
    char kind;
    std::string closer;
  };

  const DWORD* tokens_;
  std::size_t count_;
  ShaderTranslation* out_;
  std::string error_;
  bool vertex_ = false;
  int major_ = 0, minor_ = 0;
  std::string prefix_;
  int floatFileSize_ = 0;
  std::map<int, std::array<DWORD, 4>> floatDefs_, intDefs_;
  std::map<int, bool> boolDefs_;
  std::map<int, Semantic> inputs_;
  std::vector<std::pair<int, Semantic>> outputs_;
  std::map<int, int> samplerTypes_;
  std::set<int> labels_, usedInputs_, usedTemps_;
  std::set<std::string> outputNames_;
  std::set<std::pair<int, int>> calls_;  // (caller label, -1 for main; callee label)
  std::vector<Nest> nesting_;
  std::vector<std::string> lets_;
  bool usesAddress_ = false, usesLoop_ = false, usesPredicate_ = false, relativeFloat_ = false;
  bool inFunction_ = false, mainEnded_ = false;
  int currentLabel_ = -1;
  std::string run_, functions_;
  std::string* cur_ = nullptr;
};

}  // namespace
}  // namespace d3d9

bool TranslateShader(const DWORD* tokens, std::size_t count, ShaderTranslation* out) {
  if (!out) return false;
  *out = ShaderTranslation{};
  if (!tokens || count == 0) {
    out->error = "no tokens";
    return false;
  }
  d3d9::Translator translator(tokens, count, out);
  if (translator.Run()) return true;
  const std::string error = out->error.empty() ? "translation failed" : out->error;
  *out = ShaderTranslation{};
  out->error = error;
  return false;
}
