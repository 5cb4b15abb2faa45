// The effects' clocks, shapes and parameters: each effect in text form is loaded on a headless device, the
// description applied over a renderer with an 800 x 400 background, and what it set read back by name.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9effect.h"
#include "player/render/device_utils.h"
#include "player/render/render_target_set.h"
#include "tests/effects/effect_blocks.h"
#include "tests/player/render_fixture.h"
#include "tests/support/image_fixtures.h"

namespace {

using effects_test::SetPresence;

constexpr float kPi = 3.14159265f;

// A renderer that records the pre-pass steps asked of it.
class RecordingRenderer : public DS_2D_Light {
 public:
  RecordingRenderer() {
    background.imageInfo.width = 800;
    background.imageInfo.height = 400;
  }
  void AdvancePrePass(std::int32_t* remaining, bool nextConsumes) override {
    steps.push_back(nextConsumes);
    if (remaining) --*remaining;
  }
  std::vector<bool> steps;
};

class EffectParams : public render_test::RenderDeviceTest {
 protected:
  void TearDown() override {
    for (ID3DXEffect* e : effects_) e->Release();
    RenderDeviceTest::TearDown();
  }

  // The effect in text form `file` of the resources, held by the test and given to `fx`.
  ID3DXEffect* Use(DS_FX_Constructor& fx, const char* file) {
    std::ifstream in(std::string(SCENE_EFFECTS_DIR) + "/" + file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ID3DXEffect* effect = nullptr;
    EXPECT_EQ(D3DXCreateEffect(device_, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr,
                               &effect, nullptr),
              D3D_OK)
        << file;
    if (effect) effects_.push_back(effect);
    fx.SetEffect(effect);
    return effect;
  }

  static std::vector<float> Get(ID3DXEffect* effect, const char* name, UINT n) {
    std::vector<float> v(n, -99.0f);
    if (effect) EXPECT_EQ(effect->GetFloatArray(name, v.data(), n), D3D_OK) << name;
    return v;
  }

  static void ExpectFloats(const std::vector<float>& got, std::initializer_list<float> want, float tolerance = 1e-5f) {
    ASSERT_EQ(got.size(), want.size());
    std::size_t i = 0;
    for (float w : want) {
      EXPECT_NEAR(got[i], w, tolerance) << "component " << i;
      ++i;
    }
  }

  // The frame's rotation "r_matrix2" turns about the centre at (0.25, 0.25) of the frame: the centre maps to the
  // origin.
  static void ExpectCentreAtOrigin(ID3DXEffect* effect) {
    D3DXMATRIX r2;
    ASSERT_EQ(effect->GetMatrix("r_matrix2", &r2), D3D_OK);
    const D3DXVECTOR4 centre(0.25f, 0.25f, 1.0f, 0.0f);
    D3DXVECTOR4 out;
    D3DXVec4Transform(&out, &centre, &r2);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
  }

  RecordingRenderer renderer_;
  std::vector<ID3DXEffect*> effects_;
};

}  // namespace

// ---- Clock and shapes -------------------------------------------------------------------------------------

TEST(EffectClock, StepsAreCappedAndTheFirstAddsNothing) {
  DS_EraseLayerFX fx;  // speed 1
  fx.Update(3.0f);
  EXPECT_FLOAT_EQ(fx.Phase(), 0.0f);
  fx.Update(8.0f);  // a 5 s gap
  EXPECT_FLOAT_EQ(fx.Phase(), 0.2f);
  fx.Reset();
  fx.Update(1.0f);
  EXPECT_FLOAT_EQ(fx.Phase(), 0.2f);
  DS_UnderwaterFX fast;  // speed 25
  fast.Reset();
  fast.Update(5.0f);
  EXPECT_FLOAT_EQ(fast.Phase(), 5.0f);
}

TEST(EffectClock, WaveShapes) {
  DS_EraseLayerFX fx;
  struct Case {
    int kind;
    float phase, value;
  };
  for (const Case& c : {Case{2, 0.0f, 0.0f}, Case{2, kPi / 2, 1.0f}, Case{2, kPi, 0.0f}, Case{3, kPi / 2, 1.0f},
                        Case{5, 0.0f, 0.6f}, Case{7, 1.0f, 0.0f}, Case{0, 1.0f, 0.0f}}) {
    SCOPED_TRACE(c.kind);
    fx.speed.time = c.phase;
    EXPECT_NEAR(fx.WaveValue(c.kind), c.value, 1e-5f);
  }
  const float noise = fx.WaveValue(4);
  EXPECT_TRUE(noise >= -1.5f && noise <= 1.5f);
}

TEST(EffectShapes, DirectionVectors) {
  DS_MoveFX move;
  for (auto [degrees, x, y] : {std::tuple{0u, 1.0f, 0.0f}, std::tuple{90u, 0.0f, -1.0f}, std::tuple{180u, -1.0f, 0.0f}}) {
    SCOPED_TRACE(degrees);
    move.direction.Set(degrees);
    EXPECT_NEAR(move.directionVector.x, x, 1e-6f);
    EXPECT_NEAR(move.directionVector.y, y, 1e-6f);
  }
}

// ---- Parameters -------------------------------------------------------------------------------------------

TEST_F(EffectParams, SharedScaleHasFourFloatsAndTheCanvasDrawTwo) {
  DS_DayToNight night;
  night.scale.Set(25);  // s = 0.5; aspect 2
  ID3DXEffect* e = Use(night, "day_to_night.fxt");
  night.SetSharedParams(&renderer_);
  ExpectFloats(Get(e, "Scale", 4), {4.0f, 2.0f, 0.25f, 0.5f});
  DS_MoveFX move;
  move.scale.Set(25);
  move.SetOffset(80.0f, -40.0f, 0.0f);
  ID3DXEffect* m = Use(move, "move.fxt");
  move.Apply(&renderer_);
  ExpectFloats(Get(m, "Scale", 2), {4.0f, 2.0f});
  ExpectFloats(Get(m, "mask_position", 2), {-0.1f, 0.1f});
}

TEST_F(EffectParams, EraseMaskModulation) {
  DS_EraseLayerFX erase;
  ID3DXEffect* e = Use(erase, "erase_layer.fxt");
  struct Case {
    int invert;
    float presence, a, b;
  };
  for (const Case& c : {Case{0, 1.0f, 1.0f, -1.0f}, Case{1, 1.0f, 0.0f, 1.0f}, Case{0, 0.0f, 1.0f, 0.0f},
                        Case{1, 0.0f, 0.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << c.invert << " " << c.presence);
    erase.invert.value = c.invert;
    SetPresence(erase, c.presence);
    erase.Apply(&renderer_);
    ExpectFloats(Get(e, "mask_mod", 2), {c.a, c.b});
  }
}

TEST_F(EffectParams, MoveShiftFollowsKindAmountAndPresence) {
  DS_MoveFX move;
  ID3DXEffect* e = Use(move, "move.fxt");
  move.Update(0.0f);
  move.Apply(&renderer_);
  ExpectFloats(Get(e, "Direction", 2), {-0.01f, 0.0f});
  move.motionKind.value = 1;
  move.Update(0.1f);
  move.Apply(&renderer_);
  ExpectFloats(Get(e, "Direction", 2), {0.01f, 0.0f});
  SetPresence(move, 0.0f);
  move.Update(0.2f);
  move.Apply(&renderer_);
  ExpectFloats(Get(e, "Direction", 2), {0.0f, 0.0f});
  // A sine swing between the two amounts along the direction.
  SetPresence(move, 1.0f);
  move.motionKind.value = 3;
  move.backward.Set(100);  // 0.02
  move.speed.time = kPi / 2 - 0.02f;  // the update's step of 0.02 reaches pi / 2
  move.Update(0.22f);
  EXPECT_NEAR(move.shift[0], -0.01f, 1e-5f);
  move.speed.time = 3 * kPi / 2 - 0.02f;
  move.Update(0.24f);
  EXPECT_NEAR(move.shift[0], 0.02f, 1e-5f);
}

TEST_F(EffectParams, UnderwaterWaveDefaultsAndClock) {
  DS_UnderwaterFX water;
  ID3DXEffect* e = Use(water, "underwater.fxt");
  water.Update(0.0f);
  water.Apply(&renderer_);
  ExpectFloats(Get(e, "amplitude", 1), {0.00625f});
  ExpectFloats(Get(e, "frequency", 2), {9.90099f * 2.0f, 9.90099f}, 1e-4f);
  ExpectFloats(Get(e, "time", 1), {0.0f});
  // 50 frames a second: 0.04 a frame.
  for (int frame = 1; frame <= 3; ++frame) {
    water.Update(static_cast<float>(frame) * 0.02f);
    water.Apply(&renderer_);
    ExpectFloats(Get(e, "time", 1), {0.04f * static_cast<float>(frame)}, 1e-5f);
  }
  water.Update(10.0f);  // a long gap: at most 0.4 more
  water.Apply(&renderer_);
  ExpectFloats(Get(e, "time", 1), {0.12f + 0.4f}, 1e-5f);
  // The presence does not reach the amplitude; a wavelength of 0 gives 1000.
  SetPresence(water, 0.0f);
  water.wavelength.Set(0);
  water.Apply(&renderer_);
  ExpectFloats(Get(e, "amplitude", 1), {0.00625f});
  ExpectFloats(Get(e, "frequency", 2), {2000.0f, 1000.0f}, 1e-2f);
}

TEST_F(EffectParams, WavesDirectionsInBothDisplacementModes) {
  struct Case {
    unsigned degrees;
    int displacement;
    float dx, dy, nx, ny;
  };
  for (const Case& c : {Case{0, 0, -1, 0, 0, 1}, Case{90, 0, 0, 1, 1, 0}, Case{90, 1, 0, 1, 0, 1},
                        Case{90, 5, 0, 1, 0, 1}, Case{450, 0, 0, 1, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.degrees << " " << c.displacement);
    DS_WavesFX waves;
    waves.direction.Set(c.degrees);
    waves.displacementMode.Set(c.displacement);
    ID3DXEffect* e = Use(waves, "waves.fxt");
    waves.Apply(&renderer_);
    ExpectFloats(Get(e, "direction", 2), {c.dx, c.dy});
    ExpectFloats(Get(e, "direction_n", 2), {c.nx, c.ny});
    ExpectFloats(Get(e, "frequency", 1), {38.4615f}, 1e-3f);
    ExpectFloats(Get(e, "amplitude", 1), {0.0125f});
    SetPresence(waves, 0.0f);
    waves.Apply(&renderer_);
    ExpectFloats(Get(e, "amplitude", 1), {0.0f});
    waves.wavelength.Set(0);
    waves.Apply(&renderer_);
    ExpectFloats(Get(e, "frequency", 1), {1000.0f}, 1e-2f);
  }
}

TEST_F(EffectParams, ColourShiftFactorsAndHue) {
  struct Case {
    unsigned saturation;
    float presence, a, b;
  };
  // A factor of exactly 1 takes the upper branch: (1, 0).
  for (const Case& c : {Case{0, 1, 0, 0}, Case{150, 1, 0.5f, 0.5f}, Case{200, 1, 0, 1}, Case{100, 1, 1, 0},
                        Case{0, 0, 1, 0}, Case{200, 0, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.saturation << " " << c.presence);
    DS_ColorShiftFX shift;
    ID3DXEffect* e = Use(shift, "colour_shift.fxt");
    shift.saturationShift.Set(c.saturation);
    shift.hueShift.Set(50);
    SetPresence(shift, c.presence);
    shift.Update(0.0f);
    shift.Apply(&renderer_);
    ExpectFloats(Get(e, "sat_shift", 2), {c.a, c.b});
    ExpectFloats(Get(e, "val_shift", 2), {1.0f, 0.0f});
    // Phase 0: the triangle is 0, so only the constant shift, faded.
    ExpectFloats(Get(e, "color_shift", 1), {0.5f * c.presence});
  }
  // Shape 1: nothing at phase 0.5, the full shifts at 1.5.
  DS_ColorShiftFX onOff;
  onOff.shape.value = 1;
  onOff.saturationShift.Set(200);
  onOff.hueShift.Set(10);
  for (auto [phase, sat, hue] : {std::tuple{0.5f, 1.0f, 0.1f}, std::tuple{1.5f, 2.0f, 0.35f}}) {
    SCOPED_TRACE(phase);
    onOff.speed.time = phase;
    onOff.Update(0.0f);
    EXPECT_FLOAT_EQ(onOff.saturationFactor, sat);
    EXPECT_NEAR(onOff.colorShift, hue, 1e-6f);
  }
}

TEST_F(EffectParams, DayToNightFadeAndDesaturation) {
  DS_DayToNight night;
  night.multiplyColour.value = 0x0080FF;
  night.softLight.r = 0.2f;
  night.desaturation.Set(100);
  ID3DXEffect* e = Use(night, "day_to_night.fxt");
  SetPresence(night, 0.5f);
  night.Apply(&renderer_);
  ExpectFloats(Get(e, "Fade", 1), {0.70710677f});
  ExpectFloats(Get(e, "Disaturate", 1), {1.0f});
  ExpectFloats(Get(e, "mul_color", 4), {1.0f, 128.0f / 255.0f, 0.0f, 1.0f});
  ExpectFloats(Get(e, "soft_light_color", 4), {0.2f, 0.0f, 0.0f, 1.0f});
  SetPresence(night, 0.0f);
  night.Apply(&renderer_);
  ExpectFloats(Get(e, "Fade", 1), {0.0f});
}

TEST_F(EffectParams, FireColoursPresenceAndRepeat) {
  DS_FireFX fire;
  ID3DXEffect* e = Use(fire, "fire.fxt");
  fire.Apply(&renderer_);
  ExpectFloats(Get(e, "ColorK1", 3), {1.0f, 0.0f, 0.0f});
  ExpectFloats(Get(e, "ColorK2", 3), {0.0f, 1.0f, 0.0f});
  ExpectFloats(Get(e, "Density", 1), {0.0f});
  ExpectFloats(Get(e, "Brightness", 1), {0.3f});
  SetPresence(fire, 0.0f);
  fire.Apply(&renderer_);
  ExpectFloats(Get(e, "Density", 1), {-1.0f});
  ExpectFloats(Get(e, "Brightness", 1), {0.0f});
  fire.speed.time = 2.0f;
  fire.Apply(&renderer_);
  ExpectFloats(Get(e, "c12", 2), {0.0f, 4.2f});

  // The grid: u from 0 to 1 / repeat (1 for a repeat of 0).
  fire.quad.SetCentredRect(D3DXVECTOR3(50.0f, 50.0f, 0.0f), 100.0f, 100.0f);
  for (auto [repeat, range] : {std::pair{50u, 2.0f}, std::pair{0u, 1.0f}, std::pair{100u, 1.0f}}) {
    SCOPED_TRACE(repeat);
    fire.patternRepeat.Set(repeat);
    fire.AcquireEffect(nullptr);  // no store: no textures, the grid built
    fire.SetEffect(e);
    ASSERT_NE(fire.grid.vertices.buffer, nullptr);
    void* data = nullptr;
    ASSERT_EQ(fire.grid.vertices.buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    const auto* v = static_cast<const GridMesh::GridVertex*>(data);
    float uMin = 1e9f, uMax = -1e9f, vMax = -1e9f;
    for (int i = 0; i < fire.grid.vertices.vertexCount; ++i) {
      uMin = std::min(uMin, v[i].u);
      uMax = std::max(uMax, v[i].u);
      vMax = std::max(vMax, v[i].v);
    }
    fire.grid.vertices.buffer->Unlock();
    EXPECT_EQ(fire.grid.vertices.vertexCount, 81);
    EXPECT_FLOAT_EQ(uMin, 0.0f);
    EXPECT_FLOAT_EQ(uMax, range);
    EXPECT_FLOAT_EQ(vMax, 1.0f);
  }
  EXPECT_EQ(fire.patternTexture, nullptr);
}

TEST_F(EffectParams, FireRestoresTheClipPlaneStateAndBindsNoMissingTexture) {
  DS_FireFX fire;
  Use(fire, "fire.fxt");
  for (DWORD planes : {DWORD{0}, DWORD{3}}) {
    device_->SetRenderState(D3DRS_CLIPPLANEENABLE, planes);
    fire.Apply(&renderer_);
    DWORD after = 99;
    device_->GetRenderState(D3DRS_CLIPPLANEENABLE, &after);
    EXPECT_EQ(after, planes);
  }
  IDirect3DBaseTexture9* bound = nullptr;
  ASSERT_EQ(fire.effect->GetTexture("Pattern", &bound), D3D_OK);
  EXPECT_EQ(bound, nullptr);
  device_->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
}

TEST_F(EffectParams, LineEquationsAreUnitForAnyDirectionAndAspect) {
  struct LineEffect : DS_LineBased {
    void Apply(DS_2D_Light*) override {}
    DS_FX_Constructor* Clone() const override { return new LineEffect(*this); }
  } line;
  line.centre.value = D3DXVECTOR3(200.0f, 100.0f, 0.0f);
  for (auto [w, h] : {std::pair{800.0f, 400.0f}, std::pair{300.0f, 900.0f}})
    for (unsigned degrees : {0u, 33u, 90u, 200u}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " " << degrees);
      context_.imageWidth = w;
      context_.imageHeight = h;
      line.lineDirection.Set(degrees);
      line.UpdateLines();
      EXPECT_NEAR(std::hypot(line.ln[0], line.ln[1]), 1.0f, 1e-5f);
      EXPECT_NEAR(std::hypot(line.lt[0], line.lt[1]), 1.0f, 1e-5f);
      // Both pass through the centre.
      const float cx = 200.0f / w, cy = 100.0f / h;
      EXPECT_NEAR(line.ln[0] * cx + line.ln[1] * cy + line.ln[2], 0.0f, 1e-5f);
      EXPECT_NEAR(line.lt[0] * cx + line.lt[1] * cy + line.lt[2], 0.0f, 1e-5f);
    }
  context_.imageWidth = context_.imageHeight = 0.0f;
}

// ---- The runtime brush ------------------------------------------------------------------------------------

namespace {

// A day to night that counts its draws and may use the offset.
class CountingNight : public DS_DayToNight {
 public:
  void Apply(DS_2D_Light* renderer) override {
    ++applied;
    DS_DayToNight::Apply(renderer);
  }
  bool UsesOffset() const override { return offsetUsed; }
  DS_FX_Constructor* Clone() const override { return new CountingNight(*this); }
  int applied = 0;
  bool offsetUsed = false;
};

}  // namespace

TEST_F(EffectParams, BrushStepsThePrePassByModeAndDrawsNothingWithoutAnEffect) {
  struct Case {
    int mode;
    std::int32_t needs;
    bool layer;
    std::size_t steps;
  };
  // A mode above 2 acts as 1: the pre-pass its full-screen answer opens is stepped.
  for (const Case& c : {Case{0, 0, false, 0}, Case{1, 1, false, 1}, Case{2, 1, true, 0}, Case{3, 1, false, 1},
                        Case{7, 1, false, 1}}) {
    SCOPED_TRACE(c.mode);
    auto* night = new CountingNight;
    night->mode.value = c.mode;
    DS_BrushObj brush(night);
    renderer_.steps.clear();
    EXPECT_EQ(brush.NeedsPrePass(), 0);  // no effect yet
    std::int32_t count = 0;
    brush.Render(&renderer_, &count);
    EXPECT_EQ(night->applied, 0);
    EXPECT_TRUE(renderer_.steps.empty());

    Use(*night, "day_to_night.fxt");
    EXPECT_EQ(brush.NeedsPrePass(), c.needs);
    EXPECT_EQ(brush.ReadsLayerOnly(), c.layer);
    count = c.needs;
    brush.Render(&renderer_, &count);
    EXPECT_EQ(night->applied, 1);
    ASSERT_EQ(renderer_.steps.size(), c.steps);
    if (c.steps) EXPECT_TRUE(renderer_.steps[0]);  // the captured picture is kept for the effect
    brush.SetEnabled(false);
    EXPECT_EQ(brush.NeedsPrePass(), 0);
    EXPECT_EQ(brush.GetKind(), 4);
  }
}

TEST_F(EffectParams, ModeZeroMovesTheGridByTheOffsetOnlyWhenTheEffectUsesIt) {
  CountingNight night;
  Use(night, "day_to_night.fxt");
  night.quad.SetCentredRect(D3DXVECTOR3(20.0f, 20.0f, 0.0f), 10.0f, 10.0f);
  night.AcquireEffect(nullptr);
  Use(night, "day_to_night.fxt");
  D3DXMatrixTranslation(&night.grid.world, 1.0f, 2.0f, 0.0f);
  night.SetOffset(30.0f, 40.0f, 0.0f);
  night.Apply(&renderer_);
  EXPECT_FLOAT_EQ(night.grid.world._41, 1.0f);  // kept
  night.offsetUsed = true;
  night.Apply(&renderer_);
  EXPECT_FLOAT_EQ(night.grid.world._41, 30.0f);
  EXPECT_FLOAT_EQ(night.grid.world._42, 40.0f);
  EXPECT_FLOAT_EQ(night.grid.local._42, 40.0f);
}

TEST_F(EffectParams, MaskReloadAndReset) {
  auto store = std::make_unique<DS_DocResManager>();
  SetCurrentDocResManager(store.get());
  DS_EraseLayerFX fx;
  const GUID first = fx.maskGuid;
  std::vector<BYTE> rgba(4 * 4 * 4, 255);
  ImageFrame frame;
  const std::vector<BYTE> png = fixtures::Png(rgba, 4, 4);
  frame.bytes.Allocate(static_cast<UINT>(png.size()));
  std::copy(png.begin(), png.end(), frame.bytes.data());
  store->frames[GuidToString(first)] = {frame};
  fx.maskName = u"old";
  fx.maskFlag = 0;
  fx.ReloadMask();
  EXPECT_NE(std::memcmp(&fx.maskGuid, &first, sizeof(GUID)), 0);
  EXPECT_NE(fx.maskTexture, nullptr);
  EXPECT_TRUE(fx.maskName.empty());
  EXPECT_EQ(fx.maskFlag, 1);
  // Two frames under the key: no single image, no texture.
  store->frames[GuidToString(fx.maskGuid)] = {frame, frame};
  fx.ReloadMask();
  EXPECT_EQ(fx.maskTexture, nullptr);
  fx.SetMaskTexture(store->GetGuidTexture(GuidKey(first)));
  const GUID before = fx.maskGuid;
  fx.ResetMask();
  EXPECT_EQ(fx.maskTexture, nullptr);
  EXPECT_NE(std::memcmp(&fx.maskGuid, &before, sizeof(GUID)), 0);
  SetCurrentDocResManager(nullptr);
  store.reset();
}

TEST_F(EffectParams, CentreLineAndPerspectiveParameters) {
  // The shape bases' names, declared by an effect of the test.
  const std::string text =
      "effect-text 1\nfloat2 Center; float3 Ln; float3 Lt; float2 t; float2 n; float4 Perspective;\n"
      "float4x4 r_matrix2; float4x4 r_matrix5; float4x4 WorldViewProj; float4 Scale; texture Mask;\n"
      "texture Background;\n";
  ID3DXEffect* e = nullptr;
  ASSERT_EQ(D3DXCreateEffect(device_, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr, &e,
                             nullptr),
            D3D_OK);
  effects_.push_back(e);
  struct Perspective : DS_PerspectiveBased {
    void Apply(DS_2D_Light*) override {}
    DS_FX_Constructor* Clone() const override { return new Perspective(*this); }
    bool UsesOffset() const override { return true; }
  } fx;
  fx.SetEffect(e);
  context_.imageWidth = 800.0f;
  context_.imageHeight = 400.0f;
  fx.centre.value = D3DXVECTOR3(200.0f, 100.0f, 0.0f);
  fx.SetOffset(40.0f, 20.0f, 0.0f);
  fx.lineDirection.Set(0u);
  fx.UpdateLines();  // mode 0: through the centre itself
  fx.SetLineParams(&renderer_);
  ExpectFloats(Get(e, "Center", 2), {0.3f, 0.3f});  // with the offset
  ExpectFloats(Get(e, "Ln", 3), {0.0f, 1.0f, -0.25f});
  ExpectFloats(Get(e, "Lt", 3), {1.0f, 0.0f, -0.25f});
  ExpectFloats(Get(e, "n", 2), {1.0f, 0.0f});
  ExpectFloats(Get(e, "t", 2), {0.0f, -1.0f});
  // A tilt of 0 sends infinite third and fourth components.
  fx.SetPerspectiveParams(&renderer_);
  const std::vector<float> p = Get(e, "Perspective", 4);
  EXPECT_FLOAT_EQ(p[0], 1.0f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  EXPECT_TRUE(std::isinf(p[2]));
  EXPECT_TRUE(std::isinf(p[3]));
  ExpectCentreAtOrigin(e);
  context_.imageWidth = context_.imageHeight = 0.0f;
}

// ---- Saturation -------------------------------------------------------------------------------------------

namespace {

void SetQuad(DS_FX_Constructor& fx, float x0, float y0, float x1, float y1) {
  fx.quad.corners[0].value = D3DXVECTOR3(x0, y0, 0.0f);
  fx.quad.corners[1].value = D3DXVECTOR3(x0, y1, 0.0f);
  fx.quad.corners[2].value = D3DXVECTOR3(x1, y0, 0.0f);
  fx.quad.corners[3].value = D3DXVECTOR3(x1, y1, 0.0f);
}

}  // namespace

TEST_F(EffectParams, SaturationBandRunsFromTheNearestCornerToBeyondTheFarthest) {
  struct Case {
    unsigned direction;
    int shape;
    float phase, presence;
    float x, y;
    bool even;
  };
  // Quad (100, 50)-(300, 250), band width 100: along direction 0 from x 100 to 400; along 90 the projections
  // are the negated y (from -250 to -50 + 100), so the band runs towards smaller y.
  for (const Case& c : {Case{0, 0, 0.0f, 1.0f, 400.0f, 0.0f, true}, Case{0, 0, 0.0f, 0.0f, 100.0f, 0.0f, true},
                        Case{0, 2, 0.25f, 1.0f, 250.0f, 0.0f, true}, Case{0, 1, 1.25f, 1.0f, 175.0f, 0.0f, false},
                        Case{0, 1, 2.5f, 1.0f, 250.0f, 0.0f, true}, Case{90, 0, 0.0f, 1.0f, 0.0f, -50.0f, true},
                        Case{90, 0, 0.0f, 0.0f, 0.0f, 250.0f, true}}) {
    SCOPED_TRACE(testing::Message() << c.direction << " shape " << c.shape << " phase " << c.phase);
    DS_SaturationWaveFX fx;
    ID3DXEffect* e = Use(fx, "saturation.fxt");
    SetQuad(fx, 100, 50, 300, 250);
    fx.direction.Set(c.direction);
    fx.shape.value = c.shape;
    fx.saturation.Set(80);
    SetPresence(fx, c.presence);
    fx.speed.time = c.phase;
    fx.speed.previousTime = 0.0f;
    fx.Update(0.0f);
    fx.Apply(&renderer_);
    ExpectFloats(Get(e, "WavePos", 2), {c.x, c.y}, 1e-3f);
    ExpectFloats(Get(e, "WaveFreq", 1), {3.1415927f / 100.0f});
    ExpectFloats(Get(e, "SatMax", 1), {c.even ? 0.8f : 0.0f});
    ExpectFloats(Get(e, "SatMin", 1), {c.even ? 0.0f : 0.8f});
    if (c.direction == 90) ExpectFloats(Get(e, "WaveDir", 2), {0.0f, -1.0f});
  }
}

TEST_F(EffectParams, SaturationPulseFadesWithThePresenceAndABandOfNoWidthSendsAnInfiniteFrequency) {
  struct Case {
    int shape;
    float phase, presence, strength;
  };
  // Shape 0 is steady; otherwise (1 - wave(shape + 1)) / 2: the sine (shape 2) at phase pi/2 gives 0.
  for (const Case& c : {Case{0, 0.0f, 1.0f, 0.6f}, Case{0, 0.0f, 0.0f, 0.0f}, Case{2, 0.0f, 1.0f, 0.3f},
                        Case{2, 1.5707964f, 1.0f, 0.0f}, Case{2, 0.0f, 0.5f, 0.15f}, Case{7, 0.0f, 1.0f, 0.3f}}) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape << " phase " << c.phase << " presence " << c.presence);
    DS_SaturationFX fx;
    ID3DXEffect* e = Use(fx, "saturation.fxt");
    fx.shape.value = c.shape;
    fx.saturation.Set(60);
    SetPresence(fx, c.presence);
    fx.speed.time = c.phase;
    fx.speed.previousTime = 0.0f;
    fx.Update(0.0f);
    fx.Apply(&renderer_);
    ExpectFloats(Get(e, "SatMax", 1), {c.strength});
    ExpectFloats(Get(e, "SatMin", 1), {0.0f});
    EXPECT_TRUE(std::isinf(Get(e, "WaveFreq", 1)[0]));
  }
}

// ---- Lights -----------------------------------------------------------------------------------------------

TEST_F(EffectParams, LightPulsesAndColours) {
  struct Case {
    int pulse;
    float phase, presence, multiplier;
  };
  // Smooth: (sin(0.2 phase) + 1) / 2; blinking: whole while the sine is positive.
  for (const Case& c : {Case{0, 0.0f, 1.0f, 0.2f}, Case{0, 0.0f, 0.5f, 0.1f}, Case{-3, 0.0f, 1.0f, 0.2f},
                        Case{1, 5.0f, 1.0f, 0.4f}, Case{1, 0.0f, 1.0f, 0.0f}, Case{1, 20.0f, 1.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << "pulse " << c.pulse << " phase " << c.phase);
    DS_LightFX light;
    ID3DXEffect* e = Use(light, "light.fxt");
    light.pulse.value = c.pulse;
    light.speed.time = c.phase;
    SetPresence(light, c.presence);
    light.Apply(&renderer_);
    ExpectFloats(Get(e, "multiplier", 1), {c.multiplier});
  }
  // The coloured light: pure red, steady (pulse 0 and any unknown pulse) at intensity x presence.
  for (int pulse : {0, 9}) {
    DS_LightFX_II light;
    ID3DXEffect* e = Use(light, "light_blend.fxt");
    light.blendColor.value = 0x0000FF;
    light.intensity.Set(80);
    light.pulse.value = pulse;
    light.speed.time = 3.0f;
    SetPresence(light, 0.5f);
    light.Apply(&renderer_);
    ExpectFloats(Get(e, "BlendColor", 4), {1.0f, 0.0f, 0.0f, 0.4f});
    ExpectFloats(Get(e, "WaveFreq", 1), {0.0f});
  }
}

TEST_F(EffectParams, LightAndCausticsCaptureAndBlendModesOutOfRangeDrawAsTheFirst) {
  struct Case {
    int mode, capture;
    bool captures, layer;
  };
  // Both are full-screen whatever their mode. Capture mode 1 reads the layer the renderer captures; 0 and any
  // other value capture the slide here.
  for (const Case& c : {Case{0, 0, true, false}, Case{2, 0, true, false}, Case{0, 1, false, true},
                        Case{1, 1, false, true}, Case{0, 5, true, false}, Case{0, -1, true, false}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " capture " << c.capture);
    DS_LightFX_II light;
    light.captureMode.value = c.capture;
    DS_CausticFX caustic;
    caustic.capture.value = c.capture;
    for (auto [fx, file] : {std::pair<DS_FX_Constructor*, const char*>{&light, "light_blend.fxt"},
                            std::pair<DS_FX_Constructor*, const char*>{&caustic, "caustics.fxt"}}) {
      SCOPED_TRACE(file);
      fx->mode.value = c.mode;
      EXPECT_TRUE(fx->IsFullScreen());
      EXPECT_EQ(fx->CapturesBackground(), c.captures);
      EXPECT_EQ(fx->IsRendererCaptured(), c.layer);
      Use(*fx, file);
      DS_BrushObj object(fx->Clone());
      std::int32_t count = 3;
      renderer_.steps.clear();
      object.Render(&renderer_, &count);
      EXPECT_EQ(object.NeedsPrePass(), 1);
      EXPECT_EQ(renderer_.steps.size(), c.captures ? 1u : 0u);
      EXPECT_EQ(object.ReadsLayerOnly(), c.layer);
    }
  }
  for (auto [blend, technique] : {std::pair{1, "Blend_Screen"}, std::pair{2, "Blend_ColorDodge"},
                                  std::pair{4, "Blend_Sum"}, std::pair{7, "Blend_Normal"},
                                  std::pair{-2, "Blend_Normal"}}) {
    SCOPED_TRACE(blend);
    DS_LightFX_II light;
    light.blendMode.value = blend;
    DS_CausticFX caustic;
    caustic.blendMode.value = blend;
    for (auto [fx, file] : {std::pair<DS_FX_Constructor*, const char*>{&light, "light_blend.fxt"},
                            std::pair<DS_FX_Constructor*, const char*>{&caustic, "caustics.fxt"}}) {
      SCOPED_TRACE(file);
      ID3DXEffect* e = Use(*fx, file);
      e->SetTechnique("Linear_Dodge");
      fx->Apply(&renderer_);
      EXPECT_EQ(e->GetCurrentTechnique(), e->GetTechniqueByName(technique));
    }
  }
}

TEST_F(EffectParams, LightBandMovesBetweenItsPoints) {
  struct Case {
    int pulse, bounce;
    float phase, presence, x;
  };
  // Pulse 0 follows the presence; the sine (pulse 2) at 3 pi / 4 gives 0.854, and 0.146 with bounce, which
  // the double sine (pulse 4, 0.707 there too) ignores.
  for (const Case& c : {Case{0, 0, 0.0f, 0.0f, 0.0f}, Case{0, 0, 0.0f, 1.0f, 100.0f}, Case{0, 0, 0.0f, 0.25f, 25.0f},
                        Case{2, 0, 3.0f * kPi / 4.0f, 1.0f, 85.355f}, Case{2, 1, 3.0f * kPi / 4.0f, 1.0f, 14.645f},
                        Case{4, 1, 3.0f * kPi / 4.0f, 1.0f, 85.355f}}) {
    SCOPED_TRACE(testing::Message() << "pulse " << c.pulse << " bounce " << c.bounce << " presence " << c.presence);
    DS_LightWaveFX wave;
    ID3DXEffect* e = Use(wave, "light_blend.fxt");
    wave.startPoint.value = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    wave.endPoint.value = D3DXVECTOR3(100.0f, 0.0f, 0.0f);
    wave.waveWidth.value = 50;
    wave.pulse.value = c.pulse;
    wave.bounce.value = c.bounce;
    wave.blendMode.value = 1;  // ignored: always normal
    wave.intensity.Set(60);
    wave.speed.time = c.phase;
    SetPresence(wave, c.presence);
    wave.Update(0.0f);
    wave.Apply(&renderer_);
    ExpectFloats(Get(e, "WavePos", 2), {c.x, 0.0f}, 2e-3f);
    ExpectFloats(Get(e, "WaveDir", 2), {-1.0f, 0.0f});
    ExpectFloats(Get(e, "WaveFreq", 1), {kPi / 50.0f});
    ExpectFloats(Get(e, "BlendColor", 4), {0.0f, 0.0f, 0.0f, c.pulse != 0 ? 0.6f * c.presence : 0.6f});
    EXPECT_EQ(e->GetCurrentTechnique(), e->GetTechniqueByName("Blend_Normal"));
  }
  DS_LightWaveFX flat;
  ID3DXEffect* e = Use(flat, "light_blend.fxt");
  flat.waveWidth.value = 0;
  flat.Apply(&renderer_);
  EXPECT_TRUE(std::isinf(Get(e, "WaveFreq", 1)[0]));
}

// ---- Blur -------------------------------------------------------------------------------------------------

TEST_F(EffectParams, BlurRadiusFollowsTheShapeAndThePresenceAndStepsByTheImage) {
  struct Case {
    int shape;
    float phase, presence, radius;
  };
  // Shape 0: half the radius; the sine (shape 2) swings it from 0 to the whole.
  for (const Case& c : {Case{0, 0.0f, 1.0f, 10.0f}, Case{0, 0.0f, 0.0f, 0.0f}, Case{2, kPi / 2.0f, 1.0f, 20.0f},
                        Case{2, -kPi / 2.0f, 1.0f, 0.0f}, Case{2, 0.0f, 0.5f, 5.0f}}) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape << " phase " << c.phase);
    DS_BlureFX blur;
    blur.AcquireEffect(nullptr);
    blur.RestoreDeviceObjects();
    ID3DXEffect* e = Use(blur, "image_blur.fxt");
    blur.radius.value = 20;
    blur.shape.value = c.shape;
    blur.speed.time = c.phase;
    SetPresence(blur, c.presence);
    blur.Apply(&renderer_);
    ExpectFloats(Get(e, "Radius", 1), {c.radius}, 1e-4f);
    // The last pass stepped across by one pixel of the 800 x 400 image, not of the target.
    ExpectFloats(Get(e, "PixelSize", 2), {1.0f / 800.0f, 0.0f});
    EXPECT_EQ(e->GetCurrentTechnique(), e->GetTechniqueByName("FinalPass"));
  }
  // Without targets nothing is drawn or set.
  DS_BlureFX bare;
  ID3DXEffect* e = Use(bare, "image_blur.fxt");
  bare.radius.value = 20;
  bare.Apply(&renderer_);
  ExpectFloats(Get(e, "Radius", 1), {0.0f});
}

TEST_F(EffectParams, BlurTargetsAreTheBackBufferTimesTheFirstScaleThatCanBeMade) {
  struct Case {
    int width, height, scale;
    bool made;
    UINT w, h;
  };
  // 9000 pixels is wider than a texture can be here: twice the width is made instead.
  for (const Case& c : {Case{64, 48, 3, true, 192, 144}, Case{64, 48, 1, true, 64, 48}, Case{64, 48, 0, false, 0, 0},
                        Case{3000, 16, 3, true, 6000, 32}, Case{0, 0, 3, false, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " scale " << c.scale);
    PlayerDeviceValues().backBufferWidth = c.width;
    PlayerDeviceValues().backBufferHeight = c.height;
    PlayerDeviceValues().targetScale = c.scale;
    RenderTargetSet set;
    EXPECT_EQ(CreateScaledTargets(set), c.made);
    EXPECT_EQ(set.current != nullptr, c.made);
    if (c.made) {
      EXPECT_EQ(set.width, c.w);
      EXPECT_EQ(set.height, c.h);
    }
  }
}

// ---- Bump relief ------------------------------------------------------------------------------------------

TEST_F(EffectParams, BumpLightAndAnimator) {
  struct Case {
    int pulseMode, pulseShape;
    float presence, a0, a1;
  };
  // Mode 1, shape 0 fills the second component as the object fades out; mode 0 scales the height; the
  // triangle (shape 1) is 0 at phase 0, so f is half the presence.
  for (const Case& c : {Case{1, 0, 1.0f, 10.0f, 0.0f}, Case{1, 0, 0.25f, 10.0f, 0.75f}, Case{1, 0, 0.0f, 10.0f, 1.0f},
                        Case{0, 0, 0.5f, 5.0f, 0.0f}, Case{0, 1, 1.0f, 5.0f, 0.0f}, Case{7, 0, 0.5f, 10.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.pulseMode << " shape " << c.pulseShape << " presence "
                                    << c.presence);
    DS_BumpFX bump;
    ID3DXEffect* e = Use(bump, "bump.fxt");
    bump.pulseMode.value = c.pulseMode;
    bump.pulseShape.value = c.pulseShape;
    SetPresence(bump, c.presence);
    bump.Apply(&renderer_);
    ExpectFloats(Get(e, "LightDir", 3), {-0.70710677f, 0.0f, 0.70710677f});
    ExpectFloats(Get(e, "AmbientLight", 1), {0.29289323f});
    ExpectFloats(Get(e, "Animator", 2), {c.a0, c.a1});
    // No bump image and no quad: infinite steps, as stored projects expect.
    EXPECT_TRUE(std::isinf(Get(e, "BumpStep", 2)[0]));
  }
}

// ---- Centre effects ---------------------------------------------------------------------------------------

TEST_F(EffectParams, ExpandAmountByShapeAndPresence) {
  DS_ExpandFX expand;
  ID3DXEffect* e = Use(expand, "expand.fxt");
  expand.shape.value = 1;
  expand.shrink.Set(40);
  expand.Update(0.0f);
  expand.Apply(&renderer_);
  ExpectFloats(Get(e, "amplitude", 2), {0.0f, 0.2f});
  expand.shape.value = 0;
  expand.Update(0.1f);
  expand.Apply(&renderer_);
  ExpectFloats(Get(e, "amplitude", 2), {0.25f, 0.0f});
  // Shape 7 sends (a - b) / 2.
  expand.shape.value = 7;
  expand.Update(0.2f);
  EXPECT_NEAR(expand.currentAmount, 0.025f, 1e-6f);
  // A sine between -b and a, halved at presence 0.5.
  expand.shape.value = 3;
  for (auto [presence, phase, want] : {std::tuple{1.0f, kPi / 2, 0.25f}, std::tuple{1.0f, 3 * kPi / 2, -0.2f},
                                       std::tuple{0.5f, kPi / 2, 0.125f}, std::tuple{0.5f, 3 * kPi / 2, -0.1f}}) {
    SCOPED_TRACE(testing::Message() << presence << " " << phase);
    SetPresence(expand, presence);
    expand.speed.time = phase;
    expand.speed.previousTime = 1.0f;
    expand.Update(1.0f);  // no time passes
    EXPECT_NEAR(expand.currentAmount, want, 1e-5f);
  }
}

TEST_F(EffectParams, RadialWaveDefaultsScaleAndDirection) {
  DS_RadialWaveFX wave;
  ID3DXEffect* e = Use(wave, "radial_wave.fxt");
  RecordingRenderer picture;
  picture.background.imageInfo.width = 800;
  picture.background.imageInfo.height = 600;
  wave.Update(0.0f);
  wave.Update(0.1f);  // phase 5
  wave.Apply(&picture);
  ExpectFloats(Get(e, "bg_scale_factor", 2), {1.0f, 0.75f});
  ExpectFloats(Get(e, "frequency", 1), {166.6667f}, 1e-2f);
  ExpectFloats(Get(e, "amplitude", 1), {0.0125f});
  ExpectFloats(Get(e, "time", 1), {-0.4f});
  wave.outward.value = 1;
  SetPresence(wave, 0.5f);
  wave.Apply(&picture);
  ExpectFloats(Get(e, "time", 1), {0.4f});
  ExpectFloats(Get(e, "amplitude", 1), {0.00625f});
}

TEST_F(EffectParams, RotationAngleAndMatrix) {
  DS_RotationFX turn;
  EXPECT_EQ(turn.timing.timeMode.value, 2);
  ID3DXEffect* e = Use(turn, "rotation.fxt");
  // A fixed angle of 90 reached with the presence, the other way when reversed.
  turn.fixed.value = 1;
  turn.startAngle.Set(90);
  for (auto [presence, reverse, want] : {std::tuple{0.0f, 0, 0.0f}, std::tuple{0.5f, 0, kPi / 4},
                                         std::tuple{1.0f, 0, kPi / 2}, std::tuple{1.0f, 1, -kPi / 2}}) {
    SCOPED_TRACE(testing::Message() << presence << " " << reverse);
    SetPresence(turn, presence);
    turn.reverse.value = reverse;
    turn.Update(0.0f);
    EXPECT_NEAR(turn.currentAngle, want, 1e-5f);
  }
  // Ratio 0 (the default) and ratio 1 both turn plainly; 0.5 squeezes the ellipse.
  turn.currentAngle = 0.5f;
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  for (auto [ratio, k] : {std::tuple{0u, 1.0f}, std::tuple{1000u, 1.0f}, std::tuple{500u, 0.5f}}) {
    SCOPED_TRACE(ratio);
    turn.ellipseRatio.Set(ratio);
    turn.Apply(&renderer_);
    ExpectFloats(Get(e, "coord_transf", 4), {c, s * k, -s / k, c});
  }
  // The offset is minus the centre in canvas units; the mix colour is opaque unless the opacity follows the
  // presence.
  context_.imageWidth = 800.0f;
  context_.imageHeight = 400.0f;
  turn.centre.value = D3DXVECTOR3(200.0f, 100.0f, 0.0f);
  turn.SetOffset(200.0f, 0.0f, 0.0f);
  SetPresence(turn, 0.5f);
  turn.Apply(&renderer_);
  ExpectFloats(Get(e, "offset", 2), {-0.5f, -0.25f});
  ExpectFloats(Get(e, "mix_color", 4), {1.0f, 1.0f, 1.0f, 1.0f});
  turn.timing.timeMode.value = 1;
  turn.Apply(&renderer_);
  ExpectFloats(Get(e, "mix_color", 4), {1.0f, 1.0f, 1.0f, 0.5f});
  context_.imageWidth = context_.imageHeight = 0.0f;
}

TEST_F(EffectParams, BendAngleFollowsShapeAndPresence) {
  DS_BendFX bend;
  ID3DXEffect* e = Use(bend, "bend.fxt");
  bend.bendA.Set(100);
  bend.strength.Set(10);
  for (auto [shape, presence, want] : {std::tuple{1, 1.0f, 0.2f}, std::tuple{1, 0.5f, 0.1f}, std::tuple{0, 1.0f, -0.2f},
                                       std::tuple{-3, 1.0f, 0.2f}}) {
    SCOPED_TRACE(testing::Message() << shape << " " << presence);
    bend.shape.value = shape;
    SetPresence(bend, presence);
    bend.Update(0.0f);
    bend.Apply(&renderer_);
    ExpectFloats(Get(e, "Angle", 1), {want});
    ExpectFloats(Get(e, "Bend", 1), {0.2f});
  }
}

TEST_F(EffectParams, RipplesAmplitudeAndShift) {
  DS_TarvekRadial radial;
  ID3DXEffect* r = Use(radial, "tarvek_radial.fxt");
  radial.amplitude.Set(40);
  SetPresence(radial, 0.5f);  // not applied
  for (auto [crosswise, phase, amplitude, shift] :
       {std::tuple{0, kPi / 2, std::pair{0.0f, 0.2f}, 0.25f}, std::tuple{1, 2 * kPi, std::pair{0.2f, 0.0f}, 0.0f},
        std::tuple{1, 5 * kPi / 2, std::pair{0.2f, 0.0f}, 0.25f}}) {
    SCOPED_TRACE(testing::Message() << crosswise << " " << phase);
    radial.crosswise.value = crosswise;
    radial.speed.time = phase;
    radial.Apply(&renderer_);
    ExpectFloats(Get(r, "Amplitude", 2), {amplitude.first, amplitude.second});
    // The fractional turn: a whole turn may land just below 1.
    const float s = Get(r, "Shift", 1)[0];
    EXPECT_NEAR(shift > 0.0f ? s : std::min(s, 1.0f - s), shift, 1e-5f);
  }
  DS_TarvekVortical vortex;
  EXPECT_FALSE(vortex.UsesOffset());
  ID3DXEffect* v = Use(vortex, "tarvek_vortical.fxt");
  vortex.amplitude.Set(20);
  vortex.ellipseAngle.value = 90;
  for (auto [reverse, want] : {std::tuple{0, 0.1f}, std::tuple{1, -0.1f}, std::tuple{2, 0.1f}}) {
    SCOPED_TRACE(reverse);
    vortex.reverse.value = reverse;
    vortex.Apply(&renderer_);
    ExpectFloats(Get(v, "Amplitude", 1), {want});
  }
  D3DXMATRIX r2, r3;
  ASSERT_EQ(v->GetMatrix("r_matrix2", &r2), D3D_OK);
  ASSERT_EQ(v->GetMatrix("r_matrix3", &r3), D3D_OK);
  EXPECT_NEAR(r2._12, 1.0f, 1e-6f);  // a quarter turn and its inverse
  EXPECT_NEAR(r3._12, -1.0f, 1e-6f);
}

TEST_F(EffectParams, LinearRippleParameters) {
  DS_TarvekLinear fx;
  ID3DXEffect* e = Use(fx, "tarvek_linear.fxt");
  fx.tilt.Set(90);
  fx.distance.Set(50);
  fx.direction.Set(90u);  // (0, -1)
  fx.amount.Set(100);     // 0.2
  for (auto [phase, shift] : {std::tuple{kPi / 2, 0.25f}, std::tuple{2 * kPi, 0.0f}}) {
    SCOPED_TRACE(phase);
    fx.speed.time = phase;
    fx.Apply(&renderer_);
    const float s = Get(e, "Shift", 1)[0];
    EXPECT_GE(s, 0.0f);
    EXPECT_LT(s, 1.0f);
    EXPECT_NEAR(shift > 0.0f ? s : std::min(s, 1.0f - s), shift, 1e-5f);
  }
  ExpectFloats(Get(e, "PerspectivePrm", 2), {kPi / 2, 2.0f});
  ExpectFloats(Get(e, "Direction", 2), {0.0f, -0.2f});
  fx.amount.Set(0);
  fx.Apply(&renderer_);
  ExpectFloats(Get(e, "Direction", 2), {0.0f, 0.0f});
  fx.centre.value = D3DXVECTOR3(200.0f, 100.0f, 0.0f);  // (0.25, 0.25) of 800 x 400
  fx.Apply(&renderer_);
  ExpectCentreAtOrigin(e);
}

TEST_F(EffectParams, PerspectiveTiltAndStretchAmounts) {
  DS_PerspectiveFX tilt;
  ID3DXEffect* e = Use(tilt, "perspective.fxt");
  struct Case {
    int shape;
    unsigned a, b, depth;
    float pAmplitude, amplitude;
  };
  for (const Case& c : {Case{0, 500, 0, 1, std::sin(1.0f) * 10.0f * 1.0f * 10.0f, std::cos(1.0f) - 1.0f},
                        Case{0, 0, 0, 1, 0.0f, 0.0f}, Case{1, 500, 250, 1, -std::sin(1.0f) * 50.0f, (std::cos(1.0f) - 1.0f) * 0.5f}}) {
    SCOPED_TRACE(c.shape);
    tilt.shape.value = c.shape;
    tilt.tiltA.Set(c.a);
    tilt.tiltB.Set(c.b);
    tilt.depth.Set(c.depth);
    tilt.Update(0.0f);
    tilt.Apply(&renderer_);
    ExpectFloats(Get(e, "p_amplitude", 1), {c.pAmplitude}, 1e-4f);
    ExpectFloats(Get(e, "amplitude", 1), {c.amplitude});
  }
  DS_StretchFX stretch;
  ID3DXEffect* s = Use(stretch, "stretch.fxt");
  stretch.stretchB.Set(50);
  stretch.stretchA.Set(30);
  for (auto [shape, presence, want] : {std::tuple{0, 1.0f, -0.5f}, std::tuple{1, 1.0f, 0.3f}, std::tuple{0, 0.5f, -0.25f}}) {
    SCOPED_TRACE(shape);
    stretch.shape.value = shape;
    SetPresence(stretch, presence);
    stretch.Update(0.0f);
    stretch.Apply(&renderer_);
    ExpectFloats(Get(s, "amplitude", 1), {want});
  }
}

// ---- Pattern brushes ----------------------------------------------------------------------------------------

TEST(EffectClock, PatternFramesAdvanceByTheirDurationsAndWrap) {
  // Speed 1; three frames of 0.5 s change at phases 0.6, 1.2 and 1.8 (strictly longer than the duration).
  DS_PatternBrush brush;
  brush.durations = {0.5f, 0.5f, 0.5f};
  const std::size_t want[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 0};
  for (int i = 0; i < 10; ++i) {
    brush.Update(0.2f * static_cast<float>(i));
    EXPECT_EQ(brush.currentFrame, want[i]) << "update " << i;
  }
  DS_PatternBrush single;
  single.durations = {0.5f};
  for (int i = 0; i < 10; ++i) single.Update(0.2f * static_cast<float>(i));
  EXPECT_EQ(single.currentFrame, 0u);
  // A clock set back restarts the frame's time there.
  brush.Reset();
  brush.Update(0.1f);
  EXPECT_FLOAT_EQ(brush.frameStart, brush.Phase());
  EXPECT_LT(brush.frameStart, 0.5f);
}

TEST_F(EffectParams, PatternTransformScaleAndOffset) {
  renderer_.background.imageInfo.width = 1024;
  renderer_.background.imageInfo.height = 768;
  struct Case {
    unsigned scale, rotation;
    int flipH, flipV;
    float m11, m12, m21, m22;
  };
  // 64 x 32 tiles over 1024 x 768: 16 across, 24 down; the flips negate a diagonal term each, the rotation
  // (scaling first) turns the rows.
  for (const Case& c : {Case{100, 0, 0, 0, 16, 0, 0, 24}, Case{100, 0, 1, 1, -16, 0, 0, -24},
                        Case{100, 0, 1, 0, -16, 0, 0, 24}, Case{200, 0, 0, 0, 8, 0, 0, 12},
                        Case{100, 90, 0, 0, 0, 16, -24, 0}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " rotation " << c.rotation << " flips " << c.flipH
                                    << c.flipV);
    DS_PatternBrush brush;
    ID3DXEffect* e = Use(brush, "pattern.fxt");
    brush.patternWidth = 64;
    brush.patternHeight = 32;
    brush.patternScale.Set(c.scale);
    brush.rotation.value = c.rotation;
    brush.flipHorizontal.value = c.flipH;
    brush.flipVertical.value = c.flipV;
    brush.offsetX.Set(50);
    brush.offsetY.Set(25);
    brush.Apply(&renderer_);
    ExpectFloats(Get(e, "coord_transf", 4), {c.m11, c.m12, c.m21, c.m22}, 1e-4f);
    ExpectFloats(Get(e, "scale", 2), {2.0f, 1.0f});
    ExpectFloats(Get(e, "offset", 2), {-0.5f, 0.25f});
  }
}

TEST_F(EffectParams, PatternFadesWithItsPresenceModeAndWithoutASizeDrawsNothing) {
  DS_PatternBrush brush;
  ID3DXEffect* e = Use(brush, "pattern.fxt");
  brush.patternWidth = 64;
  brush.patternHeight = 32;
  SetPresence(brush, 0.25f);
  brush.Apply(&renderer_);
  ExpectFloats(Get(e, "mix_color", 4), {1.0f, 1.0f, 1.0f, 0.25f});
  brush.timing.timeMode.value = 0;
  brush.Apply(&renderer_);
  ExpectFloats(Get(e, "mix_color", 4), {1.0f, 1.0f, 1.0f, 1.0f});

  // A frame without a texture binds none in place of the pattern another brush left.
  IDirect3DTexture9* left = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &left, nullptr), D3D_OK);
  e->SetTexture("Pattern", left);
  brush.Apply(&renderer_);
  IDirect3DBaseTexture9* bound = left;
  EXPECT_EQ(e->GetTexture("Pattern", &bound), D3D_OK);
  EXPECT_EQ(bound, nullptr);
  left->Release();

  // No width, height or scale: nothing past the colour is set.
  for (auto [w, h, scale] : {std::tuple{0u, 32u, 100u}, std::tuple{64u, 0u, 100u}, std::tuple{64u, 32u, 0u}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h << " scale " << scale);
    brush.patternWidth = w;
    brush.patternHeight = h;
    brush.patternScale.Set(scale);
    SetFloats(e, "coord_transf", {-7.0f, -7.0f, -7.0f, -7.0f});
    brush.Apply(&renderer_);
    ExpectFloats(Get(e, "coord_transf", 4), {-7.0f, -7.0f, -7.0f, -7.0f});
  }
}

TEST_F(EffectParams, PatternTakesTheFramesOfItsLinkAndALinkNamingNothingHasNoSize) {
  auto store = std::make_unique<DS_DocResManager>();
  SetCurrentDocResManager(store.get());
  // Three frames of 0.5 s stored under a module link written in capitals.
  const std::vector<BYTE> rgba(8 * 4 * 4, 255);
  const std::vector<BYTE> png = fixtures::Png(rgba, 8, 4);
  ImageFrame frame;
  frame.bytes.Allocate(static_cast<UINT>(png.size()));
  std::copy(png.begin(), png.end(), frame.bytes.data());
  frame.duration = 0.5f;
  store->frames[LinkKey(u"ASSETPACK.DLL", 93)] = {frame, frame, frame};
  DS_PatternBrush brush;
  brush.pattern = DS_ImageFileLink(93, u"ASSETPACK.DLL");
  brush.AcquireEffect(nullptr);
  EXPECT_EQ(brush.patternWidth, 8u);
  EXPECT_EQ(brush.patternHeight, 4u);
  EXPECT_EQ(brush.frames.size(), 3u);
  EXPECT_EQ(brush.durations, (std::vector<float>{0.5f, 0.5f, 0.5f}));
  DS_PatternBrush missing;
  missing.pattern = DS_ImageFileLink(0, u"missing.png");
  missing.AcquireEffect(nullptr);
  EXPECT_EQ(missing.patternHeight, 0u);
  EXPECT_TRUE(missing.frames.empty());
  SetCurrentDocResManager(nullptr);
  store.reset();
}

// ---- Background copy ----------------------------------------------------------------------------------------

namespace {

// A renderer that records, for each pre-pass step asked of it, whether the pre-pass was held.
class HoldRecordingRenderer : public RecordingRenderer {
 public:
  void AdvancePrePass(std::int32_t* remaining, bool nextConsumes) override {
    held.push_back(PrePassHeld());
    RecordingRenderer::AdvancePrePass(remaining, nextConsumes);
  }
  std::vector<bool> held;
};

// The live copy a description makes, with `effect` and its target made.
std::unique_ptr<DS_ABObj> LiveCopy(const GUID& id, const GUID& source, std::int32_t mode) {
  DS_BackgroundCopy description;
  description.id = id;
  description.source.value = source;
  description.mode.value = mode;
  std::unique_ptr<DS_ABObj> object(description.CreateRenderObject());
  static_cast<DS_BackgroundCopy*>(static_cast<DS_BrushObj*>(object.get())->fx)->RestoreDeviceObjects();
  return object;
}

}  // namespace

// ---- Waterfall, clouds and water --------------------------------------------------------------------------

namespace {

// A renderer that counts the grid and canvas draws asked of it (and draws nothing).
class CountingRenderer : public RecordingRenderer {
 public:
  void DrawIndexedTexMesh(const MeshDraw&, ID3DXEffect**) override { ++gridDraws; }
  void DrawTexMesh(const MeshDraw&, ID3DXEffect**) override { ++canvasDraws; }
  int gridDraws = 0, canvasDraws = 0;
};

// A texture another object left bound under `name`.
void BindStale(ID3DXEffect* effect, IDirect3DDevice9* device, const char* name, ComRef<IDirect3DTexture9>* holder) {
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, holder->out(), nullptr), D3D_OK);
  effect->SetTexture(name, holder->get());
}

IDirect3DBaseTexture9* Bound(ID3DXEffect* effect, const char* name) {
  IDirect3DBaseTexture9* bound = nullptr;
  EXPECT_EQ(effect->GetTexture(name, &bound), D3D_OK) << name;
  if (bound) bound->Release();
  return bound;
}

}  // namespace

