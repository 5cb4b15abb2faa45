// Generators in a region and along a path: falling stars (their block, star emission, processes, quads and the
// pre-pass), wandering copies of a picture and a picture walking its control points.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "tests/player/render_fixture.h"
#include "tests/sprites_generators/read_generator.h"

using sprites_test::ReadGenerator;

namespace {

SpriteGeneratorSpec Stars() {
  SpriteGeneratorSpec s;
  s.kind = SpriteGeneratorKind::kFallingStars;
  s.images = {{u"a.png", 1}, {u"b.png", 2}, {u"c.png", 3}, {u"d.png", 4}};
  s.corners = {{{10, 20, 0}, {10, 80, 0}, {90, 20, 0}, {90, 80, 0}}};
  return s;
}

// The runtime copy of what the bytes hold: copies recompute the cached values stored without notification.
template <class T>
std::unique_ptr<T> Live(const SpriteGeneratorSpec& s) {
  auto read = ReadGenerator<T>(s);
  if (read == nullptr) return nullptr;
  return std::unique_ptr<T>(static_cast<T*>(read->Clone()));
}

// A path animation placed on the given points, walking on its own (no runtime object).
std::unique_ptr<DS_PathAnimtion> Walker(std::initializer_list<D3DXVECTOR3> points) {
  auto walker = std::make_unique<DS_PathAnimtion>();
  walker->idValid = 1;
  for (const D3DXVECTOR3& p : points) walker->path.AddControlPoint(DX_SmartPnt(p), nullptr);
  walker->AcquireResources(nullptr);
  return walker;
}

class RegionRuntime : public render_test::RenderDeviceTest {};

}  // namespace

TEST(FallingStarsBlock, ReadsEveryFieldAndTheRegion) {
  SpriteGeneratorSpec s = Stars();
  s.starSpeed = 5;
  s.starRate = 100;
  s.fallDirection = 90;
  s.starSize = 12;
  s.glowFactor = 25;
  s.showTime = 150;
  s.fadeInTime = 0;
  s.fadeOutTime = 40;
  s.lifetime = 50;
  s.rate = 10;
  s.size = 50;
  auto live = Live<DS_FallingStars>(s);
  ASSERT_NE(live, nullptr);
  EXPECT_FLOAT_EQ(live->starSpeed.scaled, 40.0f);
  EXPECT_FLOAT_EQ(live->starRate.scaled, 2.0f);
  EXPECT_NEAR(live->direction.direction.x, 0.0f, 1e-6f);
  EXPECT_NEAR(live->direction.direction.y, 1.0f, 1e-6f);
  EXPECT_EQ(live->starSize.value, 12u);
  EXPECT_FLOAT_EQ(live->showTime.scaled, 1.5f);
  EXPECT_FLOAT_EQ(live->fadeOutTime.scaled, 0.4f);
  EXPECT_EQ(live->region.corners[3].value, D3DXVECTOR3(90, 80, 0));
  EXPECT_EQ(live->images.size(), 4u);
  // The trail parameters: life in hundredths, two sprites a second a value, size in percent.
  EXPECT_FLOAT_EQ(live->lifetime.scaled, 0.5f);
  EXPECT_FLOAT_EQ(live->rate.scaled, 20.0f);
  EXPECT_FLOAT_EQ(live->particleSize.scaled, 0.5f);
}

TEST(FallingStarsBlock, GlowFactorAndPrePassInEveryMode) {
  struct Case {
    std::uint32_t glow;
    float factor;
    std::int32_t blend;
  };
  for (const Case c : {Case{0, 1.0f, 0}, Case{25, 2.0f, 3}, Case{50, 3.0f, 1}}) {
    SpriteGeneratorSpec s = Stars();
    s.glowFactor = c.glow;
    s.blend = c.blend;
    auto live = Live<DS_FallingStars>(s);
    ASSERT_NE(live, nullptr);
    EXPECT_FLOAT_EQ(live->glowFactor.scaled, c.factor) << c.glow;
    EXPECT_TRUE(live->NeedsPrePass()) << c.blend;
  }
}

