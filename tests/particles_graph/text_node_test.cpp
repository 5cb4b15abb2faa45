// The 2D-text node read from the blocks the project writer stores and filled into real draw records: where a
// glyph's quad stands and which window of the glyph texture it shows, and that the children's and the radial
// glow's records are filled in the order they are drawn. The project writer's text layout and its glyph
// texture. Pixels on screen are checked by the text frame tests.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <stb/stb_image.h>

#include "particles/core/effects.h"
#include "particles/core/transforms.h"
#include "particles/graph/particle_graph.h"
#include "particles/graph/text_node.h"
#include "player/document/family.h"
#include "player/render/device_utils.h"
#include "player/render/render_context.h"
#include "tests/particles_graph/running_graph.h"
#include "tests/support/archive_writer.h"
#include "tests/support/headless_device.h"
#include "tools/graph_writer.h"

namespace {

using Vertex = GridMesh::DiffuseTex2Vertex;

// A graph at (100, 50) whose 2D-text node holds one particle per root particle (a constant group), so the test
// can give that particle a glyph's values.
ParticleGraphSpec TextNodeGraph(bool withChild, bool radialGlow) {
  ParticleGraphSpec graph;
  graph.x = 100.0f;
  graph.y = 50.0f;
  GraphPictureSpec p;
  p.node = GraphNodeKind::kText;
  p.physics = GraphPhysicsKind::kGroup;
  p.imageName = u"glyphs.png";
  p.radialGlow.on = radialGlow ? 1 : 0;
  p.size = 20;
  if (withChild) {
    GraphPictureSpec child = p;
    child.node = GraphNodeKind::kPicture;
    child.radialGlow.on = 0;
    p.children.push_back(child);
  }
  graph.pictures.push_back(p);
  return graph;
}

class TextNodeTest : public graph_test::RunningGraphTest {
 protected:
  // The object with a frame record on the text node and its child; stepped twice.
  SVI_PtclSys_Obj& Start(const ParticleGraphSpec& graph) {
    Create(graph);
    text_ = dynamic_cast<SVI_PtclSysNodePic_2DText*>(object_->description->Root()->children.value.at(0).get());
    // A loaded image's frame record without a texture: enough to fill records.
    ImageTexture image;
    image.imageWidth = image.textureWidth = image.imageHeight = image.textureHeight = 64;
    for (SVI_PtclSysNode_Picture* node : {static_cast<SVI_PtclSysNode_Picture*>(text_), Child()})
      if (node != nullptr) node->texture.textures.assign(1, image);
    return StepTwice();
  }

  SVI_PtclSysNode_Picture* Child() {
    if (text_ == nullptr || text_->children.value.empty()) return nullptr;
    return dynamic_cast<SVI_PtclSysNode_Picture*>(text_->children.value.front().get());
  }

  std::vector<Vertex> Vertices(DrawBatchRecord& record) {
    return graph_test::BufferContents<Vertex>(record.vertices.buffer,
                                              static_cast<std::size_t>(record.vertices.vertexCount));
  }

  SVI_PtclSysNodePic_2DText* text_ = nullptr;
};

}  // namespace

TEST_F(TextNodeTest, GlyphQuadSpansItsShareOfTheLineFromItsLeftEdge) {
  SVI_PtclSys_Obj& object = Start(TextNodeGraph(false, false));
  ASSERT_NE(text_, nullptr);
  ASSERT_EQ(text_->Particles()->size(), 1u);
  ParticleRecord& glyph = *text_->Particles()->front();
  // A 100 x 20 line whose glyph is the tenth from 0.2 to 0.3; its texture window u 0.5..0.9, v 0.25..0.75.
  glyph.vec[kPtclSizeFactors] = D3DXVECTOR3(100.0f, 20.0f, 0.0f);
  glyph.secondRect[0] = 0.2f;
  glyph.secondRect[1] = 0.3f;
  glyph.cellRect[0] = 0.5f;
  glyph.cellRect[1] = 0.9f;
  glyph.cellRect[2] = 0.25f;
  glyph.cellRect[3] = 0.75f;
  glyph.colour() = D3DXVECTOR3(1.0f, 0.5f, 0.0f);
  std::size_t index = 0;
  text_->BuildDrawRecords(object, index);
  EXPECT_EQ(index, 1u);
  const std::vector<Vertex> v = Vertices(object.records[0]);
  ASSERT_EQ(v.size(), 4u);
  const D3DXVECTOR3 origin = glyph.GetWorldOrigin();
  EXPECT_NEAR(v[1].x, origin.x + 20.0f, 1e-3f);  // vertex 1: the glyph's top left
  EXPECT_NEAR(v[1].y, origin.y, 1e-3f);
  EXPECT_NEAR(v[3].x - v[1].x, 10.0f, 1e-3f);    // 10 wide
  EXPECT_NEAR(v[0].y - v[1].y, 20.0f, 1e-3f);    // the line's height, downwards
  EXPECT_NEAR(v[2].x, v[3].x, 1e-3f);
  // The same tenth of the texture window: 0.5 + 0.2 x 0.4 to 0.5 + 0.3 x 0.4.
  EXPECT_NEAR(v[1].u0, 0.58f, 1e-5f);
  EXPECT_NEAR(v[3].u0, 0.62f, 1e-5f);
  EXPECT_FLOAT_EQ(v[1].v0, 0.25f);
  EXPECT_FLOAT_EQ(v[0].v0, 0.75f);
  EXPECT_FLOAT_EQ(v[0].u1, v[0].u0);
  EXPECT_EQ(v[0].color, 0xFFFF7F00u);  // the node's white times the particle's colour, full alpha
}

