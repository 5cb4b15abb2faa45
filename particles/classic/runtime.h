// The runtime object of the classic particle systems: it carries a bound description through the frame,
// keeps the description's quad layers and draws them. The drawing rules of the engine block (one quad per
// particle, its opacity, the particle pass and the glow pass) live here beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "object_model/params/safe_ptr.h"
#include "object_model/params/scaled_params.h"
#include "player/document/document.h"
#include "player/render/render.h"

class ClassicParticleEngine;
class DS_2D_Light;
class RoutineParticle;
class SVI_ParticleSystemCtrl;
struct ID3DXEffect;
struct ImageTexture;

// Most quads one layer holds (16-bit indices); a system holds at most this many particles.
constexpr std::size_t kMaxLayerQuads = QuadBatch::kMaxQuads;

// The texture coordinates of vertices 0 to 3 of every quad: the part of the power-of-two texture the image
// covers, mirrored as the engine says.
struct QuadTexCoords {
  static QuadTexCoords Of(const ImageTexture* record, const ClassicParticleEngine& engine);
  float u[4];
  float v[4];
};

class SVI_ParticleSystemMech : public DS_ABObj {
 public:
  // Takes `ctrl` as its owned description; no layers until the description binds itself.
  explicit SVI_ParticleSystemMech(SVI_ParticleSystemCtrl* ctrl);
  ~SVI_ParticleSystemMech() override;

  // The description's render: its pre-pass step (glow mode 2) is taken there, not here.
  void Render(DS_2D_Light* renderer, std::int32_t* prePassCount) override;
  // 0 while disabled, else the description's pre-pass count.
  std::int32_t NeedsPrePass() override;
  // The description's frame step at the object's local time.
  void Update(float localTime) override;

  // Resizes the layer list and the quad-count list beside it (new counts 0).
  void ResizeLayers(std::size_t n);
  // Grows the layer's buffers to exactly n quads when they hold fewer, writes the texture coordinates
  // of every quad and sets the layer's quad count to n. Answers whether the buffers were made anew.
  bool SetLayerQuads(std::size_t layer, std::uint32_t n, const ImageTexture* record,
                     const ClassicParticleEngine& engine);
  // SetLayerQuads without the texture coordinates, for builders that write whole vertices.
  bool GrowLayer(std::size_t layer, std::uint32_t n);
  // Texture coordinates of every quad the layer holds: the part of the texture the image covers,
  // mirrored as the engine says. Nothing for a missing layer or one that does not lock.
  void FillLayer(std::size_t layer, const ImageTexture* record, const ClassicParticleEngine& engine);
  // The four vertex colours of one quad (vertices 0 to 3): the description's first colour with alpha
  // opacity x its transparency byte.
  void WriteQuadColor(QuadMeshLayer::Vertex* vertices, float opacity) const;
  // Every pass of the technique over the layer's quads, with the current render context's transforms.
  void DrawLayer(ID3DXEffect* effect, const char* technique, std::size_t layer);

  // The layer's vertices locked for writing; null for a missing layer or a failed lock.
  QuadMeshLayer::Vertex* LockLayer(std::size_t layer);
  void UnlockLayer(std::size_t layer);

  SVI_ParticleSystemCtrl* ctrl;
  std::vector<QuadMeshLayer> layers;
  std::vector<std::uint32_t> quadCounts;
};

// The envelope of a PercentParams4 (ramp-in end, ramp-out start, start value, end value) at the life
// fraction t. A ramp-out that starts at 100 percent gives the end value past the end of the life.
float EnvelopeFactor(const PercentParams4& envelope, float t);