TEST(FallingStarsEmission, HalfASecondAtOneAStarMakesNoneAndASecondMakesUpToTwo) {
  SpriteGeneratorSpec s = Stars();
  s.starRate = 50;  // a star a second
  auto live = Live<DS_FallingStars>(s);
  ASSERT_NE(live, nullptr);
  live->EmitStars(0.5f);
  EXPECT_TRUE(live->emitters.empty());
  EXPECT_FLOAT_EQ(live->starRate.lastTime, 0.0f);  // nothing due: the time of the last stars stays
  std::set<std::size_t> counts;
  for (int i = 0; i < 200; ++i) {
    live->emitters.clear();
    live->starRate.lastTime = 0.0f;
    live->EmitStars(1.0f);
    EXPECT_FLOAT_EQ(live->starRate.lastTime, 1.0f);
    counts.insert(live->emitters.size());
  }
  EXPECT_EQ(counts, (std::set<std::size_t>{0, 1, 2}));
}

TEST(FallingStarsEmission, HostileRateOrPauseMakesAtMostALayer) {
  SpriteGeneratorSpec s = Stars();
  s.starRate = UINT32_MAX;
  auto live = Live<DS_FallingStars>(s);
  ASSERT_NE(live, nullptr);
  for (int i = 1; i <= 4; ++i) live->EmitStars(1.0e6f * static_cast<float>(i));
  EXPECT_LE(live->emitters.size(), QuadBatch::kMaxQuads);
}

