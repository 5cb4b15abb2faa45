#include <gtest/gtest.h>

#include <cmath>

// The change-callback holder belongs to the node graph, whose class is not complete in this binary:
// the holder's destructor may delete its owner, which it never does here (no owner is bound).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-incomplete"
#include "geometry/figures_2d.h"
#pragma GCC diagnostic pop
#include "platform/base/random.h"
#include "tests/geometry/expect_near.h"
#include "tests/support/archive_writer.h"

namespace {

using geometry_test::ExpectNear;

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;

class CountingControl : public MediaControl {
 public:
  explicit CountingControl(MediaParam& param) { param.AddControl(this); }
  void OnParamChanged(MediaControl*) override { ++calls; }
  int calls = 0;
};

bool IsFinite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(ParametricFigures, RectanglePointsAndContains) {
  SVI_VGeom2D_Rect rect;
  const struct {
    float u, v, x, y;
  } points[] = {{0, 0, -300, -200}, {1, 1, 300, 200}, {0.5f, 0.5f, 0, 0}, {0.25f, 1, -150, 200}};
  for (const auto& c : points) {
    D3DXVECTOR3 p, dir(7, 7, 7);
    ASSERT_TRUE(rect.PointAtUV(c.u, c.v, &p, &dir));
    ExpectNear(p, c.x, c.y);
    ExpectNear(dir, 7, 7, 7);  // the direction is left alone
  }
  const struct {
    D3DXVECTOR3 p;
    bool inside;
  } contains[] = {{{300, 0, 0}, true}, {{300.5f, 0, 0}, false}, {{-300, -200, 5}, true}, {{0, 200.5f, 0}, false}};
  for (const auto& c : contains) EXPECT_EQ(rect.Contains(c.p), c.inside) << c.p.x << ", " << c.p.y;

  rect.centre.value = D3DXVECTOR3(10, 20, 3);
  D3DXVECTOR3 lo(9, 9, 9), hi(9, 9, 9);
  ASSERT_TRUE(rect.GetBounds(&lo, &hi));
  ExpectNear(lo, -300, -200, 9);  // relative to the centre; z is not written
  ExpectNear(hi, 300, 200, 9);
  EXPECT_FLOAT_EQ(rect.ExtentAcross(0.3f), 400.0f);
  EXPECT_FLOAT_EQ(rect.ExtentAlong(0.0f), 600.0f);
  D3DXVECTOR3 t, n;
  ASSERT_TRUE(rect.Normal(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), &t, &n));
  ExpectNear(t, 1, 0);
  ExpectNear(n, 0, 1);
}

TEST(ParametricFigures, RectangleRayExit) {
  SVI_VGeom2D_Rect rect;
  const struct {
    D3DXVECTOR3 from, direction, exit;
  } cases[] = {
      {{0, 0, 0}, {1, 1, 0}, {200, 200, 0}},    // leaves through the top edge
      {{0, 0, 0}, {1, 0, 0}, {300, 0, 0}},      // the side
      {{0, 0, 0}, {-1, 0, 0}, {-300, 0, 0}},
      {{0, 0, 0}, {0, -1, 0}, {0, -200, 0}},
      {{0, 0, 0}, {3, 2, 0}, {300, 200, 0}},    // through the corner both edges qualify
      {{100, 0, 0}, {0, 0, 0}, {100, 0, 0}},    // no direction: the start point itself
  };
  for (const auto& c : cases) {
    D3DXVECTOR3 out;
    ASSERT_TRUE(rect.RayExit(c.from, c.direction, &out));
    ExpectNear(out, c.exit.x, c.exit.y, c.exit.z);
  }
  D3DXVECTOR3 out(5, 5, 5);
  EXPECT_FALSE(rect.RayExit(D3DXVECTOR3(301, 0, 0), D3DXVECTOR3(1, 0, 0), &out));
  ExpectNear(out, 5, 5, 5);
  rect.centre.value = D3DXVECTOR3(1000, 0, 4);
  ASSERT_TRUE(rect.RayExit(D3DXVECTOR3(1000, 0, 4), D3DXVECTOR3(1, 1, 0), &out));
  ExpectNear(out, 1200, 200, 4);
}

