// A stripe-line node of 100 particles, each with a moving fractal curve of 33 points, stepped and filled into its
// draw record every frame (curves stepped, stripe points placed, skeletons offset, meshes written into device
// buffers), beside 100 trails of about 50 points laid as strip runs and meshes as the trace node writes them.
// The CPU time per frame and the allocations per frame at the steady state are reported.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/particles/allocation_count.h"
#include "object_model/archive/registry.h"
#include "particles/graph/line_geometry.h"
#include "particles/graph/particle_graph.h"
#include "particles/graph/stripe_node.h"
#include "platform/d3d9/d3d9.h"
#include "player/document/family.h"
#include "player/render/device_utils.h"
#include "tests/support/archive_writer.h"
#include "tests/support/headless_device.h"
#include "tools/graph_writer.h"

namespace {

constexpr int kCurves = 100, kTrails = 100;
constexpr float kFrame = 1.0f / 60.0f;

// 100 particles spread over a 1000 x 500 rectangle, each with a fractal curve of depth 5 (33 points), 150
// pixels long and 8 wide.
ParticleGraphSpec StripeSpec() {
  GraphPictureSpec stripes;
  stripes.physics = GraphPhysicsKind::kGroup;
  stripes.count = kCurves;
  stripes.figure.kind = GraphFigureKind::kRect;
  stripes.figure.width = 1000;
  stripes.figure.height = 500;
  stripes.stripe.kind = GraphStripeKind::kFractal;
  stripes.stripe.count = 5;
  stripes.stripe.length = 150;
  stripes.stripe.width = 8;
  ParticleGraphSpec graph;
  graph.x = 640.0f;
  graph.y = 360.0f;
  graph.pictures.push_back(stripes);
  return graph;
}

struct StripeObject {
  std::unique_ptr<DS_ABObj> object;
  SVI_PtclSysNode_StripeLine* node = nullptr;

  bool Create() {
    RegisterSceneFamilies();
    ArchiveWriter w;
    WriteParticleGraph(w, StripeSpec());
    MemoryArchive in(w);
    std::unique_ptr<DS_ABObj_Constructor> read = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
    auto* description = dynamic_cast<SVI_PtclSys_Constructor*>(read.get());
    if (description == nullptr || description->Root() == nullptr) return false;
    object.reset(description->CreateRenderObject());
    auto* made = dynamic_cast<SVI_PtclSys_Obj*>(object.get());
    if (made == nullptr) return false;
    node = dynamic_cast<SVI_PtclSysNode_StripeLine*>(made->description->Root()->children.value.at(0).get());
    return node != nullptr;
  }
};

// 100 heads circling with radius 100 about centres across the canvas, each trailing about 50 points, laid as
// runs and meshes into memory standing for the trace node's locked buffers.
struct Trails {
  SVI_PtclSysPhys_TraceLine trace;
  ParticleCells heads, newborn;
  std::vector<StripRun> runs = std::vector<StripRun>(kTrails);
  std::vector<StripVertex> vertices = std::vector<StripVertex>(kMaxRecordVertices);
  std::vector<std::uint16_t> indices = std::vector<std::uint16_t>(4 * kMaxRecordVertices);
  std::uint32_t written = 0;
  std::size_t points = 0;

  Trails() {
    trace.life.pair.value.Set(8, nullptr);  // 0.8 s: about 50 points at one point a frame
    for (int i = 0; i < kTrails; ++i) {
      heads.emplace_back(new ParticleRecord());
      trace.AddStripe(heads.back());
    }
  }

  void Step(int frame) {
    for (int i = 0; i < kTrails; ++i) {
      const float a = 0.04f * static_cast<float>(frame) + 0.1f * static_cast<float>(i);
      ParticleRecord& p = *heads[i];
      p.position() = D3DXVECTOR3(12.0f * i + 100.0f * std::cos(a), 300.0f + 100.0f * std::sin(a), 0.0f);
      p.Update(kFrame);
    }
    trace.Update(newborn, nullptr, kFrame);
    RunMeshCursor cursor{vertices.data(), indices.data(), 0, 0};
    const float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    points = 0;
    for (std::size_t i = 0; i < trace.stripes.size() && i < runs.size(); ++i) {
      const ParticleCells& trail = trace.stripes[i].stripe->particles;
      points += trail.size();
      if (BuildTrailRun(trail, runs[i])) WriteRunMesh(runs[i], cursor, IdentityMatrix(), tint, 1.0f);
    }
    written = cursor.vertexBase;
  }
};

void BM_StripeNodeAndTrails(benchmark::State& state) {
  IDirect3DDevice9* device = CreateHeadlessDevice(1280, 720);
  if (device == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  SetPlayerDevice(device);
  {
    StripeObject stripes;
    Trails trails;
    if (!stripes.Create()) {
      state.SkipWithError("no stripe node");
    } else {
      float t = 0.0f;
      int frame = 0;
      // Two seconds: the trails have reached their steady length and every buffer its size.
      for (; frame < 120; ++frame) {
        stripes.object->Update(t += kFrame);
        trails.Step(frame);
      }
      const std::uint64_t before = AllocationCount();
      std::uint64_t frames = 0;
      for (auto _ : state) {
        stripes.object->Update(t += kFrame);
        trails.Step(frame++);
        ++frames;
      }
      const std::uint64_t allocations = AllocationCount() - before;
      state.counters["curves"] = static_cast<double>(stripes.node->StripeMeshCount());
      state.counters["trail_points"] = static_cast<double>(trails.points);
      state.counters["trail_vertices"] = static_cast<double>(trails.written);
      state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    }
  }
  SetPlayerDevice(nullptr);
  device->Release();
}
BENCHMARK(BM_StripeNodeAndTrails)->Unit(benchmark::kMillisecond);

}  // namespace
