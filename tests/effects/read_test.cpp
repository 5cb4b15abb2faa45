// Stored image effects read through the registry: every class's block as the writer writes it, the older
// layouts each class converts, and stored values that cannot be used.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>

#include "tests/effects/effect_blocks.h"
#include "tests/support/cut_blocks.h"
#include "tests/support/project_description.h"

namespace {

using effects_test::ReadEffect;

// Counts the notifications of a parameter.
struct CountingControl : MediaControl {
  void OnParamChanged(MediaControl*) override { ++count; }
  int count = 0;
};

ImageEffectSpec Spec(ImageEffectKind kind) {
  ImageEffectSpec s;
  s.kind = kind;
  s.left = 10.0f;
  s.top = 20.0f;
  s.right = 110.0f;
  s.bottom = 70.0f;
  return s;
}

}  // namespace

TEST(EffectRead, EveryClassReadsItsWholeBlockWithTheBaseFields) {
  for (ImageEffectKind kind : {ImageEffectKind::kFire, ImageEffectKind::kErase, ImageEffectKind::kMove,
                               ImageEffectKind::kWaves, ImageEffectKind::kColourShift, ImageEffectKind::kDayToNight,
                               ImageEffectKind::kSaturationWave, ImageEffectKind::kSaturation, ImageEffectKind::kLight,
                               ImageEffectKind::kLightII, ImageEffectKind::kLightWave, ImageEffectKind::kBlur,
                               ImageEffectKind::kBump, ImageEffectKind::kWaterfall, ImageEffectKind::kCloud,
                               ImageEffectKind::kWater}) {
    SCOPED_TRACE(static_cast<int>(kind));
    ImageEffectSpec s = Spec(kind);
    s.mode = 1;
    s.scale = 25;
    s.angle = 10;
    s.mask = GUID{0x12345678u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    const auto fx = ReadEffect<DS_FX_Constructor>(s);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->mode.value, 1);
    EXPECT_FLOAT_EQ(fx->scale.scaled, kind == ImageEffectKind::kCloud ? 0.2f : 0.5f);  // the clouds' own factor
    EXPECT_NEAR(fx->angle.scaled, 0.6283186f, 1e-6f);
    EXPECT_EQ(fx->maskGuid.Data1, 0x12345678u);
    EXPECT_EQ(fx->effectLink.name, u"assetpack.dll");
    EXPECT_EQ(fx->effectLink.id, DefaultImageEffectId(kind));
    EXPECT_FLOAT_EQ(fx->quad.corners[3].value.x, 110.0f);
    EXPECT_FLOAT_EQ(fx->quad.corners[3].value.y, 70.0f);
    EXPECT_EQ(fx->GetKind(), 4);
    ScreenRectList rects;
    EXPECT_FALSE(fx->AppendScreenRects(rects));
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects.front().left, 10);
    EXPECT_EQ(rects.front().right, 100);  // the width
    EXPECT_EQ(rects.front().bottom, 50);  // the height
  }
}

TEST(EffectRead, OlderBaseBlocksKeepDefaultsAndForceTheAngleToZero) {
  struct Case {
    std::int32_t version;
    unsigned angleBefore;
    float scale;
    float cornerX;
    int notifications;
  };
  // Below version 4 the angle is set to 0, notifying only when it changes; below 3 the quad is not read,
  // below 2 the scale.
  for (const Case& c : {Case{4, 30, 0.5f, 110.0f, 1}, Case{3, 30, 0.5f, 110.0f, 1}, Case{3, 0, 0.5f, 110.0f, 0},
                        Case{2, 30, 0.5f, 0.0f, 1}, Case{1, 30, 1.0f, 0.0f, 1}}) {
    SCOPED_TRACE(c.version);
    ImageEffectSpec s = Spec(ImageEffectKind::kErase);
    s.baseVersion = c.version;
    s.scale = 25;
    s.angle = 40;
    DS_EraseLayerFX fx;
    fx.angle.Set(c.angleBefore);
    CountingControl counter;
    fx.angle.AddControl(&counter);
    ArchiveWriter w;
    WriteImageEffect(w, s);
    MemoryArchive in(w);
    in.ar().ReadBaseHeader();
    fx.Read(in.ar(), 1);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(fx.angle.value, c.version >= 4 ? 40u : 0u);
    EXPECT_EQ(counter.count, c.notifications);
    EXPECT_FLOAT_EQ(fx.scale.scaled, c.scale);
    EXPECT_FLOAT_EQ(fx.quad.corners[3].value.x, c.cornerX);
    fx.angle.RemoveControl(&counter);
  }
}

TEST(EffectRead, FireBlocksOfEveryVersion) {
  ImageEffectSpec s = Spec(ImageEffectKind::kFire);
  s.firstColour = 0x112233;
  s.secondColour = 0x445566;
  s.density = 50;
  s.patternId = 40;
  {
    SCOPED_TRACE("version 1: no fire fields, the base block at once");
    s.fireVersion = 1;
    const auto fire = ReadEffect<DS_FireFX>(s);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->firstColour.value, 0x00FFFFu);
    EXPECT_EQ(fire->secondColour.value, 0x0000FFu);
    EXPECT_EQ(fire->patternLink.id, 93);
    EXPECT_FLOAT_EQ(fire->density.scaled, 0.0f);
    EXPECT_FLOAT_EQ(fire->quad.corners[3].value.x, 110.0f);  // from the base
  }
  for (std::int32_t version : {2, 3}) {
    SCOPED_TRACE(version);
    s.fireVersion = version;
    // Version 2 carries the quad in the fire's own part; the base block's quad then replaces it.
    s.baseVersion = version == 2 ? 2 : 4;
    const auto fire = ReadEffect<DS_FireFX>(s);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->firstColour.value, 0x112233u);
    EXPECT_EQ(fire->secondColour.value, 0x445566u);
    EXPECT_EQ(fire->patternLink.id, 40);
    EXPECT_EQ(fire->noiseLink.id, 8);
    EXPECT_FLOAT_EQ(fire->density.scaled, -0.5f);
    EXPECT_FLOAT_EQ(fire->quad.corners[3].value.x, 110.0f);
    EXPECT_FLOAT_EQ(fire->speed.scaled, 1.0f);
  }
}

TEST(EffectRead, MoveBlocksOfOlderVersionsAreConverted) {
  struct Case {
    std::int32_t version, storedKind, kind;
    float backward;
  };
  // Version 1 takes the backward amount from the forward one; versions 1 and 2 move the kind up by 3.
  for (const Case& c : {Case{1, 0, 3, 0.01f}, Case{2, 1, 4, 0.004f}, Case{3, 0, 0, 0.004f}}) {
    SCOPED_TRACE(c.version);
    ImageEffectSpec s = Spec(ImageEffectKind::kMove);
    s.moveVersion = c.version;
    s.motion = c.storedKind;
    s.amount = 50;
    s.backward = 20;
    const auto move = ReadEffect<DS_MoveFX>(s);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->motionKind.value, c.kind);
    EXPECT_NEAR(move->backward.scaled, c.backward, 1e-7f);
    EXPECT_NEAR(move->amount.scaled, 0.01f, 1e-7f);
  }
}

