// Line systems: the ribbon quad builders, the ribbon strip along the path samples with its head particle, the
// pre-pass count, the stored blocks (with the old engine order), and the growing and sliding lines driven by
// their time line.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "object_model/timing/svi_timing.h"
#include "object_model/timing/time_lines.h"
#include "particles/classic/growing_lines.h"
#include "particles/classic/line_system.h"
#include "particles/classic/particle_classic.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "tests/particles_classic/engine_blocks.h"
#include "object_model/archive/registry.h"
#include "tests/particles_classic/read_system.h"
#include "tests/player/render_fixture.h"
#include "tests/support/archive_writer.h"
#include "tools/project_writer.h"

namespace {

using classic_test::EngineBlock;

constexpr COLORREF kRed = 0x000000FF;
constexpr COLORREF kBlue = 0x00FF0000;

void AddPoint(SplinePath& path, float x, float y) { path.points.emplace_back(new DX_BSplinePnt(x, y)); }

RibbonNode NodeAt(float x, float y, float tx, float ty) {
  RibbonNode node;
  node.position = D3DXVECTOR3(x, y, 0.0f);
  node.tangent = D3DXVECTOR3(tx, ty, 0.0f);
  return node;
}

// ---- Quad builders ----------------------------------------------------------------------------------------

TEST(RibbonQuads, EdgesOfTheThreeBuilders) {
  enum Builder { kMitred, kFromTangent, kAlongSegment };
  // The previous node at the origin heading +x; the current node 10 further on with the tangent given,
  // width 4. The normal of (tx, ty) is (-ty, tx).
  const struct Case {
    Builder builder;
    float tx, ty;
    float leftX, leftY;
  } cases[] = {
      {kMitred, 1.0f, 0.0f, 10.0f, 2.0f},          // straight: half width 2
      {kMitred, 0.6f, 0.8f, 10.0f - 0.8f * 2.0f / 0.6f, 0.6f * 2.0f / 0.6f},  // k = -0.8: 2 / 0.6
      {kMitred, 0.0f, 1.0f, 10.0f - 8.0f, 0.0f},   // k = -1: the mitre held at 4 x the half width
      {kFromTangent, 0.0f, 1.0f, 8.0f, 0.0f},      // the tangent's own edges
      {kAlongSegment, 0.0f, 1.0f, 10.0f, 2.0f},    // the tangent turned along the chord
  };
  for (const Case& c : cases) {
    RibbonNode previous = NodeAt(0.0f, 0.0f, 1.0f, 0.0f);
    SetRibbonEdges(previous, 4.0f);
    RibbonNode current = NodeAt(10.0f, 0.0f, c.tx, c.ty);
    QuadMeshLayer::Vertex quad[4];
    if (c.builder == kMitred) BuildRibbonQuad(quad, previous, current, 4.0f);
    if (c.builder == kFromTangent) BuildRibbonQuadFromTangent(quad, previous, current, 4.0f);
    if (c.builder == kAlongSegment) BuildRibbonQuadAlongSegment(quad, previous, current, 4.0f);
    SCOPED_TRACE(testing::Message() << "builder " << c.builder << " tangent " << c.tx << "," << c.ty);
    EXPECT_NEAR(quad[0].x, c.leftX, 1e-4f);
    EXPECT_NEAR(quad[0].y, c.leftY, 1e-4f);
    // The right edge mirrors the left about the node.
    EXPECT_NEAR(quad[2].x, 20.0f - c.leftX, 1e-4f);
    EXPECT_NEAR(quad[2].y, -c.leftY, 1e-4f);
    EXPECT_EQ(current.edgesValid, 1.0f);
    // Previous left and right.
    EXPECT_FLOAT_EQ(quad[1].y, 2.0f);
    EXPECT_FLOAT_EQ(quad[3].y, -2.0f);
  }
}

TEST(RibbonQuads, VertexOrderColoursAndARepeatedNode) {
  RibbonNode previous = NodeAt(5.0f, 5.0f, 1.0f, 0.0f);
  SetRibbonNodeColour(previous, kBlue, 127.5f);
  previous.v = 0.25f;
  SetRibbonEdges(previous, 2.0f);
  RibbonNode current = NodeAt(5.0f, 5.0f, 0.0f, 1.0f);
  SetRibbonNodeColour(current, kRed, 255.0f);
  current.v = 0.75f;
  QuadMeshLayer::Vertex quad[4];
  BuildRibbonQuad(quad, previous, current, 6.0f);
  // On the previous node's position the current node becomes its copy: a quad of no area.
  EXPECT_EQ(current.position, previous.position);
  EXPECT_EQ(current.left, previous.left);
  EXPECT_EQ(current.v, 0.25f);
  for (int i : {0, 1}) {
    EXPECT_EQ(quad[i].x, previous.left.x);
    EXPECT_EQ(quad[i].y, previous.left.y);
    EXPECT_EQ(quad[i].u, 1.0f);
  }
  for (int i : {2, 3}) EXPECT_EQ(quad[i].u, 0.0f);
  // Blue at half opacity: 127.5 / 255 rounds to 128; colour bytes as A R G B.
  EXPECT_EQ(quad[1].color, 0x800000FFu);
  EXPECT_EQ(quad[0].color, quad[1].color);

  RibbonNode red = NodeAt(0.0f, 0.0f, 1.0f, 0.0f);
  SetRibbonNodeColour(red, kRed, 300.0f);
  EXPECT_EQ(RibbonNodeColour(red), 0xFFFF0000u);  // alpha above 1 counts as 255
}

// ---- Pre-pass count ---------------------------------------------------------------------------------------

TEST(LinePrePass, CountsTheMultiplyTheLineGlowAndTheDrawnParticlesGlow) {
  const struct {
    int blend, lineGlow, withParticles, baseGlow;
    std::uint32_t count;
  } cases[] = {
      {0, 0, 1, 0, 0}, {1, 0, 0, 0, 1}, {0, 2, 0, 0, 1}, {1, 2, 1, 2, 3},
      {1, 2, 0, 2, 2},  // particles not drawn: their glow takes no step
      {2, 0, 0, 0, 0},  // a blend mode without a technique draws normally and takes no step
      {0, 1, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SVI_StaticLineCtrl system;
    system.line.engine.blendMode.value = c.blend;
    system.line.engine.glowMode.value = c.lineGlow;
    system.withParticles.value = c.withParticles;
    system.engine.glowMode.value = c.baseGlow;
    EXPECT_EQ(system.PrePassCount(), c.count) << c.blend << c.lineGlow << c.withParticles << c.baseGlow;
  }
}

// ---- Stored blocks ----------------------------------------------------------------------------------------

// The "SVI_StaticLineCtrl" and "SVI_LineCtrl" blocks of a two-point path from (10, 20) to (110, 20).
void WriteStaticLine(ArchiveWriter& w, std::int32_t lineVersion, const EngineBlock& lineEngine,
                     const EngineBlock& baseEngine) {
  w.Class(u"SVI_StaticLineCtrl", 1).U32(12);
  w.U32(10).U32(90).U32(0).U32(0);  // width envelope
  w.U32(0).U32(100).U32(50).U32(0);  // alpha envelope
  w.Class(u"SVI_LineCtrl", lineVersion).I32(2);
  for (float x : {10.0f, 110.0f}) {
    w.I32(1).Float(x).Float(20.0f).Float(0.0f);
    for (int i = 0; i < 6; ++i) w.Float(0.0f);
  }
  w.I32(1).I32(11).WString(u"ribbon");
  classic_test::WriteEngine(w, lineEngine, 11);
  w.Float(3.0f).Float(-4.0f);
  if (lineVersion < 2) w.I32(77);  // the dropped word
  classic_test::WriteSystemBlock(w, baseEngine);
}

TEST(LineBlocks, VersionOneExchangesTheEnginesAfterReading) {
  // Stored in the old order: the line engine's place holds blue, the system block's engine red.
  EngineBlock blue, red;
  blue.colours = {kBlue};
  red.colours = {kRed};
  ArchiveWriter w;
  w.Class(u"SVI_GrovingLine", 1).U32(0).U32(100).U32(0).U32(0).U32(0).U32(100).U32(0).U32(0);
  WriteStaticLine(w, 1, blue, red);
  auto line = classic_test::ReadClassic<SVI_GrovingLine>(w);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->line.engine.colors.colours.value.front(), kRed);
  EXPECT_EQ(line->engine.colors.colours.value.front(), kBlue);
  EXPECT_EQ(line->retractOnFadeOut.value, 0);
  EXPECT_EQ(line->path.points.size(), 2u);
  EXPECT_EQ(line->withParticles.value, 1);
  EXPECT_EQ(line->maxWidth.value, 12u);
  EXPECT_FLOAT_EQ(line->alphaEnvelope.p[2].scaled, 0.5f);
  EXPECT_EQ(line->headOffsetAcross.value, 3.0f);
  EXPECT_EQ(line->headOffsetAlong.value, -4.0f);
  EXPECT_EQ(line->GetKind(), 9);
}

TEST(LineBlocks, CurrentBlocksKeepTheirOrderAndReadBack) {
  EngineBlock blue, red;
  blue.colours = {kBlue};
  red.colours = {kRed};
  ArchiveWriter w;
  w.Class(u"SVI_SlidingLine", 1).U32(100).I32(1);
  WriteStaticLine(w, 2, blue, red);
  auto sliding = classic_test::ReadClassic<SVI_SlidingLine>(w);
  ASSERT_NE(sliding, nullptr);
  EXPECT_EQ(sliding->line.engine.colors.colours.value.front(), kBlue);
  EXPECT_EQ(sliding->line.engine.imageName.value, svi_string(u"ribbon"));
  EXPECT_EQ(sliding->length.value, 100u);
  EXPECT_EQ(sliding->alternateDirection.value, 1);
  EXPECT_EQ(sliding->path.points.size(), 2u);
  EXPECT_EQ(sliding->headOffsetAlong.value, -4.0f);
}

// What the project writer stores for each line kind reads back whole, with the values it was given.
TEST(LineBlocks, TheProjectWritersLinesReadBackWhole) {
  for (const ClassicLineKind kind : {ClassicLineKind::kGrowing, ClassicLineKind::kSliding}) {
    ClassicLineSpec written;
    written.kind = kind;
    written.points = {{0.0f, 0.0f}, {50.0f, 20.0f}, {100.0f, 0.0f}};
    written.width = 24;
    written.retract = 1;
    written.length = 60;
    written.alternate = 1;
    written.head = 10;
    written.headColour = kRed;
    written.shown = 2.0f;
    RegisterClassicParticleReaders();
    MemoryArchive in(ClassicLineBytes(written));
    std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
    EXPECT_EQ(in.Remaining(), 0u) << static_cast<int>(kind);
    auto* line = dynamic_cast<SVI_StaticLineCtrl*>(object.get());
    ASSERT_NE(line, nullptr) << static_cast<int>(kind);
    EXPECT_EQ(line->maxWidth.value, 24u);
    EXPECT_EQ(line->path.points.size(), 3u);
    EXPECT_EQ(line->withParticles.value, 1);
    EXPECT_EQ(line->engine.colors.colours.value.front(), kRed);
    if (auto* growing = dynamic_cast<SVI_GrovingLine*>(line)) {
      EXPECT_EQ(kind, ClassicLineKind::kGrowing);
      EXPECT_EQ(growing->retractOnFadeOut.value, 1);
    } else {
      auto* sliding = dynamic_cast<SVI_SlidingLine*>(line);
      ASSERT_NE(sliding, nullptr);
      EXPECT_EQ(sliding->length.value, 60u);
      EXPECT_EQ(sliding->alternateDirection.value, 1);
    }
  }
}

TEST(LineBlocks, APathOfManyPointsIsBoundedToTheSamplesOneLineKeeps) {
  ArchiveWriter w;
  w.Class(u"SVI_SlidingLine", 1).U32(100).I32(0);
  w.Class(u"SVI_StaticLineCtrl", 1).U32(12);
  for (int i = 0; i < 8; ++i) w.U32(0);
  const std::int32_t count = 2000;
  w.Class(u"SVI_LineCtrl", 2).I32(count);
  for (int p = 0; p < count; ++p) {
    w.I32(1).Float(static_cast<float>(p)).Float(0.0f).Float(0.0f);
    for (int i = 0; i < 6; ++i) w.Float(0.0f);
  }
  w.I32(0).I32(11).WString(u"");
  classic_test::WriteEngine(w, EngineBlock{}, 11);
  w.Float(0.0f).Float(0.0f);
  classic_test::WriteSystemBlock(w, EngineBlock{});
  auto sliding = classic_test::ReadClassic<SVI_SlidingLine>(w);
  ASSERT_NE(sliding, nullptr);
  EXPECT_EQ(sliding->path.points.size(), kMaxLinePathPoints);
  sliding->RebuildSamples();
  EXPECT_LE(sliding->samples.size(), kMaxLineSamples + 1);
}

TEST(LineBlocks, TheProjectWritersLinesReadBackWithTheirRandomTimeLine) {
  ClassicLineSpec line;
  line.kind = ClassicLineKind::kSliding;
  line.points = {{0.0f, 0.0f}, {100.0f, 50.0f}, {200.0f, 0.0f}};
  line.ribbon.blend = 1;
  line.length = 150;
  line.alternate = 1;
  line.head = 20;
  line.fade = 0.5f;
  line.shown = 3.0f;
  line.hidden = 0.5f;
  ArchiveWriter w;
  WriteClassicLine(w, line);
  auto sliding = classic_test::ReadClassic<SVI_SlidingLine>(w);
  ASSERT_NE(sliding, nullptr);
  EXPECT_EQ(sliding->path.points.size(), 3u);
  EXPECT_EQ(sliding->line.engine.blendMode.value, 1);
  EXPECT_EQ(sliding->engine.size.value, 20u);
  EXPECT_EQ(sliding->withParticles.value, 1);
  EXPECT_EQ(sliding->length.value, 150u);
  EXPECT_EQ(sliding->alternateDirection.value, 1);
  EXPECT_EQ(sliding->timing.Kind(), 1);
  EXPECT_FLOAT_EQ(classic_test::LineOf(*sliding).GetAppearanceLength(), 4.0f);
}

// ---- Ribbons on a device ----------------------------------------------------------------------------------

// A time line whose answers the test sets.
class ScriptedLine : public SVI_Timing {
 public:
  float GetShownProgress() override { return progress; }
  float GetAppearanceLength() override { return appearance; }
  float progress = 0.0f;
  float appearance = 0.0f;
};

template <class S>
class LineOnDevice : public render_test::RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    system_ = new S();
    mech_ = std::make_unique<SVI_ParticleSystemMech>(system_);
    system_->mech = mech_.get();
    mech_->ResizeLayers(2);
    system_->head.push_back(ParticleHolder(new RoutineParticle(D3DXVECTOR3(500.0f, 500.0f, 0.0f))));
    system_->maxWidth.Set(10, nullptr);
    line_ = new ScriptedLine();
    system_->timing.SetTimeLine(line_);
    // A straight path from (0, 100) to (300, 100).
    AddPoint(system_->path, 0.0f, 100.0f);
    AddPoint(system_->path, 300.0f, 100.0f);
    system_->RebuildSamples();
  }
  void TearDown() override {
    mech_.reset();
    RenderDeviceTest::TearDown();
  }

  std::vector<QuadMeshLayer::Vertex> Ribbon() {
    std::vector<QuadMeshLayer::Vertex> out;
    if (QuadMeshLayer::Vertex* v = mech_->LockLayer(0)) {
      out.assign(v, v + 4 * mech_->quadCounts[0]);
      mech_->UnlockLayer(0);
    }
    return out;
  }
  // The x of the ribbon's first node (its tail) and of its last node (its front), from the quads.
  std::pair<float, float> Stretch() {
    const std::vector<QuadMeshLayer::Vertex> v = Ribbon();
    if (v.empty()) return {NAN, NAN};
    return {v[1].x, v[v.size() - 4].x};
  }
  void Frame(float t, int state, float presence, float progress = 0.0f) {
    line_->state = state;
    line_->presence = presence;
    line_->progress = progress;
    system_->Advance(t);
  }

  S* system_ = nullptr;
  ScriptedLine* line_ = nullptr;
  std::unique_ptr<SVI_ParticleSystemMech> mech_;
};

