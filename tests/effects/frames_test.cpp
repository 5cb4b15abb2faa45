// Image effects drawn by the player: render_frames plays projects written here and the frames are checked by
// pixel. The pictures are 320 x 180 image pixels drawn at that size, so image and frame pixels coincide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/player/app_fixture.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/rendered_frames.h"
#include "tools/effect_writer.h"
#include "tools/project_writer.h"

namespace {

using Picture = fixtures::RgbImage;

constexpr int kWidth = 320, kHeight = 180;

// A held slide of the picture `bmp` showing the effects, with the fire's images stored under its links.
ProjectSpec EffectsProject(std::vector<std::uint8_t> bmp, const std::vector<ImageEffectSpec>& effects) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.bmp";
  slide.imageBytes = std::move(bmp);
  slide.mode = 1;
  for (const ImageEffectSpec& effect : effects) slide.descriptions.push_back(ImageEffectBytes(effect));
  project.slides.push_back(std::move(slide));
  project.images.push_back({u"assetpack.dll", 93, app_test::SolidBmp(8, 8, 255, 255, 255)});
  project.images.push_back({u"assetpack.dll", 8, app_test::SolidBmp(8, 8, 200, 200, 200)});
  return project;
}

ImageEffectSpec Effect(ImageEffectKind kind, std::int32_t mode, float left = 0, float top = 0, float right = kWidth,
                       float bottom = kHeight) {
  ImageEffectSpec s;
  s.kind = kind;
  s.mode = mode;
  s.left = left;
  s.top = top;
  s.right = right;
  s.bottom = bottom;
  if (kind == ImageEffectKind::kWaves) s.speed = 25;
  if (kind == ImageEffectKind::kErase || kind == ImageEffectKind::kDayToNight) s.speed = 1;
  return s;
}

// Shown until 1.5 s, hidden from then on: the frames at 1 s and 2 s show it and not.
ImageEffectSpec ShownThenHidden(ImageEffectSpec s) {
  s.period = 10.0f;
  s.showStart = 0.0f;
  s.showEnd = 1.5f;
  return s;
}

// The frames at 1 s (shown) and 2 s (hidden).
std::vector<Picture> Render(const std::string& name, const ProjectSpec& project) {
  return app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "effects_" + name, ProjectBytes(project), {1.0, 2.0});
}

bool Near(const Picture& p, int x, int y, int r, int g, int b, int tolerance = 6) {
  return std::abs(p.Red(x, y) - r) <= tolerance && std::abs(p.Green(x, y) - g) <= tolerance &&
         std::abs(p.Blue(x, y) - b) <= tolerance;
}

// Pixels of the rectangle whose red differs from `red` by more than 20.
int Changed(const Picture& p, int x0, int y0, int x1, int y1, int red) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += std::abs(p.Red(x, y) - red) > 20 ? 1 : 0;
  return n;
}

}  // namespace

TEST(EffectFrames, FireDrawsOnlyInsideItsQuadAndNothingWhileHidden) {
  const ImageEffectSpec fire = ShownThenHidden(Effect(ImageEffectKind::kFire, 0, 100, 40, 220, 180));
  const std::vector<Picture> frames =
      Render("fire", EffectsProject(app_test::SolidBmp(kWidth, kHeight, 30, 30, 30), {fire}));
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden" : "shown");
    const Picture& p = frames[hidden ? 1 : 0];
    ASSERT_EQ(p.w, kWidth);
    // Outside the quad the picture is untouched.
    EXPECT_EQ(Changed(p, 0, 0, 98, kHeight, 30), 0);
    EXPECT_EQ(Changed(p, 222, 0, kWidth, kHeight, 30), 0);
    EXPECT_EQ(Changed(p, 0, 0, kWidth, 38, 30), 0);
    // Inside, the flames light its lower part (white pattern, grey noise), unless hidden.
    const int lit = Changed(p, 100, 110, 220, 180, 30);
    if (hidden)
      EXPECT_EQ(lit, 0);
    else
      EXPECT_GT(lit, 120 * 70 / 2);
  }
}

TEST(EffectFrames, MoveShiftsThePictureByItsStoredAmountInBothFullScreenModes) {
  // Black left half, white right half; direction 0, amount 500 (0.1 of the width: 32 pixels) forwards.
  const auto ground = app_test::SolidBmp(kWidth, kHeight, 0, 0, 0, 0xFFFFFF);
  for (std::int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    ImageEffectSpec move = ShownThenHidden(Effect(ImageEffectKind::kMove, mode));
    move.amount = 500;
    const std::vector<Picture> frames = Render("move" + std::to_string(mode), EffectsProject(ground, {move}));
    const Picture& p = frames[0];
    ASSERT_EQ(p.w, kWidth);
    for (int y : {10, 90, 170}) {
      EXPECT_TRUE(Near(p, 150, y, 0, 0, 0));
      EXPECT_TRUE(Near(p, 186, y, 0, 0, 0));  // white before the move
      EXPECT_TRUE(Near(p, 198, y, 255, 255, 255));
    }
    const Picture& hidden = frames[1];
    ASSERT_EQ(hidden.w, kWidth);
    EXPECT_TRUE(Near(hidden, 170, 90, 255, 255, 255));
    EXPECT_TRUE(Near(hidden, 150, 90, 0, 0, 0));
  }
}

