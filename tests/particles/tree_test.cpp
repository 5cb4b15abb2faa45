// Particle trees read from their stored blocks and stepped: registration, the clock, the record count, the
// reset, and the walks over entries without node or geometry. Drawing is tested through render_frames.
#include <gtest/gtest.h>

#include "player/document/slide_renderer.h"
#include "tests/particles/particle_fixture.h"

namespace {

using particle_fixture::LeafBlock;
using particle_fixture::PointGeometry;
using particle_fixture::SwarmGeometry;
using particle_fixture::WriteGeometryBase;
using particle_fixture::WriteLeaf;
using particle_fixture::WriteNode;

// A version 4 root at (320, 240) with the given stem blocks and a plain description base.
ArchiveWriter Root(std::initializer_list<const ArchiveWriter*> stems, std::uint32_t transparency = 0) {
  ArchiveWriter w;
  w.Class(u"SVI_PSTree_Root", 4).WString(u"assetpack.dll").I32(185).I32(0);
  w.Float(320.0f).Float(240.0f).Float(0.0f).I32(7).I32(1).U32(100).U32(transparency).U32(100);
  w.U32(static_cast<std::uint32_t>(stems.size()));
  for (const ArchiveWriter* stem : stems) w.Raw(stem->Bytes());
  w.Class(u"DS_ABObj_Constructor", 1).WString(u"tree");
  return w;
}

// A stem of point geometry holding one leaf over a swarm of `count`.
ArchiveWriter SwarmStem(std::uint32_t count, const LeafBlock& leaf = {}) {
  ArchiveWriter leafBlock;
  WriteLeaf(leafBlock, leaf, SwarmGeometry(count));
  ArchiveWriter stem;
  stem.Class(u"SVI_PSTree_Stem", 1);
  WriteNode(stem, PointGeometry(), {&leafBlock});
  return stem;
}

std::unique_ptr<SVI_PSTree_Root> ReadTree(const ArchiveWriter& w, std::size_t* remaining = nullptr) {
  RegisterSceneFamilies();
  MemoryArchive in(w);
  auto object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  if (remaining) *remaining = in.Remaining();
  return std::unique_ptr<SVI_PSTree_Root>(dynamic_cast<SVI_PSTree_Root*>(object.release()));
}

SVI_PSTree_Leaf* FirstLeaf(SVI_PSTree_Root& root) {
  auto* stem = root.stems.value.at(0).get();
  return dynamic_cast<SVI_PSTree_Leaf*>(stem->children.value.at(0).get());
}

}  // namespace

TEST(ParticleTree, RegistrationReachesEveryClass) {
  RegisterSceneFamilies();
  RegisterParticleCoreReaders();  // a second call changes nothing
  for (const char16_t* name : {u"SVI_PSTree_Stem", u"SVI_PSTree_Leaf", u"SVI_PSGeometry_Point", u"SVI_PSGeometry_Swarm",
                               u"SVI_PSSource_Group", u"SVI_PSGeometry_Trace"})
    EXPECT_NE(FindReader<SVI_IOF_Item>(name), nullptr) << std::u16string(name).size();
  EXPECT_NE(FindReader<DS_ABObj_Constructor>(u"SVI_PSTree_Root"), nullptr);
}

TEST(ParticleTree, ReadsTheStoredTree) {
  const ArchiveWriter stem = SwarmStem(12, {24, 1, 2, 0, 100, 0, 1, 4, 2});
  std::size_t remaining = 1;
  auto root = ReadTree(Root({&stem}, 30), &remaining);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(root->GetKind(), 8);
  EXPECT_EQ(root->effect.id & 0xFFFF, 185);
  EXPECT_EQ(root->position.value, D3DXVECTOR3(320.0f, 240.0f, 0.0f));
  EXPECT_EQ(root->storedValue, 7);
  EXPECT_FLOAT_EQ(root->transparency.scaled, 0.7f);
  EXPECT_FLOAT_EQ(root->speed.scaled, 1.0f);
  SVI_PSTree_Leaf* leaf = FirstLeaf(*root);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->size.value, 24u);
  EXPECT_EQ(leaf->blend.value, 1);
  EXPECT_EQ(leaf->glowMode.value, 2);
  EXPECT_FLOAT_EQ(leaf->pivotX.scaled, -0.5f);
  EXPECT_FLOAT_EQ(leaf->pivotY.scaled, 0.5f);
  EXPECT_EQ(leaf->flipV.value, 1);
  EXPECT_EQ(leaf->depth, 1);
  EXPECT_EQ(leaf->NeedsPrePass(), 1);
  EXPECT_EQ(root->stems.value[0]->NeedsPrePass(), 1);
}

