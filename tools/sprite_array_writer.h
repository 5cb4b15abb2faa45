// Sprite swarms as the editor stores them: one block per swarm class (flows, rain, fish, ghosts, birds, god
// rays, sparkles, fog, lightning, grass, static pictures, flowers, discharges) over the shared sprite
// settings. Used by the project writer and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ArchiveWriter;

enum class SpriteArrayKind {
  kFlow, kRain, kFish, kGhost, kBird, kGodRay, kSparkle, kFog, kLightning, kGrass, kStatic, kFlower, kDischarge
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
  // The image files the description names, linked by the project writer.
  std::string imageFile, secondFile;
};

// The stored class name of a kind.
std::u16string_view SpriteArrayClassName(SpriteArrayKind kind);
// The "DS_BaseSpriteProp" block (class name, version, body).
void WriteSpriteProps(ArchiveWriter& w, const SpriteArraySpec& s);
void WriteSpriteArray(ArchiveWriter& w, const SpriteArraySpec& s);
std::vector<std::uint8_t> SpriteArrayBytes(const SpriteArraySpec& s);

// True for the description word of these swarms: swarm.
bool IsSpriteArrayWord(std::string_view key);
// A line's words (swarm CLASS IMAGE SIZE COUNT [KEY VALUE]...), its image files left for linking; false with
// the reason.
bool ParseSpriteArray(const std::vector<std::string>& words, SpriteArraySpec* out, std::string* why);
