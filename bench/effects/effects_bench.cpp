// Image effects in a held slide, drawn as the player draws a frame (update, clear, render, present) on a
// headless device: the slide without effects, six mode-0 effects over quarter-canvas quads (three fires and
// three day to nights; six centre effects; six line and perspective effects), one full-screen mode-1 colour
// shift, a screened light, the blur, a pattern brush, a background copy of a fire, a waterfall, clouds or water,
// and the caustics over the slide. Wall time per frame is the iteration time; the counters give the main
// thread's CPU time of the update and drawing (the driver's rasteriser runs on its own threads), allocations and
// render targets made per frame, the pre-pass steps, the pre-pass target width and the waterfall's draws.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/particles/allocation_count.h"
#include "effects/effects.h"
#include "platform/d3d9/device.h"
#include "player/document/document.h"
#include "player/render/device_utils.h"
#include "resources/player_resources.h"
#include "tests/support/headless_device.h"
#include "tests/support/image_fixtures.h"
#include "tools/effect_writer.h"
#include "tools/project_writer.h"

namespace {

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

enum Scene {
  kNoEffects = 0, kSixQuadEffects = 1, kOneFullScreen = 2, kScreenedLight = 3, kBlur = 4, kPattern = 5, kCopy = 6,
  kWaterfall = 7, kClouds = 8, kWater = 9, kSixCentreEffects = 10, kSixLineEffects = 11, kCaustics = 12
};

// A picture of the screen's size with a colour ramp, so the effects have something to change.
std::vector<std::uint8_t> Ramp(int w, int h) {
  std::vector<BYTE> rgba(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<BYTE>(x * 255 / w);
      p[1] = static_cast<BYTE>(y * 255 / h);
      p[2] = 128;
      p[3] = 255;
    }
  return fixtures::Png(rgba, w, h);
}

// The quad of the i-th of six effects: a quarter of the canvas, three a row overlapping by half, two rows.
void PlaceOnQuarter(ImageEffectSpec& e, int i, int w, int h) {
  const float qw = static_cast<float>(w) / 2.0f, qh = static_cast<float>(h) / 2.0f;
  e.left = static_cast<float>(i % 3) * qw / 2.0f;
  e.top = static_cast<float>(i / 3) * qh;
  e.right = e.left + qw;
  e.bottom = e.top + qh;
}

// Six mode-0 effects placed by a centre, a line or a perspective over quarter-canvas quads, each centred on
// its quad: the centre effects, or the line and perspective effects with a bend; or the caustics over the slide.
void AddPlacedEffects(Scene scene, int w, int h, SlideSpec& slide) {
  using K = ImageEffectKind;
  if (scene == kCaustics) {
    ImageEffectSpec e;
    e.kind = K::kCaustic;
    e.speed = 100;
    e.blendMode = 1;
    e.tilt = 30;
    e.right = static_cast<float>(w);
    e.bottom = static_cast<float>(h);
    slide.descriptions.push_back(ImageEffectBytes(e));
    return;
  }
  const K centre[6] = {K::kExpand, K::kRadialWave, K::kRotation, K::kBend, K::kTarvekRadial, K::kTarvekVortical};
  const K line[6] = {K::kTarvekLinear, K::kPerspective, K::kStretch, K::kTurn, K::kHeat, K::kBend};
  for (int i = 0; i < 6; ++i) {
    ImageEffectSpec e;
    e.kind = scene == kSixCentreEffects ? centre[i] : line[i];
    PlaceOnQuarter(e, i, w, h);
    e.centre[0] = (e.left + e.right) / 2.0f;
    e.centre[1] = (e.top + e.bottom) / 2.0f;
    e.amplitude = e.expand = e.bendA = e.rippleAmplitude = e.tiltA = e.stretchA = e.heatStrength = e.amount = 100;
    e.depth = 2;
    e.bendShape = e.lineShape = 3;
    slide.descriptions.push_back(ImageEffectBytes(e));
  }
}

std::vector<std::uint8_t> Project(Scene scene, int w, int h) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ramp.png";
  slide.imageBytes = Ramp(w, h);
  slide.mode = 1;
  if (scene == kSixQuadEffects) {
    for (int i = 0; i < 6; ++i) {
      ImageEffectSpec e;
      e.kind = i % 2 == 0 ? ImageEffectKind::kFire : ImageEffectKind::kDayToNight;
      if (e.kind == ImageEffectKind::kDayToNight) e.speed = 1;
      PlaceOnQuarter(e, i, w, h);
      slide.descriptions.push_back(ImageEffectBytes(e));
    }
  } else if (scene == kOneFullScreen || scene == kScreenedLight || scene == kBlur) {
    // A light adds one step to the pre-pass; the blur two passes at its target size and one on the screen.
    ImageEffectSpec e;
    e.kind = scene == kOneFullScreen ? ImageEffectKind::kColourShift
             : scene == kBlur        ? ImageEffectKind::kBlur
                                     : ImageEffectKind::kLightII;
    e.blendMode = 1;
    e.intensity = 60;
    e.radius = 12;
    e.mode = 1;
    e.right = static_cast<float>(w);
    e.bottom = static_cast<float>(h);
    slide.descriptions.push_back(ImageEffectBytes(e));
  }
  if (scene == kPattern || scene == kCopy) {
    // A pattern over the whole slide is one pass; a copy draws its source (a fire on a quad) into its target,
    // then lays the target over the slide in one pass.
    ImageEffectSpec e;
    e.kind = scene == kPattern ? ImageEffectKind::kPattern : ImageEffectKind::kCopy;
    e.patternId = 8;
    e.patternScale = 25;
    e.patternRotation = 30;
    e.source = ObjectGuid(1);
    e.shiftX = w / 2;
    e.right = static_cast<float>(w);
    e.bottom = static_cast<float>(h);
    slide.descriptions.push_back(ImageEffectBytes(e));
    if (scene == kCopy) {
      ImageEffectSpec fire;
      fire.id = ObjectGuid(1);
      fire.right = static_cast<float>(w) / 2.0f;
      fire.bottom = static_cast<float>(h) / 2.0f;
      slide.descriptions.push_back(ImageEffectBytes(fire));
    }
  }
  if (scene == kWaterfall || scene == kClouds || scene == kWater) {
    // The waterfall over half the screen: its noise pass and one draw per layer; clouds and water full-screen.
    ImageEffectSpec e;
    e.kind = scene == kWaterfall ? ImageEffectKind::kWaterfall : scene == kClouds ? ImageEffectKind::kCloud
                                                                                 : ImageEffectKind::kWater;
    e.mode = scene == kWaterfall ? 0 : 1;
    e.layers = 8;
    e.noiseAmplitude = 100;
    e.right = scene == kWaterfall ? static_cast<float>(w) / 2.0f : static_cast<float>(w);
    e.bottom = static_cast<float>(h);
    slide.descriptions.push_back(ImageEffectBytes(e));
  }
  if (scene >= kSixCentreEffects) AddPlacedEffects(scene, w, h, slide);
  project.slides.push_back(std::move(slide));
  for (ImageEffectKind kind : {ImageEffectKind::kWaterfall, ImageEffectKind::kCloud, ImageEffectKind::kWater})
    project.images.push_back({u"assetpack.dll", DefaultImageEffectImageId(kind), Ramp(16, 16)});
  project.images.push_back({u"assetpack.dll", 93, Ramp(16, 16)});
  project.images.push_back({u"assetpack.dll", 8, Ramp(16, 16)});
  return ProjectBytes(project);
}

