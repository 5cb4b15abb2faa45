// Ten swarms of 1,000 sprites on a 1920 x 1080 canvas, read from their stored blocks: the CPU time of one
// frame's update and quad build of all ten, and the allocations per frame (none at a steady count).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/particles/allocation_count.h"
#include "object_model/archive/registry.h"
#include "platform/base/random.h"
#include "sprites/arrays/sprite_arrays.h"
#include "tests/support/archive_writer.h"
#include "tools/sprite_array_writer.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::unique_ptr<SpriteArray> Runtime(SpriteArrayKind kind) {
  SpriteArraySpec desc;
  desc.kind = kind;
  desc.count = 1000;
  desc.size = 24;
  desc.fadeRate = 0.5f;
  MemoryArchive in(SpriteArrayBytes(desc));
  std::unique_ptr<DS_ABObj_Constructor> read = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  auto* settings = dynamic_cast<DS_ParticleSystemCtrl*>(read.get());
  if (!settings) return nullptr;
  return std::unique_ptr<SpriteArray>(static_cast<SpriteArray*>(settings->CreateRenderObject()));
}

void BM_TenSwarmsUpdateAndGeometry(benchmark::State& state) {
  RegisterSpriteArrayReaders();
  const DocCanvas saved = GetDocCanvas();
  GetDocCanvas().width = 1920;
  GetDocCanvas().height = 1080;
  svi_srand(3);
  std::vector<std::unique_ptr<SpriteArray>> swarms;
  for (SpriteArrayKind kind :
       {SpriteArrayKind::kFlow, SpriteArrayKind::kRain, SpriteArrayKind::kFish, SpriteArrayKind::kGhost,
        SpriteArrayKind::kBird, SpriteArrayKind::kGodRay, SpriteArrayKind::kSparkle, SpriteArrayKind::kFog,
        SpriteArrayKind::kLightning, SpriteArrayKind::kGrass})
    swarms.push_back(Runtime(kind));
  float t = 0.0f;
  for (int i = 0; i < 10; ++i, t += kFrame)
    for (auto& swarm : swarms) swarm->Update(t);
  const std::uint64_t before = AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    for (auto& swarm : swarms) swarm->Update(t);
    t += kFrame;
    ++frames;
  }
  state.counters["sprites"] = 10000;
  state.counters["allocs_per_frame"] = static_cast<double>(AllocationCount() - before) / static_cast<double>(frames);
  swarms.clear();
  GetDocCanvas() = saved;
}
BENCHMARK(BM_TenSwarmsUpdateAndGeometry)->Unit(benchmark::kMillisecond);

}  // namespace
