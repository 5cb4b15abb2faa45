// A line emitter releasing 2,000 particles a second along a 20-point path, drawn by a point leaf, and beside
// it the same path releasing 31 a second with a trace leaf behind each (about 100 trails alive): both trees
// are written as stored blocks, read back, then stepped and filled into their draw records every frame. The
// CPU time per frame and the allocations per frame are reported at the steady particle count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "bench/particles/allocation_count.h"
#include "object_model/archive/archive.h"
#include "particles/core/particle_core.h"
#include "player/document/family.h"
#include "player/render/device_utils.h"
#include "tests/support/archive_writer.h"
#include "tests/support/headless_device.h"
#include "tools/project_writer.h"

namespace {

constexpr UINT kWidth = 1280, kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;
constexpr std::uint32_t kRate = 2000, kTrailRate = 31;

// A zigzag of 20 points across the picture, relative to the root at its centre.
std::vector<std::pair<float, float>> ZigzagPath() {
  std::vector<std::pair<float, float>> points;
  for (int i = 0; i < 20; ++i) points.emplace_back(-600.0f + 63.0f * static_cast<float>(i), i % 2 == 0 ? -40.0f : 40.0f);
  return points;
}

// A tree whose stem is a line emitter of `rate` particles a second along the path (at 600 pixels a second: about 3.3 s end to end),
// with a point leaf and, when `trail`, a trace leaf.
ParticleTreeSpec LineTree(std::uint32_t rate, bool trail) {
  ParticleTreeSpec tree;
  tree.x = kWidth / 2.0f;
  tree.y = kHeight / 2.0f;
  ParticleGeometrySpec& stem = tree.stems.front();
  stem.kind = ParticleGeometryKind::kEmitLine;
  stem.count = rate;
  stem.speed = 600;
  stem.emitter.life = 10.0f;
  stem.emitter.attached = 1;
  stem.emitter.points = ZigzagPath();
  ParticleLeafSpec dot;
  dot.imageName = u"dot.png";
  dot.imageId = 1;
  dot.size = 6;
  tree.leaves.push_back(dot);
  if (trail) {
    ParticleLeafSpec traceLeaf = dot;
    traceLeaf.type = ParticleLeafType::kTrace;
    traceLeaf.trailLifetime = 0.5f;
    tree.leaves.push_back(traceLeaf);
  }
  return tree;
}

// The tree written as the editor stores it and read back; its render object.
std::unique_ptr<DS_ABObj> ReadTree(const ParticleTreeSpec& plan) {
  ArchiveWriter w;
  WriteParticleTree(w, plan);
  MemoryArchive in(w);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  auto* root = dynamic_cast<SVI_PSTree_Root*>(object.get());
  if (root == nullptr) return nullptr;
  root->idValid = 1;
  return std::unique_ptr<DS_ABObj>(root->CreateRenderObject());
}

SVI_PtclSys_Mesh& MeshOf(DS_ABObj& object) { return static_cast<SVI_PtclSys_Mesh&>(object); }

std::size_t StemParticles(SVI_PtclSys_Mesh& mesh) { return mesh.Tree()->stems.value[0]->Geometry()->particles.size(); }

void BM_LineEmitterWithTrails(benchmark::State& state) {
  IDirect3DDevice9* device = CreateHeadlessDevice(kWidth, kHeight);
  if (device == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  SetPlayerDevice(device);
  RegisterSceneFamilies();
  std::unique_ptr<DS_ABObj> swarm = ReadTree(LineTree(kRate, false));
  std::unique_ptr<DS_ABObj> trails = ReadTree(LineTree(kTrailRate, true));
  if (!swarm || !trails) {
    state.SkipWithError("the trees did not read back");
    return;
  }
  SVI_PtclSys_Mesh& a = MeshOf(*swarm);
  SVI_PtclSys_Mesh& b = MeshOf(*trails);
  // Past the first particles' whole journey: the counts are steady and the buffers sized.
  float t = 0.0f;
  for (int i = 0; i < 60 * 4; ++i) {
    t += kFrame;
    a.Update(t);
    b.Update(t);
  }
  const std::uint64_t before = AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    t += kFrame;
    a.Update(t);
    if (state.range(0) != 0) b.Update(t);
    ++frames;
  }
  const double perFrame = static_cast<double>(AllocationCount() - before) / static_cast<double>(frames);
  state.counters["particles"] = static_cast<double>(StemParticles(a));
  state.counters["trails"] = static_cast<double>(StemParticles(b));
  const double births = (kRate + (state.range(0) != 0 ? kTrailRate : 0)) * kFrame;
  state.counters["births_per_frame"] = births;
  state.counters["allocs_per_frame"] = perFrame;
  state.counters["allocs_per_birth"] = perFrame / births;
  swarm.reset();
  trails.reset();
  SetPlayerDevice(nullptr);
  device->Release();
}
// trails:0 steps the 2,000-a-second tree alone; trails:1 adds the tree with the trace leaf.
BENCHMARK(BM_LineEmitterWithTrails)->ArgName("trails")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