TEST_F(TextNodeTest, ChildrenAndRadialGlowRecordsAreFilledInDrawingOrder) {
  SVI_PtclSys_Obj& object = Start(TextNodeGraph(true, true));
  ASSERT_NE(text_, nullptr);
  // Own record, radial glow, child: every record the update counted is filled, none left empty.
  ASSERT_EQ(object.records.size(), 3u);
  for (std::size_t i = 0; i < object.records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Vertices(object.records[i]).size(), 4u);
  }
  std::size_t index = 0;
  text_->BuildDrawRecords(object, index);
  EXPECT_EQ(index, 3u);
}

TEST_F(TextNodeTest, NoImageEmptiesTheRecordInsteadOfKeepingOldGlyphs) {
  SVI_PtclSys_Obj& object = Start(TextNodeGraph(false, false));
  ASSERT_NE(text_, nullptr);
  ASSERT_EQ(Vertices(object.records[0]).size(), 4u);
  text_->texture.textures.clear();
  std::size_t index = 0;
  text_->BuildDrawRecords(object, index);
  EXPECT_EQ(object.records[0].primitiveCount(), 0);
}

TEST_F(TextNodeTest, CrawlingGlyphsStandUprightWithTheirFootOnALeftToRightCurve) {
  // A standing crawl (speed 0, no gap before it comes round) of two glyphs along a curve from (0, 100) to
  // (200, 100).
  ParticleGraphSpec graph;
  GraphPictureSpec p;
  p.node = GraphNodeKind::kText;
  p.physics = GraphPhysicsKind::kText;
  p.imageName = u"glyphs.png";
  p.figure.kind = GraphFigureKind::kStripe;
  p.text.text = "AB";
  p.text.height = 20;
  p.text.crawl = true;
  p.text.crawlSpeed = 0;
  p.text.gap = 0;
  p.text.curve = {0.0f, 100.0f, 200.0f, 100.0f};
  std::string why;
  ASSERT_TRUE(LayOutText(p.text, &why)) << why;
  const TextLineBox line = p.text.layout.lines.front();
  graph.pictures.push_back(p);
  SVI_PtclSys_Obj& object = Start(graph);
  ASSERT_NE(text_, nullptr);
  ASSERT_EQ(text_->Particles()->size(), 2u);
  // All their motion comes from the text physics: the node gives them none of the picture's transforms.
  for (const ParticleCell& glyph : *text_->Particles())
    for (SVI_PtclTransform* t : glyph->transforms) {
      EXPECT_EQ(dynamic_cast<PtclTr_EffectsVector*>(t), nullptr);
      EXPECT_EQ(dynamic_cast<PtclTr_InheritAge*>(t), nullptr);
    }
  const std::vector<Vertex> v = Vertices(object.records[0]);
  ASSERT_EQ(v.size(), 8u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TextGlyphBox& g = line.glyphs[i];
    const Vertex* q = &v[4 * i];
    EXPECT_NEAR(q[1].x, g.x, 1e-2f);                 // top left: at its place along the curve,
    EXPECT_NEAR(q[1].y, 100.0f - line.height, 1e-2f);  // a line height above it
    EXPECT_NEAR(q[0].y, 100.0f, 1e-2f);                // its foot on the curve
    EXPECT_NEAR(q[3].x - q[1].x, g.width, 1e-2f);      // running on along it, not turned
    EXPECT_NEAR(q[3].y, q[1].y, 1e-2f);
  }
}

