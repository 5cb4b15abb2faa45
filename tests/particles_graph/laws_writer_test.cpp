// The graph writer's source, lattice and track blocks and every motion law read back whole by the family's
// readers, in the nodes that hold them; and the description settings that ask for them.
#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

#include "particles/graph/particle_graph.h"
#include "player/document/family.h"
#include "tests/support/archive_writer.h"
#include "tools/graph_writer.h"

namespace {

std::unique_ptr<SVI_PtclSys_Node> ReadNodeOf(const GraphPictureSpec& plan, std::size_t* remaining) {
  RegisterSceneFamilies();
  ArchiveWriter w;
  WriteGraphPicture(w, plan);
  MemoryArchive in(w);
  std::unique_ptr<SVI_PtclSys_Node> node = ReadPolymorphic<SVI_PtclSys_Node>(in.ar());
  *remaining = in.Remaining();
  return node;
}

SVI_PtclSys_Physics* PhysicsOf(SVI_PtclSys_Node* node) {
  auto* emitter = dynamic_cast<SVI_PtclSysNode_Emitter*>(node);
  return emitter != nullptr ? emitter->physics.get() : nullptr;
}

}  // namespace

TEST(LawsWriter, EveryLawInASourceFigureReadsBackWhole) {
  // A source without a law asked for stores a kinematic law that moves nothing.
  const std::pair<GraphLawKind, std::type_index> laws[] = {
      {GraphLawKind::kNone, typeid(SVI_PtclSysMLaw_Kinematic)},
      {GraphLawKind::kKinematic, typeid(SVI_PtclSysMLaw_Kinematic)},
      {GraphLawKind::kVector, typeid(SVI_PtclSysMLaw_Vector)},
      {GraphLawKind::kNormal, typeid(SVI_PtclSysMLaw_Normal)},
      {GraphLawKind::kRadial, typeid(SVI_PtclSysMLaw_Radial)},
      {GraphLawKind::kSpiral, typeid(SVI_PtclSysMLaw_Spiral)},
      {GraphLawKind::kTunnel, typeid(SVI_PtclSysMLCentred_Tunel)},
      {GraphLawKind::kLoop, typeid(SVI_PtclSysMLaw_Loop)},
      {GraphLawKind::kVelocityField, typeid(SVI_PtclSysMLaw_VelocityField)},
  };
  for (const auto& [kind, type] : laws) {
    GraphPictureSpec plan;
    plan.physics = GraphPhysicsKind::kSource;
    plan.node = GraphNodeKind::kEmitter;
    plan.figure.kind = GraphFigureKind::kRect;
    plan.source.law.kind = kind;
    plan.source.emission = 12;
    plan.source.delay = 0.5f;
    std::size_t remaining = 1;
    std::unique_ptr<SVI_PtclSys_Node> node = ReadNodeOf(plan, &remaining);
    EXPECT_EQ(remaining, 0u) << type.name();
    auto* source = dynamic_cast<SVI_PtclSysPhys_SourceFig*>(PhysicsOf(node.get()));
    ASSERT_NE(source, nullptr) << type.name();
    ASSERT_TRUE(source->law) << type.name();
    EXPECT_EQ(std::type_index(typeid(*source->law)), type);
    EXPECT_EQ(source->emission.value, 12u);
    EXPECT_FLOAT_EQ(source->schedule.fourth.value, 0.5f);
    EXPECT_NE(source->Geometry(), nullptr);
    EXPECT_EQ(source->law->Reference() != nullptr, kind == GraphLawKind::kRadial || kind == GraphLawKind::kSpiral ||
                                                       kind == GraphLawKind::kTunnel)
        << "the centred laws keep the physics' shape";
  }
}

TEST(LawsWriter, LatticeTrackNodeAndPerspectivePictureReadBack) {
  GraphPictureSpec lattice;
  lattice.physics = GraphPhysicsKind::kLattice;
  lattice.node = GraphNodeKind::kEmitter;
  lattice.source.vCount = 4;
  lattice.source.uCount = 6;
  lattice.source.uStep = 30;
  lattice.children.push_back(GraphPictureSpec{});
  std::size_t remaining = 1;
  std::unique_ptr<SVI_PtclSys_Node> node = ReadNodeOf(lattice, &remaining);
  EXPECT_EQ(remaining, 0u);
  auto* l = dynamic_cast<SVI_PtclSysPhys_Lattice*>(PhysicsOf(node.get()));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->uCount.value, 6u);
  EXPECT_FLOAT_EQ(l->uStep.scaled, 0.3f);
  EXPECT_EQ(node->children.value.size(), 1u);

  GraphPictureSpec track;
  track.physics = GraphPhysicsKind::kTrack;
  track.node = GraphNodeKind::kTrack;
  track.track.points = {0, 0, 60, 80};
  node = ReadNodeOf(track, &remaining);
  EXPECT_EQ(remaining, 0u);
  ASSERT_NE(dynamic_cast<SVI_PtclSysNode_Track*>(node.get()), nullptr);
  auto* t = dynamic_cast<SVI_PtclSysPhys_Track*>(PhysicsOf(node.get()));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->curve.object(), nullptr);
  EXPECT_NEAR(t->curve.object()->Length(), 100.0f, 1e-3f);

  GraphPictureSpec perspective;
  perspective.physics = GraphPhysicsKind::kPerspective;
  perspective.track.points = {0, 0, 100, 0};
  perspective.track.depth = 30;
  node = ReadNodeOf(perspective, &remaining);
  EXPECT_EQ(remaining, 0u);
  auto* p = dynamic_cast<SVI_PtclSysPhys_TrackPerspective*>(PhysicsOf(node.get()));
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->motion.perspectiveDepth.scaled, 3.0f);
}

TEST(LawsWriter, DescriptionSettings) {
  GraphSourceSpec source;
  GraphTrackSpec track;
  const std::pair<const char*, const char*> good[] = {
      {"law", "tunnel"}, {"law_depth", "200"}, {"window", "250"}, {"lattice", "3,2"}, {"steps", "10,100"},
      {"curve", "0,0,10,10,20,0"}, {"pingpong", "0"}, {"end_pause", "100"}};
  for (const auto& [key, value] : good) EXPECT_TRUE(SetSourceOrTrackValue(source, track, key, value)) << key;
  EXPECT_EQ(source.law.kind, GraphLawKind::kTunnel);
  EXPECT_EQ(source.law.depth, 200u);
  EXPECT_FLOAT_EQ(source.window, 2.5f);
  EXPECT_EQ(source.vCount, 3u);
  EXPECT_EQ(source.uStep, 100u);
  EXPECT_EQ(track.points.size(), 6u);
  EXPECT_EQ(track.pingPong, 0);
  EXPECT_EQ(track.endPause, 100u);
  const std::pair<const char*, const char*> bad[] = {
      {"law", "warp"}, {"lattice", "3"}, {"curve", "0,0,10"}, {"window", "x"}, {"colour", "1"}};
  for (const auto& [key, value] : bad) EXPECT_FALSE(SetSourceOrTrackValue(source, track, key, value)) << key;
}
