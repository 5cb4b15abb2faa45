// Line and trace nodes read from the blocks the project writer stores, stepped on a headless device and filled
// into real draw records: where a band stands, its window, anchor and texture coordinates, the records the
// walks fill and draw, and the trails a trace node turns into bands. Pixels on screen are checked by the frame
// tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "particles/graph/graph_object.h"
#include "particles/graph/line_node.h"
#include "particles/graph/particle_graph.h"
#include "particles/graph/trace_node.h"
#include "player/document/family.h"
#include "player/document/slide_renderer.h"
#include "player/render/device_utils.h"
#include "player/render/render_context.h"
#include "tests/particles_graph/running_graph.h"
#include "tests/support/archive_writer.h"
#include "tests/support/headless_device.h"
#include "tools/graph_writer.h"

namespace {

using Vertex = GridMesh::DiffuseTex2Vertex;

// A graph at (100, 50) whose one node places a row of `columns` fixed spots on a 100 x 20 rectangle (x 75 and
// 125 for two).
ParticleGraphSpec SpotsGraph(std::uint32_t columns, GraphPictureSpec node) {
  ParticleGraphSpec graph;
  graph.x = 100.0f;
  graph.y = 50.0f;
  node.physics = GraphPhysicsKind::kFixedSpots;
  node.figure.kind = GraphFigureKind::kRect;
  node.figure.width = 100;
  node.figure.height = 20;
  node.columns = columns;
  node.rows = 1;
  node.imageName = u"none.bmp";
  graph.pictures.push_back(node);
  return graph;
}

GraphPictureSpec LineSpec() {
  GraphPictureSpec p;
  p.node = GraphNodeKind::kLine;
  return p;
}

template <class T = SVI_PtclSysNode_Line>
T* NodeAt(SVI_PtclSys_Node& node, std::size_t i) {
  return dynamic_cast<T*>(node.children.value.at(i).get());
}

void GiveImage(SVI_PtclSysNode_Picture& picture, UINT width, UINT height) {
  ImageTexture image;
  image.imageWidth = image.textureWidth = width;
  image.imageHeight = image.textureHeight = height;
  picture.texture.textures.assign(1, image);
}

class LineNodeTest : public graph_test::RunningGraphTest {
 protected:
  static std::vector<Vertex> Vertices(DrawBatchRecord& record) {
    return graph_test::BufferContents<Vertex>(record.vertices.buffer,
                                              static_cast<std::size_t>(record.vertices.vertexCount));
  }
  static std::vector<std::uint16_t> Indices(DrawBatchRecord& record) {
    return graph_test::BufferContents<std::uint16_t>(record.indices.buffer,
                                                     3 * static_cast<std::size_t>(record.primitiveCount()));
  }
};

// The samples of one default 100-unit segment (both ends).
StripRun OneSegment() {
  SVI_PtclSysNode_Line line;
  line.BuildSamples();
  return line.samples;
}

}  // namespace

// ---- Line node ----------------------------------------------------------------------------------------------

TEST_F(LineNodeTest, WithoutSegmentsNothingIsSteppedFilledOrDrawn) {
  GraphPictureSpec line = LineSpec();
  line.line.segments.clear();
  GraphPictureSpec child;
  child.physics = GraphPhysicsKind::kGroup;
  child.imageName = u"none.bmp";
  line.children.push_back(child);
  SVI_PtclSys_Obj& object = Start(SpotsGraph(2, line));
  EXPECT_TRUE(object.records.empty());
  SVI_PtclSysNode_Line* node = NodeAt(Root(), 0);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Update(0.5f, nullptr), 0);
  // Neither the node's particles nor its child's age.
  for (const ParticleCells* list : {node->Particles(), node->children.value.at(0)->Particles()})
    for (const ParticleCell& p : *list) EXPECT_FLOAT_EQ(p->prm[kPtclAge], 0.0f);
  std::size_t index = 0;
  node->BuildDrawRecords(object, index);
  node->Render(object, index, nullptr, nullptr);
  EXPECT_EQ(index, 0u);
}