TEST(EffectFrames, TintsCoverTheWholeSlideInModesOneAndTwoAndOnlyTheQuadInModeZero) {
  const auto red = app_test::SolidBmp(kWidth, kHeight, 200, 40, 40);
  ImageEffectSpec shift = ShownThenHidden(Effect(ImageEffectKind::kColourShift, 1));
  shift.shape = 0;
  shift.hueShift = 50;  // half a turn: red to cyan
  ImageEffectSpec night = ShownThenHidden(Effect(ImageEffectKind::kDayToNight, 2));
  night.multiply = 0x402020;  // darker, bluish
  night.softLight[3] = 0.0f;
  ImageEffectSpec nightShift = shift;
  nightShift.mode = 2;
  for (const ImageEffectSpec& tint : {shift, nightShift, night}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(tint.kind) << " mode " << tint.mode);
    const std::vector<Picture> frames = Render("tint", EffectsProject(red, {tint}));
    ASSERT_EQ(frames[0].w, kWidth);
    for (auto [x, y] : {std::pair{2, 2}, std::pair{160, 90}, std::pair{317, 177}})
      EXPECT_LT(frames[0].Red(x, y), 100) << x << "," << y;
    EXPECT_TRUE(Near(frames[1], 160, 90, 200, 40, 40));
  }
  // Mode 0: the day to night keeps to its own quad.
  ImageEffectSpec quad = night;
  quad.mode = 0;
  quad.left = 40;
  quad.top = 40;
  quad.right = 120;
  quad.bottom = 100;
  const Picture p = Render("night_quad", EffectsProject(red, {quad}))[0];
  ASSERT_EQ(p.w, kWidth);
  EXPECT_LT(p.Red(80, 70), 100);
  EXPECT_TRUE(Near(p, 20, 70, 200, 40, 40));
  EXPECT_TRUE(Near(p, 140, 70, 200, 40, 40));
  EXPECT_TRUE(Near(p, 80, 120, 200, 40, 40));
}