TEST(FallingStarsEmission, StarsStartInTheRegionAndFlyTheirDirection) {
  struct Case {
    std::array<float, 2> corner1, corner4;
    std::uint32_t direction;
    D3DXVECTOR3 velocity;  // per unit of star speed
  };
  const Case cases[] = {
      {{10, 20}, {90, 80}, 0, {1, 0, 0}},
      {{40, 30}, {40, 30}, 90, {0, -1, 0}},  // corners 1 and 4 coincide: every star there; 90 degrees is up
      {{0, 0}, {50, 50}, 180, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    SpriteGeneratorSpec s = Stars();
    s.corners = {{{c.corner1[0], c.corner1[1], 0}, {}, {}, {c.corner4[0], c.corner4[1], 0}}};
    s.starRate = 5000;
    s.starSpeed = 10;  // 80 a second
    s.fallDirection = c.direction;
    s.fadeInTime = 0;
    auto live = Live<DS_FallingStars>(s);
    ASSERT_NE(live, nullptr);
    live->EmitStars(1.0f);
    ASSERT_FALSE(live->emitters.empty());
    for (SpriteParticle& star : live->emitters) {
      EXPECT_GE(star.position.x, c.corner1[0]);
      EXPECT_LE(star.position.x, c.corner4[0]);
      EXPECT_GE(star.position.y, c.corner1[1]);
      EXPECT_LE(star.position.y, c.corner4[1]);
      EXPECT_FLOAT_EQ(star.a[SpriteParticle::kOpacity], 0.0f);
      EXPECT_GE(star.a[SpriteParticle::kRotation], 0.0f);
      EXPECT_LE(star.a[SpriteParticle::kRotation], 6.2831855f);
      const D3DXVECTOR3 start = star.position;
      star.RunProcesses(0.5f);
      // A fade-in of no time gives the whole opacity at the first step.
      EXPECT_FLOAT_EQ(star.a[SpriteParticle::kOpacity], 1.0f);
      const D3DXVECTOR3 moved = (star.position - start) / 40.0f;
      EXPECT_NEAR(moved.x, c.velocity.x, 1e-4f) << c.direction;
      EXPECT_NEAR(moved.y, c.velocity.y, 1e-4f) << c.direction;
    }
  }
}

TEST(FallingStarsEmission, AStarLivesShowAndFadesAndFadesOut) {
  SpriteGeneratorSpec s = Stars();
  s.starRate = 5000;
  s.showTime = 100;
  s.fadeInTime = 50;
  s.fadeOutTime = 50;
  auto live = Live<DS_FallingStars>(s);
  ASSERT_NE(live, nullptr);
  live->EmitStars(1.0f);
  ASSERT_FALSE(live->emitters.empty());
  SpriteParticle star = live->emitters.front();
  struct Step {
    float dt, opacity;
    bool alive;
  };
  // Fading in over 0.5 s, shining 1 s, fading out over 0.5 s: 2 s in all.
  for (const Step st : {Step{0.25f, 0.5f, true}, Step{0.25f, 1.0f, true}, Step{1.0f, 1.0f, true},
                        Step{0.25f, 0.5f, true}, Step{0.3f, 0.0f, false}}) {
    EXPECT_EQ(star.RunProcesses(st.dt), st.alive);
    EXPECT_NEAR(star.a[SpriteParticle::kOpacity], st.opacity, 1e-4f);
  }
}

TEST(FallingStarsBlock, TruncatedBlocksReadWithoutHarm) {
  SpriteGeneratorSpec s = Stars();
  s.starSpeed = 1111, s.starRate = 2222, s.fallDirection = 3333, s.starSize = 4444, s.glowFactor = 5555;
  s.showTime = 6666, s.fadeInTime = 7777, s.fadeOutTime = 8888;
  s.corners[0] = {10.5f, 20.5f, 0.0f};
  s.corners[3] = {300.25f, 200.25f, 0.0f};
  sprites_test::MarkTexturedLevels(s);
  const std::vector<std::uint8_t> bytes = SpriteGeneratorBytes(s);
  using test_support::EndOfValue;
  using Field = test_support::CutField<DS_FallingStars>;
  using F = const DS_FallingStars&;
  std::vector<Field> fields = {
      {"star speed", EndOfValue(bytes, 1111u), [](F f) { return f.starSpeed.value; }, 1111},
      {"star rate", EndOfValue(bytes, 2222u), [](F f) { return f.starRate.value; }, 2222},
      {"direction", EndOfValue(bytes, 3333u), [](F f) { return f.direction.value; }, 3333},
      {"star size", EndOfValue(bytes, 4444u), [](F f) { return f.starSize.value; }, 4444},
      {"glow factor", EndOfValue(bytes, 5555u), [](F f) { return f.glowFactor.value; }, 5555},
      {"show time", EndOfValue(bytes, 6666u), [](F f) { return f.showTime.value; }, 6666},
      {"fade-in time", EndOfValue(bytes, 7777u), [](F f) { return f.fadeInTime.value; }, 7777},
      {"fade-out time", EndOfValue(bytes, 8888u), [](F f) { return f.fadeOutTime.value; }, 8888},
      {"corner 1 x", EndOfValue(bytes, 10.5f), [](F f) { return f.region.corners[0].value.x; }, 10.5},
      {"corner 4 y", EndOfValue(bytes, 200.25f), [](F f) { return f.region.corners[3].value.y; }, 200.25},
  };
  sprites_test::ExpectCutsKeepWhatWasRead(bytes, std::move(fields));
}

TEST_F(RegionRuntime, StarsAndGlowsFillTheirLayersAndAPairLocksWhole) {
  SpriteGeneratorSpec s = Stars();
  s.starSize = 16;
  s.glowFactor = 25;
  s.starRate = 5000;
  s.emission = 1;
  s.rate = 50;
  s.lifetime = 100;
  s.size = 50;
  auto read = ReadGenerator<DS_FallingStars>(s);
  ASSERT_NE(read, nullptr);
  DS_ParticlesObj object(static_cast<DS_FallingStars*>(read->Clone()));
  auto* stars = static_cast<DS_FallingStars*>(object.generator);
  ASSERT_EQ(object.LayerCount(), 4u);
  EXPECT_TRUE(stars->emitters.empty());
  object.Update(0.0f);
  object.Update(0.2f);
  object.Update(0.4f);
  object.Update(0.6f);
  ASSERT_FALSE(stars->emitters.empty());
  ASSERT_FALSE(stars->emitted.empty());  // trails behind the stars that moved
  EXPECT_EQ(object.QuadCount(0), stars->emitters.size());
  EXPECT_EQ(object.QuadCount(2), stars->emitters.size());
  EXPECT_EQ(object.QuadCount(1), stars->emitted.size());
  EXPECT_EQ(object.QuadCount(3), stars->emitted.size());
  // Glows are twice the star; trail sprites half of it, their glows twice that.
  EXPECT_FLOAT_EQ(object.rectangles[2][0].w, 32.0f);
  EXPECT_FLOAT_EQ(object.rectangles[1][0].w, 8.0f);
  EXPECT_FLOAT_EQ(object.rectangles[3][0].w, 16.0f);

  // A pair whose second layer cannot be locked leaves the first one unlocked too.
  EXPECT_FALSE(object.LockLayerPair(0, 9));
  EXPECT_EQ(object.layers[0].locked, nullptr);
  EXPECT_TRUE(object.LockLayerPair(1, 3));
  object.UnlockLayer(1);
  object.UnlockLayer(3);
}

// ---- Brownian animation -------------------------------------------------------------------------------------

TEST(BrownAnimationBlock, VersionsAndTheRegionLevel) {
  for (const std::int32_t version : {1, 2}) {
    SpriteGeneratorSpec s;
    s.kind = SpriteGeneratorKind::kBrownAnimation;
    s.brownVersion = version;
    s.copies = 7;
    s.pictureSize = 50;
    s.speedScale = 50;
    s.changeInterval = 25;
    s.turningTime = 99;
    s.frameSpeed = 200;
    s.corners = {{{5, 6, 0}, {5, 60, 0}, {50, 6, 0}, {50, 60, 0}}};
    auto read = ReadGenerator<DS_BrownAnimation>(s);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->count.value, 7u);
    EXPECT_FLOAT_EQ(read->size.scaled, 0.5f);
    EXPECT_FLOAT_EQ(read->speedScale.scaled, 2.0f);
    EXPECT_FLOAT_EQ(read->changeInterval.scaled, 2.25f);
    EXPECT_FLOAT_EQ(read->turningTime.scaled, 2.0f);
    EXPECT_EQ(read->frameSpeed.value, version > 1 ? 200u : 100u);
    EXPECT_FLOAT_EQ(read->motion.right, 50.0f);
    EXPECT_FLOAT_EQ(read->motion.bottom, 60.0f);
  }
}

