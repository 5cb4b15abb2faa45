// The special slide backgrounds as the editor stores them: each renderer's own block (class name, version,
// fields), which the slide writes before the "DS_2D_Light" block that ends it, and the description lines
// of the embedded project ("background KIND KEY VALUE...").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/guid.h"

struct ImageLinkSpec;

struct BackgroundImageLink {
  std::u16string name = u"assetpack.dll";
  std::int64_t id = 0;  // resource id, then the extra value (0) as one 8-byte item
};

struct MatrixCodeSpec {
  std::int32_t version = 3;
  std::uint32_t cellSize = 16, speed = 20, mutatingCells = 50;
  std::int32_t flashes = 0, colorMode = 0, dropMode = 2;
  std::uint32_t glyphColor = 0x00FF00, highlightColor = 0xFFFFFF;  // COLORREF
  std::uint32_t transparency = 0;
  BackgroundImageLink glyphImage{u"assetpack.dll", 40};
  std::int32_t inFront = 0;
};

struct WaterRingsSpec {
  std::int32_t version = 2;
  std::uint32_t waveGain = 0, rowDensity = 0, columnDensity = 0, dropStrength = 50, damping = 50, depth = 20;
  std::uint32_t dropRate = 30, specularLevel = 90, shininess = 50;
  std::int32_t sceneMode = 0;
};

struct GlassBallSpec {
  std::int32_t version = 2;
  BackgroundImageLink overlay1{u"assetpack.dll", 58}, overlay2{u"assetpack.dll", 59};
  BackgroundImageLink stand{u"assetpack.dll", 184}, backdrop{u"assetpack.dll", 5};
  std::uint32_t rotationSpeed = 33;
  std::int32_t ballX = 0, ballY = 0;
  std::uint32_t ballSize = 100, magnification = 0;
  std::int32_t overlay1On = 1, overlay2On = 1, standOn = 0, useBackdropImage = 0, rotationMode = 3;
  std::uint32_t topColor = 0, bottomColor = 0;  // COLORREF
};

struct LakeSpec {
  std::int32_t version = 2;
  std::uint32_t bumpTiling = 100, bumpSpeed = 50, horizon = 25, smoothness = 100, tintStrength = 31, edgeFade = 58;
  std::uint32_t bumpAmplitude = 25, edgeHeight = 7;
  std::int32_t reflectionLevel = 1;
  std::uint32_t lakeColor = 0x408000;  // COLORREF
  GUID normalMap{0x6c616b65, 0x6e6f, 0x726d, {0x61, 0x6c, 0x6d, 0x61, 0x70, 0x30, 0x30, 0x31}};
  std::u16string normalMapName;
  std::uint8_t normalMapFlag = 1;
};

struct FlameSpec {
  std::int32_t version = 2;
  std::int32_t fireOn = 1, distortOn = 1;
  std::uint32_t fireOffset = 0;
  std::uint32_t fireSpeed = 50;  // version 1 only; version 2 stores the fire block
  BackgroundImageLink bumpImage{u"assetpack.dll", 62}, distortEffect{u"assetpack.dll", 63};
  std::uint32_t distortSpeed = 50, strength = 25, bumpScale = 88;
  // The embedded fire block's settings (version 2); its images default to ids 7 and 8.
  std::uint32_t fireColour1 = 0x00FFFF, fireColour2 = 0x0000FF, density = 100, brightness = 15, repeat = 100;
};

struct UnderwaterSpec {
  std::int32_t version = 2;
  std::uint32_t speed = 25;  // version 1 stores only this (halved when read); version 2 the effect block
  std::uint32_t amplitude = 50, wavelength = 50;
};

// The renderer's own block; the "DS_2D_Light" block follows it.
std::vector<std::uint8_t> MatrixCodeBytes(const MatrixCodeSpec& desc);
std::vector<std::uint8_t> WaterRingsBytes(const WaterRingsSpec& desc);
std::vector<std::uint8_t> GlassBallBytes(const GlassBallSpec& desc);
std::vector<std::uint8_t> LakeBytes(const LakeSpec& desc);
std::vector<std::uint8_t> FlameBytes(const FlameSpec& desc);
std::vector<std::uint8_t> UnderwaterBytes(const UnderwaterSpec& desc);

// A V8U8 DDS normal map of ripples, size x size texels, for the lake.
std::vector<std::uint8_t> RippleNormalMapDds(std::uint32_t size);

// What a background line asks the project to store besides the renderer block.
struct BackgroundExtras {
  // The lake's normal map under its GUID (empty for the others).
  GUID guid{};
  std::vector<std::uint8_t> guidImage;
  // The "assetpack.dll" images the renderer links, with their files beside the player's resources
  // (relative to the embedded project's description): the project stores copies, as the editor does.
  std::vector<std::pair<std::int64_t, std::string>> moduleImages;
};

// A background line: "background matrix|rings|glass|lake|flame|underwater KEY VALUE...". The renderer block in *renderer.
bool ParseBackgroundLine(const std::vector<std::string>& words, std::vector<std::uint8_t>* renderer,
                         BackgroundExtras* extras, std::string* why);