TEST(EffectFrames, EraseRemovesTheMaskedPartOfTheLayerBeforeIt) {
  // A fire over the whole width, then an erase (mode 2) whose mask is white on its left half.
  const auto ground = app_test::SolidBmp(kWidth, kHeight, 30, 30, 30);
  ImageEffectSpec fire = Effect(ImageEffectKind::kFire, 0, 0, 0, kWidth, kHeight);
  ImageEffectSpec erase = Effect(ImageEffectKind::kErase, 2);
  erase.mask = GUID{0x6D61736Bu, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  ProjectSpec project = EffectsProject(ground, {});
  project.slides[0].descriptions = {ImageEffectBytes(erase), ImageEffectBytes(fire)};  // the first drawn last
  project.guidImages.push_back({erase.mask, u"mask.bmp", 1, app_test::SolidBmp(16, 16, 255, 255, 255, 0x000000)});
  const Picture p = Render("erase", project)[0];
  ASSERT_EQ(p.w, kWidth);
  EXPECT_EQ(Changed(p, 0, 100, 140, 180, 30), 0);
  EXPECT_GT(Changed(p, 180, 100, kWidth, 180, 30), 140 * 80 / 2);
}

TEST(EffectFrames, SaturationRaisesTheWholeSlideOrOnlyTheQuadItsBandHasCrossed) {
  // Grey 118 with red 160: doubling the saturation gives about (202, 82, 82).
  const auto pale = app_test::SolidBmp(kWidth, kHeight, 160, 100, 100);
  ImageEffectSpec pulse = ShownThenHidden(Effect(ImageEffectKind::kSaturation, 1));
  pulse.shape = 0;
  pulse.waveWidth = 0;
  const std::vector<Picture> frames = Render("saturation", EffectsProject(pale, {pulse}));
  ASSERT_EQ(frames[0].w, kWidth);
  for (auto [x, y] : {std::pair{2, 2}, std::pair{160, 90}, std::pair{317, 177}})
    EXPECT_TRUE(Near(frames[0], x, y, 202, 82, 82)) << x << "," << y;
  EXPECT_TRUE(Near(frames[1], 160, 90, 160, 100, 100));
  // The band at its end (shape 0) has passed the whole left half; the right half keeps its colour.
  ImageEffectSpec band = Effect(ImageEffectKind::kSaturationWave, 0, 0, 0, 160, kHeight);
  band.shape = 0;
  const Picture p = Render("saturation_band", EffectsProject(pale, {band}))[0];
  ASSERT_EQ(p.w, kWidth);
  EXPECT_TRUE(Near(p, 40, 90, 202, 82, 82));
  EXPECT_TRUE(Near(p, 150, 30, 202, 82, 82));
  EXPECT_TRUE(Near(p, 240, 90, 160, 100, 100));
}

TEST(EffectFrames, ScreenedLightOverTheWholeSlideAndABandOfLightAtItsEndPoint) {
  const auto grey = app_test::SolidBmp(kWidth, kHeight, 60, 60, 60);
  ImageEffectSpec screen = ShownThenHidden(Effect(ImageEffectKind::kLightII, 0));
  screen.blendMode = 1;
  screen.blendColour = 0x0000FF;  // red
  screen.intensity = 100;
  screen.speed = 1;
  const std::vector<Picture> frames = Render("light", EffectsProject(grey, {screen}));
  ASSERT_EQ(frames[0].w, kWidth);
  for (auto [x, y] : {std::pair{2, 2}, std::pair{160, 90}, std::pair{317, 177}})
    EXPECT_TRUE(Near(frames[0], x, y, 255, 60, 60)) << x << "," << y;
  EXPECT_TRUE(Near(frames[1], 160, 90, 60, 60, 60));
  // A band 60 pixels wide standing at its end point x = 100 (pulse 0, fully present), lit white.
  ImageEffectSpec band = Effect(ImageEffectKind::kLightWave, 0);
  band.blendColour = 0xFFFFFF;
  band.intensity = 100;
  band.waveWidth = 60;
  band.start[0] = 0.0f;
  band.end[0] = 100.0f;
  const Picture p = Render("light_band", EffectsProject(grey, {band}))[0];
  ASSERT_EQ(p.w, kWidth);
  EXPECT_GT(p.Red(100, 90), 230);
  EXPECT_TRUE(Near(p, 100, 10, p.Red(100, 90), p.Red(100, 90), p.Red(100, 90)));
  EXPECT_TRUE(Near(p, 40, 90, 60, 60, 60));
  EXPECT_TRUE(Near(p, 200, 90, 60, 60, 60));
}

TEST(EffectFrames, BlurSoftensAnEdgeInModesZeroAndOne) {
  // Black on the left half, white on the right: a radius of 20 spreads the edge over about 20 pixels.
  const auto edge = app_test::SolidBmp(kWidth, kHeight, 0, 0, 0, 0xFFFFFF);
  for (std::int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ImageEffectSpec blur = ShownThenHidden(Effect(ImageEffectKind::kBlur, mode));
    blur.radius = 40;
    blur.shape = 0;  // half the radius at full presence
    const std::vector<Picture> frames = Render("blur" + std::to_string(mode), EffectsProject(edge, {blur}));
    const Picture& p = frames[0];
    ASSERT_EQ(p.w, kWidth);
    EXPECT_TRUE(Near(p, 100, 90, 0, 0, 0));
    EXPECT_TRUE(Near(p, 260, 90, 255, 255, 255));
    const int before = p.Red(155, 90), after = p.Red(165, 90);
    EXPECT_GT(before, 20);
    EXPECT_LT(after, 235);
    EXPECT_LT(before, after);
    // Hidden: the sharp edge again.
    EXPECT_TRUE(Near(frames[1], 155, 90, 0, 0, 0));
    EXPECT_TRUE(Near(frames[1], 165, 90, 255, 255, 255));
  }
}

TEST(EffectFrames, BumpReliefLightsTheStepOfItsImageAndKeepsFlatGround) {
  // The bump image rises from black to white halfway across; the light from the left lights the rise.
  const auto ground = app_test::SolidBmp(kWidth, kHeight, 128, 128, 128);
  ImageEffectSpec bump = Effect(ImageEffectKind::kBump, 0);
  bump.height = 10;
  bump.bumpPulseShape = 0;
  bump.bumpId = 501;
  ProjectSpec project = EffectsProject(ground, {bump});
  project.images.push_back({u"assetpack.dll", 501, app_test::SolidBmp(16, 16, 0, 0, 0, 0xFFFFFF)});
  const Picture p = Render("bump", project)[0];
  ASSERT_EQ(p.w, kWidth);
  EXPECT_TRUE(Near(p, 40, 90, 128, 128, 128));
  EXPECT_TRUE(Near(p, 280, 90, 128, 128, 128));
  EXPECT_GT(p.Red(160, 90), 145);
}

// ---- Centre effects ---------------------------------------------------------------------------------------

namespace {

// Red rising with x and green with y, one step a pixel or so.
std::vector<std::uint8_t> Gradient() {
  std::vector<BYTE> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      BYTE* p = &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
      p[0] = static_cast<BYTE>(x * 255 / (kWidth - 1));
      p[1] = static_cast<BYTE>(y * 255 / (kHeight - 1));
      p[2] = 0;
      p[3] = 255;
    }
  return fixtures::Bmp(rgba, kWidth, kHeight);
}

int GradientRed(int x) { return x * 255 / (kWidth - 1); }
int GradientGreen(int y) { return y * 255 / (kHeight - 1); }

// Over the gradient, an effect on the quad 40..200 x 40..140 changes a quarter of the quad's pixels (every
// second one counted); in mode 0 nothing outside it, in the full-screen modes an eighth of the rest at least.
void ExpectChangedInQuadOnlyInModeZero(const Picture& p, std::int32_t mode) {
  int inside = 0, outside = 0;
  for (int y = 0; y < kHeight; y += 2)
    for (int x = 0; x < kWidth; x += 2) {
      const bool changed = std::abs(p.Green(x, y) - GradientGreen(y)) > 4 || std::abs(p.Red(x, y) - GradientRed(x)) > 4;
      const bool inQuad = x >= 40 && x < 200 && y >= 40 && y < 140;
      (inQuad ? inside : outside) += changed ? 1 : 0;
    }
  EXPECT_GT(inside, 80 * 50 / 4);
  if (mode == 0)
    EXPECT_EQ(outside, 0);
  else
    EXPECT_GT(outside, 160 * 90 / 8);
}

}  // namespace

