// The curve leaf of the particle trees: its stored block across versions, its profiles, the cross-sections and
// triangles of a curve's stripe with its clipping, the vertex limit of its record and a leaf without curve
// physics. Pixels on screen are checked by the particle core's frame tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/value_graphs.h"
#include "particles/graph/curve_leaf.h"
#include "player/document/family.h"
#include "player/render/device_utils.h"
#include "tests/particles/particle_fixture.h"
#include "tests/particles_graph/graph_blocks.h"
#include "tests/support/headless_device.h"

namespace {

using graph_blocks::ConstGraph;
using graph_blocks::Graphed;

// The curves level: no spin; length factor 1, width `width`, opaque, visible from 0 to 1.
ArchiveWriter& CurvesLevel(ArchiveWriter& w, std::uint32_t width) {
  w.Class(u"SVI_PtclSysPhys_Curves", 2).I32(1).I32(0).U32(0).U32(0).I32(0).U32(0).U32(0);
  Graphed(Graphed(Graphed(Graphed(Graphed(w, 1), width), 1), 0), 1);
  return w.Class(u"SVI_PtclSysPhys_PntStripes", 1).Class(u"SVI_PtclSys_Physics", 3).WString(u"").U32(0);
}

ArchiveWriter FractalPhysics(std::uint32_t width) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysPhys_FractalCurv", 2).U32(3).U32(50).U32(10);
  CurvesLevel(w, width);
  return w;
}

ArchiveWriter RandomPhysics(std::uint32_t width) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysPhys_RandomCurv", 1).U32(8).U32(25).U32(30);
  CurvesLevel(w, width);
  return w;
}

// A "SVI_PSTree_Curve" block of `version`: kind 2 (from version 2), the physics, lengths 30, 20, 10, six
// constant profiles, stripe width 55, normalise 0, inner glow quality 10 in 0x3020F0 at 40 %, the leaf block.
ArchiveWriter CurveBlock(std::int32_t version, const ArchiveWriter& physics) {
  ArchiveWriter w;
  w.Class(u"SVI_PSTree_Curve", version);
  if (version >= 2) w.I32(2);
  w.Raw(physics.Bytes()).U32(30).U32(20).U32(10);
  for (int i = 0; i < 6; ++i) ConstGraph(w);
  if (version >= 2) w.U32(55);
  if (version >= 3) w.I32(0);
  if (version >= 4) w.U32(10).U32(0x3020F0).U32(40);
  particle_fixture::WriteLeaf(w, particle_fixture::LeafBlock{}, particle_fixture::PointGeometry());
  return w;
}

std::unique_ptr<SVI_PSTree_Curve> ReadCurve(const ArchiveWriter& w, std::size_t* remaining) {
  RegisterSceneFamilies();
  MemoryArchive in(w);
  std::unique_ptr<SVI_IOF_Item> item = ReadPolymorphic<SVI_IOF_Item>(in.ar());
  *remaining = in.Remaining();
  auto* curve = dynamic_cast<SVI_PSTree_Curve*>(item.get());
  if (curve != nullptr) item.release();
  return std::unique_ptr<SVI_PSTree_Curve>(curve);
}

void InstallLine(SVI_CustomGraph& graph, std::vector<SVI_VGraph_Line::Point> points) {
  std::unique_ptr<SVI_VGraph> made = CreateGraphByName("SVI_VGraph_Line");
  static_cast<SVI_VGraph_Line&>(*made).SetPoints(points);
  graph.Set(DS_SafePtr<SVI_VGraph>(made.release()), nullptr);
}

// A curve particle at (200, 100) in colour (255, 128, 0) whose points stand at `points`, visible from `start`
// to `end`.
StripeEntry Curve(const std::vector<D3DXVECTOR3>& points, float start = 0.0f, float end = 1.0f) {
  StripeEntry e;
  e.head = ParticleCell(new ParticleRecord(D3DXVECTOR3(200.0f, 100.0f, 0.0f)));
  e.head->colour() = D3DXVECTOR3(255.0f, 128.0f, 0.0f);
  const float shape[4] = {1.0f, 1.0f, start, end};  // width factor, length factor, start, end
  std::copy(shape, shape + 4, e.head->secondTexTransform);
  e.stripe = StripeCell(new SVI_PtclSysPhys_Points());
  for (const D3DXVECTOR3& p : points) e.stripe->particles.emplace_back(new ParticleRecord(p));
  return e;
}

struct Written {
  std::vector<CurveVertex> vertices;
  std::vector<std::uint16_t> indices;
  std::uint32_t vertexBase = 0, triangles = 0;
};