TEST(ParticleTree, BlendIndexIsClampedToTheFourTechniques) {
  for (const auto& [blend, index] : std::initializer_list<std::pair<int, int>>{{0, 0}, {1, 2}, {7, 2}, {-3, 0}}) {
    SVI_PSTree_Leaf leaf;
    leaf.blend.value = blend;
    EXPECT_EQ(leaf.TechniqueIndex(), index) << blend;
  }
}

TEST(ParticleTree, StepsFromTheSecondFrameAndCapsTheGap) {
  const ArchiveWriter stem = SwarmStem(5);
  auto description = ReadTree(Root({&stem}));
  ASSERT_NE(description, nullptr);
  std::unique_ptr<DS_ABObj> object(description->CreateRenderObject());
  auto& mesh = static_cast<SVI_PtclSys_Mesh&>(*object);
  SVI_PSTree_Root& tree = *mesh.Tree();
  // Prepared: the point stem has one particle on the root, the leaf's swarm five.
  ASSERT_EQ(tree.stems.value[0]->Geometry()->particles.size(), 1u);
  SVI_PSTree_Leaf* leaf = FirstLeaf(tree);
  ASSERT_EQ(leaf->Geometry()->particles.size(), 5u);
  mesh.Update(3.0f);  // first frame: the clock reports time, the tree steps 0
  EXPECT_EQ(tree.rootParticle->age(), 0.0f);
  EXPECT_EQ(mesh.records.size(), 1u);
  mesh.Update(4.0f);  // a 1 s gap at speed 100 % steps 0.2 s
  EXPECT_FLOAT_EQ(tree.rootParticle->age(), 0.2f);
  EXPECT_FLOAT_EQ(tree.speed.lastStep, 0.2f);
  mesh.Update(4.1f);
  EXPECT_FLOAT_EQ(tree.rootParticle->age(), 0.3f);
}

TEST(ParticleTree, TransparencyReachesEveryParticle) {
  const ArchiveWriter stem = SwarmStem(3);
  auto description = ReadTree(Root({&stem}, 100));
  std::unique_ptr<DS_ABObj> object(description->CreateRenderObject());
  auto& mesh = static_cast<SVI_PtclSys_Mesh&>(*object);
  mesh.Update(0.0f);
  mesh.Update(0.1f);
  for (const ParticleCell& cell : FirstLeaf(*mesh.Tree())->Geometry()->particles)
    EXPECT_EQ(cell->GetWorldAlpha(), 0.0f);
}

TEST(ParticleTree, ResetRestartsOnlyWhenAsked) {
  const ArchiveWriter stem = SwarmStem(4);
  auto description = ReadTree(Root({&stem}));
  std::unique_ptr<DS_ABObj> object(description->CreateRenderObject());
  SVI_PSTree_Root& tree = *static_cast<SVI_PtclSys_Mesh&>(*object).Tree();
  SVI_PtclSys_Geometry& swarm = *FirstLeaf(tree)->Geometry();
  // Held, so that a new particle cannot take the old one's address.
  const ParticleCell held = swarm.particles[0];
  const ParticleRecord* before = held.get();
  tree.restartOnReset.value = 0;
  tree.Reset();
  EXPECT_EQ(swarm.particles[0].get(), before);
  tree.restartOnReset.value = 1;
  tree.rootParticle->age() = 5.0f;
  tree.Reset();
  EXPECT_EQ(swarm.particles.size(), 4u);
  EXPECT_NE(swarm.particles[0].get(), before);
  EXPECT_EQ(tree.rootParticle->age(), 0.0f);
}

TEST(ParticleTree, EntriesWithoutNodeOrGeometryAreSkipped) {
  // An unknown node class, then a stem whose geometry class is unknown, then a working stem. The unknown
  // blocks are not skipped (blocks carry no length), so each is written with no body: the stream stays in step.
  ArchiveWriter unknownNode;
  unknownNode.Class(u"SVI_NoSuchNode", 1);
  ArchiveWriter noGeometry;
  noGeometry.Class(u"SVI_PSTree_Stem", 1).Class(u"SVI_PSTree_Node", 1).WString(u"bare");
  noGeometry.Class(u"SVI_NoSuchGeometry", 1).U32(0);
  const ArchiveWriter working = SwarmStem(2, {16, 0, 2});
  std::size_t remaining = 1;
  auto description = ReadTree(Root({&unknownNode, &noGeometry, &working}), &remaining);
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(remaining, 0u);
  ASSERT_EQ(description->stems.value.size(), 3u);
  EXPECT_EQ(description->stems.value[0].get(), nullptr);
  EXPECT_EQ(description->stems.value[1]->Geometry(), nullptr);
  std::unique_ptr<DS_ABObj> object(description->CreateRenderObject());
  auto& mesh = static_cast<SVI_PtclSys_Mesh&>(*object);
  EXPECT_EQ(mesh.NeedsPrePass(), 1);
  mesh.Update(0.0f);
  mesh.Update(0.1f);
  EXPECT_EQ(mesh.records.size(), 1u);
  mesh.enabled = 0;
  EXPECT_EQ(mesh.NeedsPrePass(), 0);
}

