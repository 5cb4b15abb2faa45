// Shooting lines, tears and waving lines: their stored blocks, when shots are fired, how trails follow and
// shrink into the path's end, the pre-pass counts, and the waving ribbon's nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "particles/classic/shooting_lines.h"
#include "particles/classic/waving_lines.h"
#include "tests/particles_classic/engine_blocks.h"
#include "object_model/archive/registry.h"
#include "tests/particles_classic/read_system.h"
#include "tests/player/render_fixture.h"
#include "tests/support/archive_writer.h"
#include "tools/project_writer.h"

namespace {

using classic_test::EngineBlock;

// A control point at (x, y) with no handles: version, position, outgoing and incoming handles.
ArchiveWriter& Point(ArchiveWriter& w, float x, float y) {
  w.I32(1).Float(x).Float(y).Float(0.0f);
  return w.Float(0).Float(0).Float(0).Float(0).Float(0).Float(0);
}

struct ShotFields {
  std::vector<std::pair<float, float>> points = {{0.0f, 0.0f}, {300.0f, 0.0f}};
  float minInterval = 0.5f, maxInterval = 0.5f;
  std::uint32_t speed = 100, wobbleWidth = 10, trailLength = 100, trailWidth = 8;
  std::uint32_t envelope[4] = {0, 100, 0, 0};
  std::uint32_t wobbleFrequency = 50;
  std::int32_t withParticles = 1;
};

// The "SVI_ShootingLine" block (class name and version included), the line engine `line`, the base engine
// `base`.
ArchiveWriter& WriteShootingLine(ArchiveWriter& w, const ShotFields& f, const EngineBlock& line, const EngineBlock& base,
                                 std::int32_t version = 2) {
  w.Class(u"SVI_ShootingLine", version).I32(static_cast<std::int32_t>(f.points.size()));
  for (const auto& [x, y] : f.points) Point(w, x, y);
  w.I32(11).WString(u"trail");
  classic_test::WriteEngine(w, line, 11);
  w.Float(f.minInterval).Float(f.maxInterval).U32(f.speed).U32(f.wobbleWidth).U32(f.trailLength).U32(f.trailWidth);
  for (std::uint32_t e : f.envelope) w.U32(e);
  w.U32(f.wobbleFrequency).I32(f.withParticles).Float(1.5f).Float(-2.0f);
  return classic_test::WriteSystemBlock(w, base);
}

EngineBlock Coloured(std::uint32_t colour) {
  EngineBlock b;
  b.colours = {colour};
  return b;
}

// ---- Stored blocks --------------------------------------------------------------------------------------

TEST(ShootingLineBlock, ReadsEveryFieldInOrder) {
  ArchiveWriter w;
  ShotFields f;
  f.points = {{0, 0}, {100, 50}, {200, 0}};
  WriteShootingLine(w, f, Coloured(0x0000FF), Coloured(0xFF0000));
  auto s = classic_test::ReadClassic<SVI_ShootingLine>(w);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->path.points.size(), 3u);
  EXPECT_EQ(s->line.engine.imageName.value, u"trail");
  EXPECT_EQ(s->line.engine.colors.colours.value.front(), 0x0000FFu);
  EXPECT_EQ(s->engine.colors.colours.value.front(), 0xFF0000u);
  EXPECT_FLOAT_EQ(s->counter.minInterval.value, 0.5f);
  EXPECT_FLOAT_EQ(s->shotSpeed.scaled, 100.0f);
  EXPECT_EQ(s->wobbleWidth.value, 10u);
  EXPECT_EQ(s->trailLength.value, 100u);
  EXPECT_FLOAT_EQ(s->trailWidth.scaled, 8.0f);
  EXPECT_FLOAT_EQ(s->wobbleFrequency.scaled, 0.01f);
  EXPECT_EQ(s->withParticles.value, 1);
  EXPECT_FLOAT_EQ(s->storedFloats[1].value, -2.0f);
  EXPECT_EQ(s->GetKind(), 8);
}

TEST(ShootingLineBlock, VersionOneExchangesTheTwoEngines) {
  // The oldest blocks hold the base engine where the line engine now is: red stored first, blue in the base.
  const std::uint32_t red = 0x0000FF, blue = 0xFF0000;
  for (std::int32_t version : {1, 2}) {
    ArchiveWriter w;
    WriteShootingLine(w, ShotFields{}, Coloured(red), Coloured(blue), version);
    auto s = classic_test::ReadClassic<SVI_ShootingLine>(w);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->engine.colors.colours.value.front(), version == 1 ? red : blue) << version;
    EXPECT_EQ(s->line.engine.colors.colours.value.front(), version == 1 ? blue : red) << version;
  }
}

