// The platform base: UTF-16 text, GUIDs, the random generator, time, slots, files, command line.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/command_line.h"
#include "platform/base/files.h"
#include "platform/base/guid.h"
#include "platform/base/random.h"
#include "platform/base/thread_slot.h"
#include "platform/base/utf16.h"

namespace {

TEST(Utf16, RoundTripAndReplacement) {
  const std::u16string text = u"aé€\U0001F600";
  EXPECT_EQ(utf16::ToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16::FromUtf8(utf16::ToUtf8(text)), text);
  EXPECT_EQ(utf16::FromUtf8("x\xFFy\xC3"), u"x\uFFFDy\uFFFD");
  EXPECT_EQ(utf16::ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(utf16::ToLowerAscii(u"ABC.Ä"), u"abc.Ä");
  EXPECT_EQ(utf16::Length(u"four"), 4u);
}

TEST(Guid, TextFormBothWays) {
  GUID g;
  g.Data1 = 0x0123ABCD;
  g.Data2 = 0x4567;
  g.Data3 = 0x89EF;
  const BYTE tail[8] = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
  std::copy(tail, tail + 8, g.Data4);
  EXPECT_EQ(GuidText(g), u"{0123ABCD-4567-89EF-FEDC-BA9876543210}");
  char16_t buffer[64];
  EXPECT_EQ(StringFromGUID2(g, buffer, 64), 39);
  EXPECT_EQ(std::u16string(buffer), GuidText(g));
  EXPECT_EQ(StringFromGUID2(g, buffer, 38), 0);
  GUID back;
  EXPECT_EQ(CLSIDFromString(u"{0123abcd-4567-89ef-fedc-ba9876543210}", &back), S_OK);
  EXPECT_EQ(back, g);
}

TEST(Guid, MalformedTextGivesTheNullGuid) {
  const char16_t* bad[] = {u"0123ABCD-4567-89EF-FEDC-BA9876543210", u"{0123ABCD-4567-89EF-FEDC-BA987654321}",
                           u"{0123ABCD-4567-89EF-FEDC-BA98765432100}", u"{0123ABCD+4567-89EF-FEDC-BA9876543210}",
                           u"{0123ABCG-4567-89EF-FEDC-BA9876543210}"};
  for (const char16_t* text : bad) {
    GUID g;
    g.Data1 = 5;
    EXPECT_EQ(CLSIDFromString(text, &g), CO_E_CLASSSTRING);
    EXPECT_EQ(g, GUID{});
  }
  GUID g;
  g.Data1 = 5;
  EXPECT_EQ(CLSIDFromString(u"", &g), S_OK);
  EXPECT_EQ(g, GUID{});
}

TEST(Guid, NewGuidsAreVersion4AndDistinct) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 100; ++i) {
    GUID g;
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    EXPECT_EQ(g.Data3 >> 12, 4);
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    seen.insert(GuidText(g));
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(Random, RuntimeSequence) {
  // The runtime's first draws after seeding with 1 (its start state) and with 0.
  svi_srand(1);
  const int fromOne[] = {41, 18467, 6334, 26500, 19169};
  for (int expected : fromOne) EXPECT_EQ(svi_rand(), expected);
  svi_srand(0);
  const int fromZero[] = {38, 7719, 21238, 2437, 8855};
  for (int expected : fromZero) EXPECT_EQ(svi_rand(), expected);
  for (int i = 0; i < 1000; ++i) {
    const int r = svi_rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, SVI_RAND_MAX);
  }
}

TEST(Clock, CounterIsMonotonic) {
  LARGE_INTEGER f, a, b;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 1'000'000'000);
  QueryPerformanceCounter(&a);
  Sleep(2);
  QueryPerformanceCounter(&b);
  EXPECT_GE(b.QuadPart - a.QuadPart, 2'000'000);
}

struct SlotTag;
TEST(ThreadSlot, EachThreadHasItsOwn) {
  int value = 3;
  ThreadSlot<int, SlotTag>::Set(&value);
  int* seenOnOtherThread = &value;
  std::thread([&] { seenOnOtherThread = ThreadSlot<int, SlotTag>::Get(); }).join();
  EXPECT_EQ(seenOnOtherThread, nullptr);
  EXPECT_EQ((ThreadSlot<int, SlotTag>::Get()), &value);
  EXPECT_EQ(ThreadSlot<int>::Get(), nullptr);
  ThreadSlot<int, SlotTag>::Set(nullptr);
}

TEST(Files, ExistenceNamesAndTempFolder) {
  const std::u16string temp = TempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), u'/');
  // The platform's temporary path is the process's private folder inside it.
  char16_t buffer[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, buffer);
  const std::u16string own(buffer);
  EXPECT_EQ(own.size(), length);
  EXPECT_EQ(own.rfind(temp, 0), 0u);
  EXPECT_GT(own.size(), temp.size());
  EXPECT_EQ(own.back(), u'/');
  EXPECT_EQ(GetTempPathW(1, buffer), length + 1);

  const std::string native = utf16::ToUtf8(temp) + "base_test_é.bin";
  std::ofstream(native) << "x";
  EXPECT_TRUE(PathFileExistsW(utf16::FromUtf8(native).c_str()));
  std::remove(native.c_str());
  EXPECT_FALSE(PathFileExistsW(utf16::FromUtf8(native).c_str()));
  EXPECT_FALSE(PathFileExistsW(u""));
  EXPECT_FALSE(PathFileExistsW(nullptr));

  EXPECT_EQ(PathFileName(u"C:\\music\\a b.mp3"), u"a b.mp3");
  EXPECT_EQ(PathFileName(u"plain.mp3"), u"");
  EXPECT_EQ(NativePath(u"dir\\sub\\é.png"), "dir/sub/\xC3\xA9.png");
}

TEST(CommandLine, SplittingRules) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> args;
  };
  const std::vector<Case> cases = {
      {u"player.exe", {u"player.exe"}},
      {u"\"C:\\Program Files\\p.exe\" show.dds", {u"C:\\Program Files\\p.exe", u"show.dds"}},
      {u"p \"my show.dds\"  second", {u"p", u"my show.dds", u"second"}},
      {u"p a\\\\b \\\"q\\\" c\\\\\\\\\"d e\"", {u"p", u"a\\\\b", u"\"q\"", u"c\\\\d e"}},
      {u"p \"a\"\"b\" c", {u"p", u"a\"b", u"c"}},
      {u"\"C:\\dir\\\" x", {u"C:\\dir\\", u"x"}},  // the program name knows no escapes
      {u"p \t ", {u"p"}},
      {u"p \"\"", {u"p", u""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << utf16::ToUtf8(c.line);

  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(u"p \"a b\" c", &count);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::u16string(argv[1]), u"a b");
  EXPECT_EQ(argv[3], nullptr);
  LocalFree(argv);
}

TEST(CommandLine, ProcessArgumentsSurviveTheRoundTrip) {
  const char* argv[] = {"/usr/bin/player", "my show.dds", "a\"b\\", ""};
  SetProcessCommandLine(4, argv);
  EXPECT_EQ(SplitCommandLine(GetCommandLineW()),
            (std::vector<std::u16string>{u"/usr/bin/player", u"my show.dds", u"a\"b\\", u""}));
}

}  // namespace
