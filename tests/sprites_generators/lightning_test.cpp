// The lightning generator: its block (the old one making a random time line), the bolt's shape and counts, its
// branches, widths and intensities, and what it does with degenerate or hostile values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "object_model/timing/timing.h"
#include "tests/player/render_fixture.h"
#include "tests/sprites_generators/read_generator.h"

using sprites_test::ReadGenerator;

namespace {

SpriteGeneratorSpec Bolt() {
  SpriteGeneratorSpec s;
  s.kind = SpriteGeneratorKind::kLightning;
  s.images = {{u"a.png", 1}};
  s.boltStart = {20.0f, 10.0f, 0.0f};
  s.boltEnd = {40.0f, 90.0f, 0.0f};
  s.iterations = 3;
  s.seed = 7;
  return s;
}

std::unique_ptr<DS_LightningGN> Live(const SpriteGeneratorSpec& s) {
  auto read = ReadGenerator<DS_LightningGN>(s);
  if (read == nullptr) return nullptr;
  return std::unique_ptr<DS_LightningGN>(static_cast<DS_LightningGN*>(read->Clone()));
}

std::vector<D3DXVECTOR3> Positions(const BoltLine& line) {
  std::vector<D3DXVECTOR3> out;
  for (const BoltPoint& p : line) {
    out.push_back(p.position);
    for (const D3DXVECTOR3& q : Positions(p.branch)) out.push_back(q);
  }
  return out;
}

// Branch polylines at each depth below the line.
void CountBranches(const BoltLine& line, int depth, std::array<int, 4>& counts) {
  for (const BoltPoint& p : line) {
    if (p.branch.empty()) continue;
    if (depth < 4) ++counts[static_cast<std::size_t>(depth)];
    CountBranches(p.branch, depth + 1, counts);
  }
}

class LightningRuntime : public render_test::RenderDeviceTest {};

}  // namespace

TEST(LightningBlock, CurrentVersionReadsEveryField) {
  SpriteGeneratorSpec s = Bolt();
  s.coreWidth = 5;
  s.jaggedness = 250;
  s.branchLength = 40;
  s.branchAngle = 100;
  s.taper = 25;
  s.branches = {1, 2, 3};
  s.flicker = 50;
  s.glowWidth = 30;
  s.randomShape = 1;
  auto read = ReadGenerator<DS_LightningGN>(s);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->coreWidth.value, 5u);
  EXPECT_EQ(read->iterations.value, 3u);
  EXPECT_FLOAT_EQ(read->jaggedness.scaled, 1.0f);
  EXPECT_EQ(read->seed.value, 7u);
  EXPECT_FLOAT_EQ(read->branchLength.scaled, 0.4f);
  EXPECT_NEAR(read->branchAngle.scaled, 1.5707964f, 1e-6f);
  EXPECT_FLOAT_EQ(read->taper.scaled, 0.75f);
  EXPECT_EQ(read->branches3.value, 3u);
  EXPECT_FLOAT_EQ(read->flicker.scaled, 0.5f);
  EXPECT_EQ(read->glowWidth.value, 30u);
  EXPECT_EQ(read->randomShape.value, 1);
  EXPECT_EQ(read->end.value, D3DXVECTOR3(40.0f, 90.0f, 0.0f));
  EXPECT_EQ(read->images.size(), 1u);
}

TEST(LightningBlock, OldTimesMakeARandomTimeLine) {
  SpriteGeneratorSpec s = Bolt();
  s.lightningVersion = 1;
  s.oldTimes = {300, 400, 2000, 1000, 5000, 7, 9};
  auto read = ReadGenerator<DS_LightningGN>(s);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->timing.Kind(), kKindRandom);
  auto* line = dynamic_cast<SVI_RandomTimeLine*>(read->CurrentTimeLine());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->params.hiddenMin.value, 100u);
  EXPECT_EQ(line->params.hiddenMax.value, 500u);
  EXPECT_EQ(line->params.shownMin.value, 200u);
  EXPECT_EQ(line->params.shownMax.value, 200u);
  EXPECT_FLOAT_EQ(line->params.fadeIn.scaled, 0.3f);
  EXPECT_FLOAT_EQ(line->params.fadeOut.scaled, 0.4f);
}

