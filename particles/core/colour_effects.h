// The colour and texture effects: a particle's colour from a colour list or colour stops (by life, by a
// draw per particle, or by its parent's place in a gradient field), the background-texture mode for the
// frame, and a scroll of its texture rectangle.
#pragma once

#include "particles/core/effects.h"
#include "particles/core/param_blocks.h"

// Colour by the particle's life fraction.
class SVI_PtclSysEffect_ColorD : public SVI_ParticlSystem_Effect {
 public:
  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  // The colour block, then the base level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  DS_SafePtr<ColorChoiceParams> colours{new ColorChoiceParams()};

 protected:
  // Sets the colour at t; an empty colour list in list mode keeps the particle's colour.
  void ApplyColourAt(ParticleRecord& p, float t) const;
};

// One colour per particle, chosen at its birth.
class SVI_PtclSysEffect_ColorV : public SVI_PtclSysEffect_ColorD {
 public:
  SVI_PtclSysEffect_ColorV();
  SVI_PtclSysEffect_ColorV(const SVI_PtclSysEffect_ColorV& other);

  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  // The ColorD header, then that level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  float r;
};

// Colour by the parent's place in a gradient field: all children of one parent share it.
class SVI_PtclSysEff_ColorGradient : public SVI_ParticlSystem_Effect {
 public:
  SVI_PtclSysEff_ColorGradient();

  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  // The colour block, the gradient block, then the base level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  SVI_CustomGradient gradient;
  DS_SafePtr<ColorChoiceParams> colours{new ColorChoiceParams()};
};

// Asks the drawing node to draw the particle in its background-texture mode this frame.
class SVI_PtclSysEffect_BgTex : public SVI_ParticlSystem_Effect {
 public:
  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

// Scrolls the particle's cell rectangle along u (directions 0, 1) or v (2 and above), back for even
// directions, by speed x effect time.
class SVI_PtclSysEffect_ScrollTex : public SVI_ParticlSystem_Effect {
 public:
  bool Apply(const EffectTimeState& time, ParticleRecord* p) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  DS_SafePtr<UINTSclaleTo<float>> speed{new UINTSclaleTo<float>(0.005f, 0.0f, 100)};
  DS_SafePtr<MediaParamT<int>> direction{new MediaParamT<int>(0)};
  // Per instance; grows without bound (texture addressing wraps it).
  float offset = 0.0f;
};

// Sets the particle's colour vector from a COLORREF (red in the low byte).
void SetParticleColour(ParticleRecord& p, COLORREF colour);

void RegisterColourEffectReaders();
