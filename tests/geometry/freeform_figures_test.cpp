#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "geometry/geometry.h"
#include "platform/base/random.h"
#include "tests/geometry/expect_near.h"
#include "tests/support/archive_writer.h"

namespace {

using geometry_test::ExpectNear;

struct Rect {
  float x0, y0, x1, y1, cumulative;
};

// The free-form level after its header: total, rectangles, data bytes, scale value, root level.
void FreeformLevels(ArchiveWriter& w, float total, std::initializer_list<Rect> rects,
                    const std::vector<std::uint8_t>& data = {}) {
  w.I32(1).Float(total).I32(static_cast<std::int32_t>(rects.size()));
  for (const Rect& r : rects) w.I32(0).Float(r.x0).Float(r.y0).Float(r.x1).Float(r.y1).Float(r.cumulative);
  w.I32(1).I32(static_cast<std::int32_t>(data.size())).Raw(data).Float(2.5f);
  w.Class(u"SVI_VGeom2D", 1);
}

template <class T>
std::unique_ptr<T> ReadFigure(const ArchiveWriter& w) {
  RegisterGeometryReaders();
  MemoryArchive in(w);
  std::unique_ptr<SVI_VGeom2D> figure = ReadPolymorphic<SVI_VGeom2D>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  auto* typed = dynamic_cast<T*>(figure.get());
  if (typed) figure.release();
  return std::unique_ptr<T>(typed);
}

// Areas 10 (x 0..5, y 0..2) and 30 (x 10..16, y 0..5).
constexpr Rect kSmall{0, 0, 5, 2, 10}, kLarge{10, 0, 16, 5, 40};

TEST(FreeformFigure, ReadsRectanglesAndPicksThemByArea) {
  ArchiveWriter w;
  w.Class(u"SVI_VGeom2D_Freeform", 1);
  FreeformLevels(w, 40, {kSmall, kLarge}, {7, 8, 9});
  auto form = ReadFigure<SVI_VGeom2D_Freeform>(w);
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->rectangles.size(), 2u);
  EXPECT_EQ(form->rectangles[1].flag, 1);
  EXPECT_FLOAT_EQ(form->total, 40.0f);
  ASSERT_TRUE(form->data);
  EXPECT_EQ(*form->data, (std::vector<std::uint8_t>{7, 8, 9}));
  EXPECT_FLOAT_EQ(form->scaleValue, 2.5f);

  const struct {
    float key;
    int rect;  // -1: none
  } keys[] = {{0, 0}, {10, 0}, {10.01f, 1}, {40, 1}, {40.01f, -1}};
  for (const auto& k : keys) {
    const FreeformRect* rect = form->RectangleForKey(k.key);
    EXPECT_EQ(rect ? rect - form->rectangles.data() : -1, k.rect) << k.key;
  }

  svi_srand(7);
  int inSmall = 0;
  constexpr int kDraws = 4000;
  for (int i = 0; i < kDraws; ++i) {
    D3DXVECTOR3 p, uv(-1, -1, -1);
    ASSERT_TRUE(form->RandomPoint(&p, &uv));
    ExpectNear(uv, -1, -1, -1);  // (u, v) is not written
    const bool small = p.x <= 5;
    const Rect& r = small ? kSmall : kLarge;
    ASSERT_TRUE(p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1) << p.x << ", " << p.y;
    inSmall += small;
  }
  EXPECT_NEAR(inSmall, kDraws / 4, 150);  // a quarter of the area

  D3DXVECTOR3 centre(9, 9, 9), normal;
  ExpectNear(*form->Centre(&centre), 0, 0);
  ExpectNear(*form->OutwardNormal(&normal, D3DXVECTOR3(3, 3, 0)), 1, 0);
  EXPECT_FALSE(form->SupportsMapping());
  EXPECT_FALSE(form->PointAtUV(0.5f, 0.5f, &centre, nullptr));
}