TEST(LightningBlock, TruncatedBlocksReadWithoutHarm) {
  SpriteGeneratorSpec s = Bolt();
  s.lightningVersion = 1;
  s.coreWidth = 1111, s.iterations = 2222, s.jaggedness = 3333, s.seed = 4444, s.branchLength = 5555;
  s.branchAngle = 6666, s.taper = 7777, s.branches = {8881, 8882, 8883};
  s.oldTimes = {12340, 23450, 34560, 45670, 56780, 0, 0};
  s.flicker = 9991, s.glowWidth = 9992, s.randomShape = 9993;
  s.boltStart = {20.5f, 10.5f, 1.5f};
  s.boltEnd = {40.25f, 90.25f, 2.25f};
  sprites_test::MarkTexturedLevels(s);
  const std::vector<std::uint8_t> bytes = SpriteGeneratorBytes(s);
  using test_support::EndOfValue;
  using Field = test_support::CutField<DS_LightningGN>;
  using F = const DS_LightningGN&;
  // An old block's times make its random time line whatever the cut: times not read are 0 there.
  const auto times = [](F f) { return dynamic_cast<const SVI_RandomTimeLine*>(f.CurrentTimeLine()); };
  std::vector<Field> fields = {
      {"core width", EndOfValue(bytes, 1111u), [](F f) { return f.coreWidth.value; }, 1111},
      {"iterations", EndOfValue(bytes, 2222u), [](F f) { return f.iterations.value; }, 2222},
      {"jaggedness", EndOfValue(bytes, 3333u), [](F f) { return f.jaggedness.value; }, 3333},
      {"seed", EndOfValue(bytes, 4444u), [](F f) { return f.seed.value; }, 4444},
      {"branch length", EndOfValue(bytes, 5555u), [](F f) { return f.branchLength.value; }, 5555},
      {"branch angle", EndOfValue(bytes, 6666u), [](F f) { return f.branchAngle.value; }, 6666},
      {"taper", EndOfValue(bytes, 7777u), [](F f) { return f.taper.value; }, 7777},
      {"first-level branches", EndOfValue(bytes, 8881u), [](F f) { return f.branches1.value; }, 8881},
      {"third-level branches", EndOfValue(bytes, 8883u), [](F f) { return f.branches3.value; }, 8883},
      {"old fade-in time", EndOfValue(bytes, 12340u),
       [times](F f) { return times(f) ? times(f)->params.fadeIn.value : -1.0; }, 1234, 0.0},
      {"old pause maximum", EndOfValue(bytes, 56780u),
       [times](F f) { return times(f) ? times(f)->params.hiddenMax.value : -1.0; }, 5678, 0.0},
      {"flicker", EndOfValue(bytes, 9991u), [](F f) { return f.flicker.value; }, 9991},
      {"glow width", EndOfValue(bytes, 9992u), [](F f) { return f.glowWidth.value; }, 9992},
      {"random shape", EndOfValue(bytes, 9993), [](F f) { return f.randomShape.value; }, 9993},
      {"start x", EndOfValue(bytes, 20.5f), [](F f) { return f.start.value.x; }, 20.5},
      {"end z", EndOfValue(bytes, 2.25f), [](F f) { return f.end.value.z; }, 2.25},
  };
  sprites_test::ExpectCutsKeepWhatWasRead(bytes, std::move(fields));
}

TEST(LightningShape, PointsAfterSubdivisionAndCornerCutting) {
  struct Case {
    std::uint32_t iterations;
    std::size_t points;
  };
  for (const Case c : {Case{0, 2}, Case{1, 4}, Case{3, 16}, Case{1000, 8192}}) {
    SpriteGeneratorSpec s = Bolt();
    s.iterations = c.iterations;
    auto live = Live(s);
    ASSERT_NE(live, nullptr);
    live->Regenerate();
    ASSERT_EQ(live->bolt.size(), c.points) << c.iterations;
    EXPECT_EQ(live->bolt.front().position, D3DXVECTOR3(20.0f, 10.0f, 0.0f));
    EXPECT_FLOAT_EQ(live->bolt.front().t, 1.0f);
    EXPECT_FLOAT_EQ(live->bolt.back().t, 0.0f);
  }
  // Without subdivision the tip is pulled back to 67 % of the way.
  SpriteGeneratorSpec s = Bolt();
  s.iterations = 0;
  auto straight = Live(s);
  straight->Regenerate();
  EXPECT_NEAR(straight->bolt.back().position.x, 20.0f + 0.67f * 20.0f, 1e-4f);
  EXPECT_NEAR(straight->bolt.back().position.y, 10.0f + 0.67f * 80.0f, 1e-4f);
}

