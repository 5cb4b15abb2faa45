// Worked values of the swarm classes: flows and rain, fish, ghosts and birds, rays, sparkles, fog,
// lightning and grass, pictures, flowers and discharges.
#include <cmath>
#include <set>

#include "object_model/timing/timing.h"
#include "tests/sprites_arrays/swarm_fixture.h"

using swarm_test::ReadSwarm;
using swarm_test::RuntimeOf;
using swarm_test::Spec;

namespace {

class Swarms : public swarm_test::SwarmTest {};

bool FiniteVertices(const SpriteArray& runtime) {
  for (const QuadMeshLayer::Vertex& v : runtime.geometry.vertices)
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
  return true;
}

// ---- Flows and rain ----

TEST_F(Swarms, AWrappingSpriteFadesOutJumpsToTheOppositeEdgeAndFadesIn) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kFlow);
  s.direction = 90;  // up the screen
  s.size = 10;
  auto flow = ReadSwarm<DS_FlowConstructor>(s);
  ASSERT_TRUE(flow);
  auto runtime = RuntimeOf(*flow);
  SpriteRecord& sprite = *runtime->geometry.sprites[0];
  sprite.centre = D3DXVECTOR3(400.0f, -20.0f, 0.0f);  // wholly above the view
  float t = 0.1f;
  auto frame = [&] {
    runtime->Update(t);
    t += 0.1f;
  };
  frame();  // claimed by the top edge
  EXPECT_EQ(sprite.state, DS_BoundControl::kTop);
  frame();
  EXPECT_EQ(sprite.opacity, 0.0f);  // transparent in the next frame
  EXPECT_EQ(sprite.argb >> 24, 0u);
  frame();
  EXPECT_LT(sprite.centre.y, 0.0f);
  frame();  // two frames later: just inside the bottom edge
  EXPECT_FLOAT_EQ(sprite.centre.y, 600.0f + sprite.halfHeight - 1.0f);
  frame();
  EXPECT_EQ(sprite.opacity, 1.0f);  // and opaque the frame after
  EXPECT_EQ(sprite.state, -1);
}

TEST_F(Swarms, PresenceScalesTheFlowCountInModeZero) {
  for (const auto& [count, drawn] : {std::pair{10u, 5}, {1u, 1}}) {
    SpriteArraySpec s = Spec(SpriteArrayKind::kFlow, count);
    auto flow = ReadSwarm<DS_FlowConstructor>(s);
    auto runtime = RuntimeOf(*flow);
    runtime->Settings()->CurrentTimeLine()->presence = 0.55f;
    EXPECT_EQ(runtime->SpriteCount(), drawn) << count;
  }
}

TEST_F(Swarms, FlowBlocksByVersion) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kFlow);
  s.flowVersion = 2;
  s.orientation = 7;
  auto v2 = ReadSwarm<DS_FlowConstructor>(s);
  ASSERT_TRUE(v2);
  EXPECT_EQ(v2->orientation.value, 1);
  s.flowVersion = 3;
  s.edges[0] = {1, 100, 200, 300, 400};  // not written before version 4
  s.edges[3] = {2, 500, 600, 700, 800};
  auto v3 = ReadSwarm<DS_FlowConstructor>(s);
  ASSERT_TRUE(v3);
  EXPECT_EQ(v3->orientation.value, 7);
  // Every edge keeps wrapping with no times.
  for (const DS_BoundControl& e : v3->edges) {
    EXPECT_EQ(e.mode.value, 0);
    EXPECT_EQ(e.fadeOutMs.value + e.fadeInMs.value + e.minDelayMs.value + e.maxDelayMs.value, 0u);
  }
  s.flowVersion = 4;
  auto v4 = ReadSwarm<DS_FlowConstructor>(s);
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->orientation.value, 7);
  // The edge blocks in the order top, bottom, left, right.
  const DS_BoundControl& top = v4->edges[DS_BoundControl::kTop];
  const DS_BoundControl& right = v4->edges[DS_BoundControl::kRight];
  EXPECT_EQ(top.mode.value, 1);
  EXPECT_EQ(top.fadeOutMs.value, 100u);
  EXPECT_EQ(top.fadeInMs.value, 200u);
  EXPECT_EQ(top.minDelayMs.value, 300u);
  EXPECT_EQ(top.maxDelayMs.value, 400u);
  EXPECT_EQ(right.mode.value, 2);
  EXPECT_EQ(right.fadeOutMs.value, 500u);
  EXPECT_EQ(right.maxDelayMs.value, 800u);
  EXPECT_EQ(v4->edges[DS_BoundControl::kBottom].mode.value, 0);
  EXPECT_EQ(v4->edges[DS_BoundControl::kLeft].mode.value, 0);
}

