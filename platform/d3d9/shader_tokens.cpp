#include "platform/d3d9/shader_tokens.h"

namespace d3d9 {

ShaderWalker::ShaderWalker(const DWORD* tokens, std::size_t count) : tokens_(tokens), count_(tokens ? count : 0) {
  if (count_ == 0) {
    Fail("no tokens");
    return;
  }
  version_ = tokens_[0];
  const DWORD kind = version_ >> 16;
  if (kind != 0xFFFE && kind != 0xFFFF) Fail("not a shader version token");
}

bool ShaderWalker::Next(ShaderInstruction* in) {
  if (error_ || ended_) return false;
  for (;;) {
    if (pos_ >= count_) return Fail("no end token");
    const DWORD token = tokens_[pos_++];
    const int opcode = static_cast<int>(token & 0xFFFF);
    if (opcode == kOpEnd) {
      ended_ = true;
      return false;
    }
    if (token & 0x80000000u) return Fail("parameter token where an instruction was expected");
    if (opcode == kOpComment) {
      const std::size_t length = (token >> 16) & 0x7FFF;
      if (length > count_ - pos_) return Fail("comment runs past the tokens");
      pos_ += length;
      continue;
    }
    std::size_t length;
    if (major() >= 2) {
      length = (token >> 24) & 0xF;
    } else if (opcode == kOpDef) {
      length = 5;  // dst and four raw floats, whatever their sign bits
    } else {
      // Version 1 tokens carry no length: the parameters are the tokens with bit 31 set that follow.
      length = 0;
      while (pos_ + length < count_ && (tokens_[pos_ + length] & 0x80000000u)) ++length;
    }
    if (length > count_ - pos_) return Fail("instruction runs past the tokens");
    *in = ShaderInstruction{};
    in->opcode = opcode;
    in->token = token;
    in->words = tokens_ + pos_;
    in->wordCount = length;
    pos_ += length;
    in->predicated = (token & 0x10000000u) != 0;
    // Declarations and definitions hold raw values after their register: the walker leaves them to the reader.
    if (opcode == kOpDcl || opcode == kOpDef || opcode == kOpDefI || opcode == kOpDefB) return true;
    std::size_t at = 0;
    while (at < length) {
      if (in->paramCount == kMaxInstructionParams) return Fail("too many parameters");
      ShaderParam& p = in->params[in->paramCount++];
      p.token = in->words[at++];
      if ((p.token & 0x80000000u) == 0) return Fail("malformed parameter token");
      if (IsRelative(p.token) && major() >= 2 && opcode != kOpLabel) {
        if (at >= length) return Fail("relative address token missing");
        p.relative = in->words[at++];
      }
    }
    if (in->predicated && in->paramCount == 0) return Fail("predicate missing");
    return true;
  }
}

}  // namespace d3d9
