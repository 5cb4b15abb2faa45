// Worked values of the 3D scenes: actor counts, butterflies at the view's edges, the clock's hands and
// placement, and the leaves' stream.
#include <cmath>
#include <memory>

#include "platform/base/clock.h"
#include "tests/sprites_arrays/swarm_fixture.h"

using swarm_test::ReadSwarm;
using swarm_test::Spec;

namespace {

class Scenes : public swarm_test::SwarmTest {};

template <class Runtime>
std::unique_ptr<Runtime> SceneOf(DS_ABObj_Constructor& description) {
  return std::unique_ptr<Runtime>(static_cast<Runtime*>(description.CreateRenderObject()));
}

AC_Butterfly& ButterflyOf(const SceneActor& actor) { return *static_cast<AC_Butterfly*>(actor.root->controller.get()); }

// ---- Scenes ----

TEST_F(Scenes, RaisingTheActorCountKeepsTheActorsAndLoweringItRemovesTheOldest) {
  auto butterflies = ReadSwarm<DS_ButterflyConstructor>(Spec(SpriteArrayKind::kButterfly, 2));
  ASSERT_TRUE(butterflies);
  auto scene = SceneOf<DS_3DObjArray>(*butterflies);
  ASSERT_EQ(scene->actors.size(), 2u);
  const SVI_Frame* first = scene->actors[0].root.get();
  const SVI_Frame* second = scene->actors[1].root.get();
  scene->owner3D->actorCount.Set(3, nullptr);
  ASSERT_EQ(scene->actors.size(), 3u);
  EXPECT_EQ(scene->actors[0].root.get(), first);
  EXPECT_EQ(scene->actors[1].root.get(), second);
  scene->owner3D->actorCount.Set(2, nullptr);
  ASSERT_EQ(scene->actors.size(), 2u);
  EXPECT_EQ(scene->actors[0].root.get(), second);
  // Bodies at the roots, wings at the children, two-sided.
  EXPECT_EQ(scene->meshes[0]->draw.instances.size(), 2u);
  EXPECT_EQ(scene->meshes[1]->draw.instances.size(), 4u);
  EXPECT_TRUE(scene->meshes[1]->draw.twoSided);
  scene->owner3D->actorCount.Set(0, nullptr);
  EXPECT_TRUE(scene->actors.empty());
  EXPECT_TRUE(scene->meshes[0]->draw.instances.empty());
  scene->owner3D->actorCount.Set(1u << 30, nullptr);
  EXPECT_EQ(scene->actors.size(), kMaxSceneActors);
}

// ---- Butterflies ----

TEST_F(Scenes, AButterflyOutsideTheViewTurnsBack) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kButterfly, 1);
  s.left = 0.25f, s.right = 0.75f, s.top = 0.25f, s.bottom = 0.75f;  // 200..600 x 150..450
  const struct {
    float x, y;
    float climb, heading, speed;
  } cases[] = {{400.0f, 550.0f, -190.0f, NAN, 50.0f},
               {400.0f, 50.0f, 100.0f, NAN, 50.0f},
               {100.0f, 300.0f, NAN, 0.0f, 300.0f},
               {700.0f, 300.0f, NAN, -180.0f, 300.0f}};
  for (const auto& c : cases) {
    auto butterflies = ReadSwarm<DS_ButterflyConstructor>(s);
    auto scene = SceneOf<DS_3DObjArray>(*butterflies);
    AC_Butterfly& b = ButterflyOf(scene->actors[0]);
    b.position = D3DXVECTOR3(c.x, c.y, 0.0f);
    b.heading = Approach{90.0f, 90.0f, 350.0f};
    scene->Update(0.05f);
    if (!std::isnan(c.climb)) {
      EXPECT_EQ(b.climb.target, c.climb) << c.x << "," << c.y;
      EXPECT_EQ(b.climb.rate > 0.0f, c.climb > b.climb.value) << c.x << "," << c.y;  // towards the target
    }
    if (!std::isnan(c.heading)) {
      EXPECT_EQ(b.heading.target, c.heading) << c.x << "," << c.y;
    }
    EXPECT_EQ(b.speed.target, c.speed) << c.x << "," << c.y;
  }
}

TEST_F(Scenes, AVersionOneButterflyBlockKeepsWingScaleOne) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kButterfly, 1);
  s.wingScale = 3.0f;
  s.butterflyVersion = 1;
  EXPECT_EQ(ReadSwarm<DS_ButterflyConstructor>(s)->wingScale, 1.0f);
  s.butterflyVersion = 2;
  EXPECT_EQ(ReadSwarm<DS_ButterflyConstructor>(s)->wingScale, 3.0f);
}

