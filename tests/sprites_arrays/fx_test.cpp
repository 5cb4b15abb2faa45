// Worked values of the effect sprites: the centred system's block, the glow's blend colour and targets, the
// explosion's timing, size and shifts, and the discharge's bolt.
#include <cmath>
#include <memory>
#include <set>

#include "object_model/timing/timing.h"
#include "tests/sprites_arrays/swarm_fixture.h"

using swarm_test::ReadSwarm;
using swarm_test::Spec;

namespace {

class FxSprites : public swarm_test::SwarmTest {};

template <class Runtime>
std::unique_ptr<Runtime> FxRuntimeOf(DS_ABObj_Constructor& description) {
  return std::unique_ptr<Runtime>(static_cast<Runtime*>(description.CreateRenderObject()));
}

SpriteArraySpec Explosion() {
  SpriteArraySpec s = Spec(SpriteArrayKind::kExplosion);
  s.size = 250;
  s.centre[0] = 120.0f, s.centre[1] = 90.0f, s.centre[2] = 0.0f;
  return s;
}

SpriteArraySpec Discharge(std::uint32_t count) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kGlowDischarge, count);
  s.start[0] = 100.0f, s.start[1] = 100.0f;
  s.end[0] = 300.0f, s.end[1] = 100.0f;
  return s;
}

// ---- Centred systems ----

TEST_F(FxSprites, AVersionOneCentredBlockEndsAfterTheCentre) {
  SpriteArraySpec s = Explosion();
  s.statVersion = 1;
  auto explosion = ReadSwarm<DS_ExplosionConstructor>(s);
  ASSERT_TRUE(explosion);
  EXPECT_EQ(explosion->centre.value, D3DXVECTOR3(120.0f, 90.0f, 0.0f));
  EXPECT_EQ(explosion->areaWidth.value, 0u);
  EXPECT_EQ(explosion->areaHeight.value, 0u);
  s.statVersion = 2;
  explosion = ReadSwarm<DS_ExplosionConstructor>(s);
  EXPECT_EQ(explosion->areaHeight.value, 100u);
}

TEST_F(FxSprites, OnlyAnUnreadDescriptionStartsAtTheCanvasCentre) {
  EXPECT_EQ(DS_ExplosionConstructor().centre.value, D3DXVECTOR3(400.0f, 300.0f, 0.0f));
  auto read = ReadSwarm<DS_ExplosionConstructor>(Explosion());
  auto runtime = FxRuntimeOf<DS_FXObj>(*read);
  runtime->Update(0.1f);
  EXPECT_EQ(runtime->geometry.sprites[0]->centre, D3DXVECTOR3(120.0f, 90.0f, 0.0f));
}

// ---- Glow systems ----

TEST_F(FxSprites, TheBlendColourTakesRedFromTheLowByteAndAlphaFromOpacityAndPresence) {
  const struct {
    std::uint32_t colour, opacity;
    float presence;
    D3DXVECTOR4 blend;
  } cases[] = {{0x0000FF, 100, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
               {0xFF0000, 50, 1.0f, {0.0f, 0.0f, 1.0f, 0.5f}},
               {0x00FF00, 100, 0.5f, {0.0f, 1.0f, 0.0f, 0.5f}},
               {0x0000FF, 100, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f}}};
  for (const auto& c : cases) {
    SpriteArraySpec s = Discharge(2);
    s.glowColour = c.colour;
    s.glowOpacity = c.opacity;
    auto discharge = ReadSwarm<DS_DischargeFXConstructor>(s);
    ASSERT_TRUE(discharge);
    discharge->CurrentTimeLine()->presence = c.presence;
    const D3DXVECTOR4 blend = discharge->BlendColour();
    EXPECT_FLOAT_EQ(blend.x, c.blend.x) << c.colour;
    EXPECT_FLOAT_EQ(blend.y, c.blend.y) << c.colour;
    EXPECT_FLOAT_EQ(blend.z, c.blend.z) << c.colour;
    EXPECT_FLOAT_EQ(blend.w, c.blend.w) << c.colour;
  }
}

TEST_F(FxSprites, TwoGlowObjectsOfOneDescriptionHaveTheirOwnTargets) {
  DS_DocResManager store;
  SetCurrentDocResManager(&store);
  {
    auto discharge = ReadSwarm<DS_DischargeFXConstructor>(Discharge(3));
    auto first = FxRuntimeOf<DS_GlowingObj>(*discharge);
    auto second = FxRuntimeOf<DS_GlowingObj>(*discharge);
    EXPECT_NE(first->glowTarget, nullptr);
    EXPECT_NE(first->glowTarget, second->glowTarget);
    EXPECT_NE(std::memcmp(&first->ownId, &second->ownId, sizeof(GUID)), 0);
    // Without an effect nothing could draw the captured scene back: no pre-pass is asked for.
    EXPECT_EQ(first->NeedsPrePass(), 0);
  }
  SetCurrentDocResManager(nullptr);
}

