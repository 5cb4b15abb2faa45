// Line systems: a textured ribbon along a path, drawn by a second engine block (the line engine) beside the
// system's own engine, which draws the system's particles. The line engine can multiply its ribbon over the
// scene through a prerender surface. The ribbon is cut into quads between nodes; the quad builders and the
// line engine's drawing serve every line kind (growing, sliding, shooting and waving lines).
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/curve_samples.h"
#include "geometry/paths.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/description.h"
#include "particles/core/particle_core.h"
#include "player/render/render.h"

class DS_IOF_Archive;
class DS_2D_Light;
class SVI_ParticleSystemMech;

// Samples a line path takes per segment.
inline constexpr int kLineSamplesPerSegment = 100;
// Most samples a line path keeps (as many as an emission path), whatever its stored point count, and the
// control points that give them.
inline constexpr std::size_t kMaxLineSamples = kMaxPathSamples;
inline constexpr std::size_t kMaxLinePathPoints = kMaxLineSamples / kLineSamplesPerSegment + 1;

// The line engine's second technique: the ribbon multiplied over the scene.
inline constexpr const char* kBlendMultiplyTechnique = "BlendMultiplay";

// A ribbon's engine and the surface it multiplies the ribbon through. Members are destroyed surface first.
class LineEngineBlock {
 public:
  LineEngineBlock() = default;
  // The stored values of the engine; the surface is made again on binding.
  LineEngineBlock(const LineEngineBlock& other) : engine(other.engine) {}
  LineEngineBlock& operator=(const LineEngineBlock&) = delete;

  // The engine's effects, the surface sized to the back buffer and its render target made.
  void AcquireDevice();
  // The ribbon layer: glow-2 pre-pass step, glow, then the ribbon blended normally or multiplied over the
  // scene. A blend mode other than 0 and 1 draws as 0.
  void Render(SVI_ParticleSystemMech* mech, std::size_t layer, DS_2D_Light* renderer, std::int32_t* pendingPrePass);
  // Whether the ribbon is multiplied over the scene (blend mode 1; other values draw normally).
  bool Multiplies() const { return engine.blendMode.value == 1; }
  // Pre-pass steps the ribbon takes: one for the multiply, one for glow mode 2.
  std::uint32_t PrePassCount() const;

  ClassicParticleEngine engine;
  SVI_PrerenderSurface surface;
};

// The line engine's stored fields: engine version (int32), image name (wide string), engine block.
void ReadLineEngine(DS_IOF_Archive& ar, LineEngineBlock& line);
// The two engines exchange their stored values (blocks of versions 0 and 1 stored them the other way round).
void ExchangeEngines(ClassicParticleEngine& a, ClassicParticleEngine& b);
// Pre-pass count of a line system: the line engine's steps, plus the base engine's glow mode 2 when the
// system's particles are drawn; at most 3.
std::uint32_t LinePrePassCount(const LineEngineBlock& line, int withParticles, const ClassicParticleEngine& base);

// One node of a ribbon (18 floats).
struct RibbonNode {
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 tangent{1.0f, 0.0f, 0.0f};
  D3DXVECTOR3 left{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 right{0.0f, 0.0f, 0.0f};
  float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
  float v = 0.0f;
  float edgesValid = 0.0f;
};
static_assert(sizeof(RibbonNode) == 18 * sizeof(float), "a ribbon node is 18 floats");

// The node's colour: the red, green and blue bytes of `colour` (0x00BBGGRR) and alpha on a 0 to 255 scale.
void SetRibbonNodeColour(RibbonNode& node, COLORREF colour, float alpha255);
// The node's edges at +- the normal of its tangent x width / 2; the mark is set.
void SetRibbonEdges(RibbonNode& node, float width);
// The vertex colour of a node: each channel as a byte (clamped), alpha in the top byte.
D3DCOLOR RibbonNodeColour(const RibbonNode& node);

// Distances below this (in pixels) are rounding noise: nodes so close count as one, a path so short has no length.
inline constexpr float kRibbonEpsilon = 1e-3f;

// The quad between two nodes (four vertices: current left, previous left, current right, previous right).
// The edges of `current` are found here. A mitred quad keeps the ribbon's width across bends; the mitre is
// limited to kMaxRibbonMitre x the half width. A current node within kRibbonEpsilon of the previous one
// becomes a copy of it.
inline constexpr float kMaxRibbonMitre = 4.0f;
void BuildRibbonQuad(QuadMeshLayer::Vertex* quad, const RibbonNode& previous, RibbonNode& current, float width);
// Edges from the current tangent, half width width / 2.
void BuildRibbonQuadFromTangent(QuadMeshLayer::Vertex* quad, const RibbonNode& previous, RibbonNode& current,
                                float width);
// As BuildRibbonQuad, the current tangent first turned along the segment (half width exactly width / 2).
void BuildRibbonQuadAlongSegment(QuadMeshLayer::Vertex* quad, const RibbonNode& previous, RibbonNode& current,
                                 float width);

// The system that draws a ribbon along its path: the ribbon in layer 0 by the line engine, the system's
// particles in layer 1 when withParticles is set. Only derived classes are read from projects.
class SVI_LineCtrl : public SVI_ParticleSystemCtrl {
 public:
  SVI_LineCtrl();
  SVI_LineCtrl(const SVI_LineCtrl& other);
  ~SVI_LineCtrl() override;

