// The classic engine block: its stored versions, assignment and copies, and its clocks.
#include <gtest/gtest.h>

#include "particles/classic/engine.h"
#include "platform/base/random.h"
#include "tests/particles_classic/engine_blocks.h"
#include "tests/support/archive_writer.h"

using classic_test::EngineBlock;
using classic_test::WriteEngine;

namespace {

// A block whose every field differs from the engine's defaults.
EngineBlock Unusual() {
  EngineBlock b;
  b.columns = 4;
  b.rows = 2;
  b.frameSpeed = 250;
  b.reverseFrames = 1;
  b.mirrorV = 1;
  b.mirrorU = 1;
  b.size = 48;
  b.colours = {0x112233, 0x445566};
  b.transparency = 40;
  b.growEnd = 10;
  b.shrinkStart = 60;
  b.sizeJitter = 5;
  b.spinDirection = 2;
  b.spinSpeed = 40;
  b.spinJitter = 30;
  b.blendMode = 1;
  b.startSize = 25;
  b.endSize = 75;
  b.startOpacityFirst = 11;
  b.startOpacity = 22;
  b.rotationMode = 1;
  b.angle = 45;
  b.glowMode = 2;
  b.blurQuality = 30;
  b.glowBrightness = 150;
  b.opacityOscillation = {7, 8, 1};
  b.flags = 0x13;
  b.gravityDirection = 1;
  b.gravity = 20;
  b.alongOscillation = {3, 4, 1};
  return b;
}

void ReadEngine(ClassicParticleEngine& engine, const EngineBlock& b, std::uint32_t version) {
  ArchiveWriter w;
  WriteEngine(w, b, version);
  MemoryArchive in(w);
  engine.Read(in.ar(), version);
  EXPECT_EQ(in.Remaining(), 0u) << "version " << version;
}

}  // namespace

TEST(ClassicEngine, Defaults) {
  ClassicParticleEngine e;
  EXPECT_FLOAT_EQ(e.frameSpeed.scaled, 0.01f);
  EXPECT_FLOAT_EQ(e.spinSpeed.factor, 0.05f);
  EXPECT_FLOAT_EQ(e.spinJitter.scaled, 1.0f);
  EXPECT_EQ(e.colors.colours.value, std::vector<COLORREF>{0x00FFFFFFu});
  EXPECT_EQ(e.colors.alpha.scaled, 255);
  EXPECT_FLOAT_EQ(e.sizeEnvelope.p[1].scaled, 1.0f);
  EXPECT_EQ(e.blurQuality.value, 50);
  EXPECT_EQ(e.glowColor.value, 0x0000FFFFu);
  EXPECT_FLOAT_EQ(e.glowBrightness.scaled, 2.0f);
  EXPECT_EQ(e.blurPasses.value, 2);
  EXPECT_FLOAT_EQ(e.gravity.factor, 5.0f);
  EXPECT_FLOAT_EQ(e.alongOscillation.second.scaled, 50.0f);
  EXPECT_FLOAT_EQ(e.acrossOscillation.second.scaled, 50.0f);
  EXPECT_FLOAT_EQ(e.opacityOscillation.second.factor, 0.005f);
  // Fields the stored block always sets start at 0.
  EXPECT_EQ(e.size.value, 0u);
  EXPECT_EQ(e.reverseFrames.value, 0);
  EXPECT_EQ(e.mirrorU.value, 0);
  EXPECT_EQ(e.gravityDirection.value, 0);
}

