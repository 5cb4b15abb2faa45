#include "tools/graph_physics_writer.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "tests/support/archive_writer.h"

namespace {

// Comma-separated numbers; false for anything else.
bool ParseNumbers(const std::string& s, std::vector<double>* out) {
  out->clear();
  std::size_t at = 0;
  while (at <= s.size()) {
    const std::size_t comma = std::min(s.find(',', at), s.size());
    const std::string part = s.substr(at, comma - at);
    char* end = nullptr;
    const double v = std::strtod(part.c_str(), &end);
    if (part.empty() || *end != '\0' || !(v >= -1e9 && v <= 4294967295.0)) return false;
    out->push_back(v);
    at = comma + 1;
  }
  return !out->empty();
}

bool ParseLaw(const std::string& name, GraphLawKind* out) {
  static const std::map<std::string, GraphLawKind> laws = {
      {"kinematic", GraphLawKind::kKinematic}, {"vector", GraphLawKind::kVector}, {"normal", GraphLawKind::kNormal},
      {"radial", GraphLawKind::kRadial}, {"spiral", GraphLawKind::kSpiral}, {"tunnel", GraphLawKind::kTunnel},
      {"loop", GraphLawKind::kLoop}, {"field", GraphLawKind::kVelocityField}};
  const auto it = laws.find(name);
  if (it == laws.end()) return false;
  *out = it->second;
  return true;
}

ArchiveWriter& Graphed(ArchiveWriter& w, std::uint32_t value, std::uint32_t jitter = 0) {
  return w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1).U32(value).U32(jitter);
}

void LawLevel(ArchiveWriter& w, const GraphLawSpec& law) { w.Class(u"SVI_PtclSys_MotionLaw", 2).U32(law.detach); }

void KinematicLevel(ArchiveWriter& w, const GraphLawSpec& law) {
  Graphed(w.Class(u"SVI_PtclSysMLaw_Kinematic", 1), law.speed, law.jitter);
  LawLevel(w, law);
}

void VectorLevel(ArchiveWriter& w, const GraphLawSpec& law) {
  w.Class(u"SVI_PtclSysMLaw_Vector", 2).U32(law.direction).U32(law.spread);
  KinematicLevel(w, law);
}

void CentredLevel(ArchiveWriter& w, const GraphLawSpec& law) {
  Graphed(w.Class(u"SVI_PtclSysMLaw_Centred", 1), law.speed, law.jitter).Float(0.0f).Float(0.0f).Float(0.0f);
  LawLevel(w, law);
}

// Angular speed 100, radial speed 20, no centre offset, turning mode 0, outward.
void SpiralBlock(ArchiveWriter& w) {
  w.I32(2).U32(100).U32(0).U32(20).U32(0).Float(0.0f).Float(0.0f).Float(0.0f).I32(0).I32(0);
}

// Strength, scale, evolution, flow speed and its jitter, flow direction.
void VelocityFieldBlock(ArchiveWriter& w) { w.I32(2).U32(100).U32(100).U32(100).U32(0).U32(0).U32(0); }

}  // namespace

void WriteMotionLaw(ArchiveWriter& w, const GraphLawSpec& law) {
  switch (law.kind) {
    case GraphLawKind::kNone:
      return;
    case GraphLawKind::kKinematic:
      KinematicLevel(w, law);
      return;
    case GraphLawKind::kVector:
      VectorLevel(w, law);
      return;
    case GraphLawKind::kNormal:
      w.Class(u"SVI_PtclSysMLaw_Normal", 1);
      VectorLevel(w, law);
      return;
    case GraphLawKind::kRadial:
      w.Class(u"SVI_PtclSysMLaw_Radial", 3).U32(law.sign);
      CentredLevel(w, law);
      return;
    case GraphLawKind::kSpiral:
      w.Class(u"SVI_PtclSysMLaw_Spiral", 2);
      SpiralBlock(w);
      CentredLevel(w, law);
      return;
    case GraphLawKind::kTunnel:
      // Depth, turn mode, depth mode, focal (11.0).
      w.Class(u"SVI_PtclSysMLCentred_Tunel", 1).U32(law.depth).U32(0).U32(0).U32(100);
      CentredLevel(w, law);
      return;
    case GraphLawKind::kLoop:
      // Step 100 (0.01 of the figure a step) along direction 0, ending mode 0; placement mode 2 (loop).
      Graphed(w.Class(u"SVI_PtclSysMLaw_Loop", 2).I32(2), 100).U32(law.direction).I32(0).U32(2);
      LawLevel(w, law);
      return;
    case GraphLawKind::kVelocityField:
      w.Class(u"SVI_PtclSysMLaw_VelocityField", 2);
      VelocityFieldBlock(w);
      KinematicLevel(w, law);
      return;
  }
}

