// Angles, directions, sectors, quads, rectangles and their stored forms.
#include <cmath>

#include <gtest/gtest.h>

#include "object_model/params/control_points.h"
#include "object_model/params/geometric_params.h"
#include "platform/base/random.h"
#include "tests/object_model/param_counter.h"
#include "tests/support/archive_writer.h"

namespace {

using params_test::Counter;

void ExpectVec4(const D3DXVECTOR4& v, float x, float y) {
  EXPECT_NEAR(v.x, x, 1e-6f);
  EXPECT_NEAR(v.y, y, 1e-6f);
  EXPECT_EQ(v.z, 0.0f);
  EXPECT_EQ(v.w, 0.0f);
}

TEST(ParamsGeometric, AngleAndDirectionTurnInOppositeSenses) {
  struct Case {
    unsigned int degrees;
    float angleX, angleY;      // SVI_SmartAngle direction
    float dirX, dirY;          // MediaDirection direction
    float normalX, normalY;    // MediaDirection normal
  };
  const Case cases[] = {
      {0, 1, 0, 1, 0, 0, 1},
      {90, 0, -1, 0, 1, -1, 0},
      {180, -1, 0, -1, 0, 0, -1},
      {360, 1, 0, 1, 0, 0, 1},  // same geometry as 0 up to rounding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    SVI_SmartAngle angle;
    angle.Set(c.degrees);
    ExpectVec4(angle.direction, c.angleX, c.angleY);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(angle.rotationT.m[r][k], angle.rotation.m[k][r]);

    MediaDirection dir;
    dir.Set(c.degrees);
    ExpectVec4(dir.direction, c.dirX, c.dirY);
    ExpectVec4(dir.normal, c.normalX, c.normalY);
  }

  SVI_SmartAngle wide;
  wide.Set(450);  // not reduced
  EXPECT_FLOAT_EQ(wide.radians, 450.0f * 3.1415927f / 180.0f);
}

TEST(ParamsGeometric, CopiesRecomputeFromTheValue) {
  MediaDirection stale;
  stale.value = 90;  // stored raw: the derived fields still describe 0 degrees
  MediaDirection copy(stale);
  ExpectVec4(copy.direction, 0, 1);
  EXPECT_EQ(copy.ControlCount(), 2u);
  copy.Set(180);
  ExpectVec4(copy.direction, -1, 0);
  ExpectVec4(stale.direction, 1, 0);

  SVI_SmartAngle angle;
  angle.value = 90;
  SVI_SmartAngle angleCopy(angle);
  ExpectVec4(angleCopy.direction, 0, -1);
}

TEST(ParamsGeometric, RandomDirectionStaysInsideTheSector) {
  MediaSector sector;
  sector.Set(90);
  svi_srand(7);
  for (int i = 0; i < 4; ++i) {
    const D3DXVECTOR3 v = sector.RandomDirection();  // spread 0: always (cos d, -sin d, 0)
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, -1.0f, 1e-6f);
    EXPECT_EQ(v.z, 0.0f);
  }
  sector.spread.Set(10);
  for (int i = 0; i < 50; ++i) {
    const D3DXVECTOR3 v = sector.RandomDirection();
    const float degrees = std::atan2(-v.y, v.x) * 180.0f / 3.1415927f;
    EXPECT_GE(degrees, 80.0f - 1e-3f);
    EXPECT_LE(degrees, 100.0f + 1e-3f);
    EXPECT_NEAR(v.x * v.x + v.y * v.y, 1.0f, 1e-5f);
  }
}

TEST(ParamsGeometric, CentredRectCorners) {
  struct Case {
    float w, h;
    float left, right, top, bottom;
  };
  const Case cases[] = {{4, 2, 8, 12, 19, 21}, {-4, 2, 12, 8, 19, 21}};  // negative width swaps sides
  for (const Case& c : cases) {
    MediaQuad quad;
    Counter quadCalls(quad), c0(quad.corners[0]), c1(quad.corners[1]), c2(quad.corners[2]), c3(quad.corners[3]);
    quad.SetCentredRect(D3DXVECTOR3(10, 20, 3), c.w, c.h);
    EXPECT_EQ(quad.corners[0].value, D3DXVECTOR3(c.left, c.top, 3));
    EXPECT_EQ(quad.corners[1].value, D3DXVECTOR3(c.left, c.bottom, 3));
    EXPECT_EQ(quad.corners[2].value, D3DXVECTOR3(c.right, c.top, 3));
    EXPECT_EQ(quad.corners[3].value, D3DXVECTOR3(c.right, c.bottom, 3));
    EXPECT_EQ(quadCalls.calls + c0.calls + c1.calls + c2.calls + c3.calls, 0);
    MediaQuad copy(quad);
    EXPECT_EQ(copy.corners[3].value, quad.corners[3].value);
    EXPECT_EQ(copy.ControlCount(), 0u);
  }
}