TEST(TextLayout, GlyphsTileTheirLinesAndEveryInkedCodeHasItsCell) {
  GraphTextSpec text;
  text.text = "Ab c|de";
  text.height = 32;
  std::string why;
  ASSERT_TRUE(LayOutText(text, &why)) << why;
  const TextLayout& layout = text.layout;
  ASSERT_EQ(layout.lines.size(), 2u);
  ASSERT_EQ(layout.lines[0].glyphs.size(), 4u);
  ASSERT_EQ(layout.lines[1].glyphs.size(), 2u);
  for (const TextLineBox& line : layout.lines) {
    float x = 0.0f;
    for (const TextGlyphBox& g : line.glyphs) {
      EXPECT_FLOAT_EQ(g.x, x);  // each glyph starts where the one before ends
      EXPECT_FLOAT_EQ(g.height, line.height);
      x += g.width;
    }
    EXPECT_FLOAT_EQ(line.width, x);
    EXPECT_FLOAT_EQ(line.x, -line.width / 2.0f);  // centred on the origin
    EXPECT_GT(line.baseline, 0.0f);
    EXPECT_LT(line.baseline, line.height);
  }
  EXPECT_FLOAT_EQ(layout.lines[1].y - layout.lines[0].y, layout.lines[0].height);
  EXPECT_FLOAT_EQ(layout.lines[0].y, -layout.lines[0].height);  // two lines about the origin
  EXPECT_FALSE(layout.lines[0].glyphs[2].visible);  // the space
  EXPECT_EQ(layout.atlas.size(), 5u);               // A b c d e: no cell for the space
  EXPECT_EQ(layout.atlas.count(' '), 0u);

  // The texture: white ink in the alpha channel inside each character's cell, nothing between the cells.
  int w = 0, h = 0, channels = 0;
  stbi_uc* rgba = stbi_load_from_memory(layout.png.data(), static_cast<int>(layout.png.size()), &w, &h, &channels, 4);
  ASSERT_NE(rgba, nullptr);
  auto inkIn = [&](float left, float right) {
    int ink = 0;
    for (int y = 0; y < h; ++y)
      for (int x = static_cast<int>(left * w); x < static_cast<int>(right * w); ++x) ink += rgba[(y * w + x) * 4 + 3] > 128;
    return ink;
  };
  for (const auto& [glyphCode, r] : layout.atlas) {
    const auto code = glyphCode;  // a plain copy: the lambda below captures it
    SCOPED_TRACE(code);
    EXPECT_GT(inkIn(r.left, r.right), 10);
    EXPECT_NEAR((r.right - r.left) * static_cast<float>(w), 0.0f + [&] {
      for (const TextLineBox& line : layout.lines)
        for (const TextGlyphBox& g : line.glyphs)
          if (g.code == code) return g.width;
      return -1.0f;
    }(), 1e-3f);  // one texture pixel per scene unit
  }
  stbi_image_free(rgba);
}

TEST(TextLayout, DescriptionLinesMakeTextPicturesAndNameMistakes) {
  std::vector<ParticleGraphSpec> graphs(1);
  std::vector<std::string> stored;
  const GraphImageStore store = [&](const std::string& name, std::vector<std::uint8_t> bytes, std::u16string* n,
                                    std::int64_t* id) {
    stored.push_back(name);
    *n = u"glyphs";
    *id = 7;
    return !bytes.empty();
  };
  std::string why;
  ASSERT_TRUE(ParseTextLine({"text", "plain", "effect", "zoom", "out", "fly", "duration", "0", ":", "Hi", "there"},
                            graphs, store, &why)) << why;
  ASSERT_EQ(graphs[0].pictures.size(), 1u);
  const GraphPictureSpec& p = graphs[0].pictures[0];
  EXPECT_EQ(p.node, GraphNodeKind::kText);
  EXPECT_EQ(p.text.text, "Hi there");
  EXPECT_EQ(p.text.appear.kind, TextEffectKind::kZoom);
  EXPECT_EQ(p.text.disappear.kind, TextEffectKind::kFly);
  EXPECT_EQ(p.text.appear.duration, 0u);
  EXPECT_EQ(p.figure.kind, GraphFigureKind::kRect);
  EXPECT_GE(static_cast<float>(p.figure.width), p.text.layout.lines[0].width);
  EXPECT_EQ(p.imageId, 7);
  EXPECT_EQ(graphs[0].timeLineKind, 1);
  EXPECT_EQ(stored.size(), 1u);

  ASSERT_TRUE(ParseTextLine({"text", "crawl", "curve", "0,0,100,0", ":", "Go"}, graphs, store, &why)) << why;
  EXPECT_EQ(graphs[0].pictures[1].figure.kind, GraphFigureKind::kStripe);
  EXPECT_EQ(graphs[0].pictures[1].text.curve, (std::vector<float>{0, 0, 100, 0}));

  const std::vector<std::vector<std::string>> bad = {
      {"text", "plain", "Hi"},                                // no ':'
      {"text", "plain", ":"},                                 // no words
      {"text", "wavy", ":", "Hi"},                            // no such kind
      {"text", "plain", "effect", "spin", ":", "Hi"},         // no such effect
      {"text", "plain", "timeline", "1,2,3", ":", "Hi"},      // four times
      {"text", "crawl", ":", "Hi"},                           // a crawl needs its curve
      {"text", "plain", "curve", "0,0,1", ":", "Hi"},         // pairs
  };
  for (const auto& words : bad) {
    SCOPED_TRACE(words[2]);
    EXPECT_FALSE(ParseTextLine(words, graphs, store, &why));
  }
  std::vector<ParticleGraphSpec> none;
  EXPECT_FALSE(ParseTextLine({"text", "plain", ":", "Hi"}, none, store, &why));
}
