// The stored levels of the node-graph physics that emit from sources, sweep lattices and run along tracks, and
// of the motion laws a source figure holds, as the authoring tool writes them. Each writer stops above the
// point-list level (or the constant-group level of a track), which the caller writes with its figure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ArchiveWriter;

enum class GraphLawKind { kNone, kKinematic, kVector, kNormal, kRadial, kSpiral, kTunnel, kLoop, kVelocityField };

struct GraphLawSpec {
  GraphLawKind kind = GraphLawKind::kNone;
  std::uint32_t speed = 100, jitter = 0;
  std::uint32_t direction = 0, spread = 0;  // vector and normal, degrees
  std::uint32_t sign = 0;                   // radial: 0 outward, 1 inward, 2 random
  std::uint32_t depth = 0;                  // tunnel
  std::uint32_t detach = 0;
};

struct GraphSourceSpec {
  std::uint32_t emission = 10;  // particles per window
  float window = 1.0f, pause = 0.0f, delay = 0.0f;  // seconds
  std::uint32_t life = 10;      // tenths of a second
  GraphLawSpec law;             // the source figure's
  bool lattice = false;         // set by the writer from the picture's physics
  std::uint32_t vCount = 5, uCount = 5;
  std::uint32_t vStep = 0, uStep = 0;  // hundredths of a second
  std::int32_t flipV = 0, flipU = 0;
};

struct GraphTrackSpec {
  bool perspective = false;  // set by the writer from the picture's physics
  std::vector<float> points;  // x, y pairs of a polyline, relative to the parent particle
  std::uint32_t speed = 50;
  std::int32_t pingPong = 1, easing = 0, orientation = 0;
  std::uint32_t depth = 50;  // tenths
  std::int32_t reverse = 0;
  std::uint32_t startPause = 0, endPause = 0;  // hundredths of a second
  std::int32_t hideStart = 0, hideEnd = 0;
};

// One motion-law block (nothing for kNone).
void WriteMotionLaw(ArchiveWriter& w, const GraphLawSpec& law);
// The source-figure or lattice block down to the life-limit level; the point-list level follows.
void WriteSourceLevels(ArchiveWriter& w, const GraphSourceSpec& source);
// The track (or perspective track) block down to its motion fields; the constant-group level follows.
void WriteTrackLevels(ArchiveWriter& w, const GraphTrackSpec& track);

// One KEY VALUE setting of a source, lattice or track in a project description (numbers comma-separated):
// emission N, window, pause, delay (hundredths of a second), life (tenths), law NAME (kinematic, vector, normal,
// radial, spiral, tunnel, loop, field), law_speed, law_direction, law_spread, law_sign, law_depth, detach;
// lattice V,U, steps V,U (hundredths), flip_u, flip_v; curve X,Y,X,Y..., track_speed, pingpong, depth (tenths),
// reverse, start_pause, end_pause (hundredths), hide_start, hide_end. False for another key or a bad value.
bool SetSourceOrTrackValue(GraphSourceSpec& source, GraphTrackSpec& track, const std::string& key,
                           const std::string& value);
