// Image effects as the editor stores them: the fire, layer erasing, the move, waves, the colour shift and
// day to night over the effect base, the saturation, light, blur and bump effects, the centre, line and
// perspective effects, and the underwater block the underwater background carries. Used by the
// project writer and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

class ArchiveWriter;

enum class ImageEffectKind {
  kFire, kErase, kMove, kWaves, kColourShift, kDayToNight,
  kSaturationWave, kSaturation, kLight, kLightII, kLightWave, kBlur, kBump,
  kExpand, kRadialWave, kRotation, kBend, kTarvekRadial, kTarvekVortical, kTarvekLinear, kPerspective, kStretch,
  kPattern, kPatternC, kCopy, kWaterfall, kCloud, kWater,
  kTurn, kCaustic, kHeat
};

struct ImageEffectSpec {
  ImageEffectKind kind = ImageEffectKind::kFire;
  // The base: 0 on its own quad, 1 capturing the slide, 2 the layer the renderer captures.
  std::int32_t mode = 0;
  std::uint32_t speed = 50;  // the stored value; each class has its own factor
  std::u16string effectModule = u"assetpack.dll";
  std::int64_t effectId = 0;  // 0: the id the player's resources answer for the kind
  std::uint32_t scale = 50;
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;  // the quad, canvas pixels
  std::uint32_t angle = 0;
  GUID mask{};  // the key of a GUID image of the store (null: none)
  // A manual time line showing the effect from showStart to showEnd of every period (0: always shown).
  float period = 0.0f, showStart = 0.0f, showEnd = 0.0f;
  std::int32_t baseVersion = 4;

