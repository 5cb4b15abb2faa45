// The start of the embedded project at 1280 x 720 as render_frames makes it: the window and device, the project
// loaded, its first frame drawn and presented. The wall time of the whole start is reported once per process
// (the player's start runs once).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "platform/d3d9/d3d9.h"
#include "player/app/device_callbacks.h"
#include "player/app/player_app.h"
#include "player/render/device_utils.h"
#include "resources/player_resources.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

HWND CreateStartWindow() {
  HINSTANCE self = GetModuleHandleW(nullptr);
  if (!RegisterPlayerWindowClass(self)) return nullptr;
  return CreateWindowExW(0, kPlayerWindowClass, u"start_bench", WS_SYSMENU, 0, 0, kWidth, kHeight, nullptr, nullptr,
                         self, nullptr);
}

void BM_StartToFirstFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  RegisterPlayerResources();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    HWND window = CreateStartWindow();
    if (!window || !PrepareDevice(window, true)) {
      state.SkipWithError("no device");
      return;
    }
    LoadStartupProject(nullptr, false);
    IDirect3DDevice9* device = GetPlayerDevice();
    OnFrameMove(0.0, 0.0f, nullptr);
    OnD3D9FrameRender(device, 0.0, 0.0f, nullptr);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    state.counters["start_s"] = took.count();
    ShutdownPlayer();
  }
}
// Once: the player starts once per process.
BENCHMARK(BM_StartToFirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
