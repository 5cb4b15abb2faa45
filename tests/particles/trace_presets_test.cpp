// The trace leaf's trails, the preset and the party balloon with their stored blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "player/document/family.h"
#include "particles/core/emitters.h"
#include "particles/core/presets.h"
#include "particles/core/trace_leaf.h"
#include "tests/particles/particle_fixture.h"

namespace {

using particle_fixture::LeafBlock;
using particle_fixture::PointGeometry;
using particle_fixture::SwarmGeometry;
using particle_fixture::WriteGeometryBase;
using particle_fixture::WriteLeaf;
using particle_fixture::WriteNode;

void Register() {
  RegisterSceneFamilies();
}

// A trace with a plain geometry and the given trail lifetime.
std::unique_ptr<SVI_PSTree_Trace> Trace(float lifetime) {
  auto trace = std::make_unique<SVI_PSTree_Trace>();
  trace->geometry = DS_SafePtr<SVI_PtclSys_Geometry>(new SVI_PtclSys_Geometry());
  trace->lifetime.value = lifetime;
  return trace;
}

std::vector<float> TrailXs(const SVI_PSTree_Trace& trace) {
  std::vector<float> xs;
  for (const auto& [parent, trail] : trace.trails)
    for (const ParticleCell& p : trail.points) xs.push_back(p->position().x);
  return xs;
}

// The root block (version 4) over one stem whose leaf holds a swarm of `count`.
ArchiveWriter& WriteRoot(ArchiveWriter& w, std::uint32_t count) {
  ArchiveWriter leaf;
  WriteLeaf(leaf, LeafBlock{}, SwarmGeometry(count));
  ArchiveWriter stem;
  stem.Class(u"SVI_PSTree_Stem", 1);
  WriteNode(stem, PointGeometry(), {&leaf});
  w.Class(u"SVI_PSTree_Root", 4).WString(u"assetpack.dll").I32(185).I32(0);
  w.Float(320.0f).Float(240.0f).Float(0.0f).I32(7).I32(1).U32(100).U32(0).U32(100);
  w.U32(1).Raw(stem.Bytes());
  return w.Class(u"DS_ABObj_Constructor", 1).WString(u"tree");
}

std::unique_ptr<DS_ABObj_Constructor> ReadObject(const ArchiveWriter& w, std::size_t* remaining) {
  Register();
  MemoryArchive in(w);
  auto object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  *remaining = in.Remaining();
  return object;
}

}  // namespace

TEST(TraceLeaf, TwoUnitsPerCallLeavesPointsFourApart) {
  auto trace = Trace(100.0f);
  ParticleCell parent(new ParticleRecord());
  for (float x : {0.0f, 0.0f, 2.0f, 4.0f, 6.0f, 8.0f, 10.0f}) {
    parent->position().x = x;
    EXPECT_EQ(trace->Update(0.0f, {parent}), 1);
  }
  const std::vector<float> expected = {0.0f, 4.0f, 8.0f, 10.0f};
  EXPECT_EQ(TrailXs(*trace), expected);
  const auto& points = trace->trails.begin()->second.points;
  EXPECT_FLOAT_EQ(points[3]->texTransform[0], 6.0f);  // the head's segment from the point at 4
  EXPECT_EQ(trace->SegmentCount(), 3u);
}

TEST(TraceLeaf, StillParentKeepsTwoPointsAndOnePointDrawsNothing) {
  auto trace = Trace(100.0f);
  ParticleCell parent(new ParticleRecord(D3DXVECTOR3(7, 8, 0)));
  trace->SpawnFromParent(parent);
  EXPECT_EQ(trace->SegmentCount(), 0u);  // a single point counts no segment
  QuadMeshLayer::Vertex vertices[4] = {};
  EXPECT_EQ(trace->WriteTrailQuads(vertices, trace->trails.begin()->second), vertices);
  for (int i = 0; i < 5; ++i) trace->Update(0.1f, {parent});
  const auto& points = trace->trails.begin()->second.points;
  ASSERT_EQ(points.size(), 2u);
  for (const ParticleCell& p : points) EXPECT_EQ(p->position(), D3DXVECTOR3(7, 8, 0));
  EXPECT_EQ(points[1]->texTransform[0], 0.0f);
  EXPECT_EQ(trace->SegmentCount(), 1u);
}

TEST(TraceLeaf, FadedTrailsOfDeadParentsLeaveAnEmptyMap) {
  auto trace = Trace(0.5f);
  ParticleCell parent(new ParticleRecord());
  trace->Update(0.1f, {parent});
  trace->Update(0.1f, {parent});
  parent->flags |= kPtclDead;
  EXPECT_EQ(trace->Update(1.0f, {}), 1);
  EXPECT_TRUE(trace->trails.empty());
  EXPECT_EQ(trace->Update(1.0f, {}), 1);
}

