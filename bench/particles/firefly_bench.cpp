// 200 fireflies wandering over a 1280 x 720 canvas, each shedding 20 trail particles a second that live 0.5 s
// (about 2,000 trail particles), written as the editor stores them and read back: the CPU time of one frame's
// wandering, trail step and both layers' quads.
#include <benchmark/benchmark.h>

#include <memory>

#include "object_model/archive/registry.h"
#include "particles/classic/brownian.h"
#include "particles/classic/runtime.h"
#include "platform/d3d9/d3d9.h"
#include "player/document/family.h"
#include "player/render/device_utils.h"
#include "tests/support/archive_writer.h"
#include "tests/support/headless_device.h"
#include "tools/project_writer.h"

namespace {

constexpr UINT kWidth = 1280, kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;

std::unique_ptr<DS_ABObj> MakeFireflies() {
  ClassicWandererSpec flies;
  flies.kind = ClassicWandererKind::kFireflies;
  flies.look.imageName = u"dot.png";
  flies.look.imageId = 1;
  flies.look.size = 12;
  flies.look.count = 200;
  flies.left = 0.0f;
  flies.top = 0.0f;
  flies.right = static_cast<float>(kWidth);
  flies.bottom = static_cast<float>(kHeight);
  flies.motion = 25;
  flies.change = 25;
  flies.trail = flies.look;
  flies.trail.size = 4;
  flies.trailRate = 100;  // 20 a second per firefly
  flies.trailLife = 50;
  flies.trailShare = 100;
  flies.trailSpread = 100;
  ArchiveWriter w;
  WriteClassicWanderer(w, flies);
  MemoryArchive in(w);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  if (dynamic_cast<SVI_Firefly*>(object.get()) == nullptr) return nullptr;
  return std::unique_ptr<DS_ABObj>(object->CreateRenderObject());
}

void BM_FirefliesWithTrails(benchmark::State& state) {
  IDirect3DDevice9* device = CreateHeadlessDevice(kWidth, kHeight);
  if (device == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  SetPlayerDevice(device);
  RegisterSceneFamilies();
  std::unique_ptr<DS_ABObj> fireflies = MakeFireflies();
  if (fireflies == nullptr) {
    state.SkipWithError("the fireflies did not read back");
  } else {
    auto& mech = static_cast<SVI_ParticleSystemMech&>(*fireflies);
    auto& system = static_cast<SVI_Firefly&>(*mech.ctrl);
    float t = 0.0f;
    // A second of frames: the trails reach their steady size.
    for (int i = 0; i < 60; ++i) mech.Update(t += kFrame);
    for (auto _ : state) mech.Update(t += kFrame);
    state.counters["fireflies"] = static_cast<double>(system.particles.size());
    state.counters["trail"] = static_cast<double>(system.tracer.particles.size());
  }
  fireflies.reset();
  SetPlayerDevice(nullptr);
  device->Release();
}
BENCHMARK(BM_FirefliesWithTrails)->Unit(benchmark::kMillisecond);

}  // namespace
