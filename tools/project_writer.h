// Writes whole project archives: the header, the slide show with its slides, renderers, cameras and play
// list, and a resource store holding the slides' background images. The embedded-project generator writes
// the player's own project with it, and tests write the projects they play.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/guid.h"
#include "tools/graph_writer.h"

class ArchiveWriter;

struct CameraPointSpec {
  float x = 0.0f, y = 0.0f, z = 0.0f;  // background-image pixels
  float travel = 4.0f;                  // seconds to the next point
  std::int32_t zoom = 100;              // percent
};

struct CameraSpec {
  std::int32_t mode = 0;  // 0 still, 1 random drift, 2 path
  std::int32_t zoom = 120;
  std::int32_t speed = 50;
  std::int32_t pathViewWidth = 0, pathViewHeight = 0;
  std::vector<CameraPointSpec> points;
};

// Particle trees: a root at (x, y) with a chain of stems (the first makes particles from the root particle,
// each next one from the particles of the one before) and leaves below the last stem that draw the particles
// their own geometries make from that stem's.
enum class ParticleGeometryKind {
  kPoint, kSwarm, kGroup, kTrace,
  // Emitters: released continuously while the parent lives.
  kEmitPoint, kEmitCircular, kEmitSector, kEmitRect, kEmitField, kEmitStream, kEmitLine, kEmitPath
};

// The emission settings of the emitter kinds. Their count (per period) and speed are the geometry's `count` and
// `speed`; width and height size their rectangle figure (the field kind: the field itself).
struct EmitterSpec {
  float life = 2.0f, period = 1.0f, pause = 0.0f, delay = 0.0f;
  std::uint32_t speedJitter = 0;
  std::int32_t attached = 0;
  std::uint32_t direction = 0, spread = 360;  // degrees: sector, rectangle, path and stream kinds
  std::uint32_t secondDirection = 0;          // stream
  std::uint32_t radialSpeed = 0;              // circular
  std::int32_t radialDirection = 0, inward = 0, outline = 0, absolute = 0;
  std::uint32_t perspective = 0;  // field, percent
  // Line and path kinds: the control points of the path; stream: its two ends.
  std::vector<std::pair<float, float>> points;
};

struct ParticleGeometrySpec {
  ParticleGeometryKind kind = ParticleGeometryKind::kPoint;
  float x = 0.0f, y = 0.0f;  // spawn offset
  std::uint32_t size = 100, sizeJitter = 0, transparency = 0;
  // Swarm: children per parent wandering in a width x height rectangle.
  std::uint32_t count = 10, speed = 25, changeRate = 50, steering = 20;
  std::uint32_t width = 100, height = 100;
  // Group: rows x columns on a width x height rectangle, phases in degrees.
  std::uint32_t rows = 2, columns = 2, rowPhase = 0, columnPhase = 0;
  std::int32_t random = 0;
  EmitterSpec emitter;
};

// A plain leaf, a trace leaf drawing a trail behind each particle, a balloon blending its image with two
// light maps, or a curve leaf drawing a curve stripe for each particle.
enum class ParticleLeafType { kPlain, kTrace, kBalloon, kCurve };

// A curve leaf: a fractal curve of `depth` subdivisions (`amplitude` x 0.004 across, changing at `speed` x 0.1)
// for each parent particle, drawn `length` units long as a stripe of the leaf's size in width, with an inner
// glow of `glowQuality` (0: none) in `glowColour` (0xBBGGRR) at `glowTransparency` percent.
struct ParticleCurveSpec {
  std::uint32_t depth = 4, amplitude = 50, speed = 10;
  std::uint32_t length = 200;
  std::uint32_t glowQuality = 0, glowColour = 0xFFFFFF, glowTransparency = 0;
};

struct ImageLinkSpec {
  std::u16string name;
  std::int64_t id = 0;
};