using StaticLine = LineOnDevice<SVI_StaticLineCtrl>;
using GrowingLine = LineOnDevice<SVI_GrovingLine>;
using SlidingLine = LineOnDevice<SVI_SlidingLine>;

TEST_F(StaticLine, AStraightPathGivesOneQuadASampleStepOfConstantWidthAndPlacesTheHead) {
  system_->headOffsetAcross.value = 5.0f;
  system_->headOffsetAlong.value = 3.0f;
  system_->BuildRibbon(0.0f, 300.0f);
  const std::uint32_t n = mech_->quadCounts[0];
  EXPECT_GE(n, 100u);
  EXPECT_LE(n, 101u);
  const std::vector<QuadMeshLayer::Vertex> v = Ribbon();
  for (std::size_t q = 0; q < n; ++q) {
    EXPECT_NEAR(v[4 * q].y - v[4 * q + 2].y, 10.0f, 1e-3f) << q;
    EXPECT_GE(v[4 * q].x, v[4 * q + 1].x) << q;
  }
  EXPECT_NEAR(Stretch().first, 0.0f, 1e-3f);
  EXPECT_NEAR(Stretch().second, 300.0f, 1e-2f);
  // The front end plus the offsets across (the normal (0, 1)) and along.
  const RoutineParticle* head = system_->Head();
  EXPECT_NEAR(head->position.x, 303.0f, 1e-2f);
  EXPECT_NEAR(head->position.y, 105.0f, 1e-2f);
  EXPECT_EQ(mech_->quadCounts[1], 1u);
}

