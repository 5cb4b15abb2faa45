// The embedded project at 1024 x 576, every slide started in turn as a text link moves the show, four times: the
// slide's first frame (the move, its start and the frame drawn and presented) beside the ordinary frames that
// follow it. The first pass is each slide's true first visit in the process; the next three start slides seen before.
// Reported: the median ordinary frame, the dearest first frame and the largest ratio of a slide's first frame to
// its own median ordinary frame, for a first visit and for later ones (the goal: at most 2 for both).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "player/app/device_callbacks.h"
#include "player/app/player_app.h"
#include "player/document/document.h"
#include "player/render/device_utils.h"
#include "resources/player_resources.h"

namespace {

constexpr int kWidth = 1024, kHeight = 576;
constexpr double kFrame = 1.0 / 30.0;
constexpr int kOrdinaryFrames = 8;

HWND CreateShowWindow() {
  HINSTANCE self = GetModuleHandleW(nullptr);
  if (!RegisterPlayerWindowClass(self)) return nullptr;
  return CreateWindowExW(0, kPlayerWindowClass, u"slide_start_bench", WS_POPUP | WS_SYSMENU, 0, 0, kWidth, kHeight,
                         nullptr, nullptr, self, nullptr);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_SlideFirstFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  RegisterPlayerResources();
  HWND window = CreateShowWindow();
  if (!window || !PrepareDevice(window, true)) {
    state.SkipWithError("no device");
    return;
  }
  LoadStartupProject(nullptr, false);
  DS_SlideShow_Light* show = ActiveSlideShow();
  if (show == nullptr || show->slides.empty()) {
    state.SkipWithError("no show");
    ShutdownPlayer();
    return;
  }
  double t = 0.0;
  // One frame at the next time step, after `before` (a slide move) when given; its wall time in milliseconds.
  const auto frame = [&](auto before) {
    const auto start = std::chrono::steady_clock::now();
    before();
    t += kFrame;
    IDirect3DDevice9* device = GetPlayerDevice();
    OnFrameMove(t, static_cast<float>(kFrame), nullptr);
    OnD3D9FrameRender(device, t, static_cast<float>(kFrame), nullptr);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count();
  };
  const auto nothing = [] {};
  for (int i = 0; i < 3; ++i) frame(nothing);  // the show started, its first slide drawn
  // The first pass: every slide's first visit in the process, with its ordinary frames after it.
  std::vector<double> firstVisit(show->slides.size(), 0.0), firstVisitOrdinary(show->slides.size(), 0.0);
  for (std::size_t n = 0; n < show->slides.size(); ++n) {
    if (!show->slides[n]) continue;
    firstVisit[n] = frame([&] { show->GoToSlide(static_cast<std::int32_t>(n)); });
    std::vector<double> own;
    for (int i = 0; i < kOrdinaryFrames; ++i) own.push_back(frame(nothing));
    firstVisitOrdinary[n] = Median(own);
  }
  double visitRatioMax = 0.0, visitMax = 0.0;
  std::size_t visitWorst = 0;
  for (std::size_t n = 0; n < show->slides.size(); ++n) {
    visitMax = std::max(visitMax, firstVisit[n]);
    if (firstVisitOrdinary[n] > 0.0 && firstVisit[n] / firstVisitOrdinary[n] > visitRatioMax) {
      visitRatioMax = firstVisit[n] / firstVisitOrdinary[n];
      visitWorst = n;
    }
  }
  // Later visits: every slide started again in three passes, its first frame and its ordinary frames taken as
  // medians over the passes, so that one frame the machine happened to delay does not stand for the slide.
  constexpr int kLaterPasses = 3;
  std::vector<std::vector<double>> laterFirst(show->slides.size()), laterOrdinary(show->slides.size());
  std::vector<double> ordinary;
  double firstMax = 0.0, firstSum = 0.0;
  std::size_t started = 0;
  for (auto _ : state) {
    for (int pass = 0; pass < kLaterPasses; ++pass) {
      for (std::size_t n = 0; n < show->slides.size(); ++n) {
        if (!show->slides[n]) continue;
        const double first = frame([&] { show->GoToSlide(static_cast<std::int32_t>(n)); });
        std::vector<double> own;
        for (int i = 0; i < kOrdinaryFrames; ++i) own.push_back(frame(nothing));
        laterFirst[n].push_back(first);
        laterOrdinary[n].push_back(Median(own));
        ordinary.insert(ordinary.end(), own.begin(), own.end());
        firstMax = std::max(firstMax, first);
        firstSum += first;
        ++started;
        state.SetIterationTime(first / 1000.0);
      }
    }
  }
  double ratioMax = 0.0;
  std::size_t worst = 0;
  for (std::size_t n = 0; n < show->slides.size(); ++n) {
    const double median = Median(laterOrdinary[n]);
    if (median > 0.0 && Median(laterFirst[n]) / median > ratioMax) {
      ratioMax = Median(laterFirst[n]) / median;
      worst = n;
    }
  }
  state.counters["slides"] = static_cast<double>(started);
  state.counters["ordinary_ms"] = Median(ordinary);
  state.counters["first_ms_mean"] = started != 0 ? firstSum / static_cast<double>(started) : 0.0;
  state.counters["first_ms_max"] = firstMax;
  state.counters["ratio_max"] = ratioMax;
  state.counters["worst_slide"] = static_cast<double>(worst);
  state.counters["first_visit_ms_max"] = visitMax;
  state.counters["first_visit_ratio_max"] = visitRatioMax;
  state.counters["first_visit_worst_slide"] = static_cast<double>(visitWorst);
  ShutdownPlayer();
}
// Once: every slide of the show started in turn.
BENCHMARK(BM_SlideFirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
