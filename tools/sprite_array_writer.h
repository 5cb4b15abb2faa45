// Sprite swarms as the editor stores them: one block per swarm class (flows, rain, fish, ghosts, birds, god
// rays, sparkles, fog, lightning, grass, static pictures, flowers, discharges) over the shared sprite
// settings; the effect sprites (explosions, glowing discharges) and the 3D scenes (butterflies, clocks,
// drifting leaves). Used by the project writer and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ArchiveWriter;

enum class SpriteArrayKind {
  kFlow, kRain, kFish, kGhost, kBird, kGodRay, kSparkle, kFog, kLightning, kGrass, kStatic, kFlower, kDischarge,
  kExplosion, kGlowDischarge, kButterfly, kClock, kLeaves
};

// One edge of a flow: 0 wrap, 1 bounce, 2 pause and bounce; times in milliseconds of view time.
struct SpriteEdgeSpec {
  std::int32_t mode = 0;
  std::uint32_t fadeOutMs = 0, fadeInMs = 0, minDelayMs = 0, maxDelayMs = 0;
};

struct SpriteArraySpec {
  SpriteArrayKind kind = SpriteArrayKind::kFlow;
  // The view rectangle as fractions of the canvas, and the view clock's speed (50 = normal).
  float left = 0.0f, right = 1.0f, top = 0.0f, bottom = 1.0f;
  std::uint32_t viewSpeed = 50;
  // Time line: 0 continuous, 1 random with these times in seconds; the presence mode (0 count, 1 opacity,
  // 2 speed) is stored with a random line only.
  std::int32_t timeLineKind = 0;
  std::int32_t presenceMode = 0;
  float hidden = 1.0f, shown = 2.0f, fade = 0.5f;
  // The sprites.
  std::uint32_t spriteVersion = 7;
  std::uint32_t count = 10, size = 32, transparency = 0;
  std::int32_t additive = 0;
  std::uint32_t colour = 0xFFFFFF;
  float fadeRate = 0.0f, fadeMin = 0.0f, fadeMax = 1.0f, scaleMin = 1.0f, scaleMax = 1.0f;
  std::u16string imageName, secondName;
  std::int64_t imageId = 0, secondId = 0;
  std::int32_t frameCount = 1;
  float frameRate = 0.0f;
  bool frameStrip = false;
  std::int32_t textureMode = 0, flipVertical = 0, flipHorizontal = 0, staticGeometry = 0;
  std::uint32_t spriteSpeed = 100;
  // Flows and rain.
  std::uint32_t flowVersion = 4;
  std::uint32_t direction = 0, wobble = 0, wobbleRate = 0;
  float flowSpeed = 100.0f;
  std::int32_t orientation = 0;
  SpriteEdgeSpec edges[4];
  // Fish, ghosts, birds.
  std::uint32_t ghostVersion = 2;
  float maxSpeedX = 80.0f, maxSpeedY = 50.0f;
  // Rays, fog, lightning, grass.
  std::uint32_t rayAngle = 80;
  float driftX = 40.0f, driftY = 40.0f;
  std::uint32_t minPause = 100, maxPause = 500;
  float sway = 3.0f;
  // Static pictures: the centre in canvas pixels, the rotation in degrees; flowers' sway.
  std::uint32_t staticVersion = 2;
  std::int32_t centreX = 0, centreY = 0;
  std::uint32_t rotation = 0;
  float flowerSway = 1.5f;
  // The image files the description names, linked by the project writer ("-" links none).
  std::string imageFile, secondFile;
  // Effect sprites: the effect link, the centre and cursor area (explosions), the bolt (discharges).
  std::u16string effectName;
  std::int64_t effectId = 0;
  std::uint32_t statVersion = 2;
  float centre[3] = {400.0f, 300.0f, 0.0f};
  std::uint32_t areaHeight = 100, areaWidth = 100;
  std::uint32_t explosionVersion = 3;
  std::uint32_t noise[3] = {21, 15, 42};
  std::uint32_t driftDirection = 0, explosionSpeed = 50;
  std::uint32_t legacyTiming[5] = {0, 0, 0, 0, 0};
  std::uint32_t seed = 1;
  std::int32_t randomMode = 0;
  std::uint32_t secondColour = 0;
  float start[3] = {0.0f, 0.0f, 0.0f}, end[3] = {0.0f, 0.0f, 0.0f};
  std::uint32_t amplitude = 50, flicker = 100, morph = 50, glowColour = 0xFF9900, glowOpacity = 100;
  std::int32_t textureChoice = 1;
  // 3D scenes: actors (COUNT) of SIZE; the mesh link (empty: the class's own) and the body's (butterflies),
  // the hands' image (clocks).
  std::u16string meshName, bodyImageName = u"assetpack.dll", bodyMeshName = u"assetpack.dll",
                           handsName = u"assetpack.dll";
  std::int64_t meshId = 0, bodyImageId = 6, bodyMeshId = 68, handsId = 72;
  std::uint32_t butterflyVersion = 2;
  float wingScale = 1.0f;
  // Leaves: COUNT leaves of SIZE pixels; the mesh and texture stored in the block.
  std::vector<std::uint8_t> leafMesh, leafTexture;
  std::u16string leafMeshName = u"leaf.x", leafTextureName = u"leaf.png";
  std::uint32_t leafFlowSpeed = 50, leafDrift = 0, leafDriftRate = 0, leafSpin = 100, leafAngle = 270;
  std::string meshFile;
};

// The stored class name of a kind.
std::u16string_view SpriteArrayClassName(SpriteArrayKind kind);
// The "DS_BaseSpriteProp" block (class name, version, body).
void WriteSpriteProps(ArchiveWriter& w, const SpriteArraySpec& s);
// The "DS_StatBaseFXCtrl" level of a centred effect system: centre, cursor area, the effect level below it.
void WriteStatLevel(ArchiveWriter& w, const SpriteArraySpec& s);
void WriteSpriteArray(ArchiveWriter& w, const SpriteArraySpec& s);
std::vector<std::uint8_t> SpriteArrayBytes(const SpriteArraySpec& s);

// True for the description word of these swarms: swarm.
bool IsSpriteArrayWord(std::string_view key);
// A line's words (swarm CLASS IMAGE SIZE COUNT [KEY VALUE]...), its image files left for linking; false with
// the reason.
bool ParseSpriteArray(const std::vector<std::string>& words, SpriteArraySpec* out, std::string* why);
