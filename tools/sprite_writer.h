// Sprite generators as the editor stores them: air brushes (bling, custom air brush, twinkling stars, aurora)
// with their painted stroke points, the glyph picture and the single-rectangle generators (plant, static
// animation). Every block down to the object block; used by the project writer and the tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/project_writer.h"

class ArchiveWriter;

enum class SpriteGeneratorKind {
  kBling,
  kCustomAirBrush,
  kTwinklingStars,
  kAurora,
  kAnimatedFont,
  kPlant,
  kStaticAnimation,
  kFallingStars,
  kBrownAnimation,
  kPathAnimation,
  kFirework,
  kLightning,
  kRadialRays,
  kSmoke,
};

// A painted point: its position and its ten attributes (a0 .. a9).
struct SpriteStrokePointSpec {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  std::array<float, 10> a{0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};

// A glyph table entry: the character and the glyph image the editor named for it.
struct SpriteGlyphSpec {
  char16_t character = u'A';
  ImageLinkSpec image;
};

struct SpriteGeneratorSpec {
  SpriteGeneratorKind kind = SpriteGeneratorKind::kBling;
  std::u16string name = u"sprites";

  // The textured generator: images (image i for layer i), effect, colours 0xBBGGRR with transparency (percent),
  // blend mode (0 normal, 1 screen, 2 colour dodge, 3 sum), mirrors and the image-archive switch.
  std::vector<ImageLinkSpec> images;
  ImageLinkSpec effect{u"assetpack.dll", 117};
  std::uint32_t colour1 = 0xFFFFFF, transparency1 = 0, colour2 = 0xFFFFFF, transparency2 = 0;
  std::int32_t blend = 0, mirrorV = 0, mirrorH = 0, archive = 0;
  std::int32_t texVersion = 3;

  // The generator base: emitter sprites (the glyph positions of a glyph picture), lifetime (seconds), rate (a
  // second), size, initial speed and the emission switch.
  std::vector<std::array<float, 3>> emitters;
  std::uint32_t lifetime = 5, rate = 0, size = 0, speed = 0;
  std::int32_t emission = 0;
  std::int32_t baseVersion = 3;

  // Air brushes: brush size (pixels) and the stroke; the block version and the attribute pairs stored a point
  // (5; more only to store what a damaged file holds).
  std::uint32_t brushSize = 24;
  std::vector<SpriteStrokePointSpec> stroke;
  std::int32_t airVersion = 3;
  std::uint32_t pairCount = 5;
  // Bling: sparkle and rotation speeds (50 = 1), rise and fall (hundredths of a second), minimum size (percent).
  std::uint32_t sparkleSpeed = 50, riseTime = 50, fallTime = 150, rotationSpeed = 50, minimumSize = 0;
  std::int32_t blingVersion = 2;
  // Custom air brush: the sprite image; frame speed (percent) also for the glyph picture and the animation.
  ImageLinkSpec sprite;
  std::uint32_t frameSpeed = 100;
  // Twinkling stars: speed (cached 1 + value / 100).
  std::uint32_t twinkleSpeed = 0;
  // Aurora: band height; speed, amplitude, wavelength of the height, brightness and sway waves; sway direction.
  std::uint32_t bandHeight = 40;
  std::array<std::array<std::uint32_t, 3>, 3> waves{{{30, 30, 60}, {40, 30, 80}, {20, 10, 100}}};
  std::uint32_t swayDirection = 90;

  // Glyph picture: text, scale (percent), layout values, glyph table and glyph images; the origin.
  std::u16string text;
  std::uint32_t scale = 100;
  std::array<std::uint32_t, 3> layout{0, 0, 0};
  std::int32_t layout4 = 0;
  std::vector<SpriteGlyphSpec> glyphs;
  std::vector<ImageLinkSpec> glyphImages;
  std::array<float, 3> origin{0.0f, 0.0f, 0.0f};

