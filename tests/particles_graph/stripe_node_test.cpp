// Stripe-line nodes read from the blocks the node-graph writer stores, stepped on a headless device: the
// stored levels, the revealed or stretched window of a curve, free and figure placement, the records a node
// with children and a radial glow fills, and the 16-bit counts of many long stripes. Pixels are checked by
// the frame tests.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "particles/graph/graph_object.h"
#include "particles/graph/stripe_node.h"
#include "player/document/family.h"
#include "player/render/device_utils.h"
#include "player/render/render_context.h"
#include "tests/particles_graph/running_graph.h"
#include "tests/support/archive_writer.h"
#include "tests/support/headless_device.h"
#include "tools/graph_writer.h"
#include "tools/project_writer.h"

namespace {

// A graph at (50, 60) whose one node draws a fractal stripe of 33 straight points (amplitude 0), 100 pixels
// long and 10 wide, for each of its `count` particles.
ParticleGraphSpec StripeGraph(std::uint32_t count = 1, std::int32_t grow = 0) {
  ParticleGraphSpec graph;
  graph.x = 50.0f;
  graph.y = 60.0f;
  GraphPictureSpec p;
  p.count = count;
  p.imageName = u"none.bmp";
  p.stripe.kind = GraphStripeKind::kFractal;
  p.stripe.grow = grow;
  p.stripe.length = 100;
  p.stripe.width = 10;
  p.stripe.count = 5;
  p.stripe.amplitude = 0;
  graph.pictures.push_back(p);
  return graph;
}

SVI_PtclSys_Node* ChildAt(SVI_PtclSys_Node& node, std::size_t i) { return node.children.value.at(i).get(); }

void GiveImage(SVI_PtclSys_Node* node) {
  auto* picture = dynamic_cast<SVI_PtclSysNode_Picture*>(node);
  ASSERT_NE(picture, nullptr);
  ImageTexture image;
  image.imageWidth = image.textureWidth = image.imageHeight = image.textureHeight = 16;
  picture->texture.textures.assign(1, image);
}

// A rectangle that will not have curves laid onto it.
class RefusingRect final : public SVI_VGeom2D_Rect {
 public:
  bool SupportsMapping() const override { return false; }
};

class StripeNodeTest : public graph_test::RunningGraphTest {
 protected:

  template <class T, class Buffer>
  static std::vector<T> Contents(Buffer* buffer, std::size_t n) {
    return graph_test::BufferContents<T>(buffer, n);
  }
};

}  // namespace

