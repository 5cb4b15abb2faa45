#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9/x_file.h"
#include "tests/d3dx9/x_fixtures.h"

using namespace x_fixtures;

namespace {

TEST(XFile, TextFormReadsEveryMeshTemplate) {
  std::vector<d3dx::XMesh> meshes;
  std::string error;
  ASSERT_TRUE(d3dx::ParseXFile(kQuadText, kQuadTextSize, &meshes, &error)) << error;
  ASSERT_EQ(meshes.size(), 1u);
  const d3dx::XMesh& m = meshes[0];
  ASSERT_EQ(m.positions.size(), 4u);
  EXPECT_EQ(m.positions[2], D3DXVECTOR3(11, 1, 0));  // moved by the frame
  ASSERT_EQ(m.faces.size(), 2u);
  EXPECT_EQ(m.faces[1], (std::vector<DWORD>{0, 2, 3}));
  ASSERT_EQ(m.normals.size(), 1u);
  EXPECT_EQ(m.normals[0], D3DXVECTOR3(0, 0, -1));  // normalised
  ASSERT_EQ(m.texcoords.size(), 4u);
  EXPECT_EQ(m.texcoords[1], D3DXVECTOR2(1, 1));
  EXPECT_EQ(m.faceMaterials, (std::vector<DWORD>{0, 1}));
  ASSERT_EQ(m.materials.size(), 2u);
  EXPECT_EQ(m.materials[0].diffuse.g, 1.0f);
  EXPECT_EQ(m.materials[1].diffuse.r, 1.0f);
  EXPECT_EQ(m.materials[1].power, 5.0f);
  EXPECT_EQ(m.materials[1].textureFilename, "red.png");
}

TEST(XFile, BinaryAndCompressedFormsMatchText) {
  const std::string text(kQuadText, kQuadTextSize);
  const std::vector<BYTE> bin = BinaryQuad();
  std::string binStr(bin.begin(), bin.end());
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"binary", bin},
      {"tzip", Compress(text, "tzip")},
      {"bzip", Compress(binStr, "bzip")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<d3dx::XMesh> meshes;
    std::string error;
    ASSERT_TRUE(d3dx::ParseXFile(c.bytes.data(), c.bytes.size(), &meshes, &error)) << error;
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_EQ(meshes[0].positions.size(), 4u);
    EXPECT_EQ(meshes[0].positions[2].y, 1.0f);
    EXPECT_EQ(meshes[0].faces.size(), 2u);
    EXPECT_EQ(meshes[0].normals.size(), 1u);
  }
}

TEST(XFile, RejectsMalformedAndHostileFiles) {
  const std::string good(kQuadText, kQuadTextSize);
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  std::vector<BYTE> hugeList = BinaryQuad();
  hugeList[16 + 2 + 4 + 4 + 2 + 2 + 4 + 4 + 2] = 0xFF;  // vertex FLOAT_LIST count byte 0 -> huge
  hugeList[16 + 2 + 4 + 4 + 2 + 2 + 4 + 4 + 2 + 3] = 0x7F;
  const std::vector<BYTE> tz = Compress(good, "tzip");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not an X file", "hello world, this is not it"},
      {"unknown form", replace("txt ", "abc ")},
      {"vertex count beyond the file", replace("    4;\n", "    4000000000;\n")},
      {"face index out of range", replace("3;0,2,3;;", "3;0,2,9;;")},
      {"NaN count", replace("    4;\n", "    +nan;\n")},
      {"infinite count", replace("    4;\n", "    +inf;\n")},
      {"NaN face index", replace("3;0,2,3;;", "3;0,2,+nan;;")},
      {"face material beyond 32 bits", replace("2; 2; 0, 1;;", "2; 2; 0, 122222222222222;;")},
      {"NaN face material", replace("2; 2; 0, 1;;", "2; 2; 0, +nan;;")},
      {"unbalanced braces", good.substr(0, good.size() - 3)},
      {"truncated", good.substr(0, good.size() / 2)},
      {"hostile binary list", std::string(hugeList.begin(), hugeList.end())},
      {"truncated compressed", std::string(tz.begin(), tz.end() - 10)},
      {"lying compressed size", [&] { std::string s(tz.begin(), tz.end()); s[16] = char(0xF0); s[18] = 0x7F; return s; }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<d3dx::XMesh> meshes;
    std::string error;
    std::vector<BYTE> exact(c.bytes.begin(), c.bytes.end());
    EXPECT_FALSE(d3dx::ParseXFile(exact.data(), exact.size(), &meshes, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
