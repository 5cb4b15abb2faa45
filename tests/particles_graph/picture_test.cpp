// Picture nodes and their options read from the blocks the project writer stores, stepped on a headless device
// and filled into real draw records: where the quads stand, their colours and texture coordinates, the
// technique of a frame, the records and pre-pass steps the walks take, the radial glow's quads and the glow
// and shadow settings. Pixels on screen are checked by the frame tests.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "particles/graph/particle_graph.h"
#include "particles/core/transforms.h"
#include "particles/graph/picture.h"
#include "player/document/family.h"
#include "player/document/slide_renderer.h"
#include "player/render/device_utils.h"
#include "player/render/render_context.h"
#include "tests/support/archive_writer.h"
#include "tests/support/headless_device.h"
#include "tools/graph_writer.h"
#include "tools/project_writer.h"

namespace {

using Vertex = GridMesh::DiffuseTex2Vertex;

// A graph at (100, 50) whose one picture places a row of `columns` fixed spots on a 100 x 20 rectangle.
ParticleGraphSpec SpotsGraph(std::uint32_t columns, const GraphPictureSpec& look = {}) {
  ParticleGraphSpec graph;
  graph.x = 100.0f;
  graph.y = 50.0f;
  GraphPictureSpec p = look;
  p.physics = GraphPhysicsKind::kFixedSpots;
  p.figure.kind = GraphFigureKind::kRect;
  p.figure.width = 100;
  p.figure.height = 20;
  p.columns = columns;
  p.rows = 1;
  p.imageName = u"none.bmp";
  graph.pictures.push_back(p);
  return graph;
}

std::unique_ptr<SVI_PtclSys_Constructor> Read(const ParticleGraphSpec& graph) {
  RegisterSceneFamilies();
  ArchiveWriter w;
  WriteParticleGraph(w, graph);
  MemoryArchive in(w);
  auto object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  return std::unique_ptr<SVI_PtclSys_Constructor>(dynamic_cast<SVI_PtclSys_Constructor*>(object.release()));
}

SVI_PtclSysNode_Picture* PictureAt(SVI_PtclSys_Node& node, std::size_t i) {
  return dynamic_cast<SVI_PtclSysNode_Picture*>(node.children.value.at(i).get());
}

// The frame record a loaded image would give: `width` pixels wide, square cells, no textures.
void GiveImage(SVI_PtclSysNode_Picture& picture, UINT width) {
  ImageTexture image;
  image.imageWidth = image.textureWidth = width;
  image.imageHeight = image.textureHeight = width;
  picture.texture.textures.assign(1, image);
}

// A slide renderer that only counts the pre-pass steps asked of it.
class CountingRenderer final : public DS_2D_Light {
 public:
  void AdvancePrePass(std::int32_t* remaining, bool nextConsumes) override {
    ++steps;
    consumed = nextConsumes;
    if (remaining != nullptr) --*remaining;
  }
  int steps = 0;
  bool consumed = true;
};

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = CreateHeadlessDevice(320, 180);
    ASSERT_NE(device_, nullptr) << "no headless device";
    SetPlayerDevice(device_);
    RenderContext* context = RenderContext::Current();
    savedWidth_ = context->imageWidth;
    savedHeight_ = context->imageHeight;
    context->imageWidth = 320.0f;
    context->imageHeight = 180.0f;
  }
  void TearDown() override {
    object_.reset();
    if (device_ == nullptr) return;
    RenderContext::Current()->imageWidth = savedWidth_;
    RenderContext::Current()->imageHeight = savedHeight_;
    SetPlayerDevice(nullptr);
    device_->Release();
  }

  // Makes the runtime object and steps it twice (the first frame steps by 0).
  SVI_PtclSys_Obj& Start(const ParticleGraphSpec& graph, UINT imageWidth = 0) {
    description_ = Read(graph);
    object_.reset(static_cast<SVI_PtclSys_Obj*>(description_->CreateRenderObject()));
    if (imageWidth != 0) GiveImage(*PictureAt(*object_->description->Root(), 0), imageWidth);
    object_->Update(0.0f);
    object_->Update(0.1f);
    return *object_;
  }

  std::vector<Vertex> Vertices(DrawBatchRecord& record) {
    std::vector<Vertex> out(static_cast<std::size_t>(record.vertices.vertexCount));
    void* data = nullptr;
    if (record.vertices.buffer == nullptr || FAILED(record.vertices.buffer->Lock(0, 0, &data, 0))) return {};
    std::memcpy(out.data(), data, out.size() * sizeof(Vertex));
    record.vertices.buffer->Unlock();
    return out;
  }

  IDirect3DDevice9* device_ = nullptr;
  float savedWidth_ = 0.0f, savedHeight_ = 0.0f;
  std::unique_ptr<SVI_PtclSys_Constructor> description_;
  std::unique_ptr<SVI_PtclSys_Obj> object_;
};

