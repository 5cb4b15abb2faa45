#include "tools/graph_physics_writer.h"

#include "tests/support/archive_writer.h"

namespace {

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
    WriteMotionLaw(w, s.law);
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