// Writes the curve from vertex base `base` into arrays sized by the upper bounds.
Written Write(SVI_PSTree_Curve& node, const StripeEntry& curve, std::uint32_t base = 0) {
  const std::size_t n = curve.stripe->particles.size();
  Written out;
  out.vertices.resize(4 * n);
  out.indices.resize(15 * n);
  out.vertexBase = base;
  CurveVertex* v = out.vertices.data();
  std::uint16_t* i = out.indices.data();
  node.WriteCurveMesh(v, i, curve, out.vertexBase, out.triangles);
  out.vertices.resize(static_cast<std::size_t>(v - out.vertices.data()));
  out.indices.resize(static_cast<std::size_t>(i - out.indices.data()));
  return out;
}

// A node whose curves are 100 units long and 40 wide.
std::unique_ptr<SVI_PSTree_Curve> Node() {
  auto node = std::make_unique<SVI_PSTree_Curve>();
  node->bodyLength.value = 100;
  return node;
}

const std::vector<D3DXVECTOR3> kStraight = {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}};

}  // namespace

TEST(CurveLeafBlocks, VersionsKindsAndStripeWidth) {
  struct Case {
    std::int32_t version;
    bool fractal;
    int kind;
    unsigned stripe;
    int normalise, quality;
    COLORREF glowColour;
  };
  const Case cases[] = {
      {1, true, 1, 37, 1, 0, 0},  // version 1: kind from the physics' class, stripe width from its width value
      {1, false, 2, 37, 1, 0, 0},
      {2, false, 2, 55, 1, 0, 0},
      {3, false, 2, 55, 0, 0, 0},  // below version 4 the inner glow stays off and black
      {4, false, 2, 55, 0, 10, 0x3020F0},
  };
  for (const Case& c : cases) {
    std::size_t remaining = 1;
    auto node = ReadCurve(CurveBlock(c.version, c.fractal ? FractalPhysics(37) : RandomPhysics(37)), &remaining);
    ASSERT_NE(node, nullptr) << c.version;
    EXPECT_EQ(remaining, 0u) << c.version;
    SVI_PtclSysPhys_Curves* curves = node->Curves();
    ASSERT_NE(curves, nullptr) << c.version;
    EXPECT_EQ(dynamic_cast<SVI_PtclSysPhys_FractalCurv*>(curves) != nullptr, c.fractal);
    EXPECT_EQ(node->physicsKind.kind.value, c.kind) << c.version;
    EXPECT_EQ(node->physicsKind.Current().get(), curves);
    EXPECT_EQ(node->stripeWidth.value, c.stripe) << c.version;
    // The old blocks moved the width into the stripe: the physics' own width becomes 1.
    EXPECT_EQ(curves->shape0.pair.value.value, c.version == 1 ? 1u : 37u) << c.version;
    EXPECT_EQ(node->normalise.value, c.normalise) << c.version;
    EXPECT_EQ(node->innerGlow.quality.value, c.quality) << c.version;
    EXPECT_EQ(node->innerGlowColour.colour.value, c.glowColour) << c.version;
    EXPECT_EQ(node->bodyLength.value, 30u);
    EXPECT_EQ(node->headLength.value, 10u);
  }
  std::size_t remaining = 1;
  auto node = ReadCurve(CurveBlock(4, RandomPhysics(1)), &remaining);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->innerGlowColour.alpha.scaled, 153);  // 40 % transparent
  EXPECT_EQ(node->size.value, 16u);                     // the leaf block follows
}

TEST(CurveLeafBlocks, PhysicsWithoutReaderNeitherUpdatesNorDraws) {
  ArchiveWriter unknown;
  unknown.Class(u"SVI_PtclSysPhys_NoSuchCurve", 1);
  std::size_t remaining = 1;
  auto node = ReadCurve(CurveBlock(4, unknown), &remaining);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(node->Curves(), nullptr);
  ParticleCells parents{ParticleCell(new ParticleRecord())};
  node->Seed(parents);
  EXPECT_EQ(node->Update(0.1f, parents), 0);
  SVI_PtclSys_Mesh mesh(new SVI_PSTree_Root());
  std::size_t index = 0;
  node->BuildDrawRecords(mesh, index);
  node->Render(mesh, index, nullptr, nullptr, nullptr);
  EXPECT_EQ(index, 0u);  // no record taken
}

