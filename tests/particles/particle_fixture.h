// Stored blocks of the particle core as the tests expect them, and small helpers shared by the tests.
#pragma once

#include <cstdint>
#include <string>

#include "particles/core/particle_core.h"
#include "tests/support/archive_writer.h"

namespace particle_fixture {

struct GeometryBase {
  float x = 0.0f, y = 0.0f;
  std::uint32_t size = 100, sizeJitter = 0;
  std::uint32_t transparency = 0, transparencyJitter = 0;
};

// The "SVI_PtclSys_Geometry" block: name, spawn offset, two oscillations, size and transparency pairs, two
// envelopes, two oscillations, the spin block.
inline ArchiveWriter& WriteGeometryBase(ArchiveWriter& w, const GeometryBase& g = {}) {
  w.Class(u"SVI_PtclSys_Geometry", 1).WString(u"geometry").Float(g.x).Float(g.y).Float(0.0f);
  auto oscillation = [&w](std::uint32_t depth) { w.U32(depth).U32(50).I32(0); };
  auto envelope = [&w]() { w.I32(1).U32(0).U32(0).U32(100).U32(100).U32(0).U32(0).U32(1); };
  oscillation(100);
  oscillation(100);
  w.U32(g.size).U32(g.sizeJitter).U32(g.transparency).U32(g.transparencyJitter);
  envelope();
  envelope();
  oscillation(50);
  oscillation(50);
  return w.I32(1).I32(0).U32(50).U32(0).I32(0).U32(0).U32(0);  // spin block
}

// The "SVI_PSTree_Node" block with the given geometry bytes and child node blocks.
// A point geometry block (one particle per parent) with the default geometry base.
inline ArchiveWriter PointGeometry() {
  ArchiveWriter g;
  g.Class(u"SVI_PSGeometry_Point", 1);
  WriteGeometryBase(g);
  return g;
}

// A swarm geometry block of `count` particles with the default geometry base.
inline ArchiveWriter SwarmGeometry(std::uint32_t count) {
  ArchiveWriter g;
  g.Class(u"SVI_PSGeometry_Swarm", 1).U32(count).U32(25).U32(50).U32(20).U32(200).U32(100);
  WriteGeometryBase(g);
  return g;
}

inline ArchiveWriter& WriteNode(ArchiveWriter& w, const ArchiveWriter& geometry,
                                std::initializer_list<const ArchiveWriter*> children = {}) {
  w.Class(u"SVI_PSTree_Node", 1).WString(u"node").Raw(geometry.Bytes());
  w.U32(static_cast<std::uint32_t>(children.size()));
  for (const ArchiveWriter* child : children) w.Raw(child->Bytes());
  return w;
}

struct LeafBlock {
  std::uint32_t size = 16;
  std::int32_t blend = 0;
  std::int32_t glowMode = 0;
  std::uint32_t pivotX = 50, pivotY = 50;
  std::int32_t flipU = 0, flipV = 0;
  std::int32_t columns = 1, rows = 1;  // the texture's atlas grid
};

// A version 5 "SVI_PSTree_Leaf" block with an image-file texture without images, one white colour and the
// given geometry.
inline ArchiveWriter& WriteLeaf(ArchiveWriter& w, const LeafBlock& leaf, const ArchiveWriter& geometry) {
  w.Class(u"SVI_PSTree_Leaf", 5).WString(u"assetpack.dll").I32(202).I32(0);
  w.Class(u"SVI_ImgFileTex", 1).Class(u"SVI_TextureSRC", 1);
  w.WString(u"image").U32(0).U32(1).I32(leaf.columns).I32(leaf.rows);  // no links; version 1: the atlas grid
  w.U32(100).I32(0);                   // frame speed, reverse
  w.I32(leaf.flipV).I32(leaf.flipU).U32(leaf.size);
  w.U32(0).U32(1).I32(0xFFFFFF).I32(0).I32(0).U32(0);  // colours: word, one white, mode 0, no random, opaque
  w.I32(leaf.blend).I32(leaf.glowMode).U32(0).I32(0xFFFFFF).U32(50).I32(0);
  w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1).U32(100).U32(0);  // stretch
  w.U32(0).U32(leaf.pivotX).U32(leaf.pivotY);
  return WriteNode(w, geometry);
}

}  // namespace particle_fixture