D3DXVECTOR3 Centre(const Vertex* q) {
  return D3DXVECTOR3((q[0].x + q[3].x) / 2.0f, (q[0].y + q[3].y) / 2.0f, (q[0].z + q[3].z) / 2.0f);
}

}  // namespace

TEST_F(PictureTest, QuadsStandOnTheParticlesAtThePictureSize) {
  GraphPictureSpec look;
  look.size = 10;
  SVI_PtclSys_Obj& object = Start(SpotsGraph(2, look), 40);
  SVI_PtclSysNode_Picture* picture = PictureAt(*object.description->Root(), 0);
  ASSERT_EQ(object.records.size(), 1u);
  const ParticleCells& particles = *picture->Particles();
  ASSERT_EQ(particles.size(), 2u);
  const std::vector<Vertex> v = Vertices(object.records[0]);
  ASSERT_EQ(v.size(), 8u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const D3DXVECTOR3 at = particles[i]->GetWorldOrigin();
    const D3DXVECTOR3 c = Centre(&v[4 * i]);
    EXPECT_NEAR(c.x, at.x, 1e-3f);
    EXPECT_NEAR(c.y, at.y, 1e-3f);
    EXPECT_NEAR(v[4 * i + 2].x - v[4 * i].x, 10.0f, 1e-3f);  // the size across
    EXPECT_NEAR(v[4 * i].y - v[4 * i + 1].y, 10.0f, 1e-3f);  // square cells: as high; vertex 1 is the top
    EXPECT_FLOAT_EQ(v[4 * i + 1].u0, 0.0f);
    EXPECT_FLOAT_EQ(v[4 * i + 1].v0, 0.0f);
    EXPECT_FLOAT_EQ(v[4 * i + 2].u0, 1.0f);
    EXPECT_FLOAT_EQ(v[4 * i + 2].v0, 1.0f);
  }
  // The spots sit a quarter and three quarters along the rectangle around the root point.
  EXPECT_NEAR(Centre(&v[0]).x, 75.0f, 1e-3f);
  EXPECT_NEAR(Centre(&v[4]).x, 125.0f, 1e-3f);
  EXPECT_NEAR(Centre(&v[0]).y, 50.0f, 1e-3f);
}

TEST_F(PictureTest, ColourAndTransparencyClampEachChannel) {
  struct Case {
    std::uint32_t colour, transparency;
    float factor, alpha;
    D3DCOLOR expect;
  } cases[] = {
      {0x0000FF, 0, 1.0f, 1.0f, 0xFFFF0000},    // red from the low byte
      {0x000080, 0, 2.0f, 1.0f, 0xFFFF0000},    // 128 x 2 saturates instead of wrapping to 0
      {0xFF8000, 0, 1.0f, 3.0f, 0xFF0080FF},    // a particle alpha above 1 counts as 1
      {0xFFFFFF, 100, 1.0f, 1.0f, 0x00FFFFFF},  // transparency 100: no alpha whatever the particle's
      {0xFFFFFF, 0, -1.0f, -1.0f, 0x00000000},  // negative factors give 0, not high bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    GraphPictureSpec look;
    look.size = 10;
    look.colour = c.colour;
    look.transparency = c.transparency;
    SVI_PtclSys_Obj& object = Start(SpotsGraph(1, look), 40);
    SVI_PtclSysNode_Picture* picture = PictureAt(*object.description->Root(), 0);
    ParticleRecord& p = *picture->Particles()->at(0);
    p.colour() = D3DXVECTOR3(c.factor, c.factor, c.factor);
    p.alpha() = c.alpha;
    std::size_t index = 0;
    picture->BuildDrawRecords(object, index);
    EXPECT_EQ(Vertices(object.records[0]).at(0).color, c.expect);
  }
}