void BM_EffectSlideFrame(benchmark::State& state) {
  const auto scene = static_cast<Scene>(state.range(0));
  const int w = static_cast<int>(state.range(1)), h = w * 9 / 16;
  RegisterPlayerResources();
  RegisterSceneFamilies();
  IDirect3DDevice9* device = CreateHeadlessDevice(static_cast<UINT>(w), static_cast<UINT>(h));
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  SetPlayerDevice(device);
  PlayerDeviceValues().backBufferWidth = static_cast<UINT>(w);
  PlayerDeviceValues().backBufferHeight = static_cast<UINT>(h);
  const std::vector<std::uint8_t> bytes = Project(scene, w, h);
  std::unique_ptr<DS_SlideShow_Light> show(LoadProjectFromMemory(bytes.data(), bytes.size()));
  if (!show || show->slides.empty()) {
    state.SkipWithError("the project did not load");
  } else {
    for (auto& slide : show->slides) slide->Prepare();
    for (auto& slide : show->slides) slide->SetMode(1);
    auto frame = [&](float t) {
      show->Update(t);
      device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
      show->Render(nullptr);
    };
    float t = 0.0f;
    for (int i = 0; i < 5; ++i) {
      frame(t += 1.0f / 60.0f);
      device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    auto& counters = dynamic_cast<d3d9::Device&>(*device).counters();
    const std::uint64_t allocsBefore = AllocationCount(), targetsBefore = counters.renderTargetsMade;
    double cpu = 0.0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = ThreadSeconds();
      frame(t += 1.0f / 60.0f);
      cpu += ThreadSeconds() - cpuStart;
      device->Present(nullptr, nullptr, nullptr, nullptr);
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      ++frames;
    }
    const double n = static_cast<double>(frames ? frames : 1);
    std::int32_t steps = 0, waterfallPasses = 0;
    DS_SlideContainer* slide = show->CurrentSlide();
    if (slide)
      for (const auto& item : slide->items) {
        steps += item ? item->NeedsPrePass() : 0;
        auto* brush = dynamic_cast<DS_BrushObj*>(item.get());
        if (auto* fall = brush ? dynamic_cast<DS_WaterfallFX*>(brush->fx) : nullptr)
          waterfallPasses += static_cast<std::int32_t>(fall->layers.size()) + (fall->noiseAmplitude.value > 0 ? 1 : 0);
      }
    state.counters["cpu_ms"] = cpu * 1000.0 / n;
    state.counters["allocs_per_frame"] = static_cast<double>(AllocationCount() - allocsBefore) / n;
    state.counters["targets_per_frame"] = static_cast<double>(counters.renderTargetsMade - targetsBefore) / n;
    state.counters["prepass_steps"] = steps;
    state.counters["waterfall_passes"] = waterfallPasses;
    state.counters["prepass_width"] = slide && slide->Renderer() ? slide->Renderer()->preTargets.width : 0;
  }
  show.reset();
  DestroyCurrentDocStore();
  SetPlayerDevice(nullptr);
  device->Release();
}

