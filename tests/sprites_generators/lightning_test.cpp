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
  const std::vector<std::uint8_t> bytes = SpriteGeneratorBytes(s);
  RegisterSpriteGeneratorReaders();
  for (std::size_t n = 0; n < bytes.size(); n += 3) {
    MemoryArchive in(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
    if (auto* bolt = dynamic_cast<DS_LightningGN*>(object.get())) EXPECT_LE(bolt->images.size(), 1u);
  }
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