TEST_F(LineNodeTest, OneSegmentIsFiveVerticesAndFourTrianglesAParticle) {
  SVI_PtclSys_Obj& object = Start(SpotsGraph(2, LineSpec()));
  ASSERT_EQ(object.records.size(), 1u);
  DrawBatchRecord& record = object.records[0];
  EXPECT_EQ(record.primitiveType, static_cast<std::uint32_t>(D3DPT_TRIANGLELIST));
  const std::vector<Vertex> v = Vertices(record);
  ASSERT_EQ(v.size(), 10u);
  ASSERT_EQ(record.primitiveCount(), 8u);
  // The second band starts at vertex 5 with the same fan.
  const std::vector<std::uint16_t> idx = Indices(record);
  const std::uint16_t fan[12] = {0, 3, 2, 0, 2, 1, 1, 2, 4, 2, 3, 4};
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(idx[k], fan[k]) << k;
    EXPECT_EQ(idx[12 + k], fan[k] + 5) << k;
  }
  // 100 units along x from each particle, 25 wide; the edge with u 0 is on the +y side.
  const float starts[2] = {75.0f, 125.0f};
  for (int b = 0; b < 2; ++b) {
    SCOPED_TRACE(b);
    const Vertex* q = &v[5 * b];
    EXPECT_NEAR(q[0].x, starts[b], 1e-3f);
    EXPECT_NEAR(q[0].y, 62.5f, 1e-3f);
    EXPECT_FLOAT_EQ(q[0].u0, 0.0f);
    EXPECT_NEAR(q[1].y, 37.5f, 1e-3f);
    EXPECT_FLOAT_EQ(q[1].u0, 1.0f);
    EXPECT_NEAR(q[2].x, starts[b] + 50.0f, 1e-3f);  // the middle vertex
    EXPECT_FLOAT_EQ(q[2].u0, 0.5f);
    EXPECT_NEAR(q[4].x, starts[b] + 100.0f, 1e-3f);
    EXPECT_EQ(q[0].color, 0xFFFFFFFFu);
  }
}

TEST(LineWindow, RevealAndSlideCutTheBandAtTheWindow) {
  const StripRun samples = OneSegment();
  ASSERT_EQ(samples.size(), 2u);
  struct Case {
    std::int32_t mode;
    float s;
    std::size_t count;
    float first, last;
  } cases[] = {
      {0, 0.3f, 2, 0.0f, 100.0f},    // the whole band whatever the factor
      {1, 0.0f, 2, 0.0f, 0.0f},      // revealed to nothing: a band of no length
      {1, 0.5f, 2, 0.0f, 50.0f},     // the first half, cut between the samples
      {1, 1.0f, 2, 0.0f, 100.0f},    // all of it
      {1, 1.5f, 2, 50.0f, 100.0f},   // hidden from the start: the second half
      {1, 2.0f, 2, 100.0f, 100.0f},  // hidden
      {2, 0.5f, 2, 0.0f, 50.0f},     // moved back by half its length and cut at 0
      {2, 1.5f, 2, 50.0f, 100.0f},   // moved on by half and cut at the length
      {2, 3.0f, 0, 0.0f, 0.0f},      // moved out of the window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " at " << c.s);
    StripRun out;
    SVI_PtclSysNode_Line::ClipWindow(samples, c.mode, c.s, 100.0f, out);
    ASSERT_EQ(out.size(), c.count);
    if (c.count == 0) continue;
    EXPECT_NEAR(out.front().position.x, c.first, 1e-4f);
    EXPECT_NEAR(out.back().position.x, c.last, 1e-4f);
  }
}