// Each version reads exactly its own fields; the ones it lacks keep their defaults. Below version 4 the
// rotation follows the spin speed (40 from version 2 on, the default 0 before).
TEST(ClassicEngine, VersionTable) {
  const struct Row {
    std::uint32_t version;
    int columns;
    std::size_t colours;
    int blend;
    unsigned startOpacity;
    unsigned startSize;
    int rotation;
    unsigned angle;
    int glow;
    int quality;
    int opacityKind;
    unsigned flags;
    int alongKind;
  } rows[] = {
      {0, 1, 1, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0},      {1, 1, 1, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0},
      {2, 1, 1, 1, 0, 0, 2, 0, 0, 50, 0, 0, 0},      {3, 1, 1, 1, 22, 25, 2, 0, 0, 50, 0, 0, 0},
      {4, 1, 1, 1, 22, 25, 1, 45, 0, 50, 0, 0, 0},   {5, 1, 1, 1, 22, 25, 1, 45, 2, 30, 0, 0, 0},
      {6, 1, 1, 1, 22, 25, 1, 45, 2, 30, 0, 0, 0},   {7, 4, 1, 1, 22, 25, 1, 45, 2, 30, 0, 0, 0},
      {8, 4, 1, 1, 22, 25, 1, 45, 2, 30, 1, 0, 0},   {9, 4, 1, 1, 22, 25, 1, 45, 2, 30, 1, 0x13, 0},
      {10, 4, 1, 1, 22, 25, 1, 45, 2, 30, 1, 0x13, 1}, {11, 4, 2, 1, 22, 25, 1, 45, 2, 30, 1, 0x13, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.version);
    ClassicParticleEngine e;
    ReadEngine(e, Unusual(), r.version);
    EXPECT_EQ(e.image.value.currentName, u"spark.png");
    EXPECT_EQ(e.image.value.currentId, 7);
    EXPECT_EQ(e.effectFile.id, 185);
    EXPECT_FLOAT_EQ(e.frameSpeed.scaled, 2.5f);
    EXPECT_EQ(e.mirrorU.value, 1);
    EXPECT_EQ(e.size.value, 48u);
    EXPECT_EQ(e.colors.colours.value.front(), 0x112233u);
    EXPECT_EQ(e.colors.alpha.scaled, 153);
    EXPECT_EQ(e.Columns(), r.columns);
    EXPECT_EQ(e.colors.colours.value.size(), r.colours);
    EXPECT_EQ(e.blendMode.value, r.blend);
    EXPECT_EQ(e.opacityEnvelope.p[2].value, r.startOpacity);
    EXPECT_EQ(e.opacityEnvelope.p[3].value, 0u);  // the end opacity is never stored
    EXPECT_EQ(e.sizeEnvelope.p[2].value, r.startSize);
    EXPECT_EQ(e.rotationMode.value, r.rotation);
    EXPECT_EQ(e.angle.value, r.angle);
    EXPECT_EQ(e.glowMode.value, r.glow);
    EXPECT_EQ(e.blurQuality.value, r.quality);
    EXPECT_EQ(e.opacityOscillation.mode.value, r.opacityKind);
    EXPECT_EQ(e.flags.value, r.flags);
    EXPECT_EQ(e.alongOscillation.mode.value, r.alongKind);
  }
}

TEST(ClassicEngine, Version3RotationFollowsSpin) {
  for (const auto& [spin, rotation] : {std::pair{40u, 2}, std::pair{0u, 0}}) {
    EngineBlock b = Unusual();
    b.spinSpeed = spin;
    ClassicParticleEngine e;
    ReadEngine(e, b, 3);
    EXPECT_EQ(e.rotationMode.value, rotation) << spin;
  }
}

TEST(ClassicEngine, LatestValuesAndScales) {
  ClassicParticleEngine e;
  ReadEngine(e, Unusual(), 11);
  EXPECT_EQ(e.Rows(), 2);
  EXPECT_FLOAT_EQ(e.sizeEnvelope.p[0].scaled, 0.1f);
  EXPECT_FLOAT_EQ(e.spinSpeed.scaled, 2.0f);
  EXPECT_FLOAT_EQ(e.glowBrightness.scaled, 3.0f);
  EXPECT_FLOAT_EQ(e.gravity.scaled, 100.0f);
  EXPECT_FLOAT_EQ(e.opacityOscillation.second.scaled, 0.035f);
  EXPECT_FLOAT_EQ(e.opacityOscillation.first.scaled, 0.8f);
  EXPECT_FLOAT_EQ(e.alongOscillation.second.scaled, 3.0f);
}

