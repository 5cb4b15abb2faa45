// The sprite generator base: the stored description every generator shares (lifetime, emission rate, sizes,
// speed, emitter sprites), its clock and emission, and the runtime object that keeps the generator's quad
// layers and forwards the frame to it. Quad builders and the colour rule every family writes sprites with.
#pragma once

#include <cstdint>
#include <vector>

#include "object_model/params/colour_params.h"
#include "object_model/params/scaled_params.h"
#include "player/document/document.h"
#include "player/render/render.h"
#include "sprites/generators/processes.h"

class DS_ParticlesObj;
class DS_2D_Light;
class SVI_Timing;

// Stores a value straight into a parameter: only the change-history copy follows.
template <class T>
void StoreValue(MediaParamT<T>& param, const T& value) {
  param.value = value;
  param.undo.OnParamChanged(nullptr);
}

// Gives a scaled parameter its factor, offset and value and recomputes its cached float.
void SetScale(UINTSclaleTo<float>& param, float factor, float offset, unsigned int value);

// Reads a uint32 straight into a parameter, without telling its listeners.
void ReadStored(DS_IOF_Archive& ar, MediaParamT<unsigned int>& param);
void ReadStored(DS_IOF_Archive& ar, MediaParamT<int>& param);

// The presence of a description's current time line (1 without one).
float PresenceOf(const SVI_RenderObjData& description);

class DS_ParticleGenerator : public DS_ABObj_Constructor {
 public:
  DS_ParticleGenerator();
  DS_ParticleGenerator(const DS_ParticleGenerator& other) = default;
  ~DS_ParticleGenerator() override = default;

  // The "DS_ParticleGenerator" block after its class name and version, then the base block.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  // Draws the layers of the runtime object.
  virtual void Render(DS_2D_Light* renderer, DS_ParticlesObj* live) = 0;
  // The clock step and the update of both sprite lists; the families replace it.
  virtual void Update(float t, DS_ParticlesObj* live);
  virtual void AcquireResources(DS_ParticlesObj* live) = 0;
  virtual bool NeedsPrePass() { return false; }
  // Whether the generator can lay a target over the scene (its effect and target set are there): an object that
  // cannot would leave the pre-pass picture it asked for undrawn.
  virtual bool CanCompose() const { return false; }
  // Gives a sprite emitted from `emitter` its processes.
  virtual void AddDefaultProcesses(SpriteParticle& p, const SpriteParticle& emitter);
  virtual DS_ParticleGenerator* Clone() const = 0;

  // Steps the generator clock to local time t; returns the step (speed x the elapsed time, capped at 0.2 s).
  float StepClock(float t) { return speed.Advance(t); }
  // Emits rate x (time - last emission) sprites evenly along the way each emitter sprite went since.
  void EmitFromEmitters(float time);

  UINTSclaleTo<float> lifetime;
  PerSecondCounter rate;
  UINTSclaleTo<float> particleSize;
  UINTSclaleTo<float> initialSpeed;
  MediaParamT<int> emission{0};
  MediaSpeedParam speed;
  SpriteParticleList emitters;
  SpriteParticleList emitted;
  // Ended sprites of each list, kept with their processes for the next births of that list (runtime).
  SpriteParticleList spareEmitters;
  SpriteParticleList spare;
};

// Four vertices of a sprite of width w and height h centred on m, opaque white.
void BuildSpriteQuad(QuadMeshLayer::Vertex v[4], const D3DXVECTOR3& m, float w, float h);
// Four vertices along the axes a and b (not normalised) about m, each side `size` axes long, opaque white.
void BuildOrientedQuad(QuadMeshLayer::Vertex v[4], const D3DXVECTOR3& m, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                       float size);
// A strip piece from p along d (length L): w0 wide at p, w1 wide at p + d, opaque white; texture coordinates are
// the caller's. False for a piece of no length, whose vertices all lie at p (it covers nothing).
bool BuildSegmentQuad(QuadMeshLayer::Vertex v[4], const D3DXVECTOR3& p, const D3DXVECTOR3& d, float w0, float w1,
                      float length);
// The vertex colour of a sprite: the colour's channels, alpha opacity x the colour's alpha byte, clamped.
D3DCOLOR SpriteColour(const ColorAlphaParams& colour, float opacity);

// The runtime object of every sprite generator: owns the generator clone, its quad layers and per-quad boxes.
class DS_ParticlesObj : public DS_ABObj {
 public:
  // Takes `generator` as its description and lets it acquire its resources at once.
  explicit DS_ParticlesObj(DS_ParticleGenerator* generator);
  ~DS_ParticlesObj() override;

  void Draw(DS_2D_Light* renderer) override;
  std::int32_t NeedsPrePass() override;
  void Update(float localTime) override;
  // Every quad box of layer 0, then of layer 1 and so on; false.
  bool AppendScreenRects(ScreenRectList& list) override;

  void SetLayerCount(unsigned int n);
  // Grows the layer to n quads when it holds fewer (at most a layer's 16,384) and draws n of them. A layer
  // outside the layer vector is ignored.
  void SetQuadCount(unsigned int layer, unsigned int n);
  // The layer's vertices held for writing; false for a missing layer or a failed lock.
  bool LockLayer(unsigned int layer);
  void UnlockLayer(unsigned int layer);
  // Locks both layers, or neither: when only one can be locked it is unlocked again.
  bool LockLayerPair(unsigned int first, unsigned int second);
  // Copies four vertices into quad `index` of the locked layer and keeps the quad's box.
  void SetQuad(unsigned int layer, unsigned int index, const QuadMeshLayer::Vertex v[4]);
  // A sprite quad at the sprite's position, a1 x size scale wide and high, in the colour at a2 x alpha scale.
  void WriteParticleQuad(unsigned int layer, unsigned int index, const SpriteParticle& p, float sizeScale,
                         float alphaScale, const ColorAlphaParams& colour);
  // A quad along (a1 sx, 0) and (0, a1 sy) turned by a4, always written into layer 0: its users draw one layer.
  void WriteRotatedParticleQuad(unsigned int layer, unsigned int index, const SpriteParticle& p, float sx, float sy,
                                float alphaScale, const ColorAlphaParams& colour);

  unsigned int LayerCount() const { return static_cast<unsigned int>(layers.size()); }
  // The quads of the layer to draw; 0 for a missing layer.
  unsigned int QuadCount(unsigned int layer) const { return layer < quadCounts.size() ? quadCounts[layer] : 0u; }

  std::vector<QuadMeshLayer> layers;
  std::vector<std::vector<QuadRectF>> rectangles;
  DS_ParticleGenerator* generator;
  std::vector<std::uint32_t> quadCounts;
};
