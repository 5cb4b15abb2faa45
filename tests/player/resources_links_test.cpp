// File links, keys and frame clocks: no device needed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "object_model/archive/archive.h"
#include "player/resources/file_link.h"
#include "player/resources/resource_store.h"
#include "platform/base/files.h"
#include "tests/support/archive_writer.h"

namespace {

TEST(FileLinks, ExtensionFileNameAndModuleTest) {
  struct Case {
    std::u16string name, extension, fileName;
    bool isFile;
  };
  const Case cases[] = {
      {u"C:\\art\\Sky.PNG", u".png", u"Sky.PNG", true},
      {u"Sky.png", u".png", u"", true},
      {u"C:\\res.old\\image", u".old\\image", u"image", true},
      {u"assetpack.DLL", u".dll", u"", false},
      {u"C:\\x\\assetpack.dll", u".dll", u"assetpack.dll", false},
      {u"assetpack.dll.bak", u".bak", u"", true},
      {u"", u"", u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(GetLinkExtension(c.name), c.extension);
    EXPECT_EQ(PathFileName(c.name), c.fileName);
    EXPECT_EQ(IsFileLink(DS_FileLink3(c.name, 0)), c.isFile);
  }
}

TEST(FileLinks, MadeFromRecordsAndResourceIds) {
  StoredResource withId;
  withId.resourceId = 0xFFFF0001u;
  withId.moduleName = u"assetpack.dll";
  withId.name = u"ignored.png";
  const DS_FileLink3 module = MakeFileLink(withId);
  EXPECT_EQ(module.name, u"assetpack.dll");
  EXPECT_EQ(module.id, 0xFFFF0001ll);  // zero-extended

  StoredResource noId;
  noId.name = u"a.png";
  const DS_FileLink3 first = MakeFileLink(noId), second = MakeFileLink(noId);
  EXPECT_EQ(first.name, u"a.png");
  EXPECT_EQ(second.id, first.id + 1);

  const DS_ImageFileLink negative(-5, u"x");
  EXPECT_EQ(negative.id, -5);  // sign-extended
  EXPECT_TRUE(LinkKey(negative) < LinkKey(u"x", 0));
  EXPECT_EQ(negative.undo.id, -5);  // the change-history control is synchronised
  EXPECT_EQ(negative.ControlCount(), 1u);
}

TEST(FileLinks, PathLinksCarryTheFileTime) {
  const std::string path = ::testing::TempDir() + "file_link_time.png";
  std::ofstream(path) << "x";
  const svi_string wide(path.begin(), path.end());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(DS_FileLink3::FromPath(wide).id, static_cast<std::int64_t>(st.st_mtime));
  std::remove(path.c_str());
  EXPECT_EQ(DS_FileLink3::FromPath(wide).id, 0);  // a file that cannot be examined
  EXPECT_EQ(DS_FileLink3::FromPath(wide).name, wide);
}

TEST(FileLinks, ImageLinkCopiesKeepTheirOwnControl) {
  std::vector<DS_ImageFileLink> links;
  for (int i = 0; i < 20; ++i) links.emplace_back(i, u"m.dll");  // reallocations copy the links
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(links[i].undo.owner, &links[i]);
    EXPECT_EQ(links[i].undo.id, i);
    EXPECT_EQ(links[i].ControlCount(), 1u);
  }
}

TEST(FileLinks, NamedLinkDataByVersion) {
  struct Case {
    std::uint32_t version;
    std::int32_t setting1;
    std::u16string current;
    std::int64_t currentId;
    std::uint8_t flag;
    float x;
    int frames;
  };
  const Case cases[] = {
      {0, 1, u"a.png", 11, 0, 0.0f, -1},  // reads nothing more; the current link is the first
      {1, 7, u"a.png", 11, 0, 0.0f, -1},
      {2, 7, u"cur", 99, 0, 0.0f, -1},
      {3, 7, u"cur", 99, 1, 0.0f, -1},
      {4, 7, u"cur", 99, 1, 2.5f, -1},
      {5, 7, u"cur", 99, 1, 2.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ArchiveWriter w;
    w.WString(u"shown").U32(2).WString(u"a.png").I64(11).WString(u"b.png").I64(12).U32(c.version);
    if (c.version != 0) w.I32(7).I32(8);
    if (c.version >= 2) w.WString(u"cur").I64(99);
    if (c.version > 2) w.U8(1);
    if (c.version > 3) w.Float(2.5f).Float(0).Float(0);
    if (c.version > 4) w.I32(0);
    MemoryArchive in(w);
    DS_NamedFileLinkData data;
    data.Read(in.ar());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(data.name.value, u"shown");
    ASSERT_EQ(data.links.size(), 2u);
    EXPECT_EQ(data.links[1].name, u"b.png");
    EXPECT_EQ(data.links[1].undo.id, 12);
    EXPECT_EQ(data.setting1, c.setting1);
    EXPECT_EQ(data.currentName, c.current);
    EXPECT_EQ(data.currentId, c.currentId);
    EXPECT_EQ(data.flag, c.flag);
    EXPECT_EQ(data.vector.value[0], c.x);
    EXPECT_EQ(data.frames.value, c.frames);
  }
}

TEST(FileLinks, HostileLinkCountReadsWhatIsThere) {
  ArchiveWriter w;
  w.U32(0x7FFFFFFF).WString(u"a").I64(1);
  MemoryArchive in(w);
  std::vector<DS_ImageFileLink> links(3);
  ReadImageLinks(in.ar(), links);
  ASSERT_LE(links.size(), 1u);
}

TEST(ResourceKeys, LinkKeyOrdering) {
  struct Case {
    LinkKey a, b;
  };  // a sorts before b
  const Case cases[] = {
      {{u"a", -1}, {u"a", 5}},
      {{u"a", 9}, {u"ab", 0}},
      {{u"Z", 0}, {u"a", 0}},
      {{u"a", INT64_MIN}, {u"a", INT64_MAX}},
      {{u"\u00e9", 0}, {u"\uffff", 0}},  // code units compare unsigned
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.a < c.b);
    EXPECT_FALSE(c.b < c.a);
  }
}

TEST(ResourceKeys, GuidKeyOrdersByMemoryBytesOnly) {
  GUID low{}, high{};
  low.Data1 = 0x000000FF;   // first byte in memory 0xFF
  high.Data1 = 0x01000000;  // first byte in memory 0x00
  EXPECT_TRUE(GuidKey(high, u"z") < GuidKey(low, u"a"));
  EXPECT_TRUE(GuidKey(low, u"a", 0) == GuidKey(low, u"b", 1));
  EXPECT_EQ(GuidToString(high).name, u"{01000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(GuidToString(high).id, 0);
}

TEST(FrameSequences, StepsOneFrameAtATime) {
  struct Step {
    float t;
    UINT frame;
    float start;
  };
  using Stepper = void (FrameSequence::*)(float);
  struct Case {
    const char* name;
    Stepper step;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"loop", &FrameSequence::StepLoop, {{0.0f, 0, 0.0f}, {0.6f, 1, 0.5f}, {0.7f, 1, 0.5f}, {1.2f, 0, 1.0f}}},
      {"restart", &FrameSequence::StepRestart, {{0.0f, 0, 0.0f}, {0.6f, 1, 0.6f}, {0.7f, 1, 0.6f}, {1.2f, 0, 1.2f}}},
      {"reverse", &FrameSequence::StepReverse, {{0.0f, 0, 0.0f}, {0.6f, 1, 0.5f}, {0.7f, 1, 0.5f}, {1.2f, 0, 1.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameSequence s;
    s.durations = {0.5f, 0.5f};
    for (const Step& step : c.steps) {
      (s.*c.step)(step.t);
      EXPECT_EQ(s.frameIndex, step.frame) << step.t;
      EXPECT_FLOAT_EQ(s.frameStart, step.start) << step.t;
    }
  }
  FrameSequence three;
  three.durations = {0.1f, 0.1f, 0.1f};
  three.StepReverse(0.15f);
  EXPECT_EQ(three.frameIndex, 2u);  // backwards from the first frame wraps to the last
  three.StepLoop(0.01f);            // an earlier time restarts the current frame there
  EXPECT_FLOAT_EQ(three.frameStart, 0.01f);
  FrameSequence none;
  none.StepLoop(3.0f);
  EXPECT_EQ(none.frameIndex, 0u);
}

}  // namespace
