// Every kind of stored block of this folder, cut short at every byte: reading gives an object or none,
// without a crash, a hang or an allocation driven by a count the data cannot hold (the sanitizers watch).
#include <gtest/gtest.h>

#include <functional>

#include "geometry/figures_2d.h"
#include "geometry/placement_figures.h"
#include "geometry/value_graphs.h"
#include "tests/support/archive_writer.h"

namespace {

void Node(ArchiveWriter& w, float x, float y) {
  w.I32(1).Float(x).Float(y).Float(0).Float(1).Float(1).Float(0).Float(-1).Float(0).Float(0);
}

struct Block {
  const char* name;
  std::function<void(ArchiveWriter&)> write;
  std::function<bool(DS_IOF_Archive&)> read;
};

template <class Family>
std::function<bool(DS_IOF_Archive&)> Reader() {
  return [](DS_IOF_Archive& ar) { return ReadPolymorphic<Family>(ar) != nullptr; };
}

TEST(TruncatedBlocks, EveryPrefixReadsSafely) {
  const Block blocks[] = {
      {"line graph", [](ArchiveWriter& w) { w.Class(u"SVI_VGraph_Line", 1).I32(2).Float(0).Float(1).Float(1).Float(0).Class(u"SVI_VGraph", 1); },
       Reader<SVI_VGraph>()},
      {"bezier graph",
       [](ArchiveWriter& w) {
         w.Class(u"SVI_VGraph_QBezier", 1).Float(1).Float(2).Float(3).Float(4).Float(5).Float(6);
         w.Class(u"SVI_VGraph_Line", 1).I32(1).Float(0).Float(1).Class(u"SVI_VGraph", 1);
       },
       Reader<SVI_VGraph>()},
      {"circular gradient",
       [](ArchiveWriter& w) {
         w.Class(u"SVI_VGradient_Circular", 1).Class(u"SVI_VGradient_Linear", 1);
         w.Float(0).Float(0).Float(0).Float(5).Float(5).Float(5).U32(10).U32(90).Class(u"SVI_VGradient", 1);
       },
       Reader<SVI_VGradient>()},
      {"sector figure",
       [](ArchiveWriter& w) {
         w.Class(u"SVI_VFigure_Sector", 1).U32(1).U32(2).U32(3).U32(4).Class(u"SVI_VFigure", 1).Float(1).Float(2).Float(3);
       },
       Reader<SVI_VFigure>()},
      {"spline figure",
       [](ArchiveWriter& w) {
         w.Class(u"SVI_VFigure_BSpline", 1).I32(2);
         Node(w, 0, 0);
         Node(w, 5, 5);
         w.Class(u"SVI_VFigure", 1).Float(1).Float(2).Float(3);
       },
       Reader<SVI_VFigure>()},
      {"loop",
       [](ArchiveWriter& w) {
         w.Class(u"SVI_VGeom2D_Loop", 1).I32(3);
         Node(w, 0, 0);
         Node(w, 5, 0);
         Node(w, 5, 5);
         w.Class(u"SVI_VGeom2D_Curve", 1).U32(0).Class(u"SVI_VGeom2D", 1);
       },
       Reader<SVI_VGeom2D>()},
      {"b-spline",
       [](ArchiveWriter& w) {
         w.Class(u"SVI_VGeom2D_BSpline", 1).I32(2);
         Node(w, 0, 0);
         Node(w, 5, 5);
         w.Class(u"SVI_VGeom2D_Curve", 2).Class(u"SVI_VGeom2D", 1);
       },
       Reader<SVI_VGeom2D>()},
      {"rectangle",
       [](ArchiveWriter& w) {
         w.Class(u"SVI_VGeom2D_Rect", 1).U32(40).U32(30);
         w.Class(u"SVI_VGeom2D_Figure", 1).Float(1).Float(2).Float(3).Class(u"SVI_VGeom2D", 1);
       },
       Reader<SVI_VGeom2D>()},
      {"ring sector",
       [](ArchiveWriter& w) {
         w.Class(u"SVI_VGeom2D_Sector", 1).U32(80).U32(20).U32(270).U32(60);
         w.Class(u"SVI_VGeom2D_Figure", 1).Float(1).Float(2).Float(3).Class(u"SVI_VGeom2D", 1);
       },
       Reader<SVI_VGeom2D>()},
      {"spiral",
       [](ArchiveWriter& w) {
         w.Class(u"SVI_VGeom2D_Spiral", 1).U32(90).I32(1).U32(180).U32(30).U32(5).I32(1).U32(7);
         w.Class(u"SVI_VGeom2D_Figure", 1).Float(1).Float(2).Float(3).Class(u"SVI_VGeom2D", 1);
       },
       Reader<SVI_VGeom2D>()},
      {"sphere",
       [](ArchiveWriter& w) {
         w.Class(u"SVI_VGeom2D_Sphere", 1).U32(25);
         w.Class(u"SVI_VGeom2D_Figure", 1).Float(1).Float(2).Float(3).Class(u"SVI_VGeom2D", 1);
       },
       Reader<SVI_VGeom2D>()},
  };
  for (const Block& block : blocks) {
    ArchiveWriter whole;
    block.write(whole);
    {
      MemoryArchive in(whole);
      EXPECT_TRUE(block.read(in.ar())) << block.name;
      EXPECT_EQ(in.Remaining(), 0u) << block.name;
    }
    for (std::size_t cut = 0; cut < whole.Size(); ++cut) {
      std::vector<std::uint8_t> prefix(whole.Bytes().begin(), whole.Bytes().begin() + cut);
      MemoryArchive in(prefix);
      block.read(in.ar());
    }
  }
}

}  // namespace
