// Wide-string utilities: UTF-8 decoding, printf-style formatting, path extensions.
#include <gtest/gtest.h>

#include <stdexcept>

#include "object_model/archive/string_utils.h"

namespace {

TEST(StringUtils, PathExtension) {
  const std::pair<svi_string, svi_string> cases[] = {
      {u"C:\\music\\Track.FLAC", u".flac"},
      {u"name.", u"."},
      {u"a.b.VLR", u".vlr"},  // the project loader's refused extension
      {u"C:\\music\\noext", u""},
      {u"C:\\my.dir\\file", u".dir\\file"},  // the last dot anywhere in the path
      {u"song.Mp3 ", u".mp3 "},
      {u"Ä.ÖGG", u".Ögg"},  // only A to Z are lowered
      {u"", u""},
  };
  for (const auto& [path, ext] : cases) EXPECT_EQ(PathExtension(path), ext);
}

TEST(StringUtils, FormatWString) {
  EXPECT_EQ(FormatWString(u"Segment %02d", 7), u"Segment 07");
  EXPECT_EQ(FormatWString(u"%s-%S|%5.2f|%-4d|%x|%%", u"wide", "narrow", 3.14159, 12, 255u),
            u"wide-narrow| 3.14|12  |ff|%");
  EXPECT_EQ(FormatWString(u"%ls %hs %c%c", u"a", "b", u'Ω', u'!'), u"a b Ω!");
  EXPECT_EQ(FormatWString(u"%*d|%.2s|%I64d", 4, -5, u"abc", static_cast<long long>(1) << 40),
            u"  -5|ab|1099511627776");
  EXPECT_EQ(FormatWString(u""), u"");
  EXPECT_EQ(FormatWString(u"tail %"), u"tail %");
}

TEST(StringUtils, Utf8ToWide) {
  EXPECT_EQ(Utf8ToWide(""), u"");
  EXPECT_EQ(Utf8ToWide("Segment \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), u"Segment é€\U0001F600");
  for (const char* bad : {"\xFF", "a\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_THROW(Utf8ToWide(bad), std::range_error) << bad;
  }
  try {
    Utf8ToWide("\xFF");
  } catch (const std::range_error& e) {
    EXPECT_STREQ(e.what(), "bad conversion");
  }
}

}  // namespace