TEST_F(Swarms, AFlowMovesAlongItsDirectionAndKeepsItsWanderWithoutARate) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kFlow);
  s.direction = 270;  // down the screen
  s.flowSpeed = 100.0f;
  s.wobble = 10;
  auto flow = ReadSwarm<DS_FlowConstructor>(s);
  auto runtime = RuntimeOf(*flow);
  SpriteRecord& sprite = *runtime->geometry.sprites[0];
  sprite.centre = D3DXVECTOR3(400.0f, 100.0f, 0.0f);
  const float w = sprite.velocity.z;
  runtime->Update(0.0f);
  runtime->Update(0.1f);  // view step 0.1
  EXPECT_NEAR(sprite.centre.y, 110.0f, 1e-3f);
  // Wobble 10 x 3 across: the side vector of a downward flow points to the left.
  EXPECT_NEAR(sprite.centre.x, 400.0f - 0.1f * 30.0f * w, 1e-3f);
  for (int i = 2; i < 30; ++i) runtime->Update(0.1f * static_cast<float>(i));
  EXPECT_EQ(sprite.velocity.z, w);
}

TEST_F(Swarms, ARainDropBelowItsLowestOpacityStartsAnew) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kRain);
  s.flowSpeed = 0.0f;
  s.fadeRate = 1.0f;
  auto rain = ReadSwarm<DS_RainConstructor>(s);
  auto runtime = RuntimeOf(*rain);
  SpriteRecord& drop = *runtime->geometry.sprites[0];
  drop.centre = D3DXVECTOR3(-500.0f, -500.0f, 0.0f);
  drop.opacity = 0.01f;
  drop.opacityRate = -1.0f;
  runtime->Update(0.0f);
  runtime->Update(0.1f);
  EXPECT_EQ(drop.opacity, 0.0f);
  EXPECT_EQ(drop.opacityRate, 1.0f);
  EXPECT_GE(drop.centre.x, 0.0f);  // a new random place inside the view
  EXPECT_GE(drop.centre.y, 0.0f);
}

// ---- Fish, ghosts and birds ----

TEST_F(Swarms, AFishTurnsWhollyOutsideOnTheLeftAndAtOnceAtTheTop) {
  auto fish = ReadSwarm<DS_FishConstructor>(Spec(SpriteArrayKind::kFish));
  auto runtime = RuntimeOf(*fish);
  DS_ParticleSystemCtrl& owner = *runtime->Settings();
  SpriteRecord s;
  s.halfWidth = -10.0f, s.halfHeight = 5.0f, s.velocity = D3DXVECTOR3(-20.0f, 0.0f, 0.0f);
  s.centre = D3DXVECTOR3(-5.0f, 300.0f, 0.0f);  // half out on the left: swims on
  owner.UpdateParticle(s);
  EXPECT_LT(s.velocity.x, 0.0f);
  s.centre.x = -11.0f;  // wholly out: turns to face right
  owner.UpdateParticle(s);
  EXPECT_EQ(s.velocity.x, 20.0f);
  EXPECT_EQ(s.halfWidth, 10.0f);
  s.velocity.y = -5.0f;
  s.centre = D3DXVECTOR3(400.0f, 4.0f, 0.0f);  // its top edge just over the view's top
  owner.UpdateParticle(s);
  EXPECT_EQ(s.velocity.y, 5.0f);
}

