// Stored blocks of the node-graph physics as the tests write them.
#pragma once

#include <cstdint>

#include "tests/support/archive_writer.h"

namespace graph_blocks {

inline ArchiveWriter& ConstGraph(ArchiveWriter& w) { return w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1); }

// A graphed value as stored: constant graph, value, jitter percent.
inline ArchiveWriter& Graphed(ArchiveWriter& w, std::uint32_t value, std::uint32_t jitter = 0) {
  return ConstGraph(w).U32(value).U32(jitter);
}

// The points header and a version-3 physics base without a handle name or a shape.
inline ArchiveWriter& PointsBase(ArchiveWriter& w) {
  return w.Class(u"SVI_PtclSysPhys_Points", 1).Class(u"SVI_PtclSys_Physics", 3).WString(u"").U32(0);
}

inline ArchiveWriter& ConstGroupLevel(ArchiveWriter& w, std::uint32_t count = 1) {
  return PointsBase(w.Class(u"SVI_PtclSysPhys_ConstPntGroup", 1).U32(count));
}

// A straight polyline shape through two points.
inline ArchiveWriter& Polyline(ArchiveWriter& w, float x0, float y0, float x1, float y1) {
  auto node = [&w](float x, float y) { w.I32(1).Float(x).Float(y).Float(0).Float(1).Float(1).Float(0).Float(-1).Float(0).Float(0); };
  w.Class(u"SVI_VGeom2D_Polyline", 1).I32(2);
  node(x0, y0);
  node(x1, y1);
  return w.Class(u"SVI_VGeom2D_Curve", 1).U32(0).Class(u"SVI_VGeom2D", 1);
}

// A rectangle shape (not a curve).
inline ArchiveWriter& Rect(ArchiveWriter& w, std::uint32_t width, std::uint32_t height) {
  w.Class(u"SVI_VGeom2D_Rect", 1).U32(width).U32(height);
  return w.Class(u"SVI_VGeom2D_Figure", 1).Float(0).Float(0).Float(0).Class(u"SVI_VGeom2D", 1);
}

}  // namespace graph_blocks
