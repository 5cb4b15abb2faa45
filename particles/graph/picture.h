// Picture nodes: the drawing nodes of a node-graph particle system. Every particle of the node's physics is
// one textured, coloured quad of the node's draw record, drawn with the node's effect, with an optional
// shadow, outer glow and radial glow (node_options.h). The blank node keeps the picture's set-up but draws
// nothing; the texture-dynamic node prepares its textures again whenever its texture changes.
#pragma once

#include <cstdint>

#include "object_model/params/colour_params.h"
#include "object_model/params/listeners.h"
#include "particles/core/particle_core.h"
#include "particles/graph/node.h"
#include "particles/graph/node_options.h"
#include "player/resources/resources.h"

struct ID3DXEffect;
struct IDirect3DTexture9;

class SVI_PtclSysNode_Picture : public SVI_PtclSysNode_Emitter {
 public:
  // The filter value the textures are acquired with.
  static constexpr DWORD kTextureFilter = 0x70004;

  SVI_PtclSysNode_Picture();
  ~SVI_PtclSysNode_Picture() override;

  // Children first, then the effect, the textures and the options.
  void PrepareDevice(SVI_PtclSys_Constructor* description) override;
  // The emitter's clear, then the texture animation rewound.
  void Clear() override;
  // The node's own records (two with the radial glow on) plus the children's.
  std::int32_t Update(float dt, const ParticleCells* rootParticles) override;
  void BuildDrawRecords(SVI_PtclSys_Obj& object, std::size_t& index) override;
  void Render(SVI_PtclSys_Obj& object, std::size_t& index, DS_2D_Light* renderer, std::int32_t* pass) override;
  // The children's pre-passes plus one when the node's own glow reads the picture below.
  std::int32_t Count() override;
  // The option group, glow first.
  SVI_PtclSys_Option* Options() override { return &options.glow; }
  // The emitter's set-up, then age inheritance, the rotation, the atlas cell, parent-relative placement and
  // the birth matrix.
  void SetupParticle(const ParticleCell& particle) override;

  // Acquires and prepares the frames; an automatic size becomes the cell width; the up axis takes the cell
  // aspect.
  void PrepareTextures();
  // The picture block after its class name and version.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // The current frame of the first image; null without one.
  IDirect3DTexture9* FrameTexture() const;
  // Atlas columns and rows of the source, at least 1 each.
  std::int32_t AtlasColumns() const;
  std::int32_t AtlasRows() const;
  // The technique of this frame's quads: blend, and the premultiplied-frame suffix unless a particle shows the
  // scene.
  const char* Technique() const;

  SVI_AlerterTextureSRC texture;
  MediaParamT<unsigned int> size{0u};
  MediaParamT<int> flipV{0};
  MediaParamT<int> flipH{0};
  ColorAlphaParams colour;
  MediaParamT<int> additive{0};
  DS_SafePtr<SVI_PtclSysEffect<SVI_PtclSysEffect_Rotation>> rotation;
  MediaParamT<int> atlasAnimation{1};
  // 0: children below the picture, 1: above it, else not filled nor drawn.
  MediaParamT<int> childrenOrder{0};
  DS_HLSLEffectFile effectLink{u"assetpack.dll", 306};
  ID3DXEffect* effect = nullptr;
  D3DXVECTOR3 rightAxis{1.0f, 0.0f, 0.0f};
  D3DXVECTOR3 upAxis{0.0f, 1.0f, 0.0f};
  // Bit 0: the last fill met a particle showing the scene (flag 0x8).
  std::uint32_t frameFlags = 0;
  SVI_PtclSysOptionGroup options;

 protected:
  // The picture block after the header, options and rotation included.
  void ReadPictureFields(DS_IOF_Archive& ar, std::uint32_t version);
  // Fills the node's own record from its particles: the picture's quads. Nodes drawing other shapes (lines,
  // stripes, glyphs) replace this only, so the children's and the radial glow's records are still filled in
  // the order Render draws them.
  virtual void FillOwnRecord(DrawBatchRecord& record, const ParticleCells& particles);
  // A quad's colour: the node's colour times the particle's, the alpha from the particle's world alpha times the
  // colour's alpha byte.
  D3DCOLOR QuadColourOf(const ParticleRecord& p, float worldAlpha) const;

 private:
  void ReadOptions(DS_IOF_Archive& ar, std::uint32_t version);
  void ReadRotation(DS_IOF_Archive& ar);
  void FillQuads(DrawBatchRecord& record, const ParticleCells& particles);
  void DrawOwn(SVI_PtclSys_Obj& object, std::size_t& index, DS_2D_Light* renderer, std::int32_t* pass);
  bool WantsWrap() const;
  template <class F>
  void ChildrenInOrder(int order, F&& f) const {
    if (childrenOrder.value == order) ForEachChildBackwards(f);
  }
};

// A picture node that stores only its emitter block and draws nothing of its own; its record is counted and
// left empty.
class SVI_PtclSysNode_Blank : public SVI_PtclSysNode_Picture {
 public:
  // Children only, last to first.
  void BuildDrawRecords(SVI_PtclSys_Obj& object, std::size_t& index) override;
  void Render(SVI_PtclSys_Obj& object, std::size_t& index, DS_2D_Light* renderer, std::int32_t* pass) override;
  // The emitter block (class name, version and body).
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

// A picture node that prepares its textures again on every change of its texture; base of the line nodes.
class SVI_PtclSysNodePic_TexDynamic : public SVI_PtclSysNode_Picture {
 public:
  SVI_PtclSysNodePic_TexDynamic();
  ~SVI_PtclSysNodePic_TexDynamic() override;

  // This level's header and the picture block (header and body), for the readers of the derived nodes.
  void ReadTexDynamicBlock(DS_IOF_Archive& ar);

  OwnedControlList<SVI_PtclSysNodePic_TexDynamic> textureControls;
};

// Registers the readers of the picture and blank nodes (a second call changes nothing).
void RegisterPictureNodeReaders();
