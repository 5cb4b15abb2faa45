// The special slide backgrounds at 1920 x 1080 on a headless device: our CPU time per frame outside the
// driver, with the allocations a steady frame makes (none expected) and the locks a frame takes; the flame
// and the underwater frames around their pre-pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/particles/allocation_count.h"
#include "player/resources/resources.h"
#include "slide_renderers/slide_renderers.h"
#include "tests/support/headless_device.h"

namespace {

constexpr UINT kWidth = 1920, kHeight = 1080;

struct Device {
  Device() {
    device = CreateHeadlessDevice(kWidth, kHeight);
    SetPlayerDevice(device);
    GetDocCanvas().width = kWidth;
    GetDocCanvas().height = kHeight;
  }
  ~Device() {
    SetPlayerDevice(nullptr);
    if (device) device->Release();
  }
  IDirect3DDevice9* device = nullptr;
};

void BM_MatrixCodeStep(benchmark::State& state) {
  Device d;
  if (!d.device) return state.SkipWithError("no device");
  DS_MatrixCodeLight code;
  code.cellSize.value = 8;
  code.speed.value = 60;
  code.ApplySettings();
  code.RebuildRain();
  code.RebuildMeshes();
  for (int i = 0; i < 100; ++i) code.StepRain();  // a steady rain
  const std::uint64_t before = AllocationCount();
  for (auto _ : state) code.StepRain();
  state.counters["quads"] = static_cast<double>(code.capacity);
  state.counters["locks/frame"] = static_cast<double>(code.meshes.size());
  state.counters["allocs/frame"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MatrixCodeStep)->Unit(benchmark::kMillisecond);

void BM_WaterRingsStep(benchmark::State& state) {
  Device d;
  if (!d.device) return state.SkipWithError("no device");
  DS_WaterRingLight rings;
  rings.columnDensity.value = 100;  // 256 x 256 cells of a square picture
  rings.CreateDeviceObjects();
  float t = 0.0f;
  for (int i = 0; i < 30; ++i) rings.Update(t += 1.0f / 60.0f);
  const std::uint64_t before = AllocationCount();
  for (auto _ : state) rings.Update(t += 1.0f / 60.0f);
  state.counters["cells"] = static_cast<double>(rings.surface->cellCount);
  state.counters["allocs/frame"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WaterRingsStep)->Unit(benchmark::kMillisecond);

void BM_GlassBallUpdate(benchmark::State& state) {
  Device d;
  if (!d.device) return state.SkipWithError("no device");
  DS_GlassBallLight ball;
  ball.CreateDeviceObjects();
  float t = 0.0f;
  ball.Update(t);
  const std::uint64_t before = AllocationCount();
  for (auto _ : state) ball.Update(t += 1.0f / 60.0f);
  state.counters["allocs/frame"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
  DS_GlassBallLight::ResetSharedRotation();
}
BENCHMARK(BM_GlassBallUpdate)->Unit(benchmark::kMicrosecond);

void BM_LakeUpdate(benchmark::State& state) {
  Device d;
  if (!d.device) return state.SkipWithError("no device");
  FakeLake2D lake;
  lake.CreateDeviceObjects();
  float t = 0.0f;
  lake.Update(t);
  const std::uint64_t before = AllocationCount();
  for (auto _ : state) lake.Update(t += 1.0f / 60.0f);
  state.counters["allocs/frame"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LakeUpdate)->Unit(benchmark::kMicrosecond);

// One frame of a pre-pass background: the step, the pre-pass begun when asked, the background and the final
// pass; without a store the effects are absent, so this is our own work around them.
template <class Renderer>
void FrameOf(benchmark::State& state, Renderer& renderer) {
  renderer.CreateDeviceObjects();
  renderer.SetDeviceStates();
  float t = 0.0f;
  auto frame = [&] {
    renderer.Update(t += 1.0f / 60.0f);
    if (renderer.NeedsPrePass()) renderer.BeginPrePass();
    renderer.RenderBackground(nullptr);
    renderer.RenderFinal(nullptr);
    renderer.ClosePrePass();
  };
  frame();
  const std::uint64_t before = AllocationCount();
  for (auto _ : state) frame();
  state.counters["allocs/frame"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
  renderer.ReleaseDeviceObjects();
}

void BM_FlameFrame(benchmark::State& state) {
  Device d;
  if (!d.device) return state.SkipWithError("no device");
  DS_FlameLight flame;
  FrameOf(state, flame);
}
BENCHMARK(BM_FlameFrame)->Unit(benchmark::kMicrosecond);

void BM_UnderwaterFrame(benchmark::State& state) {
  Device d;
  if (!d.device) return state.SkipWithError("no device");
  FakeUndervater underwater;
  FrameOf(state, underwater);
}
BENCHMARK(BM_UnderwaterFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