  // The block body of the given version, then the system block; versions 0 and 1 exchange the engines.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  std::int32_t GetKind() const override { return 9; }
  std::uint32_t PrePassCount() const override;
  // The system binding, then the samples.
  void BindMech(SVI_ParticleSystemMech* runtime) override;
  // The ribbon (layer 0), then the particles (layer 1) when withParticles is set.
  void Render(DS_2D_Light* renderer, std::int32_t* pendingPrePass) override;

  // The path's samples, 100 a segment, from the last control point when reversed.
  void RebuildSamples();
  // The path's total length as the last sample build found it; a path of coinciding points has none, though
  // its samples add up rounding noise.
  float PathLength() const { return path.totalLength >= kRibbonEpsilon ? path.totalLength : 0.0f; }

  SplinePath path;
  MediaParamT<int> withParticles{0};
  LineEngineBlock line;
  SVI_MediaFloat headOffsetAcross{0.0f};
  SVI_MediaFloat headOffsetAlong{0.0f};
  std::int32_t reversed = 0;
  CurveSamples samples;
};

// A line system whose ribbon runs along the path between two arc lengths, with width and opacity envelopes
// and one head particle at the front end.
class SVI_StaticLineCtrl : public SVI_LineCtrl {
 public:
  SVI_StaticLineCtrl();
  SVI_StaticLineCtrl(const SVI_StaticLineCtrl& other);
  ~SVI_StaticLineCtrl() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // Line engine textures and device objects, two layers (ribbon, head particle) and the head particle.
  void BindMech(SVI_ParticleSystemMech* runtime) override;
  // The system clock and the base engine's clocks only; derived classes build the ribbon.
  void Advance(float t) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  std::size_t EmitParticles(float) override { return 0; }

  // Ribbon width at a node x from the front of the drawn stretch: maxWidth's raw value here.
  virtual float Width(float x);
  // Ribbon opacity at a node, 0 to 255: the base engine's transparency byte here.
  virtual float Alpha(float x);

  // Layer 0 from arc length s0 to s1 (s0 <= s1), then the head particle at the front end into layer 1.
  void BuildRibbon(float s0, float s1);
  // The head particle's routines replaced by a head life of `lifeSpan` set up with the base engine; age 0.
  void RestartHead(float lifeSpan);
  RoutineParticle* Head() const { return head.empty() ? nullptr : head.front().get(); }
  // The head particle's opacity share becomes 0 and it is drawn no more until its next restart.
  void HideHead();

  PercentParams4 widthEnvelope;
  UINTSclaleTo<float> maxWidth{1.0f, 0.0f};
  PercentParams4 alphaEnvelope;
  RoutineParticleList head;
  // Set by HideHead, cleared by RestartHead: layer 1 holds no quad.
  bool headHidden = false;

 private:
  // The nodes of the stretch: the cursor's walk from s0 over s1 - s0.
  void CollectNodes(float s0, float s1);
  void WriteRibbon();
  void PlaceHead();

  std::vector<RibbonNode> nodes_;
  std::vector<float> widths_;
};

// The transparency byte of an engine's colour list, 0 to 255.
float TransparencyByte(const ClassicParticleEngine& engine);
