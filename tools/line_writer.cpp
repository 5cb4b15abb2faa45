// Growing and sliding lines as the editor stores them (see project_writer.h).
#include <cmath>

#include "platform/base/win_types.h"
#include "tests/support/archive_writer.h"
#include "tools/project_writer.h"

namespace {

// Smooth handles: each inner point's handles run along the chord of its neighbours, a sixth of it each way.
void WritePathPoints(ArchiveWriter& w, const std::vector<std::pair<float, float>>& points) {
  w.I32(static_cast<std::int32_t>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    float hx = 0.0f, hy = 0.0f;
    if (i > 0 && i + 1 < points.size()) {
      hx = (points[i + 1].first - points[i - 1].first) / 6.0f;
      hy = (points[i + 1].second - points[i - 1].second) / 6.0f;
    }
    w.I32(1).Float(points[i].first).Float(points[i].second).Float(0.0f);
    w.Float(hx).Float(hy).Float(0.0f).Float(-hx).Float(-hy).Float(0.0f);
  }
}

void WriteEnvelope(ArchiveWriter& w, const std::uint32_t (&envelope)[4]) {
  for (std::uint32_t v : envelope) w.U32(v);
}

std::uint32_t Hundredths(float seconds) { return static_cast<std::uint32_t>(std::lround(seconds * 100.0f)); }

// The object block: the continuous time line, or a random one of the line's times.
void WriteLineObject(ArchiveWriter& w, const ClassicLineSpec& s, std::u16string_view name) {
  if (!(s.shown > 0.0f)) {
    w.Class(u"DS_ABObj_Constructor", 1).WString(name);
    return;
  }
  w.Class(u"DS_ABObj_Constructor", 4).WString(name).U32(100);
  w.Class(u"SVI_RenderObjData", 2).Guid(GUID{});
  w.Class(u"SVI_SmartTiming", 1).I32(1).I32(0).I32(0);
  w.Class(u"SVI_RandomTimeLine", 1).U32(Hundredths(s.hidden)).U32(Hundredths(s.hidden));
  w.U32(Hundredths(s.shown)).U32(Hundredths(s.shown)).U32(Hundredths(s.fade)).U32(Hundredths(s.fade));
  w.Class(u"SVI_Timing", 1);
  w.U32(1);  // restart with the slide
}

}  // namespace

void WriteClassicLine(ArchiveWriter& w, const ClassicLineSpec& s) {
  const bool growing = s.kind == ClassicLineKind::kGrowing;
  if (growing) {
    w.Class(u"SVI_GrovingLine", 2).U32(0).U32(100).U32(0).U32(0).U32(0).U32(100).U32(0).U32(0).I32(s.retract);
  } else {
    w.Class(u"SVI_SlidingLine", 1).U32(s.length).I32(s.alternate);
  }
  w.Class(u"SVI_StaticLineCtrl", 1).U32(s.width);
  WriteEnvelope(w, s.widthEnvelope);
  WriteEnvelope(w, s.alphaEnvelope);
  w.Class(u"SVI_LineCtrl", 2);
  WritePathPoints(w, s.points);
  w.I32(s.head > 0 ? 1 : 0).I32(11).WString(u"");
  WriteClassicEngine(w, s.ribbon);
  w.Float(0.0f).Float(0.0f);
  // The head particle's engine: the ribbon's image at the head's size and colour, drawn normally.
  ClassicSystemSpec head = s.ribbon;
  if (!s.headImage.name.empty()) {
    head.imageName = s.headImage.name;
    head.imageId = s.headImage.id;
  }
  head.size = s.head;
  head.colours = {s.headColour};
  head.blend = 0;
  head.glowMode = 0;
  head.transparency = 0;
  w.Class(u"SVI_ParticleSystemCtrl", 5).I32(11).WString(u"");
  WriteClassicEngine(w, head);
  w.U32(100);
  WriteLineObject(w, s, growing ? u"growing line" : u"sliding line");
}

std::vector<std::uint8_t> ClassicLineBytes(const ClassicLineSpec& line) {
  ArchiveWriter w;
  WriteClassicLine(w, line);
  return w.Bytes();
}