TEST(BrownAnimation, CountAddsCopiesInTheRegionRemovesFromTheEndAndStopsAtALayer) {
  DS_BrownAnimation brown;
  brown.region.SetCentredRect(D3DXVECTOR3(50, 40, 0), 100, 80);
  brown.RefreshMotion();
  brown.count.value = 20;
  brown.AdjustCount();
  ASSERT_EQ(brown.emitters.size(), 20u);
  for (const SpriteParticle& copy : brown.emitters) {
    EXPECT_GE(copy.position.x, 0.0f);
    EXPECT_LE(copy.position.x, 100.0f);
    EXPECT_GE(copy.position.y, 0.0f);
    EXPECT_LE(copy.position.y, 80.0f);
    ASSERT_EQ(copy.processes.size(), 1u);
    EXPECT_EQ(dynamic_cast<PBrownian*>(copy.processes.front().get())->settings, &brown.motion);
  }
  const D3DXVECTOR3 first = brown.emitters.front().position;
  brown.count.value = 3;
  brown.AdjustCount();
  ASSERT_EQ(brown.emitters.size(), 3u);
  EXPECT_EQ(brown.emitters.front().position, first);

  // A copy of the generator steers its copies by its own settings.
  DS_BrownAnimation copy(brown);
  for (const SpriteParticle& p : copy.emitters)
    EXPECT_EQ(dynamic_cast<PBrownian*>(p.processes.front().get())->settings, &copy.motion);

  brown.count.value = UINT_MAX;
  brown.AdjustCount();
  EXPECT_EQ(brown.emitters.size(), QuadBatch::kMaxQuads);
}

TEST(BrownAnimation, TurningTimeOfZeroTakesTheNewVelocityAtOnce) {
  BrownianSettings settings;
  settings.right = settings.bottom = 100.0f;
  settings.turningTime = 0.0f;
  SpriteParticle p(D3DXVECTOR3(300.0f, 50.0f, 0.0f));
  auto* brownian = new PBrownian(&settings);
  p.AddProcess(brownian);
  for (int i = 0; i < 10; ++i) p.RunProcesses(0.1f);
  EXPECT_TRUE(std::isfinite(p.position.x));
  EXPECT_TRUE(std::isfinite(p.position.y));
  EXPECT_FLOAT_EQ(brownian->velocity.x, -100.0f);  // heading home
  EXPECT_LT(p.position.x, 300.0f);
}