struct ParticleLeafSpec {
  ParticleGeometrySpec geometry;
  std::u16string imageName;  // an image stored in the project (ProjectSpec::images)
  std::int64_t imageId = 0;
  std::uint32_t size = 16;  // quad width in pixels
  std::int32_t blend = 0;   // 1 additive
  std::int32_t glowMode = 0, glowBlur = 1;
  std::uint32_t glowQuality = 50, glowColour = 0xFFFFFF, glowBrightness = 50;
  std::vector<std::uint32_t> colours{0xFFFFFF};
  std::int32_t colourMode = 0;
  std::uint32_t transparency = 0;
  ParticleLeafType type = ParticleLeafType::kPlain;
  float trailLifetime = 1.0f;  // trace: seconds a trail point lives
  // Balloon: the two light-map images after the leaf's own, and their opacities in percent.
  std::vector<ImageLinkSpec> lightMaps;
  std::uint32_t lightOpacity[2] = {100, 100};
  ParticleCurveSpec curve;
};

struct ParticleTreeSpec {
  float x = 0.0f, y = 0.0f;
  std::uint32_t size = 100, transparency = 0, speed = 100;
  std::vector<ParticleGeometrySpec> stems{ParticleGeometrySpec{}};
  std::vector<ParticleLeafSpec> leaves;
  // Stored as a preset holding the tree, with the preset's value.
  bool preset = false;
  std::uint32_t presetValue = 0;
};

// An image the project's objects link by name and id, stored in the project.
struct ImageSpec {
  std::u16string name;
  std::int64_t id = 0;
  std::vector<std::uint8_t> bytes;
};

// A multi-frame image the project's objects link: each frame's bytes and how long it shows (seconds).
struct FramedImageSpec {
  std::u16string name;
  std::int64_t id = 0;
  std::vector<std::pair<std::vector<std::uint8_t>, float>> frames;
};

struct SlideSpec {
  std::uint32_t mode = 0;  // 1 holds the slide
  float fadeIn = 1.0f, showTime = 10.0f, fadeOut = 1.0f;
  std::u16string name;
  // The background image: a file link by name whose bytes travel in the project's store.
  std::u16string imageName;
  std::int64_t imageId = 1;
  std::vector<std::uint8_t> imageBytes;
  CameraSpec camera;
  // A special background: its own block (tools/background_writer.h), written before the "DS_2D_Light" block
  // that ends it; empty for the plain renderer.
  std::vector<std::uint8_t> renderer;
  // Object description blocks, already encoded (class name, version, fields), drawn by the slide.
  std::vector<std::vector<std::uint8_t>> descriptions;
  // Particle trees, drawn after the descriptions.
  std::vector<ParticleTreeSpec> trees;
  // Node-graph particle systems, drawn after the trees.
  std::vector<ParticleGraphSpec> graphs;
  // Groups moving node-graph systems together, drawn after the systems.
  std::vector<GraphGroupSpec> groups;
};

struct TrackSpec {
  std::u16string name;
  std::u16string path;              // the file that plays
  std::vector<std::uint8_t> bytes;  // the music itself when it travels in the project
  std::uint32_t volume = 100;
};

// An image the store keeps under a GUID (the lake's normal map).
struct GuidImageSpec {
  GUID guid{};
  std::u16string name;
  std::uint8_t flag = 1;
  std::vector<std::uint8_t> bytes;
};

// Bytes the project keeps for a module resource link (a compiled effect), as one byte record.
struct ByteRecordSpec {
  std::u16string module;
  std::int64_t id = 0;
  std::vector<std::uint8_t> bytes;
};

struct ProjectSpec {
  std::vector<SlideSpec> slides;
  std::vector<ImageSpec> images;  // besides the slides' backgrounds
  std::vector<ByteRecordSpec> byteRecords;
  std::vector<FramedImageSpec> framedImages;
  std::vector<GuidImageSpec> guidImages;
  // Copies of module resources (name: the module, id: the resource id), stored as the link's records; read in
  // place of a module that is absent.
  std::vector<ImageSpec> moduleCopies;
  std::vector<TrackSpec> tracks;
  std::uint32_t setting = 1;
};

// A whole word as a number (integers in decimal or with 0x); false for anything else.
bool ToFloat(const std::string& s, float* out);
bool ToInt(const std::string& s, std::int32_t* out);
bool ToUInt(const std::string& s, std::uint32_t* out);
// Numbers separated by commas, each a float; exactly `count` of them.
bool ToFloats(const std::string& s, std::vector<float>* out, std::size_t count);