TEST_F(EffectParams, CopyOffsetAndTechniqueOverTheCapturedScene) {
  struct Case {
    int x, y, vertical, horizontal, mode;
    float ox, oy;
  };
  // Over the 800 x 400 image: (80, 40) is a tenth each way; a flag adds 1.
  for (const Case& c : {Case{80, 40, 0, 0, 0, 0.1f, 0.1f}, Case{80, 40, 1, 0, 1, 0.1f, 1.1f},
                        Case{0, 0, 1, 1, 2, 1.0f, 1.0f}, Case{-400, 0, 0, 1, 0, 0.5f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " flags " << c.vertical << c.horizontal);
    DS_BackgroundCopy copy;
    ID3DXEffect* e = Use(copy, "background_copy.fxt");
    copy.rectangle.extra1.value = c.x;
    copy.rectangle.extra2.value = c.y;
    copy.verticalFlag.value = c.vertical;
    copy.horizontalFlag.value = c.horizontal;
    copy.mode.value = c.mode;
    copy.AcquireEffect(nullptr);
    copy.SetEffect(e);
    EXPECT_FALSE(copy.HasTarget());  // no source: no target is made
    copy.Apply(&renderer_);
    ExpectFloats(Get(e, "offset", 2), {c.ox, c.oy});
    EXPECT_EQ(e->GetCurrentTechnique(), e->GetTechniqueByName(c.mode == 0 ? "Main" : "MainFX"));
  }
}

TEST_F(EffectParams, CopyOfASourceWithNoLiveObjectIsEmptyAndWithoutATargetIsSkipped) {
  DS_BackgroundCopy copy;
  copy.source.value = ObjectGuid(41);  // no live object
  copy.rectangle.extra1.value = 80;
  copy.AcquireEffect(nullptr);
  ID3DXEffect* e = Use(copy, "background_copy.fxt");
  copy.RestoreDeviceObjects();
  ASSERT_TRUE(copy.HasTarget());
  // The target (3 x 64 by 3 x 48) is cleared to transparent black and bound.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  copy.Apply(&renderer_);
  IDirect3DBaseTexture9* bound = nullptr;
  ASSERT_EQ(e->GetTexture("Background", &bound), D3D_OK);
  ASSERT_NE(bound, nullptr);
  const CapturedImage image = CaptureTexture(static_cast<IDirect3DTexture9*>(bound));
  bound->Release();
  EXPECT_EQ(image.width, 192u);
  EXPECT_EQ(image.Pixel(96, 72), 0u);
  ExpectFloats(Get(e, "offset", 2), {0.1f, 0.0f});
  EXPECT_EQ(renderer_.StateDepth(), 0u);

  // Released (a loss) and not made again: the copy is skipped, nothing is set.
  copy.OnLostDevice();
  PlayerDeviceValues().backBufferWidth = 0;
  copy.RestoreDeviceObjects();
  EXPECT_FALSE(copy.HasTarget());
  SetFloats(e, "offset", {-7.0f, -7.0f});
  copy.Apply(&renderer_);
  ExpectFloats(Get(e, "offset", 2), {-7.0f, -7.0f});
}

TEST_F(EffectParams, CopiesOfThemselvesOrOfEachOtherAreEmptyAndHoldThePrePassWhileDrawingTheirSource) {
  HoldRecordingRenderer renderer;
  // A full-screen copy of itself: its own step, then the step its second drawing asks, held, which draws nothing.
  const std::unique_ptr<DS_ABObj> self = LiveCopy(ObjectGuid(1), ObjectGuid(1), 1);
  ID3DXEffect* e = Use(*static_cast<DS_BrushObj*>(self.get())->fx, "background_copy.fxt");
  std::int32_t count = 1;
  self->Render(&renderer, &count);
  EXPECT_EQ(renderer.held, (std::vector<bool>{false, true}));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(renderer.PrePassHeld());
  IDirect3DBaseTexture9* bound = nullptr;
  ASSERT_EQ(e->GetTexture("Background", &bound), D3D_OK);
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(CaptureTexture(static_cast<IDirect3DTexture9*>(bound)).Pixel(10, 10), 0u);
  bound->Release();

  // Two copies naming each other: each draws the other once and stops there.
  const std::unique_ptr<DS_ABObj> a = LiveCopy(ObjectGuid(2), ObjectGuid(3), 1);
  const std::unique_ptr<DS_ABObj> b = LiveCopy(ObjectGuid(3), ObjectGuid(2), 1);
  for (DS_ABObj* object : {a.get(), b.get()}) static_cast<DS_BrushObj*>(object)->fx->SetEffect(e);
  renderer.held.clear();
  count = 1;
  a->Render(&renderer, &count);
  EXPECT_EQ(renderer.held, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(renderer.StateDepth(), 0u);
  EXPECT_FALSE(renderer.PrePassHeld());
}

TEST_F(EffectParams, WaterfallLayersAreSpreadOverTheCycleAndFadeInAndOut) {
  DS_WaterfallFX fall;
  fall.layerCount.value = 4;
  fall.amount.Set(250);  // 1.0
  fall.layerOpacity.Set(20);  // 0.8
  fall.AcquireEffect(nullptr);
  ASSERT_EQ(fall.layers.size(), 4u);
  fall.speed.time = 0.25f;  // a quarter cycle; the update at the previous time adds nothing
  fall.speed.previousTime = 1.0f;
  fall.Update(1.0f);
  // Direction 0: the layers slide against (1, 0), a quarter cycle apart; invisible at the ends of the cycle.
  const float f[4] = {0.25f, 0.5f, 0.75f, 0.0f};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(fall.layers[i].shiftX, -f[i], 1e-5f);
    EXPECT_NEAR(fall.layers[i].shiftY, 0.0f, 1e-6f);
    EXPECT_NEAR(fall.layers[i].translucency, (1.0f - std::fabs(2.0f * f[i] - 1.0f)) * 0.8f, 1e-5f);
  }
  // The noise scrolls a tenth of the phase over the scale against the direction.
  EXPECT_NEAR(fall.noiseShift[0], -0.025f, 1e-6f);
}

TEST_F(EffectParams, WaterfallDrawsTheNoisePassAndOneDrawPerLayer) {
  struct Case {
    unsigned layers, noise;
    int switchedOff, draws;
  };
  // A hostile count is capped at 64 draws.
  for (const Case& c : {Case{4, 0, 0, 4}, Case{4, 100, 0, 5}, Case{0, 0, 0, 0}, Case{0, 100, 0, 1}, Case{4, 100, 1, 0},
                        Case{0xFFFFFFFFu, 0, 0, 64}}) {
    SCOPED_TRACE(testing::Message() << c.layers << " layers, noise " << c.noise << " off " << c.switchedOff);
    DS_WaterfallFX fall;
    fall.layerCount.value = c.layers;
    fall.noiseAmplitude.Set(c.noise);
    fall.switchedOff.value = c.switchedOff;
    fall.baseColour.value = 0x0000FF;
    fall.AcquireEffect(nullptr);
    ID3DXEffect* e = Use(fall, "waterfall.fxt");
    ComRef<IDirect3DTexture9> stale, scene;
    BindStale(e, device_, "NoiseMap", &stale);
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, scene.out(), nullptr), D3D_OK);
    CountingRenderer renderer;
    renderer.sourceTexture = scene.get();
    fall.Update(0.0f);
    fall.Apply(&renderer);
    EXPECT_EQ(renderer.gridDraws, c.draws);
    EXPECT_EQ(renderer.canvasDraws, 0);
    // Mask and Background are set even when switched off.
    EXPECT_EQ(Bound(e, "Background"), scene.get());
    // A noise map without a texture binds none.
    EXPECT_EQ(Bound(e, "NoiseMap"), c.noise > 0 && c.switchedOff == 0 ? nullptr : stale.get());
    if (c.draws > static_cast<int>(c.noise > 0)) {
      ExpectFloats(Get(e, "base_color", 3), {1.0f, 0.0f, 0.0f});
      ExpectFloats(Get(e, "treshold", 1), {1.0f});
    }
    if (c.noise > 0 && c.switchedOff == 0) {
      ExpectFloats(Get(e, "noise_amplitude", 1), {0.01f});
      ExpectFloats(Get(e, "bump_scale", 2), {2.0f, 1.0f});
    }
    renderer.sourceTexture = nullptr;
  }
}

