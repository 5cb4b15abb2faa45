#include <gtest/gtest.h>

#include <cmath>

#include "geometry/geometry.h"
#include "geometry/placement_figures.h"
#include "platform/base/random.h"
#include "tests/geometry/expect_near.h"
#include "tests/support/archive_writer.h"

namespace {

using geometry_test::ExpectNear;

TEST(PlacementFigures, DegenerateRectangle) {
  svi_srand(3);
  SVI_VFigure_Rect rect;
  D3DXVECTOR3 p, dir;
  rect.PlaceParticle(p, dir, false);
  ExpectNear(p, 0, 0);
  EXPECT_NEAR(D3DXVec3Length(&dir), 1.0f, 1e-5f);  // a random direction at the origin
  rect.centre.value = D3DXVECTOR3(3, 4, 0);
  p = D3DXVECTOR3(1, 1, 1);
  rect.PlaceParticle(p, dir, false);
  ExpectNear(p, 4, 5, 1);
  ExpectNear(dir, 0.6f, 0.8f);  // the direction of the centre
  p = D3DXVECTOR3(0, 0, 0);
  rect.RandomPointInside(p);
  ExpectNear(p, 3, 4);
}

TEST(PlacementFigures, GridPoints) {
  SVI_VFigure_Rect rect;
  rect.width.value = 100;
  rect.height.value = 50;
  rect.centre.value = D3DXVECTOR3(10, 20, 5);
  SVI_VFigure_Sector sector;
  sector.innerRadius.value = 10;
  sector.outerRadius.value = 30;
  sector.sector.value = 90;
  sector.sector.spread.value = 60;
  SVI_VFigure_BSpline spline;
  spline.centre.value = D3DXVECTOR3(7, 7, 7);
  struct Case {
    SVI_VFigure* figure;
    int i, rows, columns;
    bool ok;
    D3DXVECTOR3 expected;
  } cases[] = {
      {&rect, 0, 1, 1, true, {10, 20, 5}},
      {&rect, 0, 2, 2, true, {-15, 7.5f, 5}},
      {&rect, 3, 2, 2, true, {35, 32.5f, 5}},
      {&rect, 0, 0, 3, false, {10, 20, 5}},  // no rows: an empty grid, not a division by zero
      {&rect, 2, 3, 0, false, {10, 20, 5}},
      {&sector, 0, 1, 1, true, {0, -20, 0}},  // middle radius, the sector's direction
      {&sector, 0, 0, 0, false, {0, 0, 0}},
      {&spline, 4, 2, 2, true, {7, 7, 7}},
  };
  for (const Case& c : cases) {
    D3DXVECTOR3 out;
    EXPECT_EQ(c.figure->GridPoint(out, c.i, c.rows, c.columns), c.ok) << c.figure->ClassName() << c.i;
    ExpectNear(out, c.expected.x, c.expected.y, c.expected.z);
  }
}

TEST(PlacementFigures, Sectors) {
  svi_srand(11);
  SVI_VFigure_Sector ring;
  ring.innerRadius.value = 20;
  ring.outerRadius.value = 20;
  ring.sector.value = 45;
  ring.sector.spread.value = 180;
  D3DXVECTOR3 dir;
  for (int i = 0; i < 20; ++i) {
    D3DXVECTOR3 p;
    ring.PlaceParticle(p, dir, false);
    EXPECT_NEAR(D3DXVec3Length(&p), 20.0f, 1e-3f);
  }
  SVI_VFigure_Sector narrow;
  narrow.outerRadius.value = 0;
  narrow.sector.value = 90;
  narrow.centre.value = D3DXVECTOR3(1, 2, 3);
  for (int i = 0; i < 3; ++i) {
    D3DXVECTOR3 p;
    narrow.PlaceParticle(p, dir, false);
    ExpectNear(p, 1, 2, 3);
    ExpectNear(dir, 0, -1, 0);  // 90 degrees stands for (cos a, -sin a)
  }
}

TEST(PlacementFigures, SplineFigure) {
  RegisterGeometryReaders();
  SVI_VFigure_BSpline empty;
  empty.centre.value = D3DXVECTOR3(2, 2, 0);
  D3DXVECTOR3 p, dir;
  empty.PlaceParticle(p, dir, true);
  ExpectNear(p, 2, 2);

  ArchiveWriter w;
  w.Class(u"SVI_VFigure_BSpline", 1).I32(2);
  w.I32(1).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0);
  w.I32(1).Float(10).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0);
  w.Class(u"SVI_VFigure", 1).Float(0).Float(5).Float(0);
  MemoryArchive in(w);
  auto figure = ReadPolymorphic<SVI_VFigure>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  ASSERT_TRUE(figure);
  svi_srand(5);
  for (int i = 0; i < 10; ++i) {
    p = D3DXVECTOR3(0, 0, 0);
    figure->PlaceParticle(p, dir, false);
    EXPECT_NEAR(p.y, 5.0f, 1e-4f);
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.x, 10.0f);
    ExpectNear(dir, 1, 0, 0);
  }
}