// The blocks, in archive order.
void WriteProjectHeader(ArchiveWriter& w);
void WriteSlideShow(ArchiveWriter& w, const ProjectSpec& project);
void WriteSlide(ArchiveWriter& w, const SlideSpec& slide);
void WriteCamera(ArchiveWriter& w, const CameraSpec& camera);
void WriteTrack(ArchiveWriter& w, const TrackSpec& track);
void WriteParticleGeometry(ArchiveWriter& w, const ParticleGeometrySpec& geometry);
void WriteParticleTree(ArchiveWriter& w, const ParticleTreeSpec& tree);
// The store: one image record per distinct background image, and the frames of the listed images.
void WriteResourceStore(ArchiveWriter& w, const ProjectSpec& project);
// The object block of a description: with a period, a manual time line showing it from showStart to showEnd
// of every period (seconds); without one, the plain block (always shown). A non-null `id` is stored as the
// description's GUID (with a continuous time line when there is no period); `timeMode` is the time line's
// presence mode (stored only in the full block).
void WriteObjectBlockShowing(ArchiveWriter& w, std::u16string_view name, float period, float showStart,
                             float showEnd, const GUID& id = GUID{}, std::int32_t timeMode = 0);
// Header, slide show and store.
std::vector<std::uint8_t> ProjectBytes(const ProjectSpec& project);

// Reads a project from its readable description (see resources/project/player.project). Paths in it are
// relative to `baseDir`. False with a message naming the line when the text cannot be used.
bool ParseProjectDescription(std::string_view text, const std::filesystem::path& baseDir, ProjectSpec* out,
                             std::string* error);

// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>* out);

// Classic particle systems as the editor stores them: a burst throwing `count` particles each time it is
// shown, or a fountain throwing rate / 5 particles a second, from (x, y) into the sector `direction` +-
// `spread` / 2 degrees at speed x 4 pixels a second until they have flown `range` pixels. They draw with the
// engine effect link "assetpack.dll" 185 and glow through the blur 202.
enum class ClassicSystemKind { kBurst, kFountain };

struct ClassicSystemSpec {
  ClassicSystemKind kind = ClassicSystemKind::kFountain;
  float x = 0.0f, y = 0.0f;
  std::u16string imageName;  // an image stored in the project (ProjectSpec::images)
  std::int64_t imageId = 0;
  std::uint32_t size = 16;  // quad width in pixels
  std::vector<std::uint32_t> colours{0xFFFFFF};
  std::int32_t colourMode = 0;
  std::uint32_t transparency = 0;
  std::uint32_t count = 10, speed = 25, range = 200, rate = 100;
  std::uint32_t direction = 90, spread = 30, radius = 0;
  std::int32_t focusMode = 0, spreadInDepth = 0;
  // Percent of the life: size grows until growEnd from startSize and shrinks from shrinkStart to endSize;
  // the opacity fades in until fadeInEnd and out from fadeOutStart.
  std::uint32_t growEnd = 0, shrinkStart = 100, startSize = 0, endSize = 0;
  std::uint32_t fadeInEnd = 0, fadeOutStart = 100, startOpacity = 0;
  std::int32_t blend = 0;  // 1 additive
  std::int32_t glowMode = 0, blurPasses = 2;
  std::uint32_t blurQuality = 50, glowColour = 0x00FFFF, glowBrightness = 100;
  std::int32_t gravityDirection = 0;  // 1 down, 2 up (with flags bit 0)
  std::uint32_t gravity = 0, flags = 0;
  std::uint32_t systemSpeed = 100;  // percent
  std::uint32_t airResistance = 0;  // percent of the velocity taken away each second
  // Image links stored after the first (a static text's background image).
  std::vector<ImageLinkSpec> moreImages;
};

// The engine block (version 11), without a class name or version of its own.
void WriteClassicEngine(ArchiveWriter& w, const ClassicSystemSpec& system);
// The whole description: the burst or fountain block, the system block and the object block.
void WriteClassicSystem(ArchiveWriter& w, const ClassicSystemSpec& system);
std::vector<std::uint8_t> ClassicSystemBytes(const ClassicSystemSpec& system);

