// The translator without a device: what a translation reports it reads, and the tokens it refuses.
#include "platform/d3d9/shader_program.h"
#include "tests/support/shader_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ShaderTranslation Translate(const std::string& text) {
  const std::vector<DWORD> tokens = shader_test::Assemble(text);
  EXPECT_FALSE(tokens.empty()) << text;
  ShaderTranslation t;
  EXPECT_TRUE(TranslateShader(tokens.data(), tokens.size(), &t)) << t.error << "\n" << text;
  return t;
}

TEST(ShaderTranslatorTest, ReportsTheRegistersItReads) {
  const ShaderTranslation t = Translate(
      "ps_3_0\ndef c2, 1, 1, 1, 1\ndefi i1, 2, 0, 1, 0\ndcl_texcoord0 v0\ndcl_2d s3\n"
      "add r0, c0, c2\nadd r0, r0, c7\nif b4\nrep i1\nrep i5\ntexld r1, v0, s3\nendrep\nendrep\nendif\nmov oC0, r0");
  EXPECT_FALSE(t.vertex);
  EXPECT_EQ(t.version, 0xFFFF0300u);
  EXPECT_TRUE(t.floatConstants.test(0));
  EXPECT_FALSE(t.floatConstants.test(2)) << "a def register is part of the body";
  EXPECT_TRUE(t.floatConstants.test(7));
  EXPECT_EQ(t.floatConstants.count(), 2u);
  EXPECT_EQ(t.intConstants, 1u << 5);
  EXPECT_EQ(t.boolConstants, 1u << 4);
  EXPECT_EQ(t.samplers, 1u << 3);
  EXPECT_NE(t.body.find("d3d9_PsF"), std::string::npos);

  // An index reaches the whole file, but for the def registers.
  const ShaderTranslation v = Translate(
      "vs_2_0\ndef c3, 1, 1, 1, 1\ndcl_position v0\nmova a0.x, v0.x\nmov oPos, c[a0.x + 1]\nmov oFog, v0.y");
  EXPECT_TRUE(v.vertex);
  EXPECT_EQ(v.floatConstants.count(), 255u);
  EXPECT_FALSE(v.floatConstants.test(3));
  EXPECT_TRUE(v.writesFog);
}

TEST(ShaderTranslatorTest, ReadsNoFurtherThanTheCount) {
  std::vector<DWORD> tokens = shader_test::Assemble("vs_2_0\nmov oPos, c0");
  ShaderTranslation t;
  ASSERT_TRUE(TranslateShader(tokens.data(), tokens.size(), &t)) << t.error;
  EXPECT_EQ(t.tokenCount, tokens.size());
  for (std::size_t count = 0; count < tokens.size(); ++count) {
    EXPECT_FALSE(TranslateShader(tokens.data(), count, &t)) << count;
    EXPECT_FALSE(t.error.empty());
    EXPECT_TRUE(t.body.empty());
  }
}

TEST(ShaderTranslatorTest, RefusesMalformedTokens) {
  const std::vector<std::vector<DWORD>> hostile = {
      {},
      {0x12345678, 0x0000FFFF},                       // not a version token
      {0xFFFF0104, 0x0000FFFF},                       // ps_1_4
      {0xFFFE0400, 0x0000FFFF},                       // vs_4_0
      {0xFFFF0200, 0x7FFFFFFE, 0x0000FFFF},           // a comment longer than the tokens
      {0xFFFF0200, 0x0F000001, 0x800F0800, 0x0000FFFF},  // an instruction longer than the tokens
      {0xFFFF0200, 0x80000000, 0x0000FFFF},           // a parameter where an instruction belongs
      {0xFFFF0200, 0x02000001, 0x000F0800, 0xA0E40000, 0x0000FFFF},  // a malformed parameter
      {0xFFFF0300, 0x01000028, 0xB0E40000, 0x0000FFFF},             // if with a register that is no condition
  };
  for (const auto& tokens : hostile) {
    ShaderTranslation t;
    EXPECT_FALSE(TranslateShader(tokens.data(), tokens.size(), &t)) << (tokens.empty() ? 0 : tokens.size());
    EXPECT_FALSE(t.error.empty());
  }
  ShaderTranslation t;
  EXPECT_FALSE(TranslateShader(nullptr, 4, &t));
}

TEST(ShaderTranslatorTest, BoundsFlowControlDepth) {
  std::string deep = "ps_3_0\n";
  for (int i = 0; i < 30; ++i) deep += "if b0\n";
  for (int i = 0; i < 30; ++i) deep += "endif\n";
  deep += "mov oC0, c0";
  const std::vector<DWORD> tokens = shader_test::Assemble(deep);
  ShaderTranslation t;
  EXPECT_FALSE(TranslateShader(tokens.data(), tokens.size(), &t));
  EXPECT_NE(t.error.find("deep"), std::string::npos) << t.error;
  std::string open = "ps_3_0\nrep i0\nmov oC0, c0";
  const std::vector<DWORD> unclosed = shader_test::Assemble(open);
  EXPECT_FALSE(TranslateShader(unclosed.data(), unclosed.size(), &t));
}

}  // namespace