TEST(EffectFrames, RadialWaveRipplesAboutTheStoredCentre) {
  // The picture is pushed along the radius only: on the centre's row green never changes, on its column red
  // never changes, and elsewhere both do.
  constexpr int cx = 200, cy = 60;
  for (std::int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ImageEffectSpec wave = ShownThenHidden(Effect(ImageEffectKind::kRadialWave, mode));
    wave.centre[0] = cx + 0.5f;  // the pixel's centre
    wave.centre[1] = cy + 0.5f;
    wave.amplitude = 120;  // 0.03 of the width
    wave.wavelength = 400;  // 0.041
    const Picture p = Render("radial" + std::to_string(mode), EffectsProject(Gradient(), {wave}))[0];
    ASSERT_EQ(p.w, kWidth);
    int redMoved = 0, greenMoved = 0;
    // The radius has no direction right at the centre: its own few pixels are left out.
    for (int x = 0; x < kWidth; ++x) {
      if (std::abs(x - cx) <= 3) continue;
      EXPECT_LE(std::abs(p.Green(x, cy) - GradientGreen(cy)), 3) << x;
      redMoved += std::abs(p.Red(x, cy) - GradientRed(x)) > 3 ? 1 : 0;
    }
    for (int y = 0; y < kHeight; ++y) {
      if (std::abs(y - cy) <= 3) continue;
      EXPECT_LE(std::abs(p.Red(cx, y) - GradientRed(cx)), 3) << y;
      greenMoved += std::abs(p.Green(cx, y) - GradientGreen(y)) > 3 ? 1 : 0;
    }
    EXPECT_GT(redMoved, kWidth / 4);
    EXPECT_GT(greenMoved, kHeight / 4);
  }
}

TEST(EffectFrames, RotationTurnsThePictureAboutItsCentre) {
  // A fixed half turn about the middle swaps the black and the white halves; about a point a quarter in, the
  // right quarter shows the mirrored left.
  const auto ground = app_test::SolidBmp(kWidth, kHeight, 0, 0, 0, 0xFFFFFF);
  for (std::int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ImageEffectSpec turn = ShownThenHidden(Effect(ImageEffectKind::kRotation, mode));
    turn.fixed = 1;
    turn.rotationAngle = 180;
    turn.centre[0] = kWidth / 2.0f;
    turn.centre[1] = kHeight / 2.0f;
    const std::vector<Picture> frames = Render("rotation" + std::to_string(mode), EffectsProject(ground, {turn}));
    const Picture& p = frames[0];
    ASSERT_EQ(p.w, kWidth);
    for (int y : {10, 90, 170}) {
      EXPECT_TRUE(Near(p, 40, y, 255, 255, 255));
      EXPECT_TRUE(Near(p, 280, y, 0, 0, 0));
    }
    EXPECT_TRUE(Near(frames[1], 40, 90, 0, 0, 0));  // hidden: as it was
  }
}

TEST(EffectFrames, QuadEffectsKeepToTheirQuadInModeZeroAndCoverTheSlideOtherwise) {
  // The ripples, the bend, the tilt and the stretch over a gradient: pixels change only where they are drawn.
  struct Case {
    ImageEffectKind kind;
    std::int32_t mode;
  };
  for (const Case& c : {Case{ImageEffectKind::kTarvekRadial, 0}, Case{ImageEffectKind::kTarvekRadial, 1},
                        Case{ImageEffectKind::kTarvekVortical, 0}, Case{ImageEffectKind::kBend, 2},
                        Case{ImageEffectKind::kTarvekLinear, 0}, Case{ImageEffectKind::kTarvekLinear, 1},
                        Case{ImageEffectKind::kPerspective, 0}, Case{ImageEffectKind::kStretch, 1}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " mode " << c.mode);
    ImageEffectSpec ripple = Effect(c.kind, c.mode, 40, 40, 200, 140);
    ripple.centre[0] = 120.0f;
    ripple.centre[1] = 90.0f;
    ripple.rippleAmplitude = 200;  // a tenth of 1.0: 0.1 of the picture
    ripple.bendA = 500;            // a full radian
    ripple.bendShape = 1;
    ripple.speed = 10;
    ripple.amount = 500;  // the linear ripple: 1.0, a tenth of it
    ripple.direction = 45;
    ripple.tilt = 20;
    ripple.tiltB = 300;  // perspective (shape 1: tilt b the other way): 0.6 radians, deep
    ripple.depth = 5;
    ripple.lineDirection = 0;
    ripple.stretchA = 50;  // stretch: 1.5 times across the line
    ripple.lineShape = 1;
    const Picture p = Render("ripple", EffectsProject(Gradient(), {ripple}))[0];
    ASSERT_EQ(p.w, kWidth);
    ExpectChangedInQuadOnlyInModeZero(p, c.mode);
  }
}