// Stored lists and links that leave nothing to draw from: the colour list keeps an entry, a legacy block
// without image links keeps the current link.
TEST(ClassicEngine, EmptyListsKeepWhatTheDrawingNeeds) {
  EngineBlock b;
  b.colours.clear();
  ArchiveWriter w;
  classic_test::WriteImageLinkData(w, b);
  w.WString(u"assetpack.dll").I64(185).U32(100).I32(0).I32(0).I32(0).U32(32);
  w.U32(0).U32(0).I32(0).I32(0).U32(0);
  MemoryArchive in(w);
  ClassicParticleEngine e;
  e.Read(in.ar(), 11);
  EXPECT_EQ(e.colors.colours.value, std::vector<COLORREF>{0x00FFFFFFu});

  ArchiveWriter legacy;
  legacy.U32(0).WString(u"assetpack.dll").I64(185).U32(100).I32(0).I32(0).I32(0).U32(32).U32(0x0000FF).U32(0);
  MemoryArchive legacyIn(legacy);
  e.image.value.currentName = u"kept.png";
  e.image.value.currentId = 3;
  e.Read(legacyIn.ar(), 1);
  EXPECT_EQ(legacyIn.Remaining(), 0u);
  EXPECT_TRUE(e.image.value.links.empty());
  EXPECT_EQ(e.image.value.currentName, u"kept.png");
  EXPECT_EQ(e.image.value.currentId, 3);
  EXPECT_EQ(e.colors.colours.value.front(), 0x0000FFu);
}

namespace {

class CountingControl : public MediaControl {
 public:
  void OnParamChanged(MediaControl*) override { ++count; }
  int count = 0;
};

}  // namespace

TEST(ClassicEngine, AssignTakesValuesAndKeepsClocks) {
  ClassicParticleEngine target;
  target.frameSpeed.Set(100);
  target.AdvanceClocks(1.0f);
  target.AdvanceClocks(1.1f);
  const float frameTime = target.frameSpeed.time;
  const float previous = target.frameSpeed.previousTime;
  ASSERT_GT(frameTime, 0.0f);
  target.textures.emplace_back();

  ClassicParticleEngine source;
  ReadEngine(source, Unusual(), 11);
  source.AdvanceClocks(5.0f);
  source.AdvanceClocks(5.2f);

  CountingControl sizeListener, linkListener, mirrorListener;
  target.size.AddControl(&sizeListener);
  target.image.AddControl(&linkListener);
  target.mirrorV.AddControl(&mirrorListener);
  target.Assign(source);
  target.Assign(source);  // nothing changes: nobody is told again

  EXPECT_EQ(target.size.value, 48u);
  EXPECT_FLOAT_EQ(target.frameSpeed.scaled, 2.5f);
  EXPECT_EQ(target.colors.colours.value, source.colors.colours.value);
  EXPECT_EQ(target.opacityEnvelope.p[2].value, 22u);
  EXPECT_EQ(target.blurQuality.value, 30);
  EXPECT_EQ(target.alongOscillation.mode.value, 1);
  EXPECT_EQ(target.image.value.currentName, u"spark.png");
  EXPECT_EQ(sizeListener.count, 1);
  EXPECT_EQ(linkListener.count, 1);
  EXPECT_EQ(mirrorListener.count, 1);
  EXPECT_FLOAT_EQ(target.frameSpeed.time, frameTime);
  EXPECT_FLOAT_EQ(target.frameSpeed.previousTime, previous);
  EXPECT_EQ(target.textures.size(), 1u);
  target.size.RemoveControl(&sizeListener);
  target.image.RemoveControl(&linkListener);
  target.mirrorV.RemoveControl(&mirrorListener);
}