TEST(EffectRead, WavesReadKeepsStaleVectorsWhileTheDrawnCopyRecomputesThem) {
  ImageEffectSpec s = Spec(ImageEffectKind::kWaves);
  s.direction = 45;
  const auto waves = ReadEffect<DS_WavesFX>(s);
  ASSERT_NE(waves, nullptr);
  EXPECT_EQ(waves->direction.value, 45u);
  EXPECT_FLOAT_EQ(waves->travel.x, 1.0f);
  EXPECT_NEAR(waves->travel.y, 0.0f, 1e-6f);
  const std::unique_ptr<DS_FX_Constructor> copy(waves->Clone());
  const auto* drawn = static_cast<DS_WavesFX*>(copy.get());
  EXPECT_NEAR(drawn->travel.x, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(drawn->travel.y, -std::sqrt(0.5f), 1e-6f);
}

TEST(EffectRead, NonFiniteStoredFloatsKeepTheDefaults) {
  ImageEffectSpec s = Spec(ImageEffectKind::kDayToNight);
  s.softLight[0] = std::numeric_limits<float>::quiet_NaN();
  s.softLight[1] = 0.25f;
  s.softLight[3] = std::numeric_limits<float>::infinity();
  const auto night = ReadEffect<DS_DayToNight>(s);
  ASSERT_NE(night, nullptr);
  EXPECT_FLOAT_EQ(night->softLight.r, 0.0f);
  EXPECT_FLOAT_EQ(night->softLight.g, 0.25f);
  EXPECT_FLOAT_EQ(night->softLight.a, 1.0f);
}

namespace {

// The line and perspective bases under a concrete class of the tests.
class LineEffect : public DS_PerspectiveBased {
 public:
  void Apply(DS_2D_Light*) override {}
  DS_FX_Constructor* Clone() const override { return new LineEffect(*this); }
};

}  // namespace

TEST(EffectRead, LineAndPerspectiveBlocksCarryTheCentreWithoutACentralHeader) {
  ImageEffectSpec base = Spec(ImageEffectKind::kErase);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  {
    SCOPED_TRACE("line");
    ArchiveWriter w;
    w.Class(u"DS_LineBased", 1).U32(30).Float(100.0f).Float(nan).Float(0.0f);
    WriteImageEffectBase(w, base);
    LineEffect fx;
    MemoryArchive in(w);
    fx.ReadLineBlock(in.ar());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(fx.lineDirection.value, 30u);
    EXPECT_NEAR(fx.lineDirection.direction.x, std::cos(30.0f * 3.14159265f / 180.0f), 1e-6f);
    EXPECT_FLOAT_EQ(fx.centre.value.x, 100.0f);
    EXPECT_FLOAT_EQ(fx.centre.value.y, 0.0f);  // not finite: the default
  }
  {
    SCOPED_TRACE("perspective");
    ArchiveWriter w;
    w.Class(u"DS_PerspectiveBased", 1).U32(20).U32(150).U32(60).Float(1.0f).Float(2.0f).Float(3.0f);
    WriteImageEffectBase(w, base);
    LineEffect fx;
    EXPECT_EQ(fx.lineDirection.value, 90u);
    fx.depthRatio.Set(50);
    MemoryArchive in(w);
    fx.ReadPerspectiveBlock(in.ar());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(fx.tilt.value, 20u);
    EXPECT_FLOAT_EQ(fx.distance.scaled, 1.5f);
    EXPECT_EQ(fx.lineDirection.value, 60u);
    EXPECT_FLOAT_EQ(fx.centre.value.z, 3.0f);
    const std::unique_ptr<LineEffect> fresh(new LineEffect);
    EXPECT_FLOAT_EQ(fresh->depthRatio.scaled, 0.8f);
  }
}

TEST(EffectRead, AnUnreadCentreStartsAtZero) {
  // A centre effect whose block ends inside its centre: the coordinates read keep their values, the rest 0.
  ImageEffectSpec s = Spec(ImageEffectKind::kRotation);
  s.centre[0] = 100.5f, s.centre[1] = 200.5f, s.centre[2] = 300.5f;
  ArchiveWriter full;
  WriteImageEffect(full, s);
  const std::size_t x = test_support::EndOfValue(full.Bytes(), 100.5f) - 4;
  RegisterImageEffectReaders();
  for (std::size_t read = 0; read <= 3; ++read) {
    SCOPED_TRACE(read);
    const auto end = full.Bytes().begin() + static_cast<long>(x + 4 * read);
    MemoryArchive in(std::vector<std::uint8_t>(full.Bytes().begin(), end));
    const std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
    const auto* rotation = dynamic_cast<const DS_RotationFX*>(object.get());
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(in.Remaining(), 0u);
    const D3DXVECTOR3 expected(read > 0 ? 100.5f : 0.0f, read > 1 ? 200.5f : 0.0f, read > 2 ? 300.5f : 0.0f);
    EXPECT_EQ(rotation->centre.value, expected);
  }
}

namespace {

template <class T>
using CutFields = std::vector<test_support::CutField<T>>;

// The block of a T with a distinctive value in every field checked, cut after every length: the fields `own`
// finds in the bytes, those of the perspective level when T has one and those of the effect base keep what
// was read before the cut and their defaults after it.
template <class T>
void ExpectCutsKeepWhatWasRead(ImageEffectSpec s,
                               const std::function<CutFields<T>(const std::vector<std::uint8_t>&)>& own) {
  using test_support::EndOfText;
  using test_support::EndOfValue;
  s.speed = 1111, s.scale = 2222, s.angle = 3333;
  s.mask = GUID{0x12345678u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  s.left = 10.5f, s.top = 20.5f, s.bottom = 70.5f;
  s.tilt = 5551, s.distance = 5552, s.lineDirection = 5553;
  s.centre[0] = 100.5f, s.centre[2] = 300.5f;
  ArchiveWriter w;
  WriteImageEffect(w, s);
  const std::vector<std::uint8_t>& bytes = w.Bytes();
  using F = const T&;
  CutFields<T> fields = own(bytes);
  if constexpr (std::is_base_of_v<DS_PerspectiveBased, T>) {
    const CutFields<T> perspective = {
        {"tilt", EndOfValue(bytes, 5551u), [](F f) { return f.tilt.value; }, 5551},
        {"distance", EndOfValue(bytes, 5552u), [](F f) { return f.distance.value; }, 5552},
        {"line direction", EndOfValue(bytes, 5553u), [](F f) { return f.lineDirection.value; }, 5553},
        {"centre x", EndOfValue(bytes, 100.5f), [](F f) { return f.centre.value.x; }, 100.5},
        {"centre z", EndOfValue(bytes, 300.5f), [](F f) { return f.centre.value.z; }, 300.5}};
    fields.insert(fields.end(), perspective.begin(), perspective.end());
  }
  const CutFields<T> base = {
      {"speed", EndOfValue(bytes, 1111u), [](F f) { return f.speed.value; }, 1111},
      // Before it is read the mask has a key of its own, not the stored one.
      {"mask", EndOfText(bytes, u"05060708090A}"), [](F f) { return f.maskGuid.Data1 == 0x12345678u ? 1 : 0; }, 1},
      {"effect id", EndOfValue(bytes, DefaultImageEffectId(s.kind)), [](F f) { return double(f.effectLink.id); },
       double(DefaultImageEffectId(s.kind))},
      {"scale", EndOfValue(bytes, 2222u), [](F f) { return f.scale.value; }, 2222},
      {"quad top", EndOfValue(bytes, 10.5f, 20.5f), [](F f) { return f.quad.corners[0].value.y; }, 20.5},
      {"quad bottom", EndOfValue(bytes, 110.0f, 70.5f), [](F f) { return f.quad.corners[3].value.y; }, 70.5},
      {"angle", EndOfValue(bytes, 3333u), [](F f) { return f.angle.value; }, 3333},
      {"name", EndOfText(bytes, u"image effect"), [](F f) { return double(f.name.size()); }, 12},
  };
  fields.insert(fields.end(), base.begin(), base.end());
  RegisterImageEffectReaders();
  test_support::ExpectCutsKeepWhatWasRead(bytes, fields);
}

}  // namespace

TEST(EffectRead, ABlockCutShortLeavesTheRestAtDefaults) {
  using test_support::EndOfValue;
  {
    SCOPED_TRACE("colour shift");
    ImageEffectSpec s = Spec(ImageEffectKind::kColourShift);
    s.shape = 6661, s.hueSwing = 6662, s.hueShift = 6663, s.saturation = 6664, s.value = 6665;
    ExpectCutsKeepWhatWasRead<DS_ColorShiftFX>(s, [](const std::vector<std::uint8_t>& bytes) {
      using F = const DS_ColorShiftFX&;
      return CutFields<DS_ColorShiftFX>{
          {"shape", EndOfValue(bytes, 6661), [](F f) { return f.shape.value; }, 6661},
          {"hue swing", EndOfValue(bytes, 6662u), [](F f) { return f.hueSwing.value; }, 6662},
          {"hue shift", EndOfValue(bytes, 6663u), [](F f) { return f.hueShift.value; }, 6663},
          {"saturation", EndOfValue(bytes, 6664u), [](F f) { return f.saturationShift.value; }, 6664},
          {"value", EndOfValue(bytes, 6665u), [](F f) { return f.valueShift.value; }, 6665}};
    });
  }
  {
    SCOPED_TRACE("turn");
    ExpectCutsKeepWhatWasRead<DS_TurnFX>(Spec(ImageEffectKind::kTurn),
                                         [](const std::vector<std::uint8_t>&) { return CutFields<DS_TurnFX>{}; });
  }
  {
    SCOPED_TRACE("caustic");
    ImageEffectSpec s = Spec(ImageEffectKind::kCaustic);
    s.causticBrightness = 7771, s.causticScaleX = 7772, s.causticScaleY = 7773, s.blendColour = 0x654321;
    s.blendMode = 7774, s.captureMode = 7775, s.causticPower = 7776;
    ExpectCutsKeepWhatWasRead<DS_CausticFX>(s, [](const std::vector<std::uint8_t>& bytes) {
      using F = const DS_CausticFX&;
      return CutFields<DS_CausticFX>{
          {"brightness", EndOfValue(bytes, 7771u), [](F f) { return f.brightness.value; }, 7771},
          {"scale x", EndOfValue(bytes, 7772u), [](F f) { return f.scaleX.value; }, 7772},
          {"scale y", EndOfValue(bytes, 7773u), [](F f) { return f.scaleY.value; }, 7773},
          {"tint", EndOfValue(bytes, 0x654321), [](F f) { return f.tint.value; }, 0x654321},
          {"blend mode", EndOfValue(bytes, 7774), [](F f) { return f.blendMode.value; }, 7774},
          {"capture", EndOfValue(bytes, 7775), [](F f) { return f.capture.value; }, 7775},
          {"power", EndOfValue(bytes, 7776u), [](F f) { return f.power.value; }, 7776}};
    });
  }
  {
    SCOPED_TRACE("heat");
    ImageEffectSpec s = Spec(ImageEffectKind::kHeat);
    s.driftSpeed = 4441, s.heatStrength = 4442, s.heatBumpScale = 4443;
    ExpectCutsKeepWhatWasRead<DS_HeatDistortion>(s, [](const std::vector<std::uint8_t>& bytes) {
      using F = const DS_HeatDistortion&;
      return CutFields<DS_HeatDistortion>{
          {"drift speed", EndOfValue(bytes, 4441u), [](F f) { return f.driftSpeed.value; }, 4441},
          {"strength", EndOfValue(bytes, 4442u), [](F f) { return f.strength.value; }, 4442},
          {"bump scale", EndOfValue(bytes, 4443u), [](F f) { return f.bumpScale.value; }, 4443}};
    });
  }
}

TEST(EffectRead, UnderwaterBlockAsTheBackgroundCarriesIt) {
  ImageEffectSpec base = Spec(ImageEffectKind::kErase);
  base.speed = 25;
  ArchiveWriter w;
  WriteUnderwaterEffect(w, 80, 0, base);
  MemoryArchive in(w);
  DS_UnderwaterFX water;
  in.ar().ReadBaseHeader();
  water.Read(in.ar(), 1);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_FLOAT_EQ(water.amplitude.scaled, 0.01f);
  EXPECT_FLOAT_EQ(water.wavelength.scaled, 0.001f);
  EXPECT_EQ(water.effectLink.id, 88);
  EXPECT_FLOAT_EQ(water.speed.scaled, 25.0f);
}

TEST(EffectRead, FireAssignmentCopiesEverySettingAndSelfAssignmentChangesNothing) {
  ImageEffectSpec s = Spec(ImageEffectKind::kFire);
  s.firstColour = 0x010203;
  s.brightness = 40;
  s.repeat = 25;
  s.patternName = u"flames.png";
  const auto read = ReadEffect<DS_FireFX>(s);
  ASSERT_NE(read, nullptr);
  DS_FireFX held;
  held = *read;
  EXPECT_EQ(held.firstColour.value, 0x010203u);
  EXPECT_FLOAT_EQ(held.brightness.scaled, 0.8f);
  EXPECT_FLOAT_EQ(held.patternRepeat.scaled, 0.25f);
  EXPECT_EQ(held.patternLink.name, u"flames.png");
  EXPECT_FLOAT_EQ(held.quad.corners[3].value.x, 110.0f);
  const DS_FireFX& same = held;
  held = same;
  EXPECT_FLOAT_EQ(held.brightness.scaled, 0.8f);
  held.brightness.Set(10);  // the copy's own listener keeps its derived value
  EXPECT_FLOAT_EQ(held.brightness.scaled, 0.2f);
}

TEST(EffectRead, SaturationBlocksKeepTheirFieldsAndThePulseStaysAPulseWhenCopied) {
  ImageEffectSpec s = Spec(ImageEffectKind::kSaturationWave);
  s.shape = 1;
  s.extraPercent = 30;
  s.saturation = 150;
  s.direction = 90;
  s.waveWidth = 40;
  const auto wave = ReadEffect<DS_SaturationWaveFX>(s);
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->shape.value, 1);
  EXPECT_FLOAT_EQ(wave->extraPercent.scaled, 0.3f);
  EXPECT_FLOAT_EQ(wave->saturation.scaled, 1.5f);
  EXPECT_NEAR(wave->direction.direction.y, 1.0f, 1e-6f);  // recomputed on reading
  EXPECT_EQ(wave->waveWidth.value, 40u);
  EXPECT_FLOAT_EQ(wave->speed.scaled, 0.5f);
  EXPECT_EQ(dynamic_cast<DS_SaturationFX*>(wave.get()), nullptr);

  s.kind = ImageEffectKind::kSaturation;
  s.waveWidth = 0;
  s.speed = 20;
  const auto pulse = ReadEffect<DS_SaturationFX>(s);
  ASSERT_NE(pulse, nullptr);
  EXPECT_EQ(pulse->waveWidth.value, 0u);
  EXPECT_FLOAT_EQ(pulse->speed.scaled, 2.0f);  // the pulse's own factor of 0.1
  const std::unique_ptr<DS_FX_Constructor> copy(pulse->Clone());
  EXPECT_NE(dynamic_cast<DS_SaturationFX*>(copy.get()), nullptr);
  EXPECT_EQ(DS_SaturationFX().waveWidth.value, 0u);
  EXPECT_TRUE(DS_SaturationFX().effectLink.name.empty());
}

TEST(EffectRead, LightBlocksOfEveryVersionAndTheOldestBecomeTheSumOfTheLegacyEffect) {
  struct Case {
    std::int32_t version, blend, capture;
    std::int64_t effectId;
    int wantBlend, wantCapture;
  };
  // Below version 2 the effect is "assetpack.dll" 190 and blend 3 is read as 4; below 3 no capture mode.
  for (const Case& c : {Case{3, 3, 1, 500, 3, 1}, Case{2, 3, 1, 500, 3, 0}, Case{1, 3, 1, 500, 4, 0},
                        Case{1, 2, 1, 500, 2, 0}}) {
    for (ImageEffectKind kind : {ImageEffectKind::kLightII, ImageEffectKind::kLightWave}) {
      SCOPED_TRACE(testing::Message() << "version " << c.version << " kind " << static_cast<int>(kind));
      ImageEffectSpec s = Spec(kind);
      s.lightVersion = c.version;
      s.blendMode = c.blend;
      s.captureMode = c.capture;
      s.effectModule = u"own.dll";
      s.effectId = c.effectId;
      s.blendColour = 0x0000FF;
      s.intensity = 70;
      s.pulse = 2;
      const auto light = ReadEffect<DS_LightFX_II>(s);
      ASSERT_NE(light, nullptr);
      EXPECT_EQ(light->blendMode.value, c.wantBlend);
      EXPECT_EQ(light->captureMode.value, c.wantCapture);
      EXPECT_EQ(light->effectLink.id, c.version < 2 ? 190 : c.effectId);
      EXPECT_EQ(light->effectLink.name, c.version < 2 ? u"assetpack.dll" : u"own.dll");
      EXPECT_EQ(light->blendColor.value, 0x0000FFu);
      EXPECT_FLOAT_EQ(light->intensity.scaled, 0.7f);
      EXPECT_EQ(light->pulse.value, 2);
    }
  }
  ImageEffectSpec s = Spec(ImageEffectKind::kLightWave);
  s.start[0] = 5.0f;
  s.end[1] = 60.0f;
  s.waveWidth = 30;
  s.bounce = 1;
  for (std::int32_t version : {2, 1}) {
    s.waveVersion = version;
    const auto wave = ReadEffect<DS_LightWaveFX>(s);
    ASSERT_NE(wave, nullptr);
    EXPECT_FLOAT_EQ(wave->startPoint.value.x, 5.0f);
    EXPECT_FLOAT_EQ(wave->endPoint.value.y, 60.0f);
    EXPECT_EQ(wave->waveWidth.value, 30u);
    EXPECT_EQ(wave->bounce.value, version >= 2 ? 1 : 0);
    EXPECT_FLOAT_EQ(wave->speed.factor, 0.02f);
  }
  ImageEffectSpec plain = Spec(ImageEffectKind::kLight);
  plain.intensity = 25;
  plain.pulse = 1;
  const auto light = ReadEffect<DS_LightFX>(plain);
  ASSERT_NE(light, nullptr);
  EXPECT_FLOAT_EQ(light->intensity.scaled, 0.25f);
  EXPECT_EQ(light->pulse.value, 1);
  EXPECT_EQ(DS_LightFX().effectLink.id, 76);
}

TEST(EffectRead, BlurAndBumpBlocks) {
  ImageEffectSpec s = Spec(ImageEffectKind::kBlur);
  s.radius = 33;
  s.shape = 4;
  s.speed = 25;
  const auto blur = ReadEffect<DS_BlureFX>(s);
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->radius.value, 33u);
  EXPECT_EQ(blur->shape.value, 4);
  EXPECT_FLOAT_EQ(blur->speed.scaled, 1.0f);  // factor 0.04

  ImageEffectSpec b = Spec(ImageEffectKind::kBump);
  b.bumpPulseMode = 0;
  b.bumpPulseShape = 3;
  b.height = 20;
  b.bumpName = u"bumps.png";
  b.bumpId = 7;
  b.elevation = 30;
  b.azimuth = 90;
  b.secondSpeed = 10;
  const auto bump = ReadEffect<DS_BumpFX>(b);
  ASSERT_NE(bump, nullptr);
  EXPECT_EQ(bump->pulseMode.value, 0);
  EXPECT_EQ(bump->pulseShape.value, 3);
  EXPECT_FLOAT_EQ(bump->height.scaled, 2.0f);
  EXPECT_EQ(bump->bumpLink.name, u"bumps.png");
  EXPECT_EQ(bump->bumpLink.id, 7);
  EXPECT_NEAR(bump->elevation.radians, 0.5235988f, 1e-6f);
  EXPECT_NEAR(bump->azimuth.radians, 1.5707964f, 1e-6f);
  EXPECT_FLOAT_EQ(bump->secondSpeed.scaled, 0.2f);
}