TEST_F(StaticLine, AnEmptyStretchDrawsNoQuadAndLeavesTheHeadAlone) {
  system_->BuildRibbon(0.0f, 150.0f);
  const D3DXVECTOR3 placed = system_->Head()->position;
  system_->BuildRibbon(80.0f, 80.0f);
  EXPECT_EQ(mech_->quadCounts[0], 0u);
  EXPECT_EQ(mech_->quadCounts[1], 1u);
  EXPECT_EQ(system_->Head()->position, placed);
  // A path of one point has a single sample: nothing either.
  system_->path.points.resize(1);
  system_->RebuildSamples();
  system_->BuildRibbon(0.0f, 50.0f);
  EXPECT_EQ(mech_->quadCounts[0], 0u);
}

TEST_F(StaticLine, RepeatedSamplesGiveQuadsThatCopyThePreviousNode) {
  // The first segment's samples all sit on one point.
  system_->path.points.clear();
  AddPoint(system_->path, 50.0f, 50.0f);
  AddPoint(system_->path, 50.0f, 50.0f);
  AddPoint(system_->path, 150.0f, 50.0f);
  system_->RebuildSamples();
  system_->BuildRibbon(0.0f, 100.0f);
  const std::vector<QuadMeshLayer::Vertex> v = Ribbon();
  ASSERT_GE(v.size(), 8u);
  for (const QuadMeshLayer::Vertex& vertex : v) ASSERT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y));
  // The first quad has no area: its current edges are the previous ones.
  EXPECT_EQ(v[0].x, v[1].x);
  EXPECT_EQ(v[0].y, v[1].y);
  EXPECT_EQ(v[2].y, v[3].y);
  EXPECT_NEAR(Stretch().second, 150.0f, 1e-2f);
}

