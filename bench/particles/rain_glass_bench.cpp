// A pane of 2,000 raindrops: the CPU time of one frame's two updates of every drop and the sorted merge pass,
// and the allocations per frame (the sort relinks the list's nodes and makes none).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "bench/particles/allocation_count.h"
#include "particles/classic/rain_glass.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kColumns = 50, kRows = 40;
constexpr float kSpacing = 30.0f;

// Drops on a grid spaced so that none touches (engine size 20: at most 2 x 9 x 1.0 across), set up as new
// drops are and landed; no births.
void FillPane(DS_RainOnGlass& rain) {
  std::srand(11);
  rain.engine.size.value = 20;
  rain.fallDirection.Set(270, nullptr);
  rain.counter.rate.Set(0, nullptr);
  rain.glass.area.SetCentredRect(D3DXVECTOR3(kColumns * kSpacing / 2.0f, kRows * kSpacing / 2.0f, 0.0f),
                                 kColumns * kSpacing + kSpacing, kRows * kSpacing + kSpacing);
  rain.MakeEdgeRoutine();
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      auto* drop = new RoutineParticle(D3DXVECTOR3(kSpacing * (column + 0.5f), kSpacing * (row + 0.5f), 0.0f));
      rain.SetUpDrop(*drop);
      rain.particles.push_back(ParticleHolder(drop));
    }
  for (int i = 0; i < 20; ++i) rain.EmitStep(kFrame);
}

void BM_RainOnGlassStepAndMerge(benchmark::State& state) {
  DS_RainOnGlass rain;
  FillPane(rain);
  const std::uint64_t before = AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    rain.EmitStep(kFrame);
    ++frames;
  }
  state.counters["drops"] = static_cast<double>(rain.particles.size());
  state.counters["allocs_per_frame"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_RainOnGlassStepAndMerge)->Unit(benchmark::kMillisecond);

}  // namespace