TEST(StripeLineBlocks, EveryKindAndLevelVersionReadsWhole) {
  for (GraphStripeKind kind : {GraphStripeKind::kFractal, GraphStripeKind::kRandom, GraphStripeKind::kPerlin}) {
    ParticleGraphSpec graph = StripeGraph(3);
    graph.pictures[0].stripe.kind = kind;
    graph.pictures[0].stripe.grow = 1;
    graph.pictures[0].stripe.mapping = 2;
    graph.pictures[0].stripe.count = 7;
    graph.pictures[0].stripe.width = 12;
    auto description = graph_test::ReadGraph(graph);
    ASSERT_NE(description, nullptr);
    auto* node = dynamic_cast<SVI_PtclSysNode_StripeLine*>(ChildAt(*description->Root(), 0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->growFromSizeFactor.value, 1);
    EXPECT_EQ(node->figureMapping.value, 2);
    EXPECT_FLOAT_EQ(node->CurvePhysics()->SizeBlock().pair.value.scaled, 100.0f);
    EXPECT_FLOAT_EQ(node->CurvePhysics()->WidthBlock().pair.value.scaled, 12.0f);
    const bool kindMatches = kind == GraphStripeKind::kFractal   ? dynamic_cast<SVI_PtclSysNode_FractalLine*>(node) != nullptr
                             : kind == GraphStripeKind::kRandom ? dynamic_cast<SVI_PtclSysNode_RandomLine*>(node) != nullptr
                                                                : dynamic_cast<SVI_PtclSysNode_PerlinLine*>(node) != nullptr;
    EXPECT_TRUE(kindMatches);
  }
  // The stripe-line level stores the grow flag from version 2 and the mapping from version 3.
  for (std::int32_t version : {1, 2, 3}) {
    GraphPictureSpec plain = StripeGraph().pictures[0];
    plain.stripe.kind = GraphStripeKind::kNone;
    ArchiveWriter w;
    w.Class(u"SVI_PtclSys_Constructor", 2).Class(u"SVI_PtclSysNode_Root", 1);
    w.Class(u"SVI_PtclSysPhys_RootPnt", 3).Float(0).Float(0).Float(0).I32(2).I32(0).U32(0).U32(0).I32(1).U32(100);
    w.Class(u"SVI_Chrono_Default", 1).I32(0).Float(1).Float(0).Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1);
    w.U32(100).U32(0).Class(u"SVI_ChronoCtrl", 1).I32(1).U32(0);
    w.Class(u"SVI_Chrono_Default", 1).I32(0).Float(1).Float(0).Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1);
    w.U32(100).U32(0).Class(u"SVI_ChronoCtrl", 1);
    w.Class(u"SVI_PtclSysPhys_Points", 1).Class(u"SVI_PtclSys_Physics", 3).WString(u"").U32(0);
    w.Class(u"SVI_PtclSys_Node", 2).WString(u"node").U32(1);
    // The node: its curve (stored under another class name, read into its own fractal physics).
    w.Class(u"SVI_PtclSysNode_FractalLine", 1).Class(u"SVI_PtclSysPhys_SomethingElse", 2).U32(4).U32(0).U32(50);
    w.Class(u"SVI_PtclSysPhys_Curves", 2).I32(1).I32(0).U32(0).U32(0).I32(0).U32(0).U32(0);
    for (std::uint32_t value : {80u, 6u, 1u, 1u, 1u})
      w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1).U32(value).U32(0);
    w.Class(u"SVI_PtclSysPhys_PntStripes", 1).Class(u"SVI_PtclSys_Physics", 3).WString(u"").U32(0);
    w.Class(u"SVI_PtclSysNode_StripeLine", version);
    if (version > 1) w.I32(1);
    if (version > 2) w.I32(2);
    w.Class(u"SVI_PtclSysNodePic_TexDynamic", 1);
    WriteGraphPicture(w, plain);
    w.WString(u"").U32(0).U32(100).Class(u"DS_ABObj_Constructor", 1).WString(u"particle graph");
    auto description = graph_test::ReadGraph(w);
    ASSERT_NE(description, nullptr) << version;
    auto* node = dynamic_cast<SVI_PtclSysNode_FractalLine*>(ChildAt(*description->Root(), 0));
    ASSERT_NE(node, nullptr) << version;
    EXPECT_EQ(node->growFromSizeFactor.value, version > 1 ? 1 : 0) << version;
    EXPECT_EQ(node->figureMapping.value, version > 2 ? 2 : 0) << version;
    EXPECT_EQ(dynamic_cast<SVI_PtclSysPhys_FractalCurv*>(node->CurvePhysics())->count.value, 4u) << version;
    EXPECT_FLOAT_EQ(node->CurvePhysics()->SizeBlock().pair.value.scaled, 80.0f) << version;
  }
}

TEST_F(StripeNodeTest, SizeFactorRevealsOrStretchesTheCurve) {
  struct Case {
    std::int32_t grow;
    float x, y;  // the node particle's size factors
    std::size_t points;
    float first, last;  // x of the first and last stripe points
  };
  const Case cases[] = {
      {1, 0.3f, 1.0f, 11, 50.0f, 80.0f},    // the first 30 %, its end interpolated at x = 0.3
      {1, 1.0f, 0.5f, 33, 50.0f, 150.0f},   // all of it, half as wide
      {1, 1.5f, 1.0f, 17, 100.0f, 150.0f},  // the window [0.5, 1] of a visible length of 1
      {1, 0.0f, 1.0f, 0, 0.0f, 0.0f},       // nothing revealed
      {0, 2.0f, 1.0f, 33, 50.0f, 250.0f},   // stretched to twice its length
      {0, 1.0f, 2.0f, 33, 50.0f, 150.0f},
  };
  for (const Case& c : cases) {
    Start(StripeGraph(1, c.grow));
    auto* node = dynamic_cast<SVI_PtclSysNode_StripeLine*>(ChildAt(Root(), 0));
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->StripeMeshCount(), 1u) << "a new particle has its curve at once";
    node->Particles()->at(0)->vec[kPtclSizeFactors] = D3DXVECTOR3(c.x, c.y, 1.0f);
    node->RebuildStripeMeshes();
    const std::vector<StripePoint>& points = node->StripeMeshAt(0).points;
    ASSERT_EQ(points.size(), c.points) << c.grow << " " << c.x;
    if (points.empty()) continue;
    EXPECT_NEAR(points.front().position.x, c.first, 1e-3f) << c.grow << " " << c.x;
    EXPECT_NEAR(points.back().position.x, c.last, 1e-3f) << c.grow << " " << c.x;
    for (const StripePoint& p : points) {
      EXPECT_NEAR(p.position.y, 60.0f, 1e-3f);
      EXPECT_FLOAT_EQ(p.width, 10.0f * c.y);
    }
  }
}