TEST_F(EffectParams, CloudParametersPlaneAndFlip) {
  DS_CloudFX clouds;
  clouds.quad.SetCentredRect(D3DXVECTOR3(200.0f, 100.0f, 0.0f), 100.0f, 50.0f);  // 150..250 x 75..125
  clouds.AcquireEffect(nullptr);
  ID3DXEffect* e = Use(clouds, "clouds.fxt");
  ComRef<IDirect3DTexture9> stale;
  BindStale(e, device_, "Background", &stale);
  // All block values 0: no motion, the threshold 1, no density.
  clouds.speed.Set(0);
  clouds.Update(0.0f);
  clouds.Update(0.1f);
  clouds.Apply(&renderer_);
  ExpectFloats(Get(e, "Threshold", 1), {1.0f});
  ExpectFloats(Get(e, "Density", 1), {0.0f});
  ExpectFloats(Get(e, "Velocity", 2), {0.0f, 0.0f});
  ExpectFloats(Get(e, "Scale", 2), {5.0f, 2.5f});  // aspect 2 over the scale 0.4
  ExpectFloats(Get(e, "PX_Transform", 1), {0.0f});
  ExpectFloats(Get(e, "PY_TransformH", 1), {1.0f});
  ExpectFloats(Get(e, "tex_shift", 4), {1.0f, 1.0f, 0.0f, 0.0f});
  EXPECT_EQ(Bound(e, "Background"), nullptr);  // no cloud image: none bound
  // The quad's rectangle in canvas units (the default canvas).
  const DocCanvas& canvas = GetDocCanvas();
  const float w = static_cast<float>(canvas.width ? canvas.width : 1), h = static_cast<float>(canvas.height ? canvas.height : 1);
  ExpectFloats(Get(e, "mask_tex_shift", 4), {100.0f / w, 150.0f / w, 50.0f / h, 75.0f / h});
  // Speed 1000: the phase grows a unit a second, the clouds move along the direction (90: up the slide).
  clouds.speed.Set(1000);
  clouds.direction.Set(90u);
  clouds.Update(0.2f);
  clouds.threshold.Set(50);
  clouds.density.Set(25);
  clouds.colour1.value = 0x0000FF;
  clouds.colour2.value = 0xFF8000;
  clouds.plane.p0.Set(50);  // depth 2
  clouds.plane.p1.Set(4);   // height 1
  clouds.plane.p2.Set(30);  // offset 0.3
  clouds.plane.mode.value = 1;
  clouds.Apply(&renderer_);
  ExpectFloats(Get(e, "Velocity", 2), {0.0f, 0.1f});
  ExpectFloats(Get(e, "Threshold", 1), {2.0f});
  ExpectFloats(Get(e, "Density", 1), {0.5f});
  ExpectFloats(Get(e, "ColorK1", 3), {1.0f, 0.0f, 0.0f});
  ExpectFloats(Get(e, "ColorK2", 3), {0.0f, 128.0f / 255.0f, 1.0f});
  ExpectFloats(Get(e, "PX_Transform", 1), {0.5f});
  ExpectFloats(Get(e, "PY_TransformH", 1), {1.5f});
  ExpectFloats(Get(e, "PY_TransformZ", 1), {1.0f});
  ExpectFloats(Get(e, "tex_shift", 4), {1.0f, -1.0f, -0.3f, 1.0f});
  // Mode 0 draws its grid, the full-screen modes the canvas quad.
  CountingRenderer renderer;
  clouds.Apply(&renderer);
  clouds.mode.value = 1;
  clouds.Apply(&renderer);
  EXPECT_EQ(renderer.gridDraws, 1);
  EXPECT_EQ(renderer.canvasDraws, 1);
}

