// A text of 500 glyph particles (10 lines of 50) flying in and out with the fly effect as a random time line
// shows and hides it, stepped beside ten exploding pictures of 100 pieces bursting over and over: the CPU time
// per frame of both and the allocations per frame at the steady count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/particles/allocation_count.h"
#include "bench/particles/graph_scenes.h"
#include "geometry/figures_2d.h"
#include "object_model/archive/registry.h"
#include "object_model/timing/smart_timing.h"
#include "particles/graph/particle_graph.h"
#include "particles/graph/picture.h"
#include "particles/graph/text_physics.h"
#include "platform/d3d9/d3d9.h"
#include "player/document/family.h"
#include "player/render/device_utils.h"
#include "tests/support/archive_writer.h"
#include "tests/support/headless_device.h"
#include "tools/graph_writer.h"

namespace {

constexpr UINT kWidth = 1280, kHeight = 720;
constexpr int kLines = 10, kGlyphsPerLine = 50;
constexpr float kFrame = 1.0f / 60.0f;

// 500 glyphs on a 1000 x 400 rectangle, appearing and disappearing with fly effects of a quarter second.
struct FlyingText {
  FlyingText() {
    auto* rect = new SVI_VGeom2D_Rect();
    rect->width.value = 1000;
    rect->height.value = 400;
    physics.SetGeometry(rect);
    for (int l = 0; l < kLines; ++l) {
      TextLine line;
      line.x = -500.0f;
      line.y = -200.0f + 40.0f * static_cast<float>(l);
      line.height = 40.0f;
      line.baseline = 32.0f;
      line.width = 20.0f * kGlyphsPerLine;
      for (int g = 0; g < kGlyphsPerLine; ++g) {
        TextGlyph glyph;
        glyph.code = 'A' + static_cast<std::uint32_t>(g % 26);
        glyph.x = 20.0f * static_cast<float>(g);
        glyph.width = 18.0f;
        glyph.height = 36.0f;
        glyph.visible = g % 8 != 7;
        line.glyphs.push_back(glyph);
        physics.atlas[glyph.code] = GlyphRect{0.0f, 0.0f, 0.03f, 0.5f, 1};
      }
      physics.lines.push_back(line);
    }
    for (auto* cell : {&physics.appearEffect, &physics.disappearEffect}) {
      auto* fly = new SVI_PtclSys_TxtTypeEffect_Fly();
      fly->duration.Set(25, nullptr);
      cell->Set(DS_SafePtr<SVI_PtclSys_TxtTypeEffect>(fly), nullptr);
    }
    physics.SetTiming(&timing);
    timing.Set(kKindRandom, nullptr);
    ParticleCells newborn;
    physics.Emit(newborn, &roots);
  }

  void Step(float t) {
    timing.Current()->Advance(t);
    physics.Update(newborn, nullptr, kFrame);
  }

  SVI_SmartTiming timing;
  SVI_PtclSysPhys_Text physics;
  ParticleCells roots{ParticleCell(new ParticleRecord())};
  ParticleCells newborn;
};

// An 8-pixel image record with no texture: the picture fills its quads as it would with one loaded.
void GiveImage(SVI_PtclSys_Node& node) {
  ImageTexture image;
  image.imageWidth = image.imageHeight = image.textureWidth = image.textureHeight = 8;
  static_cast<SVI_PtclSysNode_Picture&>(node).texture.textures.assign(1, image);
}

void BM_FlyingTextAndExplodingPictures(benchmark::State& state) {
  IDirect3DDevice9* device = CreateHeadlessDevice(kWidth, kHeight);
  if (device == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  SetPlayerDevice(device);
  {
    std::unique_ptr<DS_ABObj_Constructor> read = bench_graph::ReadGraph(bench_graph::ExplodingPictures(20, 50));
    auto* description = dynamic_cast<SVI_PtclSys_Constructor*>(read.get());
    SVI_PtclSysNode_Root* root = description != nullptr ? description->Root() : nullptr;
    FlyingText text;
    if (root == nullptr || text.physics.particles.size() != kLines * kGlyphsPerLine) {
      state.SkipWithError("no graph or no glyphs");
    } else {
      std::unique_ptr<DS_ABObj> object(description->CreateRenderObject());
      root->ForEachChild(GiveImage);
      float t = 0.0f;
      for (int i = 0; i < 120; ++i) {
        t += kFrame;
        object->Update(t);
        text.Step(t);
      }
      const std::uint64_t before = AllocationCount();
      std::uint64_t frames = 0, textAllocations = 0;
      for (auto _ : state) {
        t += kFrame;
        object->Update(t);
        const std::uint64_t beforeText = AllocationCount();
        text.Step(t);
        textAllocations += AllocationCount() - beforeText;
        ++frames;
      }
      state.counters["glyphs"] = static_cast<double>(text.physics.particles.size());
      // The glyphs keep their count, so their step allocates nothing; the pictures' bursts make new pieces.
      state.counters["text_allocs_per_frame"] = static_cast<double>(textAllocations) / static_cast<double>(frames);
      state.counters["allocs_per_frame"] =
          static_cast<double>(AllocationCount() - before) / static_cast<double>(frames);
    }
  }
  SetPlayerDevice(nullptr);
  device->Release();
}
BENCHMARK(BM_FlyingTextAndExplodingPictures)->Unit(benchmark::kMillisecond);

}  // namespace
