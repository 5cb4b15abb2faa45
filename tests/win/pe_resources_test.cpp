#include "platform/win/pe_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/win/windows.h"
#include "tests/win/pe_resources_builder.h"

namespace {

std::vector<BYTE> Bytes(std::initializer_list<int> v) { return std::vector<BYTE>(v.begin(), v.end()); }

std::vector<BYTE> Found(const PeResourceModule& m, LPCWSTR type, WORD id) {
  const auto span = m.Find(type, id);
  return std::vector<BYTE>(span.begin(), span.end());
}

const std::vector<pe_test::Resource> kResources = {
    {u"DDS", 0, 107, Bytes({1, 2, 3})},
    {u"DDS", 0, 5, Bytes({4})},
    {u"", 10, 107, Bytes({9, 9})},
    {u"OTHER", 0, 1, Bytes({7, 7, 7, 7, 7})},
};

TEST(PeResources, FindsResourcesByTypeAndIdInBothFormats) {
  for (bool pe32plus : {false, true}) {
    SCOPED_TRACE(pe32plus);
    auto module = PeResourceModule::Parse(pe_test::BuildPe(kResources, pe32plus));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ResourceCount(), 4u);
    EXPECT_EQ(Found(*module, u"DDS", 107), Bytes({1, 2, 3}));
    EXPECT_EQ(Found(*module, u"dds", 5), Bytes({4}));  // type names match in any letter case
    EXPECT_EQ(Found(*module, RT_RCDATA, 107), Bytes({9, 9}));
    EXPECT_EQ(Found(*module, u"OTHER", 1).size(), 5u);
    EXPECT_TRUE(Found(*module, u"DDS", 6).empty());
    EXPECT_TRUE(Found(*module, RT_RCDATA, 5).empty());
    EXPECT_TRUE(Found(*module, u"PNG", 107).empty());
  }
}

TEST(PeResources, LoadsFromFileAndRefusesWhatIsNotThere) {
  const std::string path = ::testing::TempDir() + "pe_resources_test.dll";
  const auto bytes = pe_test::BuildPe(kResources);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto module = PeResourceModule::Load(path);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Found(*module, u"DDS", 107), Bytes({1, 2, 3}));
  std::remove(path.c_str());
  EXPECT_EQ(PeResourceModule::Load(path), nullptr);
}

// Damaged files are refused or lose the damaged entries; nothing reads outside the file.
TEST(PeResources, MalformedFilesGiveNoModuleOrNoEntries) {
  pe_test::Layout layout;
  const auto good = pe_test::BuildPe({{u"DDS", 0, 1, Bytes({1, 2, 3, 4})}}, false, &layout);
  struct Case {
    const char* what;
    std::size_t at;
    int width;  // bytes written
    std::uint32_t value;
  };
  const std::size_t section = 0x44 + 20 + 224;
  const Case cases[] = {
      {"not MZ", 0, 2, 0x0000},
      {"PE offset past the end", 0x3C, 4, 0x7FFFFFF0},
      {"no PE signature", 0x40, 4, 0x12345678},
      {"unknown optional magic", 0x44 + 20, 2, 0x0999},
      {"resource table outside every section", 0x44 + 20 + 96 + 16, 4, 0x9000},
      {"section data past the end of the file", section + 20, 4, 0x7FFFFFF0},
      {"root directory with 65535 entries", layout.rsrcDirectoryOffset + 14, 2, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = good;
    if (c.width == 2)
      pe_test::Put16(bytes, c.at, c.value);
    else
      pe_test::Put32(bytes, c.at, c.value);
    EXPECT_EQ(PeResourceModule::Parse(bytes), nullptr);
  }
  // Truncated anywhere: the resource is found only when the cut keeps all of its bytes, and then it holds
  // exactly them; otherwise there is no module or no entry.
  const std::vector<BYTE> data = Bytes({1, 2, 3, 4});
  const auto at = std::search(good.begin() + static_cast<long>(layout.rsrcFileOffset), good.end(), data.begin(),
                              data.end());
  ASSERT_NE(at, good.end());
  const auto dataEnd = static_cast<std::size_t>(at - good.begin()) + data.size();
  for (std::size_t cut = 0; cut <= good.size(); ++cut) {
    SCOPED_TRACE(cut);
    auto module = PeResourceModule::Parse(std::vector<BYTE>(good.begin(), good.begin() + static_cast<long>(cut)));
    const std::vector<BYTE> found = module ? Found(*module, u"DDS", 1) : std::vector<BYTE>();
    if (cut < dataEnd) {
      EXPECT_TRUE(found.empty());
    } else if (!found.empty()) {
      EXPECT_EQ(found, data);
    }
  }
  auto whole = PeResourceModule::Parse(good);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(Found(*whole, u"DDS", 1), data);
  EXPECT_EQ(PeResourceModule::Parse({}), nullptr);
}

TEST(PeResources, DataEntryLargerThanItsSectionIsDropped) {
  pe_test::Layout layout;
  auto bytes = pe_test::BuildPe({{u"DDS", 0, 1, Bytes({1, 2, 3, 4})}, {u"DDS", 0, 2, Bytes({5})}}, false, &layout);
  // Find the data entry of id 1 (the first one, after the directories) and claim a huge size.
  // The data entry of id 1 sits just before its bytes: {address, size 4, ...} then 1, 2, 3, 4.
  std::size_t entry = 0;
  for (std::size_t i = layout.rsrcFileOffset; i + 8 <= bytes.size(); ++i)
    if (bytes[i + 4] == 4 && bytes[i + 5] == 0 && bytes[i + 16] == 1 && bytes[i + 17] == 2 && bytes[i + 18] == 3) {
      entry = i;
      break;
    }
  ASSERT_NE(entry, 0u);
  pe_test::Put32(bytes, entry + 4, 0x10000000);
  auto module = PeResourceModule::Parse(bytes);
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(module->Find(u"DDS", 1).empty());
  EXPECT_EQ(module->Find(u"DDS", 2).size(), 1u);
}

TEST(PeResources, RandomDamageNeverReadsOutsideTheFile) {
  const auto good = pe_test::BuildPe(kResources, false);
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 3000; ++round) {
    auto bytes = good;
    const int edits = 1 + static_cast<int>(next() % 4);
    for (int e = 0; e < edits; ++e) bytes[next() % bytes.size()] = static_cast<BYTE>(next() >> 24);
    if (next() % 8 == 0) bytes.resize(next() % bytes.size());
    auto module = PeResourceModule::Parse(bytes);
    if (!module) continue;
    for (WORD id : {1, 5, 107})
      for (LPCWSTR type : {static_cast<LPCWSTR>(u"DDS"), RT_RCDATA, static_cast<LPCWSTR>(u"OTHER")}) {
        // A resource found in a damaged file is a run of that file's bytes (reading it all, the sanitizer
        // checks that every byte is inside the module's copy).
        const auto span = module->Find(type, id);
        if (span.empty()) continue;
        EXPECT_LE(span.size(), bytes.size());
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), span.begin(), span.end()), bytes.end());
      }
  }
}

}  // namespace