// ---- Explosion ----

TEST_F(FxSprites, AVersionOneExplosionTurnsItsTimingIntoARandomTimeLine) {
  SpriteArraySpec s = Explosion();
  s.explosionVersion = 1;
  s.legacyTiming[0] = 55, s.legacyTiming[1] = 3000, s.legacyTiming[2] = 99, s.legacyTiming[3] = 400,
  s.legacyTiming[4] = 1009;
  auto explosion = ReadSwarm<DS_ExplosionConstructor>(s);
  ASSERT_TRUE(explosion);
  EXPECT_EQ(explosion->timing.Kind(), kKindRandom);
  auto* line = dynamic_cast<SVI_RandomTimeLine*>(explosion->CurrentTimeLine());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->params.hiddenMin.value, 140u);  // (400 + 1009) / 10
  EXPECT_EQ(line->params.hiddenMax.value, 140u);
  EXPECT_EQ(line->params.shownMin.value, 300u);
  EXPECT_EQ(line->params.fadeIn.value, 5u);
  EXPECT_EQ(line->params.fadeOut.value, 9u);
  s.explosionVersion = 3;
  explosion = ReadSwarm<DS_ExplosionConstructor>(s);
  EXPECT_EQ(explosion->timing.Kind(), 0);
}

TEST_F(FxSprites, SeededShiftsRepeatAfterEachRestartAndLeaveTheSharedGeneratorAlone) {
  auto explosion = ReadSwarm<DS_ExplosionConstructor>(Explosion());
  explosion->seed.value = 12;
  auto shifts = [&explosion] {
    std::vector<float> values;
    explosion->Reset();
    for (int i = 0; i < 3; ++i) {
      explosion->NewShift();
      values.push_back(explosion->currentShift[0]);
      values.push_back(explosion->currentShift[1]);
    }
    return values;
  };
  svi_srand(99);
  const std::vector<float> first = shifts();
  const int next = svi_rand();
  svi_srand(99);
  EXPECT_EQ(svi_rand(), next);  // the process-wide sequence did not move
  EXPECT_EQ(shifts(), first);
  SviRandom seeded(12);
  for (int i = 0; i < 4; ++i) seeded.Next();
  EXPECT_FLOAT_EQ(first[4], static_cast<float>(seeded.Next()) / 32767.0f);  // the third pair of the sequence
}

TEST_F(FxSprites, TheExplosionGrowsAndFadesInAndIsEmptyWhileHidden) {
  SpriteArraySpec s = Explosion();
  s.size = 251;
  auto explosion = ReadSwarm<DS_ExplosionConstructor>(s);
  auto runtime = FxRuntimeOf<DS_FXObj>(*explosion);
  auto* clone = static_cast<DS_ExplosionConstructor*>(runtime->Settings());
  SVI_Timing* line = clone->CurrentTimeLine();
  SpriteRecord& sprite = *runtime->geometry.sprites[0];
  const struct {
    std::int32_t state;
    float presence, opacity, half;
  } cases[] = {{kStateFadingIn, 0.1f, 0.5f, 125.0f * (0.1f * 0.75f + 0.25f)},
               {kStateFadingIn, 0.2f, 1.0f, 125.0f * (0.2f * 0.75f + 0.25f)},
               {kStateFadingIn, 0.6f, 1.0f, 125.0f * (0.6f * 0.75f + 0.25f)},
               {kStateShown, 1.0f, 1.0f, 125.0f},  // 251 halves to 125
               {kStateHidden, 0.0f, 1.0f, 0.0f}};
  float t = 0.0f;
  for (const auto& c : cases) {
    line->state = c.state;
    line->presence = c.presence;
    runtime->Update(t += 0.1f);
    EXPECT_FLOAT_EQ(sprite.opacity, c.opacity) << c.presence;
    EXPECT_FLOAT_EQ(sprite.halfWidth, c.half) << c.presence;
    EXPECT_FLOAT_EQ(sprite.halfHeight, c.half) << c.presence;
  }
  EXPECT_EQ(clone->shiftCounter, 1);  // hidden: restarted
  EXPECT_EQ(clone->explosionSpeed.time, 0.0f);
}

// ---- Discharge ----

