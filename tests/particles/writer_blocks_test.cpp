// The project writer's particle blocks read back by the particle core: every emitter kind, the trace leaf, the
// balloon with its three images and the preset; and the description lines that ask for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <typeindex>
#include <typeinfo>

#include "particles/core/emitters.h"
#include "particles/core/presets.h"
#include "particles/core/trace_leaf.h"
#include "player/document/family.h"
#include "tests/support/archive_writer.h"
#include "tools/project_writer.h"

namespace {

std::unique_ptr<SVI_PtclSys_Geometry> ReadGeometry(const ParticleGeometrySpec& plan, std::size_t* remaining) {
  RegisterSceneFamilies();
  ArchiveWriter w;
  WriteParticleGeometry(w, plan);
  MemoryArchive in(w);
  auto geometry = ReadPolymorphic<SVI_PtclSys_Geometry>(in.ar());
  *remaining = in.Remaining();
  return geometry;
}

std::unique_ptr<DS_ABObj_Constructor> ReadTree(const ParticleTreeSpec& plan, std::size_t* remaining) {
  RegisterSceneFamilies();
  ArchiveWriter w;
  WriteParticleTree(w, plan);
  MemoryArchive in(w);
  auto object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  *remaining = in.Remaining();
  return object;
}

}  // namespace

TEST(WriterBlocks, EveryEmitterKindReadsBackWhole) {
  const std::pair<ParticleGeometryKind, std::type_index> kinds[] = {
      {ParticleGeometryKind::kEmitPoint, typeid(SVI_PSGeomEmit_Point)},
      {ParticleGeometryKind::kEmitCircular, typeid(SVI_PSGeomEmit_Circular)},
      {ParticleGeometryKind::kEmitSector, typeid(SVI_PSGeomEmit_Sector)},
      {ParticleGeometryKind::kEmitRect, typeid(SVI_PSGeomEmit_Rect)},
      {ParticleGeometryKind::kEmitField, typeid(SVI_PSGeomEmit_Field)},
      {ParticleGeometryKind::kEmitStream, typeid(SVI_PSGeomEmit_Stream)},
      {ParticleGeometryKind::kEmitLine, typeid(SVI_PSGeomEmit_Line)},
      {ParticleGeometryKind::kEmitPath, typeid(SVI_PSGeomEmit_Path)},
  };
  for (const auto& [kind, type] : kinds) {
    ParticleGeometrySpec plan;
    plan.kind = kind;
    plan.count = 7;
    plan.speed = 30;
    plan.width = 40;
    plan.height = 20;
    plan.x = 5.0f;
    plan.emitter.life = 1.5f;
    plan.emitter.delay = 0.25f;
    plan.emitter.direction = 90;
    plan.emitter.spread = 10;
    plan.emitter.points = {{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, 50.0f}};
    std::size_t remaining = 1;
    auto geometry = ReadGeometry(plan, &remaining);
    ASSERT_NE(geometry, nullptr) << type.name();
    EXPECT_EQ(std::type_index(typeid(*geometry)), type);
    EXPECT_EQ(remaining, 0u) << type.name();
    auto* emitter = dynamic_cast<SVI_PSGeometry_Emitter*>(geometry.get());
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->count.value, 7u) << type.name();
    EXPECT_FLOAT_EQ(emitter->life.value, 1.5f) << type.name();
    EXPECT_FLOAT_EQ(emitter->delay.value, 0.25f) << type.name();
    EXPECT_FLOAT_EQ(emitter->speed.value.scaled, 30.0f) << type.name();
    EXPECT_FLOAT_EQ(emitter->spawnOffset.value.x, 5.0f) << type.name();
    ASSERT_NE(emitter->figure.object(), nullptr) << type.name();
    if (auto* line = dynamic_cast<SVI_PSGeometry_Line*>(emitter)) {
      ASSERT_EQ(line->path.points.size(), 3u);
      EXPECT_GT(line->PathLength(), 140.0f);  // 100 + 50 along the curve through the points
    }
  }
}