// ---- Centre effects ---------------------------------------------------------------------------------------

TEST(EffectRead, CentreEffectsReadTheirBlocksTheCentreAndTheBase) {
  ImageEffectSpec s = Spec(ImageEffectKind::kExpand);
  s.centre[0] = 120.0f;
  s.centre[1] = 40.0f;
  s.expand = 80;
  s.shrink = 30;
  s.expandShape = 3;
  const auto expand = ReadEffect<DS_ExpandFX>(s);
  ASSERT_NE(expand, nullptr);
  EXPECT_FLOAT_EQ(expand->expand.scaled, 0.4f);
  EXPECT_FLOAT_EQ(expand->shrink.scaled, 0.15f);
  EXPECT_EQ(expand->shape.value, 3);
  EXPECT_FLOAT_EQ(expand->centre.value.x, 120.0f);
  EXPECT_EQ(expand->effectLink.id, 102);
  EXPECT_FLOAT_EQ(expand->quad.corners[3].value.x, 110.0f);

  s.kind = ImageEffectKind::kRadialWave;
  s.amplitude = 100;
  s.wavelength = 40;
  s.ringScale = 0;
  s.outward = 1;
  const auto wave = ReadEffect<DS_RadialWaveFX>(s);
  ASSERT_NE(wave, nullptr);
  EXPECT_FLOAT_EQ(wave->amplitude.scaled, 0.025f);
  EXPECT_FLOAT_EQ(wave->wavelength.scaled, 0.005f);
  EXPECT_FLOAT_EQ(wave->ringScale.scaled, 25.0f);
  EXPECT_EQ(wave->outward.value, 1);
  EXPECT_FLOAT_EQ(wave->centre.value.y, 40.0f);

  s.kind = ImageEffectKind::kRotation;
  s.ellipseRatio = 500;
  s.ellipseAngle = 30;
  s.reverse = 1;
  s.fixed = 1;
  s.rotationAngle = 90;
  const auto turn = ReadEffect<DS_RotationFX>(s);
  ASSERT_NE(turn, nullptr);
  EXPECT_FLOAT_EQ(turn->ellipseRatio.scaled, 0.5f);
  EXPECT_EQ(turn->ellipseAngle.value, 30u);
  EXPECT_EQ(turn->reverse.value, 1);
  EXPECT_EQ(turn->fixed.value, 1);
  EXPECT_NEAR(turn->startAngle.scaled, 1.5707964f, 1e-6f);
  EXPECT_EQ(turn->effectLink.id, 320);  // from the stored base block
}

