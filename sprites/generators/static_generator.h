// Generators placed at a point: the static generator base (an origin, moved to the canvas centre when the
// description is not yet placed) and the glyph picture, a still picture of text made of one image per glyph
// and scaled about the origin.
#pragma once

#include <map>

#include "object_model/params/geometric_params.h"
#include "sprites/generators/tex_generator.h"

class DS_StaticGenerator : public DS_TexParticleGenerator {
 public:
  DS_StaticGenerator() = default;
  DS_StaticGenerator(const DS_StaticGenerator& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void AcquireResources(DS_ParticlesObj* object) override;

  MediaParamT<D3DXVECTOR3> origin{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
};

// A glyph's image as the editor's glyph table names it.
struct GlyphImageRef {
  svi_string name;
  std::uint32_t id = 0;
  std::uint32_t extra = 0;
};

class DS_AnimatedFont final : public DS_StaticGenerator {
 public:
  DS_AnimatedFont();
  DS_AnimatedFont(const DS_AnimatedFont& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Render(DS_2D_Light* renderer, DS_ParticlesObj* object) override;
  void Update(float t, DS_ParticlesObj* object) override;
  void AcquireResources(DS_ParticlesObj* object) override;
  DS_ParticleGenerator* Clone() const override { return new DS_AnimatedFont(*this); }

  MediaParamT<svi_string> text;
  MediaSpeedParam frameSpeed;
  UINTSclaleTo<float> scale{0.01f};
  MediaParamT<unsigned int> layout1{0}, layout2{0}, layout3{0};
  MediaParamT<int> layout4{0};
  std::map<char16_t, GlyphImageRef> glyphTable;
  MediaQuad frameQuad;
  std::vector<DS_ImageFileLink> glyphImages;
  std::vector<TextureFrames> glyphTextures;
  MediaQuad unscaledQuad;
};
