// Node-graph particle systems as the authoring tool stores them: a description holding a root node with its
// root point, and picture nodes whose point-group physics place particles on a rectangle or a sector, each
// picture with its glow, radial glow and shadow. Used by the project writer and the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/graph_physics_writer.h"
#include "tools/text_writer.h"

class ArchiveWriter;

// The physics of a picture node: a constant group per parent particle, a swarm or a flow inside the figure,
// or a grid of fixed spots on it; sources that emit through a motion law or sweep a lattice over the figure;
// a track along a polyline, flat or in perspective; a picture that bursts into pieces; a text whose glyphs
// are particles (crawling along a curve when asked).
enum class GraphPhysicsKind { kGroup, kSwarm, kFlow, kFixedSpots, kSource, kLattice, kTrack, kPerspective, kExplode, kText };
// A stripe runs along the polyline of a crawling text's curve.
enum class GraphFigureKind { kNone, kRect, kSector, kStripe };

// The node that holds the physics: a picture drawing its particles, or an emitter or track node that only
// makes particles for its children to draw; a line node drawing a band of segments per particle, or a trace
// node drawing the trails its particles leave; or a 2D-text node drawing glyph particles cut from its image.
enum class GraphNodeKind { kPicture, kEmitter, kTrack, kLine, kTrace, kText };

struct GraphFigureSpec {
  GraphFigureKind kind = GraphFigureKind::kNone;
  float x = 0.0f, y = 0.0f;  // the centre, relative to the parent particle
  std::uint32_t width = 100, height = 100;                          // rectangle
  std::uint32_t outer = 100, inner = 0, direction = 90, span = 90;  // sector (degrees)
};

struct GraphGlowSpec {
  std::int32_t on = 0, blend = 3, passes = 1;
  std::uint32_t colour = 0x00FFFF, brightness = 100, quality = 50;
};

struct GraphRadialGlowSpec {
  std::int32_t on = 0, blend = 0;
  std::uint32_t size = 50, colour = 0xFFFFFF, transparency = 0;
  std::u16string imageName;  // a stored image; none: the generated soft circle
  std::int64_t imageId = 0;
};

struct GraphShadowSpec {
  std::int32_t on = 0, passes = 0;
  std::uint32_t colour = 0, opacity = 50, distance = 10, direction = 315, quality = 50;
};

// Effects on the particles of a picture, in this order; each left at its default adds nothing.
struct GraphEffectsSpec {
  std::vector<std::pair<float, std::uint32_t>> lifeColours;  // stops (place 0..1, 0xBBGGRR) of a colour over life
  std::uint32_t pulseFrequency = 0;  // a pulsation: 0 none; 50 is 2.5 radians a second of the particle's time
  std::uint32_t pulseAmplitude = 50;  // percent of the value
  std::int32_t pulseChannel = 1;      // 1 the size, 2 the opacity
  std::uint32_t gravity = 0;          // a pull: 0 none; pixels a second squared
  std::uint32_t gravityDirection = 270;  // degrees, 270 down
  std::uint32_t varyLevel = 0;        // a factor drawn once per particle: 0 none; percent
  std::uint32_t varyJitter = 0;       // the least factor, percent of the level
  std::int32_t varyChannel = 1;       // 1 the size, 2 the opacity
  std::uint32_t sweep = 0;  // the size factor x over life from 0 to sweep percent (a line's window): 0 none
};

// A line node: its segments laid end to end along x, the anchor, the window the particle's size factor x moves
// and the texture density.
struct GraphLineSegmentSpec {
  std::uint32_t length = 100, width = 25, transparency = 0;
};
struct GraphLineSpec {
  std::uint32_t anchor = 0;  // percent of the length the band moves back
  std::int32_t window = 0;   // 0 whole band, 1 reveal, 2 slide
  std::uint32_t density = 100;
  std::vector<GraphLineSegmentSpec> segments{GraphLineSegmentSpec{}};
  bool described = false;  // a description's first segment replaces the default one
};

// A trace node: the trails' colour (0xBBGGRR), point life (tenths of a second) and size, faded over the life.
struct GraphTraceSpec {
  std::int32_t on = 1;
  std::uint32_t colour = 0xFFFFFF, life = 10, size = 20;
};

// A stripe-line node: the picture draws, for each of its particles, a band along a procedural curve.
enum class GraphStripeKind { kNone, kFractal, kRandom, kPerlin };

struct GraphStripeSpec {
  GraphStripeKind kind = GraphStripeKind::kNone;
  std::int32_t grow = 0;       // 1: the particle's size factor x reveals the curve
  std::int32_t mapping = 0;    // 0 free; 1 or 2 along the parent's figure
  std::uint32_t length = 200;  // free: the curve's length in pixels; mapped: percent of the figure
  std::uint32_t width = 10;    // pixels, full width
  std::uint32_t opacity = 1;   // the opacity profile's value (1 opaque)
  std::int32_t taper = 0;      // 1: the width falls from full at the start to none at the end
  std::uint32_t count = 5;     // fractal depth, random segments or Perlin count
  std::uint32_t amplitude = 50, speed = 50;
  std::int32_t reveal = 0;     // 1: the particles' size factor x follows their life from 0 to 1
};