TEST(ParametricFigures, RectangleOutwardNormal) {
  SVI_VGeom2D_Rect rect;
  const struct {
    D3DXVECTOR3 p, normal;
  } cases[] = {
      {{0, 150, 0}, {0, 1, 0}},   {{0, -150, 0}, {0, -1, 0}}, {{290, 0, 0}, {1, 0, 0}},
      {{-290, 10, 0}, {-1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}},     {{0, -0.0f, 0}, {0, -1, 0}},  // -0 is negative
  };
  for (const auto& c : cases) {
    D3DXVECTOR3 out;
    ExpectNear(*rect.OutwardNormal(&out, c.p), c.normal.x, c.normal.y);
  }
}

TEST(ParametricFigures, SectorPoints) {
  SVI_VGeom2D_Sector sector;
  sector.outerRadius.value = 100;
  sector.innerRadius.value = 50;
  sector.direction.Set(90);
  sector.span.Set(90);
  const struct {
    float u, v, radius, degrees;
  } cases[] = {{0, 0, 100, 135}, {0, 1, 100, 45}, {1, 0.5f, 50, 90}, {0.5f, 0.5f, 75, 90}};
  for (const auto& c : cases) {
    D3DXVECTOR3 p;
    ASSERT_TRUE(sector.PointAtUV(c.u, c.v, &p, nullptr));
    const float a = c.degrees * kDeg;
    ExpectNear(p, std::cos(a) * c.radius, -std::sin(a) * c.radius, 0, 1e-3f);
  }
  EXPECT_NEAR(sector.ExtentAlong(0), 50.0f, 1e-6f);
  EXPECT_NEAR(sector.ExtentAcross(0), 100.0f * kPi / 2, 1e-3f);
  EXPECT_NEAR(sector.ExtentAcross(1), 50.0f * kPi / 2, 1e-3f);

  svi_srand(17);
  sector.centre.value = D3DXVECTOR3(5, 5, 2);
  for (int i = 0; i < 50; ++i) {
    D3DXVECTOR3 p;
    ASSERT_TRUE(sector.RandomPointInside(&p));
    const D3DXVECTOR3 d = p - sector.centre.value;
    const float distance = D3DXVec3Length(&d);
    EXPECT_GE(distance, 50.0f - 1e-3f);
    EXPECT_LE(distance, 100.0f + 1e-3f);
    EXPECT_LE(d.y, 1e-3f);  // the span 45..135 degrees lies on the -y side
    EXPECT_FLOAT_EQ(p.z, 2.0f);
  }
  SVI_VGeom2D_Sector point;
  point.outerRadius.value = 0;
  D3DXVECTOR3 p;
  ASSERT_TRUE(point.RandomPointInside(&p));
  ExpectNear(p, 0, 0);
}

TEST(ParametricFigures, SectorNormals) {
  SVI_VGeom2D_Sector full;  // inner radius 0: outward everywhere
  D3DXVECTOR3 out;
  ExpectNear(*full.OutwardNormal(&out, D3DXVECTOR3(0, 50, 0)), 0, 1);
  ExpectNear(*full.OutwardNormal(&out, D3DXVECTOR3(-3, 0, 0)), -1, 0);

  SVI_VGeom2D_Sector ring;
  ring.innerRadius.value = 100;
  ExpectNear(*ring.OutwardNormal(&out, D3DXVECTOR3(200, 0, 0)), -1, 0);  // nearer the inner rim
  ExpectNear(*ring.OutwardNormal(&out, D3DXVECTOR3(300, 0, 0)), 1, 0);

  D3DXVECTOR3 t, n;
  ASSERT_TRUE(ring.Normal(D3DXVECTOR3(0, 10, 0), D3DXVECTOR3(0, 0, 0), &t, &n));
  ExpectNear(t, 0, -1);  // towards the centre
  ExpectNear(n, -1, 0);

  // At the very centre there is no direction: zero vectors, never NaN.
  for (SVI_VGeom2D_Sector* s : {&full, &ring}) {
    EXPECT_EQ(*s->OutwardNormal(&out, D3DXVECTOR3(0, 0, 0)), D3DXVECTOR3(0, 0, 0));
    ASSERT_TRUE(s->Normal(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), &t, &n));
    EXPECT_TRUE(IsFinite(t) && IsFinite(n));
    ExpectNear(n, 0, 0);
  }
}