TEST(WriterBlocks, TraceLeafBalloonAndPresetReadBack) {
  ParticleTreeSpec tree;
  tree.preset = true;
  tree.presetValue = 9;
  ParticleLeafSpec trail;
  trail.imageName = u"dot.png";
  trail.imageId = 3;
  trail.type = ParticleLeafType::kTrace;
  trail.trailLifetime = 0.75f;
  ParticleLeafSpec balloon = trail;
  balloon.type = ParticleLeafType::kBalloon;
  balloon.lightMaps = {{u"one.png", 4}, {u"two.png", 5}};
  balloon.lightOpacity[0] = 100;
  balloon.lightOpacity[1] = 50;
  tree.leaves = {trail, balloon};
  std::size_t remaining = 1;
  auto object = ReadTree(tree, &remaining);
  auto* preset = dynamic_cast<SVI_PtclSysPreset*>(object.get());
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(preset->presetValue, 9u);
  ASSERT_EQ(preset->stems.value.size(), 1u);
  const NodeList& leaves = preset->stems.value[0]->children;
  ASSERT_EQ(leaves.value.size(), 2u);
  auto* trace = dynamic_cast<SVI_PSTree_Trace*>(leaves.value[0].get());
  ASSERT_NE(trace, nullptr);
  EXPECT_FLOAT_EQ(trace->lifetime.value, 0.75f);
  auto* party = dynamic_cast<SVI_PartyBalloon*>(leaves.value[1].get());
  ASSERT_NE(party, nullptr);
  float opacity[3] = {};
  party->LightMapsOpacity(opacity);
  EXPECT_FLOAT_EQ(opacity[1], 1.0f);
  EXPECT_FLOAT_EQ(opacity[2], 0.5f);
  // The balloon's texture source links its own image, then the two light maps.
  ASSERT_NE(party->texture.source(), nullptr);
  const auto& links = party->texture.source()->links;
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].id, 3);
  EXPECT_EQ(links[2].id, 5);
}

TEST(WriterBlocks, DescriptionLinesForEmittersTrailsBalloonsAndPresets) {
  const auto dir = std::filesystem::temp_directory_path() / "particles_description";
  std::filesystem::create_directories(dir);
  for (const char* name : {"bg.png", "dot.png", "l1.png", "l2.png"}) std::ofstream(dir / name) << name;
  const std::string head = "slide S\n  image bg.png\n  tree 10 20 preset 4\n";
  ProjectSpec project;
  std::string error;
  ASSERT_TRUE(ParseProjectDescription(head +
                                          "    stem emit_path count 8 speed 60 life 2 direction 90 spread 30 "
                                          "points -80,20;0,-20;80,20 attached 1\n"
                                          "    leaf point dot.png 8 trail 0.8\n"
                                          "    leaf point dot.png 40 light_maps l1.png,l2.png light_opacity 60,40\n",
                                      dir, &project, &error))
      << error;
  const ParticleTreeSpec& tree = project.slides.at(0).trees.at(0);
  EXPECT_TRUE(tree.preset);
  EXPECT_EQ(tree.presetValue, 4u);
  const ParticleGeometrySpec& stem = tree.stems.at(0);
  EXPECT_EQ(stem.kind, ParticleGeometryKind::kEmitPath);
  EXPECT_EQ(stem.count, 8u);
  EXPECT_FLOAT_EQ(stem.emitter.life, 2.0f);
  EXPECT_EQ(stem.emitter.spread, 30u);
  EXPECT_EQ(stem.emitter.attached, 1);
  ASSERT_EQ(stem.emitter.points.size(), 3u);
  EXPECT_FLOAT_EQ(stem.emitter.points[1].second, -20.0f);
  ASSERT_EQ(tree.leaves.size(), 2u);
  EXPECT_EQ(tree.leaves[0].type, ParticleLeafType::kTrace);
  EXPECT_FLOAT_EQ(tree.leaves[0].trailLifetime, 0.8f);
  const ParticleLeafSpec& balloon = tree.leaves[1];
  EXPECT_EQ(balloon.type, ParticleLeafType::kBalloon);
  ASSERT_EQ(balloon.lightMaps.size(), 2u);
  EXPECT_EQ(balloon.lightMaps[0].name, u"l1.png");
  EXPECT_EQ(balloon.lightOpacity[1], 40u);
  EXPECT_EQ(project.images.size(), 3u) << "the dot and the two light maps, each stored once";

  for (const char* bad : {"    stem emit_line points 1,2;3\n", "    stem emit_line life x\n",
                          "    leaf point dot.png 8 light_maps l1.png\n", "    leaf point dot.png 8 light_maps l1.png,none.png\n"}) {
    EXPECT_FALSE(ParseProjectDescription(head + bad, dir, &project, &error)) << bad;
    EXPECT_NE(error.find("line 4"), std::string::npos) << bad << error;
  }
  std::filesystem::remove_all(dir);
}
