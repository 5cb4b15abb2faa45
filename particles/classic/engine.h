// The parameter and state block every classic particle system embeds: the particle image with its atlas grid
// and frame animation, the effect that draws the particles, the look of a particle over its life, simple
// motion, the glow pass, and at run time the textures, the effect and the blur surface. It is stored inside
// the system's block without a class name or version of its own; the system writes the version before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "object_model/archive/svi_string.h"
#include "object_model/params/colour_params.h"
#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/routine_particle.h"
#include "platform/base/com_ref.h"
#include "platform/d3d9/d3d9.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

class DS_2D_Light;
class DS_IOF_Archive;
class SVI_ParticleSystemMech;
struct ID3DXEffect;

// `flags` bits of the engine.
enum ClassicEngineFlag : std::uint32_t {
  kEngineMotion = 1,          // gravity acceleration and, with drag above 0, air resistance for new particles
  kEngineMipTextures = 2,     // textures made with the default filter instead of none
  kEngineFixedScale = 4,      // a particle's scale is its first random value, nothing else applied
  kEngineFixedOpacity = 8,    // a particle's opacity is its second random value, nothing else applied
  kEngineOscillations = 16,   // new particles get the along and across oscillations
};

// Techniques of the particle pass by `blendMode`.
inline constexpr const char* kBlendNormalTechnique = "BlendNormal";
inline constexpr const char* kBlendSumTechnique = "BlendSum";

class ClassicParticleEngine {
 public:
  // The defaults; fields the stored block always sets (`reverseFrames`, the mirrors, `size`,
  // `gravityDirection`) start at 0.
  ClassicParticleEngine();
  // The stored values and both clocks; never the textures, the effect or the blur targets.
  ClassicParticleEngine(const ClassicParticleEngine& other);
  ClassicParticleEngine& operator=(const ClassicParticleEngine&) = delete;
  ~ClassicParticleEngine();

  // Every stored parameter takes the other block's value, telling its listeners where it changes. Clocks
  // and run-time state are kept.
  void Assign(const ClassicParticleEngine& other);

  // The stored form of the given version.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // One texture record per image link from the current document store, made with the default filter when
  // `flags` asks for mip maps, else with none.
  void LoadTextures();
  // The particle effect, the blur surface sized to the design canvas, and the blur effect.
  void AcquireEffects();
  // The frame and spin clocks to local time t, then every texture record's frame.
  void AdvanceClocks(float t);

  // Atlas grid of the image; a stored 0 counts as 1.
  int Columns() const;
  int Rows() const;
  // A cell of the atlas grid drawn at random as a new particle draws it: the column, then the row.
  AtlasCell RandomAtlasCell() const;
  // The first texture record, or null without image links.
  const ImageTexture* FirstTexture() const { return textures.empty() ? nullptr : &textures.front(); }

  // ---- Drawing, defined with the runtime object ----
  // One quad per particle, in list order, into layer `layer` of the runtime object.
  void BuildQuads(RoutineParticleList& particles, SVI_ParticleSystemMech* mech,
                  unsigned int quadSize, std::size_t layer);
  float ParticleOpacity(const RoutineParticle& particle) const;
  // The glow pass (glow modes 1 and 2), then the particle pass of the layer.
  void Render(SVI_ParticleSystemMech* mech, std::size_t layer, DS_2D_Light* renderer);
  void RenderGlow(SVI_ParticleSystemMech* mech, std::size_t layer, DS_2D_Light* renderer);

  // ---- Stored parameters, in stored order ----
  MediaParamT<svi_string> imageName;
  DS_NamedFileLink image;
  DS_HLSLEffectFile effectFile;
  MediaSpeedParam frameSpeed;
  MediaParamT<int> reverseFrames{0};
  MediaParamT<int> mirrorV{0};
  MediaParamT<int> mirrorU{0};
  ColorListParams colors;
  MediaParamT<unsigned int> size{0u};
  PercentParams4 sizeEnvelope;      // grow end, shrink start, start size, end size
  UINTSclaleTo<float> sizeJitter{0.01f, 0.0f};
  PercentParams4 opacityEnvelope;   // fade-in end, fade-out start, start opacity, end opacity
  UINTSclaleTo<float> opacityJitter{0.01f, 0.0f};
  MediaParamT<int> spinDirection{0};
  MediaSpeedParam spinSpeed;
  SVI_JitterMediaPrm spinJitter;
  MediaParamT<int> blendMode{0};
  MediaParamT<int> rotationMode{0};
  MediaParamT<unsigned int> angle{0u};
  MediaParamT<unsigned int> angleJitter{0u};
  MediaParamT<int> glowMode{0};
  SmartCOLORREF glowColor{0x0000FFFFu};
  UINTSclaleTo<float> glowBrightness{0.02f, 0.0f, 100};
  MediaParamT<int> blurPasses{2};
  IntScaledParams opacityOscillation;
  IntScaledParams sizeOscillation;
  MediaParamT<unsigned int> flags{0u};
  MediaParamT<int> gravityDirection{0};
  UINTSclaleTo<float> gravity{5.0f, 0.0f};
  UINTSclaleTo<float> airResistance{0.01f, 0.0f};
  IntScaledParams alongOscillation;
  IntScaledParams acrossOscillation;

  // ---- Run-time state ----
  std::vector<ImageTexture> textures;
  ComRef<ID3DXEffect> effect;
  SVI_BlurSurface blur;
  // The blur surface owns the quality; the engine stores and copies it as its own parameter.
  MediaParamT<int>& blurQuality = blur.quality;

 private:
  // Blocks below version 4 store no rotation: a spinning system spins its quads, others keep the start
  // angle 0.
  void ApplyUnrotatedForm();
};

// The image links of the oldest blocks: a count and the links, the first becoming the current link. A block
// without links keeps the current link it had.
void ReadLegacyImageLinks(DS_IOF_Archive& ar, DS_NamedFileLinkData& data);

// The first colour of the list, which is never empty; `colour` replaces it.
void SetFirstColour(ColorListParams& colors, COLORREF colour);
