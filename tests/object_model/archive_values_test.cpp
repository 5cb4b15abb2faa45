// Value encodings of the archive stream, read from memory and from a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "object_model/archive/archive.h"
#include "platform/base/guid.h"
#include "tests/support/archive_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The same bytes read from a temporary file.
class FileArchive {
 public:
  explicit FileArchive(const Bytes& bytes) {
    path_ = ::testing::TempDir() + "archive_values_" + std::to_string(++counter_) + ".bin";
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    EXPECT_TRUE(buffer_.OpenFile(path_));
    archive_ = std::make_unique<DS_IOF_Archive>(buffer_);
  }
  ~FileArchive() {
    archive_.reset();
    buffer_.Close();
    std::remove(path_.c_str());
  }
  DS_IOF_Archive& ar() { return *archive_; }
  std::size_t Remaining() const { return buffer_.Remaining(); }

 private:
  static inline int counter_ = 0;
  std::string path_;
  ResourceBuffer buffer_;
  std::unique_ptr<DS_IOF_Archive> archive_;
};

TEST(ArchiveValues, ScalarsAreLittleEndianAndAdvanceByTheirWidth) {
  ArchiveWriter w;
  w.Raw({0x78, 0x56, 0x34, 0x12})           // int32
      .Raw({0xFE, 0xFF, 0xFF, 0xFF})        // uint32 0xFFFFFFFE
      .Float(1.5f)
      .Double(-2.25)
      .I64(-5)
      .Raw({0x34, 0x12})                    // uint16
      .Raw({0xAB})                          // byte
      .Raw({0x02})                          // bool: any non-zero is true
      .U32(7).U32(9)                        // two halves
      .Raw({0xEF, 0xBE, 0xAD, 0xDE})        // word
      .Raw({1, 2, 3});                      // raw block
  MemoryArchive in(w);
  std::int32_t i32 = 0;
  std::uint32_t u32 = 0;
  float f = 0;
  double d = 0;
  std::int64_t i64 = 0;
  std::uint16_t u16 = 0;
  std::uint8_t u8 = 0;
  bool b = false;
  std::uint64_t halves = 0;
  DWORD word = 0;
  std::uint8_t raw[3] = {};
  in.ar().ReadInt32(i32);
  in.ar().ReadUInt32(u32);
  in.ar().ReadFloat(f);
  in.ar().ReadDouble(d);
  in.ar().ReadInt64(i64);
  in.ar().ReadUInt16(u16);
  in.ar().ReadByte(u8);
  in.ar().ReadBool(b);
  in.ar().ReadHalves(halves);
  in.ar().ReadDWord(word);
  in.ar().ReadRaw(3, raw);
  EXPECT_EQ(i32, 0x12345678);
  EXPECT_EQ(u32, 0xFFFFFFFEu);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, -2.25);
  EXPECT_EQ(i64, -5);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(u8, 0xAB);
  EXPECT_TRUE(b);
  EXPECT_EQ(halves, (std::uint64_t{9} << 32) | 7);
  EXPECT_EQ(word, 0xDEADBEEFu);
  EXPECT_EQ(raw[2], 3);
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ArchiveValues, EightByteRecordReadAsHalves) {
  POINT p{1, 1};
  MemoryArchive in(ArchiveWriter().I32(-4).I32(12));
  in.ar().ReadHalvesInto(p);
  EXPECT_EQ(p.x, -4);
  EXPECT_EQ(p.y, 12);
}

struct WideCase {
  const char* what;
  Bytes bytes;
  std::u16string expected;
  std::size_t consumed;
};