// A total above the last running total leaves keys that no rectangle holds: those give the origin.
TEST(FreeformFigure, TotalAboveTheRectanglesGivesTheOrigin) {
  SVI_VGeom2D_Freeform form;
  form.rectangles = {FreeformRect{10, 10, 12, 15, 1, 10}};
  form.total = 50;
  svi_srand(3);
  int atOrigin = 0;
  constexpr int kDraws = 2000;
  for (int i = 0; i < kDraws; ++i) {
    D3DXVECTOR3 p;
    ASSERT_TRUE(form.RandomPoint(&p, nullptr));
    if (p == D3DXVECTOR3(0, 0, 0)) ++atOrigin;
  }
  EXPECT_NEAR(atOrigin, kDraws * 4 / 5, 100);
  D3DXVECTOR3 p;
  EXPECT_FALSE(SVI_VGeom2D_Freeform().RandomPoint(&p, nullptr));
}

TEST(FreeformFigure, HostileDataSizeIsBoundedByTheBytesLeft) {
  ArchiveWriter w;
  w.Class(u"SVI_VGeom2D_Freeform", 1).I32(1).Float(0).I32(0x7FFFFFFF).I32(1).I32(-1).U8(1);
  RegisterGeometryReaders();
  MemoryArchive in(w);
  auto figure = ReadPolymorphic<SVI_VGeom2D>(in.ar());
  auto* form = dynamic_cast<SVI_VGeom2D_Freeform*>(figure.get());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->rectangles.empty());
  EXPECT_LE(form->data->size(), 1u);
}

TEST(TextFigure, ReadsStyleAndOffsetAndMovesPoints) {
  ArchiveWriter w;
  w.Class(u"SVI_VGeom2D_Text", 1);
  w.I32(1).WString(u"Hi").I32(1).WString(u"Arial").U32(48).I32(0).I32(0).U32(0x00FF00).U32(0).I32(1).I32(2);
  w.Float(5).Float(5).Float(0);
  w.Class(u"SVI_VGeom2D_Freeform", 1);
  FreeformLevels(w, 0, {});
  auto text = ReadFigure<SVI_VGeom2D_Text>(w);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->style.text.value, u"Hi");
  EXPECT_EQ(text->style.fill.colour.value, 0x00FF00u);
  EXPECT_EQ(text->style.horizontal.value, 2);
  D3DXVECTOR3 p(1, 2, 3);
  EXPECT_TRUE(text->RandomPoint(&p, nullptr));
  ExpectNear(p, 6, 7, 3);  // no rectangles: whatever the output held, moved by the offset
  ExpectNear(*text->Centre(&p), 5, 5);

  text->rectangles = {FreeformRect{0, 0, 1, 1, 1, 1}};
  text->total = 1;
  text->name = u"glyphs";
  std::unique_ptr<SVI_VGeom2D> clone(text->Clone());
  auto& copy = static_cast<SVI_VGeom2D_Text&>(*clone);
  EXPECT_EQ(copy.name, u"glyphs");
  EXPECT_EQ(copy.data.get(), text->data.get());  // the byte buffer is shared
  copy.RandomPoint(&p, nullptr);
  EXPECT_TRUE(p.x >= 5 && p.x <= 6 && p.y >= 5 && p.y <= 6);
}

// A stripe block of version 2 around `shape` (written by the caller), with a constant profile.
ArchiveWriter StripeBlock(const std::function<void(ArchiveWriter&)>& shape, std::uint32_t width,
                          std::uint32_t narrowing, std::uint32_t start, std::uint32_t end) {
  ArchiveWriter w;
  w.Class(u"SVI_VGeom2D_Stripe", 2);
  shape(w);
  w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1).U32(width).U32(narrowing);
  w.U32(start).U32(end).Class(u"SVI_VGeom2D", 1);
  return w;
}

void HorizontalLine(ArchiveWriter& w) {
  w.Class(u"SVI_VGeom2D_Polyline", 1).I32(2);
  for (float x : {0.0f, 100.0f}) w.I32(1).Float(x).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0);
  w.Class(u"SVI_VGeom2D_Curve", 2).Class(u"SVI_VGeom2D", 1);
}