// ---- Path animation -----------------------------------------------------------------------------------------

TEST(PathAnimationBlock, VersionsAndHostileCounts) {
  for (const std::int32_t version : {1, 2}) {
    SpriteGeneratorSpec s;
    s.kind = SpriteGeneratorKind::kPathAnimation;
    s.pathVersion = version;
    s.pathPoints = {{1, 2, 0}, {30, 40, 0}, {50, 6, 0}};
    s.travelSpeed = 10;
    s.pictureSize = 200;
    s.orientation = 2;
    s.pathMirrorV = 1;
    s.frameSpeed = 300;
    auto read = ReadGenerator<DS_PathAnimtion>(s);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->path.points.size(), 3u);
    EXPECT_EQ(read->path.points[1]->value, D3DXVECTOR3(30, 40, 0));
    EXPECT_FLOAT_EQ(read->travelSpeed.scaled, 30.0f);
    EXPECT_FLOAT_EQ(read->size.scaled, 2.0f);
    EXPECT_EQ(read->orientation.value, 2);
    EXPECT_EQ(read->pathMirrorV.value, 1);
    EXPECT_EQ(read->frameSpeed.value, version > 1 ? 300u : 100u);
  }
  // A point count far beyond the bytes reads no points and allocates nothing for them.
  ArchiveWriter w;
  w.Class(u"DS_PathAnimtion", 2).U32(10).U32(100).I32(0).I32(0).I32(0).U32(100);
  w.Class(u"DS_PathGenerator", 1).I32(0x7FFFFFFF).Float(1.0f).Float(2.0f);
  RegisterSpriteGeneratorReaders();
  MemoryArchive in(w.Bytes());
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  if (auto* walker = dynamic_cast<DS_PathAnimtion*>(object.get())) EXPECT_LE(walker->path.points.size(), 1u);
}