TEST(ShootingLineBlock, APathOfManyPointsIsBoundedToTheLineSampleLimit) {
  ArchiveWriter w;
  ShotFields f;
  f.points.clear();
  for (int i = 0; i < 2000; ++i) f.points.emplace_back(static_cast<float>(i), 0.0f);
  WriteShootingLine(w, f, EngineBlock{}, EngineBlock{});
  auto s = classic_test::ReadClassic<SVI_ShootingLine>(w);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->path.points.size(), kMaxLinePathPoints);
  s->RebuildCursor();
  EXPECT_LE(s->samples.size(), kMaxLineSamples + 1);
}

TEST(ShootingLineBlock, TearsReadTheShootingLineBlockThatFollows) {
  ArchiveWriter w;
  w.Class(u"SVI_Tears", 1);
  ShotFields f;
  f.trailLength = 42;
  WriteShootingLine(w, f, Coloured(0x00FF00), EngineBlock{});
  auto tears = classic_test::ReadClassic<SVI_Tears>(w);
  ASSERT_NE(tears, nullptr);
  EXPECT_EQ(tears->trailLength.value, 42u);
  EXPECT_EQ(tears->line.engine.colors.colours.value.front(), 0x00FF00u);
  EXPECT_EQ(tears->path.points.size(), 2u);
  std::unique_ptr<SVI_ParticleSystemCtrl> clone(tears->Clone());
  EXPECT_NE(dynamic_cast<SVI_Tears*>(clone.get()), nullptr);
}

TEST(WavingLineBlock, ReadsItsFieldsThenTheStraightLine) {
  ArchiveWriter w;
  w.Class(u"SVI_WavingLine", 1).U32(12).U32(10).U32(90).U32(0).U32(0);
  w.I32(11).WString(u"rope");
  classic_test::WriteEngine(w, Coloured(0x00FF00), 11);
  w.U32(40).U32(50).I32(1).Float(3.0f).Float(-4.0f);
  w.Class(u"DS_StraightLine", 1).Float(10).Float(20).Float(0).Float(110).Float(20).Float(0);
  classic_test::WriteSystemBlock(w, Coloured(0x0000FF));
  auto s = classic_test::ReadClassic<SVI_WavingLine>(w);
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->maxWidth.scaled, 12.0f);
  EXPECT_FLOAT_EQ(s->widthEnvelope.p[0].scaled, 0.1f);
  EXPECT_EQ(s->line.engine.imageName.value, u"rope");
  EXPECT_EQ(s->line.engine.colors.colours.value.front(), 0x00FF00u);
  EXPECT_EQ(s->amplitude.value, 40u);
  EXPECT_FLOAT_EQ(s->secondWave.scaled, 0.5f);
  EXPECT_FLOAT_EQ(s->headOffsetAlong.value, -4.0f);
  EXPECT_FLOAT_EQ(s->end.value.x, 110.0f);
  EXPECT_EQ(s->engine.colors.colours.value.front(), 0x0000FFu);
  EXPECT_FLOAT_EQ(s->start.value.y, 20.0f);
  EXPECT_FLOAT_EQ(s->headOffsetAcross.value, 3.0f);
}