TEST_F(StripeNodeTest, CurvesLieAlongTheParentFigureOrFreeWhenItRefuses) {
  // The stripe node's particle stands on a parent whose particle lies on a 200 x 100 rectangle.
  ParticleGraphSpec graph = StripeGraph();
  GraphPictureSpec parent;
  parent.imageName = u"none.bmp";
  parent.figure.kind = GraphFigureKind::kRect;
  parent.figure.width = 200;
  parent.figure.height = 100;
  GraphPictureSpec stripe = graph.pictures[0];
  stripe.stripe.mapping = 1;
  parent.children.push_back(stripe);
  graph.pictures[0] = parent;
  Start(graph);
  SVI_PtclSys_Node* parentNode = ChildAt(Root(), 0);
  auto* node = dynamic_cast<SVI_PtclSysNode_StripeLine*>(ChildAt(*parentNode, 0));
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->StripeMeshCount(), 1u);
  const std::vector<StripePoint>& mapped = node->StripeMeshAt(0).points;
  ASSERT_EQ(mapped.size(), 33u);
  // Along u at the parent particle's v: across the whole width, at one height.
  EXPECT_NEAR(mapped.back().position.x - mapped.front().position.x, 200.0f, 1e-3f);
  EXPECT_NEAR(mapped.front().position.x, -50.0f, 1e-3f);
  for (const StripePoint& p : mapped) EXPECT_NEAR(p.position.y, mapped.front().position.y, 1e-3f);

  auto* emitter = dynamic_cast<SVI_PtclSysNode_Emitter*>(parentNode);
  ASSERT_NE(emitter, nullptr);
  emitter->physics->SetGeometry(new RefusingRect());
  node->RebuildStripeMeshes();
  const std::vector<StripePoint>& free = node->StripeMeshAt(0).points;
  ASSERT_EQ(free.size(), 33u);
  const D3DXVECTOR3 at = node->Particles()->at(0)->GetWorldPosition();
  EXPECT_NEAR(free.front().position.x, at.x, 1e-3f);
  EXPECT_NEAR(free.front().position.y, at.y, 1e-3f);
  EXPECT_NEAR(free.back().position.x - free.front().position.x, 100.0f, 1e-3f);
}

TEST_F(StripeNodeTest, FillsEveryRecordItsWalksCountOnce) {
  ParticleGraphSpec graph = StripeGraph();
  GraphPictureSpec& stripe = graph.pictures[0];
  stripe.colour = 0x000080;  // red 128
  stripe.radialGlow.on = 1;
  GraphPictureSpec child;
  child.imageName = u"none.bmp";
  child.size = 8;
  stripe.children.push_back(child);
  description_ = graph_test::ReadGraph(graph);
  object_.reset(static_cast<SVI_PtclSys_Obj*>(description_->CreateRenderObject()));
  GiveImage(ChildAt(*ChildAt(Root(), 0), 0));
  object_->Update(0.0f);
  object_->Update(0.1f);
  SVI_PtclSys_Obj& object = *object_;
  // The child's quads, the stripe and its radial glow.
  ASSERT_EQ(object.records.size(), 3u);
  for (std::size_t i = 0; i < object.records.size(); ++i) {
    EXPECT_GT(object.records[i].vertices.vertexCount, 0) << i;
    EXPECT_GT(object.records[i].primitiveCount(), 0u) << i;
  }
  std::size_t filled = 0, drawn = 0;
  Root().BuildDrawRecords(object, filled);
  Root().Render(object, drawn, nullptr, nullptr);
  EXPECT_EQ(filled, 3u);
  EXPECT_EQ(drawn, 3u);
  // The stripe's record (after the child's, which is drawn below it): indices inside the vertices, the
  // picture colour on every vertex.
  const DrawBatchRecord& own = object.records[1];
  const auto vertices = Contents<GridMesh::DiffuseTex2Vertex>(own.vertices.buffer, static_cast<std::size_t>(own.vertices.vertexCount));
  const auto indices = Contents<std::uint16_t>(own.indices.buffer, 3 * own.primitiveCount());
  ASSERT_FALSE(vertices.empty());
  for (const auto& v : vertices) {
    EXPECT_EQ(v.color, 0xFF800000u);
  }
  for (std::uint16_t index : indices) EXPECT_LT(index, vertices.size());

  // More curves than particles: only the common count is drawn.
  auto* node = dynamic_cast<SVI_PtclSysNode_StripeLine*>(ChildAt(Root(), 0));
  ParticleCells extra, newborn;
  for (int i = 0; i < 3; ++i) extra.emplace_back(new ParticleRecord());
  node->CurvePhysics()->Emit(newborn, &extra);
  ASSERT_EQ(node->CurvePhysics()->stripes.size(), 4u);
  node->RebuildStripeMeshes();
  EXPECT_EQ(node->StripeMeshCount(), 1u);
}