TEST(LightningShape, SameShapeAfterAHideAndShowUnlessRandom) {
  for (const std::int32_t random : {0, 1}) {
    SpriteGeneratorSpec s = Bolt();
    s.randomShape = random;
    s.branches = {2, 2, 1};
    auto live = Live(s);
    ASSERT_NE(live, nullptr);
    live->timing.Set(kKindRandom);
    SVI_Timing* line = live->CurrentTimeLine();
    ASSERT_NE(line, nullptr);
    line->state = kStateShown;
    live->Update(0.1f, nullptr);
    const std::vector<D3DXVECTOR3> first = Positions(live->bolt);
    live->Update(0.2f, nullptr);
    EXPECT_EQ(Positions(live->bolt), first);  // kept while shown
    line->state = kStateHidden;
    live->Update(0.3f, nullptr);
    line->state = kStateFadingIn;
    live->Update(0.4f, nullptr);
    if (random == 0)
      EXPECT_EQ(Positions(live->bolt), first);
    else
      EXPECT_NE(Positions(live->bolt), first);
  }
}

TEST(LightningShape, BranchPlansSpreadOverTheLevels) {
  struct Case {
    std::array<std::uint32_t, 3> branches;
    std::array<int, 4> most;
  };
  for (const Case c : {Case{{2, 3, 0}, {2, 3, 0, 0}}, Case{{1, 0, 5}, {1, 0, 0, 0}}, Case{{3, 4, 6}, {3, 4, 6, 0}}}) {
    SpriteGeneratorSpec s = Bolt();
    s.iterations = 5;
    s.branchLength = 60;
    s.branches = c.branches;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      s.seed = seed;
      auto live = Live(s);
      ASSERT_NE(live, nullptr);
      live->Regenerate();
      std::array<int, 4> counts{};
      CountBranches(live->bolt, 0, counts);
      for (std::size_t level = 0; level < 4; ++level) EXPECT_LE(counts[level], c.most[level]) << seed << " " << level;
      EXPECT_GE(counts[0], 1);
    }
  }
}

TEST(LightningShape, TaperNarrowsTowardTheTip) {
  struct Case {
    std::uint32_t taper;
    float tip, start;
  };
  for (const Case c : {Case{100, 0.0f, 1.0f - 1.0f / 16.0f}, Case{0, 1.0f, 1.0f}, Case{50, 0.5f, 1.0f - 0.5f / 16.0f}}) {
    SpriteGeneratorSpec s = Bolt();
    s.taper = c.taper;
    auto live = Live(s);
    live->Regenerate();
    ASSERT_EQ(live->bolt.size(), 16u);
    EXPECT_NEAR(live->bolt.back().width, c.tip, 1e-5f) << c.taper;
    EXPECT_NEAR(live->bolt.front().width, c.start, 1e-5f) << c.taper;
  }
}

TEST(LightningIntensity, ByTimeLineState) {
  SpriteGeneratorSpec s = Bolt();
  s.flicker = 0;
  auto live = Live(s);
  ASSERT_NE(live, nullptr);
  live->timing.Set(kKindRandom);
  SVI_Timing* line = live->CurrentTimeLine();
  ASSERT_NE(line, nullptr);
  struct Case {
    std::int32_t state;
    float presence, t, expected;
  };
  for (const Case c : {Case{kStateFadingIn, 0.5f, 0.3f, 0.402f}, Case{kStateFadingIn, 0.5f, 0.6f, 1.0f},
                       Case{kStateFadingOut, 0.5f, 0.3f, 0.25f}, Case{kStateShown, 1.0f, 0.3f, 1.0f},
                       Case{kStateHidden, 0.0f, 0.3f, 0.0f}}) {
    line->state = c.state;
    line->presence = c.presence;
    live->Update(0.25f, nullptr);
    EXPECT_NEAR(live->PointIntensity(c.t), c.expected, 1e-4f) << c.state << " " << c.t;
  }
  // With flicker the shown bolt dims by the noise from frame to frame, the same for every point.
  live->flicker.Set(100);
  line->state = kStateShown;
  float least = 1.0f, most = -1.0f;
  for (float t = 0.0f; t < 1.0f; t += 0.05f) {
    live->Update(t, nullptr);
    EXPECT_FLOAT_EQ(live->PointIntensity(0.5f), live->PointIntensity(0.9f));
    least = std::min(least, live->PointIntensity(0.5f));
    most = std::max(most, live->PointIntensity(0.5f));
  }
  EXPECT_LT(least, most);
}