TEST(LineWindow, ACutInterpolatesWidthOpacityAndV) {
  StripRun samples = OneSegment();
  samples[1].width = 45.0f;  // from 25
  samples[1].colour[3] = 0.0f;
  StripRun out;
  SVI_PtclSysNode_Line::ClipWindow(samples, SVI_PtclSysNode_Line::kReveal, 0.25f, 100.0f, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FLOAT_EQ(out[1].width, 30.0f);
  EXPECT_FLOAT_EQ(out[1].colour[3], 0.75f);
  EXPECT_FLOAT_EQ(out[1].v, 25.0f);
  EXPECT_EQ(out[1].edge0, samples[0].edge0);
}

TEST_F(LineNodeTest, AnchorMovesTheBandBackAndDensitySetsV) {
  struct Case {
    std::uint32_t anchor;
    float from, to;  // x of the band's ends around the particle at 100
  } cases[] = {{0, 100.0f, 200.0f}, {50, 50.0f, 150.0f}, {100, 0.0f, 100.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    GraphPictureSpec line = LineSpec();
    line.line.anchor = c.anchor;
    SVI_PtclSys_Obj& object = Start(SpotsGraph(1, line));
    SVI_PtclSysNode_Line* node = NodeAt(Root(), 0);
    GiveImage(*node, 32, 64);
    std::size_t index = 0;
    node->BuildDrawRecords(object, index);
    const std::vector<Vertex> v = Vertices(object.records[0]);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(v[0].x, c.from, 1e-3f);
    EXPECT_NEAR(v[4].x, c.to, 1e-3f);
    // Density 100: v advances by 2 / 64 a unit, so 0 to 2 x 100 / 64 over the band.
    EXPECT_FLOAT_EQ(v[0].v0, 0.0f);
    EXPECT_FLOAT_EQ(v[4].v0, 2.0f * 100.0f / 64.0f);
    EXPECT_FLOAT_EQ(v[4].v1, v[4].v0);
  }
}

TEST_F(LineNodeTest, SizeFactorScalesTheWholeBandAndOpensTheWindow) {
  struct Case {
    std::int32_t window;
    float s;
    std::size_t vertices;
    float from, to;
  } cases[] = {{0, 0.5f, 5, 100.0f, 150.0f}, {1, 0.5f, 5, 100.0f, 150.0f}, {1, 1.5f, 5, 150.0f, 200.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window << " at " << c.s);
    GraphPictureSpec line = LineSpec();
    line.line.window = c.window;
    SVI_PtclSys_Obj& object = Start(SpotsGraph(1, line));
    SVI_PtclSysNode_Line* node = NodeAt(Root(), 0);
    node->Particles()->at(0)->vec[kPtclSizeFactors].x = c.s;
    std::size_t index = 0;
    node->BuildDrawRecords(object, index);
    const std::vector<Vertex> v = Vertices(object.records[0]);
    ASSERT_EQ(v.size(), c.vertices);
    EXPECT_NEAR(v.front().x, c.from, 1e-3f);
    EXPECT_NEAR(v.back().x, c.to, 1e-3f);
  }
}

TEST_F(LineNodeTest, BandsStopBeforeTheRecordPassesSixteenBitIndices) {
  // 200 one-unit segments: 400 samples and 1199 vertices a band; 60 spots would need 71,940.
  GraphPictureSpec line = LineSpec();
  line.line.segments.assign(200, GraphLineSegmentSpec{1, 10, 0});
  SVI_PtclSys_Obj& object = Start(SpotsGraph(60, line));
  ASSERT_EQ(object.records.size(), 1u);
  const DrawBatchRecord& record = object.records[0];
  EXPECT_EQ(record.vertices.vertexCount, 54 * 1199);  // the bands that fit, whole
  EXPECT_EQ(record.primitiveCount(), 54u * 4u * 399u);
}

// The fault of the line-like nodes: the picture counts and draws its children's and radial glow's records, so
// the node must fill each of them, in the order they are drawn.
TEST_F(LineNodeTest, WithChildrenAndARadialGlowEveryRecordIsFilledAndDrawnOnce) {
  for (GraphNodeKind kind : {GraphNodeKind::kLine, GraphNodeKind::kTrace}) {
    for (std::int32_t order : {0, 1}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(kind) << " order " << order);
      GraphPictureSpec node;
      node.node = kind;
      node.radialGlow.on = 1;
      node.childrenOrder = order;
      GraphPictureSpec child;
      child.physics = GraphPhysicsKind::kGroup;
      child.imageName = u"none.bmp";
      node.children.push_back(child);
      SVI_PtclSys_Obj& object = Start(SpotsGraph(2, node));
      auto* parent = NodeAt<SVI_PtclSysNode_Picture>(Root(), 0);
      GiveImage(*NodeAt<SVI_PtclSysNode_Picture>(*parent, 0), 16, 16);
      if (auto* trace = dynamic_cast<SVI_PtclSysNode_Trace*>(parent)) {
        // Move the spots so their trails have points.
        ParticleCells unused;
        for (int f = 0; f < 5; ++f) {
          for (const ParticleCell& p : *parent->Particles()) p->position().x += 10.0f;
          trace->trace->Update(unused, nullptr, 0.1f);
        }
      }
      std::size_t index = 0;
      Root().BuildDrawRecords(object, index);
      ASSERT_EQ(index, 3u);  // own record, radial glow, child
      ASSERT_EQ(object.records.size(), 3u);
      for (DrawBatchRecord& record : object.records) {
        EXPECT_GT(record.vertices.vertexCount, 0);
        EXPECT_GT(record.primitiveCount(), 0u);
      }
      index = 0;
      Root().Render(object, index, nullptr, nullptr);
      EXPECT_EQ(index, 3u);
    }
  }
}

TEST(LineSegments, AddInsertsAfterTheSelectionRemoveChecksTheIndexAndNamesCountFromOne) {
  SVI_PtclSysNode_Line line;
  SVI_PtclSysNode_Line::LineSegments& list = line.segments;
  ASSERT_EQ(list.ItemCount(), 1);
  EXPECT_EQ(list.current, 0);
  list.items[0]->value = 7;
  list.AddItem();  // after segment 0
  list.items[1]->value = 8;
  list.AddItem();  // after segment 0 again: between the two
  ASSERT_EQ(list.ItemCount(), 3);
  EXPECT_EQ(list.items[0]->value, 7u);
  EXPECT_EQ(list.items[1]->value, 100u);
  EXPECT_EQ(list.items[2]->value, 8u);
  list.RemoveItem(-1);
  list.RemoveItem(3);
  EXPECT_EQ(list.ItemCount(), 3);
  list.RemoveItem(0);
  EXPECT_EQ(list.items[0]->value, 100u);
  EXPECT_EQ(list.current, 0);
  list.ClearItems();
  list.current = -1;
  list.AddItem();  // appended, then selected
  EXPECT_EQ(list.ItemCount(), 1);
  EXPECT_EQ(list.current, 0);
  EXPECT_EQ(SVI_PtclSysNode_Line::LineSegments::ElementName(0), u"Segment 01");
  EXPECT_EQ(SVI_PtclSysNode_Line::LineSegments::ElementName(11), u"Segment 12");
}

TEST(LineBlocks, SegmentsAndVersionTwoFieldsAreRead) {
  RegisterSceneFamilies();
  GraphPictureSpec picture;
  picture.imageName = u"none.bmp";
  ArchiveWriter pictureBlock;
  WriteGraphPicture(pictureBlock, picture);
  struct Case {
    std::int32_t version, window;
    std::uint32_t density;
  } cases[] = {{1, 0, 100}, {2, 2, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ArchiveWriter w;
    w.Class(u"SVI_PtclSysNode_Line", c.version).U32(25).I32(2);
    for (std::uint32_t length : {40u, 60u}) {
      w.I32(9).I32(9).U32(length);
      w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1).U32(50).U32(0);  // half transparent
      w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1).U32(12).U32(0);
    }
    if (c.version > 1) w.I32(2).U32(300);
    w.Class(u"SVI_PtclSysNodePic_TexDynamic", 1).Raw(pictureBlock.Bytes());
    MemoryArchive in(w);
    std::unique_ptr<SVI_IOF_Item> item = ReadPolymorphic<SVI_IOF_Item>(in.ar());
    EXPECT_EQ(in.Remaining(), 0u);
    auto* line = dynamic_cast<SVI_PtclSysNode_Line*>(item.get());
    ASSERT_NE(line, nullptr);
    EXPECT_FLOAT_EQ(line->anchor.scaled, -0.25f);
    ASSERT_EQ(line->segments.ItemCount(), 2);
    EXPECT_EQ(line->segments.items[1]->value, 60u);
    EXPECT_EQ(line->segments.items[1]->storedWords[0], 1);  // the stored words are dropped
    EXPECT_FLOAT_EQ(line->segments.items[0]->opacity.pair.value.scaled, 0.5f);
    EXPECT_FLOAT_EQ(line->segments.items[0]->width.pair.value.scaled, 12.0f);
    EXPECT_EQ(line->windowMode.value, c.window);
    EXPECT_EQ(line->textureDensity.value, c.density);
    line->BuildSamples();
    EXPECT_FLOAT_EQ(line->totalLength, 100.0f);
  }
}

