// 100 fractal curves of 33 points and 100 trails of about 50 points behind heads that circle: every frame the
// physics step, each stripe and trail becomes a run of samples and every run is written as a strip mesh into
// memory standing for a locked buffer. The CPU time per frame and the allocations per frame are reported.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/particles/allocation_count.h"
#include "particles/graph/curve_physics.h"
#include "particles/graph/line_geometry.h"

namespace {

constexpr int kCurves = 100, kTrails = 100;
constexpr float kFrame = 1.0f / 60.0f;

// Heads on circles of radius 100 whose centres step across the canvas, 4 units a frame along the circle.
void MoveHeads(ParticleCells& heads, int frame) {
  for (int i = 0; i < kTrails; ++i) {
    const float a = 0.04f * static_cast<float>(frame) + 0.1f * static_cast<float>(i);
    ParticleRecord& p = *heads[i];
    p.position() = D3DXVECTOR3(12.0f * i + 100.0f * std::cos(a), 300.0f + 100.0f * std::sin(a), 0.0f);
    p.Update(kFrame);
  }
}

void BM_CurvesAndTrails(benchmark::State& state) {
  SVI_PtclSysPhys_FractalCurv curves;  // depth 5: 33 points
  SVI_PtclSysPhys_TraceLine trace;
  trace.life.pair.value.Set(8, nullptr);  // 0.8 s: about 50 points at one point a frame
  ParticleCells parents, heads, newborn;
  for (int i = 0; i < kCurves; ++i) parents.emplace_back(new ParticleRecord(D3DXVECTOR3(12.0f * i, 100.0f, 0.0f)));
  curves.Emit(newborn, &parents);
  for (int i = 0; i < kTrails; ++i) {
    heads.emplace_back(new ParticleRecord());
    trace.AddStripe(heads.back());
  }
  StripRunList stripes, trails;
  std::vector<StripVertex> vertices(kMaxRecordVertices);
  std::vector<std::uint16_t> indices(4 * kMaxRecordVertices);
  D3DXMATRIX scale;
  D3DXMatrixScaling(&scale, 200.0f, 200.0f, 1.0f);
  const float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int frame = 0;
  std::size_t trailPoints = 0;
  std::uint32_t written = 0;
  auto step = [&] {
    ++frame;
    MoveHeads(heads, frame);
    curves.Update(newborn, nullptr, kFrame);
    trace.Update(newborn, nullptr, kFrame);
    stripes.Clear();
    for (const StripeEntry& e : curves.stripes) {
      D3DXMATRIX m = e.head->GetWorldMatrix();
      D3DXMatrixMultiply(&m, &scale, &m);
      BuildStripeRun(e.stripe->particles, stripes, m);
    }
    trails.Clear();
    trailPoints = 0;
    for (const StripeEntry& e : trace.stripes) {
      trailPoints += e.stripe->particles.size();
      StripRun& run = trails.Append();
      if (!BuildTrailRun(e.stripe->particles, run)) trails.DropLast();
    }
    RunMeshCursor stripeMesh{vertices.data(), indices.data(), 0, 0};
    for (const StripRun& run : stripes) WriteRunMesh(run, stripeMesh, scale, tint, 1.0f);
    RunMeshCursor trailMesh{vertices.data(), indices.data(), 0, 0};
    for (const StripRun& run : trails) WriteRunMesh(run, trailMesh, IdentityMatrix(), tint, 1.0f);
    written = stripeMesh.vertexBase + trailMesh.vertexBase;
  };
  // Two seconds: the trails have reached their steady length and every buffer its size.
  for (int i = 0; i < 120; ++i) step();
  const std::uint64_t before = AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    step();
    ++frames;
  }
  state.counters["curves"] = static_cast<double>(curves.stripes.size());
  state.counters["trail_points"] = static_cast<double>(trailPoints);
  state.counters["vertices"] = static_cast<double>(written);
  // The trails gain a point a frame each (and lose one): those births are the frame's only allocations.
  state.counters["allocs_per_frame"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_CurvesAndTrails)->Unit(benchmark::kMillisecond);

}  // namespace