TEST(EffectRead, CentreEffectsOlderVersions) {
  struct Case {
    ImageEffectKind kind;
    std::int32_t version, shape, wantShape;
  };
  // A version-1 expand numbered its shapes from the wave shapes.
  for (const Case& c : {Case{ImageEffectKind::kExpand, 1, 0, 2}, Case{ImageEffectKind::kExpand, 2, 0, 0},
                        Case{ImageEffectKind::kExpand, 1, 3, 5}}) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.shape);
    ImageEffectSpec s = Spec(c.kind);
    s.classVersion = c.version;
    s.expandShape = c.shape;
    const auto expand = ReadEffect<DS_ExpandFX>(s);
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(expand->shape.value, c.wantShape);
  }
  // A version-1 radial wave has no fields of its own: the defaults stay.
  ImageEffectSpec w = Spec(ImageEffectKind::kRadialWave);
  w.classVersion = 1;
  w.amplitude = 7;
  const auto wave = ReadEffect<DS_RadialWaveFX>(w);
  ASSERT_NE(wave, nullptr);
  EXPECT_FLOAT_EQ(wave->amplitude.scaled, 0.0125f);
  EXPECT_NEAR(1.0f / wave->wavelength.scaled, 166.667f, 1e-2f);
  EXPECT_FLOAT_EQ(wave->ringScale.scaled, 75.0f);
  EXPECT_EQ(wave->outward.value, 0);
  // A version-1 rotation has no fixed flag and no angle.
  ImageEffectSpec r = Spec(ImageEffectKind::kRotation);
  r.classVersion = 1;
  r.ellipseAngle = 45;
  r.fixed = 1;
  r.rotationAngle = 90;
  const auto turn = ReadEffect<DS_RotationFX>(r);
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->ellipseAngle.value, 45u);
  EXPECT_EQ(turn->fixed.value, 0);
  EXPECT_FLOAT_EQ(turn->startAngle.scaled, 0.0f);
}