TEST(ShotDescriptionWords, ShootingAndWavingLinesReadBackWithTheirValues) {
  const auto dir = std::filesystem::temp_directory_path() / "shots_description";
  std::filesystem::create_directories(dir);
  for (const char* name : {"bg.png", "dot.png", "ribbon.png"}) std::ofstream(dir / name) << name;
  const std::string head = "slide S\n  image bg.png\n";
  ProjectSpec project;
  std::string error;
  ASSERT_TRUE(ParseProjectDescription(
      head + "  tears 10,20;100,20;200,80 dot.png 12 ribbon.png intervals 0.2,0.9 speed 150 trail 70 width 9 "
             "envelope 50,100,0,0 particles 0 line_colour 0x00FF00 colour 0x0000FF\n"
             "  waving 0,0;100,0 dot.png 20 ribbon.png amplitude 30 second_wave 40 offset 2,3 line_blend 1\n",
      dir, &project, &error))
      << error;
  const auto& blocks = project.slides.at(0).descriptions;
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(project.images.size(), 2u) << "the dot and the ribbon, each stored once";
  ArchiveWriter tearsBytes, waveBytes;
  tearsBytes.Raw(blocks[0]);
  waveBytes.Raw(blocks[1]);
  auto tears = classic_test::ReadClassic<SVI_Tears>(tearsBytes);
  ASSERT_NE(tears, nullptr);
  EXPECT_EQ(tears->path.points.size(), 3u);
  EXPECT_FLOAT_EQ(tears->counter.maxInterval.value, 0.9f);
  EXPECT_FLOAT_EQ(tears->shotSpeed.scaled, 150.0f);
  EXPECT_EQ(tears->trailLength.value, 70u);
  EXPECT_FLOAT_EQ(tears->trailWidthEnvelope.p[0].scaled, 0.5f);
  EXPECT_EQ(tears->withParticles.value, 0);
  EXPECT_EQ(tears->line.engine.colors.colours.value.front(), 0x00FF00u);
  EXPECT_EQ(tears->engine.colors.colours.value.front(), 0x0000FFu);
  auto wave = classic_test::ReadClassic<SVI_WavingLine>(waveBytes);
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->amplitude.value, 30u);
  EXPECT_FLOAT_EQ(wave->secondWave.scaled, 0.4f);
  EXPECT_FLOAT_EQ(wave->headOffsetAlong.value, 3.0f);
  EXPECT_EQ(wave->line.engine.blendMode.value, 1);
  EXPECT_FLOAT_EQ(wave->end.value.x, 100.0f);

  for (const char* bad : {"  waving 0,0;1,1;2,2 dot.png 8 ribbon.png\n", "  shooting 0,0;9,9 dot.png 8 ribbon.png speed x\n",
                          "  shooting 0,0;9,9 dot.png 8 none.png\n", "  tears 0,0 dot.png 8\n"}) {
    EXPECT_FALSE(ParseProjectDescription(head + bad, dir, &project, &error)) << bad;
    EXPECT_NE(error.find("line 3"), std::string::npos) << bad << error;
  }
  std::filesystem::remove_all(dir);
}

// ---- Running on a device --------------------------------------------------------------------------------

template <class S>
class Bound : public render_test::RenderDeviceTest {
 protected:
  void Bind(S* system) {
    system_ = system;
    mech_ = std::make_unique<SVI_ParticleSystemMech>(system);
    system->BindMech(mech_.get());
  }
  void TearDown() override {
    mech_.reset();
    RenderDeviceTest::TearDown();
  }

  std::vector<QuadMeshLayer::Vertex> Vertices(std::size_t layer) {
    std::vector<QuadMeshLayer::Vertex> out;
    if (QuadMeshLayer::Vertex* v = mech_->LockLayer(layer)) {
      out.assign(v, v + 4u * mech_->quadCounts[layer]);
      mech_->UnlockLayer(layer);
    }
    return out;
  }

  S* system_ = nullptr;
  std::unique_ptr<SVI_ParticleSystemMech> mech_;
};

class ShootingLineRun : public Bound<SVI_ShootingLine> {
 protected:
  // A straight path of `length` along x, shots every 0.5 s at 100 px/s with trails of 100 px.
  void Make(const ShotFields& f = ShotFields{}) {
    ArchiveWriter w;
    WriteShootingLine(w, f, EngineBlock{}, EngineBlock{});
    auto read = classic_test::ReadClassic<SVI_ShootingLine>(w);
    ASSERT_NE(read, nullptr);
    Bind(read.release());
  }
  // Frames of 0.1 s up to time t (the clock starts at the first frame).
  void RunTo(float t) {
    for (; frame_ * 0.1f <= t + 1e-4f; ++frame_) system_->Advance(static_cast<float>(frame_) * 0.1f);
  }

  int frame_ = 0;
};

TEST_F(ShootingLineRun, OneControlPointFiresNothing) {
  ShotFields f;
  f.points = {{10.0f, 10.0f}};
  Make(f);
  RunTo(3.0f);
  EXPECT_TRUE(system_->particles.empty());
  EXPECT_TRUE(system_->trails.empty());
  EXPECT_EQ(mech_->quadCounts[0], 0u);
  EXPECT_EQ(mech_->quadCounts[1], 0u);
}