TEST_F(PictureTest, AtlasCellModesAtBirth) {
  struct Case {
    std::int32_t columns, rows, mode;
    bool animated;
  } cases[] = {{1, 1, 0, false}, {2, 3, 0, true}, {2, 3, 1, false}, {2, 3, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SVI_PtclSys_Obj& object = Start(SpotsGraph(8), 40);
    SVI_PtclSysNode_Picture* picture = PictureAt(*object.description->Root(), 0);
    SVI_TextureSRC* source = picture->texture.source();
    source->setting1 = c.columns;
    source->setting2 = c.rows;
    source->frames.value = c.mode;
    picture->Reseed();
    ASSERT_EQ(picture->Particles()->size(), 8u);
    bool varied = false;
    for (const ParticleCell& cell : *picture->Particles()) {
      bool animation = false;
      for (SVI_PtclTransform* t : cell->transforms) animation |= dynamic_cast<PtclTr_TexAtlasAnimation*>(t) != nullptr;
      EXPECT_EQ(animation, c.animated);
      const float column = cell->atlasCell[0], row = cell->atlasCell[2];
      EXPECT_TRUE(column >= 0.0f && column < static_cast<float>(c.columns) && column == std::floor(column));
      EXPECT_TRUE(row >= 0.0f && row < static_cast<float>(c.rows) && row == std::floor(row));
      varied |= column != 0.0f || row != 0.0f;
    }
    EXPECT_EQ(varied, c.mode == 1) << "only the random mode picks cells at birth";
  }
}

TEST_F(PictureTest, FlipsAtlasCellsAndTheSceneMarker) {
  GraphPictureSpec look;
  look.size = 10;
  SVI_PtclSys_Obj& object = Start(SpotsGraph(1, look), 40);
  SVI_PtclSysNode_Picture* picture = PictureAt(*object.description->Root(), 0);
  picture->texture.source()->setting1 = 4;  // a 4 x 2 atlas, the particle in column 2, row 1
  picture->texture.source()->setting2 = 2;
  picture->flipH.value = 1;
  ParticleRecord& p = *picture->Particles()->at(0);
  p.atlasCell[0] = 2.0f;
  p.atlasCell[2] = 1.0f;
  std::size_t index = 0;
  picture->BuildDrawRecords(object, index);
  std::vector<Vertex> v = Vertices(object.records[0]);
  EXPECT_FLOAT_EQ(v[1].u0, 0.75f);  // mirrored: the left corner takes the cell's right edge
  EXPECT_FLOAT_EQ(v[2].u0, 0.5f);
  EXPECT_FLOAT_EQ(v[1].v0, 0.5f);
  EXPECT_FLOAT_EQ(v[0].v0, 1.0f);
  EXPECT_FLOAT_EQ(v[1].u1, v[1].u0);  // the second coordinates follow the first
  EXPECT_STREQ(picture->Technique(), "BlendNormal_PMTexture");

  // A particle showing the scene reads it where the quad stood at birth, in target fractions.
  p.flags |= kPtclBackgroundTexture;
  picture->additive.value = 1;
  index = 0;
  picture->BuildDrawRecords(object, index);
  v = Vertices(object.records[0]);
  EXPECT_STREQ(picture->Technique(), "BlendSum");
  const D3DXVECTOR3 born(p.birth._41, p.birth._42, p.birth._43);
  EXPECT_NEAR(v[1].u1, (born.x - 5.0f) / 320.0f, 1e-5f);
  EXPECT_NEAR(v[1].v1, (born.y - 5.0f) / 180.0f, 1e-5f);
  p.flags &= ~kPtclBackgroundTexture;
  index = 0;
  picture->BuildDrawRecords(object, index);
  EXPECT_STREQ(picture->Technique(), "BlendSum_PMTexture");
}

TEST_F(PictureTest, OnlyAGlowReadingThePictureBelowStepsThePrePass) {
  // A picture with a normal glow over a child with a screen glow; neither has a frame texture to draw.
  GraphPictureSpec child;
  child.physics = GraphPhysicsKind::kGroup;
  child.imageName = u"none.bmp";
  child.glow.on = 1;
  child.glow.blend = 1;
  child.radialGlow.on = 1;
  GraphPictureSpec look;
  look.glow.on = 1;
  look.glow.blend = 0;
  look.children.push_back(child);
  SVI_PtclSys_Obj& object = Start(SpotsGraph(2, look));
  EXPECT_EQ(object.records.size(), 3u);  // one for the parent, two for the child's quads and radial glow
  std::int32_t remaining = object.NeedsPrePass();
  EXPECT_EQ(remaining, 1);
  CountingRenderer renderer;
  object.Render(&renderer, &remaining);
  EXPECT_EQ(renderer.steps, 1);
  EXPECT_FALSE(renderer.consumed);
  EXPECT_EQ(remaining, 0);
}

TEST_F(PictureTest, RadialGlowQuadsAreAShareOfThePictureSize) {
  GraphPictureSpec look;
  look.size = 64;
  look.radialGlow.on = 1;
  look.radialGlow.size = 50;
  look.radialGlow.colour = 0x00FF00;
  SVI_PtclSys_Obj& object = Start(SpotsGraph(2, look), 64);
  ASSERT_EQ(object.records.size(), 2u);
  SVI_PtclSysNode_Picture* picture = PictureAt(*object.description->Root(), 0);
  const std::vector<Vertex> v = Vertices(object.records[1]);
  ASSERT_EQ(v.size(), 8u);
  const D3DXVECTOR3 at = picture->Particles()->at(1)->GetWorldOrigin();
  EXPECT_NEAR(Centre(&v[4]).x, at.x, 1e-3f);
  EXPECT_NEAR(v[6].x - v[4].x, 32.0f, 1e-3f);
  EXPECT_NEAR(v[4].y - v[5].y, 32.0f, 1e-3f);
  EXPECT_EQ(v[4].color, 0xFF00FF00u);
  EXPECT_FLOAT_EQ(v[5].u0, 0.0f);
  EXPECT_FLOAT_EQ(v[6].v0, 1.0f);

  picture->options.radialGlow.colour.alpha.Set(100);
  std::size_t index = 0;
  picture->BuildDrawRecords(object, index);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(Vertices(object.records[1]).at(0).color >> 24, 0u);
}

TEST(PictureBlocks, PictureAndOptionsReadEveryField) {
  ParticleGraphSpec graph = SpotsGraph(3);
  GraphPictureSpec& p = graph.pictures[0];
  p.size = 33;
  p.colour = 0x123456;
  p.transparency = 40;
  p.additive = 1;
  p.childrenOrder = 1;
  p.rotation = 30;
  p.glow = {1, 2, 4, 0x0000FF, 150, 30};
  p.radialGlow.on = 1;
  p.radialGlow.size = 80;
  p.radialGlow.blend = 1;
  p.shadow.on = 1;
  p.shadow.distance = 20;
  p.shadow.direction = 90;
  p.shadow.opacity = 70;
  auto description = Read(graph);
  ASSERT_NE(description, nullptr);
  SVI_PtclSysNode_Picture* picture = PictureAt(*description->Root(), 0);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->size.value, 33u);
  EXPECT_EQ(picture->colour.colour.value, 0x123456u);
  EXPECT_EQ(picture->colour.alpha.value, 40u);
  EXPECT_EQ(picture->additive.value, 1);
  EXPECT_EQ(picture->childrenOrder.value, 1);
  EXPECT_EQ(picture->rotation->angles->value.value, 30u);
  EXPECT_NE(picture->Points(), nullptr);
  const SVI_PtclSysOptionGroup& o = picture->options;
  EXPECT_EQ(o.glow.blendMode.value, 2);
  EXPECT_EQ(o.glow.blurPasses.value, 4);
  EXPECT_EQ(o.glow.colour.value, 0x0000FFu);
  EXPECT_FLOAT_EQ(o.glow.brightness.scaled, 3.0f);
  EXPECT_EQ(o.glow.surface.quality.value, 30);
  EXPECT_TRUE(o.radialGlow.IsOn());
  EXPECT_FLOAT_EQ(o.radialGlow.size.scaled, 0.8f);
  EXPECT_STREQ(o.radialGlow.Technique(), "BlendSum");
  EXPECT_NE(o.radialGlow.texture->source(), nullptr);
  EXPECT_TRUE(o.shadow.IsOn());
  EXPECT_FLOAT_EQ(o.shadow.opacity.scaled, 0.7f);
  const D3DXVECTOR3 d = o.shadow.Offset();  // 20 along 90 degrees: up the screen
  EXPECT_NEAR(d.x, 0.0f, 1e-4f);
  EXPECT_NEAR(d.y, -20.0f, 1e-4f);
  EXPECT_EQ(picture->Options(), &picture->options.glow);
}