TEST(PlacementFigures, ReadRectAndSector) {
  RegisterGeometryReaders();
  ArchiveWriter w;
  w.Class(u"SVI_VFigure_Rect", 1).U32(40).U32(30).Class(u"SVI_VFigure", 1).Float(1).Float(2).Float(3);
  w.Class(u"SVI_VFigure_Sector", 1).U32(5).U32(15).U32(270).U32(20).Class(u"SVI_VFigure", 1).Float(0).Float(0).Float(0);
  w.Class(u"SVI_VFigure_Circle", 1);
  MemoryArchive in(w);
  auto rect = ReadPolymorphic<SVI_VFigure>(in.ar());
  auto sector = ReadPolymorphic<SVI_VFigure>(in.ar());
  EXPECT_EQ(ReadPolymorphic<SVI_VFigure>(in.ar()), nullptr);
  EXPECT_EQ(in.Remaining(), 0u);
  ASSERT_TRUE(rect && sector);
  auto& r = static_cast<SVI_VFigure_Rect&>(*rect);
  EXPECT_EQ(r.width.value, 40u);
  EXPECT_EQ(r.height.value, 30u);
  ExpectNear(r.centre.value, 1, 2, 3);
  auto& s = static_cast<SVI_VFigure_Sector&>(*sector);
  EXPECT_EQ(s.outerRadius.value, 15u);
  EXPECT_EQ(s.sector.spread.value, 20u);
  EXPECT_NEAR(s.sector.direction.y, -1.0f, 1e-5f);  // derived vectors follow the direct store
}

class CountingControl : public MediaControl {
 public:
  void OnParamChanged(MediaControl*) override { ++calls; }
  int calls = 0;
};

TEST(PlacementFigures, CustomFigure) {
  SVI_CustomFigure param;
  ASSERT_NE(param.object(), nullptr);
  EXPECT_STREQ(param.object()->ClassName(), "SVI_VFigure_Rect");
  CountingControl listener;
  param.AddControl(&listener);
  param.SetFigure(param.value, nullptr);
  EXPECT_EQ(listener.calls, 0);  // the same figure tells nobody
  param.SetSector(90, 30, 50);
  EXPECT_EQ(listener.calls, 1);
  auto* sector = dynamic_cast<SVI_VFigure_Sector*>(param.object());
  ASSERT_NE(sector, nullptr);
  EXPECT_EQ(sector->outerRadius.value, 50u);
  EXPECT_EQ(sector->sector.value, 90u);
  EXPECT_EQ(sector->sector.spread.value, 30u);
  param.RemoveControl(&listener);
  SVI_CustomFigure copy(param);
  EXPECT_EQ(copy.object(), param.object());  // copies share the figure
  EXPECT_EQ(CreateVFigureByName("SVI_VFigure"), nullptr);
}

}  // namespace