TEST_F(LightningRuntime, LayerCountsAndFiniteQuads) {
  struct Case {
    const char* what;
    std::array<float, 3> start, end;
    std::uint32_t iterations, branchLength;
    std::array<std::uint32_t, 3> branches;
    unsigned int layer0, layer1, layer2;  // 0: only bounded
  };
  const Case cases[] = {
      {"iterations 3", {20, 10, 0}, {40, 90, 0}, 3, 50, {0, 0, 0}, 17, 15, 2},
      {"start at the end", {30, 30, 0}, {30, 30, 0}, 3, 50, {2, 2, 2}, 0, 0, 0},
      {"branches of no length", {20, 10, 0}, {40, 90, 0}, 3, 0, {3, 3, 3}, 17, 15, 2},
      {"hostile counts", {0, 0, 0}, {60, 40, 0}, 1000000, 50, {4000000000u, 4000000000u, 4000000000u}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SpriteGeneratorSpec s = Bolt();
    s.boltStart = c.start;
    s.boltEnd = c.end;
    s.iterations = c.iterations;
    s.branchLength = c.branchLength;
    s.branches = c.branches;
    s.coreWidth = 4;
    s.glowWidth = 10;
    auto read = ReadGenerator<DS_LightningGN>(s);
    ASSERT_NE(read, nullptr);
    DS_ParticlesObj object(static_cast<DS_LightningGN*>(read->Clone()));
    ASSERT_EQ(object.LayerCount(), 3u);
    object.Update(0.1f);
    if (c.layer0 != 0 || c.layer1 != 0) {
      EXPECT_EQ(object.QuadCount(0), c.layer0) << c.what;
      EXPECT_EQ(object.QuadCount(1), c.layer1) << c.what;
      EXPECT_EQ(object.QuadCount(2), c.layer2) << c.what;
    }
    EXPECT_LE(object.QuadCount(0), QuadBatch::kMaxQuads) << c.what;
    if (std::string(c.what) == "start at the end") EXPECT_EQ(object.QuadCount(0), 0u);
    for (unsigned int layer = 0; layer < 3; ++layer) {
      if (object.QuadCount(layer) == 0) continue;
      ASSERT_TRUE(object.LockLayer(layer));
      const auto* v = static_cast<const QuadMeshLayer::Vertex*>(object.layers[layer].locked);
      for (unsigned int i = 0; i < 4 * object.QuadCount(layer); ++i) {
        ASSERT_TRUE(std::isfinite(v[i].x) && std::isfinite(v[i].y) && std::isfinite(v[i].u)) << c.what << " " << layer;
      }
      object.UnlockLayer(layer);
    }
  }
}

TEST_F(LightningRuntime, StripsOfASmallBoltLieWhereWorkedOutByHand) {
  // A bolt bent at a right angle: 40 pixels right at full width, then 30 down narrowing to half, written with
  // core width 4 and glow width 10 and an image twice as wide as high, while fading in at presence 0.5.
  SpriteGeneratorSpec s = Bolt();
  s.coreWidth = 4;
  s.glowWidth = 10;
  s.colour1 = 0x0000FF;  // red
  s.colour2 = 0xFF0000;  // blue
  auto read = ReadGenerator<DS_LightningGN>(s);
  ASSERT_NE(read, nullptr);
  DS_ParticlesObj object(static_cast<DS_LightningGN*>(read->Clone()));
  auto* lightning = static_cast<DS_LightningGN*>(object.generator);
  ASSERT_EQ(lightning->textures.size(), 1u);
  lightning->textures[0].imageWidth = 200;
  lightning->textures[0].imageHeight = 100;
  lightning->timing.Set(kKindRandom);
  SVI_Timing* timeLine = lightning->CurrentTimeLine();
  ASSERT_NE(timeLine, nullptr);
  timeLine->state = kStateFadingIn;
  timeLine->presence = 0.5f;
  BoltLine bolt(3);
  auto point = bolt.begin();
  point->position = {0, 0, 0}, point->width = 1.0f, point->t = 1.0f;
  (++point)->position = {40, 0, 0}, point->width = 1.0f, point->t = 0.3f;
  (++point)->position = {40, 30, 0}, point->width = 0.5f, point->t = 0.0f;

  object.SetQuadCount(0, 4);
  object.SetQuadCount(1, 2);
  object.SetQuadCount(2, 2);
  ASSERT_TRUE(object.LockLayer(0) && object.LockLayer(1) && object.LockLayer(2));
  unsigned int c0 = 0, c1 = 0, c2 = 0;
  lightning->FillPolyline(bolt, &object, c0, c1, c2, 0.0f);
  for (unsigned int layer = 0; layer < 3; ++layer) object.UnlockLayer(layer);
  EXPECT_EQ(c0, 4u);
  EXPECT_EQ(c1, 2u);
  EXPECT_EQ(c2, 2u);

  // Intensity 1 at the start (t 1), 0.402 from the bend (t 0.3: (0.5 + 0.3 - 0.666) x 3), 0 at the tip.
  constexpr D3DCOLOR kRed = 0xFFFF0000, kDimRed = 0x67FF0000, kBlue = 0xFF0000FF, kDimBlue = 0x670000FF;
  constexpr D3DCOLOR kNoBlue = 0x000000FF;
  struct Corner {
    float x, y, u, v;
  };
  struct Quad {
    unsigned int layer, index;
    const char* what;
    D3DCOLOR colour;
    Corner corners[4];
  };
  // Texture length r x f a segment: r = 0.5, f = length / core width x the far point's width: 5 along the
  // first segment, 1.875 along the second. The joint corners meet halfway: (40, 2) and (38, 0) at (39, 1),
  // (40, -2) and (42, 0) at (41, -1); for the glow (40, 5) and (35, 0), (40, -5) and (45, 0).
  const Quad quads[] = {
      {0, 0, "start cap: 2 behind the start, 4 wide", kRed,
       {{0, -2, 0, 0}, {0, 2, 0, 1}, {-2, -2, 0.25f, 0}, {-2, 2, 0.25f, 1}}},
      {0, 1, "end cap: 1.4 beyond the tip, from 2 to 1.4 wide", kDimRed,
       {{39, 30, 6.875f, 1}, {41, 30, 6.875f, 0}, {39.3f, 31.4f, 7.225f, 1}, {40.7f, 31.4f, 7.225f, 0}}},
      {0, 2, "first core segment", kRed, {{0, 2, 0, 1}, {0, -2, 0, 0}, {39, 1, 5, 1}, {41, -1, 5, 0}}},
      {0, 3, "second core segment", kDimRed, {{39, 1, 5, 1}, {41, -1, 5, 0}, {39, 30, 6.875f, 1}, {41, 30, 6.875f, 0}}},
      {1, 0, "first glow segment", kBlue, {{0, 5, 0, 1}, {0, -5, 0, 0}, {37.5f, 2.5f, 5, 1}, {42.5f, -2.5f, 5, 0}}},
      {1, 1, "second glow segment", kDimBlue,
       {{37.5f, 2.5f, 5, 1}, {42.5f, -2.5f, 5, 0}, {37.5f, 30, 6.875f, 1}, {42.5f, 30, 6.875f, 0}}},
      {2, 0, "glow square at the start", kBlue, {{-5, 5, 0, 1}, {-5, -5, 0, 0}, {5, 5, 1, 1}, {5, -5, 1, 0}}},
      {2, 1, "glow square at the tip, 5 wide", kNoBlue,
       {{37.5f, 32.5f, 0, 1}, {37.5f, 27.5f, 0, 0}, {42.5f, 32.5f, 1, 1}, {42.5f, 27.5f, 1, 0}}},
  };
  for (const Quad& q : quads) {
    SCOPED_TRACE(q.what);
    ASSERT_TRUE(object.LockLayer(q.layer));
    const auto* v = static_cast<const QuadMeshLayer::Vertex*>(object.layers[q.layer].locked) + 4 * q.index;
    for (int i = 0; i < 4; ++i) {
      const Corner& c = q.corners[i];
      EXPECT_NEAR(v[i].x, c.x, 1e-4f) << i;
      EXPECT_NEAR(v[i].y, c.y, 1e-4f) << i;
      EXPECT_EQ(v[i].z, 0.0f) << i;
      EXPECT_NEAR(v[i].u, c.u, 1e-5f) << i;
      EXPECT_NEAR(v[i].v, c.v, 1e-5f) << i;
      EXPECT_EQ(v[i].color, q.colour) << std::hex << i;
    }
    object.UnlockLayer(q.layer);
  }
}