TEST(StripeFigure, MapsUAlongThePartAndVAcrossTheWidth) {
  const SVI_VGeom2D_Stripe fresh;
  ASSERT_NE(fresh.shape.object(), nullptr);
  EXPECT_STREQ(fresh.shape.object()->GetClassName(), "SVI_VGeom2D_Polyline");
  EXPECT_FLOAT_EQ(fresh.end.scaled, 1.0f);

  auto stripe = ReadFigure<SVI_VGeom2D_Stripe>(StripeBlock(HorizontalLine, 40, 50, 25, 75));
  ASSERT_NE(stripe, nullptr);
  ASSERT_NE(stripe->shape.object(), nullptr);
  EXPECT_FLOAT_EQ(stripe->ExtentAcross(0.3f), 20.0f);  // 40 narrowed by 50 %
  EXPECT_FLOAT_EQ(stripe->ExtentAlong(0), 100.0f);
  EXPECT_TRUE(stripe->SupportsMapping());

  // The curve's offset side puts v = 0 below and v = 1 above; the direction is the curve's, a quarter
  // turned, and reversed on the positive offset side.
  const struct {
    float u, v;
    float x, y;
    float dirX;
  } cases[] = {{0, 0.5f, 25, 0, -1}, {1, 0.5f, 75, 0, -1}, {0.5f, 0, 50, 10, -1}, {0.5f, 1, 50, -10, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
    const D3DXVECTOR3 uv(c.u, c.v, 0);
    D3DXVECTOR3 p, dir;
    ASSERT_TRUE(stripe->PointAt(&uv, &p, &dir));
    ExpectNear(p, c.x, c.y);
    ExpectNear(dir, c.dirX, 0);
  }
  D3DXVECTOR3 p;
  ASSERT_TRUE(stripe->PointAtUV(0.5f, 0.5f, &p, nullptr));  // no start-end mapping
  ExpectNear(p, 50, 0);

  svi_srand(11);
  for (int i = 0; i < 50; ++i) {
    D3DXVECTOR3 uv;
    ASSERT_TRUE(stripe->RandomPoint(&p, &uv));
    EXPECT_TRUE(uv.x >= 0.25f && uv.x <= 0.75f);
    EXPECT_NEAR(p.x, uv.x * 100, 1e-3f);
    EXPECT_NEAR(p.y, 20 * (0.5f - uv.y), 1e-3f);
  }

  std::unique_ptr<SVI_VGeom2D> clone(stripe->Clone());
  auto& copy = static_cast<SVI_VGeom2D_Stripe&>(*clone);
  EXPECT_EQ(copy.shape.object(), stripe->shape.object());
  EXPECT_EQ(copy.width.graph.object(), stripe->width.graph.object());
  EXPECT_FLOAT_EQ(copy.end.scaled, 0.75f);
}

// A stored shape that is not curve-defined leaves the stripe without one: it answers the origin and zero
// vectors instead of following a missing curve.
TEST(StripeFigure, WithoutACurveAnswersTheOrigin) {
  auto rect = [](ArchiveWriter& w) {
    w.Class(u"SVI_VGeom2D_Rect", 1).U32(10).U32(20).Class(u"SVI_VGeom2D_Figure", 1).Float(1).Float(2).Float(0);
    w.Class(u"SVI_VGeom2D", 1);
  };
  auto stripe = ReadFigure<SVI_VGeom2D_Stripe>(StripeBlock(rect, 40, 0, 0, 100));
  ASSERT_NE(stripe, nullptr);
  EXPECT_EQ(stripe->shape.object(), nullptr);
  const D3DXVECTOR3 uv(0.5f, 0.5f, 0);
  D3DXVECTOR3 p(1, 1, 1), dir(1, 1, 1), out(1, 1, 1);
  EXPECT_FALSE(stripe->PointAt(&uv, &p, &dir));
  ExpectNear(p, 0, 0);
  ExpectNear(dir, 0, 0);
  EXPECT_FALSE(stripe->RandomPoint(&p, nullptr));
  ExpectNear(*stripe->Centre(&out), 0, 0);
  ExpectNear(*stripe->OutwardNormal(&out, D3DXVECTOR3(3, 4, 0)), 0, 0);
  EXPECT_FALSE(stripe->Tangent(p, uv, &out));
  EXPECT_FLOAT_EQ(stripe->ExtentAlong(0), 0.0f);
  EXPECT_FALSE(stripe->IsClosed());
}

}  // namespace
