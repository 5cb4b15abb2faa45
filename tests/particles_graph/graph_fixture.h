// Stored blocks of the node-graph family as the tests expect them, and small helpers shared by the tests.
#pragma once

#include <cstdint>
#include <memory>

#include "particles/graph/particle_graph.h"
#include "player/document/family.h"
#include "tests/support/archive_writer.h"

namespace graph_fixture {

// An "SVI_VGeom2D_Rect" block: width, height, then the figure level (centre) and the root header.
inline ArchiveWriter RectBlock(std::uint32_t width, std::uint32_t height, float x = 0.0f, float y = 0.0f) {
  ArchiveWriter w;
  w.Class(u"SVI_VGeom2D_Rect", 1).U32(width).U32(height);
  w.Class(u"SVI_VGeom2D_Figure", 1).Float(x).Float(y).Float(0.0f).Class(u"SVI_VGeom2D", 1);
  return w;
}

inline ArchiveWriter& ConstGraph(ArchiveWriter& w) { return w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1); }

// The "SVI_PtclSys_Physics" block of `version`: from 2 the (empty) handle name, from 3 the shape flag and the
// shape (none when `shape` is null).
inline ArchiveWriter& PhysicsBase(ArchiveWriter& w, std::int32_t version = 3, const ArchiveWriter* shape = nullptr) {
  w.Class(u"SVI_PtclSys_Physics", version);
  if (version >= 2) w.WString(u"");
  if (version >= 3) {
    w.U32(shape != nullptr ? 1 : 0);
    if (shape != nullptr) w.Raw(shape->Bytes());
  }
  return w;
}

// The "SVI_PtclSysPhys_Points" header, then the base block.
inline ArchiveWriter& PointsBase(ArchiveWriter& w, const ArchiveWriter* shape = nullptr, std::int32_t baseVersion = 3) {
  w.Class(u"SVI_PtclSysPhys_Points", 1);
  return PhysicsBase(w, baseVersion, shape);
}

// A constant-group level (header and count), then the points block.
inline ArchiveWriter& ConstGroupLevel(ArchiveWriter& w, std::uint32_t count, const ArchiveWriter* shape = nullptr) {
  w.Class(u"SVI_PtclSysPhys_ConstPntGroup", 1).U32(count);
  return PointsBase(w, shape);
}

template <class T>
std::unique_ptr<T> ReadPhysics(const ArchiveWriter& w, std::size_t* remaining = nullptr) {
  RegisterSceneFamilies();
  MemoryArchive in(w);
  std::unique_ptr<SVI_PtclSys_Physics> read = ReadPolymorphic<SVI_PtclSys_Physics>(in.ar());
  if (remaining != nullptr) *remaining = in.Remaining();
  T* wanted = dynamic_cast<T*>(read.get());
  if (wanted == nullptr) return nullptr;
  read.release();
  return std::unique_ptr<T>(wanted);
}

// `n` parent particles without parents of their own.
inline ParticleCells Parents(std::size_t n) {
  ParticleCells parents;
  for (std::size_t i = 0; i < n; ++i) parents.emplace_back(new ParticleRecord());
  return parents;
}

// The first transform of type T in the particle's list, or null.
template <class T>
T* FindTransform(const ParticleRecord& p) {
  for (SVI_PtclTransform* t : p.transforms)
    if (auto* found = dynamic_cast<T*>(t)) return found;
  return nullptr;
}

}  // namespace graph_fixture