// A stored trail life of ages: the leaf keeps at most its cap of points over all trails, the oldest dropped
// first, so a long show holds no more than a short one.
TEST(TraceLeaf, AHugeTrailLifeKeepsTheNewestPointsUpToTheCap) {
  auto trace = Trace(1e30f);
  constexpr int kParents = 256, kSteps = 80;
  constexpr float kStep = 0.01f;
  std::vector<ParticleCell> parents;
  for (int i = 0; i < kParents; ++i) parents.emplace_back(new ParticleRecord(D3DXVECTOR3(0, 10.0f * i, 0)));
  const ParticleCells cells(parents.begin(), parents.end());
  for (int step = 1; step <= kSteps; ++step) {
    for (const ParticleCell& p : parents) p->position().x = 10.0f * step;  // a new point every step
    trace->Update(kStep, cells);
    ASSERT_LE(trace->PointCount(), SVI_PSTree_Trace::kMaxTrailPoints);
  }
  EXPECT_EQ(trace->PointCount(), SVI_PSTree_Trace::kMaxTrailPoints);
  // Every trail kept its newest points: the cap shared out, none older than that share of steps.
  constexpr std::size_t kShare = SVI_PSTree_Trace::kMaxTrailPoints / kParents;
  ASSERT_EQ(trace->trails.size(), static_cast<std::size_t>(kParents));
  for (const auto& [parent, trail] : trace->trails) {
    EXPECT_NEAR(static_cast<double>(trail.points.size()), static_cast<double>(kShare), 1.0);
    EXPECT_LE(trail.points.front()->age(), (kShare + 1) * kStep + 1e-4f);
    EXPECT_EQ(trail.points.back()->position().x, 10.0f * kSteps);
  }
}

TEST(TraceLeaf, LifetimeRules) {
  // A lifetime that is not finite and positive ends every point at its first update.
  for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    auto trace = Trace(bad);
    ParticleCell parent(new ParticleRecord());
    for (int i = 0; i < 10; ++i) {
      parent->position().x += 10.0f;
      trace->Update(0.1f, {parent});
    }
    EXPECT_TRUE(TrailXs(*trace).empty()) << bad;
  }
  // A changed lifetime reaches only points made afterwards.
  auto trace = Trace(1.0f);
  ParticleCell parent(new ParticleRecord());
  trace->Update(0.0f, {parent});
  trace->lifetime.value = 3.0f;
  parent->position().x = 20.0f;
  trace->Update(0.0f, {parent});
  const auto& points = trace->trails.begin()->second.points;
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(static_cast<PtclTr_MaxAge&>(*points[0]->transforms[0]).lifetime, 1.0f);
  EXPECT_EQ(static_cast<PtclTr_MaxAge&>(*points[1]->transforms[0]).lifetime, 3.0f);
}

TEST(TraceLeaf, QuadsAlongTheTrail) {
  auto trace = Trace(100.0f);
  trace->size.value = 4;
  ParticleCell parent(new ParticleRecord());
  parent->velocity() = D3DXVECTOR3(1, 0, 0);
  parent->direction() = D3DXVECTOR3(1, 0, 0);
  for (float x : {0.0f, 0.0f, 4.0f}) {
    parent->position().x = x;
    trace->Update(0.0f, {parent});
  }
  QuadMeshLayer::Vertex v[8] = {};
  const auto& trail = trace->trails.begin()->second;
  ASSERT_EQ(trace->WriteTrailQuads(v, trail), v + 4);
  // Vertex 0 is B + side of b, vertex 3 A - side of a; v grows by 4 / (4 x 4 x 1).
  EXPECT_FLOAT_EQ(v[0].x, 4.0f);
  EXPECT_FLOAT_EQ(v[0].y, 4.0f);
  EXPECT_FLOAT_EQ(v[3].x, 0.0f);
  EXPECT_FLOAT_EQ(v[3].y, -4.0f);
  EXPECT_FLOAT_EQ(v[0].v, 0.25f);
  EXPECT_FLOAT_EQ(v[1].v, 0.0f);
  // A size of 0 keeps v instead of dividing by zero.
  trace->size.value = 0;
  trace->WriteTrailQuads(v, trail);
  EXPECT_EQ(v[0].v, 0.0f);
}