TEST_F(ShootingLineRun, EqualIntervalsFireAShotEveryHalfSecond) {
  // The first frame has no step; the first shot comes with the first step above 0, then one each time the
  // clock passes another 0.5 s.
  Make();
  const struct {
    float t;
    std::size_t shots;
  } cases[] = {{0.0f, 0}, {0.1f, 1}, {0.4f, 1}, {0.6f, 2}, {0.9f, 2}, {1.1f, 3}, {2.1f, 5}};
  for (const auto& c : cases) {
    RunTo(c.t);
    EXPECT_EQ(system_->trails.size(), c.shots) << c.t;
    EXPECT_EQ(system_->particles.size(), c.shots) << c.t;
  }
}

TEST_F(ShootingLineRun, AShotRunsAlongThePathAndItsTrailStartsAtThePathsStart) {
  ShotFields f;
  f.minInterval = f.maxInterval = 100.0f;  // one shot only
  f.wobbleWidth = 20;
  Make(f);
  RunTo(0.6f);
  ASSERT_EQ(system_->trails.size(), 1u);
  const ShotTrail& trail = system_->trails.front();
  const RoutineParticle& shot = *system_->particles.front();
  // Fired in the step to 0.1 s, advanced by that step and 0.5 s since: 60 px, the tail still at the start.
  EXPECT_NEAR(trail.head->age, 60.0f, 0.5f);
  EXPECT_NEAR(trail.head->position.x, 60.0f, 0.5f);
  EXPECT_FLOAT_EQ(trail.tail->age, 0.0f);
  EXPECT_NEAR(trail.tail->position.x, 0.0f, 1e-3f);
  // The trail's front end lies on the shot's wobbling course: same side, same phase.
  EXPECT_NEAR(trail.head->position.x, shot.position.x, 1e-3f);
  EXPECT_NEAR(trail.head->position.y, shot.position.y, 1e-3f);
  const float expected = 20.0f * shot.side * std::cos(60.0f * 0.01f + trail.phase);
  EXPECT_NEAR(std::fabs(shot.position.y), std::fabs(expected), 0.05f);
  EXPECT_EQ(mech_->quadCounts[1], 1u + static_cast<std::uint32_t>(trail.head->pathIndex - trail.tail->pathIndex));
}

TEST_F(ShootingLineRun, ATrailsRibbonRunsFromItsTailToItsHeadWideningByItsEnvelope) {
  // One shot at 100 px/s, trail 30 px, 8 px wide with the width ramping in over the whole trail: at 0.6 s the
  // head is at 60, the tail at 30; the ribbon is 0 wide at the tail and 8 wide at the head.
  ShotFields f;
  f.minInterval = f.maxInterval = 100.0f;
  f.wobbleWidth = 0;
  f.trailLength = 30;
  f.envelope[0] = 100;
  Make(f);
  RunTo(0.6f);
  const std::uint32_t n = mech_->quadCounts[1];
  ASSERT_GT(n, 2u);
  const std::vector<QuadMeshLayer::Vertex> v = Vertices(1);
  const QuadMeshLayer::Vertex* first = &v[0];
  const QuadMeshLayer::Vertex* last = &v[4 * (n - 1)];
  // Vertices: current left, previous left, current right, previous right.
  EXPECT_NEAR((first[1].x + first[3].x) / 2.0f, 30.0f, 0.5f);
  EXPECT_NEAR(first[1].y - first[3].y, 0.0f, 1e-3f);
  EXPECT_NEAR((last[0].x + last[2].x) / 2.0f, 60.0f, 0.5f);
  EXPECT_NEAR(std::fabs(last[0].y - last[2].y), 8.0f, 1e-3f);
  for (std::uint32_t q = 1; q < n; ++q) EXPECT_NEAR(v[4 * q + 1].x, v[4 * (q - 1)].x, 1e-3f) << q;  // joined
}

TEST_F(ShootingLineRun, ATrailShrinksIntoTheEndOverTrailLengthOverSpeed) {
  // Path 300, speed 100, trail 100: the shot is gone after 3 s of flight, its trail 1 s later.
  ShotFields f;
  f.minInterval = f.maxInterval = 100.0f;
  Make(f);
  RunTo(2.9f);
  EXPECT_EQ(system_->particles.size(), 1u);
  RunTo(3.2f);
  EXPECT_TRUE(system_->particles.empty());
  ASSERT_EQ(system_->trails.size(), 1u);
  const ShotTrail& trail = system_->trails.front();
  EXPECT_NEAR(trail.head->position.x, 300.0f, 0.5f);  // the head waits on the end point
  EXPECT_GT(trail.tail->age, 200.0f);
  RunTo(3.9f);
  EXPECT_EQ(system_->trails.size(), 1u);
  EXPECT_GT(mech_->quadCounts[1], 0u);
  RunTo(4.3f);
  EXPECT_TRUE(system_->trails.empty());
  EXPECT_EQ(mech_->quadCounts[1], 0u);
}