// The other classic systems, named by their stored class: splash, spray and stream systems, the vortex, the
// field and the ready-made presets over fountains, sprays and streams. `base` gives the engine look and the
// shared values (position, rate, speed value, range, direction, spread, count, radius); the rest are below.
struct ClassicVariantSpec {
  std::u16string className;
  ClassicSystemSpec base;
  std::uint32_t life = 200;                  // hundredths of a second (splash, spray, stream, field)
  float width = 200.0f, height = 100.0f;     // the area or stream quad, centred on the position
  std::uint32_t wind = 50;                   // smoke: value x 10 - 500 pixels a second
  std::uint32_t arms = 1, angular = 0, pattern = 0;  // vortex
  std::uint32_t fill = 50;                   // field: percent of the slots occupied
  std::vector<std::pair<float, float>> points;  // field slots
};

// True for a class name WriteClassicVariant writes.
bool IsClassicVariantClass(std::u16string_view className);
// The whole description of the variant: its own blocks, the system block and the object block.
void WriteClassicVariant(ArchiveWriter& w, const ClassicVariantSpec& variant);

// Rain on glass over a pane, a beam of soft rays, or a flight through a field born in the area, drawn with the
// engine of `look` (its image, quad size, colours, blend and glow). The pane, the field or the beam's bottom
// edge spans left..right; the beam's top edge is `topWidth` percent of it, centred.
enum class ClassicAreaKind { kRainOnGlass, kRayOfLight, kThroughSpace };

struct ClassicAreaSpec {
  ClassicAreaKind kind = ClassicAreaKind::kRainOnGlass;
  ClassicSystemSpec look;
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  // Rain: drops a second x 5, drop gravity (pixels a second squared), fall direction (degrees, 270 down).
  std::uint32_t rate = 100, gravity = 0, direction = 270;
  // Rays: how many, life (tenths of a second), top width (pixels), drift (beam widths a second x 5,000)
  // with their jitter percentages, widening (x 0.05 + 1 at the bottom), head, tail fade (percent of the
  // length) and side fade (beam widths x 200).
  std::uint32_t topWidth = 100;
  std::uint32_t count = 8, life = 40, lifeJitter = 0, width = 40, widthJitter = 0, drift = 100, driftJitter = 0;
  std::uint32_t widening = 0, headFade = 20, tailFade = 30, sideFade = 20;
  // Through-space (about the area's middle, with `rate`): turn (degrees a second x 2.5), reverse, outward,
  // flight speed (percent).
  std::uint32_t turn = 0, reverse = 0, outward = 0, flight = 100;
};

void WriteClassicAreaSystem(ArchiveWriter& w, const ClassicAreaSpec& system);
std::vector<std::uint8_t> ClassicAreaSystemBytes(const ClassicAreaSpec& system);

// A single quad drawn with the engine of `look` (its image, size, first colour, transparency, blend and glow):
// a static object over the rectangle left..right, top..bottom turning at rotation x 0.4 degrees a second
// (the other way with reverse), or an object travelling along `points` and back, travel x 0.1 pixels a
// frame, sized by the engine size in percent of the image and oriented by `orientation` (0 upright, 1 along
// the travel, 2 mirrored going left, 3 mirrored going down).
struct ClassicQuadSpec {
  bool onPath = false;
  ClassicSystemSpec look;
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  std::uint32_t rotation = 0;
  std::int32_t reverse = 0;
  std::vector<std::pair<float, float>> points;
  std::uint32_t travel = 10;
  std::int32_t orientation = 0;
};

void WriteClassicQuadSystem(ArchiveWriter& w, const ClassicQuadSpec& system);

// Growing and sliding lines: a ribbon `width` pixels wide along the path through `points`, drawn by the line
// engine of `ribbon` (its image, colours, transparency, blend: 1 multiplies the ribbon over the scene, glow).
// A growing line draws its path from the start while it fades in and withdraws while it fades out (towards
// the end with `retract`); a sliding line moves a stretch of `length` pixels through the path once an
// appearance (from the other end every second time with `alternate`). With `head` above 0 a head particle of
// that size rides the front end, drawn with `headImage` (else the ribbon's image) in `headColour`. The line shows on a random time
// line: `shown` seconds between fades of `fade` seconds, hidden `hidden` seconds; shown 0 keeps it on the
// continuous time line. Envelopes: ramp-in end, ramp-out start, start value, end value (percent).
enum class ClassicLineKind { kGrowing, kSliding };