TEST(CurveLeaf, ProfilesAlongHeadBodyAndTail) {
  ProfileTriple profiles;
  InstallLine(profiles.head, {{0.0f, 0.0f}, {1.0f, 1.0f}});
  InstallLine(profiles.tail, {{0.0f, 1.0f}, {1.0f, 0.0f}});
  struct Case {
    float factor, t, expected;
  };
  const Case cases[] = {
      {1.0f, 0.1f, 0.3f},   // x 3 in the head: 3 / 10
      {1.0f, 0.5f, 1.0f},   // the body's constant graph
      {1.0f, 0.9f, 0.3f},   // x 27: 7 into the tail
      {0.5f, 0.5f, 0.5625f},  // L 15, m -5: head(7.5 / 10) x tail((7.5 - 10 + 5) / 10)
  };
  for (const Case& c : cases)
    EXPECT_NEAR(profiles.Evaluate(10.0f, 10.0f, 10.0f, c.factor, c.t), c.expected, 1e-5f) << c.factor << " " << c.t;
}

TEST(CurveLeaf, StraightCurveIsABandOfConstantWidth) {
  auto node = Node();
  const Written w = Write(*node, Curve(kStraight));
  ASSERT_EQ(w.vertices.size(), 12u);
  EXPECT_EQ(w.vertexBase, 12u);
  EXPECT_EQ(w.triangles, 10u);
  for (int r = 0; r < 3; ++r) {
    const CurveVertex* q = &w.vertices[4 * r];
    const float x = 150.0f + 50.0f * static_cast<float>(r);  // centred on the particle: pivot 50 %
    EXPECT_FLOAT_EQ(q[1].x, x);
    EXPECT_FLOAT_EQ(q[1].y, 100.0f);
    EXPECT_FLOAT_EQ(q[0].y, 120.0f);  // the join side, half the stripe width away
    EXPECT_FLOAT_EQ(q[2].y, 80.0f);
    EXPECT_FLOAT_EQ(q[3].y, 80.0f);
    EXPECT_FLOAT_EQ(q[0].u, 0.0f);
    EXPECT_FLOAT_EQ(q[1].u, 0.5f);
    EXPECT_FLOAT_EQ(q[2].u, 1.0f);
    EXPECT_FLOAT_EQ(q[1].v, 1.25f * static_cast<float>(r));  // 50 units a record over tiles of 40
    EXPECT_EQ(q[1].color, (static_cast<D3DCOLOR>(node->colours.alpha.scaled) << 24) | 0xFF8000u);
  }
  // The next curve's indices continue from the base.
  const Written next = Write(*node, Curve(kStraight), 12);
  EXPECT_EQ(next.indices.front(), 12u);
  EXPECT_EQ(next.vertexBase, 24u);
}

TEST(CurveLeaf, TurningPointSwapsItsSideAndTheSegmentIndices) {
  auto node = Node();
  const StripeEntry curve = Curve({{0, 0, 0}, {1.0f / 3, 0.1f, 0}, {2.0f / 3, 0, 0}, {1, 0, 0}});
  std::vector<CurvePointRecord> records;
  node->BuildCurvePoints(curve.stripe->particles, records);
  ASSERT_EQ(records.size(), 4u);
  const int sides[4] = {1, 0, 1, 1};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(records[j].side, sides[j]) << j;
  const Written w = Write(*node, curve);
  ASSERT_EQ(w.indices.size(), 45u);
  // Segments 0 and 1 change side (d = 1), segment 2 does not.
  const std::vector<std::uint16_t> swapped = {0, 6, 5, 0, 1, 5, 1, 5, 4, 1, 3, 4, 6, 5, 7};
  const std::vector<std::uint16_t> plain = {8, 12, 13, 8, 9, 13, 9, 13, 14, 9, 11, 14, 14, 13, 15};
  EXPECT_EQ(std::vector<std::uint16_t>(w.indices.begin(), w.indices.begin() + 15), swapped);
  EXPECT_EQ(std::vector<std::uint16_t>(w.indices.begin() + 30, w.indices.end()), plain);
  // The turned record's u values swap sides.
  EXPECT_FLOAT_EQ(w.vertices[4].u, 1.0f);
  EXPECT_FLOAT_EQ(w.vertices[6].u, 0.0f);
  EXPECT_FLOAT_EQ(w.vertices[7].u, 0.0f);
}