TEST(PathAnimationWalk, GoesThereAndBackOverEveryPoint) {
  auto walker = Walker({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  EXPECT_EQ(walker->current, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(walker->previous, D3DXVECTOR3(0, 0, 0));
  const D3DXVECTOR3 expected[] = {{5, 0, 0}, {10, 0, 0}, {10, 5, 0}, {10, 10, 0}, {10, 5, 0},
                                  {10, 0, 0}, {5, 0, 0}, {0, 0, 0}, {5, 0, 0}, {10, 0, 0}};
  for (const D3DXVECTOR3& at : expected) {
    walker->StepAlongPath(5.0f);
    EXPECT_NEAR(walker->current.x, at.x, 1e-4f);
    EXPECT_NEAR(walker->current.y, at.y, 1e-4f);
  }
}

TEST(PathAnimationWalk, DegeneratePathsStayPut) {
  struct Case {
    const char* what;
    std::vector<D3DXVECTOR3> points;
    D3DXVECTOR3 after;  // after a step of 7
  };
  const Case cases[] = {
      {"one point", {{4, 5, 0}}, {4, 5, 0}},
      {"coinciding points", {{3, 3, 0}, {3, 3, 0}, {3, 3, 0}}, {3, 3, 0}},
      {"a segment of no length first", {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}}, {7, 0, 0}},
  };
  for (const Case& c : cases) {
    auto walker = std::make_unique<DS_PathAnimtion>();
    walker->idValid = 1;
    for (const D3DXVECTOR3& p : c.points) walker->path.AddControlPoint(DX_SmartPnt(p), nullptr);
    walker->AcquireResources(nullptr);
    walker->StepAlongPath(7.0f);
    walker->StepAlongPath(1.0e30f);  // never loops long, whatever the distance
    EXPECT_TRUE(std::isfinite(walker->current.x)) << c.what;
    auto again = std::make_unique<DS_PathAnimtion>(*walker);
    again->AcquireResources(nullptr);
    again->StepAlongPath(7.0f);
    EXPECT_EQ(again->current, c.after) << c.what;
  }
}

TEST_F(RegionRuntime, PathPictureMirrorsAndTurnsWithItsTravel) {
  struct Case {
    int orientation, mirrorH, mirrorV;
    // u and v of vertex 0 standing still, moving right, moving left.
    float still[2], right[2], left[2];
  };
  const Case cases[] = {
      {0, 0, 0, {0, 1}, {0, 1}, {0, 1}},
      {0, 1, 1, {1, 0}, {1, 0}, {1, 0}},
      {2, 0, 0, {1, 1}, {0, 1}, {1, 1}},  // mirrored left-right unless moving right
      {2, 1, 0, {0, 1}, {1, 1}, {0, 1}},
      {3, 0, 0, {0, 1}, {0, 1}, {0, 1}},  // moving along x never mirrors top-bottom
  };
  for (const Case& c : cases) {
    auto* walker = new DS_PathAnimtion();
    walker->idValid = 1;
    walker->path.AddControlPoint(DX_SmartPnt(D3DXVECTOR3(10, 10, 0)), nullptr);
    walker->path.AddControlPoint(DX_SmartPnt(D3DXVECTOR3(30, 10, 0)), nullptr);
    walker->travelSpeed.Set(20);  // 60 a second
    walker->orientation.value = c.orientation;
    walker->pathMirrorH.value = c.mirrorH;
    walker->pathMirrorV.value = c.mirrorV;
    DS_ParticlesObj object(walker);
    const auto vertex0 = [&] {
      EXPECT_TRUE(object.LockLayer(0));
      const auto v = static_cast<const QuadMeshLayer::Vertex*>(object.layers[0].locked)[0];
      object.UnlockLayer(0);
      return v;
    };
    object.Update(0.0f);  // standing still at the first point
    ASSERT_EQ(object.QuadCount(0), 1u);
    auto v = vertex0();
    EXPECT_FLOAT_EQ(v.u, c.still[0]) << c.orientation << c.mirrorH;
    EXPECT_FLOAT_EQ(v.v, c.still[1]) << c.orientation << c.mirrorH;
    object.Update(0.1f);  // 6 to the right
    EXPECT_NEAR(walker->current.x, 16.0f, 1e-4f);
    v = vertex0();
    EXPECT_FLOAT_EQ(v.u, c.right[0]) << c.orientation << c.mirrorH;
    EXPECT_FLOAT_EQ(v.v, c.right[1]) << c.orientation << c.mirrorH;
    for (float t = 0.2f; t < 0.55f; t += 0.1f) object.Update(t);  // to the end and back
    EXPECT_LT(walker->current.x, walker->previous.x);
    v = vertex0();
    EXPECT_FLOAT_EQ(v.u, c.left[0]) << c.orientation << c.mirrorH;
    EXPECT_FLOAT_EQ(v.v, c.left[1]) << c.orientation << c.mirrorH;
  }
}

TEST_F(RegionRuntime, PathNotPlacedWalksTheMiddleLineOfTheCanvas) {
  auto* walker = new DS_PathAnimtion();
  walker->idValid = 0;
  walker->orientation.value = DS_PathAnimtion::kAlongTravel;
  walker->travelSpeed.Set(20);
  context_.imageWidth = 300.0f;
  context_.imageHeight = 100.0f;
  DS_ParticlesObj object(walker);
  // Not placed: from a third to two thirds of the canvas on its middle line.
  ASSERT_EQ(walker->path.points.size(), 2u);
  EXPECT_EQ(walker->path.points[0]->value, D3DXVECTOR3(100, 50, 0));
  EXPECT_EQ(walker->path.points[1]->value, D3DXVECTOR3(200, 50, 0));
  EXPECT_EQ(walker->current, D3DXVECTOR3(100, 50, 0));
  object.Update(0.0f);
  object.Update(0.1f);
  EXPECT_NEAR(walker->current.x, 106.0f, 1e-4f);
  ASSERT_TRUE(object.LockLayer(0));
  const auto* v = static_cast<const QuadMeshLayer::Vertex*>(object.layers[0].locked);
  // Without an image the picture has no size, but its vertices still sit on the walker.
  EXPECT_NEAR(v[0].x, 106.0f, 1e-4f);
  EXPECT_NEAR(v[0].y, 50.0f, 1e-4f);
  object.UnlockLayer(0);
}