TEST(ParticleTree, ALongListReadsWholeWithTheLastEntrySelected) {
  // 20,000 entries of an unknown class (the cheapest entry a list can hold) and a working stem last. Each
  // entry appended used to copy the whole list into its change history: quadratic in the list's length.
  constexpr std::uint32_t kUnknown = 20000;
  ArchiveWriter w;
  w.Class(u"SVI_PSTree_Root", 4).WString(u"assetpack.dll").I32(185).I32(0);
  w.Float(0.0f).Float(0.0f).Float(0.0f).I32(0).I32(1).U32(100).U32(0).U32(100).U32(kUnknown + 1);
  for (std::uint32_t i = 0; i < kUnknown; ++i) w.Class(u"SVI_NoSuchNode", 1);
  w.Raw(SwarmStem(2).Bytes());
  w.Class(u"DS_ABObj_Constructor", 1).WString(u"tree");
  std::size_t remaining = 1;
  auto root = ReadTree(w, &remaining);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(remaining, 0u);
  ASSERT_EQ(root->stems.value.size(), kUnknown + 1);
  EXPECT_NE(root->stems.value.back().get(), nullptr);
  EXPECT_EQ(root->stems.selected.value, static_cast<int>(kUnknown));
  EXPECT_EQ(root->stems.undo.current.size(), kUnknown + 1);  // the change history holds the whole list
}

TEST(ParticleTree, HostileNestingStopsAtTheArchiveLimit) {
  // A chain of 400 stems each holding the next: reading stops at the archive's nesting limit.
  ArchiveWriter w;
  w.Class(u"SVI_PSTree_Root", 4).WString(u"assetpack.dll").I32(185).I32(0);
  w.Float(0.0f).Float(0.0f).Float(0.0f).I32(0).I32(1).U32(100).U32(0).U32(100).U32(1);
  for (int i = 0; i < 400; ++i) {
    w.Class(u"SVI_PSTree_Stem", 1).Class(u"SVI_PSTree_Node", 1).WString(u"n");
    w.Class(u"SVI_PSGeometry_Trace", 1);
    WriteGeometryBase(w);
    w.U32(1);
  }
  auto root = ReadTree(w);
  ASSERT_NE(root, nullptr);
  int depth = 0;
  for (SVI_PSTree_Node* node = root->stems.value.empty() ? nullptr : root->stems.value[0].get(); node != nullptr;
       node = node->children.value.empty() ? nullptr : node->children.value[0].get())
    ++depth;
  EXPECT_GT(depth, 10);
  EXPECT_LT(depth, 200);
}

namespace {

// A slide renderer that only counts the pre-pass steps asked of it.
class CountingRenderer final : public DS_2D_Light {
 public:
  void AdvancePrePass(std::int32_t* remaining, bool nextConsumes) override {
    ++steps;
    consumed = nextConsumes;
    --*remaining;
  }
  int steps = 0;
  bool consumed = true;
};

}  // namespace

TEST(ParticleTree, WithoutAnEffectTheTreeStepsDrawsNothingAndStillTakesItsPrePassSteps) {
  const ArchiveWriter first = SwarmStem(3, {16, 0, 2});
  const ArchiveWriter second = SwarmStem(3, {16, 0, 2});
  auto description = ReadTree(Root({&first, &second}));
  std::unique_ptr<DS_ABObj> object(description->CreateRenderObject());
  auto& mesh = static_cast<SVI_PtclSys_Mesh&>(*object);
  ASSERT_EQ(mesh.Tree()->compiledEffect.get(), nullptr);  // no resource store: no effect
  mesh.Update(0.0f);
  mesh.Update(0.1f);
  EXPECT_EQ(mesh.records.size(), 2u);
  CountingRenderer renderer;
  std::int32_t remaining = mesh.NeedsPrePass();
  ASSERT_EQ(remaining, 2);
  mesh.Render(&renderer, &remaining);
  EXPECT_EQ(renderer.steps, 2);  // one step per glow-2 leaf, none for the object itself
  EXPECT_FALSE(renderer.consumed);
  EXPECT_EQ(remaining, 0);
}