TEST(ParametricFigures, SectorInnerRadiusBeyondOuter) {
  SVI_VGeom2D_Sector sector;
  sector.outerRadius.value = 100;
  sector.innerRadius.value = 300;
  // The radial width is clamped at 0 instead of wrapping around the unsigned range.
  EXPECT_EQ(sector.ExtentAlong(0), 0.0f);
  EXPECT_NEAR(sector.ExtentAcross(0), 300.0f * 2 * kPi, 1e-2f);
  EXPECT_NEAR(sector.ExtentAcross(1), 300.0f * 2 * kPi, 1e-2f);
  D3DXVECTOR3 p;
  ASSERT_TRUE(sector.PointAtUV(1, 0.5f, &p, nullptr));  // u = 1 is still the inner radius
  EXPECT_NEAR(D3DXVec3Length(&p), 300.0f, 1e-3f);
}

TEST(ParametricFigures, SpiralPoints) {
  SVI_VGeom2D_Spiral spiral;
  spiral.spiral.growth.Set(0);  // no twist
  D3DXVECTOR3 p;
  // Three arms: v = 0.5 lies on arm 1 (120 degrees) half way along its 45-degree sweep.
  ASSERT_TRUE(spiral.PointAtUV(1, 0.5f, &p, nullptr));
  const float a = (120.0f + 22.5f) * kDeg;
  ExpectNear(p, 300 * std::cos(a), -300 * std::sin(a), 0, 1e-3f);
  ASSERT_TRUE(spiral.PointAtUV(0.5f, 0, &p, nullptr));
  ExpectNear(p, 150, 0, 0, 1e-3f);

  // The twist turns by 2 pi x s x rho x k: direction 1 gives s = +1.
  spiral.spiral.mode.value = 1;
  spiral.spiral.growth.Set(1000);
  const float k = 1000 * 6.2831855e-6f;
  ASSERT_TRUE(spiral.PointAtUV(0.5f, 0, &p, nullptr));
  const float twisted = 2 * kPi * 150 * k;
  ExpectNear(p, 150 * std::cos(twisted), -150 * std::sin(twisted), 0, 1e-2f);

  spiral.spiral.count.value = 0;  // no arms: still a point, not 0 / 0
  ASSERT_TRUE(spiral.PointAtUV(1, 0.7f, &p, nullptr));
  EXPECT_TRUE(IsFinite(p));

  svi_srand(5);
  for (int i = 0; i < 20; ++i) {
    D3DXVECTOR3 uv(-1, -1, 9);
    ASSERT_TRUE(spiral.RandomPoint(&p, &uv));
    EXPECT_NEAR(D3DXVec3Length(&p), 300 * uv.x, 1e-2f);
    EXPECT_GE(uv.y, 0.0f);
    EXPECT_LE(uv.y, 1.0f);
    EXPECT_EQ(uv.z, 9.0f);
  }
  EXPECT_EQ(spiral.ExtentAlong(0), 300.0f);
  EXPECT_EQ(spiral.ExtentAcross(0), 0.0f);
}

