// Single-quad systems: the static object's stored block, its corner quad, turn and presence colour; the object
// travelling on a path, its per-frame walk, orientation modes and size; the shared point list's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/paths.h"
#include "object_model/archive/registry.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/runtime.h"
#include "particles/classic/single_particle.h"
#include "tests/particles_classic/engine_blocks.h"
#include "tests/particles_classic/read_system.h"
#include "tests/player/render_fixture.h"
#include "tests/support/archive_writer.h"

namespace {

using classic_test::EngineBlock;
using classic_test::LineOf;
using classic_test::ReadClassic;
using classic_test::WriteSystemBlock;

// Corners 1 to 4 of a 40 x 20 rectangle from (10, 10): 1 = left top, 2 = left bottom, 3 = right top,
// 4 = right bottom.
constexpr float kCorners[12] = {10, 10, 0, 10, 30, 0, 50, 10, 0, 50, 30, 0};

ArchiveWriter StaticObjectBlock(std::uint32_t rotation, std::int32_t reverse, const EngineBlock& engine = {}) {
  ArchiveWriter w;
  w.Class(u"SVI_StaticObject", 1).U32(rotation).I32(reverse);
  w.Class(u"SVI_SingleParticle", 1);
  for (float f : kCorners) w.Float(f);
  WriteSystemBlock(w, engine);
  return w;
}

ArchiveWriter ObjectPathBlock(std::uint32_t travel, std::int32_t mode, const std::vector<D3DXVECTOR3>& points) {
  ArchiveWriter w;
  w.Class(u"SVI_SigleObjectPath", 1).U32(travel).I32(mode);
  w.Class(u"SVI_ParticlePathCtrl", 1).I32(static_cast<std::int32_t>(points.size()));
  for (const D3DXVECTOR3& p : points) w.Float(p.x).Float(p.y).Float(p.z);
  WriteSystemBlock(w, EngineBlock{});
  return w;
}

TEST(StaticObjectBlock, ReadsItsLevels) {
  const ArchiveWriter stored = StaticObjectBlock(25, 1);
  std::unique_ptr<SVI_StaticObject> object = ReadClassic<SVI_StaticObject>(stored);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->rotationSpeed.value, 25u);
  EXPECT_FLOAT_EQ(object->rotationSpeed.scaled, 10.0f);
  EXPECT_EQ(object->reverse.value, 1);
  EXPECT_EQ(object->corners.corners[0].value, D3DXVECTOR3(10, 10, 0));
  EXPECT_EQ(object->corners.corners[1].value, D3DXVECTOR3(10, 30, 0));
  EXPECT_EQ(object->corners.corners[3].value, D3DXVECTOR3(50, 30, 0));
}

TEST(ObjectPathBlock, ReadsItsPoints) {
  const ArchiveWriter stored = ObjectPathBlock(10, 2, {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}});
  std::unique_ptr<SVI_SigleObjectPath> object = ReadClassic<SVI_SigleObjectPath>(stored);
  ASSERT_NE(object, nullptr);
  EXPECT_FLOAT_EQ(object->travelSpeed.scaled, 1.0f);
  EXPECT_EQ(object->orientation.value, 2);
  ASSERT_EQ(object->path.points.size(), 3u);
  EXPECT_EQ(object->path.points[1]->value, D3DXVECTOR3(100, 0, 0));
  EXPECT_EQ(object->path.points[2]->value, D3DXVECTOR3(100, 50, 0));
}