TEST(LineBlocks, AHostileSegmentCountReadsOnlyWhatTheDataHolds) {
  RegisterSceneFamilies();
  for (std::int32_t count : {-5, 0x7FFFFFFF}) {
    SCOPED_TRACE(count);
    ArchiveWriter w;
    w.Class(u"SVI_PtclSysNode_Line", 2).U32(0).I32(count).I32(0).U32(100);
    MemoryArchive in(w);
    std::unique_ptr<SVI_IOF_Item> item = ReadPolymorphic<SVI_IOF_Item>(in.ar());
    auto* line = dynamic_cast<SVI_PtclSysNode_Line*>(item.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->segments.ItemCount(), 0);
  }
}

// ---- Trace node ---------------------------------------------------------------------------------------------

namespace {

// Opens the trail fill to the tests.
class TraceProbe : public SVI_PtclSysNode_Trace {
 public:
  using SVI_PtclSysNode_Trace::FillOwnRecord;
};

GraphPictureSpec TraceSpec(std::int32_t on) {
  GraphPictureSpec p;
  p.node = GraphNodeKind::kTrace;
  p.trace.on = on;
  return p;
}

}  // namespace

TEST_F(LineNodeTest, TraceOffCountsAndFillsNothingButItsParticlesStep) {
  SVI_PtclSys_Obj& object = Start(SpotsGraph(2, TraceSpec(0)));
  EXPECT_TRUE(object.records.empty());
  auto* node = NodeAt<SVI_PtclSysNode_Trace>(Root(), 0);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Update(0.25f, nullptr), 0);
  ASSERT_EQ(node->Particles()->size(), 2u);
  EXPECT_GT(node->Particles()->at(0)->prm[kPtclAge], 0.3f);
  EXPECT_TRUE(node->trace->stripes.empty());  // nothing was tracked
  std::size_t index = 0;
  node->BuildDrawRecords(object, index);
  node->Render(object, index, nullptr, nullptr);
  EXPECT_EQ(index, 0u);
}