TEST(ParametricFigures, SpiralDirections) {
  SVI_VGeom2D_Spiral spiral;  // direction 0 (s = -1), twist 100
  const D3DXVECTOR3 p(100, 0, 0);
  const float q = 2 * kPi * -1 * 100 * (100 * 6.2831855e-6f);
  D3DXVECTOR3 expected(-(0 + 100 / q), 100 - 0 / q, 0);
  D3DXVec3Normalize(&expected, &expected);
  D3DXVECTOR3 t, n, out;
  ASSERT_TRUE(spiral.Normal(p, D3DXVECTOR3(0, 0, 0), &t, &n));
  ExpectNear(t, expected.x, expected.y);
  ExpectNear(*spiral.OutwardNormal(&out, p), expected.x, expected.y);
  ExpectNear(n, 0, -1);  // (e.y, -e.x) of the unit vector from the centre

  // Without a twist the arms are straight: the limit along the radius, not inf / inf.
  spiral.spiral.growth.Set(0);
  spiral.Tangent(p, D3DXVECTOR3(0, 0, 0), &t);
  EXPECT_TRUE(IsFinite(t));
  EXPECT_NEAR(std::fabs(t.x), 1.0f, 1e-6f);
  // At the very centre: zero vectors.
  spiral.spiral.growth.Set(100);
  ASSERT_TRUE(spiral.Normal(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), &t, &n));
  ExpectNear(t, 0, 0);
  ExpectNear(n, 0, 0);
}

TEST(ParametricFigures, Sphere) {
  SVI_VGeom2D_Sphere sphere;
  D3DXVECTOR3 p(1, 2, 3), dir(4, 5, 6);
  EXPECT_TRUE(sphere.PointAtUV(0.5f, 0.5f, &p, &dir));
  ExpectNear(p, 1, 2, 3);  // no mapping: the output is left as it was
  ExpectNear(dir, 4, 5, 6);

  svi_srand(9);
  sphere.centre.value = D3DXVECTOR3(10, 0, 0);
  for (int i = 0; i < 20; ++i) {
    D3DXVECTOR3 uv(7, 7, 7);
    ASSERT_TRUE(sphere.RandomPoint(&p, &uv));
    const D3DXVECTOR3 d = p - sphere.centre.value;
    EXPECT_LE(D3DXVec3Length(&d), 200.0f + 1e-3f);
    ExpectNear(uv, 7, 7, 7);
    sphere.RandomDirection(&dir);
    EXPECT_NEAR(D3DXVec3Length(&dir), 1.0f, 1e-5f);
  }
  D3DXVECTOR3 out;
  ExpectNear(*sphere.OutwardNormal(&out, D3DXVECTOR3(10, -4, 0)), 0, -1);
  EXPECT_EQ(*sphere.OutwardNormal(&out, D3DXVECTOR3(10, 0, 0)), D3DXVECTOR3(0, 0, 0));
  D3DXVECTOR3 t;
  EXPECT_FALSE(sphere.Tangent(p, p, &t));
}

