// A bling of 5,000 stroke points (rise 0.5 s, fall 1.5 s) beside a generator emitting 2,000 sprites a second that
// live 5 s, both written as the editor stores them and read back: the CPU time of one frame's update and quad
// writing of the two, and the allocations of a steady frame (a birth takes its sprite and its processes back
// from the generator's pool once sprites have ended). Then a slide of one generator of each class
// with motion of its own (falling stars with about 1,000 trail sprites, wandering copies, a walking picture, a
// firework, a bolt of 8 iterations with branches 3, 6, 9, a fan of rays and a plume of about 2,000 puffs): the CPU
// update of all of them per frame and the allocations of a steady frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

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

std::unique_ptr<DS_ParticlesObj> Make(const SpriteGeneratorSpec& desc) {
  MemoryArchive in(SpriteGeneratorBytes(desc));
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
      for (auto _ : state) {
        t += kFrame;
        const std::uint64_t counted = AllocationCount();
        bling->Update(t);
        EmitterFrame(*emitter, t);
        allocations += AllocationCount() - counted;
        ++frames;
      }
      state.counters["sprites"] = static_cast<double>(emitter->generator->emitted.size());
      state.counters["stroke"] = static_cast<double>(bling->QuadCount(0));
      state.counters["allocs/frame"] = frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    }
  }
  SetPlayerDevice(nullptr);
  device->Release();
}
BENCHMARK(BM_BlingBesideEmitter)->Unit(benchmark::kMillisecond);


std::vector<SpriteGeneratorSpec> MotionSlide() {
  std::vector<SpriteGeneratorSpec> slide;
  SpriteGeneratorSpec stars;
  stars.kind = SpriteGeneratorKind::kFallingStars;
  stars.corners = {{{0, 0, 0}, {0, 400, 0}, {1280, 0, 0}, {1280, 400, 0}}};
  stars.starRate = 150;  // 3 a second, living 3 s
  stars.showTime = 200;
  stars.fadeInTime = 50;
  stars.fadeOutTime = 50;
  stars.starSpeed = 30;
  stars.lifetime = 100;  // trail sprites live 1 s
  stars.rate = 75;       // 150 a second a star: about 1,000 alive
  stars.size = 50;
  stars.emission = 1;
  slide.push_back(stars);
  SpriteGeneratorSpec wander;
  wander.kind = SpriteGeneratorKind::kBrownAnimation;
  wander.corners = {{{100, 100, 0}, {100, 600, 0}, {1100, 100, 0}, {1100, 600, 0}}};
  wander.copies = 50;
  slide.push_back(wander);
  SpriteGeneratorSpec walk;
  walk.kind = SpriteGeneratorKind::kPathAnimation;
  walk.pathPoints = {{100, 600, 0}, {600, 500, 0}, {1200, 650, 0}};
  walk.orientation = 1;
  slide.push_back(walk);
  SpriteGeneratorSpec firework;
  firework.kind = SpriteGeneratorKind::kFirework;
  firework.origin = {640.0f, 300.0f, 0.0f};
  firework.sparkCount = 20;  // continuous: a spark every 25 ms living 0.5 s
  firework.lifetime = 50;
  firework.rate = 20;
  firework.emission = 1;
  slide.push_back(firework);
  SpriteGeneratorSpec bolt;
  bolt.kind = SpriteGeneratorKind::kLightning;
  bolt.boltStart = {900.0f, 20.0f, 0.0f};
  bolt.boltEnd = {1000.0f, 700.0f, 0.0f};
  bolt.iterations = 8;
  bolt.branches = {3, 6, 9};
  slide.push_back(bolt);
  SpriteGeneratorSpec rays;
  rays.kind = SpriteGeneratorKind::kRadialRays;
  rays.origin = {640.0f, 360.0f, 0.0f};
  rays.rayCount = 24;
  rays.randomRays = 1;
  slide.push_back(rays);
  SpriteGeneratorSpec smoke;
  smoke.kind = SpriteGeneratorKind::kSmoke;
  smoke.origin = {300.0f, 700.0f, 0.0f};
  smoke.recordLife = 125;  // 5 s
  smoke.recordRate = 400;  // about 2,000 alive
  slide.push_back(smoke);
  return slide;
}

void BM_MotionGeneratorsUpdate(benchmark::State& state) {
  IDirect3DDevice9* device = CreateHeadlessDevice(kWidth, kHeight);
  if (device == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  SetPlayerDevice(device);
  RegisterSceneFamilies();
  {
    std::vector<std::unique_ptr<DS_ParticlesObj>> objects;
    for (const SpriteGeneratorSpec& desc : MotionSlide()) {
      objects.push_back(Make(desc));
      if (objects.back() == nullptr) {
        state.SkipWithError("a generator did not read back");
        break;
      }
    }
    if (objects.size() == MotionSlide().size() && objects.back() != nullptr) {
      float t = 0.0f;
      // Ten seconds of frames: every list reaches its steady count and its pool.
      for (int i = 0; i < 600; ++i) {
        t += kFrame;
        for (auto& object : objects) object->Update(t);
      }
      std::uint64_t allocations = 0, frames = 0;
      for (auto _ : state) {
        t += kFrame;
        const std::uint64_t counted = AllocationCount();
        for (auto& object : objects) object->Update(t);
        allocations += AllocationCount() - counted;
        ++frames;
      }
      const auto* stars = static_cast<DS_FallingStars*>(objects[0]->generator);
      const auto* smoke = static_cast<DS_Smoke*>(objects[6]->generator);
      state.counters["trail sprites"] = static_cast<double>(stars->emitted.size());
      state.counters["puffs"] = static_cast<double>(smoke->records.size());
      state.counters["bolt quads"] = static_cast<double>(objects[4]->QuadCount(0));
      state.counters["allocs/frame"] = frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    }
  }
  SetPlayerDevice(nullptr);
  device->Release();
}
BENCHMARK(BM_MotionGeneratorsUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