TEST(SmartPointList, ClearsTheListAndBoundsTheCountByTheArchive) {
  ArchiveWriter w;
  w.I32(1'000'000'000).Float(1).Float(2).Float(3);
  MemoryArchive in(w);
  std::vector<DS_SafePtr<DX_SmartPnt>> points;
  points.emplace_back(new DX_SmartPnt(D3DXVECTOR3(9, 9, 9)));
  ReadSmartPntList(in.ar(), points);
  EXPECT_LE(points.size(), 1u);
}

// A system of class S on a runtime object with one layer holding one quad, and a 64 x 32 image record.
template <class S>
class OneQuad : public render_test::RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    system_ = new S();
    mech_ = std::make_unique<SVI_ParticleSystemMech>(system_);
    system_->mech = mech_.get();
    ImageTexture record;
    record.imageWidth = 64;
    record.imageHeight = 32;
    record.uScale = record.vScale = 1.0f;
    system_->engine.textures.push_back(record);
    system_->engine.colors.colours.value = {0x0000FF};  // red
    mech_->ResizeLayers(1);
    mech_->SetLayerQuads(0, 1, system_->engine.FirstTexture(), system_->engine);
  }
  void TearDown() override {
    mech_.reset();
    RenderDeviceTest::TearDown();
  }

  std::vector<QuadMeshLayer::Vertex> Vertices() {
    std::vector<QuadMeshLayer::Vertex> out;
    if (QuadMeshLayer::Vertex* v = mech_->LockLayer(0)) {
      out.assign(v, v + 4);
      mech_->UnlockLayer(0);
    }
    return out;
  }
  D3DXVECTOR3 World(const D3DXVECTOR3& p) const {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &mech_->layers[0].world);
    return out;
  }

  S* system_ = nullptr;
  std::unique_ptr<SVI_ParticleSystemMech> mech_;
};

class StaticObject : public OneQuad<SVI_StaticObject> {
 protected:
  void SetUp() override {
    OneQuad::SetUp();
    if (HasFatalFailure()) return;
    for (int i = 0; i < 4; ++i)
      system_->corners.corners[i].value = D3DXVECTOR3(kCorners[3 * i], kCorners[3 * i + 1], kCorners[3 * i + 2]);
    system_->RefreshQuad();
  }
};

TEST_F(StaticObject, QuadRunsThroughCornersTwoOneFourThree) {
  const auto v = Vertices();
  ASSERT_EQ(v.size(), 4u);
  const float expected[4][2] = {{10, 30}, {10, 10}, {50, 30}, {50, 10}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_EQ(v[i].y, expected[i][1]) << i;
  }
}

TEST_F(StaticObject, TurnsAboutTheMidpointOfCornersOneAndFourWithTheClockCap) {
  system_->rotationSpeed.Set(100, nullptr);  // 40 degrees a second
  system_->Advance(0.0f);
  system_->Advance(0.1f);
  EXPECT_NEAR(system_->angle, 4.0f, 1e-4f);
  // A stall of 1 s turns by 0.2 s worth.
  system_->Advance(1.1f);
  EXPECT_NEAR(system_->angle, 12.0f, 1e-4f);
  const D3DXVECTOR3 centre = World(D3DXVECTOR3(30, 20, 0));
  EXPECT_NEAR(centre.x, 30.0f, 1e-4f);
  EXPECT_NEAR(centre.y, 20.0f, 1e-4f);
  const D3DXVECTOR3 corner = World(D3DXVECTOR3(50, 20, 0));
  EXPECT_NEAR(corner.x, 30.0f + 20.0f * std::cos(12.0f * 3.1415927f / 180.0f), 1e-3f);

  // Reverse turns the other way at the same rate; a speed of 0 snaps back upright.
  system_->reverse.value = 1;
  system_->Advance(1.2f);
  EXPECT_NEAR(system_->angle, 8.0f, 1e-4f);
  system_->rotationSpeed.Set(0, nullptr);
  system_->Advance(1.3f);
  EXPECT_EQ(system_->angle, 0.0f);
  EXPECT_NEAR(World(D3DXVECTOR3(50, 10, 0)).x, 50.0f, 1e-4f);
}

TEST_F(StaticObject, ColourIsTheFirstColourFadedByThePresence) {
  system_->engine.colors.alpha.Set(20, nullptr);  // alpha byte 204
  LineOf(*system_).presence = 0.5f;
  system_->Advance(0.0f);
  const auto v = Vertices();
  ASSERT_EQ(v.size(), 4u);
  for (const auto& vertex : v) {
    EXPECT_EQ(vertex.color & 0x00FFFFFFu, 0x00FF0000u);  // red as a vertex colour
    EXPECT_NEAR(static_cast<double>(vertex.color >> 24), 0.5 * system_->engine.colors.alpha.scaled, 1.0);
  }
}

