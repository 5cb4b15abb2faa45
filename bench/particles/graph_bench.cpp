// A node-graph particle system of 10,000 picture particles (100 fixed spots, a picture swarm of 100 about each,
// every swarm particle with a spin and a colour effect), stepped and filled into its draw records every frame: the CPU time
// per frame and the allocations per frame at the steady particle count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/particles/allocation_count.h"
#include "bench/particles/graph_scenes.h"
#include "object_model/archive/registry.h"
#include "particles/core/colour_effects.h"
#include "particles/graph/particle_graph.h"
#include "particles/graph/picture.h"
#include "platform/d3d9/d3d9.h"
#include "player/document/family.h"
#include "player/render/device_utils.h"
#include "tests/support/archive_writer.h"
#include "tests/support/headless_device.h"
#include "tools/graph_writer.h"

namespace {

constexpr UINT kWidth = 1280, kHeight = 720;
constexpr std::uint32_t kSide = 10, kChildren = 100;
constexpr float kFrame = 1.0f / 60.0f;

// Root -> 10 x 10 spots on a 1000 x 500 rectangle -> a swarm of 100 in 60 x 60 about each spot.
ParticleGraphSpec Spec() {
  GraphPictureSpec swarm;
  swarm.physics = GraphPhysicsKind::kSwarm;
  swarm.figure.kind = GraphFigureKind::kRect;
  swarm.figure.width = swarm.figure.height = 60;
  swarm.count = kChildren;
  swarm.speed = 25;
  swarm.size = 6;
  swarm.spin = 90;  // the first effect
  GraphPictureSpec spots;
  spots.physics = GraphPhysicsKind::kFixedSpots;
  spots.figure.kind = GraphFigureKind::kRect;
  spots.figure.width = 1000;
  spots.figure.height = 500;
  spots.columns = spots.rows = kSide;
  spots.size = 12;
  spots.children.push_back(swarm);
  ParticleGraphSpec graph;
  graph.x = 640.0f;
  graph.y = 360.0f;
  graph.pictures.push_back(spots);
  return graph;
}

// An 8-pixel image record with no texture: the picture fills its quads as it would with one loaded.
void GiveImage(SVI_PtclSysNode_Picture& picture) {
  ImageTexture image;
  image.imageWidth = image.imageHeight = image.textureWidth = image.textureHeight = 8;
  picture.texture.textures.assign(1, image);
}

struct GraphObject {
  std::unique_ptr<DS_ABObj> object;
  SVI_PtclSysNode_Picture* swarm = nullptr;

  bool Create() {
    RegisterSceneFamilies();
    ArchiveWriter w;
    WriteParticleGraph(w, Spec());
    MemoryArchive in(w);
    std::unique_ptr<DS_ABObj_Constructor> read = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
    auto* description = dynamic_cast<SVI_PtclSys_Constructor*>(read.get());
    if (description == nullptr || description->Root() == nullptr) return false;
    auto* spots = dynamic_cast<SVI_PtclSysNode_Picture*>(description->Root()->children.value.at(0).get());
    swarm = spots != nullptr ? dynamic_cast<SVI_PtclSysNode_Picture*>(spots->children.value.at(0).get()) : nullptr;
    if (swarm == nullptr) return false;
    swarm->AppendEffect(new SVI_PtclSysEffect<SVI_PtclSysEffect_ColorD>());  // the second effect
    object.reset(description->CreateRenderObject());
    GiveImage(*spots);
    GiveImage(*swarm);
    return true;
  }
};

void BM_GraphStepAndFill(benchmark::State& state) {
  IDirect3DDevice9* device = CreateHeadlessDevice(kWidth, kHeight);
  if (device == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  SetPlayerDevice(device);
  {
    GraphObject graph;
    if (!graph.Create()) {
      state.SkipWithError("no graph");
    } else {
      float t = 0.0f;
      for (int i = 0; i < 10; ++i) graph.object->Update(t += kFrame);  // past the first frames: buffers sized
      const std::uint64_t before = AllocationCount();
      std::uint64_t frames = 0;
      for (auto _ : state) {
        graph.object->Update(t += kFrame);
        ++frames;
      }
      const std::uint64_t allocations = AllocationCount() - before;
      state.counters["particles"] = static_cast<double>(graph.swarm->Particles()->size());
      state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    }
  }
  SetPlayerDevice(nullptr);
  device->Release();
}
BENCHMARK(BM_GraphStepAndFill)->Unit(benchmark::kMillisecond);

}  // namespace

// Ten exploding pictures of 100 pieces each: whole for 0.1 s, in pieces for 0.4 s, over and over.
namespace {

void BM_ExplodingPictures(benchmark::State& state) {
  IDirect3DDevice9* device = CreateHeadlessDevice(kWidth, kHeight);
  if (device == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  SetPlayerDevice(device);
  {
    std::unique_ptr<DS_ABObj_Constructor> read = bench_graph::ReadGraph(bench_graph::ExplodingPictures(10, 40));
    auto* description = dynamic_cast<SVI_PtclSys_Constructor*>(read.get());
    SVI_PtclSysNode_Root* root = description != nullptr ? description->Root() : nullptr;
    if (root == nullptr || root->children.value.size() != 10) {
      state.SkipWithError("no graph");
    } else {
      std::unique_ptr<DS_ABObj> object(description->CreateRenderObject());
      root->ForEachChild([](SVI_PtclSys_Node& node) { GiveImage(static_cast<SVI_PtclSysNode_Picture&>(node)); });
      float t = 0.0f;
      for (int i = 0; i < 60; ++i) object->Update(t += kFrame);
      const std::uint64_t before = AllocationCount();
      std::uint64_t frames = 0, pieces = 0;
      for (auto _ : state) {
        object->Update(t += kFrame);
        root->ForEachChild([&pieces](SVI_PtclSys_Node& node) { pieces += node.Particles()->size(); });
        ++frames;
      }
      state.counters["particles"] = static_cast<double>(pieces) / static_cast<double>(frames);
      state.counters["allocs_per_frame"] =
          static_cast<double>(AllocationCount() - before) / static_cast<double>(frames);
    }
  }
  SetPlayerDevice(nullptr);
  device->Release();
}
BENCHMARK(BM_ExplodingPictures)->Unit(benchmark::kMillisecond);

}  // namespace