TEST_F(Scenes, ViewSpeedZeroFreezesTheButterflies) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kButterfly, 3);
  s.viewSpeed = 0;
  auto butterflies = ReadSwarm<DS_ButterflyConstructor>(s);
  auto scene = SceneOf<DS_3DObjArray>(*butterflies);
  scene->Update(0.1f);
  AC_Butterfly& b = ButterflyOf(scene->actors[1]);
  const D3DXVECTOR3 at = b.position;
  const D3DXMATRIX world = scene->actors[1].root->world;
  for (int i = 2; i < 40; ++i) scene->Update(0.1f * static_cast<float>(i));
  EXPECT_EQ(b.position, at);
  EXPECT_EQ(b.wingAngle, 0.0f);
  EXPECT_EQ(b.lastDecision, 0.0f);
  EXPECT_EQ(scene->actors[1].root->world, world);
}

// ---- Clock ----

TEST_F(Scenes, ClockHandsFollowTheTimeOfDay) {
  const struct {
    LocalTimeOfDay time;
    float minute, hour;
  } cases[] = {{{3, 15, 30}, 93.0f, 97.5f}, {{15, 15, 0}, 90.0f, 97.5f}, {{0, 0, 0}, 0.0f, 0.0f},
               {{23, 59, 59}, 359.9f, 359.5f}};
  for (const auto& c : cases) {
    EXPECT_NEAR(ClockHandAngle(c.time, false), c.minute, 1e-3f) << c.time.hours;
    EXPECT_NEAR(ClockHandAngle(c.time, true), c.hour, 1e-3f) << c.time.hours;
  }
}

TEST_F(Scenes, TheClockSitsOnItsCentreAtItsSizeAndTurnsItsHandsByTheLocalTime) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kClock, 2);
  s.size = 401;
  s.centre[0] = 300.0f, s.centre[1] = 250.0f;
  auto clock = ReadSwarm<DS_ClockConstructor>(s);
  ASSERT_TRUE(clock);
  auto scene = SceneOf<DS_3DObjArray>(*clock);
  const auto* owner = static_cast<DS_ClockConstructor*>(scene->owner3D);
  EXPECT_EQ(owner->clockRect.xMin.value, 100);  // 401 halves to 200
  EXPECT_EQ(owner->clockRect.xMax.value, 500);
  EXPECT_EQ(owner->clockRect.yMin.value, 50);
  EXPECT_EQ(owner->clockRect.yMax.value, 450);
  const LocalTimeOfDay fixed{3, 15, 30};
  SetFixedLocalTimeOfDay(&fixed);
  scene->Update(0.1f);
  SetFixedLocalTimeOfDay(nullptr);
  // The minute hand's tip (the far end of the mesh's square along z) at 93 degrees round the centre.
  for (const SceneActor& actor : scene->actors) {
    const SVI_Frame& minute = *actor.children[1];
    D3DXVECTOR3 tip;
    const D3DXVECTOR3 end(0.0f, 0.0f, 50.0f);
    D3DXVec3TransformCoord(&tip, &end, &minute.world);
    const float angle = std::atan2(tip.x - 300.0f, -(tip.y - 250.0f)) * 180.0f / 3.1415927f;
    EXPECT_NEAR(angle, 93.0f, 0.01f);
  }
}

// ---- Leaves ----

TEST_F(Scenes, AStraightDownStreamReentersAtTheTop) {
  LeafParams params;
  params.SetAngle(270);
  params.size = 20;
  DS_SreamAnim leaf(&params);
  leaf.drift = 0.7f;  // no drift set: the sideways factor does not matter
  D3DXMatrixTranslation(&leaf.position, 300.0f, 100.0f, 0.0f);
  SVI_Frame node;
  float t = 0.0f;
  auto step = [&](float dt) {
    params.time = t += dt;
    leaf.UpdateWorld(&node);
  };
  step(0.1f);
  EXPECT_NEAR(leaf.position._41, 300.0f, 1e-3f);
  const float fall = leaf.position._42 - 100.0f;
  EXPECT_NEAR(fall, 50.0f * leaf.speedFactor * 0.1f * 50.0f, 1e-3f);
  step(1.0f);  // capped at 0.2 s
  EXPECT_NEAR(leaf.position._42 - 100.0f - fall, 2.0f * fall, 1e-3f);
  leaf.position._42 = 611.0f;  // more than half its size below the bottom
  step(0.1f);
  EXPECT_EQ(leaf.position._42, -10.0f);
}

TEST_F(Scenes, LeavesWithoutAUsableMeshAreNotMade) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kLeaves, 50);
  s.leafMesh = {'n', 'o', 't', ' ', 'x'};
  auto leaves = ReadSwarm<DS_3D_in_2D_array_Constructor>(s);
  ASSERT_TRUE(leaves);
  EXPECT_EQ(leaves->params.count, 50u);
  EXPECT_EQ(leaves->params.angle, 270u);
  EXPECT_EQ(leaves->leafMesh.size, 5u);
  auto runtime = SceneOf<DS_3D_in_2D_array>(*leaves);
  runtime->Update(0.1f);
  EXPECT_TRUE(runtime->leafNodes.empty());
}

}  // namespace