TEST(ArchiveValues, WideStringForms) {
  const std::vector<WideCase> cases = {
      {"short form", {0xFF, 0xFE, 0xFF, 3, 'a', 0, 'b', 0, 'c', 0}, u"abc", 10},
      {"word form for a short length", ArchiveWriter().WString(u"hello", LengthForm::Word).Bytes(), u"hello", 16},
      {"dword form", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 'x', 0, 'y', 0}, u"xy", 14},
      {"unchecked marker", {0, 0, 0, 1, 'z', 0}, u"z", 6},
      {"NUL ends the text, all units consumed", {0xFF, 0xFE, 0xFF, 4, 'a', 0, 'b', 0, 0, 0, 'd', 0}, u"ab", 12},
      {"UTF-16 surrogate pair kept", ArchiveWriter().WString(u"\U0001F600").Bytes(), u"\U0001F600", 8},
      {"empty empties the target", {0xFF, 0xFE, 0xFF, 0}, u"", 4},
  };
  for (const auto& c : cases) {
    MemoryArchive in(c.bytes);
    svi_string s = u"old";
    in.ar().ReadWString(s);
    EXPECT_EQ(s, c.expected) << c.what;
    EXPECT_EQ(in.Consumed(), c.consumed) << c.what;
    // A file reads the same, except that an empty stored string leaves the target alone.
    FileArchive file(c.bytes);
    svi_string fromFile = u"old";
    file.ar().ReadWString(fromFile);
    EXPECT_EQ(fromFile, c.expected.empty() ? u"old" : c.expected) << c.what;
    EXPECT_EQ(file.Remaining(), c.bytes.size() - c.consumed) << c.what;
  }
}

TEST(ArchiveValues, LongStringUsesWordAndDWordForms) {
  const std::u16string s300(300, u'q');
  const std::u16string s70000(70000, u'r');
  ArchiveWriter w;
  w.WString(s300).WString(s70000);
  EXPECT_EQ(w.Bytes()[3], 0xFF);
  MemoryArchive in(w);
  svi_string a, b;
  in.ar().ReadWString(a);
  in.ar().ReadWString(b);
  EXPECT_EQ(a, s300);
  EXPECT_EQ(b, s70000);
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ArchiveValues, EmptyStringFromAFileLeavesTheTarget) {
  FileArchive in(Bytes{0xFF, 0xFE, 0xFF, 0, 0xFF, 0xFE, 0xFF, 1, 'k', 0});
  svi_string s = u"x";
  in.ar().ReadWString(s);
  EXPECT_EQ(s, u"x");
  in.ar().ReadWString(s);
  EXPECT_EQ(s, u"k");
}

TEST(ArchiveValues, NarrowString) {
  MemoryArchive in(ArchiveWriter().String("abc").String("de", LengthForm::DWord).Raw({3, 'f', 0, 'g'}).String(""));
  std::string a, b, c, d = "old";
  in.ar().ReadString(a);
  in.ar().ReadString(b);
  in.ar().ReadString(c);
  in.ar().ReadString(d);
  EXPECT_EQ(a, "abc");
  EXPECT_EQ(b, "de");
  EXPECT_EQ(c, "f");
  EXPECT_EQ(d, "");
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ArchiveValues, EmbeddedFile) {
  MemoryArchive in(ArchiveWriter().Embedded({1, 2, 3}, u"a.png").Embedded({}, u"b.ogg").U8(0x55));
  EmbeddedFile withBytes, empty;
  in.ar().ReadEmbeddedFile(withBytes);
  ASSERT_NE(withBytes.data, nullptr);
  EXPECT_EQ(withBytes.size, 3u);
  EXPECT_EQ(withBytes.data[2], 3);
  EXPECT_EQ(withBytes.name, u"a.png");
  const std::size_t before = in.Consumed();
  in.ar().ReadEmbeddedFile(empty);
  EXPECT_EQ(in.Consumed() - before, 4u + 4u + 10u);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_EQ(empty.size, 0u);
  EXPECT_EQ(empty.name, u"b.ogg");
}

TEST(ArchiveValues, StoredResourceKeepsModuleNameWhenStoredEmpty) {
  MemoryArchive in(ArchiveWriter().Stored(107, u"", {9}, u"pic.jpg").Stored(5, u"assets.dll", {}, u""));
  StoredResource first;
  first.moduleName = u"keep";
  in.ar().ReadStoredResource(first);
  EXPECT_EQ(first.resourceId, 107u);
  EXPECT_EQ(first.moduleName, u"keep");
  EXPECT_EQ(first.size, 1u);
  EXPECT_EQ(first.name, u"pic.jpg");
  StoredResource second;
  second.name = u"dropped";
  in.ar().ReadStoredResource(second);
  EXPECT_EQ(second.moduleName, u"assets.dll");
  EXPECT_EQ(second.name, u"");  // an empty file name from memory empties it
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ArchiveValues, FileSourceReadsRecords) {
  FileArchive in(ArchiveWriter().Stored(3, u"mod.dll", {7, 8}, u"f.wav").Float(0.25f).String("n").Bytes());
  StoredResource r;
  float f = 0;
  std::string n;
  in.ar().ReadStoredResource(r);
  in.ar().ReadFloat(f);
  in.ar().ReadString(n);
  EXPECT_EQ(r.resourceId, 3u);
  EXPECT_EQ(r.moduleName, u"mod.dll");
  ASSERT_EQ(r.size, 2u);
  EXPECT_EQ(r.data[1], 8);
  EXPECT_EQ(r.name, u"f.wav");
  EXPECT_EQ(f, 0.25f);
  EXPECT_EQ(n, "n");
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ArchiveValues, WithoutASourceNothingIsRead) {
  ResourceBuffer buffer;
  EXPECT_FALSE(buffer.OpenFile(std::string("/nonexistent/dir/project.dds")));
  DS_IOF_Archive ar(buffer);
  std::uint32_t u = 9;
  svi_string s = u"s";
  ar.ReadUInt32(u);
  ar.ReadWString(s);
  EXPECT_EQ(u, 9u);
  EXPECT_EQ(s, u"s");
}

