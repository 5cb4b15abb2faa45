// The per-particle transforms of text particles: a glyph waiting for its turn and then appearing with the
// text's type effect, disappearing again as the text fades out, and a glyph crawling along a path figure.
#pragma once

#include <cstdint>

#include "particles/core/particle_record.h"

class SVI_SmartTiming;
class SVI_VGeom2D;

// What the appearance transforms need of a text type effect: how long a glyph takes, and how a glyph looks at
// a progress t (1 at rest, 0 gone) while appearing (mode 0) or disappearing (mode 1).
class GlyphEffect {
 public:
  virtual ~GlyphEffect() = default;
  // Seconds.
  virtual float Duration() const = 0;
  virtual bool GlyphMatrix(ParticleRecord& p, float t, int mode) = 0;
};

// Modes of GlyphEffect::GlyphMatrix.
enum GlyphPhase : int { kGlyphAppearing = 0, kGlyphDisappearing = 1 };

// Lets a waiting glyph (flag bit 7) appear once the presence of the text's time line reaches the threshold,
// then advances its progress (channel 0) and hands it to the effect. Without an effect the glyph shows at
// rest; without a timing the time line counts as shown at full presence.
class TxtAppear final : public SVI_PtclTransform {
 public:
  TxtAppear(SVI_SmartTiming* timing, GlyphEffect* effect, float threshold)
      : timing(timing), effect(effect), threshold(threshold) {}
  bool Apply(float dt, ParticleRecord& p) override;

  SVI_SmartTiming* timing;
  GlyphEffect* effect;
  float threshold;
};

// Starts a shown glyph's disappearance once the presence falls to the threshold, then lowers its progress and
// hands it to the effect. A glyph still waiting to appear counts as gone, so the effect keeps it hidden.
class TxtDisappear final : public SVI_PtclTransform {
 public:
  TxtDisappear(SVI_SmartTiming* timing, GlyphEffect* effect, float threshold)
      : timing(timing), effect(effect), threshold(threshold) {}
  bool Apply(float dt, ParticleRecord& p) override;

  SVI_SmartTiming* timing;
  GlyphEffect* effect;
  float threshold;
};

// The crawl of a whole text, owned by its physics and read by every glyph's transform each frame.
struct CrawlState {
  float scroll = 0.0f;        // where the text's start is along the path
  std::uint8_t wrap = 0;      // set: the text runs round, reappearing a lead-in before the path's start
  std::int32_t wrapMode = 0;  // 0 or 1: how a position outside one round wraps
  float leadIn = 0.0f;        // gap between the text's end and its next start
};

// Puts a glyph on the path at the text's scroll position plus the glyph's offset, turns it with the path and
// stores in the second sub-rectangle the shares of the glyph lying before the path's start and before its end
// (a glyph of no width: none, so it draws nothing).
class PtclTr_CrawlingText final : public SVI_PtclTransform {
 public:
  PtclTr_CrawlingText(const SVI_VGeom2D* path, const CrawlState* crawl, float glyphOffset, float heightPosition,
                      float baseLine, float width, float minLength)
      : path(path), crawl(crawl), glyphOffset(glyphOffset), heightPosition(heightPosition), baseLine(baseLine),
        width(width), minLength(minLength) {}
  bool Apply(float dt, ParticleRecord& p) override;

  // The path length used: the larger of the path's extent and the minimum length.
  float PathLength() const;
  // Where along the path the glyph's left edge is this frame (the wrap applied).
  float Along() const;

  const SVI_VGeom2D* path;
  const CrawlState* crawl;
  float glyphOffset;
  float heightPosition;
  float unused = 0.0f;
  float baseLine;
  float width;
  float minLength;
};