class ObjectPath : public OneQuad<SVI_SigleObjectPath> {
 protected:
  void Walk(const std::vector<D3DXVECTOR3>& points, unsigned travel, int mode) {
    system_->path.points.clear();
    for (const D3DXVECTOR3& p : points) system_->path.points.emplace_back(new DX_SmartPnt(p));
    system_->path.Rebuild();
    system_->ResetWalker();
    system_->travelSpeed.Set(travel, nullptr);
    system_->orientation.value = mode;
  }
  D3DXVECTOR3 Centre() {
    const auto v = Vertices();
    return v.size() == 4 ? D3DXVECTOR3((v[0].x + v[3].x) / 2, (v[0].y + v[3].y) / 2, 0) : D3DXVECTOR3(-1, -1, -1);
  }
};

TEST_F(ObjectPath, TravelsOneUnitPerFrameWhateverTheFrameTimeAndComesBack) {
  Walk({{0, 0, 0}, {3, 0, 0}}, 10, 0);
  const float times[] = {0.0f, 0.5f, 0.51f, 3.0f, 3.1f};
  const float expected[] = {1, 2, 3, 2, 1};
  for (int i = 0; i < 5; ++i) {
    system_->Advance(times[i]);
    EXPECT_NEAR(Centre().x, expected[i], 1e-4f) << i;
  }
}

TEST_F(ObjectPath, SizesTheQuadByTheEngineSizeAsAPercentageOfTheImage) {
  system_->engine.size.value = 50;
  Walk({{100, 100, 0}, {200, 100, 0}}, 10, 0);
  system_->Advance(0.0f);
  const auto v = Vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_FLOAT_EQ(v[2].x - v[0].x, 32.0f);
  EXPECT_FLOAT_EQ(v[0].y - v[1].y, 16.0f);
  EXPECT_NEAR(Centre().x, 101.0f, 1e-4f);
}

TEST_F(ObjectPath, OrientationModesTurnOrMirrorByTheDirectionOfTravel) {
  system_->engine.size.value = 100;
  struct Case {
    int mode;
    D3DXVECTOR3 from, to;
    float rightX, upY;  // vertex 2 - vertex 0 along x, vertex 0 - vertex 1 along y
  } cases[] = {
      {2, {0, 0, 0}, {100, 0, 0}, 64, 32},   // right: as is
      {2, {100, 0, 0}, {0, 0, 0}, -64, 32},  // left: mirrored left-right
      {3, {0, 0, 0}, {0, 100, 0}, 64, -32},  // down the canvas: mirrored top-bottom
      {3, {0, 100, 0}, {0, 0, 0}, 64, 32},
      {1, {0, 0, 0}, {0, 100, 0}, 0, 0},     // along the travel: the width runs down
  };
  for (const Case& c : cases) {
    Walk({c.from, c.to}, 10, c.mode);
    system_->Advance(0.0f);
    const auto v = Vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[2].x - v[0].x, c.rightX, 1e-3f) << c.mode;
    EXPECT_NEAR(v[0].y - v[1].y, c.upY, 1e-3f) << c.mode;
  }
  EXPECT_NEAR(Vertices()[2].y - Vertices()[0].y, 64.0f, 1e-3f);
}

TEST_F(ObjectPath, PathsWithoutALengthKeepTheObjectAtTheFirstPoint) {
  for (const std::vector<D3DXVECTOR3>& points :
       {std::vector<D3DXVECTOR3>{{40, 50, 0}}, std::vector<D3DXVECTOR3>{{40, 50, 0}, {40, 50, 0}}}) {
    Walk(points, 10, 0);
    for (float t : {0.0f, 0.1f, 0.2f}) system_->Advance(t);
    const D3DXVECTOR3 c = Centre();
    EXPECT_FLOAT_EQ(c.x, 40.0f);
    EXPECT_FLOAT_EQ(c.y, 50.0f);
  }
}

TEST_F(ObjectPath, AlphaIsTheTransparencyByteAloneAndTheResetRewinds) {
  system_->engine.colors.alpha.Set(20, nullptr);  // alpha byte 204
  LineOf(*system_).presence = 0.0f;
  Walk({{0, 0, 0}, {100, 0, 0}}, 100, 0);
  system_->Advance(0.0f);
  system_->Advance(0.1f);
  EXPECT_NEAR(Centre().x, 20.0f, 1e-4f);
  EXPECT_NEAR(static_cast<double>(Vertices()[0].color >> 24), system_->engine.colors.alpha.scaled, 1.0);
  system_->Reset();
  system_->Advance(0.2f);
  EXPECT_NEAR(Centre().x, 10.0f, 1e-4f);
}

}  // namespace
