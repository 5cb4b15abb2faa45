// Class blocks, registries and polymorphic reading, over a family of test classes.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <set>
#include <vector>

#include "object_model/archive/registry.h"
#include "tests/support/archive_writer.h"

namespace {

// A small family: Shape <- Box (v2 adds depth) and Shape <- Dot; Shape stores one uint32.
struct Shape : DS_IOF_Item {
  std::uint32_t id = 1;
  void ReadShape(DS_IOF_Archive& ar, std::uint32_t /*version*/) { ar.ReadUInt32(id); }
};

struct Box : Shape {
  float width = 10;
  float depth = 5;  // added in version 2
  void Read(DS_IOF_Archive& ar, std::uint32_t version) {
    ar.ReadFloat(width);
    if (version >= 2) ar.ReadFloat(depth);
    ReadShape(ar, ar.ReadBaseHeader());
  }
};

struct Dot : Shape {
  void Read(DS_IOF_Archive& ar, std::uint32_t) { ReadShape(ar, ar.ReadBaseHeader()); }
};

// A second wanted class read through the Shape registry, as physics and node slots are.
struct Round : Shape {};
struct Disc : Round {
  void Read(DS_IOF_Archive& ar, std::uint32_t) { ReadShape(ar, ar.ReadBaseHeader()); }
};

// Holds another shape: nesting as deep as the data says.
struct Nest : Shape {
  std::unique_ptr<Shape> inner;
  void Read(DS_IOF_Archive& ar, std::uint32_t) { inner = ReadPolymorphic<Shape>(ar); }
};

void RegisterShapes() {
  RegisterStandardReader<Shape, Nest>(u"Nest");
  RegisterStandardReader<Shape, Box>(u"Box");
  RegisterStandardReader<Shape, Dot>(u"Dot");
  RegisterStandardReader<Shape, Disc>(u"Disc");
  // An alias: a stored "Circle" block is read as a Disc.
  RegisterStandardReader<Shape, Disc>(u"Circle");
  // Registered from a second place: the first registration stays.
  RegisterStandardReader<Shape, Dot>(u"Box");
}

class ArchiveRegistry : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterShapes(); }
};

}  // namespace

template <>
struct RegistryOf<Round> {
  using Family = Shape;
};