// ---- Perspective effects ----------------------------------------------------------------------------------

TEST(EffectFrames, TurnAndShimmerKeepToTheirQuadInModeZeroAndCoverTheSlideOtherwise) {
  // The turn about the vertical line through x = 120 leaves that line in place and moves the picture beside
  // it; the shimmer through the player's bump image moves the picture everywhere it is drawn (its strength
  // does not follow the presence).
  struct Case {
    ImageEffectKind kind;
    std::int32_t mode;
  };
  for (const Case& c : {Case{ImageEffectKind::kTurn, 0}, Case{ImageEffectKind::kTurn, 1},
                        Case{ImageEffectKind::kHeat, 0}, Case{ImageEffectKind::kHeat, 2}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " mode " << c.mode);
    ImageEffectSpec fx = ShownThenHidden(Effect(c.kind, c.mode, 40, 40, 200, 140));
    fx.centre[0] = 120.5f;
    fx.centre[1] = 90.0f;
    fx.lineDirection = 90;
    fx.distance = 40;       // the turn seen from close by
    fx.heatStrength = 1500;  // shifts of up to 0.15 of the picture
    fx.heatBumpScale = 50;
    const std::vector<Picture> frames = Render("perspective" + std::to_string(static_cast<int>(c.kind)) + "_" + std::to_string(c.mode), EffectsProject(Gradient(), {fx}));
    const Picture& p = frames[0];
    ASSERT_EQ(p.w, kWidth);
    ExpectChangedInQuadOnlyInModeZero(p, c.mode);
    if (c.kind == ImageEffectKind::kTurn) {
      for (int y = 50; y < 130; y += 10) EXPECT_LE(std::abs(p.Red(120, y) - GradientRed(120)), 3) << y;
      EXPECT_TRUE(Near(frames[1], 60, 60, GradientRed(60), GradientGreen(60), 0));  // hidden: no turn
    }
  }
}

TEST(EffectFrames, CausticsLightTheWholeSlideInEveryModeAndAnUnknownBlendDrawsNormally) {
  // Red light over grey, on a small quad in mode 0: the whole slide is lit. Added light (blend 4) leaves
  // green and blue alone; blend mode 7 lays the red over normally, taking green away where it shines.
  const auto grey = app_test::SolidBmp(kWidth, kHeight, 60, 60, 60);
  for (std::int32_t blend : {4, 7}) {
    SCOPED_TRACE(blend);
    ImageEffectSpec caustic = ShownThenHidden(Effect(ImageEffectKind::kCaustic, 0, 10, 10, 40, 40));
    caustic.blendMode = blend;
    caustic.blendColour = 0x0000FF;
    caustic.speed = 100;
    const std::vector<Picture> frames = Render("caustic" + std::to_string(blend), EffectsProject(grey, {caustic}));
    const Picture& p = frames[0];
    ASSERT_EQ(p.w, kWidth);
    int lit[4] = {0, 0, 0, 0}, lowestGreen = 255, highestGreen = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        EXPECT_GE(p.Red(x, y), 54);
        lit[(y < kHeight / 2 ? 0 : 2) + (x < kWidth / 2 ? 0 : 1)] += p.Red(x, y) > 140 ? 1 : 0;
        lowestGreen = std::min(lowestGreen, p.Green(x, y));
        highestGreen = std::max(highestGreen, p.Green(x, y));
      }
    for (int q = 0; q < 4; ++q) EXPECT_GT(lit[q], kWidth * kHeight / 4 / 50) << "quarter " << q;
    EXPECT_LE(highestGreen, 66);
    if (blend == 4)
      EXPECT_GE(lowestGreen, 54);
    else
      EXPECT_LT(lowestGreen, 30);
    EXPECT_TRUE(Near(frames[1], 160, 90, 60, 60, 60));  // hidden: as it was
  }
}

// ---- Pattern brushes and the background copy --------------------------------------------------------------