TEST(EffectRead, NonFiniteStoredCentreTakesZero) {
  ArchiveWriter w;
  w.Class(u"DS_ExpandFX", 2).U32(50).U32(0).I32(0);
  w.Class(u"DS_CentralBased", 1).Float(std::numeric_limits<float>::quiet_NaN()).Float(30.0f)
      .Float(std::numeric_limits<float>::infinity());
  WriteImageEffectBase(w, Spec(ImageEffectKind::kExpand));
  const auto fx = ReadEffect<DS_ExpandFX>(w);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->centre.value.x, 0.0f);
  EXPECT_EQ(fx->centre.value.y, 30.0f);
  EXPECT_EQ(fx->centre.value.z, 0.0f);
}

TEST(EffectRead, BendAndRipplesReadTheirBlocksAndOlderVersions) {
  ImageEffectSpec s = Spec(ImageEffectKind::kBend);
  s.centre[0] = 60.0f;
  s.bendA = 100;
  s.bendB = 50;
  s.bendStrength = 10;
  s.bendShape = 0;
  const auto bend = ReadEffect<DS_BendFX>(s);
  ASSERT_NE(bend, nullptr);
  EXPECT_FLOAT_EQ(bend->bendA.scaled, 0.2f);
  EXPECT_FLOAT_EQ(bend->bendB.scaled, 0.1f);
  EXPECT_FLOAT_EQ(bend->strength.scaled, 0.2f);
  EXPECT_EQ(bend->shape.value, 0);
  EXPECT_FLOAT_EQ(bend->centre.value.x, 60.0f);
  s.classVersion = 1;  // shapes numbered from the sine
  EXPECT_EQ(ReadEffect<DS_BendFX>(s)->shape.value, 3);

  ImageEffectSpec r = Spec(ImageEffectKind::kTarvekRadial);
  r.rippleAmplitude = 40;
  r.crosswise = 1;
  const auto radial = ReadEffect<DS_TarvekRadial>(r);
  ASSERT_NE(radial, nullptr);
  EXPECT_FLOAT_EQ(radial->amplitude.scaled, 0.2f);
  EXPECT_EQ(radial->crosswise.value, 1);
  r.classVersion = 1;  // no crosswise flag
  const auto older = ReadEffect<DS_TarvekRadial>(r);
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(older->crosswise.value, 0);
  EXPECT_FLOAT_EQ(older->amplitude.scaled, 0.2f);

  ImageEffectSpec v = Spec(ImageEffectKind::kTarvekVortical);
  v.ellipseDeform = 500;
  v.ellipseAngle = 30;
  v.reverse = 2;
  v.rippleAmplitude = 20;
  const auto vortex = ReadEffect<DS_TarvekVortical>(v);
  ASSERT_NE(vortex, nullptr);
  EXPECT_FLOAT_EQ(vortex->ellipseDeform.scaled, 0.5f);
  EXPECT_EQ(vortex->ellipseAngle.value, 30u);
  EXPECT_EQ(vortex->reverse.value, 2);
  EXPECT_FLOAT_EQ(vortex->amplitude.scaled, 0.1f);
  EXPECT_EQ(vortex->effectLink.id, 323);
}

