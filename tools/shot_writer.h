// Classic line systems drawn with a second engine as the editor stores them: shooting lines and tears (shots
// running along a path of control points with trails behind them) and waving lines (a ribbon from a start to
// an end point waving sideways, a head particle on its front end). Used by the project writer and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/project_writer.h"

class ArchiveWriter;

enum class ShotLineKind { kShooting, kTears, kWaving };

struct ShotLineSpec {
  ShotLineKind kind = ShotLineKind::kShooting;
  // The shots or the head particle (the system's own engine), and the trails or the ribbon (the line
  // engine): image, quad size, colours, transparency, blend, glow.
  ClassicSystemSpec look;
  ClassicSystemSpec line;
  // The image files the description names, linked by the project writer.
  std::string lookFile, lineFile;
  // Shooting: the path's control points (smooth handles are made for them); waving: start and end.
  std::vector<std::pair<float, float>> points;
  float minInterval = 0.5f, maxInterval = 1.5f;  // seconds between shots
  std::uint32_t speed = 100;                      // pixels a second
  std::uint32_t wobble = 0, wobbleFrequency = 50;  // pixels; x 0.0002 radians a pixel
  std::uint32_t trailLength = 100, width = 8;      // the trail's length; trail or ribbon width
  std::uint32_t envelope[4] = {0, 100, 0, 0};      // the width envelope (percent)
  std::int32_t particles = 1;                      // the shots or the head drawn
  std::uint32_t amplitude = 30, secondWave = 50;   // waving: pixels, percent of the amplitude
  float offsetAcross = 0.0f, offsetAlong = 0.0f;   // waving: the head particle's offsets
};

void WriteShotLine(ArchiveWriter& w, const ShotLineSpec& line);
std::vector<std::uint8_t> ShotLineBytes(const ShotLineSpec& line);

// True for the description words of these systems: shooting, tears, waving.
bool IsShotLineWord(std::string_view key);
// A line's words, its image files left for linking; false with the reason.
bool ParseShotLine(const std::vector<std::string>& words, ShotLineSpec* out, std::string* why);
