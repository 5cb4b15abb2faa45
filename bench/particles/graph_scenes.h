// Node-graph scenes the particle benchmarks share, read back from the bytes the node-graph writer stores.
#pragma once

#include <cstdint>
#include <memory>

#include "object_model/archive/registry.h"
#include "player/document/family.h"
#include "tests/support/archive_writer.h"
#include "tools/graph_writer.h"

namespace bench_graph {

// Ten exploding pictures of 100 pieces, 64 pixels wide, under a root at (640, 360): whole for `whole`
// hundredths of a second, then in pieces for `burst`, over and over.
inline ParticleGraphSpec ExplodingPictures(std::uint32_t whole, std::uint32_t burst) {
  GraphPictureSpec explode;
  explode.physics = GraphPhysicsKind::kExplode;
  explode.wholeTime = whole;
  explode.burstTime = burst;
  explode.pieces = 100;
  explode.size = 64;
  ParticleGraphSpec graph;
  graph.x = 640.0f;
  graph.y = 360.0f;
  graph.pictures.assign(10, explode);
  return graph;
}

// The stored graph read back through the readers' registry.
inline std::unique_ptr<DS_ABObj_Constructor> ReadGraph(const ParticleGraphSpec& graph) {
  RegisterSceneFamilies();
  ArchiveWriter w;
  WriteParticleGraph(w, graph);
  MemoryArchive in(w);
  return ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
}

}  // namespace bench_graph
