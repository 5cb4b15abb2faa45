// A bling of 5,000 stroke points (rise 0.5 s, fall 1.5 s) beside a generator emitting 2,000 sprites a second that
// live 5 s, both written as the editor stores them and read back: the CPU time of one frame's update and quad
// writing of the two, and the allocations of a steady frame beyond the births (a birth allocates its sprite and
// its three processes, each held in a node of its list: seven allocations).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "bench/particles/allocation_count.h"
#include "object_model/archive/registry.h"
#include "platform/d3d9/d3d9.h"
#include "player/document/family.h"
#include "player/render/device_utils.h"
#include "sprites/generators/sprite_generators.h"
#include "tests/support/archive_writer.h"
#include "tests/support/headless_device.h"
#include "tools/sprite_writer.h"

namespace {

constexpr UINT kWidth = 1280, kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;

std::unique_ptr<DS_ParticlesObj> Make(const SpriteGeneratorSpec& spec) {
  MemoryArchive in(SpriteGeneratorBytes(spec));
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  if (object == nullptr || in.Remaining() != 0) return nullptr;
  return std::unique_ptr<DS_ParticlesObj>(dynamic_cast<DS_ParticlesObj*>(object->CreateRenderObject()));
}

SpriteGeneratorSpec Bling() {
  SpriteGeneratorSpec s;
  s.kind = SpriteGeneratorKind::kBling;
  s.riseTime = 50;
  s.fallTime = 150;
  s.brushSize = 16;
  for (int i = 0; i < 5000; ++i) {
    SpriteStrokePointSpec p;
    p.x = static_cast<float>((i * 37) % kWidth);
    p.y = static_cast<float>((i * 91) % kHeight);
    p.a[9] = static_cast<float>(i % 7);
    s.stroke.push_back(p);
  }
  return s;
}

// A generator whose one emitter sprite circles the canvas, emitting along its way.
SpriteGeneratorSpec Emitter() {
  SpriteGeneratorSpec s;
  s.kind = SpriteGeneratorKind::kPlant;
  s.emitters = {{640.0f, 360.0f, 0.0f}};
  s.rate = 2000;
  s.lifetime = 5;
  s.speed = 60;
  s.emission = 1;
  return s;
}

// The frame of an emitting generator: the clock and both lists, the emission, then one quad per sprite.
void EmitterFrame(DS_ParticlesObj& object, float t) {
  DS_ParticleGenerator& g = *object.generator;
  g.DS_ParticleGenerator::Update(t, &object);
  SpriteParticle& e = g.emitters.front();
  e.position = D3DXVECTOR3(640.0f + 300.0f * std::cos(t), 360.0f + 200.0f * std::sin(t), 0.0f);
  g.EmitFromEmitters(g.speed.time);
  const auto n = static_cast<unsigned int>(std::min<std::size_t>(g.emitted.size(), QuadBatch::kMaxQuads));
  object.SetQuadCount(0, n);
  if (!object.LockLayer(0)) return;
  const auto& colour = static_cast<DS_TexParticleGenerator&>(g).colour1;
  unsigned int i = 0;
  for (auto it = g.emitted.begin(); it != g.emitted.end() && i < n; ++it, ++i)
    object.WriteParticleQuad(0, i, *it, 8.0f, 1.0f, colour);
  object.UnlockLayer(0);
}

void BM_BlingBesideEmitter(benchmark::State& state) {
  IDirect3DDevice9* device = CreateHeadlessDevice(kWidth, kHeight);
  if (device == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  SetPlayerDevice(device);
  RegisterSceneFamilies();
  {
    std::unique_ptr<DS_ParticlesObj> bling = Make(Bling());
    std::unique_ptr<DS_ParticlesObj> emitter = Make(Emitter());
    if (bling == nullptr || emitter == nullptr) {
      state.SkipWithError("the generators did not read back");
    } else {
      float t = 0.0f;
      // Six seconds of frames: the emitted sprites reach their steady count.
      for (int i = 0; i < 360; ++i) {
        t += kFrame;
        bling->Update(t);
        EmitterFrame(*emitter, t);
      }
      std::uint64_t allocations = 0, frames = 0;
      const PerSecondCounter& rate = emitter->generator->rate;
      const float firstEmission = rate.lastTime;
      for (auto _ : state) {
        t += kFrame;
        const std::uint64_t counted = AllocationCount();
        bling->Update(t);
        EmitterFrame(*emitter, t);
        allocations += AllocationCount() - counted;
        ++frames;
      }
      // The sprites born while measured: the rate over the emission time that passed (whole sprites).
      const double births = std::floor(static_cast<double>(rate.scaled) * (rate.lastTime - firstEmission));
      state.counters["sprites"] = static_cast<double>(emitter->generator->emitted.size());
      state.counters["stroke"] = static_cast<double>(bling->QuadCount(0));
      const double perFrame = frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
      const double birthAllocations = frames > 0 ? 7.0 * births / static_cast<double>(frames) : 0.0;
      state.counters["allocs/frame"] = perFrame;
      state.counters["allocs beyond births/frame"] = perFrame - birthAllocations;
    }
  }
  SetPlayerDevice(nullptr);
  device->Release();
}
BENCHMARK(BM_BlingBesideEmitter)->Unit(benchmark::kMillisecond);

}  // namespace