TEST(ArchiveValues, NamedEmbeddedFileListKeepsStoredOrder) {
  MemoryArchive in(ArchiveWriter().I32(2).Stored(1, u"m", {1}, u"a").Stored(2, u"n", {2, 2}, u"b"));
  std::list<StoredResource> list;
  in.ar().ReadNamedEmbeddedFileList(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.front().resourceId, 1u);
  EXPECT_EQ(list.back().name, u"b");
  EXPECT_EQ(list.back().size, 2u);
}

TEST(ArchiveValues, UInt32Vector) {
  ArchiveWriter w;
  w.U32(0).U32(2).U32(10).U32(20);
  MemoryArchive in(w);
  std::vector<std::uint32_t> v{5, 6, 7};
  in.buffer().ReadUInt32Vector(v);
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(in.Consumed(), 4u);
  in.buffer().ReadUInt32Vector(v);
  EXPECT_EQ(v, (std::vector<std::uint32_t>{10, 20}));
}

TEST(ArchiveValues, GuidTextBothWays) {
  GUID g;
  ASSERT_EQ(CoCreateGuid(&g), S_OK);
  GUID lower;
  lower.Data1 = 0xDEADBEEF;
  MemoryArchive in(ArchiveWriter()
                       .Guid(g)
                       .WString(u"{deadbeef-0000-0000-0000-000000000000}")
                       .WString(u"not a guid")
                       .WString(u""));
  GUID a, b, c, d;
  c.Data1 = d.Data1 = 1;
  in.ar().ReadGuid(a);
  in.ar().ReadGuid(b);
  in.ar().ReadGuid(c);
  in.ar().ReadGuid(d);
  EXPECT_EQ(a, g);
  EXPECT_EQ(b, lower);
  EXPECT_EQ(c, GUID{});  // what the text conversion leaves: the null GUID
  EXPECT_EQ(d, GUID{});
}

// Past the end of the data every read leaves its target as it was; a length or size that
// claims more than remains reads nothing (and allocates nothing), and nothing is read after.
TEST(ArchiveValues, ReadsPastTheEndLeaveTargets) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"three bytes of a four-byte value", {1, 2, 3}},
      {"string longer than the data", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}},
      {"string header cut short", {0xFF, 0xFE, 0xFF, 0xFF, 0x10}},
  };
  for (const auto& c : cases) {
    for (int source = 0; source < 2; ++source) {
      std::unique_ptr<MemoryArchive> mem;
      std::unique_ptr<FileArchive> file;
      DS_IOF_Archive* ar;
      if (source == 0) {
        mem = std::make_unique<MemoryArchive>(c.bytes);
        ar = &mem->ar();
      } else {
        file = std::make_unique<FileArchive>(c.bytes);
        ar = &file->ar();
      }
      svi_string s = u"keep";
      std::uint32_t u = 77;
      float f = 2.5f;
      EmbeddedFile e;
      e.name = u"n";
      std::string narrow = "keep";
      ar->ReadWString(s);
      ar->ReadUInt32(u);
      ar->ReadFloat(f);
      ar->ReadEmbeddedFile(e);
      ar->ReadString(narrow);
      EXPECT_EQ(s, u"keep") << c.what << " source " << source;
      EXPECT_EQ(u, 77u) << c.what;
      EXPECT_EQ(f, 2.5f) << c.what;
      EXPECT_EQ(e.name, u"n") << c.what;
      EXPECT_EQ(e.data, nullptr) << c.what;
      EXPECT_EQ(narrow, "keep") << c.what;
      EXPECT_EQ(ar->ReadVersion(), 0u) << c.what;
      EXPECT_EQ(ar->Remaining(), 0u) << c.what;
    }
  }
}