TEST_F(Swarms, FishWithoutHorizontalSpeedStandStillFacingRight) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kFish, 20);
  s.maxSpeedX = 0.0f;
  auto fish = ReadSwarm<DS_FishConstructor>(s);
  auto runtime = RuntimeOf(*fish);
  for (const auto& sprite : runtime->geometry.sprites) {
    EXPECT_EQ(sprite->velocity.x, 0.0f);
    EXPECT_GT(sprite->halfWidth, 0.0f);
  }
}

TEST_F(Swarms, SlowBirdsSink) {
  auto bird = ReadSwarm<DS_BirdConstructor>(Spec(SpriteArrayKind::kBird));
  auto runtime = RuntimeOf(*bird);
  SpriteRecord s;
  s.halfWidth = 10.0f, s.halfHeight = 5.0f, s.centre = D3DXVECTOR3(400.0f, 300.0f, 0.0f);
  s.velocity = D3DXVECTOR3(-10.0f, 0.0f, 0.0f);
  s.timer = 1e9f;  // no random change
  runtime->Settings()->UpdateParticle(s);
  EXPECT_FLOAT_EQ(s.velocity.y, 35.0f);
  EXPECT_LE(s.velocity.x, -56.0f);  // at least 0.7 x 80, keeping its direction
  EXPECT_GE(s.velocity.x, -80.0f);
}

TEST_F(Swarms, OneGhostJumpsAfterAHiddenPhaseAndAllFadeWithThePresence) {
  auto ghost = ReadSwarm<DS_GhostConstructor>(Spec(SpriteArrayKind::kGhost, 3));
  auto runtime = RuntimeOf(*ghost);
  auto& owner = static_cast<DS_GhostConstructor&>(*runtime->Settings());
  SVI_Timing* line = owner.CurrentTimeLine();
  line->state = kStateHidden;
  line->presence = 0.0f;
  runtime->Update(0.1f);
  EXPECT_TRUE(owner.reappear);
  std::vector<D3DXVECTOR3> before;
  for (const auto& s : runtime->geometry.sprites) before.push_back(s->centre + s->velocity * owner.viewStep);
  line->state = kStateFadingIn;
  line->presence = 0.5f;
  runtime->Update(0.2f);
  int moved = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const SpriteRecord& s = *runtime->geometry.sprites[i];
    if (std::fabs(s.centre.x - before[i].x) > 0.01f || std::fabs(s.centre.y - before[i].y) > 0.01f) ++moved;
    EXPECT_EQ(s.opacity, 0.5f);
    EXPECT_EQ(s.argb >> 24, 127u);  // the stored transparency 0 (alpha 255) at half presence
  }
  EXPECT_EQ(moved, 1);
}

TEST_F(Swarms, AVersionOneGhostGetsARandomTimeLine) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kGhost);
  s.ghostVersion = 1;
  auto ghost = ReadSwarm<DS_GhostConstructor>(s);
  ASSERT_TRUE(ghost);
  EXPECT_EQ(ghost->timing.Kind(), kKindRandom);
  auto* line = dynamic_cast<SVI_RandomTimeLine*>(ghost->CurrentTimeLine());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->params.shownMax.value, 0u);
  EXPECT_FLOAT_EQ(line->params.fadeIn.scaled, 1.5f);
}

// ---- Rays, sparkles, fog, lightning, grass ----