TEST_F(EffectParams, WaterDefaultsDirectionsAndBumpTransform) {
  DS_WaterFX water;
  water.AcquireEffect(nullptr);
  ID3DXEffect* e = Use(water, "water.fxt");
  ComRef<IDirect3DTexture9> stale;
  BindStale(e, device_, "BumpMap", &stale);
  water.Update(0.0f);
  water.Apply(&renderer_);
  ExpectFloats(Get(e, "P1", 3), {-0.998f, -1.0f, -0.998f});
  ExpectFloats(Get(e, "P2", 3), {1.0f, 1.03267f, 1.0f}, 1e-4f);
  ExpectFloats(Get(e, "Vhalf", 3), {0.447214f, 0.894427f, 0.0f});
  ExpectFloats(Get(e, "Color", 3), {1.0f, 1.0f, 1.0f});
  ExpectFloats(Get(e, "Direction1", 2), {-34.8202f, -29.2176f}, 1e-3f);
  ExpectFloats(Get(e, "Direction2", 2), {-0.00191511f, -0.00160697f}, 1e-7f);
  ExpectFloats(Get(e, "BampTrans", 4), {0.02f, 0.0f, 0.0f, 0.02f});
  ExpectFloats(Get(e, "Time", 1), {0.0f});
  ExpectFloats(Get(e, "Scale", 2), {2.0f / 0.6f, 1.0f / 0.6f});
  EXPECT_EQ(Bound(e, "BumpMap"), nullptr);  // no bump image: none bound
  // The transform turns by 4.5 radians a unit of phase; "Time" is twice the phase.
  water.speed.time = 0.5f;
  water.speed.previousTime = 1.0f;
  water.Update(1.0f);
  water.Apply(&renderer_);
  const float a = 0.5f * 4.5f;
  ExpectFloats(Get(e, "BampTrans", 4), {0.02f * std::cos(a), -0.02f * std::sin(a), 0.02f * std::sin(a), 0.02f * std::cos(a)});
  ExpectFloats(Get(e, "Time", 1), {1.0f});
  for (auto [degrees, x, y] : {std::tuple{0u, 1.0f, 0.0f}, std::tuple{90u, 0.0f, 1.0f}}) {
    SCOPED_TRACE(degrees);
    water.direction.Set(degrees);
    EXPECT_NEAR(water.directionVector.x, x, 1e-6f);
    EXPECT_NEAR(water.directionVector.y, y, 1e-6f);
  }
  // Profiles 10000 (k = 1) and 0 (k = 0) send the non-finite "P2" the formula gives.
  for (unsigned profile : {10000u, 0u}) {
    SCOPED_TRACE(profile);
    water.profile.Set(profile);
    water.Apply(&renderer_);
    EXPECT_FALSE(std::isfinite(Get(e, "P2", 3)[1]));
  }
}