namespace {

using Bytes = std::vector<std::uint8_t>;

ArchiveWriter& BoxBlock(ArchiveWriter& w, std::int32_t version, float width, float depth, std::uint32_t id) {
  w.Class(u"Box", version).Float(width);
  if (static_cast<std::uint32_t>(version) >= 2) w.Float(depth);
  return w.Class(u"Shape", 1).U32(id);
}

TEST_F(ArchiveRegistry, ReadPolymorphicGatesFieldsByVersion) {
  struct Case {
    std::int32_t version;
    float depth;
  };
  // Version 1 lacks depth (default kept); 99 is read with the newest layout known.
  for (const Case& c : {Case{1, 5.0f}, Case{2, 7.0f}, Case{99, 7.0f}}) {
    ArchiveWriter w;
    BoxBlock(w, c.version, 3, 7, 42).U32(0xAA);
    MemoryArchive in(w);
    std::unique_ptr<Shape> shape = ReadPolymorphic<Shape>(in.ar());
    auto* box = dynamic_cast<Box*>(shape.get());
    ASSERT_NE(box, nullptr) << c.version;
    EXPECT_EQ(box->width, 3);
    EXPECT_EQ(box->depth, c.depth);
    EXPECT_EQ(box->id, 42u);
    EXPECT_EQ(in.Remaining(), 4u) << "the stream stops right after the block";
  }
}

TEST_F(ArchiveRegistry, VersionsCompareUnsigned) {
  ArchiveWriter w;
  BoxBlock(w, -1, 3, 8, 1);  // 0xFFFFFFFF is a very new layout, not an old one
  MemoryArchive in(w);
  auto shape = ReadPolymorphic<Shape>(in.ar());
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(static_cast<Box*>(shape.get())->depth, 8);
}

TEST_F(ArchiveRegistry, UnknownNamesGiveNullAndSkipNothing) {
  for (std::u16string_view name : {u"box", u"BOX", u"Shape", u"", u"Unknown"}) {
    MemoryArchive in(ArchiveWriter().Class(name, 1).U32(5));
    EXPECT_EQ(ReadPolymorphic<Shape>(in.ar()), nullptr);
    EXPECT_EQ(in.Remaining(), 4u) << "only the name and version are consumed";
  }
  MemoryArchive empty(Bytes{});
  EXPECT_EQ(ReadPolymorphic<Shape>(empty.ar()), nullptr);
}

TEST_F(ArchiveRegistry, ObjectListKeepsNullsAndReadsOnOutOfStep) {
  // The second block's class is unknown: its fields stay in the stream, so the third entry
  // is read from the bytes after the second block's version.
  ArchiveWriter w;
  w.I32(3);
  BoxBlock(w, 1, 1, 0, 11);
  w.Class(u"Mystery", 4);
  w.Class(u"Dot", 1).Class(u"Shape", 1).U32(33);
  MemoryArchive in(w);
  std::list<std::unique_ptr<Shape>> list;
  ReadObjectList<Shape>(in.ar(), list);
  ASSERT_EQ(list.size(), 3u);
  auto it = list.begin();
  EXPECT_NE(dynamic_cast<Box*>(it->get()), nullptr);
  EXPECT_EQ(*++it, nullptr);
  EXPECT_NE(dynamic_cast<Dot*>((++it)->get()), nullptr);
  EXPECT_EQ((*it)->id, 33u);
}

TEST_F(ArchiveRegistry, ObjectListCountBeyondTheDataEndsIt) {
  MemoryArchive in(ArchiveWriter().I32(-1).Class(u"Dot", 1).Class(u"Shape", 1).U32(2));
  std::vector<Shape*> list;
  ReadObjectList<Shape>(in.ar(), list);
  // 36 bytes follow the count, room for 4 blocks at most: the list is cut, so none of them is read as its entry.
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(in.Remaining(), 0u);
  MemoryArchive exact(ArchiveWriter().I32(1).Class(u"Dot", 1).Class(u"Shape", 1).U32(2));
  ReadObjectList<Shape>(exact.ar(), list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NE(list.front(), nullptr);
  for (Shape* s : list) delete s;
  list.clear();
  MemoryArchive zero(ArchiveWriter().I32(0).U32(9));
  ReadObjectList<Shape>(zero.ar(), list);
  EXPECT_EQ(zero.Remaining(), 4u);
}

TEST_F(ArchiveRegistry, HostileNestingEndsTheData) {
  struct Case {
    int levels;
    int built;
  };
  for (const Case c : {Case{10, 10}, Case{2000, DS_IOF_Archive::kMaxBlockDepth}}) {
    ArchiveWriter w;
    for (int i = 0; i < c.levels; ++i) w.Class(u"Nest", 1);
    w.Class(u"Dot", 1).Class(u"Shape", 1).U32(1);
    MemoryArchive in(w);
    std::unique_ptr<Shape> top = ReadPolymorphic<Shape>(in.ar());
    int built = 0;
    for (Shape* s = top.get(); auto* n = dynamic_cast<Nest*>(s); s = n->inner.get()) ++built;
    EXPECT_EQ(built, c.built);
    EXPECT_EQ(in.Remaining(), 0u);
  }
}

TEST_F(ArchiveRegistry, WantedClassThroughAnotherFamily) {
  MemoryArchive in(ArchiveWriter()
                       .Class(u"Circle", 1).Class(u"Shape", 1).U32(7)
                       .Class(u"Dot", 1).Class(u"Shape", 1).U32(8));
  std::unique_ptr<Round> alias = ReadPolymorphic<Round>(in.ar());
  ASSERT_NE(dynamic_cast<Disc*>(alias.get()), nullptr);
  EXPECT_EQ(alias->id, 7u);
  EXPECT_EQ(ReadPolymorphic<Round>(in.ar()), nullptr);  // a Dot is not a Round
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST_F(ArchiveRegistry, FirstRegistrationWins) {
  EXPECT_NE(dynamic_cast<Box*>(CreateDefault<Shape>(u"Box").get()), nullptr);
  EXPECT_FALSE(RegisterReader<Shape>(u"Box", StandardReader<Shape, Dot>()));
}

TEST_F(ArchiveRegistry, CreateDefaultByName) {
  auto box = CreateDefault<Shape>(u"Box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(static_cast<Box*>(box.get())->width, 10);
  EXPECT_EQ(CreateDefault<Shape>(u"Shape"), nullptr);
  EXPECT_EQ(CreateDefault<Shape>(u"box"), nullptr);
  EXPECT_TRUE(NodeRootReaderRegistry().empty());
}

TEST_F(ArchiveRegistry, FamilyTablesHoldTheStoredClassNames) {
  struct Table {
    std::span<const std::u16string_view> names;
    std::size_t count;
  };
  const std::vector<Table> tables = {
      {FamilyClassNames<DS_ABObj_Constructor>::Names(), 109},
      {FamilyClassNames<SVI_IOF_Item>::Names(), 80},  // 79 classes and one alias
      {FamilyClassNames<SVI_VGeom2D>::Names(), 12},
      {FamilyClassNames<DS_2D_Light>::Names(), 7},
      {FamilyClassNames<SVI_TextureSRC>::Names(), 6},
      {FamilyClassNames<SVI_VGraph>::Names(), 5},
      {FamilyClassNames<SVI_Timing>::Names(), 4},
      {FamilyClassNames<SVI_VFigure>::Names(), 3},
      {FamilyClassNames<SVI_VGradient>::Names(), 2},
      {FamilyClassNames<DS_SlideContainer>::Names(), 1},
      {FamilyClassNames<SVI_ChronoCtrl>::Names(), 1},
  };
  for (const Table& t : tables) {
    EXPECT_EQ(t.names.size(), t.count);
    EXPECT_EQ(std::set<std::u16string_view>(t.names.begin(), t.names.end()).size(), t.count);
  }
  // A family refuses names that are not stored classes of it.
  EXPECT_FALSE(RegisterReader<SVI_Timing>(u"SVI_Timing", nullptr));
  EXPECT_EQ(FindReader<SVI_Timing>(u"SVI_Timing"), nullptr);
}

}  // namespace
