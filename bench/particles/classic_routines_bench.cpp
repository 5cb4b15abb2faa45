// Routine particles of the classic systems: 10,000 living particles (life, colour, a harmonic opacity, drag and
// motion each) stepped every frame while an even counter and a point emitter replace the ones that end. The CPU
// time per frame and the allocations per birth are reported.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/particles/allocation_count.h"
#include "particles/classic/particle_classic.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kLife = 2.0f;
constexpr unsigned kRate = 5000;  // births per second: 10,000 living at a life of 2 s

struct Fountain {
  Fountain() {
    engine.opacityOscillation.mode.value = 1;
    engine.flags.value = 1;
    engine.gravityDirection.value = 1;
    engine.gravity.Set(20, nullptr);
    engine.airResistance.Set(10, nullptr);
    counter.rate.Set(static_cast<unsigned>(kRate / 0.2f), nullptr);
    emitter.position.value = D3DXVECTOR3(640.0f, 360.0f, 0.0f);
  }

  // One frame: every particle steps, then the births of the frame are set up and appended.
  int Step() {
    UpdateRoutineParticles(particles, kFrame);
    RoutineParticleList born = emitter.Emit(counter.Count(kFrame));
    const int n = static_cast<int>(born.size());
    for (const ParticleHolder& p : born) {
      InitRoutineParticle(engine, p, LifeRoutineHolder(new IPR_ConstantAge(kLife)));
      p->velocity = D3DXVECTOR3(0.0f, -100.0f, 0.0f);
      p->AddRoutine(RoutineHolder(new IPR_Kinematic), false);
    }
    particles.splice(particles.end(), born);
    return n;
  }

  ClassicParticleEngine engine;
  SVI_EvenImitter counter;
  SVI_PointImitter emitter;
  RoutineParticleList particles;
};

void BM_RoutineParticlesStep(benchmark::State& state) {
  Fountain fountain;
  for (int i = 0; i < 150; ++i) fountain.Step();  // past one life: the population is steady
  const std::uint64_t before = AllocationCount();
  std::uint64_t births = 0;
  for (auto _ : state) births += static_cast<std::uint64_t>(fountain.Step());
  const std::uint64_t allocations = AllocationCount() - before;
  state.counters["particles"] = static_cast<double>(fountain.particles.size());
  state.counters["births_per_frame"] = static_cast<double>(births) / static_cast<double>(state.iterations());
  state.counters["allocs_per_birth"] = births ? static_cast<double>(allocations) / static_cast<double>(births) : 0.0;
}
BENCHMARK(BM_RoutineParticlesStep)->Unit(benchmark::kMillisecond);

}  // namespace