BENCHMARK(BM_EffectSlideFrame)
    ->ArgsProduct({{kNoEffects, kSixQuadEffects, kOneFullScreen, kScreenedLight, kBlur, kPattern, kCopy, kWaterfall,
                    kClouds, kWater, kSixCentreEffects, kSixLineEffects, kCaustics},
                   {1280, 1920}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A renderer that counts the draws asked of it and sends nothing to the device: what remains is our own CPU
// per frame, outside the driver.
class CountingRenderer : public DS_2D_Light {
 public:
  CountingRenderer() {
    background.imageInfo.width = 1280;
    background.imageInfo.height = 720;
  }
  void DrawIndexedTexMesh(const MeshDraw&, ID3DXEffect**) override { ++draws; }
  void DrawTexMesh(const MeshDraw&, ID3DXEffect**) override { ++draws; }
  std::uint64_t draws = 0;
};

// The update and parameters of one waterfall (eight layers and its noise pass), clouds, water or caustics over
// the slide a frame, with their effects from the player's resources; the caustics draw one pass.
void BM_WaterEffectUpdateAndApply(benchmark::State& state) {
  RegisterPlayerResources();
  RegisterSceneFamilies();
  IDirect3DDevice9* device = CreateHeadlessDevice(64, 64);
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  SetPlayerDevice(device);
  auto store = std::make_unique<DS_DocResManager>();
  SetCurrentDocResManager(store.get());
  std::unique_ptr<DS_FX_Constructor> fx;
  if (state.range(0) == 0) {
    auto fall = std::make_unique<DS_WaterfallFX>();
    fall->effectLink = DS_HLSLEffectFile(u"assetpack.dll", 335);
    fall->layerCount.value = 8;
    fall->noiseAmplitude.Set(100);
    fx = std::move(fall);
  } else if (state.range(0) == 1) {
    fx = std::make_unique<DS_CloudFX>();
    fx->effectLink = DS_HLSLEffectFile(u"assetpack.dll", 336);
  } else if (state.range(0) == 2) {
    fx = std::make_unique<DS_WaterFX>();
  } else {
    fx = std::make_unique<DS_CausticFX>();
    fx->effectLink = DS_HLSLEffectFile(u"assetpack.dll", 341);
  }
  fx->quad.SetCentredRect(D3DXVECTOR3(320.0f, 360.0f, 0.0f), 640.0f, 720.0f);
  fx->AcquireEffect(nullptr);
  CountingRenderer renderer;
  float t = 0.0f;
  if (!fx->effect) state.SkipWithError("no effect");
  for (int i = 0; i < 5 && fx->effect; ++i) {
    fx->Update(t += 1.0f / 60.0f);
    fx->Apply(&renderer);
  }
  const std::uint64_t allocsBefore = AllocationCount(), drawsBefore = renderer.draws;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    fx->Update(t += 1.0f / 60.0f);
    fx->Apply(&renderer);
    ++frames;
  }
  const double n = static_cast<double>(frames ? frames : 1);
  state.counters["allocs_per_frame"] = static_cast<double>(AllocationCount() - allocsBefore) / n;
  state.counters["passes"] = static_cast<double>(renderer.draws - drawsBefore) / n;
  fx.reset();
  SetCurrentDocResManager(nullptr);
  store.reset();
  SetPlayerDevice(nullptr);
  device->Release();
}

BENCHMARK(BM_WaterEffectUpdateAndApply)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