TEST(EffectRead, LinearRippleBlockAndItsVersionOneDefaults) {
  ImageEffectSpec s = Spec(ImageEffectKind::kTarvekLinear);
  s.tilt = 30;
  s.distance = 250;
  s.orientation = 45;
  s.centre[0] = 80.0f;
  s.centre[1] = 50.0f;
  s.amount = 100;
  s.direction = 90;
  const auto fx = ReadEffect<DS_TarvekLinear>(s);
  ASSERT_NE(fx, nullptr);
  EXPECT_NEAR(fx->tilt.scaled, 30.0f * 3.14159265f / 180.0f, 1e-6f);
  EXPECT_FLOAT_EQ(fx->distance.scaled, 2.5f);
  EXPECT_EQ(fx->orientation.value, 45u);
  EXPECT_FLOAT_EQ(fx->centre.value.x, 80.0f);
  EXPECT_FLOAT_EQ(fx->centre.value.y, 50.0f);
  EXPECT_FLOAT_EQ(fx->amount.scaled, 0.2f);
  EXPECT_EQ(fx->direction.value, 90u);
  EXPECT_EQ(fx->effectLink.id, 324);
  // Version 1: tilt 0, distance 1, orientation 0 and the centre at 0.
  s.classVersion = 1;
  const auto older = ReadEffect<DS_TarvekLinear>(s);
  ASSERT_NE(older, nullptr);
  EXPECT_FLOAT_EQ(older->tilt.scaled, 0.0f);
  EXPECT_FLOAT_EQ(older->distance.scaled, 1.0f);
  EXPECT_EQ(older->orientation.value, 0u);
  EXPECT_EQ(older->centre.value.x, 0.0f);
  EXPECT_EQ(older->centre.value.y, 0.0f);
  EXPECT_FLOAT_EQ(older->amount.scaled, 0.2f);
}

TEST(EffectRead, PerspectiveAndStretchBlocksAndTheOlderTiltSelector) {
  ImageEffectSpec s = Spec(ImageEffectKind::kPerspective);
  s.tiltA = 500;
  s.tiltB = 250;
  s.depth = 2;
  s.lineShape = 3;
  s.lineDirection = 30;
  s.centre[0] = 70.0f;
  const auto fx = ReadEffect<DS_PerspectiveFX>(s);
  ASSERT_NE(fx, nullptr);
  EXPECT_FLOAT_EQ(fx->tiltA.scaled, 1.0f);
  EXPECT_FLOAT_EQ(fx->tiltB.scaled, 0.5f);
  EXPECT_FLOAT_EQ(fx->depth.scaled, 20.0f);
  EXPECT_EQ(fx->shape.value, 3);
  EXPECT_EQ(fx->lineDirection.value, 30u);
  EXPECT_FLOAT_EQ(fx->centre.value.x, 70.0f);
  // Version 2 has no second tilt.
  s.classVersion = 2;
  EXPECT_FLOAT_EQ(ReadEffect<DS_PerspectiveFX>(s)->tiltB.scaled, 0.0f);
  // Version 1: one tilt and a side selector; the shape becomes the sine.
  struct Case {
    std::uint32_t side, a, b;
  };
  for (const Case& c : {Case{0, 100, 0}, Case{1, 0, 100}, Case{7, 100, 100}}) {
    SCOPED_TRACE(c.side);
    ImageEffectSpec old = Spec(ImageEffectKind::kPerspective);
    old.classVersion = 1;
    old.tiltA = 100;
    old.side = c.side;
    const auto read = ReadEffect<DS_PerspectiveFX>(old);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->tiltA.value, c.a);
    EXPECT_EQ(read->tiltB.value, c.b);
    EXPECT_EQ(read->shape.value, 3);
  }
  ImageEffectSpec st = Spec(ImageEffectKind::kStretch);
  st.lineShape = 2;
  st.stretchA = 40;
  st.stretchB = 60;
  const auto stretch = ReadEffect<DS_StretchFX>(st);
  ASSERT_NE(stretch, nullptr);
  EXPECT_EQ(stretch->shape.value, 2);
  EXPECT_FLOAT_EQ(stretch->stretchA.scaled, 0.4f);
  EXPECT_FLOAT_EQ(stretch->stretchB.scaled, 0.6f);
  EXPECT_EQ(stretch->lineDirection.value, 90u);
  EXPECT_EQ(stretch->effectLink.id, 326);
}

// ---- Pattern brushes and the background copy --------------------------------------------------------------

TEST(EffectRead, PatternBrushBlocksUnderBothClassNames) {
  for (ImageEffectKind kind : {ImageEffectKind::kPattern, ImageEffectKind::kPatternC}) {
    SCOPED_TRACE(static_cast<int>(kind));
    ImageEffectSpec s = Spec(kind);
    s.patternName = u"tiles.png";
    s.patternId = 12;
    s.flipVertical = 1;
    s.flipHorizontal = 0;
    s.patternRotation = 30;
    s.patternScale = 250;
    s.offsetX = 40;
    s.offsetY = 20;
    const auto brush = ReadEffect<DS_PatternBrush>(s);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(dynamic_cast<DS_PatternBrushC*>(brush.get()) != nullptr, kind == ImageEffectKind::kPatternC);
    EXPECT_EQ(brush->pattern.name, u"tiles.png");
    EXPECT_EQ(brush->pattern.id, 12);
    EXPECT_EQ(brush->flipVertical.value, 1);
    EXPECT_EQ(brush->flipHorizontal.value, 0);
    EXPECT_EQ(brush->rotation.value, 30u);
    EXPECT_FLOAT_EQ(brush->patternScale.scaled, 2.5f);
    EXPECT_FLOAT_EQ(brush->offsetX.scaled, -0.4f);
    EXPECT_FLOAT_EQ(brush->offsetY.scaled, 0.2f);
    EXPECT_EQ(brush->effectLink.id, 78);
    EXPECT_FLOAT_EQ(brush->speed.scaled, 1.0f);
    // A plain object block keeps the brush's presence mode: the time line fades its opacity.
    EXPECT_EQ(brush->timing.timeMode.value, 1);
  }
}