TEST(ArchiveValues, HostileSizesAllocateNothing) {
  // A 4 GB embedded file, a 4 G-unit string, a 1 G-entry vector and list in a few bytes.
  MemoryArchive file(ArchiveWriter().U32(0xFFFFFFF0u).U8(1));
  EmbeddedFile e;
  file.ar().ReadEmbeddedFile(e);
  EXPECT_EQ(e.data, nullptr);
  EXPECT_EQ(file.Remaining(), 0u);

  MemoryArchive vec(ArchiveWriter().U32(0x40000000u).U32(1));
  std::vector<std::uint32_t> v{4};
  vec.buffer().ReadUInt32Vector(v);
  EXPECT_EQ(v, std::vector<std::uint32_t>{4});

  MemoryArchive list(ArchiveWriter().I32(-1).Stored(1, u"m", {}, u"a"));
  std::vector<StoredResource> records;
  list.ar().ReadNamedEmbeddedFileList(records);
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(list.Remaining(), 0u);
}

// A count the bytes left cannot hold marks a cut block: the data ends there, so nothing after it is read as
// the block's items (out of step). A count that fits is kept whole, from memory and from a file.
TEST(ArchiveValues, CountBeyondTheBytesLeftEndsTheData) {
  struct Case {
    const char* what;
    std::int32_t count;
    std::uint32_t expected;
  };
  // Items of 8 bytes; two items and a 4-byte trailing value follow the count (20 bytes).
  const Case cases[] = {{"fits exactly", 2, 2}, {"fits with room", 1, 1}, {"empty", 0, 0},
                        {"one past", 3, 0}, {"hostile", -1, 0}, {"huge", 0x40000000, 0}};
  for (const Case& c : cases) {
    ArchiveWriter w;
    w.I32(c.count).U32(11).U32(12).U32(21).U32(22).U32(99);
    MemoryArchive memory(w);
    FileArchive file(w.Bytes());
    for (DS_IOF_Archive* ar : {&memory.ar(), &file.ar()}) {
      const std::uint32_t count = ar->ReadCount(8);
      EXPECT_EQ(count, c.expected) << c.what;
      std::uint32_t first = 0;
      ar->ReadUInt32(first);
      if (c.expected == 0 && c.count != 0) {
        EXPECT_EQ(first, 0u) << c.what << ": nothing is read after a cut block";
        EXPECT_EQ(ar->Remaining(), 0u) << c.what;
      } else {
        EXPECT_EQ(first, 11u) << c.what;
      }
    }
  }
}

TEST(ArchiveValues, WritersProduceNothing) {
  MemoryArchive in(ArchiveWriter().U32(3));
  DS_IOF_Archive& ar = in.ar();
  StoredResource r;
  ar.WriteStoredResource(r);
  ar.WriteEmbeddedFile(r);
  ar.WriteWString(u"x");
  ar.WriteDouble(1);
  ar.WriteFloat(1);
  ar.WriteInt64(1);
  ar.WriteInt32(1);
  ar.WriteUInt16(1);
  ar.WriteUInt32(1);
  ar.WriteByte(1);
  ar.WriteBool(true);
  ar.WriteDWord(1);
  ar.WriteRaw("ab", 2);
  ar.WriteGuid(GUID{});
  EXPECT_EQ(ar.OpenExport(u"a", u"b"), 0);
  std::uint32_t v = 0;
  ar.ReadUInt32(v);
  EXPECT_EQ(v, 3u);  // the stream was not disturbed
}

TEST(ArchiveValues, EmbeddedFileCopyAndSetPath) {
  EmbeddedFile a;
  a.name = u"x.png";
  a.SetData("\x01\x02", 2);
  EmbeddedFile b = a;
  ASSERT_NE(b.data, nullptr);
  EXPECT_NE(b.data.get(), a.data.get());
  EXPECT_EQ(b.size, 2u);
  b.SetPath(u"x.png");
  EXPECT_EQ(b.size, 2u);
  b.SetPath(u"y.png");
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.size, 0u);
  EXPECT_EQ(b.name, u"y.png");
  a = EmbeddedFile{};
  EXPECT_EQ(a.data, nullptr);
}

}  // namespace
