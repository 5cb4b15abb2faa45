// Sampling and offsetting a 1,000-point curve: the work a stripe or path particle system does when its
// curve changes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/smart_curves.h"
#include "geometry/straight_skeleton.h"

namespace {

std::vector<D3DXVECTOR3> Wave(int count) {
  std::vector<D3DXVECTOR3> points;
  points.reserve(count);
  for (int i = 0; i < count; ++i) points.push_back({i * 2.0f, 40.0f * std::sin(i * 0.05f), 0.0f});
  return points;
}

void BM_CubicSplineSamples(benchmark::State& state) {
  SVI_SmartCubicSpline curve;
  for (const auto& p : Wave(1000)) curve.points.value.emplace_back(new SVI_CornerBSplinePnt(p.x, p.y));
  for (auto _ : state) {
    curve.Rebuild();
    benchmark::DoNotOptimize(curve.samples.data());
  }
}
BENCHMARK(BM_CubicSplineSamples)->Unit(benchmark::kMillisecond);

void BM_CursorWalk(benchmark::State& state) {
  SVI_SmartPolyline curve;
  for (const auto& p : Wave(1000)) curve.points.value.emplace_back(new SVI_CornerBSplinePnt(p.x, p.y));
  curve.Rebuild();
  const float length = curve.Length();
  for (auto _ : state) {
    D3DXVECTOR3 position;
    for (int i = 0; i < 1000; ++i) curve.PointAtLength(length * i / 1000.0f, 3.0f, &position, nullptr);
    benchmark::DoNotOptimize(position);
  }
}
BENCHMARK(BM_CursorWalk)->Unit(benchmark::kMicrosecond);

void BM_OnionOffset(benchmark::State& state) {
  const auto points = Wave(1000);
  SVI_OnionOffseter onion;
  onion.SetSourcePoints(1000, [&](unsigned i) -> const D3DXVECTOR3& { return points[i]; });
  for (auto _ : state) {
    onion.Build(static_cast<float>(state.range(0)));
    benchmark::DoNotOptimize(onion.side1.data());
  }
}
BENCHMARK(BM_OnionOffset)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_StraightSkeleton(benchmark::State& state) {
  const auto points = Wave(1000);
  SVI_StraightSkeletonOffset skeleton;
  skeleton.SetSourcePoints(1000, [&](unsigned i) -> const D3DXVECTOR3& { return points[i]; });
  std::vector<D3DXVECTOR3> out;
  for (auto _ : state) {
    skeleton.Build(20.0f);
    out.clear();
    for (unsigned i = 0; i < 1000; ++i) skeleton.OffsetPoints(0, i, 10.0f, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_StraightSkeleton)->Unit(benchmark::kMillisecond);

}  // namespace