TEST(TraceLeaf, ReadsItsBlockAndTheLeafBlock) {
  ArchiveWriter geometry = PointGeometry();
  ArchiveWriter w;
  w.Class(u"SVI_PSTree_Trace", 1).Float(1.5f);
  for (int i = 0; i < 2; ++i) w.I32(1).U32(10).U32(20).U32(80).U32(100).U32(0).U32(0).U32(1);
  WriteLeaf(w, LeafBlock{.size = 12}, geometry);
  Register();
  MemoryArchive in(w);
  auto item = ReadPolymorphic<SVI_IOF_Item>(in.ar());
  auto* trace = dynamic_cast<SVI_PSTree_Trace*>(item.get());
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(trace->lifetime.value, 1.5f);
  EXPECT_EQ(trace->widthEnvelope.p[1].value, 20u);
  EXPECT_EQ(trace->size.value, 12u);
  EXPECT_NE(trace->Geometry(), nullptr);
}

TEST(Preset, VersionsAndKind) {
  ArchiveWriter v1;
  v1.Class(u"SVI_PtclSysPreset", 1).U32(42);
  WriteRoot(v1, 3);
  std::size_t remaining = 1;
  auto object = ReadObject(v1, &remaining);
  auto* preset = dynamic_cast<SVI_PtclSysPreset*>(object.get());
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(preset->presetValue, 42u);
  EXPECT_TRUE(preset->presetFloats.empty());
  EXPECT_TRUE(preset->presetParams.empty());
  EXPECT_EQ(preset->GetKind(), 3);
  EXPECT_EQ(preset->storedValue, 7);

  ArchiveWriter v3;
  v3.Class(u"SVI_PtclSysPreset", 3).U32(1).I32(2).Float(0.5f).Float(2.5f).I32(3).U32(10).U32(20).U32(30);
  WriteRoot(v3, 3);
  object = ReadObject(v3, &remaining);
  preset = dynamic_cast<SVI_PtclSysPreset*>(object.get());
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(preset->presetFloats, (std::vector<float>{0.5f, 2.5f}));
  ASSERT_EQ(preset->presetParams.size(), 3u);
  EXPECT_EQ(preset->presetParams[2].value, 30u);
}

TEST(Preset, PlaysLikeItsPlainTree) {
  ArchiveWriter preset, plain;
  preset.Class(u"SVI_PtclSysPreset", 1).U32(0);
  WriteRoot(preset, 6);
  WriteRoot(plain, 6);
  std::size_t remaining = 0;
  auto a = ReadObject(preset, &remaining);
  auto b = ReadObject(plain, &remaining);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::unique_ptr<DS_ABObj> meshA(static_cast<SVI_PSTree_Root&>(*a).CreateRenderObject());
  std::unique_ptr<DS_ABObj> meshB(static_cast<SVI_PSTree_Root&>(*b).CreateRenderObject());
  auto& ma = static_cast<SVI_PtclSys_Mesh&>(*meshA);
  auto& mb = static_cast<SVI_PtclSys_Mesh&>(*meshB);
  // The runtime copy is a plain tree.
  EXPECT_EQ(typeid(*ma.Tree()), typeid(SVI_PSTree_Root));
  for (float t : {0.0f, 0.1f, 0.2f, 0.3f}) {
    ma.Update(t);
    mb.Update(t);
    EXPECT_EQ(ma.records.size(), mb.records.size());
    EXPECT_FLOAT_EQ(ma.Tree()->rootParticle->age(), mb.Tree()->rootParticle->age());
  }
  auto* leafA = dynamic_cast<SVI_PSTree_Leaf*>(ma.Tree()->stems.value[0]->children.value[0].get());
  auto* leafB = dynamic_cast<SVI_PSTree_Leaf*>(mb.Tree()->stems.value[0]->children.value[0].get());
  ASSERT_NE(leafA, nullptr);
  ASSERT_NE(leafB, nullptr);
  EXPECT_EQ(leafA->Geometry()->particles.size(), 6u);
  EXPECT_EQ(leafB->Geometry()->particles.size(), 6u);
}

TEST(PartyBalloon, LightMapsOpacityFromTheBlock) {
  struct Case {
    std::uint32_t first, second;
    float expected[3];
  };
  const Case cases[] = {{0, 0, {1.0f, 0.0f, 0.0f}}, {100, 50, {1.0f, 1.0f, 0.5f}}};
  for (const Case& c : cases) {
    ArchiveWriter w;
    w.Class(u"SVI_PartyBalloon", 1).U32(c.first).U32(c.second);
    WriteLeaf(w, LeafBlock{}, PointGeometry());
    Register();
    MemoryArchive in(w);
    auto item = ReadPolymorphic<SVI_IOF_Item>(in.ar());
    auto* balloon = dynamic_cast<SVI_PartyBalloon*>(item.get());
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(in.Remaining(), 0u);
    float opacity[3] = {-1, -1, -1};
    balloon->LightMapsOpacity(opacity);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(opacity[i], c.expected[i]) << c.first << " " << i;
  }
}