TEST(ParametricFigures, DefaultsByNameCloneAndVisit) {
  struct Visitor : FigureVisitor {
    bool VisitSpiral(SVI_VGeom2D_Spiral&) override { return ++spiral, true; }
    bool VisitSphere(SVI_VGeom2D_Sphere&) override { return ++sphere, true; }
    bool VisitSector(SVI_VGeom2D_Sector&) override { return ++sector, true; }
    bool VisitRect(SVI_VGeom2D_Rect&) override { return ++rect, true; }
    int spiral = 0, sphere = 0, sector = 0, rect = 0;
  } visitor;
  for (const char* name : {"SVI_VGeom2D_Rect", "SVI_VGeom2D_Sector", "SVI_VGeom2D_Spiral", "SVI_VGeom2D_Sphere"}) {
    auto figure = CreateVGeom2DByName(name);
    ASSERT_NE(figure, nullptr) << name;
    EXPECT_STREQ(figure->GetClassName(), name);
    EXPECT_TRUE(figure->SupportsMapping());
    EXPECT_TRUE(figure->Accept(visitor));
    std::unique_ptr<SVI_VGeom2D> copy(figure->Clone());
    EXPECT_STREQ(copy->GetClassName(), name);
  }
  EXPECT_EQ(visitor.spiral + visitor.sphere + visitor.sector + visitor.rect, 4);
  EXPECT_EQ(CreateVGeom2DByName("SVI_VGeom2D_Figure"), nullptr);

  SVI_VGeom2D_Sector sector;
  EXPECT_EQ(sector.outerRadius.value, 400u);
  EXPECT_EQ(sector.innerRadius.value, 0u);
  EXPECT_FLOAT_EQ(sector.span.scaled, 2 * kPi);
  sector.direction.Set(90);
  sector.centre.value = D3DXVECTOR3(1, 2, 3);
  std::unique_ptr<SVI_VGeom2D> clone(sector.Clone());
  auto& copy = static_cast<SVI_VGeom2D_Sector&>(*clone);
  EXPECT_FLOAT_EQ(copy.direction.radians, kPi / 2);
  D3DXVECTOR3 centre;
  ExpectNear(*copy.Centre(&centre), 1, 2, 3);
  EXPECT_EQ(SVI_VGeom2D_Sphere().radius.value, 200u);
  SVI_VGeom2D_Spiral spiral;
  EXPECT_EQ(spiral.radius.value, 300u);
  EXPECT_EQ(spiral.spiral.count.value, 3u);
}

TEST(ParametricFigures, ChangeCallbacksNameTheirParameters) {
  SVI_VGeom2D_Rect rect;
  SVI_VGeom2D_Sector sector;
  SVI_VGeom2D_Spiral spiral;
  SVI_VGeom2D_Sphere sphere;
  const struct {
    SVI_VGeom2D* figure;
    std::size_t listeners;
    MediaParam* watched;
  } cases[] = {{&rect, 3, &rect.height}, {&sector, 3, &sector.innerRadius}, {&spiral, 2, &spiral.radius},
               {&sphere, 0, &sphere.radius}};
  for (const auto& c : cases) {
    FigureCallbackHolder holder;
    holder.Bind(nullptr);
    const std::size_t before = c.watched->ControlCount();
    c.figure->AttachChangeCallback(holder, nullptr);
    EXPECT_EQ(holder.controls.size(), c.listeners) << c.figure->GetClassName();
    EXPECT_EQ(c.watched->ControlCount(), before + (c.listeners ? 1 : 0));
    holder.Clear();
    EXPECT_EQ(c.watched->ControlCount(), before);  // the listeners leave with the holder
  }
}

