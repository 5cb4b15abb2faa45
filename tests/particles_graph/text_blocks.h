// Stored blocks of text particles as the tests write them: text style, laid-out lines, glyph atlas, type
// effects and the text physics around them.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/particles_graph/graph_fixture.h"

namespace text_blocks {

struct Glyph {
  std::uint32_t code = 'A';
  float x = 0.0f, y = 0.0f, width = 10.0f, height = 20.0f;
  bool visible = true;
};

struct Line {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  std::vector<Glyph> glyphs;
  float width = 100.0f, height = 20.0f, baseline = 16.0f;
};

struct AtlasEntry {
  std::uint32_t code = 'A';
  float left = 0.0f, right = 0.5f, top = 0.0f, bottom = 0.5f;
};

// A version-2 text style: text, fill (face, height, two integers, colour, transparency percent), three
// integers.
inline ArchiveWriter& Style(ArchiveWriter& w, std::uint32_t colour = 0xFFFFFF, std::uint32_t transparency = 0) {
  w.I32(2).WString(u"Hi");
  w.I32(1).WString(u"Arial").U32(48).I32(0).I32(0).U32(colour).U32(transparency);
  return w.I32(0).I32(0).I32(0);
}

// A glyph record of `version` (the visible byte from version 2).
inline ArchiveWriter& GlyphRecord(ArchiveWriter& w, const Glyph& g, std::int32_t version = 2) {
  w.I32(version).U32(g.code).Float(g.x).Float(g.y).Float(g.width).Float(g.height);
  if (version > 1) w.U8(g.visible ? 1 : 0);
  return w;
}

// A line record of `version` (height from version 2, baseline from version 3).
inline ArchiveWriter& LineRecord(ArchiveWriter& w, const Line& line, std::int32_t version = 3) {
  w.I32(version).Float(line.x).Float(line.y).Float(line.z).I32(static_cast<std::int32_t>(line.glyphs.size()));
  for (const Glyph& g : line.glyphs) GlyphRecord(w, g);
  w.Float(line.width);
  if (version > 1) w.Float(line.height);
  if (version > 2) w.Float(line.baseline);
  return w;
}

inline ArchiveWriter& Atlas(ArchiveWriter& w, const std::vector<AtlasEntry>& entries) {
  w.I32(static_cast<std::int32_t>(entries.size()));
  for (const AtlasEntry& e : entries) w.U32(e.code).I32(1).Float(e.left).Float(e.right).Float(e.top).Float(e.bottom);
  return w;
}

// The type level under an effect: duration in hundredths, then the root level's header.
inline ArchiveWriter& TypeLevel(ArchiveWriter& w, std::uint32_t duration) {
  return w.Class(u"SVI_PtclSys_TxtTypeEffect", 1).U32(duration).Class(u"SVI_PtclSys_TextEffect", 1);
}

inline ArchiveWriter& Fade(ArchiveWriter& w, std::uint32_t duration) {
  return TypeLevel(w.Class(u"SVI_PtclSys_TxtTypeEffect_Fade", 1), duration);
}

// A slide block; version 1 also stores the smoothing.
inline ArchiveWriter& Slide(ArchiveWriter& w, std::int32_t version, std::uint32_t degrees, std::uint32_t distance,
                            std::uint32_t smoothing, std::uint32_t duration) {
  w.Class(u"SVI_PtclSys_TxtTypeEffect_Slide", version).U32(degrees).U32(distance);
  if (version == 1) w.U32(smoothing);
  return TypeLevel(w, duration);
}

// What the text block holds besides its lines.
struct TextFields {
  std::int32_t version = 3;
  std::int32_t appearOrder = 0;
  std::int32_t disappearOrder = 1;
  std::uint32_t appearDuration = 50;     // version 2 and older
  std::uint32_t disappearDuration = 70;  // version 2 and older
  std::vector<Line> lines;
  std::vector<AtlasEntry> atlas;
  const ArchiveWriter* shape = nullptr;
};

// The text level's fields after its header: effects as two fades of 1 s (version 3), a continuous time line,
// then the constant-group block.
inline ArchiveWriter& TextLevel(ArchiveWriter& w, const TextFields& f) {
  Style(w, 0x0080FF, 20);
  w.I32(5);  // option word
  if (f.version < 3) w.I32(0).I32(0);
  w.I32(f.appearOrder).I32(f.disappearOrder);
  if (f.version < 3) w.U32(f.appearDuration).U32(f.disappearDuration);
  w.I32(static_cast<std::int32_t>(f.lines.size()));
  for (const Line& line : f.lines) LineRecord(w, line);
  Atlas(w, f.atlas);
  if (f.version >= 3) {
    Fade(w, 100);
    Fade(w, 100);
  }
  w.Class(u"SVI_ContinuesTimeLine", 1).Class(u"SVI_Timing", 1);
  w.Class(u"SVI_PtclSysPhys_ConstPntGroup", 1).U32(1);
  return graph_fixture::PointsBase(w, f.shape);
}

inline ArchiveWriter TextBlock(const TextFields& f) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysPhys_Text", f.version);
  TextLevel(w, f);
  return w;
}

}  // namespace text_blocks
