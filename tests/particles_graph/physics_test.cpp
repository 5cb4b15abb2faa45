// The physics base and the point list: stored base block, origin handles, kill, update, refresh, depth.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/particles_graph/graph_fixture.h"

using namespace graph_fixture;

namespace {

struct BaseCase {
  const char* what;
  std::int32_t version;
  bool withShape;
};

TEST(PhysicsBase, StoredBlockByVersion) {
  const BaseCase cases[] = {
      {"version 1: no name, no shape", 1, false},
      {"version 2: the name only", 2, false},
      {"version 3, shape flag 0", 3, false},
      {"version 3 with a rectangle", 3, true},
  };
  for (const BaseCase& c : cases) {
    const ArchiveWriter rect = RectBlock(200, 100, 10.0f, 20.0f);
    ArchiveWriter w;
    w.Class(u"SVI_PtclSysPhys_ConstPntGroup", 1).U32(2).Class(u"SVI_PtclSysPhys_Points", 1);
    PhysicsBase(w, c.version, c.withShape ? &rect : nullptr);
    std::size_t remaining = 1;
    auto group = ReadPhysics<SVI_PtclSysPhys_ConstPntGroup>(w, &remaining);
    ASSERT_TRUE(group) << c.what;
    EXPECT_EQ(remaining, 0u) << c.what;
    EXPECT_EQ(group->countPerParent.value, 2u) << c.what;
    EXPECT_FALSE(group->originHandle) << c.what;
    ASSERT_EQ(group->Geometry() != nullptr, c.withShape) << c.what;
    if (c.withShape) {
      D3DXVECTOR3 centre;
      group->Geometry()->Centre(&centre);
      EXPECT_EQ(centre, D3DXVECTOR3(10.0f, 20.0f, 0.0f)) << c.what;
    }
  }
}

TEST(PhysicsBase, UnknownShapeClassKeepsTheGeometry) {
  RegisterSceneFamilies();
  SVI_PtclSysPhys_ConstPntGroup group;
  auto* held = new SVI_VGeom2D_Rect();
  group.SetGeometry(held);
  ArchiveWriter block;
  block.Class(u"SVI_PtclSys_Physics", 3).WString(u"").U32(1).Class(u"SVI_VGeom2D_Unknown", 1);
  MemoryArchive in(block);
  group.ReadPhysicsBase(in.ar());
  EXPECT_EQ(group.Geometry(), held);
}

TEST(PhysicsBase, OldNameReadsAsConstantGroup) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysPhys_PntCloud", 1).U32(4);
  PointsBase(w);
  auto group = ReadPhysics<SVI_PtclSysPhys_ConstPntGroup>(w);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->countPerParent.value, 4u);
}

class FakeOrigin final : public OriginUi {
 public:
  explicit FakeOrigin(bool answers) : answers_(answers) {}
  svi_string Name() const override { return u"fake"; }
  SVI_VGeom2D* Adopt(const SVI_VGeom2D*) override { return answers_ ? new SVI_VGeom2D_Rect() : nullptr; }

 private:
  bool answers_;
};

TEST(PhysicsBase, SetOwnerTakesTheHandleOnlyWhenItAdopts) {
  SVI_PtclSysPhys_ConstPntGroup group;
  auto* shape = new SVI_VGeom2D_Rect();
  group.SetGeometry(shape);

  EXPECT_FALSE(group.SetOwner(DS_SafePtr<OriginUi>()));
  EXPECT_FALSE(group.SetOwner(DS_SafePtr<OriginUi>(new FakeOrigin(false))));
  EXPECT_FALSE(group.originHandle);
  EXPECT_EQ(group.Geometry(), shape);

  DS_SafePtr<OriginUi> handle(new FakeOrigin(true));
  EXPECT_TRUE(group.SetOwner(handle));
  EXPECT_EQ(group.originHandle.get(), handle.get());
  EXPECT_NE(group.Geometry(), shape);
  EXPECT_NE(group.Geometry(), nullptr);
  EXPECT_EQ(OriginUiRegistry::Instance().Create(u"DS_PtclSys_Origin_UI_Rect"), nullptr);
}

