// Text particles: a physics whose particles are the glyphs of a text laid out by the editor. The stored block
// holds the laid-out lines and the atlas of every character's window in the text texture; the physics makes
// one glyph particle per glyph and parent, cuts it to its shape and lets the glyphs appear and disappear one
// after another with a type effect as the object's time line fades in and out. The crawling text moves the
// glyphs along the curve of its shape.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "object_model/params/vgraph.h"
#include "object_model/timing/svi_timing.h"
#include "particles/core/particle_core.h"
#include "particles/graph/point_groups.h"
#include "particles/graph/text_effects.h"
#include "text/text_style.h"

// One glyph of a laid-out line: its place and size within the line.
struct TextGlyph {
  std::uint32_t code = 0;
  float x = 0.0f, y = 0.0f;
  float width = 0.0f, height = 0.0f;
  bool visible = false;  // false for glyphs without ink (spaces)
};

// One laid-out line of a text.
struct TextLine {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  std::vector<TextGlyph> glyphs;
  float width = 0.0f;
  float height = 0.0f;
  float baseline = 0.0f;
};

// A character's window in the text texture.
struct GlyphRect {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  std::int32_t one = 1;
};

using GlyphAtlas = std::map<std::uint32_t, GlyphRect>;

// Reads one stored line (its glyphs bounded by what the archive holds).
void ReadTextLine(DS_IOF_Archive& ar, TextLine& line);
// Reads a stored atlas into `atlas`; an entry whose code is already there is not replaced.
void ReadGlyphAtlas(DS_IOF_Archive& ar, GlyphAtlas& atlas);

class SVI_PtclSysPhys_Text : public SVI_PtclSysPhys_ConstPntGroup {
 public:
  using EffectParam = MediaParamT<DS_SafePtr<SVI_PtclSys_TxtTypeEffect>>;
  // Values of the appear and disappear orders.
  enum Order : int { kOrderAll = 0, kOrderVisible = 1 };

  SVI_PtclSysPhys_Text();

  void KillAll() override;
  // Steps the glyphs; no newborns.
  void Update(ParticleCells& newborn, const ParticleCells* roots, float dt) override;
  // Keeps the timing and makes this physics' time line the timing's random time line.
  void SetTiming(SVI_SmartTiming* timing) override;
  // One glyph particle per glyph of every line for each parent in order (as many as fit under the cap).
  void Emit(ParticleCells& newborn, const ParticleCells* parents) override;
  bool Accept(PhysicsVisitor& visitor, void* a, void* b) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // The glyph's colour, place, size, texture window and opacity factor.
  virtual void SetupGlyph(ParticleRecord& p, const TextLine& line, std::size_t index);
  // Cuts the glyph to the shape's bounds; false when nothing of it is left.
  virtual bool ClipGlyph(ParticleRecord& p);
  // The appear and disappear transforms for a glyph of orders a (all glyphs) and b (visible glyphs); none
  // when the time line is continuous.
  virtual void AttachAppearance(ParticleRecord& p, float a, float b);

  // The time line's kind (continuous without a timing).
  int TimingKind() const;
  // The glyph count of all lines.
  std::size_t GlyphCount() const;

  TextStyle style;
  MediaParamT<int> optionWord{0};
  MediaParamT<int> appearOrder{kOrderAll};
  MediaParamT<int> disappearOrder{kOrderVisible};
  EffectParam appearEffect;
  EffectParam disappearEffect;
  std::vector<TextLine> lines;
  GlyphAtlas atlas;
  DS_SafePtr<SVI_Timing> timeLine;
  SVI_SmartTiming* timing = nullptr;

 protected:
  // The Text block's fields after its header.
  void ReadTextLevel(DS_IOF_Archive& ar, std::uint32_t version);

 private:
  // Installs an effect, keeping the one it replaces while glyphs may still call it.
  void InstallEffect(EffectParam& cell, SVI_PtclSys_TxtTypeEffect* effect);

  std::vector<DS_SafePtr<SVI_PtclSys_TxtTypeEffect>> retiredEffects_;
};

// The crawl settings of a crawling text.
struct CrawlParams {
  CrawlParams();

  GraphedFloatPair speed;  // units per second (factor 2) with jitter, and its curve
  UINTSclaleTo<float> gap{1.0f, 0.0f, 100};
  MediaParamT<int> direction{0};
  // The crawl the glyphs read: offset, free running, direction and gap.
  CrawlState state;
};

class SVI_PtclSysPhys_CrawlingText : public SVI_PtclSysPhys_Text {
 public:
  SVI_PtclSysPhys_CrawlingText();

  // Moves the crawl offset (from the time line when timed, by the speed when free running), then steps the
  // glyphs. No newborns.
  void Update(ParticleCells& newborn, const ParticleCells* roots, float dt) override;
  bool Accept(PhysicsVisitor& visitor, void* a, void* b) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // The text's set-up, then the crawl along the shape.
  void SetupGlyph(ParticleRecord& p, const TextLine& line, std::size_t index) override;
  // Keeps every glyph: the crawl cuts glyphs at the ends of the path each frame, so a glyph outside the
  // shape's bounds at birth is still part of the text that crawls in.
  bool ClipGlyph(ParticleRecord& p) override;

  // The offset for the time line's state and presence, for a text of width w on a span s.
  float TimedOffset(std::int32_t state, float presence, float w, float s) const;

  CrawlParams crawl;
};

// Registers the text physics, the crawling text and the type effects (a second call changes nothing).
void RegisterTextPhysicsReaders();