  // Single rectangle: corners 1 (top-left), 2 (bottom-left), 3 (top-right), 4 (bottom-right); version 1 stores two
  // more floats after them.
  std::array<std::array<float, 3>, 4> corners{};
  std::int32_t rectVersion = 2;
  // Falling stars (the region in `corners`, 1 and 4 opposite): star speed (8 a unit), rate (50 = a star a
  // second), direction (degrees), star size (pixels), glow factor (1 + value / 25), show, fade-in and fade-out
  // times (hundredths).
  std::uint32_t starSpeed = 20, starRate = 50, fallDirection = 315, starSize = 16, glowFactor = 25;
  std::uint32_t showTime = 100, fadeInTime = 20, fadeOutTime = 50;
  // Brownian animation (the region in `corners`): copies, picture size (percent), speed scale (25 = 1), change
  // interval and turning time (stored values); the block version (1 stores no frame speed).
  std::uint32_t copies = 5, pictureSize = 100, speedScale = 25, changeInterval = 10, turningTime = 49;
  std::int32_t brownVersion = 2;
  // Path animation: control points, travel speed (3 units a second a value), orientation mode (0 upright, 1
  // along the travel, 2 mirrored moving left, 3 mirrored moving down), its own mirror switches; block version.
  std::vector<std::array<float, 3>> pathPoints;
  std::uint32_t travelSpeed = 20;
  std::int32_t orientation = 0, pathMirrorV = 0, pathMirrorH = 0, pathVersion = 2;
  // Origin generator (the origin in `origin`): record life (25 = 1 s), rate (a second), size (pixels), sector
  // direction and spread (degrees), clock speed (50 = 1); the block version (1 stores no spread).
  std::uint32_t recordLife = 50, recordRate = 0, recordSize = 64, sectorDirection = 90, sectorSpread = 20;
  std::uint32_t clockSpeed = 50;
  std::int32_t originVersion = 2;
  // Firework: sparks a burst, sprite size (pixels), launch speed (4 a unit); the glow factor as the stars'.
  std::uint32_t sparkCount = 40, spriteSize = 12, launchSpeed = 30;
  // Lightning from `boltStart` to `boltEnd`: core width (pixels), iterations, jaggedness (250 = the segment's
  // length), seed, branch length (percent), branch angle (100 = a right angle), taper (percent), branches of the
  // three levels, flicker (percent), glow width (pixels), random shape; version 1 stores the old times (ms:
  // fade in, fade out, show, pause minimum and maximum, two unused).
  std::array<float, 3> boltStart{0.0f, 0.0f, 0.0f}, boltEnd{0.0f, 0.0f, 0.0f};
  std::uint32_t coreWidth = 6, iterations = 6, jaggedness = 60, seed = 1, branchLength = 50, branchAngle = 30;
  std::uint32_t taper = 80, flicker = 30, glowWidth = 24;
  std::array<std::uint32_t, 3> branches{0, 0, 0};
  std::int32_t randomShape = 0, lightningVersion = 2;
  std::array<std::uint32_t, 7> oldTimes{500, 500, 2000, 1000, 3000, 0, 0};
  // Radial rays about `origin`: length and width (pixels), count, image index, random switch (with `seed`),
  // shortest ray (percent), rotation speed (50 = a radian a second), mode (0 forward, 1 backward, 2 swing),
  // presence floor (percent), swing amplitude (50 = a radian).
  std::uint32_t rayLength = 200, rayWidth = 40, rayCount = 8, shortestRay = 0, turnSpeed = 10;
  std::uint32_t presenceFloor = 0, swingAmplitude = 50;
  std::int32_t imageIndex = 0, randomRays = 0, rotationMode = 0;
  // Smoke (the origin generator's records as puffs): wind (50 still air, 0 and 100 a push of 100 either way).
  std::uint32_t wind = 50;
  // Plant: wind speed, frequency, W and B magnitudes (stored values). Animation: reverse switch.
  std::uint32_t windSpeed = 50, frequency = 20, wMagnitude = 50, bMagnitude = 20;
  std::int32_t reverse = 0;
  // Animation frames as the description names them (image files) and their durations in seconds, stored as one
  // multi-frame image.
  std::vector<std::string> frameFiles;
  std::vector<float> frameDurations;

  // The object's time line: continuous without `shown`; else random, hidden, fading in and out over `fade` and
  // shown (seconds); `timeMode` (1: the plant's opacity follows the presence).
  float hidden = 0.0f, fade = 0.0f, shown = 0.0f;
  // Or a manual one showing the object from showStart to showEnd of every `period` seconds.
  float showStart = 0.0f, showEnd = 0.0f, period = 0.0f;
  std::int32_t timeMode = 0;
};

// The effect that composes sprites and their glows ("BlendMask_Max", "Main").
constexpr std::int64_t kSpriteGlowEffectId = 119;

void WriteSpriteGenerator(ArchiveWriter& w, const SpriteGeneratorSpec& s);
std::vector<std::uint8_t> SpriteGeneratorBytes(const SpriteGeneratorSpec& s);
// The levels from "DS_TexParticleGenerator" down, for tests that write their own upper blocks.
void WriteTexGeneratorLevels(ArchiveWriter& w, const SpriteGeneratorSpec& s);

// A glyph picture line "glyphs X Y HEIGHT [KEY VALUE]... : WORDS": the glyph images of WORDS rendered with the
// system font and stored through `store`, one emitter sprite (glyph position) per inked character, the
// picture's top-left corner at (X, Y) and its origin at the picture's middle.
using SpriteImageStore = std::function<bool(const std::string& name, std::vector<std::uint8_t> bytes,
                                            std::u16string* storedName, std::int64_t* id)>;
bool ParseGlyphPictureLine(const std::vector<std::string>& words, const SpriteImageStore& store,
                           SpriteGeneratorSpec* out, std::string* why);

// A sprite-generator line of a project description (IsSpriteGeneratorWord, or "glyphs"): its image files
// linked through `link` (beside `baseDir`), the images it makes stored through `store`, its block appended to
// the slide. False with the reason.
// A multi-frame image is stored through `storeFrames`.
using SpriteImageLinker = std::function<bool(const std::string& file, ImageLinkSpec* link)>;
using SpriteFramesStore = std::function<bool(const std::string& name, FramedImageSpec image, ImageLinkSpec* link)>;
bool AddSpriteGenerator(const std::vector<std::string>& words, const std::filesystem::path& baseDir,
                        const SpriteImageLinker& link, const SpriteImageStore& store,
                        const SpriteFramesStore& storeFrames, SlideSpec* slide, std::string* why);

// True for the first word of a sprite-generator line: bling, airbrush, stars, aurora, glyphs, plant, animation,
// fallingstars, wander, walk, firework, lightning, fan, smoke.
bool IsSpriteGeneratorWord(const std::string& word);
// A line's words, images not linked: `imageWords` gets the places of the image file words.
bool ParseSpriteGeneratorLine(const std::vector<std::string>& words, SpriteGeneratorSpec* out,
                              std::vector<std::size_t>* imageWords, std::string* why);