TEST_F(FxSprites, ASingleSegmentRunsStraightFromStartToEnd) {
  auto discharge = ReadSwarm<DS_DischargeFXConstructor>(Discharge(1));
  auto runtime = FxRuntimeOf<DS_GlowingObj>(*discharge);
  runtime->Update(0.1f);
  const SpriteRecord& s = *runtime->geometry.sprites[0];
  EXPECT_FLOAT_EQ(s.centre.x, 200.0f);
  EXPECT_FLOAT_EQ(s.centre.y, 100.0f);
  EXPECT_FLOAT_EQ(s.halfWidth, 100.0f);
  EXPECT_FLOAT_EQ(s.axisX.x, 1.0f);
  EXPECT_FLOAT_EQ(s.axisX.y, 0.0f);
  EXPECT_EQ(s.uLeft, 0.0f);
  EXPECT_EQ(s.uRight, 1.0f);
}

TEST_F(FxSprites, EndSegmentsUseTheTexturesEdgesAndMiddleOnesItsCentre) {
  auto discharge = ReadSwarm<DS_DischargeFXConstructor>(Discharge(4));
  auto runtime = FxRuntimeOf<DS_GlowingObj>(*discharge);
  runtime->Update(0.1f);
  const float expected[4][2] = {{0.0f, 0.805f}, {0.195f, 0.805f}, {0.195f, 0.805f}, {0.195f, 1.0f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(runtime->geometry.sprites[k]->uLeft, expected[k][0]) << k;
    EXPECT_FLOAT_EQ(runtime->geometry.sprites[k]->uRight, expected[k][1]) << k;
  }
  // The last segment of every path ends at the end point.
  auto* clone = static_cast<DS_DischargeFXConstructor*>(runtime->Settings());
  const DischargeSegment& last = clone->newPath.back();
  EXPECT_NEAR(last.midpoint.x + last.direction.x * last.length * 0.5f, 300.0f, 1e-3f);
  EXPECT_NEAR(last.midpoint.y + last.direction.y * last.length * 0.5f, 100.0f, 1e-3f);
}

TEST_F(FxSprites, FlickerPicksANewHalfEveryFrameByDefaultAndEveryTenthWhenStoredZero) {
  for (const auto& [stored, interval] : {std::pair{100u, 0.0f}, {0u, 0.1f}}) {
    SpriteArraySpec s = Discharge(1);
    s.flicker = stored;
    auto discharge = ReadSwarm<DS_DischargeFXConstructor>(s);
    EXPECT_NEAR(discharge->flickerInterval.scaled, interval, 1e-6f);
    auto runtime = FxRuntimeOf<DS_GlowingObj>(*discharge);
    const SpriteRecord& sprite = *runtime->geometry.sprites[0];
    int changes = 0;
    for (int frame = 1; frame <= 10; ++frame) {
      const float before = sprite.timer;
      runtime->Update(static_cast<float>(frame) * 0.04f);
      changes += sprite.timer != before ? 1 : 0;
    }
    EXPECT_EQ(changes, stored == 100u ? 10 : 3) << stored;  // at 0.12, 0.24 and 0.36
  }
}

TEST_F(FxSprites, StartOnEndGivesZeroVectorsAndNoNaN) {
  SpriteArraySpec s = Discharge(3);
  s.end[0] = s.start[0], s.end[1] = s.start[1];
  auto discharge = ReadSwarm<DS_DischargeFXConstructor>(s);
  auto runtime = FxRuntimeOf<DS_GlowingObj>(*discharge);
  runtime->Update(0.1f);
  for (const QuadMeshLayer::Vertex& v : runtime->geometry.vertices) {
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  }
  EXPECT_EQ(runtime->geometry.sprites[1]->axisX, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  // A discharge made and never read has its points at 0.
  EXPECT_EQ(DS_DischargeFXConstructor().start.value, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

TEST_F(FxSprites, TheStoredTextureChoicePicksTheImageWhateverImageIsStored) {
  for (const auto& [choice, id] : {std::pair{0, 98}, {1, 95}, {7, 95}}) {
    SpriteArraySpec s = Discharge(2);
    s.textureChoice = choice;
    s.imageName = u"mine.png";
    s.imageId = 3;
    auto discharge = ReadSwarm<DS_DischargeFXConstructor>(s);
    auto runtime = FxRuntimeOf<DS_GlowingObj>(*discharge);
    EXPECT_EQ(runtime->Glow()->image.name, u"assetpack.dll");
    EXPECT_EQ(runtime->Glow()->image.id, id) << choice;
  }
}

TEST_F(FxSprites, AHostileCountBuildsBoundedPaths) {
  auto discharge = ReadSwarm<DS_DischargeFXConstructor>(Discharge(0xFFFFFFFFu));
  auto runtime = FxRuntimeOf<DS_GlowingObj>(*discharge);
  auto* clone = static_cast<DS_DischargeFXConstructor*>(runtime->Settings());
  EXPECT_EQ(clone->newPath.size(), QuadBatch::kMaxQuads);
  EXPECT_EQ(runtime->geometry.sprites.size(), QuadBatch::kMaxQuads);
}

}  // namespace
