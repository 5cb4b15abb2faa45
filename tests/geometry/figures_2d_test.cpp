#include <gtest/gtest.h>

#include "geometry/figures_2d.h"
#include "geometry/geometry.h"
#include "tests/geometry/expect_near.h"
#include "tests/support/archive_writer.h"

namespace {

using geometry_test::ExpectNear;

std::vector<D3DXVECTOR3> Nodes(const SVI_VGeom2D_NodeDefined& figure) {
  std::vector<D3DXVECTOR3> out;
  for (int i = 0; figure.GetNode(i); ++i) out.push_back(figure.GetNode(i)->value);
  return out;
}

TEST(CurveFigures, InitFromCorners) {
  SVI_VGeom2D_Loop loop;
  ASSERT_TRUE(loop.InitFromCorners(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 5, 0)));
  const auto corners = Nodes(loop);
  ASSERT_EQ(corners.size(), 4u);
  ExpectNear(corners[0], 0, 5);
  ExpectNear(corners[1], 10, 5);
  ExpectNear(corners[2], 10, 0);
  ExpectNear(corners[3], 0, 0);
  EXPECT_TRUE(loop.IsClosed());
  EXPECT_FLOAT_EQ(loop.Length(), 30.0f);

  SVI_VGeom2D_BSpline spline;
  ASSERT_TRUE(spline.InitFromCorners(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0)));
  ExpectNear(spline.GetNode(0)->outgoing.value, 3, 0);
  ExpectNear(spline.GetNode(1)->incoming.value, -3, 0);
  EXPECT_FALSE(spline.IsClosed());

  SVI_VGeom2D_CubicSpline cubic;
  EXPECT_FALSE(cubic.InitFromCorners(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 0)));
  EXPECT_EQ(cubic.GetNode(0), nullptr);
}

TEST(CurveFigures, BoundsAndPoints) {
  SVI_VGeom2D_Polyline line;
  for (D3DXVECTOR3 p : {D3DXVECTOR3(1, 5, 0), D3DXVECTOR3(4, 2, 0), D3DXVECTOR3(2, 9, 0)}) {
    DX_BSplinePnt node(p.x, p.y);
    line.AddNode(&node);
  }
  D3DXVECTOR3 lo, hi;
  ASSERT_TRUE(line.GetBounds(&lo, &hi));
  ExpectNear(lo, 1, 2);
  ExpectNear(hi, 4, 9);
  EXPECT_FALSE(SVI_VGeom2D_Polyline().GetBounds(&lo, &hi));

  SVI_VGeom2D_Polyline two;
  two.InitFromCorners(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0));
  two.nodes.GetOffsetMaker()->Build(0.0f);  // the owner builds the offsets before asking
  for (float v : {0.0f, 0.7f}) {
    D3DXVECTOR3 p;
    ASSERT_TRUE(two.PointAtUV(0.5f, v, &p, nullptr));
    ExpectNear(p, 5, 0);
  }
  D3DXVECTOR3 centre;
  ExpectNear(*two.Centre(&centre), 5, 0);
}

TEST(CurveFigures, ConvertAndCreate) {
  SVI_VGeom2D_Polyline line;
  line.InitFromCorners(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 5, 0));
  auto spline = line.ConvertTo("SVI_VGeom2D_BSpline");
  ASSERT_TRUE(spline);
  auto& converted = static_cast<SVI_VGeom2D_BSpline&>(*spline);
  const auto nodes = Nodes(converted);
  ASSERT_EQ(nodes.size(), 2u);
  ExpectNear(nodes[1], 10, 5);
  ExpectNear(converted.GetNode(1)->incoming.value, 0, 0);
  auto segment = line.ConvertTo("SVI_VGeom2D_LineSegment");
  ASSERT_TRUE(segment);
  EXPECT_EQ(static_cast<SVI_VGeom2D_LineSegment&>(*segment).GetNode(0), nullptr);
  EXPECT_FALSE(line.ConvertTo("SVI_VGeom2D_Curve"));
  EXPECT_EQ(CreateVGeom2DByName("SVI_VGeom2D_Curve"), nullptr);
  ASSERT_NE(CreateVGeom2DByName("SVI_VGeom2D_Loop"), nullptr);

  std::unique_ptr<SVI_VGeom2D> clone(line.Clone());
  auto& copy = static_cast<SVI_VGeom2D_Polyline&>(*clone);
  EXPECT_EQ(copy.curve, &copy.nodes);
  EXPECT_EQ(copy.GetNode(0), line.GetNode(0));  // nodes are shared with the source
}

TEST(CurveFigures, ReadStoredBlocks) {
  RegisterGeometryReaders();
  auto node = [](ArchiveWriter& w, float x, float y) {
    w.I32(1).Float(x).Float(y).Float(0).Float(1).Float(0).Float(0).Float(-1).Float(0).Float(0);
  };
  ArchiveWriter w;
  w.Class(u"SVI_VGeom2D_LineSegment", 1).Class(u"SVI_VGeom2D_Polyline", 1).I32(2);
  node(w, 0, 0);
  node(w, 10, 0);
  w.Class(u"SVI_VGeom2D_Curve", 1).U32(77).Class(u"SVI_VGeom2D", 1);  // version 1 carries a word
  w.Class(u"SVI_VGeom2D_BSpline", 1).I32(2);
  node(w, 0, 0);
  node(w, 0, 20);
  w.Class(u"SVI_VGeom2D_Curve", 2).Class(u"SVI_VGeom2D", 1);
  w.Class(u"SVI_VGeom2D_Loop", 1).I32(0x7FFFFFF0);
  MemoryArchive in(w);
  auto segment = ReadPolymorphic<SVI_VGeom2D>(in.ar());
  auto spline = ReadPolymorphic<SVI_VGeom2D>(in.ar());
  ASSERT_TRUE(segment && spline);
  EXPECT_STREQ(segment->GetClassName(), "SVI_VGeom2D_LineSegment");
  EXPECT_EQ(Nodes(static_cast<SVI_VGeom2D_NodeDefined&>(*segment)).size(), 2u);
  auto& bspline = static_cast<SVI_VGeom2D_BSpline&>(*spline);
  ExpectNear(bspline.GetNode(1)->value, 0, 20);
  ExpectNear(bspline.GetNode(1)->incoming.value, -1, 0);
  EXPECT_EQ(bspline.nodes.samples.size(), 0u);  // offset curves keep no samples of their own
  bspline.nodes.GetOffsetMaker()->Build(0.0f);
  // The base line is the chord of the samples; a last piece shorter than 1 joins no segment.
  EXPECT_GT(bspline.Length(), 18.0f);
  auto loop = ReadPolymorphic<SVI_VGeom2D>(in.ar());
  ASSERT_TRUE(loop);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(static_cast<SVI_VGeom2D_Loop&>(*loop).GetNode(0), nullptr);
}

}  // namespace
