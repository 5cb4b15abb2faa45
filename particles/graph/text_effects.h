// Text type effects: how one glyph of a text particle system looks while it comes in or goes out. The
// appearance transforms keep the glyph's progress (1 at rest, 0 gone) and call the effect every frame; the
// effect then changes the glyph's opacity, its per-frame offset and its second per-frame matrix. One effect
// serves every glyph of a text and keeps no per-glyph state.
#pragma once

#include <cstdint>

#include "object_model/archive/registry.h"
#include "object_model/params/geometric_params.h"
#include "object_model/params/scaled_params.h"
#include "particles/core/particle_core.h"

class SVI_PtclSys_TxtTypeEffect_Fade;
class SVI_PtclSys_TxtTypeEffect_Slide;
class SVI_PtclSys_TxtTypeEffect_Fly;
class SVI_PtclSys_TxtTypeEffect_Zoom;

// Double dispatch over the concrete effect classes; every operation answers false unless overridden.
class TxtTypeEffectVisitor {
 public:
  virtual ~TxtTypeEffectVisitor() = default;
  virtual bool VisitZoom(SVI_PtclSys_TxtTypeEffect_Zoom&) { return false; }
  virtual bool VisitSlide(SVI_PtclSys_TxtTypeEffect_Slide&) { return false; }
  virtual bool VisitFly(SVI_PtclSys_TxtTypeEffect_Fly&) { return false; }
  virtual bool VisitFade(SVI_PtclSys_TxtTypeEffect_Fade&) { return false; }
};

// The root level of text effects; it stores no fields.
class SVI_PtclSys_TextEffect : public SVI_IOF_Item {};

class SVI_PtclSys_TxtTypeEffect : public SVI_PtclSys_TextEffect, public GlyphEffect {
 public:
  // The stored class name.
  virtual const char* ClassTag() const = 0;
  virtual bool Accept(TxtTypeEffectVisitor& visitor) = 0;
  float Duration() const override { return duration.scaled; }
  // The glyph unchanged; always true.
  bool GlyphMatrix(ParticleRecord& p, float t, int mode) override;

  // The type level of `effect`: the duration (notified, the listeners told once more), then the root level's
  // header.
  static void Read(SVI_PtclSys_TxtTypeEffect& effect, DS_IOF_Archive& ar, std::uint32_t version);

  TimeParam duration;  // hundredths of a second
};

// The opacity follows the progress.
class SVI_PtclSys_TxtTypeEffect_Fade : public SVI_PtclSys_TxtTypeEffect {
 public:
  const char* ClassTag() const override { return "SVI_PtclSys_TxtTypeEffect_Fade"; }
  bool Accept(TxtTypeEffectVisitor& visitor) override { return visitor.VisitFade(*this); }
  bool GlyphMatrix(ParticleRecord& p, float t, int mode) override;
  // No fields: the type level's header and body.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

// The opacity rises over the first `smoothing` of the progress.
class SVI_PtclSys_TxtTypeEffectSmooth : public SVI_PtclSys_TxtTypeEffect {
 public:
  bool GlyphMatrix(ParticleRecord& p, float t, int mode) override;
  // t / smoothing up to the smoothing, 1 above it; 0 at t = 0 whatever the smoothing.
  float Ramp(float t) const;

  UINTSclaleTo<float> smoothing{0.01f, 0.0f, 50};
};

// The glyph slides in along the direction and out along it.
class SVI_PtclSys_TxtTypeEffect_Slide : public SVI_PtclSys_TxtTypeEffectSmooth {
 public:
  SVI_PtclSys_TxtTypeEffect_Slide();
  const char* ClassTag() const override { return "SVI_PtclSys_TxtTypeEffect_Slide"; }
  bool Accept(TxtTypeEffectVisitor& visitor) override { return visitor.VisitSlide(*this); }
  bool GlyphMatrix(ParticleRecord& p, float t, int mode) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  SVI_SmartAngle direction;  // 180 degrees
  MediaParamT<unsigned int> distance{100};
};

// Each glyph flies in from its own direction within the spread about the base angle, spinning.
class SVI_PtclSys_TxtTypeEffect_Fly : public SVI_PtclSys_TxtTypeEffectSmooth {
 public:
  const char* ClassTag() const override { return "SVI_PtclSys_TxtTypeEffect_Fly"; }
  bool Accept(TxtTypeEffectVisitor& visitor) override { return visitor.VisitFly(*this); }
  bool GlyphMatrix(ParticleRecord& p, float t, int mode) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  SVI_Angle baseAngle{90};
  SVI_Angle spread{360};
  MediaParamT<unsigned int> distance{100};
  UINTSclaleTo<float> spin{4.0f, 0.0f, 100};  // degrees
  MediaParamT<int> spinMode{2};  // 1: all one way, 2: each glyph its own way, other: all the other way
};

// The glyph grows from the start scale about a pivot in the glyph.
class SVI_PtclSys_TxtTypeEffect_Zoom : public SVI_PtclSys_TxtTypeEffectSmooth {
 public:
  const char* ClassTag() const override { return "SVI_PtclSys_TxtTypeEffect_Zoom"; }
  bool Accept(TxtTypeEffectVisitor& visitor) override { return visitor.VisitZoom(*this); }
  bool GlyphMatrix(ParticleRecord& p, float t, int mode) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  UINTSclaleTo<float> startScale{0.01f, 0.0f, 10};
  UINTSclaleTo<float> pivotX{0.01f, 0.0f, 50};  // share of the glyph width
  UINTSclaleTo<float> pivotY{0.01f, 0.0f, 25};  // share of the line height above the baseline
  MediaParamT<int> scaleX{1};
  MediaParamT<int> scaleY{1};
};

// Effects are read through the registry of stored items.
template <>
struct RegistryOf<SVI_PtclSys_TxtTypeEffect> {
  using Family = SVI_IOF_Item;
};

// Registers the four effect classes (a second call changes nothing).
void RegisterTextEffectReaders();