TEST(EffectFrames, PatternTilesTheSlideAtItsScaleAndMirrorsWithItsFlip) {
  // An 8 x 8 pattern, red on its left half and blue on its right, four times its size: 32-pixel tiles.
  const auto grey = app_test::SolidBmp(kWidth, kHeight, 60, 60, 60);
  for (std::int32_t flip : {0, 1}) {
    SCOPED_TRACE(flip);
    ImageEffectSpec brush = ShownThenHidden(Effect(ImageEffectKind::kPattern, 0));
    brush.patternName = u"tile.bmp";
    brush.patternId = 0;
    brush.patternScale = 400;
    brush.flipHorizontal = flip;
    brush.presenceMode = 1;  // hidden with its time line
    ProjectSpec project = EffectsProject(grey, {brush});
    project.images.push_back({u"tile.bmp", 0, app_test::SolidBmp(8, 8, 255, 0, 0, 0x0000FF)});
    const std::vector<Picture> frames = Render("pattern" + std::to_string(flip), project);
    const Picture& p = frames[0];
    ASSERT_EQ(p.w, kWidth);
    for (int y : {20, 90, 170}) {
      for (int x : {8, 40, 296}) EXPECT_TRUE(flip ? Near(p, x, y, 0, 0, 255) : Near(p, x, y, 255, 0, 0)) << x << "," << y;
      for (int x : {24, 56, 312}) EXPECT_TRUE(flip ? Near(p, x, y, 255, 0, 0) : Near(p, x, y, 0, 0, 255)) << x << "," << y;
    }
    EXPECT_TRUE(Near(frames[1], 40, 90, 60, 60, 60));
  }
}

namespace {

// The colour of the pattern's quadrant nearest to the pixel: 0 red, 1 blue, 2 green, 3 white.
int Quadrant(const Picture& p, int x, int y) {
  static constexpr int kColours[4][3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 255}};
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < 4; ++i) {
    const int dr = p.Red(x, y) - kColours[i][0], dg = p.Green(x, y) - kColours[i][1];
    const int db = p.Blue(x, y) - kColours[i][2];
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// The lengths of the whole runs of one quadrant along a row (across) or a column (down), the cut runs at both
// ends left out.
std::vector<int> QuadrantRuns(const Picture& p, int at, bool across) {
  const int n = across ? p.w : p.h;
  std::vector<int> runs;
  int start = 0;
  for (int i = 1; i <= n; ++i) {
    if (i < n && Quadrant(p, across ? i : at, across ? at : i) == Quadrant(p, across ? start : at, across ? at : start))
      continue;
    if (start > 0 && i < n) runs.push_back(i - start);
    start = i;
  }
  return runs;
}

}  // namespace

TEST(EffectFrames, ATurnedPatternThatIsNotSquareKeepsItsProportions) {
  // A 16 x 8 pattern of four quadrants (red, blue above green, white) four times its size: 64 x 32 tiles of
  // 32 x 16 quadrants, standing 32 x 64 with 16 x 32 quadrants when turned a quarter.
  std::vector<BYTE> rgba;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool right = x >= 8, bottom = y >= 4;
      const BYTE red = right == bottom ? 255 : 0, green = bottom ? 255 : 0, blue = right ? 255 : 0;
      rgba.insert(rgba.end(), {red, green, blue, 255});
    }
  struct Case {
    std::uint32_t degrees;
    int across, down;  // a quadrant's size on the slide
  };
  for (const Case& c : {Case{0, 32, 16}, Case{90, 16, 32}}) {
    SCOPED_TRACE(c.degrees);
    ImageEffectSpec brush = Effect(ImageEffectKind::kPattern, 0);
    brush.patternName = u"tile.bmp";
    brush.patternId = 0;
    brush.patternScale = 400;
    brush.patternRotation = c.degrees;
    ProjectSpec project = EffectsProject(app_test::SolidBmp(kWidth, kHeight, 60, 60, 60), {brush});
    project.images.push_back({u"tile.bmp", 0, fixtures::Bmp(rgba, 16, 8)});
    const Picture p = Render("pattern_turned" + std::to_string(c.degrees), project)[0];
    ASSERT_EQ(p.w, kWidth);
    std::vector<int> seen(4, 0);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) seen[Quadrant(p, x, y)] = 1;
    EXPECT_EQ(seen, std::vector<int>(4, 1)) << "every quadrant of the pattern shows";
    // Every whole run along a row or a column is one quadrant long, give or take the filtered edges.
    for (bool across : {true, false})
      for (int at : {10, 77, 150}) {
        const std::vector<int> runs = QuadrantRuns(p, at, across);
        const int size = across ? c.across : c.down;
        std::string lengths;
        for (int run : runs) lengths += std::to_string(run) + " ";
        EXPECT_GE(runs.size(), 2u) << (across ? "row " : "column ") << at;
        EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [&](int run) { return std::abs(run - size) <= 2; }))
            << (across ? "row " : "column ") << at << ": runs " << lengths;
      }
  }
}