TEST_F(LineNodeTest, ATrailPassesAllButItsLastPointToTheOffsetter) {
  TraceProbe node;
  node.onOff.value = 1;
  StripeEntry entry;
  entry.stripe = StripeCell(new SVI_PtclSysPhys_Points());
  for (float x : {0.0f, 10.0f, 20.0f}) {
    ParticleCell point(new ParticleRecord(D3DXVECTOR3(x, 0.0f, 0.0f)));
    point->prm[kPtclScale] = 4.0f;
    point->alpha() = 0.5f;
    entry.stripe->particles.push_back(point);
  }
  node.trace->stripes.push_back(entry);
  node.traceColour.value = 0x0000FF;  // red
  DrawBatchRecord record;
  node.FillOwnRecord(record, ParticleCells());
  const std::vector<Vertex> v = LineNodeTest::Vertices(record);
  ASSERT_FALSE(v.empty());
  EXPECT_GT(record.primitiveCount(), 0u);
  int centre = 0;
  for (const Vertex& q : v) {
    centre += q.u0 == 0.5f ? 1 : 0;
    EXPECT_LE(q.x, 10.0f + 2.0f + 1e-3f);  // the band ends at the second point
    EXPECT_LE(std::fabs(q.y), 2.0f + 1e-3f);
    EXPECT_EQ(q.color, 0x7FFF0000u);
  }
  EXPECT_EQ(centre, 2);
}

TEST_F(LineNodeTest, TrailsStopBeforeTheRecordPassesSixteenBitCounts) {
  // Forty straight trails of 800 points: together far more vertices than 16-bit indices reach.
  TraceProbe node;
  node.onOff.value = 1;
  for (int t = 0; t < 40; ++t) {
    StripeEntry entry;
    entry.stripe = StripeCell(new SVI_PtclSysPhys_Points());
    for (int i = 0; i < 800; ++i) {
      ParticleCell point(new ParticleRecord(D3DXVECTOR3(3.0f * i, 10.0f * t, 0.0f)));
      point->prm[kPtclScale] = 4.0f;
      entry.stripe->particles.push_back(point);
    }
    node.trace->stripes.push_back(entry);
  }
  DrawBatchRecord record;
  node.FillOwnRecord(record, ParticleCells());
  ASSERT_GT(record.vertices.vertexCount, 30000);
  EXPECT_LE(record.vertices.vertexCount, 65535);
  const std::vector<std::uint16_t> idx = LineNodeTest::Indices(record);
  ASSERT_EQ(idx.size(), 3u * record.primitiveCount());
  std::uint16_t highest = 0;
  for (std::uint16_t i : idx) highest = std::max(highest, i);
  EXPECT_LT(highest, record.vertices.vertexCount);  // no index wrapped round to an earlier trail
}