TEST_F(EffectParams, WaterCopiesAcquireTheirOwnBumpTexture) {
  DS_WaterFX water;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, water.bumpTexture.out(), nullptr),
            D3D_OK);
  water.direction.value = 90u;  // stored without notice, as a read does
  EXPECT_NEAR(water.directionVector.x, std::cos(40.0f * kPi / 180.0f), 1e-6f);
  std::unique_ptr<DS_FX_Constructor> copy(water.Clone());
  auto* drawn = dynamic_cast<DS_WaterFX*>(copy.get());
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->bumpTexture.get(), nullptr);
  EXPECT_NEAR(drawn->directionVector.y, 1.0f, 1e-6f);
}

// ---- Perspective effects ----------------------------------------------------------------------------------

TEST_F(EffectParams, TurnSwingsBetweenItsLimitsAlongASine) {
  struct Case {
    int shape;
    float phase, presence, turn;
  };
  // Shape 3 (every turn's): 0.2 sin(phase) x presence; shape 0 the constant -a, shape 1 the constant b.
  for (const Case& c : {Case{3, kPi / 2, 1.0f, 0.2f}, Case{3, -kPi / 2, 1.0f, -0.2f}, Case{3, 0.0f, 1.0f, 0.0f},
                        Case{3, kPi / 6, 1.0f, 0.1f}, Case{3, kPi / 2, 0.5f, 0.1f}, Case{0, kPi / 2, 1.0f, -0.2f},
                        Case{1, -kPi / 2, 1.0f, 0.2f}}) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape << " phase " << c.phase << " presence " << c.presence);
    DS_TurnFX turn;
    ID3DXEffect* e = Use(turn, "turn.fxt");
    turn.shape.value = c.shape;
    turn.speed.time = c.phase;
    SetPresence(turn, c.presence);
    turn.Apply(&renderer_);
    ExpectFloats(Get(e, "PerspectivePrm", 2), {c.turn, 1.0f});
    EXPECT_EQ(e->GetCurrentTechnique(), e->GetTechniqueByName("Main"));
  }
  // The rotation about the centre: the centre maps to the origin of the line's frame.
  DS_TurnFX turn;
  ID3DXEffect* e = Use(turn, "turn.fxt");
  turn.centre.value = D3DXVECTOR3(200.0f, 100.0f, 0.0f);  // (0.25, 0.25) of 800 x 400
  turn.distance.Set(50);
  turn.mode.value = 1;
  turn.Apply(&renderer_);
  ExpectFloats({Get(e, "PerspectivePrm", 2)[1]}, {2.0f});
  EXPECT_EQ(e->GetCurrentTechnique(), e->GetTechniqueByName("MainFX"));
  ExpectCentreAtOrigin(e);
}

