// The 3D scenes on a 1920 x 1080 canvas, read from their stored blocks with real mesh buffers: 20 butterflies,
// a clock and 300 leaves, and a discharge of 200 segments. The CPU time of one frame's update (controllers,
// node trees, bolt paths and quads) and the allocations per frame (none at steady counts).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/particles/allocation_count.h"
#include "object_model/archive/registry.h"
#include "platform/base/random.h"
#include "platform/d3d9/d3d9.h"
#include "player/render/device_utils.h"
#include "resources/player_resources.h"
#include "sprites/arrays/sprite_arrays.h"
#include "tests/support/archive_writer.h"
#include "tests/support/headless_device.h"
#include "tools/sprite_array_writer.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::unique_ptr<DS_ABObj> Runtime(const SpriteArraySpec& desc) {
  MemoryArchive in(SpriteArrayBytes(desc));
  std::unique_ptr<DS_ABObj_Constructor> read = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  if (!read) return nullptr;
  return std::unique_ptr<DS_ABObj>(read->CreateRenderObject());
}

SpriteArraySpec Scene(SpriteArrayKind kind, std::uint32_t count, std::uint32_t size) {
  SpriteArraySpec s;
  s.kind = kind;
  s.count = count;
  s.size = size;
  s.centre[0] = 960.0f, s.centre[1] = 540.0f;
  return s;
}

// Runs `frames` of the objects: a second first, so that counts and paths are steady, then the timed frames.
void RunObjects(benchmark::State& state, const std::vector<SpriteArraySpec>& specs, const char* counter) {
  IDirect3DDevice9* device = CreateHeadlessDevice(1920, 1080);
  if (device == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  SetPlayerDevice(device);
  RegisterPlayerResources();
  RegisterSpriteArrayReaders();
  const DocCanvas saved = GetDocCanvas();
  {
    DS_DocResManager store;
    SetCurrentDocResManager(&store);
    GetDocCanvas().width = 1920;
    GetDocCanvas().height = 1080;
    svi_srand(3);
    std::vector<std::unique_ptr<DS_ABObj>> objects;
    for (const SpriteArraySpec& desc : specs) objects.push_back(Runtime(desc));
    float t = 0.0f;
    for (int i = 0; i < 60; ++i, t += kFrame)
      for (auto& object : objects) object->Update(t);
    const std::uint64_t before = AllocationCount();
    std::uint64_t frames = 0;
    for (auto _ : state) {
      for (auto& object : objects) object->Update(t);
      t += kFrame;
      ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(AllocationCount() - before) / static_cast<double>(frames);
    if (auto* leaves = dynamic_cast<DS_3D_in_2D_array*>(objects.back().get()))
      state.counters[counter] = static_cast<double>(leaves->leafNodes.size());
    objects.clear();
    SetCurrentDocResManager(nullptr);
  }
  GetDocCanvas() = saved;
  SetPlayerDevice(nullptr);
  device->Release();
}

void BM_ButterfliesClockAndLeaves(benchmark::State& state) {
  SpriteArraySpec leaves = Scene(SpriteArrayKind::kLeaves, 300, 40);
  const std::string mesh =
      "xof 0303txt 0032\nMesh Leaf { 4; -10;-10;0;, 10;-10;0;, 10;10;0;, -10;10;0;; 2; 3;0,1,2;, 3;0,2,3;;\n"
      " MeshTextureCoords { 4; 0;1;, 1;1;, 1;0;, 0;0;; } }\n";
  leaves.leafMesh.assign(mesh.begin(), mesh.end());
  leaves.leafDrift = 30;
  leaves.leafDriftRate = 20;
  RunObjects(state,
             {Scene(SpriteArrayKind::kButterfly, 20, 100), Scene(SpriteArrayKind::kClock, 1, 400), leaves},
             "leaves");
}
BENCHMARK(BM_ButterfliesClockAndLeaves)->Unit(benchmark::kMillisecond);

void BM_DischargeOf200Segments(benchmark::State& state) {
  SpriteArraySpec bolt = Scene(SpriteArrayKind::kGlowDischarge, 200, 50);
  bolt.start[0] = 100.0f, bolt.start[1] = 200.0f;
  bolt.end[0] = 1800.0f, bolt.end[1] = 900.0f;
  RunObjects(state, {bolt}, "segments");
}
BENCHMARK(BM_DischargeOf200Segments)->Unit(benchmark::kMillisecond);

}  // namespace