struct GraphPictureSpec {
  GraphPhysicsKind physics = GraphPhysicsKind::kGroup;
  GraphFigureSpec figure;
  std::uint32_t count = 1;                // per parent particle (group, swarm, flow)
  std::uint32_t columns = 3, rows = 3;    // fixed spots
  std::uint32_t speed = 100;              // swarm speed scale, flow speed
  std::uint32_t direction = 0;            // flow direction, degrees
  // Exploding pictures: how long the picture stays whole and how long it is in pieces (hundredths of a
  // second), and the pieces per parent particle.
  std::uint32_t wholeTime = 100, burstTime = 100, pieces = 100;
  std::u16string imageName;               // an image stored in the project
  std::int64_t imageId = 0;
  std::int32_t atlasColumns = 1, atlasRows = 1, cellMode = -1;  // cell mode 0 animates, 1 picks at random
  std::uint32_t size = 0;                 // 0: the image's width
  std::uint32_t colour = 0xFFFFFF, transparency = 0;
  std::int32_t additive = 0, childrenOrder = 0;
  std::uint32_t rotation = 0, rotationSpread = 0;  // degrees
  std::uint32_t spin = 0;                          // degrees per second; 0 adds no spin effect
  GraphGlowSpec glow;
  GraphRadialGlowSpec radialGlow;
  GraphShadowSpec shadow;
  GraphEffectsSpec effects;
  std::vector<GraphPictureSpec> children;
  GraphSourceSpec source;  // source and lattice
  GraphTrackSpec track;    // track and perspective
  GraphTextSpec text;      // text: what it says, its layout and how its glyphs come and go
  GraphNodeKind node = GraphNodeKind::kPicture;  // an emitter or track node draws nothing (its image unused)
  GraphStripeSpec stripe;                        // a stripe-line node in place of the plain picture
  GraphLineSpec line;    // line node
  GraphTraceSpec trace;  // trace node
  std::uint32_t spotLife = 10;  // tenths of a second a fixed spot's life takes, cycling
};

struct ParticleGraphSpec {
  float x = 0.0f, y = 0.0f;  // the root point
  std::uint32_t speed = 100;
  std::vector<GraphPictureSpec> pictures;
  std::int32_t timeLineKind = 0;  // the object's time line: 0 continuous, 1 random (a text's own line)
};

// A group moving node-graph systems together: its group point runs along a straight line from (x0, y0) to
// (x1, y1) in mode 1; the members stand where they were authored while the group point is at (x, y).
struct GraphGroupSpec {
  float x = 0.0f, y = 0.0f;
  float x0 = 0.0f, y0 = 0.0f, x1 = 100.0f, y1 = 0.0f;
  std::int32_t mode = 1;
  std::uint32_t travel = 0;  // percent of the line
  float glide = 0.0f;        // seconds in which the point runs the travel from the start, over and over; 0 stays
  bool detached = false;
  std::vector<ParticleGraphSpec> members;
};

// The "SVI_PtclSys_Constructor" block of a whole system.
void WriteParticleGraph(ArchiveWriter& w, const ParticleGraphSpec& graph);
// The "SVI_Group_Constructor" block of a group and its members.
void WriteGraphGroup(ArchiveWriter& w, const GraphGroupSpec& group);
// One "SVI_PtclSysNode_Picture" block with its subtree.
void WriteGraphPicture(ArchiveWriter& w, const GraphPictureSpec& picture);

// Stores an image beside the description in the project; false when it cannot be read.
using GraphImageLinker = std::function<bool(const std::string& file, std::u16string* name, std::int64_t* id)>;
// Whether `key` starts a line of the node-graph systems: graph, picture, child.
bool IsGraphWord(std::string_view key);
// One such line of the project description, added to `graphs`; false with a reason when it cannot be used.
// A "group X Y line X0,Y0,X1,Y1 [travel P] [glide S] [mode M] [detached 0|1]" line adds a group; a "member X Y" line
// adds a member system with its root point at (X, Y) to the last group. False with a reason when it cannot be
// used.
bool ParseGroupLine(const std::vector<std::string>& words, std::vector<GraphGroupSpec>& groups, std::string* why);
bool ParseGraphLine(const std::vector<std::string>& words, std::vector<ParticleGraphSpec>& graphs,
                    const GraphImageLinker& link, std::string* why);

// Stores a generated image in the project under `name`; false when it cannot.
using GraphImageStore = std::function<bool(const std::string& name, std::vector<std::uint8_t> bytes,
                                           std::u16string* storedName, std::int64_t* id)>;
// A "text plain|crawl [KEY VALUE]... : WORDS..." line: a 2D-text picture of the last graph whose text physics
// lays out WORDS ('|' breaks a line), with the text keys of SetTextValue and curve X,Y,X,Y... (the crawl's
// polyline). The glyph texture is stored through `store`; with a plain text the graph takes the random time
// line, a crawling one runs free.
bool ParseTextLine(const std::vector<std::string>& words, std::vector<ParticleGraphSpec>& graphs,
                   const GraphImageStore& store, std::string* why);