TEST(PictureOptions, DefaultsAndGlowTechniques) {
  SVI_PtclSysOption_Shadow shadow;
  const D3DXVECTOR3 d = shadow.Offset();  // 10 along 315 degrees
  EXPECT_NEAR(d.x, 10.0f * std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(d.y, 10.0f * std::sqrt(0.5f), 1e-4f);
  EXPECT_FALSE(shadow.IsOn());
  EXPECT_EQ(shadow.name, u"Shadow");

  SVI_PtclSysOption_Glow glow;
  EXPECT_EQ(glow.blendMode.value, 3);
  EXPECT_FLOAT_EQ(glow.brightness.scaled, 2.0f);
  struct Case {
    int mode;
    bool background;
    const char* technique;
    bool counts;
  } cases[] = {
      {0, true, "DrawGlowNormal", false},     {1, true, "DrawGlowScreen", true},
      {2, true, "DrawGlowColorDodge", true},  {2, false, "DrawGlowNormal", true},
      {3, true, "DrawGlowLinearDodge", true}, {7, true, "DrawGlowNormal", true},
  };
  glow.onOff.value = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    glow.blendMode.value = c.mode;
    EXPECT_STREQ(glow.Technique(c.background), c.technique);
    EXPECT_EQ(glow.CountsPrePass(), c.counts);
  }
  glow.onOff.value = 0;
  EXPECT_FALSE(glow.CountsPrePass());
}