TEST_F(Swarms, RayAnglesSlantTheRays) {
  struct Case {
    std::uint32_t angle;
    float shear;
  };
  for (const Case& c : {Case{90, 0.0f}, Case{80, -0.17632698f}, Case{100, 0.17632698f}}) {
    SpriteArraySpec s = Spec(SpriteArrayKind::kGodRay);
    s.rayAngle = c.angle;
    auto ray = ReadSwarm<DS_GodRayConstructor>(s);
    auto runtime = RuntimeOf(*ray);
    EXPECT_NEAR(runtime->geometry.sprites[0]->axisY.x, c.shear, 1e-5f) << c.angle;
    EXPECT_FLOAT_EQ(runtime->geometry.sprites[0]->halfHeight, 300.0f);
  }
  for (std::uint32_t angle : {0u, 180u}) {
    SpriteArraySpec s = Spec(SpriteArrayKind::kGodRay);
    s.rayAngle = angle;
    auto ray = ReadSwarm<DS_GodRayConstructor>(s);
    auto runtime = RuntimeOf(*ray);
    runtime->geometry.sprites[0]->axisY.x = std::numeric_limits<float>::infinity();
    runtime->Update(0.1f);
    EXPECT_TRUE(FiniteVertices(*runtime)) << angle;
  }
}

TEST_F(Swarms, APulseBelowItsLowestOpacityStartsTheSpriteAnew) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kSparkle);
  s.fadeMin = 0.2f;
  auto sparkle = ReadSwarm<DS_SparkleConstructor>(s);
  auto runtime = RuntimeOf(*sparkle);
  SpriteRecord& sp = *runtime->geometry.sprites[0];
  sp.centre = D3DXVECTOR3(-1000.0f, -1000.0f, 0.0f);
  sp.opacity = 0.21f;
  sp.opacityRate = -1.0f;
  runtime->Update(0.0f);
  runtime->Update(0.1f);
  EXPECT_FLOAT_EQ(sp.opacity, 0.2f);
  EXPECT_EQ(sp.opacityRate, 1.0f);
  EXPECT_GE(sp.centre.x, 0.0f);
}

TEST_F(Swarms, FogTurnsWhenItsCentreLeavesTheView) {
  auto fog = ReadSwarm<DS_FogConstructor>(Spec(SpriteArrayKind::kFog));
  auto runtime = RuntimeOf(*fog);
  SpriteRecord& sp = *runtime->geometry.sprites[0];
  sp.halfWidth = 100.0f;
  sp.centre = D3DXVECTOR3(801.0f, 300.0f, 0.0f);  // most of the patch still inside
  sp.velocity = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
  runtime->Update(0.0f);
  EXPECT_EQ(sp.velocity.x, -10.0f);
}

TEST_F(Swarms, LightningWaitsItsPauseBetweenBolts) {
  struct Case {
    std::uint32_t minPause, maxPause;
    float pause;
  };
  for (const Case& c : {Case{100, 100, 1.0f}, Case{100, 50, 1.0f}}) {
    SpriteArraySpec s = Spec(SpriteArrayKind::kLightning);
    s.minPause = c.minPause, s.maxPause = c.maxPause;
    auto bolt = ReadSwarm<DS_LightingConstructor>(s);
    auto runtime = RuntimeOf(*bolt);
    EXPECT_EQ(runtime->Settings()->timing.Kind(), kKindRandom);
    SpriteRecord& sp = *runtime->geometry.sprites[0];
    float t = 0.0f, darkAt = -1.0f, litAgain = -1.0f;
    bool wasLit = false;
    for (int i = 1; i < 200 && litAgain < 0.0f; ++i) {
      t = 0.05f * static_cast<float>(i);
      runtime->Settings()->UpdateParticle(sp);  // the clocks below by hand: no flicker from the generator
      runtime->Settings()->AdvanceViewClock(t);
      if (sp.opacity > 0.0f) {
        if (darkAt >= 0.0f) litAgain = t;
        wasLit = true;
      } else if (wasLit && darkAt < 0.0f) {
        darkAt = sp.timer;
      }
    }
    ASSERT_GE(darkAt, 0.0f);
    EXPECT_FLOAT_EQ(sp.phase, c.pause);
    EXPECT_NEAR(litAgain - darkAt, c.pause, 0.11f);
  }
}