TEST(EffectFrames, CopyShowsItsSourceShiftedAndNothingForItselfOrAMissingSource) {
  // The source darkens its own quad (40, 40)-(100, 100) of the red slide; the copy shows it 150 pixels right.
  const auto red = app_test::SolidBmp(kWidth, kHeight, 200, 40, 40);
  ImageEffectSpec night = Effect(ImageEffectKind::kDayToNight, 0, 40, 40, 100, 100);
  night.multiply = 0x402020;
  night.softLight[3] = 0.0f;
  night.id = ObjectGuid(1);
  ImageEffectSpec copy = Effect(ImageEffectKind::kCopy, 0);
  copy.source = ObjectGuid(1);
  copy.shiftX = 150;
  const Picture p = Render("copy", EffectsProject(red, {copy, night}))[0];
  ASSERT_EQ(p.w, kWidth);
  EXPECT_LT(p.Red(70, 70), 100);   // the source
  EXPECT_LT(p.Red(220, 70), 100);  // its copy
  EXPECT_TRUE(Near(p, 220, 70, p.Red(70, 70), p.Green(70, 70), p.Blue(70, 70)));
  for (auto [x, y] : {std::pair{150, 70}, std::pair{280, 70}, std::pair{220, 130}, std::pair{20, 70}})
    EXPECT_TRUE(Near(p, x, y, 200, 40, 40)) << x << "," << y;

  // A copy of itself and a copy of an object that is not there are empty: the slide is untouched.
  ImageEffectSpec self = Effect(ImageEffectKind::kCopy, 0);
  self.id = ObjectGuid(5);
  self.source = ObjectGuid(5);
  ImageEffectSpec orphan = Effect(ImageEffectKind::kCopy, 1);
  orphan.source = ObjectGuid(9);
  const Picture empty = Render("copy_empty", EffectsProject(red, {self, orphan}))[0];
  ASSERT_EQ(empty.w, kWidth);
  EXPECT_EQ(Changed(empty, 0, 0, kWidth, kHeight, 200), 0);
}

TEST(EffectFrames, ACopyOfAFullScreenEffectLeavesTheSlidesPrePassToTheEffectsAfterIt) {
  // A quarter turn of the hue over the whole slide, a copy of it, then a darkening over the whole slide: the
  // copy's drawing of its source must not end the pre-pass the darkening reads, or the darkening is lost.
  const auto red = app_test::SolidBmp(kWidth, kHeight, 200, 40, 40);
  ImageEffectSpec turn = Effect(ImageEffectKind::kColourShift, 1);
  turn.shape = 0;
  turn.hueShift = 25;
  turn.id = ObjectGuid(2);
  ImageEffectSpec night = Effect(ImageEffectKind::kDayToNight, 1);
  night.multiply = 0x402020;
  night.softLight[3] = 0.0f;
  ImageEffectSpec copy = Effect(ImageEffectKind::kCopy, 0);
  copy.source = ObjectGuid(2);
  const Picture p = Render("copy_prepass", EffectsProject(red, {night, copy, turn}))[0];
  ASSERT_EQ(p.w, kWidth);
  for (auto [x, y] : {std::pair{2, 2}, std::pair{160, 90}, std::pair{317, 177}}) {
    EXPECT_LT(p.Red(x, y), 60) << x << "," << y;
    EXPECT_LT(p.Green(x, y), 60) << x << "," << y;
    EXPECT_GT(p.Green(x, y), p.Red(x, y)) << x << "," << y;  // turned from red before it was darkened
  }
}

// ---- Waterfall, clouds and water --------------------------------------------------------------------------

namespace {

// A project of `effects` over `bmp` with the waterfall's noise map, the clouds' image and the water's bump
// image stored under their links as a grey of `grey`.
ProjectSpec WaterProject(std::vector<std::uint8_t> bmp, const std::vector<ImageEffectSpec>& effects, int grey = 200) {
  ProjectSpec project = EffectsProject(std::move(bmp), effects);
  for (ImageEffectKind kind : {ImageEffectKind::kWaterfall, ImageEffectKind::kCloud, ImageEffectKind::kWater})
    project.images.push_back({u"assetpack.dll", DefaultImageEffectImageId(kind), app_test::SolidBmp(16, 16, grey, grey, grey)});
  return project;
}

}  // namespace

TEST(EffectFrames, WaterfallLaysItsColourLayersInsideItsQuadOnlyInEveryMode) {
  // Full-screen, the captured picture is drawn back around the grid the waterfall draws.
  for (std::int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ImageEffectSpec fall = Effect(ImageEffectKind::kWaterfall, mode, 100, 20, 220, 160);
    fall.tint = 0x0000FF;  // red layers, the whole layer kept (threshold 1), full opacity at the middle of a cycle
    fall.direction = 270;
    const Picture p = Render("waterfall" + std::to_string(mode),
                             WaterProject(app_test::SolidBmp(kWidth, kHeight, 30, 30, 30), {fall}))[0];
    ASSERT_EQ(p.w, kWidth);
    EXPECT_EQ(Changed(p, 0, 0, 98, kHeight, 30), 0);
    EXPECT_EQ(Changed(p, 222, 0, kWidth, kHeight, 30), 0);
    EXPECT_EQ(Changed(p, 0, 162, kWidth, kHeight, 30), 0);
    // Four layers a quarter cycle apart cover at least half the way to red, blended over the grey.
    EXPECT_EQ(Changed(p, 102, 22, 218, 158, 30), 116 * 136);
    EXPECT_GT(p.Red(160, 90), 130);
    EXPECT_LT(p.Green(160, 90), 30);
  }
}