TEST(CurveLeaf, VisiblePartClipsTheRecords) {
  struct Case {
    float start, end;
    std::size_t records;
    float firstX, lastX;  // centre x of the first and last record written
  };
  const Case cases[] = {
      {0.0f, 1.0f, 3, 150.0f, 250.0f},
      {0.25f, 0.75f, 2, 175.0f, 225.0f},  // both ends moved onto the visible part
      {0.5f, 0.5f, 1, 200.0f, 200.0f},    // start = end: one record, no triangle
      {0.25f, 0.1f, 1, 175.0f, 175.0f},   // an end below the first record keeps that record, nothing before it
      {1.5f, 2.0f, 0, 0.0f, 0.0f},        // start past the end of the curve: nothing
  };
  for (const Case& c : cases) {
    auto node = Node();
    const Written w = Write(*node, Curve(kStraight, c.start, c.end));
    ASSERT_EQ(w.vertices.size(), 4 * c.records) << c.start << " " << c.end;
    EXPECT_EQ(w.triangles, c.records > 0 ? 5 * (c.records - 1) : 0u);
    EXPECT_EQ(w.indices.size(), 3 * w.triangles);
    if (c.records == 0) continue;
    EXPECT_FLOAT_EQ(w.vertices[1].x, c.firstX) << c.start << " " << c.end;
    EXPECT_FLOAT_EQ(w.vertices[4 * c.records - 3].x, c.lastX) << c.start << " " << c.end;
  }
}

TEST(CurveLeaf, AbsoluteParametersAndPointsInOnePlace) {
  // With normalise 0 the visible part is measured in units of the unit-space curve.
  auto node = Node();
  node->normalise.value = 0;
  Written w = Write(*node, Curve({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, 0.0f, 3.0f));
  ASSERT_EQ(w.vertices.size(), 12u);
  EXPECT_FLOAT_EQ(w.vertices[9].x, 200.0f + 250.0f);  // the end at x 3 of the curve, pivot 0.5, 100 units a unit
  // Two points in one place give no direction, not a broken vertex.
  w = Write(*node, Curve({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}));
  ASSERT_FALSE(w.vertices.empty());
  for (const CurveVertex& v : w.vertices) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.v));
}

TEST(CurveLeaf, RestartRemakesTransformsAndShapes) {
  auto node = Node();
  ParticleCells parents{ParticleCell(new ParticleRecord())};
  node->Seed(parents);
  SVI_PtclSysPhys_Curves& curves = *node->Curves();
  ASSERT_EQ(curves.stripes.size(), 1u);
  // Held, so that a new stripe cannot take the old one's address.
  const StripeCell held = curves.stripes[0].stripe;
  const SVI_PtclSysPhys_Points* before = held.get();
  const std::size_t seeded = curves.stripes[0].head->transforms.size();  // the curve's, colour
  node->Restart();
  EXPECT_NE(curves.stripes[0].stripe.get(), before);
  EXPECT_EQ(curves.stripes[0].head->transforms.size(), seeded - 1);
  node->ClearAll();
  EXPECT_TRUE(curves.stripes.empty());
}

class CurveLeafRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = CreateHeadlessDevice(64, 64);
    ASSERT_NE(device_, nullptr) << "no headless device";
    SetPlayerDevice(device_);
  }
  void TearDown() override {
    if (device_ == nullptr) return;
    SetPlayerDevice(nullptr);
    device_->Release();
  }
  IDirect3DDevice9* device_ = nullptr;
};

TEST_F(CurveLeafRecord, CurvesStopAtTheVertexLimitAndNeverWrap) {
  auto node = Node();
  auto* line = new SVI_PtclSysPhys_LineCurv();
  line->count.value = 1024;  // 1,025 points: 4,100 vertices a curve
  node->physics = DS_SafePtr<SVI_PtclSys_Physics>(line);
  node->physicsKind.Select(3, node->physics);
  ParticleCells parents;
  for (int i = 0; i < 17; ++i) parents.emplace_back(new ParticleRecord());
  node->Seed(parents);
  ASSERT_EQ(line->stripes.size(), 17u);
  EXPECT_EQ(node->Update(0.0f, parents), 1);
  SVI_PtclSys_Mesh mesh(new SVI_PSTree_Root());
  mesh.records.resize(1);
  std::size_t index = 0;
  node->BuildDrawRecords(mesh, index);
  EXPECT_EQ(index, 1u);
  const DrawBatchRecord& record = mesh.records[0];
  // Fifteen curves fit under 65,536 vertices; the sixteenth would not.
  EXPECT_EQ(record.vertices.vertexCount, 15 * 4100);
  EXPECT_EQ(record.primitiveCount(), 15u * 5u * 1024u);
  void* data = nullptr;
  ASSERT_EQ(record.indices.buffer->Lock(0, 0, &data, 0), D3D_OK);
  const auto* indices = static_cast<const std::uint16_t*>(data);
  std::uint16_t highest = 0;
  for (std::uint32_t i = 0; i < 3 * record.primitiveCount(); ++i) highest = std::max(highest, indices[i]);
  record.indices.buffer->Unlock();
  EXPECT_EQ(highest, 15 * 4100 - 1);
}