TEST(EffectRead, BackgroundCopyBlocksAndTheOlderOneWithoutASource) {
  ImageEffectSpec s = Spec(ImageEffectKind::kCopy);
  s.shiftX = -30;
  s.shiftY = 12;
  s.copyVertical = 1;
  s.source = ObjectGuid(7);
  s.id = ObjectGuid(3);
  const auto copy = ReadEffect<DS_BackgroundCopy>(s);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->rectangle.extra1.value, -30);
  EXPECT_EQ(copy->rectangle.extra2.value, 12);
  EXPECT_EQ(copy->verticalFlag.value, 1);
  EXPECT_EQ(copy->horizontalFlag.value, 0);
  EXPECT_TRUE(copy->source.value == ObjectGuid(7));
  EXPECT_TRUE(copy->id == ObjectGuid(3));  // the description's own GUID, as a source names it
  EXPECT_EQ(copy->effectLink.id, 75);
  EXPECT_TRUE(copy->UsesOffset());

  s.copyVersion = 1;
  const auto older = ReadEffect<DS_BackgroundCopy>(s);
  ASSERT_NE(older, nullptr);
  EXPECT_TRUE(IsNullGuid(older->source.value));
  EXPECT_EQ(older->verticalFlag.value, 1);
}

TEST(EffectRead, WaterfallCloudAndWaterBlocks) {
  ImageEffectSpec w = Spec(ImageEffectKind::kWaterfall);
  w.layerOpacity = 40;
  w.layers = 6;
  w.noiseAmplitude = 200;
  w.threshold = 250;
  w.tint = 0x123456;
  w.switchedOff = 1;
  w.imageName = u"noise.png";
  w.amount = 50;
  w.direction = 270;
  const auto fall = ReadEffect<DS_WaterfallFX>(w);
  ASSERT_NE(fall, nullptr);
  EXPECT_FLOAT_EQ(fall->layerOpacity.scaled, 0.6f);
  EXPECT_EQ(fall->layerCount.value, 6u);
  EXPECT_FLOAT_EQ(fall->noiseAmplitude.scaled, 0.02f);
  EXPECT_FLOAT_EQ(fall->threshold.scaled, 0.75f);
  EXPECT_EQ(fall->noiseMap.name, u"noise.png");
  EXPECT_EQ(fall->noiseMap.id, 337);
  EXPECT_EQ(fall->baseColour.value, 0x123456u);
  EXPECT_EQ(fall->switchedOff.value, 1);
  EXPECT_FLOAT_EQ(fall->amount.scaled, 0.2f);
  EXPECT_EQ(fall->direction.value, 270u);
  EXPECT_EQ(fall->effectLink.id, 335);
  EXPECT_FLOAT_EQ(fall->speed.scaled, 1.0f);  // the stored 50 at 0.02

  ImageEffectSpec c = Spec(ImageEffectKind::kCloud);
  c.cloudColour = 0x0000FF;
  c.cloudColour2 = 0x00FF00;
  c.threshold = 50;
  c.cloudDensity = 100;
  c.planeDepth = 50;
  c.planeHeight = 8;
  c.textureOffset = 25;
  c.flip = 1;
  c.direction = 45;
  const auto clouds = ReadEffect<DS_CloudFX>(c);
  ASSERT_NE(clouds, nullptr);
  EXPECT_EQ(clouds->colour1.value, 0x0000FFu);
  EXPECT_EQ(clouds->colour2.value, 0x00FF00u);
  EXPECT_EQ(clouds->cloudImage.id, 338);
  EXPECT_TRUE(clouds->secondImage.name.empty());
  EXPECT_FLOAT_EQ(clouds->threshold.scaled, 2.0f);
  EXPECT_FLOAT_EQ(clouds->density.scaled, 2.0f);
  EXPECT_FLOAT_EQ(clouds->plane.p0.scaled, 2.0f);
  EXPECT_FLOAT_EQ(clouds->plane.p1.scaled, 2.0f);
  EXPECT_FLOAT_EQ(clouds->plane.p2.scaled, 0.25f);
  EXPECT_EQ(clouds->plane.mode.value, 1);
  EXPECT_EQ(clouds->direction.value, 45u);
  EXPECT_FLOAT_EQ(clouds->speed.scaled, 0.05f);  // the stored 50 at 0.001
  EXPECT_FLOAT_EQ(clouds->scale.scaled, 0.4f);   // the stored 50 at 0.008

  ImageEffectSpec r = Spec(ImageEffectKind::kWater);
  r.profile = 40;
  r.bumpScale = 30;
  r.amplitude = 8;
  r.wavelength = 10;
  r.direction = 90;
  r.shadows = 50;
  r.highlight = 20;
  r.tint = 0x00FFFF;
  const auto water = ReadEffect<DS_WaterFX>(r);
  ASSERT_NE(water, nullptr);
  EXPECT_FLOAT_EQ(water->profile.scaled, 0.004f);
  EXPECT_FLOAT_EQ(water->bumpScale.scaled, 0.03f);
  EXPECT_FLOAT_EQ(water->amplitude.scaled, 0.002f);
  EXPECT_FLOAT_EQ(water->wavelength.scaled, 0.006f);
  EXPECT_FLOAT_EQ(water->shadows.scaled, 0.5f);
  EXPECT_FLOAT_EQ(water->highlight.scaled, 2.0f);
  EXPECT_EQ(water->colour.value, 0x00FFFFu);
  EXPECT_EQ(water->bumpMap.id, 89);
  EXPECT_EQ(water->effectLink.id, 90);
  // The direction is stored without notice: the read description keeps 40 degrees, the drawn copy turns.
  EXPECT_EQ(water->direction.value, 90u);
  EXPECT_NEAR(water->directionVector.x, 0.766044f, 1e-5f);
  const std::unique_ptr<DS_FX_Constructor> copy(water->Clone());
  EXPECT_NEAR(dynamic_cast<DS_WaterFX&>(*copy).directionVector.y, 1.0f, 1e-6f);
}

TEST(EffectRead, WaterfallCapsItsLayersAndWaterKeepsItsDefaultsUntilRead) {
  ImageEffectSpec w = Spec(ImageEffectKind::kWaterfall);
  w.layers = 1000000;
  const auto fall = ReadEffect<DS_WaterfallFX>(w);
  ASSERT_NE(fall, nullptr);
  fall->AcquireEffect(nullptr);  // no store, no device: no effect and no grid buffers
  EXPECT_EQ(fall->layers.size(), DS_WaterfallFX::kMaxLayers);
  EXPECT_EQ(fall->noiseTexture.get(), nullptr);
  DS_WaterFX water;
  EXPECT_FLOAT_EQ(water.speed.scaled, 1.0f);
  EXPECT_FLOAT_EQ(water.scale.scaled, 0.6f);
  EXPECT_FLOAT_EQ(water.wavelength.scaled, 0.011f);
  EXPECT_EQ(water.bumpMap.name, u"assetpack.dll");
  DS_WaterfallFX still;
  EXPECT_FLOAT_EQ(still.speed.scaled, 0.02f);
  EXPECT_FLOAT_EQ(still.layerOpacity.scaled, 1.0f);
  EXPECT_FLOAT_EQ(still.threshold.scaled, 1.0f);
}

