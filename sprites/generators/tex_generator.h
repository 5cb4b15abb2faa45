// The textured generator: images, effect, two colours, a blend mode and the mirror switches every concrete
// generator stores, the runtime resources it takes from the document store (texture records, effect, an
// off-screen target set named by a GUID) and the passes the families draw with: a mask pass into the target
// set, then a compose pass laying the target over the scene in the blend mode.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/base/com_ref.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/resources/resources.h"
#include "sprites/generators/generator.h"

struct ID3DXEffect;
struct IDirect3DTexture9;
struct RenderTargetSet;

// The copies of a store texture record a generator keeps: every frame texture, the durations and a frame clock.
using TextureFrames = ImageTexture;

class DS_TexParticleGenerator : public DS_ParticleGenerator {
 public:
  enum BlendMode { kBlendNormal = 0, kBlendScreen = 1, kBlendColorDodge = 2, kBlendSum = 3 };

  DS_TexParticleGenerator();
  DS_TexParticleGenerator(const DS_TexParticleGenerator& other) = default;
  ~DS_TexParticleGenerator() override = default;

  // The "DS_TexParticleGenerator" block after its class name and version, then the base blocks.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  void GetPreview(ObjectPreview& out, bool play) override;
  DS_ABObj* CreateRenderObject() override;
  void AcquireResources(DS_ParticlesObj* live) override;
  bool NeedsPrePass() override { return blendMode.value == kBlendScreen || blendMode.value == kBlendColorDodge; }
  bool CanCompose() const override {
    return effect.get() != nullptr && targetSet != nullptr && targetSet->current != nullptr;
  }

  // Takes the target set named by the generator's GUID from the store and makes it the back buffer's size.
  bool CreateTargetSet();
  // Layer 0 drawn with `texture` into the target set, then composed; straight into the scene without an effect.
  // Without the texture the layer is left out and the empty target composed, which keeps the scene as it was.
  void RenderBlendMask(DS_2D_Light* renderer, DS_ParticlesObj* live, IDirect3DTexture9* texture);
  // Layers 0 to k drawn into the target set, layer i with the current frame of image i; a layer without its
  // texture record is left out. False (nothing drawn) without the effect or the target set.
  bool RenderJoinMask(DS_2D_Light* renderer, unsigned int k, DS_ParticlesObj* live);
  // Lays the target set over the scene in the blend mode (a mode outside 0..3 composes as 0).
  void Compose(DS_2D_Light* renderer);
  // Layer 0 straight into the scene with the current frame of image 0 and plain alpha blending, without the
  // effect (which these generators select no technique of).
  void RenderPlain(DS_2D_Light* renderer, DS_ParticlesObj* object);
  // A layer and the image it is drawn with.
  struct LayerImage {
    unsigned int layer;
    std::size_t image;
  };
  // Sprites and their glows composed over the scene: "BlendMask_Max" draws `sprites` into one target and
  // `glows` into the other, then "Main" lays both over the scene, which stays as it was where neither lies.
  // Nothing is drawn without the effect or the target set.
  void RenderGlowComposite(DS_2D_Light* renderer, DS_ParticlesObj* object, std::initializer_list<LayerImage> sprites,
                           std::initializer_list<LayerImage> glows);

  // The current frame texture of image i; null without it.
  IDirect3DTexture9* FrameTexture(std::size_t i) const;

  std::vector<DS_ImageFileLink> images;
  DS_HLSLEffectFile effectFile;
  ColorAlphaParams colour1;
  ColorAlphaParams colour2;
  MediaParamT<int> blendMode{0};
  MediaParamT<int> mirrorV{0};
  MediaParamT<int> mirrorH{0};
  std::int32_t imageArchive = 0;

  // Runtime.
  std::vector<TextureFrames> textures;
  ComRef<ID3DXEffect> effect;
  RenderTargetSet* targetSet = nullptr;
  GuidKey targetKey;
  DS_ParticlesObj* live = nullptr;
};

// The texture record of a link in the current store: through its frame list with `archive`, else the image.
TextureFrames TextureRecordOf(const DS_ImageFileLink& link, bool archive);
