// The drawing node of a particle tree: colours the particles its geometry makes, writes one textured quad
// per particle into its draw record, optionally draws a blurred glow of them, and draws the quads with the
// effect the tree hands down.
#pragma once

#include <cstdint>

#include "object_model/params/colour_params.h"
#include "object_model/params/geometric_params.h"
#include "object_model/params/listeners.h"
#include "object_model/params/vgraph.h"
#include "particles/core/tree.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

class SVI_PSTree_Leaf : public SVI_PSTree_Node {
 public:
  SVI_PSTree_Leaf();

  // 1 when the glow is drawn over a copy of the picture below (glow mode 2).
  std::int32_t NeedsPrePass() override;
  // The geometry's new particles, each coloured from the colour list.
  void SpawnFromParent(const ParticleCell& parent) override;
  // Advances the texture animation and the particles; one draw record.
  std::int32_t Update(float dt, const ParticleCells& parentParticles) override;
  void BuildDrawRecords(SVI_PtclSys_Mesh& owner, std::size_t& index) override;
  void Render(SVI_PtclSys_Mesh& owner, std::size_t& index, ID3DXEffect* effect, DS_2D_Light* renderer,
              std::int32_t* pass) override;
  void Prepare() override;
  // The texture source's frames, the atlas grid given to the geometry, a new random cell for every particle.
  virtual void AcquireTextures();
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // The technique index of the blend with the texture's premultiplied flag; blends outside 0..1 are clamped.
  std::int32_t TechniqueIndex() const;
  // The technique that index names.
  const char* TechniqueName() const;

  DS_HLSLEffectFile effect{u"assetpack.dll", 202};
  SVI_AlerterTextureSRC texture;
  MediaParamT<int> flipV{0};
  MediaParamT<int> flipU{0};
  MediaParamT<unsigned int> size{0u};
  ColorListParams colours;
  MediaParamT<int> blend{0};
  MediaParamT<int> glowMode{0};
  SmartCOLORREF glowColour{0xFFFFFF};
  UINTSclaleTo<float> glowBrightness{0.02f, 0.0f, 0};
  MediaParamT<int> glowBlur{0};
  SVI_JitterParam stretch;
  SVI_CustomGraph stretchGraph;
  MediaDirection stretchDirection;
  UINTSclaleTo<float> pivotX{0.01f, -0.5f, 50};
  UINTSclaleTo<float> pivotY{0.01f, -0.5f, 50};
  OwnedControlList<SVI_PSTree_Leaf> controls;
  // The glow's blur targets; its quality is the glow quality.
  SVI_BlurSurface glow;
  std::int32_t screenWidth = 0, screenHeight = 0;

 protected:
  // The per-record values of the quads and the quad of every particle.
  void FillQuads(void* vertices, std::size_t count);
  void DrawGlow(DrawBatchRecord& record, ID3DXEffect* effect, DS_2D_Light* renderer);
  // The glow's working size from the current picture size (its targets wait for the first glow drawn); false
  // without a picture size.
  bool SizeGlowTargets();
  IDirect3DTexture9* CurrentFrameTexture() const;
  // The texture's atlas columns and rows, each at least 1.
  std::int32_t AtlasColumns() const;
  std::int32_t AtlasRows() const;
  void ReadTexture(DS_IOF_Archive& ar, std::uint32_t version);
};