TEST_F(StripeNodeTest, LongStripesStopBeforeTheCountsWrap) {
  // Eight stripes of 4,097 points each need far more than 65,536 vertices together.
  ParticleGraphSpec graph = StripeGraph(8);
  graph.pictures[0].stripe.count = 12;
  SVI_PtclSys_Obj& object = Start(graph);
  auto* node = dynamic_cast<SVI_PtclSysNode_StripeLine*>(ChildAt(Root(), 0));
  ASSERT_EQ(node->StripeMeshCount(), 8u);
  ASSERT_EQ(node->StripeMeshAt(0).points.size(), 4097u);
  const DrawBatchRecord& own = object.records.at(0);
  EXPECT_GT(own.vertices.vertexCount, 30000);
  EXPECT_LE(own.vertices.vertexCount, 65535);
  const auto indices = Contents<std::uint16_t>(own.indices.buffer, 3 * own.primitiveCount());
  ASSERT_FALSE(indices.empty());
  std::uint16_t highest = 0;
  for (std::uint16_t index : indices) highest = std::max(highest, index);
  EXPECT_LT(highest, own.vertices.vertexCount);
}

TEST(StripeLineBlocks, DescriptionWordsMakeStripeLines) {
  const auto dir = std::filesystem::temp_directory_path() / "stripe_description";
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "dot.png") << "image bytes"; }
  const std::string head = "slide S\n  image dot.png\n  graph 10 20\n";
  ProjectSpec project;
  std::string error;
  ASSERT_TRUE(ParseProjectDescription(head +
                                          "    picture group dot.png stripe perlin stripe_length 300 stripe_width 9 "
                                          "stripe_opacity 2 stripe_taper 1 stripe_count 4 stripe_amplitude 70 "
                                          "stripe_speed 20 stripe_mapping 2 stripe_grow 1 stripe_reveal 1\n",
                                      dir, &project, &error))
      << error;
  const GraphStripeSpec& s = project.slides.at(0).graphs.at(0).pictures.at(0).stripe;
  EXPECT_EQ(s.kind, GraphStripeKind::kPerlin);
  EXPECT_EQ(s.length, 300u);
  EXPECT_EQ(s.width, 9u);
  EXPECT_EQ(s.opacity, 2u);
  EXPECT_EQ(s.taper, 1);
  EXPECT_EQ(s.count, 4u);
  EXPECT_EQ(s.amplitude, 70u);
  EXPECT_EQ(s.speed, 20u);
  EXPECT_EQ(s.mapping, 2);
  EXPECT_EQ(s.grow, 1);
  EXPECT_EQ(s.reveal, 1);
  for (const char* bad : {"    picture group dot.png stripe spiral\n", "    picture group dot.png stripe_width wide\n",
                          "    picture group dot.png stripe_colour 3\n"}) {
    EXPECT_FALSE(ParseProjectDescription(head + bad, dir, &project, &error)) << bad;
    EXPECT_NE(error.find("line 4"), std::string::npos) << bad << error;
  }
  std::filesystem::remove_all(dir);
}