TEST_F(ShootingLineRun, SpeedZeroRunsNoPreRunAndItsShotsStayAtTheStart) {
  ShotFields f;
  f.speed = 0;
  f.minInterval = f.maxInterval = 0.0f;  // a shot every call
  Make(f);
  system_->Reset();  // an infinite pre-run time runs nothing and returns
  EXPECT_TRUE(system_->particles.empty());
  RunTo(1.0f);
  EXPECT_EQ(system_->particles.size(), 10u);  // none in the first frame, which has no step
  EXPECT_EQ(system_->trails.size(), 10u);
  EXPECT_EQ(mech_->quadCounts[1], 10u);  // one quad of no length each
  for (const ParticleHolder& shot : system_->particles) EXPECT_FLOAT_EQ(shot->position.x, 0.0f);
}

TEST_F(ShootingLineRun, PreRunFillsThePathUpToTheFirstShotsArrival) {
  // 300 px at 80 px/s: 3.75 s of pre-run, 38 steps of 0.1 s and a shot every 0.5 s. The first shot has just
  // passed the end (304 px) and is gone; its trail stays.
  ShotFields f;
  f.speed = 80;
  Make(f);
  system_->Reset();
  EXPECT_EQ(system_->trails.size(), 8u);
  EXPECT_EQ(system_->particles.size(), 7u);
  EXPECT_NEAR(system_->trails.front().head->age, 304.0f, 0.01f);
}

TEST(LinePrePass, ShotsAndHeadsCountTheirGlowOnlyWhenDrawn) {
  const struct {
    int withParticles, glow, lineBlend, lineGlow;
    std::uint32_t steps;
  } cases[] = {{0, 2, 0, 0, 0}, {1, 2, 0, 0, 1}, {1, 1, 0, 0, 0}, {1, 2, 1, 2, 3}, {0, 2, 1, 2, 2}, {0, 0, 5, 0, 0}};
  for (const auto& c : cases) {
    SVI_ShootingLine shots;
    SVI_WavingLine wave;
    for (SVI_ParticleSystemCtrl* s : {static_cast<SVI_ParticleSystemCtrl*>(&shots), static_cast<SVI_ParticleSystemCtrl*>(&wave)})
      s->engine.glowMode.value = c.glow;
    for (LineEngineBlock* line : {&shots.line, &wave.line}) {
      line->engine.blendMode.value = c.lineBlend;
      line->engine.glowMode.value = c.lineGlow;
    }
    shots.withParticles.value = wave.withParticles.value = c.withParticles;
    EXPECT_EQ(shots.PrePassCount(), c.steps) << c.withParticles << c.glow << c.lineBlend << c.lineGlow;
    EXPECT_EQ(wave.PrePassCount(), c.steps) << c.withParticles << c.glow << c.lineBlend << c.lineGlow;
  }
}

// ---- Waving line ----------------------------------------------------------------------------------------