TEST_F(Swarms, GrassWithoutSwayStandsUpright) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kGrass, 4);
  s.sway = 0.0f;
  auto grass = ReadSwarm<DS_GrassConstructor>(s);
  auto runtime = RuntimeOf(*grass);
  for (int i = 1; i < 10; ++i) runtime->Update(0.1f * static_cast<float>(i));
  for (const auto& sp : runtime->geometry.sprites) {
    EXPECT_NEAR(sp->axisY.x, 0.0f, 1e-6f);
    EXPECT_NEAR(sp->centre.x, sp->velocity.z, 1e-3f);
  }
}

// ---- Pictures, flowers, discharges ----

TEST_F(Swarms, AQuarterTurnExchangesWidthAndHeightOfTheArea) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kStatic);
  s.size = 40, s.centreX = 200, s.centreY = 100, s.rotation = 90;
  auto picture = ReadSwarm<DS_StatObjConstructor>(s);
  auto runtime = RuntimeOf(*picture);
  runtime->geometry.imageAspect = 0.5f;
  runtime->Settings()->count.Set(0);
  runtime->Settings()->count.Set(1);  // placed again with an image twice as wide as high
  const auto& area = static_cast<DS_StatObjConstructor*>(runtime->Settings())->area;
  EXPECT_EQ(area.xMax.value - area.xMin.value, 20);
  EXPECT_EQ(area.yMax.value - area.yMin.value, 40);
  // The width axis points up the screen.
  EXPECT_NEAR(runtime->geometry.sprites[0]->axisX.y, -1.0f, 1e-6f);
}

TEST_F(Swarms, AFlowerWithoutSwayStandsStill) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kFlower);
  s.flowerSway = 0.0f, s.centreX = 300, s.centreY = 300;
  auto flower = ReadSwarm<DS_FlowerConstructor>(s);
  auto runtime = RuntimeOf(*flower);
  for (int i = 1; i < 10; ++i) runtime->Update(0.1f * static_cast<float>(i));
  EXPECT_NEAR(runtime->geometry.sprites[0]->centre.x, 300.0f, 1e-3f);
  EXPECT_NEAR(runtime->geometry.sprites[0]->axisY.x, 0.0f, 1e-6f);
}

TEST_F(Swarms, ADischargeNeverRepeatsAFrame) {
  DS_DischargeConstructor d;
  d.frameCount = 3;
  std::int32_t frame = 0;
  std::set<std::int32_t> seen;
  for (int i = 0; i < 100; ++i) {
    const std::int32_t next = d.NextFrame(frame);
    EXPECT_NE(next, frame);
    seen.insert(next);
    frame = next;
  }
  EXPECT_EQ(seen.size(), 3u);
  d.frameCount = 1;
  svi_srand(5);
  EXPECT_EQ(d.NextFrame(0), 0);
  const int drawn = svi_rand();
  svi_srand(5);
  EXPECT_EQ(svi_rand(), drawn);  // no random number was drawn
}

TEST_F(Swarms, VersionOneFlipsAreOverwrittenByAVersionFiveSpriteBlock) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kStatic);
  s.staticVersion = 1;
  s.flipVertical = 1;
  s.spriteVersion = 4;  // no flips in the sprite block: the static block's stay
  auto kept = ReadSwarm<DS_StatObjConstructor>(s);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->flipVertical.value, 1);
  ArchiveWriter w;
  w.Class(u"DS_StatObjConstructor", 1);
  for (int i = 0; i < 6; ++i) w.U32(0);
  w.U32(0).U32(1).U32(1);  // rotation, then both flips
  SpriteArraySpec props = Spec(SpriteArrayKind::kStatic);
  props.spriteVersion = 5;
  WriteSpriteProps(w, props);
  auto overwritten = ReadSwarm<DS_StatObjConstructor>(w.Bytes());
  ASSERT_TRUE(overwritten);
  EXPECT_EQ(overwritten->flipVertical.value, 0);
  EXPECT_EQ(overwritten->flipHorizontal.value, 0);
}

}  // namespace