TEST_F(GrowingLine, AContinuousLineIsDrawnWholeAndRestartsItsHeadEveryFrame) {
  // A blended colour list: the head's life of 0 gives it the first colour, not a fraction of no length.
  system_->engine.colors.first.value = 1;
  system_->engine.colors.colours.value = {kRed, kBlue};
  for (float t : {0.0f, 0.1f, 0.2f}) Frame(t, kStateShown, 1.0f);
  EXPECT_NEAR(Stretch().first, 0.0f, 1e-3f);
  EXPECT_NEAR(Stretch().second, 300.0f, 1e-2f);
  const RoutineParticle* head = system_->Head();
  // Restarted at age 0, then stepped once by the frame's 0.1 s.
  EXPECT_NEAR(head->age, 0.1f, 1e-5f);
  EXPECT_EQ(head->LifeSpan(), 0.0f);
  EXPECT_EQ(head->color, kRed);
}

TEST_F(GrowingLine, HalfPresenceDrawsTheFirstHalfAndRetractingTheSecondHalf) {
  line_->appearance = 4.0f;
  Frame(0.0f, kStateHidden, 0.0f);
  EXPECT_EQ(mech_->quadCounts[0], 0u);
  Frame(0.1f, kStateFadingIn, 0.5f);
  EXPECT_NEAR(Stretch().first, 0.0f, 1e-3f);
  EXPECT_NEAR(Stretch().second, 150.0f, 1e-2f);
  // Out of the hidden state: the head restarted with the appearance as its life.
  EXPECT_EQ(system_->Head()->LifeSpan(), 4.0f);
  Frame(0.2f, kStateFadingOut, 0.5f);
  EXPECT_NEAR(Stretch().second, 150.0f, 1e-2f);
  system_->retractOnFadeOut.value = 1;
  Frame(0.3f, kStateFadingOut, 0.5f);
  EXPECT_NEAR(Stretch().first, 150.0f, 1e-2f);
  EXPECT_NEAR(Stretch().second, 300.0f, 1e-2f);
  // Still shown: no restart, the head ages on.
  EXPECT_NEAR(system_->Head()->age, 0.3f, 1e-5f);
}