  // Fire: colours (0xBBGGRR), images, density, brightness, pattern repeat; the stored version (1 to 3).
  std::uint32_t firstColour = 0x00FFFF, secondColour = 0x0000FF;
  std::u16string patternName = u"assetpack.dll", noiseName = u"assetpack.dll";
  std::int64_t patternId = 93, noiseId = 8;
  std::uint32_t density = 100, brightness = 15, repeat = 100;
  std::int32_t fireVersion = 3;
  // Image files the project stores under the pattern and noise links (project descriptions only).
  std::string patternFile, noiseFile;
  // Erase.
  std::int32_t invert = 0;
  // Move: kind (0 forwards, 1 backwards, 2 to 5 wave shapes), amounts (x 0.0002), direction (degrees).
  std::int32_t motion = 0;
  std::uint32_t amount = 50, backward = 50, direction = 0;
  std::int32_t moveVersion = 3;
  // Waves: amplitude (x 0.00025), wavelength (x 0.0005 + 0.001), direction, displacement mode.
  std::uint32_t amplitude = 50, wavelength = 50;
  std::int32_t displacement = 0;
  // Colour shift: shape, hue swing, hue shift, saturation and value (100 keeps them).
  std::int32_t shape = 2;
  std::uint32_t hueSwing = 50, hueShift = 0, saturation = 100, value = 100;
  // Day to night: multiply colour, soft-light hue, saturation, brightness and colour, desaturation (percent).
  std::uint32_t multiply = 0xFFFFFF;
  std::uint32_t softHsb[3] = {0, 0, 50};
  float softLight[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  std::uint32_t desaturation = 0;
  // Saturation band and pulse: shape, saturation and direction above; the stored extra percent, the band width.
  std::uint32_t extraPercent = 50, waveWidth = 100;
  // Lights: intensity (percent), pulse, blend mode, colour (0xBBGGRR), capture mode, the stored version of
  // the coloured light (1 to 3); the moving band's start and end points, width above, bounce, its version.
  std::uint32_t intensity = 40;
  std::int32_t pulse = 0, blendMode = 0, captureMode = 0, lightVersion = 3;
  std::uint32_t blendColour = 0xFFFFFF;
  float start[3] = {0.0f, 0.0f, 0.0f}, end[3] = {100.0f, 0.0f, 0.0f};
  std::int32_t bounce = 0, waveVersion = 2;
  // Blur: radius (pixels); its pulse is the shape above.
  std::uint32_t radius = 8;
  // Bump relief: pulse mode and shape, height (x 0.1), the bump image's link, elevation and azimuth
  // (degrees), second speed.
  std::uint32_t bumpPulseMode = 1, bumpPulseShape = 1, height = 100, elevation = 45, azimuth = 0;
  std::uint32_t secondSpeed = 50;
  std::u16string bumpName = u"assetpack.dll";
  std::int64_t bumpId = 93;
  // The centre effects: the centre (canvas pixels) and the class's stored version (0: the current one).
  float centre[3] = {0.0f, 0.0f, 0.0f};
  std::int32_t classVersion = 0;
  // Expand: amounts (x 0.005) and shape (0 expand, 1 shrink, 2 to 5 wave shapes).
  std::uint32_t expand = 50, shrink = 0;
  std::int32_t expandShape = 0;
  // Radial wave: amplitude and wavelength above (x 0.00025, x 0.0001 + 0.001), ring scale (+ 25), outward.
  std::uint32_t ringScale = 50;
  std::int32_t outward = 0;
  // Rotation: ellipse ratio (x 0.001), ellipse angle, reverse, fixed, angle (degrees).
  std::uint32_t ellipseRatio = 0, ellipseAngle = 0, rotationAngle = 0;
  std::int32_t reverse = 0, fixed = 0;
  // Bend: limits (x 0.002), strength (x 0.02), shape (0 -a, 1 a, 2 to 5 wave shapes); the ripples: amplitude
  // (x 0.005, the rotation's ellipse angle and reverse above), crosswise, ellipse deformation (x 0.001).
  std::uint32_t bendA = 0, bendB = 0, bendStrength = 0, rippleAmplitude = 0, ellipseDeform = 0;
  std::int32_t bendShape = 0, crosswise = 0;
  // Linear ripple: tilt (degrees), distance (x 0.01), orientation (degrees); amount (x 0.002), direction and
  // centre above.
  std::uint32_t tilt = 0, distance = 100, orientation = 0;
  // Perspective tilt: tilts (x 0.002), depth (x 10), shape, the line's direction (degrees); version 1 stores the
  // first tilt with `side`. Stretch: shape, limits (x 0.01), the line's direction.
  std::uint32_t tiltA = 0, tiltB = 0, depth = 0, side = 0, stretchA = 0, stretchB = 0, lineDirection = 90;
  std::int32_t lineShape = 0;
  // Pattern brushes: the pattern is the fire's pattern link above; flips, rotation (degrees), scale and offsets
  // (percent). The background copy: the shift (pixels), flags, the copied description's GUID (null: the
  // captured scene) and the stored version. Any effect: its own description's GUID (null: none stored).
  std::int32_t flipVertical = 0, flipHorizontal = 0;
  std::uint32_t patternRotation = 0, patternScale = 100, offsetX = 0, offsetY = 0;
  std::int32_t shiftX = 0, shiftY = 0, copyVertical = 0, copyHorizontal = 0, copyVersion = 2;
  GUID source{}, id{};
  // The time line's presence mode (1: the pattern's opacity follows it); stored with a period or an id.
  std::int32_t presenceMode = 0;
  // Waterfall: layer opacity (1 - value / 100), layers, noise amplitude (x 0.0001), threshold (1 - value /
  // 1000), tint (its colour), switched off; amount (x 0.004) and direction above. Clouds: two colours,
  // threshold (1 + value / 50), cloud density (x 0.02), the plane's depth (1 + value / 50), height (x 0.25) and
  // texture offset (x 0.01), flip; direction above. Water: profile (x 0.0001), bump scale (x 0.001), shadows
  // (x 0.01), highlight (x 0.1), tint; amplitude (x 0.00025), wavelength (x 0.0005 + 0.001), direction above.
  std::uint32_t layerOpacity = 0, layers = 4, noiseAmplitude = 0, threshold = 0, tint = 0xFFFFFF;
  std::int32_t switchedOff = 0, flip = 0;
  std::uint32_t cloudColour = 0xFFFFFF, cloudColour2 = 0x808080, cloudDensity = 50;
  std::uint32_t planeDepth = 0, planeHeight = 0, textureOffset = 0;
  std::uint32_t profile = 20, bumpScale = 20, shadows = 0, highlight = 0;
  // Their image (the noise map, the cloud image, the bump image): id 0 the kind's own; a file the project
  // stores under the link (project descriptions only).
  std::u16string imageName = u"assetpack.dll";
  std::int64_t imageId = 0;
  std::string imageFile;
  // The perspective effects: tilt, distance, the line's direction and the centre above. Caustics: brightness
  // (x 0.25), scales (x 0.01), power (x 0.07); the tint, blend mode and capture are the light's above. Heat
  // shimmer: drift speed (x 0.001), strength (x 0.002), bump scale (heatBumpScale: 1 - value x 0.009). Version 1 of the
  // caustics stores a line block, version 2 of the shimmer none.
  std::uint32_t causticBrightness = 100, causticScaleX = 200, causticScaleY = 200, causticPower = 100;
  std::uint32_t driftSpeed = 1, heatStrength = 0, heatBumpScale = 0;
};

// The GUID the project text names an object by: `id N` and `source N`.
GUID ObjectGuid(std::uint32_t n);

// The stored class name of a kind.
std::u16string_view ImageEffectClassName(ImageEffectKind kind);
// The effect id the player's resources answer for a kind.
std::int64_t DefaultImageEffectId(ImageEffectKind kind);
// The image id the player's resources answer for the image of a waterfall, clouds or water (0 for others).
std::int64_t DefaultImageEffectImageId(ImageEffectKind kind);
void WriteImageEffect(ArchiveWriter& w, const ImageEffectSpec& effect);
std::vector<std::uint8_t> ImageEffectBytes(const ImageEffectSpec& effect);
// The "DS_FX_Constructor" block with the object block after it.
void WriteImageEffectBase(ArchiveWriter& w, const ImageEffectSpec& effect);
// A "DS_UnderwaterFX" block (amplitude x 0.000125, wavelength x 0.002 + 0.001) over the base of `effect`.
void WriteUnderwaterEffect(ArchiveWriter& w, std::uint32_t amplitude, std::uint32_t wavelength,
                           const ImageEffectSpec& base);

// True for the description word of an effect line: effect.
bool IsImageEffectWord(std::string_view key);
// `effect KIND MODE LEFT TOP RIGHT BOTTOM [KEY VALUE]...`, its mask image file (if any) left for storing;
// false with the reason.
bool ParseImageEffect(const std::vector<std::string>& words, ImageEffectSpec* out, std::string* maskFile,
                      std::string* why);