TEST(ParamsGeometric, StoredQuadRectangleAndSpiral) {
  ArchiveWriter w;
  for (int i = 0; i < 12; ++i) w.Float(static_cast<float>(i));
  w.I32(-5).I32(5).U32(1).U32(2).U32(3).U32(4);
  w.U32(0xFFFF).U32(90).U32(45).U32(7).I32(-2).U32(200);
  MemoryArchive in(w);

  MediaQuad quad;
  ReadMediaQuad(in.ar(), quad);
  EXPECT_EQ(quad.corners[0].value, D3DXVECTOR3(0, 1, 2));
  EXPECT_EQ(quad.corners[3].value, D3DXVECTOR3(9, 10, 11));

  MediaRectangle rect;
  Counter rectCalls(rect.xMin);
  ReadMediaRectangle(in.ar(), rect);
  EXPECT_EQ(rect.xMin.value, -5);
  EXPECT_EQ(rect.xMax.value, 5);
  EXPECT_EQ(rect.yMax.value, 2);
  EXPECT_EQ(rect.extra2.value, 4);
  EXPECT_EQ(rectCalls.calls, 0);

  VGeomSpiralParams spiral;
  Counter angleCalls(spiral.angle);
  Counter turnCalls(spiral.turn);
  Counter countCalls(spiral.count);
  Counter modeCalls(spiral.mode);
  Counter growthCalls(spiral.growth);
  spiral.Read(in.ar());
  ExpectVec4(spiral.angle.direction, 0, -1);
  EXPECT_EQ(spiral.turn.value, 45u);
  EXPECT_EQ(spiral.count.value, 7u);
  EXPECT_EQ(spiral.mode.value, -2);
  EXPECT_FLOAT_EQ(spiral.growth.scaled, 200 * 6.2831855e-6f);
  EXPECT_EQ(angleCalls.calls, 1);
  EXPECT_EQ(turnCalls.calls, 0);  // 45 was already held
  EXPECT_EQ(countCalls.calls + modeCalls.calls, 0);
  EXPECT_EQ(growthCalls.calls, 1);
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ParamsGeometric, SpiralDefaults) {
  VGeomSpiralParams spiral;
  EXPECT_EQ(spiral.count.value, 3u);
  EXPECT_FLOAT_EQ(spiral.turn.scaled, 45 * 0.017453292f);
  EXPECT_FLOAT_EQ(spiral.growth.scaled, 6.2831855e-4f);
}

TEST(ParamsGeometric, ControlPointListReplacesThePoints) {
  struct Point : MediaParamT<D3DXVECTOR3> {};
  struct Case {
    std::int32_t count;
    int floats;  // floats actually stored
    std::size_t points;
  };
  // Counts beyond the data end it: nothing is read.
  const Case cases[] = {{0, 0, 0}, {2, 6, 2}, {-1, 3, 0}, {5, 4, 0}};
  for (const Case& c : cases) {
    ArchiveWriter w;
    w.I32(c.count);
    for (int i = 0; i < c.floats; ++i) w.Float(static_cast<float>(i + 1));
    MemoryArchive in(w);
    std::vector<DS_SafePtr<Point>> points(3);  // emptied first
    ReadControlPoints(in.ar(), points);
    ASSERT_EQ(points.size(), c.points) << c.count;
    if (!points.empty()) {
      EXPECT_EQ(points[0]->value, D3DXVECTOR3(1, 2, 3));
      EXPECT_EQ(points[0].use_count(), 1);
      EXPECT_EQ(points[0]->ControlCount(), 1u);
    }
  }
}

}  // namespace