TEST(ClassicEngine, CopyTakesValuesAndClocksButNoRuntimeState) {
  ClassicParticleEngine source;
  ReadEngine(source, Unusual(), 11);
  source.AdvanceClocks(2.0f);
  source.AdvanceClocks(2.1f);
  source.textures.emplace_back();
  const ClassicParticleEngine copy(source);
  EXPECT_EQ(copy.size.value, 48u);
  EXPECT_EQ(copy.image.value.currentName, u"spark.png");
  EXPECT_EQ(copy.blurQuality.value, 30);
  EXPECT_FLOAT_EQ(copy.frameSpeed.time, source.frameSpeed.time);
  EXPECT_FLOAT_EQ(copy.spinSpeed.previousTime, 2.1f);
  // A value stored without notification is scaled in the copy.
  EXPECT_FLOAT_EQ(copy.spinJitter.scaled, 0.7f);
  EXPECT_TRUE(copy.textures.empty());
  EXPECT_FALSE(copy.effect);
  EXPECT_EQ(copy.blur.targetA, nullptr);
}

// Frames step by the frame clock's accumulated time, forwards or backwards; the spin clock keeps its own time.
TEST(ClassicEngine, ClocksStepTheImageFrames) {
  for (const auto& [reverse, frame] : {std::pair{0, 1u}, std::pair{1, 2u}}) {
    ClassicParticleEngine e;
    e.frameSpeed.Set(100);
    e.spinSpeed.Set(20);  // 1.0 a second
    e.reverseFrames.value = reverse;
    ImageTexture record;
    record.durations = {0.5f, 0.5f, 0.5f};
    e.textures.push_back(record);
    for (float t : {0.0f, 0.2f, 0.4f, 0.6f}) e.AdvanceClocks(t);
    EXPECT_NEAR(e.frameSpeed.time, 0.6f, 1e-6f);
    EXPECT_NEAR(e.spinSpeed.time, 0.6f, 1e-6f);
    EXPECT_EQ(e.textures.front().frameIndex, frame) << reverse;
  }
}

TEST(ClassicEngine, AtlasCellsWithZeroGridCountAsOne) {
  ClassicParticleEngine e;
  e.image.value.setting1 = 4;
  e.image.value.setting2 = 2;
  svi_srand(11);
  const int column = svi_rand() % 4;
  const int row = svi_rand() % 2;
  svi_srand(11);
  const AtlasCell cell = e.RandomAtlasCell();
  EXPECT_FLOAT_EQ(cell.width, 0.25f);
  EXPECT_FLOAT_EQ(cell.height, 0.5f);
  EXPECT_FLOAT_EQ(cell.left, column * 0.25f);
  EXPECT_FLOAT_EQ(cell.top, row * 0.5f);

  e.image.value.setting1 = 0;
  e.image.value.setting2 = -3;
  const AtlasCell whole = e.RandomAtlasCell();
  EXPECT_FLOAT_EQ(whole.width, 1.0f);
  EXPECT_FLOAT_EQ(whole.height, 1.0f);
  EXPECT_FLOAT_EQ(whole.left, 0.0f);
  EXPECT_FLOAT_EQ(whole.top, 0.0f);
}

// A block cut anywhere reads what is there and keeps the rest: the atlas grid is the stored one once its
// columns and rows are in the bytes, one by one before; the colour list never ends up empty.
TEST(ClassicEngine, TruncatedBlocksReadWhatIsThere) {
  const EngineBlock b = Unusual();
  ArchiveWriter w;
  WriteEngine(w, b, 11);
  // The grid follows the link name, the link list and the link record's version.
  ArchiveWriter head;
  head.WString(b.imageLink).U32(1);
  const std::size_t listStart = head.Bytes().size();
  head.WString(b.imageLink).I64(b.imageId);
  const std::size_t listEnd = head.Bytes().size();
  head.U32(5);
  const std::size_t columnsEnd = head.Bytes().size() + 4, rowsEnd = columnsEnd + 4;
  const std::vector<std::uint8_t>& bytes = w.Bytes();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    MemoryArchive in(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    ClassicParticleEngine e;
    e.Read(in.ar(), 11);
    ASSERT_FALSE(e.colors.colours.value.empty()) << n;
    // A cut inside the link list bounds its count by the bytes left, and what follows is read out of step.
    if (n > listStart && n < listEnd) continue;
    EXPECT_EQ(e.Columns(), n >= columnsEnd ? b.columns : 1) << n;
    EXPECT_EQ(e.Rows(), n >= rowsEnd ? b.rows : 1) << n;
  }
}