TEST_F(LineNodeTest, RibbonModeWritesFourVerticesAPointAndFiveTrianglesAGap) {
  TraceProbe node;
  node.onOff.value = 1;
  node.drawingMode.value = SVI_PtclSysNode_Trace::kRibbon;
  for (std::size_t n : {3u, 1u}) {  // a trail of one point is skipped
    StripeEntry entry;
    entry.stripe = StripeCell(new SVI_PtclSysPhys_Points());
    for (std::size_t i = 0; i < n; ++i) {
      ParticleCell point(new ParticleRecord(D3DXVECTOR3(10.0f * i, 0.0f, 0.0f)));
      point->prm[kPtclScale] = 4.0f;
      entry.stripe->particles.push_back(point);
    }
    node.trace->stripes.push_back(entry);
  }
  DrawBatchRecord record;
  node.FillOwnRecord(record, ParticleCells());
  ASSERT_EQ(record.vertices.vertexCount, 12);
  ASSERT_EQ(record.primitiveCount(), 10u);
  const std::vector<Vertex> v = LineNodeTest::Vertices(record);
  EXPECT_FLOAT_EQ(v[1].u0, 0.5f);  // the point itself, between its two edges
  EXPECT_NEAR(v[5].x, 10.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(v[4].y - v[5].y), 2.0f, 1e-4f);  // half the point's size off the trail
  for (std::uint16_t i : LineNodeTest::Indices(record)) EXPECT_LT(i, 12);
}

TEST(TraceBlocks, TheTraceBlockIsReadAndAnotherPhysicsLeavesTheNodeWithoutTrails) {
  RegisterSceneFamilies();
  for (bool traceLine : {true, false}) {
    SCOPED_TRACE(traceLine);
    GraphPictureSpec traced = TraceSpec(1);
    traced.trace.colour = 0x123456;
    traced.imageName = u"none.bmp";
    ArchiveWriter w;
    if (traceLine) {
      WriteGraphPicture(w, traced);
    } else {
      // A constant group where the trace physics belongs.
      ArchiveWriter picture;
      traced.node = GraphNodeKind::kPicture;
      WriteGraphPicture(picture, traced);
      w.Class(u"SVI_PtclSysNode_Trace", 2).Class(u"SVI_PtclSysPhys_ConstPntGroup", 1).U32(1);
      w.Class(u"SVI_PtclSysPhys_Points", 1).Class(u"SVI_PtclSys_Physics", 3).WString(u"").U32(0);
      w.I32(0x123456).I32(1).I32(1).WString(u"Trace").Raw(picture.Bytes());
    }
    MemoryArchive in(w);
    std::unique_ptr<SVI_IOF_Item> item = ReadPolymorphic<SVI_IOF_Item>(in.ar());
    EXPECT_EQ(in.Remaining(), 0u);
    auto* node = dynamic_cast<SVI_PtclSysNode_Trace*>(item.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->traceColour.value, 0x123456u);
    EXPECT_TRUE(node->IsOn());
    EXPECT_EQ(node->SVI_PtclSys_Option::name, u"Trace");
    EXPECT_EQ(node->drawingMode.value, SVI_PtclSysNode_Trace::kOffsetBand);
    EXPECT_EQ(static_cast<bool>(node->trace), traceLine);
    EXPECT_EQ(node->Tracing(), traceLine);
    if (!traceLine) {
      EXPECT_EQ(node->Update(0.1f, nullptr), 0);
    }
  }
}

TEST_F(LineNodeTest, SwitchingTheTraceOffKillsParticlesChildrenAndTrails) {
  GraphPictureSpec traced = TraceSpec(1);
  GraphPictureSpec child;
  child.physics = GraphPhysicsKind::kGroup;
  child.imageName = u"none.bmp";
  traced.children.push_back(child);
  Start(SpotsGraph(2, traced));
  auto* node = NodeAt<SVI_PtclSysNode_Trace>(Root(), 0);
  ASSERT_EQ(node->Particles()->size(), 2u);
  ASSERT_EQ(node->trace->stripes.size(), 2u);  // each particle tracked from its birth
  ASSERT_FALSE(node->children.value.at(0)->Particles()->empty());
  node->onOff.Set(0);
  EXPECT_TRUE(node->Particles()->empty());
  EXPECT_TRUE(node->children.value.at(0)->Particles()->empty());
  EXPECT_TRUE(node->trace->stripes.empty());
}
