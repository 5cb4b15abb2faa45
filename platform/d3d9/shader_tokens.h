// Reading Direct3D 9 shader bytecode: the token layout (version, instruction, parameter and comment tokens) and a
// walker that hands out one instruction at a time, every length checked against the tokens present.
#pragma once

#include "platform/d3d9/d3d9types.h"

#include <cstddef>
#include <cstdint>

namespace d3d9 {

enum ShaderRegister : int {
  kRegTemp = 0, kRegInput = 1, kRegConst = 2, kRegAddr = 3 /* t# in pixel shaders */, kRegRastOut = 4,
  kRegAttrOut = 5, kRegTexCrdOut = 6 /* o# in vs_3_0 */, kRegConstInt = 7, kRegColorOut = 8, kRegDepthOut = 9,
  kRegSampler = 10, kRegConst2 = 11, kRegConst3 = 12, kRegConst4 = 13, kRegConstBool = 14, kRegLoop = 15,
  kRegTempFloat16 = 16, kRegMisc = 17, kRegLabel = 18, kRegPredicate = 19,
};

enum ShaderOpcode : int {
  kOpNop = 0, kOpMov, kOpAdd, kOpSub, kOpMad, kOpMul, kOpRcp, kOpRsq, kOpDp3, kOpDp4, kOpMin, kOpMax, kOpSlt, kOpSge,
  kOpExp, kOpLog, kOpLit, kOpDst, kOpLrp, kOpFrc, kOpM4x4, kOpM4x3, kOpM3x4, kOpM3x3, kOpM3x2, kOpCall, kOpCallNz,
  kOpLoop, kOpRet, kOpEndLoop, kOpLabel, kOpDcl, kOpPow, kOpCrs, kOpSgn, kOpAbs, kOpNrm, kOpSinCos, kOpRep,
  kOpEndRep, kOpIf, kOpIfc, kOpElse, kOpEndIf, kOpBreak, kOpBreakc, kOpMova, kOpDefB, kOpDefI,
  kOpTexCoord = 64, kOpTexKill = 65, kOpTex = 66, kOpExpP = 78, kOpLogP = 79, kOpCnd = 80, kOpDef = 81,
  kOpCmp = 88, kOpBem = 89, kOpDp2Add = 90, kOpDsx = 91, kOpDsy = 92, kOpTexLdd = 93, kOpSetP = 94, kOpTexLdl = 95,
  kOpBreakP = 96, kOpPhase = 0xFFFD, kOpComment = 0xFFFE, kOpEnd = 0xFFFF,
};

// Comparison in bits 16-18 of ifc, breakc and setp.
enum ShaderCompare : int { kCmpGt = 1, kCmpEq = 2, kCmpGe = 3, kCmpLt = 4, kCmpNe = 5, kCmpLe = 6 };

// Source modifiers (bits 24-27 of a source token).
enum ShaderSourceModifier : int {
  kModNone = 0, kModNeg, kModBias, kModBiasNeg, kModSign, kModSignNeg, kModComp, kModX2, kModX2Neg, kModDz, kModDw,
  kModAbs, kModAbsNeg, kModNot,
};

constexpr DWORD kShaderEndToken = 0x0000FFFF;
constexpr int kMaxInstructionParams = 8;

inline int RegisterType(DWORD token) { return static_cast<int>(((token >> 28) & 7) | ((token >> 8) & 0x18)); }
inline int RegisterNumber(DWORD token) { return static_cast<int>(token & 0x7FF); }
inline bool IsRelative(DWORD token) { return (token & 0x2000) != 0; }
inline DWORD WriteMask(DWORD token) { return (token >> 16) & 0xF; }
inline DWORD Swizzle(DWORD token) { return (token >> 16) & 0xFF; }
inline int SourceModifier(DWORD token) { return static_cast<int>((token >> 24) & 0xF); }

// One parameter: its token and, for an indexed register, the token that names the index register (0 for the
// implicit a0.x of vs_1_x).
struct ShaderParam {
  DWORD token = 0;
  DWORD relative = 0;
};

struct ShaderInstruction {
  int opcode = 0;
  DWORD token = 0;               // the instruction token (opcode controls in bits 16-23)
  const DWORD* words = nullptr;  // the tokens after the instruction token
  std::size_t wordCount = 0;
  ShaderParam params[kMaxInstructionParams];
  int paramCount = 0;
  bool predicated = false;  // the last parameter is the predicate
  int Compare() const { return static_cast<int>((token >> 16) & 7); }
};

// Walks the instructions after the version token, skipping comments. Next() answers false at the end token, at the
// end of the tokens, or on an error (then error() says what).
class ShaderWalker {
 public:
  ShaderWalker(const DWORD* tokens, std::size_t count);
  bool valid() const { return error_ == nullptr; }
  const char* error() const { return error_; }
  DWORD version() const { return version_; }
  bool vertex() const { return (version_ >> 16) == 0xFFFE; }
  int major() const { return static_cast<int>((version_ >> 8) & 0xFF); }
  int minor() const { return static_cast<int>(version_ & 0xFF); }
  bool Next(ShaderInstruction* instruction);
  // The tokens up to and including the end token, once Next() has answered false without an error.
  std::size_t consumed() const { return pos_; }

 private:
  bool Fail(const char* message) {
    if (!error_) error_ = message;
    return false;
  }
  const DWORD* tokens_;
  std::size_t count_, pos_ = 1;
  DWORD version_ = 0;
  const char* error_ = nullptr;
  bool ended_ = false;
};

}  // namespace d3d9