TEST_F(EffectParams, CausticParameters) {
  DS_CausticFX caustic;
  ID3DXEffect* e = Use(caustic, "caustics.fxt");
  caustic.tint.value = 0x0000FF;
  caustic.speed.time = 3.0f;
  SetPresence(caustic, 0.5f);
  caustic.Apply(&renderer_);
  ExpectFloats(Get(e, "cauScale", 2), {2.0f, 2.0f});
  ExpectFloats(Get(e, "fTime", 1), {3.0f});
  ExpectFloats(Get(e, "fBrightness", 1), {12.5f});
  ExpectFloats(Get(e, "fPower", 1), {7.0f});
  ExpectFloats(Get(e, "BlendColor", 4), {1.0f, 0.0f, 0.0f, 1.0f});
  // A tilt of 0 sends the infinite third and fourth components the stored projects expect.
  const std::vector<float> perspective = Get(e, "Perspective", 4);
  EXPECT_FLOAT_EQ(perspective[0], 1.0f);
  EXPECT_FLOAT_EQ(perspective[1], 0.0f);
  EXPECT_TRUE(std::isinf(perspective[2]));
}

TEST_F(EffectParams, HeatShimmerScaleDriftAndNoBumpImageBindsNothing) {
  struct Case {
    unsigned bumpScale;
    float s;
  };
  // The 800 x 400 image: the second component is half the first.
  for (const Case& c : {Case{0, 1.0f}, Case{100, 0.1f}}) {
    SCOPED_TRACE(c.bumpScale);
    DS_HeatDistortion heat;
    ID3DXEffect* e = Use(heat, "heat_distortion.fxt");
    heat.bumpScale.Set(c.bumpScale);
    heat.strength.Set(100);
    heat.Apply(&renderer_);
    ExpectFloats(Get(e, "bump_scale", 2), {c.s, c.s * 0.5f});
    ExpectFloats(Get(e, "stenght", 1), {0.01f});
  }
  // The drift clock: its first step adds nothing, then drift speed x the step (capped at 0.2 s).
  DS_HeatDistortion heat;
  ID3DXEffect* e = Use(heat, "heat_distortion.fxt");
  heat.driftSpeed.Set(500);  // 0.5
  heat.Update(4.0f);
  heat.Apply(&renderer_);
  ExpectFloats(Get(e, "Offset", 2), {0.0f, 0.0f});
  heat.Update(4.1f);
  heat.Update(9.0f);
  heat.Apply(&renderer_);
  ExpectFloats(Get(e, "Offset", 2), {0.15f, -0.15f});
  // The copy drawn keeps the drift clock.
  const std::unique_ptr<DS_FX_Constructor> copy(heat.Clone());
  EXPECT_FLOAT_EQ(static_cast<DS_HeatDistortion&>(*copy).driftSpeed.time, 0.15f);
  // Without a bump image no texture is bound, not the one the effect had.
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  e->SetTexture("Bumpmap", texture);
  heat.Apply(&renderer_);
  IDirect3DBaseTexture9* bound = texture;
  ASSERT_EQ(e->GetTexture("Bumpmap", &bound), D3D_OK);
  EXPECT_EQ(bound, nullptr);
  // A held bump texture is shared by the copy, a reference each.
  heat.bumpTexture = texture;
  texture->AddRef();
  {
    const std::unique_ptr<DS_FX_Constructor> held(heat.Clone());
    EXPECT_EQ(static_cast<DS_HeatDistortion&>(*held).bumpTexture, texture);
    EXPECT_EQ(texture->AddRef(), 4u);
    texture->Release();
  }
  EXPECT_EQ(texture->AddRef(), 3u);
  texture->Release();
  heat.bumpTexture = nullptr;
  texture->Release();
  texture->Release();
}