class WavingLineRun : public Bound<SVI_WavingLine> {
 protected:
  SVI_WavingLine* Make(D3DXVECTOR3 from, D3DXVECTOR3 to, unsigned int amplitude, unsigned int second) {
    auto* s = new SVI_WavingLine();
    s->start.value = from;
    s->end.value = to;
    s->amplitude.value = amplitude;
    s->secondWave.Set(second, nullptr);
    s->maxWidth.Set(10, nullptr);
    Bind(s);
    return s;
  }
  // The centre of a quad's current (front) node: the middle of vertices 0 and 2.
  static D3DXVECTOR3 FrontNode(const std::vector<QuadMeshLayer::Vertex>& v, std::size_t quad) {
    const QuadMeshLayer::Vertex& a = v[4 * quad];
    const QuadMeshLayer::Vertex& b = v[4 * quad + 2];
    return D3DXVECTOR3((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f);
  }
};

TEST_F(WavingLineRun, WithoutAmplitudeTheRibbonIsNEqualQuadsAndTheHeadSitsAtTheEnd) {
  Make(D3DXVECTOR3(0, 50, 0), D3DXVECTOR3(200, 50, 0), 0, 0);
  system_->Advance(0.0f);
  system_->Advance(0.5f);
  ASSERT_EQ(mech_->quadCounts[0], 100u);
  const std::vector<QuadMeshLayer::Vertex> v = Vertices(0);
  for (std::size_t q = 0; q < 100; q += 33) {
    const D3DXVECTOR3 node = FrontNode(v, q);
    EXPECT_NEAR(node.x, 2.0f * static_cast<float>(q + 1), 1e-3f) << q;
    EXPECT_NEAR(node.y, 50.0f, 1e-3f) << q;
    EXPECT_NEAR(std::fabs(v[4 * q].y - v[4 * q + 2].y), 10.0f, 1e-3f) << q;
  }
  const RoutineParticle& head = *system_->particles.front();
  EXPECT_NEAR(head.position.x, 200.0f, 1e-3f);
  EXPECT_NEAR(head.position.y, 50.0f, 1e-3f);
  EXPECT_EQ(mech_->quadCounts[1], 1u);
}

TEST_F(WavingLineRun, AtTimeZeroOnlyTheSecondModeBends) {
  SVI_WavingLine* s = Make(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 0, 0), 40, 50);
  // tau = 0: A k (cos pi u - cos 2 pi u) / 2: 0 at the start, A k / 2 at the middle, -A k at the end.
  const struct {
    int i;
    float offset;
  } cases[] = {{0, 0.0f}, {50, 10.0f}, {100, -20.0f}};
  for (const auto& c : cases) EXPECT_NEAR(s->WavePoint(c.i).y, c.offset, 1e-3f) << c.i;
  EXPECT_NEAR(s->WavePoint(50).x, 50.0f, 1e-3f);
}

TEST_F(WavingLineRun, AStrongWaveStopsAtTheStraightLinesArcLength) {
  Make(D3DXVECTOR3(0, 100, 0), D3DXVECTOR3(200, 100, 0), 150, 100);
  system_->Advance(0.0f);
  for (int i = 1; i <= 8; ++i) system_->Advance(0.2f * static_cast<float>(i));
  const std::uint32_t n = mech_->quadCounts[0];
  ASSERT_GT(n, 0u);
  EXPECT_LT(n, 100u);
  const std::vector<QuadMeshLayer::Vertex> v = Vertices(0);
  // The polyline from the start through every front node is exactly 200 long.
  D3DXVECTOR3 previous(0, 100, 0);
  float arc = 0.0f;
  for (std::uint32_t q = 0; q < n; ++q) {
    const D3DXVECTOR3 node = FrontNode(v, q);
    const D3DXVECTOR3 d = node - previous;
    arc += D3DXVec3Length(&d);
    previous = node;
  }
  EXPECT_NEAR(arc, 200.0f, 0.05f);
  const D3DXVECTOR3& head = system_->particles.front()->position;
  EXPECT_NEAR(head.x, previous.x, 1e-3f);
  EXPECT_NEAR(head.y, previous.y, 1e-3f);
}

TEST_F(WavingLineRun, CoincidingEndsDrawNoRibbonAndKeepTheHeadFinite) {
  Make(D3DXVECTOR3(30, 40, 0), D3DXVECTOR3(30, 40, 0), 50, 50);
  for (int i = 0; i < 5; ++i) system_->Advance(0.1f * static_cast<float>(i));
  EXPECT_EQ(mech_->quadCounts[0], 0u);
  const RoutineParticle& head = *system_->particles.front();
  EXPECT_FLOAT_EQ(head.position.x, 30.0f);
  EXPECT_FLOAT_EQ(head.position.y, 40.0f);
  for (const QuadMeshLayer::Vertex& q : Vertices(1)) {
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y)) << q.x << " " << q.y;
  }
}

TEST_F(WavingLineRun, TheHeadParticleTakesItsOffsetsAcrossAndAlong) {
  SVI_WavingLine* s = Make(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 0, 0), 0, 0);
  s->headOffsetAcross.value = 5.0f;
  s->headOffsetAlong.value = 7.0f;
  s->Advance(0.0f);
  const RoutineParticle& head = *s->particles.front();
  EXPECT_NEAR(head.position.x, 107.0f, 1e-3f);
  EXPECT_NEAR(head.position.y, 5.0f, 1e-3f);
}

}  // namespace