struct ClassicLineSpec {
  ClassicLineKind kind = ClassicLineKind::kGrowing;
  std::vector<std::pair<float, float>> points;
  ClassicSystemSpec ribbon;
  std::uint32_t width = 16;
  std::uint32_t widthEnvelope[4] = {0, 100, 0, 0};
  std::uint32_t alphaEnvelope[4] = {0, 100, 0, 0};
  std::uint32_t length = 100;
  std::int32_t alternate = 0, retract = 0;
  std::uint32_t head = 0;
  std::uint32_t headColour = 0xFFFFFF;
  // The head particle's image: the ribbon's when empty; the description names it by file.
  ImageLinkSpec headImage;
  std::string headImageFile;
  float fade = 0.0f, shown = 0.0f, hidden = 0.0f;
};

void WriteClassicLine(ArchiveWriter& w, const ClassicLineSpec& line);
std::vector<std::uint8_t> ClassicLineBytes(const ClassicLineSpec& line);
// A "growing" or "sliding" description line split into words; false with the reason.
bool ParseClassicLine(const std::vector<std::string>& words, ClassicLineSpec* out, std::string* why);

// A classic system's setting by its description key, as the fountain line takes it; false for an unknown key
// or a bad value. The line systems' writer shares it for their engines.
bool SetClassicSystemValue(ClassicSystemSpec& system, const std::string& key, const std::string& value);

// Particles along a drawn path and wandering particles, drawn with the engine of `look`: a stream running the
// path from its first point (particle path), a pen dropping `look.count` particles along the path while the
// object is shown (particle trace), `look.count` particles wandering in the area (Brownian) and fireflies
// shedding trails drawn with the engine of `trail`. The path's stream takes `look.rate` (x 0.2 a second) and
// `look.speed` (pixels a second), the trace's particles drift off at `look.speed`.
enum class ClassicWandererKind { kPath, kTrace, kBrownian, kFireflies };

struct ClassicWandererSpec {
  ClassicWandererKind kind = ClassicWandererKind::kPath;
  ClassicSystemSpec look;
  std::vector<std::pair<float, float>> points;      // path and trace: control points
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;  // Brownian and fireflies: the area
  // Path: speed variation and band width (pixels), wave mode (0 harmonic, 1 noise) and frequency, start and
  // end width and ramp (percent).
  std::uint32_t variation = 0, width = 0, waveFrequency = 0, startWidth = 100, endWidth = 100;
  std::uint32_t startRamp = 0, endRamp = 100;
  std::int32_t wave = 0;
  // Trace: particle life (hundredths of a second), scatter (pixels); a manual time line shows the object from
  // showStart to showEnd seconds of every `period` seconds (period 0: continuous, which draws no trace).
  std::uint32_t life = 100, scatter = 0;
  float showStart = 0.0f, showEnd = 0.0f, period = 0.0f;
  // Brownian and fireflies: motion scale, change rate, steering time (stored values).
  std::uint32_t motion = 25, change = 0, steering = 0;
  // Fireflies' trails: rate (x 0.2 a second per firefly), life (hundredths), disc (percent of the firefly's
  // size), spread (0 in, 50 stay, 100 out).
  std::uint32_t trailRate = 50, trailLife = 50, trailShare = 100, trailSpread = 100;
  ClassicSystemSpec trail;
};

void WriteClassicWanderer(ArchiveWriter& w, const ClassicWandererSpec& system);
std::vector<std::uint8_t> ClassicWandererBytes(const ClassicWandererSpec& system);
// True for the first word of a particle_path, particle_trace, brownian or fireflies line.
bool IsClassicWandererWord(const std::string& word);
// The words of such a line, images not linked; `imageWords` gets the places of the image file words.
bool ParseClassicWandererLine(const std::vector<std::string>& words, ClassicWandererSpec* out,
                              std::vector<std::size_t>* imageWords, std::string* why);

// Curve leaves: the fields the curve leaf stores before its leaf block, and the description keys that make a
// leaf a curve leaf (curve DEPTH) and set it up (curve_length, curve_amplitude, curve_speed, inner_glow
// QUALITY, inner_glow_colour, inner_glow_fade). SetCurveLeafValue answers false for other keys in `*known`.
void WriteCurveLeafFields(ArchiveWriter& w, const ParticleLeafSpec& leaf);
bool SetCurveLeafValue(ParticleLeafSpec& leaf, const std::string& key, const std::string& value, bool* known);