TEST(PictureBlocks, AtlasOfNoColumnsCountsAsOne) {
  SVI_PtclSysNode_Picture picture;
  EXPECT_EQ(picture.AtlasColumns(), 1);
  RegisterSceneFamilies();
  picture.texture.value = DS_SafePtr<SVI_TextureSRC>(CreateDefault<SVI_TextureSRC>(u"SVI_ImgFileTex").release());
  ASSERT_NE(picture.texture.source(), nullptr);
  picture.texture.source()->setting1 = 0;
  picture.texture.source()->setting2 = -3;
  EXPECT_EQ(picture.AtlasColumns(), 1);
  EXPECT_EQ(picture.AtlasRows(), 1);
}

TEST(PictureBlocks, ProjectDescriptionLinesMakeGraphsAndNameMistakes) {
  const auto dir = std::filesystem::temp_directory_path() / "graph_description";
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "dot.png") << "image bytes"; }
  const std::string head = "slide S\n  image dot.png\n  graph 10 20 speed 50\n";
  ProjectSpec project;
  std::string error;
  ASSERT_TRUE(ParseProjectDescription(head +
                                          "    picture spots dot.png rect 200,100 at 5,-5 grid 4,3 size 40 "
                                          "glow 1 radial 80 shadow 12 spin 90 atlas 2,2 cells 1\n"
                                          "    child swarm dot.png sector 60,10,90,180 count 7 order 1\n",
                                      dir, &project, &error))
      << error;
  const ParticleGraphSpec& graph = project.slides.at(0).graphs.at(0);
  EXPECT_FLOAT_EQ(graph.y, 20.0f);
  EXPECT_EQ(graph.speed, 50u);
  const GraphPictureSpec& p = graph.pictures.at(0);
  EXPECT_EQ(p.physics, GraphPhysicsKind::kFixedSpots);
  EXPECT_EQ(p.figure.kind, GraphFigureKind::kRect);
  EXPECT_FLOAT_EQ(p.figure.y, -5.0f);
  EXPECT_EQ(p.rows, 3u);
  EXPECT_EQ(p.glow.on, 1);
  EXPECT_EQ(p.glow.blend, 1);
  EXPECT_EQ(p.radialGlow.size, 80u);
  EXPECT_EQ(p.shadow.distance, 12u);
  EXPECT_EQ(p.atlasRows, 2);
  EXPECT_EQ(p.cellMode, 1);
  EXPECT_EQ(p.imageId, project.slides[0].imageId) << "one image, one store record";
  const GraphPictureSpec& child = p.children.at(0);
  EXPECT_EQ(child.figure.span, 180u);
  EXPECT_EQ(child.count, 7u);
  EXPECT_EQ(child.childrenOrder, 1);

  for (const char* bad : {"    picture nest dot.png\n", "    picture spots dot.png grid 3\n",
                          "    picture spots missing.png\n", "    picture spots dot.png glitter 1\n"}) {
    EXPECT_FALSE(ParseProjectDescription(head + bad, dir, &project, &error)) << bad;
    EXPECT_NE(error.find("line 4"), std::string::npos) << bad << error;
  }
  EXPECT_FALSE(ParseProjectDescription("slide S\n  picture spots dot.png\n", dir, &project, &error));
  EXPECT_EQ(error, "line 2: picture before the first graph");
  EXPECT_FALSE(ParseProjectDescription("slide S\n  graph 1 2\n  child spots dot.png\n", dir, &project, &error));
  EXPECT_EQ(error, "line 3: child before the first picture");
  std::filesystem::remove_all(dir);
}