TEST(EffectFrames, WaterfallNoisePassShakesThePictureInItsQuad) {
  // Black left half, white right half; a noise of strength 0.05 (16 pixels) and no layers.
  ImageEffectSpec fall = Effect(ImageEffectKind::kWaterfall, 0, 100, 20, 220, 160);
  fall.layers = 0;
  fall.noiseAmplitude = 500;
  ProjectSpec project = WaterProject(app_test::SolidBmp(kWidth, kHeight, 0, 0, 0, 0xFFFFFF), {fall});
  project.images.back().bytes = fixtures::Bmp(std::vector<BYTE>(16 * 16 * 4, 255), 16, 16);  // unused by the fall
  // The noise map: red and green rising across, so the shift differs from place to place.
  std::vector<BYTE> rgba(16 * 16 * 4);
  for (int i = 0; i < 16 * 16; ++i) {
    rgba[i * 4] = static_cast<BYTE>((i % 16) * 17);
    rgba[i * 4 + 1] = static_cast<BYTE>((i / 16) * 17);
    rgba[i * 4 + 2] = 0;
    rgba[i * 4 + 3] = 255;
  }
  project.images[project.images.size() - 3].bytes = fixtures::Bmp(rgba, 16, 16);
  const Picture p = Render("waterfall_noise", project)[0];
  ASSERT_EQ(p.w, kWidth);
  // Outside the quad the edge stays at x = 160; inside it moves on some rows.
  for (int y : {5, 175}) {
    EXPECT_TRUE(Near(p, 157, y, 0, 0, 0));
    EXPECT_TRUE(Near(p, 162, y, 255, 255, 255));
  }
  int moved = 0;
  for (int y = 22; y < 158; ++y)
    for (int x = 144; x < 176; ++x) moved += (p.Red(x, y) > 128) != (x >= 160) ? 1 : 0;
  EXPECT_GT(moved, 100);
}

TEST(EffectFrames, CloudsCoverTheQuadOrTheSlideAndAMissingImageDrawsNone) {
  const auto blue = app_test::SolidBmp(kWidth, kHeight, 0, 0, 80);
  ImageEffectSpec quad = Effect(ImageEffectKind::kCloud, 0, 60, 30, 200, 120);
  quad.cloudColour = quad.cloudColour2 = 0xFFFFFF;
  quad.cloudDensity = 100;
  ImageEffectSpec whole = quad;
  whole.mode = 1;
  whole.left = whole.top = 0;
  whole.right = kWidth;
  whole.bottom = kHeight;
  ImageEffectSpec missing = whole;
  missing.imageId = 999;  // no such image: no texture, no clouds
  for (const ImageEffectSpec& clouds : {quad, whole, missing}) {
    SCOPED_TRACE(testing::Message() << "mode " << clouds.mode << " image " << clouds.imageId);
    const std::vector<Picture> frames =
        Render("clouds" + std::to_string(clouds.mode) + std::to_string(clouds.imageId), WaterProject(blue, {clouds}));
    const Picture& p = frames[0];
    ASSERT_EQ(p.w, kWidth);
    const bool drawn = clouds.imageId == 0;
    EXPECT_EQ(Near(p, 130, 75, 255, 255, 255, 30), drawn);
    EXPECT_EQ(Near(p, 280, 160, 255, 255, 255, 30), drawn && clouds.mode == 1);
    if (!drawn || clouds.mode == 0) EXPECT_TRUE(Near(p, 280, 160, 0, 0, 80));
  }
}

TEST(EffectFrames, WaterTintsTheSlideWhateverItsProfile) {
  // A red tint over white: red stays, green and blue go; profiles 0 and 10000 still draw the same picture.
  for (std::uint32_t profile : {20u, 0u, 10000u}) {
    SCOPED_TRACE(profile);
    ImageEffectSpec water = Effect(ImageEffectKind::kWater, 1);
    water.tint = 0x0000FF;
    water.profile = profile;
    water.amplitude = water.wavelength = 20;
    water.direction = 40;
    const std::vector<Picture> frames =
        Render("water", WaterProject(app_test::SolidBmp(kWidth, kHeight, 255, 255, 255), {water}));
    ASSERT_EQ(frames[0].w, kWidth);
    for (auto [x, y] : {std::pair{5, 5}, std::pair{160, 90}, std::pair{314, 174}})
      EXPECT_TRUE(Near(frames[0], x, y, 255, 0, 0, 30)) << x << "," << y;
  }
}