TEST(EffectRead, TheEmbeddedWaterfallSlideHoldsEachClassWithItsImageStored) {
  ProjectSpec project;
  std::string error;
  ASSERT_TRUE(test_support::ParseProjectDescriptionFile(SCENE_PROJECT_FILE, &project, &error)) << error;
  const SlideSpec* found = nullptr;
  for (const SlideSpec& candidate : project.slides)
    if (candidate.name == u"Waterfall") found = &candidate;
  ASSERT_NE(found, nullptr);
  const SlideSpec& slide = *found;
  int waterfalls = 0, clouds = 0, waters = 0;
  for (const auto& bytes : slide.descriptions) {
    ArchiveWriter w;
    w.Raw(bytes);
    const auto fx = ReadEffect<DS_FX_Constructor>(w);
    ASSERT_NE(fx, nullptr);
    waterfalls += dynamic_cast<DS_WaterfallFX*>(fx.get()) != nullptr;
    clouds += dynamic_cast<DS_CloudFX*>(fx.get()) != nullptr;
    waters += dynamic_cast<DS_WaterFX*>(fx.get()) != nullptr;
  }
  EXPECT_EQ(waterfalls, 1);
  EXPECT_EQ(clouds, 1);
  EXPECT_EQ(waters, 1);
  for (std::int64_t id : {337, 338, 89}) {
    bool stored = false;
    for (const ImageSpec& image : project.images) stored = stored || (image.name == u"assetpack.dll" && image.id == id);
    EXPECT_TRUE(stored) << id;
  }
}

TEST(EffectRead, PerspectiveEffectsReadTheirBlocksAndOlderLayouts) {
  ImageEffectSpec s = Spec(ImageEffectKind::kTurn);
  s.tilt = 30;
  s.distance = 250;
  s.lineDirection = 60;
  s.centre[0] = 80.0f;
  s.centre[1] = 50.0f;
  // The turn stores no fields: its limits and shape are always the constructor's.
  const auto turn = ReadEffect<DS_TurnFX>(s);
  ASSERT_NE(turn, nullptr);
  EXPECT_NEAR(turn->tilt.scaled, 30.0f * 3.14159265f / 180.0f, 1e-6f);
  EXPECT_FLOAT_EQ(turn->distance.scaled, 2.5f);
  EXPECT_EQ(turn->lineDirection.value, 60u);
  EXPECT_FLOAT_EQ(turn->centre.value.x, 80.0f);
  EXPECT_FLOAT_EQ(turn->turnA.scaled, 0.2f);
  EXPECT_FLOAT_EQ(turn->turnB.scaled, 0.2f);
  EXPECT_EQ(turn->shape.value, 3);
  EXPECT_FLOAT_EQ(turn->speed.scaled, 1.0f);
  EXPECT_EQ(turn->effectLink.id, 340);
  EXPECT_FALSE(turn->UsesOffset());

  ImageEffectSpec c = s;
  c.kind = ImageEffectKind::kCaustic;
  c.causticBrightness = 40;
  c.causticScaleX = 300;
  c.causticScaleY = 100;
  c.blendColour = 0x102030;
  c.blendMode = 3;
  c.captureMode = 1;
  c.causticPower = 50;
  c.speed = 100;
  const auto caustic = ReadEffect<DS_CausticFX>(c);
  ASSERT_NE(caustic, nullptr);
  EXPECT_FLOAT_EQ(caustic->brightness.scaled, 10.0f);
  EXPECT_FLOAT_EQ(caustic->scaleX.scaled, 3.0f);
  EXPECT_FLOAT_EQ(caustic->scaleY.scaled, 1.0f);
  EXPECT_EQ(caustic->tint.value, 0x102030u);
  EXPECT_EQ(caustic->blendMode.value, 3);
  EXPECT_EQ(caustic->capture.value, 1);
  EXPECT_FLOAT_EQ(caustic->power.scaled, 3.5f);
  EXPECT_FLOAT_EQ(caustic->distance.scaled, 2.5f);
  EXPECT_FLOAT_EQ(caustic->speed.scaled, 1.0f);
  EXPECT_EQ(caustic->effectLink.id, 341);
  // Version 1 stored a line block: the tilt and distance keep their defaults.
  c.classVersion = 1;
  const auto oldCaustic = ReadEffect<DS_CausticFX>(c);
  ASSERT_NE(oldCaustic, nullptr);
  EXPECT_EQ(oldCaustic->tilt.value, 0u);
  EXPECT_FLOAT_EQ(oldCaustic->distance.scaled, 1.0f);
  EXPECT_EQ(oldCaustic->lineDirection.value, 60u);
  EXPECT_FLOAT_EQ(oldCaustic->centre.value.y, 50.0f);
  EXPECT_FLOAT_EQ(oldCaustic->power.scaled, 3.5f);

  ImageEffectSpec h = s;
  h.kind = ImageEffectKind::kHeat;
  h.driftSpeed = 5;
  h.heatStrength = 100;
  h.heatBumpScale = 100;
  const auto heat = ReadEffect<DS_HeatDistortion>(h);
  ASSERT_NE(heat, nullptr);
  EXPECT_FLOAT_EQ(heat->driftSpeed.scaled, 0.005f);
  EXPECT_FLOAT_EQ(heat->strength.scaled, 0.2f);
  EXPECT_FLOAT_EQ(heat->bumpScale.scaled, 0.1f);
  EXPECT_EQ(heat->lineDirection.value, 60u);
  EXPECT_FLOAT_EQ(heat->centre.value.x, 80.0f);
  EXPECT_EQ(heat->effectLink.id, 342);
  // Version 2 is followed at once by the effect base's block: the perspective keeps the constructor's.
  h.classVersion = 2;
  const auto oldHeat = ReadEffect<DS_HeatDistortion>(h);
  ASSERT_NE(oldHeat, nullptr);
  EXPECT_FLOAT_EQ(oldHeat->bumpScale.scaled, 0.1f);
  EXPECT_EQ(oldHeat->lineDirection.value, 90u);
  EXPECT_EQ(oldHeat->tilt.value, 0u);
  EXPECT_FLOAT_EQ(oldHeat->distance.scaled, 1.0f);
  EXPECT_EQ(oldHeat->centre.value.x, 0.0f);
  EXPECT_FLOAT_EQ(oldHeat->quad.corners[3].value.x, 110.0f);
}