void WriteSourceLevels(ArchiveWriter& w, const GraphSourceSpec& s) {
  if (s.lattice) {
    w.Class(u"SVI_PtclSysPhys_Lattice", 2).U32(s.vCount).U32(s.uCount).I32(s.flipV).I32(s.flipU);
    w.U32(s.vStep).U32(s.uStep);
  } else {
    w.Class(u"SVI_PtclSysPhys_SourceFig", 2);
    // A stored source always holds a law: without one asked for, a kinematic law of speed 0 moves nothing.
    GraphLawSpec law = s.law;
    if (law.kind == GraphLawKind::kNone) {
      law.kind = GraphLawKind::kKinematic;
      law.speed = 0;
      law.jitter = 0;
    }
    WriteMotionLaw(w, law);
  }
  // The emission with a constant controller, then the schedule block.
  w.Class(u"SVI_PtclSysPhys_Source", 4).I32(1).U32(s.emission);
  w.Class(u"SVI_Chrono_Default", 1).I32(0).Float(1.0f).Float(0.0f);
  Graphed(w, 100).Class(u"SVI_ChronoCtrl", 1);
  w.I32(2).I32(0).Float(s.window).Float(s.pause).Float(s.delay);
  Graphed(w.Class(u"SVI_PtclSysPhys_LifeLimit", 1), s.life);
}

void WriteTrackLevels(ArchiveWriter& w, const GraphTrackSpec& t) {
  if (t.perspective) w.Class(u"SVI_PtclSysPhys_TrackPerspective", 1);
  w.Class(u"SVI_PtclSysPhys_Track", 2);
  const auto count = static_cast<std::int32_t>(t.points.size() / 2);
  w.Class(u"SVI_VGeom2D_Polyline", 1).I32(count);
  for (std::int32_t i = 0; i < count; ++i) {
    // A corner node: its position and the handles of a B-spline point.
    w.I32(1).Float(t.points[2 * i]).Float(t.points[2 * i + 1]).Float(0.0f);
    w.Float(1.0f).Float(1.0f).Float(0.0f).Float(-1.0f).Float(0.0f).Float(0.0f);
  }
  w.Class(u"SVI_VGeom2D_Curve", 1).U32(0).Class(u"SVI_VGeom2D", 1);
  w.I32(2).U32(t.depth).I32(t.reverse);
  w.I32(1).U32(t.speed).I32(t.pingPong).I32(t.easing).I32(t.orientation);
  w.I32(1).U32(t.startPause).U32(t.endPause).I32(t.hideStart).I32(t.hideEnd);
}

bool SetSourceOrTrackValue(GraphSourceSpec& source, GraphTrackSpec& track, const std::string& key,
                           const std::string& value) {
  if (key == "law") return ParseLaw(value, &source.law.kind);
  std::vector<double> v;
  if (!ParseNumbers(value, &v)) return false;
  if (key == "curve") {
    if (v.size() < 4 || v.size() % 2 != 0) return false;
    track.points.assign(v.begin(), v.end());
    return true;
  }
  if (key == "lattice" || key == "steps") {
    if (v.size() != 2) return false;
    (key == "lattice" ? source.vCount : source.vStep) = static_cast<std::uint32_t>(v[0]);
    (key == "lattice" ? source.uCount : source.uStep) = static_cast<std::uint32_t>(v[1]);
    return true;
  }
  if (v.size() != 1) return false;
  const auto u = static_cast<std::uint32_t>(v[0]);
  const auto i = static_cast<std::int32_t>(v[0]);
  const float hundredths = static_cast<float>(v[0]) / 100.0f;
  const std::map<std::string, float*> seconds = {
      {"window", &source.window}, {"pause", &source.pause}, {"delay", &source.delay}};
  const std::map<std::string, std::uint32_t*> unsignedKeys = {
      {"emission", &source.emission}, {"life", &source.life}, {"law_speed", &source.law.speed},
      {"law_direction", &source.law.direction}, {"law_spread", &source.law.spread}, {"law_sign", &source.law.sign},
      {"law_depth", &source.law.depth}, {"detach", &source.law.detach}, {"track_speed", &track.speed},
      {"depth", &track.depth}, {"start_pause", &track.startPause}, {"end_pause", &track.endPause}};
  const std::map<std::string, std::int32_t*> signedKeys = {
      {"flip_u", &source.flipU}, {"flip_v", &source.flipV}, {"pingpong", &track.pingPong},
      {"reverse", &track.reverse}, {"hide_start", &track.hideStart}, {"hide_end", &track.hideEnd},
      {"orientation", &track.orientation}, {"easing", &track.easing}};
  if (const auto it = seconds.find(key); it != seconds.end()) return (*it->second = hundredths, true);
  if (const auto it = unsignedKeys.find(key); it != unsignedKeys.end()) return (*it->second = u, true);
  if (const auto it = signedKeys.find(key); it != signedKeys.end()) return (*it->second = i, true);
  return false;
}