TEST(PointList, KillAllFlagsParticlesHeldElsewhere) {
  SVI_PtclSysPhys_ConstPntGroup group;
  group.countPerParent.value = 2;
  const ParticleCells parents = Parents(1);
  ParticleCells newborn;
  group.Emit(newborn, &parents);
  const ParticleCells stripe = newborn;  // another holder of the same particles
  group.KillAll();
  EXPECT_TRUE(group.particles.empty());
  ASSERT_EQ(stripe.size(), 2u);
  for (const ParticleCell& cell : stripe) EXPECT_TRUE(cell->IsDead());
}

TEST(PointList, UpdateDropsTheDeadAndKeepsTheOrder) {
  SVI_PtclSysPhys_ConstPntGroup group;
  group.countPerParent.value = 2;
  const ParticleCells parents = Parents(3);
  ParticleCells newborn;
  group.Emit(newborn, &parents);
  const ParticleCells born = newborn;
  parents[1]->flags |= kPtclDead;  // its two children die with it

  group.Update(newborn, nullptr, 0.1f);
  EXPECT_TRUE(newborn.empty());
  ASSERT_EQ(group.particles.size(), 4u);
  const ParticleRecord* expected[] = {born[0].get(), born[1].get(), born[4].get(), born[5].get()};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(group.particles[i].get(), expected[i]) << i;

  for (const ParticleCell& parent : parents) parent->flags |= kPtclDead;
  group.Update(newborn, nullptr, 0.1f);
  EXPECT_TRUE(group.particles.empty());
  EXPECT_TRUE(newborn.empty());
}

class CountingTransform final : public SVI_PtclTransform {
 public:
  bool Apply(float dt, ParticleRecord&) override {
    steps.push_back(dt);
    return false;
  }
  void Init(ParticleRecord&) override { ++inits; }
  int inits = 0;
  std::vector<float> steps;
};

TEST(PointList, RefreshRunsInitAndAZeroStep) {
  SVI_PtclSysPhys_ConstPntGroup group;
  const ParticleCells parents = Parents(1);
  ParticleCells out(3);
  group.Emit(out, &parents);
  auto* t = AddTransform<CountingTransform>(*group.particles[0]);
  group.Refresh(out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(t->inits, 1);
  ASSERT_EQ(t->steps.size(), 1u);
  EXPECT_EQ(t->steps[0], 0.0f);
  EXPECT_FALSE(group.particles[0]->IsDead());  // results are ignored
}

TEST(PointList, DepthOrder) {
  ParticleCell parent(new ParticleRecord(D3DXVECTOR3(0.0f, 0.0f, 10.0f)));
  ParticleCell near(new ParticleRecord(D3DXVECTOR3(0.0f, 0.0f, 2.0f)));
  ParticleCell far(new ParticleRecord(D3DXVECTOR3(0.0f, 0.0f, 5.0f)));
  ParticleCell relative(new ParticleRecord(parent));  // z 1 + the parent's 10
  relative->position().z = 1.0f;
  relative->flags |= kPtclParentRelative;
  ParticleCell unrelated(new ParticleRecord(parent));  // not parent-relative: z 3 alone
  unrelated->position().z = 3.0f;

  EXPECT_TRUE(DepthGreater(far, near));
  EXPECT_FALSE(DepthGreater(near, far));
  EXPECT_TRUE(DepthGreater(relative, far));
  EXPECT_TRUE(DepthGreater(far, unrelated));

  // A NaN depth (from a damaged project) sorts last instead of breaking the order.
  ParticleCell broken(new ParticleRecord(D3DXVECTOR3(0.0f, 0.0f, std::nanf(""))));
  ParticleCells list{near, broken, relative, unrelated, far};
  SortByDepth(list);
  const ParticleRecord* expected[] = {relative.get(), far.get(), unrelated.get(), near.get(), broken.get()};
  ASSERT_EQ(list.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(list[i].get(), expected[i]) << i;
}

TEST(PointList, ReplacedShapeOutlivesTheParticlesThatUseIt) {
  SVI_PtclSysPhys_Swarm swarm;
  swarm.SetGeometry(new SVI_VGeom2D_Rect());
  const ParticleCells parents = Parents(1);
  ParticleCells newborn;
  swarm.Emit(newborn, &parents);
  ASSERT_EQ(newborn.size(), 1u);
  swarm.SetGeometry(new SVI_VGeom2D_Rect());
  // The particle's flight still reads the first shape (the sanitizer sees any use after free).
  swarm.Update(newborn, nullptr, 0.05f);
  EXPECT_EQ(swarm.particles.size(), 1u);
  swarm.KillAll();
  EXPECT_TRUE(swarm.particles.empty());
}

}  // namespace