TEST_F(GrowingLine, EnvelopesFromTheFrontAndFromTheStart) {
  line_->appearance = 4.0f;
  system_->widthEnvelope.p[0].Set(50, nullptr);        // width ramps in over the front half
  system_->startAlphaEnvelope.p[0].Set(10, nullptr);   // opacity ramps in over the first 10 % from the start
  system_->front = 300.0f;
  EXPECT_FLOAT_EQ(system_->Width(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(system_->Width(75.0f), 5.0f);
  EXPECT_FLOAT_EQ(system_->Width(200.0f), 10.0f);
  EXPECT_FLOAT_EQ(system_->Alpha(300.0f), 0.0f);
  EXPECT_FLOAT_EQ(system_->Alpha(285.0f), 127.5f);
}

TEST_F(GrowingLine, APathOfNoLengthDrawsNothing) {
  system_->path.points.clear();
  AddPoint(system_->path, 40.0f, 40.0f);
  AddPoint(system_->path, 40.0f, 40.0f);
  system_->RebuildSamples();
  Frame(0.0f, kStateShown, 1.0f);
  Frame(0.1f, kStateShown, 1.0f);
  EXPECT_EQ(mech_->quadCounts[0], 0u);
  EXPECT_EQ(system_->front, 0.0f);
  EXPECT_TRUE(std::isfinite(system_->Width(0.0f)));
  EXPECT_TRUE(std::isfinite(system_->Alpha(0.0f)));
  EXPECT_EQ(system_->Head()->position, D3DXVECTOR3(500.0f, 500.0f, 0.0f));
}

TEST_F(SlidingLine, AContinuousLineDrawsNothing) {
  system_->length.value = 100;
  Frame(0.0f, kStateShown, 1.0f, 0.0f);
  Frame(0.1f, kStateShown, 1.0f, 0.0f);
  EXPECT_EQ(mech_->quadCounts[0], 0u);
}

TEST_F(SlidingLine, AStretchOfItsLengthSlidesThroughAndHidesTheHeadPastTheEnd) {
  system_->length.value = 100;
  line_->appearance = 3.0f;
  Frame(0.0f, kStateHidden, 0.0f);
  Frame(0.1f, kStateShown, 1.0f, 0.5f);
  // (100 + 300) x 0.5 = 200: the stretch 100 to 200.
  EXPECT_NEAR(Stretch().first, 100.0f, 1e-2f);
  EXPECT_NEAR(Stretch().second, 200.0f, 1e-2f);
  // The head's life: L x appearance / (length + L) = 300 x 3 / 400.
  EXPECT_FLOAT_EQ(system_->Head()->LifeSpan(), 2.25f);
  EXPECT_EQ(mech_->quadCounts[1], 1u);
  Frame(0.2f, kStateShown, 1.0f, 0.9f);
  // The front at 360: 260 to 360, cut by the path's end; the head hidden.
  EXPECT_NEAR(Stretch().first, 260.0f, 1e-2f);
  EXPECT_NEAR(Stretch().second, 300.0f, 1e-2f);
  EXPECT_EQ(system_->Head()->random1, 0.0f);
  EXPECT_EQ(mech_->quadCounts[1], 0u);
  // The next appearance shows the head again.
  Frame(0.3f, kStateHidden, 0.0f);
  Frame(0.4f, kStateShown, 1.0f, 0.5f);
  EXPECT_EQ(mech_->quadCounts[1], 1u);
}

TEST_F(SlidingLine, AlternateDirectionRunsEverySecondAppearanceFromTheEnd) {
  system_->length.value = 100;
  system_->alternateDirection.value = 1;
  const float expectedTails[] = {200.0f, 100.0f, 200.0f};
  float t = 0.0f;
  for (float tail : expectedTails) {
    Frame(t += 0.1f, kStateHidden, 0.0f);
    Frame(t += 0.1f, kStateShown, 1.0f, 0.5f);
    EXPECT_NEAR(Stretch().first, tail, 1e-2f);
    EXPECT_NEAR(Stretch().second, 300.0f - tail, 1e-2f);
  }
  // Without alternation a reversed path is turned forward again.
  system_->alternateDirection.value = 0;
  Frame(t += 0.1f, kStateHidden, 0.0f);
  Frame(t += 0.1f, kStateShown, 1.0f, 0.5f);
  EXPECT_NEAR(Stretch().first, 100.0f, 1e-2f);
}

TEST_F(SlidingLine, OnARandomTimeLineWithFadesItSlidesOnlyWhileShownAndItsHeadOutlivesTheRun) {
  // Fade in 1 s, shown 2 s, fade out 1 s: the stretch moves during the 2 s shown, but the head's life is
  // taken from the whole 4 s appearance.
  auto* random = new SVI_RandomTimeLine();
  random->params.fadeIn.Set(100, nullptr);
  random->params.fadeOut.Set(100, nullptr);
  random->params.shownMin.value = random->params.shownMax.value = 200;
  system_->timing.SetTimeLine(random);
  random->Reset();
  system_->length.value = 100;
  float hiddenAtAge = -1.0f;
  for (int frame = 0; frame <= 60; ++frame) {
    const float t = 0.05f * static_cast<float>(frame);
    random->Advance(t);
    system_->Advance(t);
    if (random->GetState() != kStateShown) {
      EXPECT_EQ(mech_->quadCounts[0], 0u) << t;
      continue;
    }
    // 1.5 s into the 2 s shown phase the front passes the path's end (400 x 0.75 = 300).
    if (std::fabs(t - 2.0f) < 1e-3f) {
      EXPECT_NEAR(Stretch().first, 100.0f, 0.5f);
      EXPECT_NEAR(Stretch().second, 200.0f, 0.5f);
    }
    if (hiddenAtAge < 0.0f && system_->headHidden) hiddenAtAge = system_->Head()->age;
  }
  EXPECT_FLOAT_EQ(system_->Head()->LifeSpan(), 3.0f);
  // Hidden after about 1.5 s of its 3 s life: its life-long looks run at half the front's pace.
  EXPECT_NEAR(hiddenAtAge, 1.5f, 0.06f);
}

}  // namespace