TEST(ParametricFigures, ReadStoredBlocks) {
  ArchiveWriter w;
  w.Class(u"SVI_VGeom2D_Rect", 1).U32(40).U32(30);
  w.Class(u"SVI_VGeom2D_Figure", 1).Float(1).Float(2).Float(3).Class(u"SVI_VGeom2D", 1);
  w.Class(u"SVI_VGeom2D_Sector", 1).U32(80).U32(20).U32(270).U32(60);
  w.Class(u"SVI_VGeom2D_Figure", 1).Float(0).Float(0).Float(0).Class(u"SVI_VGeom2D", 1);
  w.Class(u"SVI_VGeom2D_Spiral", 1).U32(90).I32(1).U32(180).U32(30).U32(5).I32(1).U32(0);
  w.Class(u"SVI_VGeom2D_Figure", 1).Float(-1).Float(0).Float(0).Class(u"SVI_VGeom2D", 1);
  w.Class(u"SVI_VGeom2D_Sphere", 1).U32(25);
  w.Class(u"SVI_VGeom2D_Figure", 1).Float(0).Float(0).Float(9).Class(u"SVI_VGeom2D", 1);
  MemoryArchive in(w);
  auto rect = ReadPolymorphic<SVI_VGeom2D>(in.ar());
  auto sector = ReadPolymorphic<SVI_VGeom2D>(in.ar());
  auto spiral = ReadPolymorphic<SVI_VGeom2D>(in.ar());
  auto sphere = ReadPolymorphic<SVI_VGeom2D>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  ASSERT_TRUE(rect && sector && spiral && sphere);

  auto& r = static_cast<SVI_VGeom2D_Rect&>(*rect);
  EXPECT_EQ(r.width.value, 40u);
  EXPECT_EQ(r.height.value, 30u);
  ExpectNear(r.centre.value, 1, 2, 3);
  auto& s = static_cast<SVI_VGeom2D_Sector&>(*sector);
  EXPECT_EQ(s.outerRadius.value, 80u);
  EXPECT_EQ(s.innerRadius.value, 20u);
  EXPECT_FLOAT_EQ(s.direction.radians, 1.5f * kPi);  // set with notification: the radians follow
  EXPECT_FLOAT_EQ(s.span.scaled, 60 * 0.017453292f);
  auto& sp = static_cast<SVI_VGeom2D_Spiral&>(*spiral);
  EXPECT_EQ(sp.radius.value, 90u);
  EXPECT_EQ(sp.spiral.count.value, 5u);
  EXPECT_EQ(sp.spiral.mode.value, 1);
  EXPECT_FLOAT_EQ(sp.spiral.angle.radians, kPi);
  D3DXVECTOR3 p;
  sp.PointAtUV(1, 0, &p, nullptr);
  ExpectNear(p, -91, 0, 0, 1e-3f);  // start angle 180 from the centre (-1, 0)
  auto& sph = static_cast<SVI_VGeom2D_Sphere&>(*sphere);
  EXPECT_EQ(sph.radius.value, 25u);
  ExpectNear(sph.centre.value, 0, 0, 9);
}

TEST(ParametricFigures, ReadersStoreSizesDirectlyAndAnglesWithNotification) {
  // The stored versions are not looked at: 0 and 7 read like 1.
  ArchiveWriter w;
  w.U32(80).U32(20).U32(45).U32(360);  // 360 is the default span: no change to tell
  w.Class(u"SVI_VGeom2D_Figure", 0).Float(0).Float(0).Float(0).Class(u"SVI_VGeom2D", 7);
  w.U32(15).Class(u"SVI_VGeom2D_Figure", 7).Float(4).Float(0).Float(0).Class(u"SVI_VGeom2D", 0);
  MemoryArchive in(w);
  SVI_VGeom2D_Sector sector;
  CountingControl outer(sector.outerRadius), inner(sector.innerRadius), direction(sector.direction),
      span(sector.span), centre(sector.centre);
  sector.Read(in.ar(), 0);
  EXPECT_EQ(outer.calls + inner.calls + centre.calls, 0);
  EXPECT_EQ(direction.calls, 1);
  EXPECT_EQ(span.calls, 0);
  EXPECT_EQ(sector.outerRadius.value, 80u);
  EXPECT_FLOAT_EQ(sector.direction.radians, kPi / 4);

  SVI_VGeom2D_Sphere sphere;
  CountingControl radius(sphere.radius);
  sphere.Read(in.ar(), 7);
  EXPECT_EQ(radius.calls, 0);
  EXPECT_EQ(sphere.radius.value, 15u);
  ExpectNear(sphere.centre.value, 4, 0, 0);
  EXPECT_EQ(in.Remaining(), 0u);
  sector.outerRadius.RemoveControl(&outer);
  sector.innerRadius.RemoveControl(&inner);
  sector.direction.RemoveControl(&direction);
  sector.span.RemoveControl(&span);
  sector.centre.RemoveControl(&centre);
  sphere.radius.RemoveControl(&radius);
}

}  // namespace
