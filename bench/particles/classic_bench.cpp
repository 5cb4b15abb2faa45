// A classic fountain holding 10,000 living particles (2,000 born a second, each living 5 s), written as the
// editor stores it and read back: the CPU time of one frame's step and quad build, the llvmpipe draw of the
// built layer beside it, and the allocations per frame and per birth at the steady count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/particles/allocation_count.h"
#include "object_model/archive/registry.h"
#include "particles/classic/burst_fountain.h"
#include "particles/classic/runtime.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/document/family.h"
#include "player/render/device_utils.h"
#include "tests/support/archive_writer.h"
#include "tests/support/headless_device.h"
#include "tools/project_writer.h"

namespace {

constexpr UINT kWidth = 1280, kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;
// 2,000 a second (rate value x 0.2) for 5 s of life (range 1000 at 200 pixels a second).
constexpr std::uint32_t kRateValue = 10000;
constexpr float kBirthsPerSecond = 2000.0f;

// The fountain read back from its stored block, made into its runtime object (pre-run: 5 s of births).
std::unique_ptr<DS_ABObj> MakeFountain() {
  ClassicSystemSpec settings;
  settings.kind = ClassicSystemKind::kFountain;
  settings.x = kWidth / 2.0f;
  settings.y = kHeight - 20.0f;
  settings.rate = kRateValue;
  settings.speed = 50;
  settings.range = 1000;
  settings.direction = 90;
  settings.spread = 60;
  settings.size = 6;
  settings.fadeOutStart = 60;
  settings.imageName = u"dot.png";
  settings.imageId = 1;
  ArchiveWriter w;
  WriteClassicSystem(w, settings);
  MemoryArchive in(w);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  if (dynamic_cast<SVI_FontainPtclSys*>(object.get()) == nullptr) return nullptr;
  return std::unique_ptr<DS_ABObj>(object->CreateRenderObject());
}

struct Session {
  IDirect3DDevice9* device = nullptr;
  std::unique_ptr<DS_ABObj> fountain;

  bool Create() {
    device = CreateHeadlessDevice(kWidth, kHeight);
    if (device == nullptr) return false;
    SetPlayerDevice(device);
    RegisterSceneFamilies();
    fountain = MakeFountain();
    return fountain != nullptr;
  }
  ~Session() {
    fountain.reset();
    SetPlayerDevice(nullptr);
    if (device) device->Release();
  }
  SVI_ParticleSystemMech& Mech() { return static_cast<SVI_ParticleSystemMech&>(*fountain); }
};

void BM_ClassicFountainStepAndQuads(benchmark::State& state) {
  Session session;
  if (!session.Create()) {
    state.SkipWithError("no device or the fountain did not read back");
    return;
  }
  SVI_ParticleSystemMech& mech = session.Mech();
  float t = 0.0f;
  for (int i = 0; i < 60; ++i) mech.Update(t += kFrame);
  const std::uint64_t before = AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    mech.Update(t += kFrame);
    ++frames;
  }
  const double perFrame = static_cast<double>(AllocationCount() - before) / static_cast<double>(frames);
  state.counters["particles"] = static_cast<double>(mech.ctrl->particles.size());
  state.counters["quads"] = static_cast<double>(mech.quadCounts[0]);
  state.counters["allocs_per_frame"] = perFrame;
  state.counters["allocs_per_birth"] = perFrame / (kBirthsPerSecond * kFrame);
}
BENCHMARK(BM_ClassicFountainStepAndQuads)->Unit(benchmark::kMillisecond);

// The llvmpipe draw of the built layer with the particle effect.
void BM_ClassicFountainDraw(benchmark::State& state) {
  Session session;
  if (!session.Create()) {
    state.SkipWithError("no device or the fountain did not read back");
    return;
  }
  std::ifstream file(SCENE_PARTICLE_EFFECT_FILE, std::ios::binary);
  const std::vector<char> text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ID3DXEffect* effect = nullptr;
  if (FAILED(D3DXCreateEffect(session.device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0,
                              nullptr, &effect, nullptr))) {
    state.SkipWithError("no effect");
    return;
  }
  SVI_ParticleSystemMech& mech = session.Mech();
  float t = 0.0f;
  for (int i = 0; i < 3; ++i) mech.Update(t += kFrame);
  for (auto _ : state) {
    session.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    session.device->BeginScene();
    mech.DrawLayer(effect, "BlendNormal", 0);
    session.device->EndScene();
    session.device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  state.counters["quads"] = static_cast<double>(mech.quadCounts[0]);
  effect->Release();
}
BENCHMARK(BM_ClassicFountainDraw)->Unit(benchmark::kMillisecond);

}  // namespace
