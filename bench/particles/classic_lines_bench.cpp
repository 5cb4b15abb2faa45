// Ten growing lines of 20 control points each (2,000 samples a line), written as the editor stores them and
// read back, on a random time line that fades them in and out over and over: the CPU time of one frame's
// step, ribbon build and head particle of all ten, and the allocations per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/particles/allocation_count.h"
#include "object_model/archive/registry.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/growing_lines.h"
#include "particles/classic/runtime.h"
#include "player/document/family.h"
#include "player/render/device_utils.h"
#include "tests/support/archive_writer.h"
#include "tests/support/headless_device.h"
#include "tools/project_writer.h"

namespace {

constexpr UINT kWidth = 1280, kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kLines = 10, kPoints = 20;

std::unique_ptr<DS_ABObj> MakeLine(int index) {
  ClassicLineSpec line;
  line.kind = ClassicLineKind::kGrowing;
  for (int i = 0; i < kPoints; ++i)
    line.points.emplace_back(40.0f + 60.0f * static_cast<float>(i), 60.0f + 60.0f * static_cast<float>(index) +
                                                                        ((i % 2) != 0 ? 30.0f : -30.0f));
  line.width = 16;
  line.ribbon.imageName = u"ribbon.png";
  line.ribbon.imageId = 1;
  line.head = 24;
  line.fade = 1.0f + 0.1f * static_cast<float>(index);
  line.shown = 1.0f;
  line.hidden = 0.2f;
  ArchiveWriter w;
  WriteClassicLine(w, line);
  MemoryArchive in(w);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  if (dynamic_cast<SVI_GrovingLine*>(object.get()) == nullptr) return nullptr;
  return std::unique_ptr<DS_ABObj>(object->CreateRenderObject());
}

struct Session {
  IDirect3DDevice9* device = nullptr;
  std::vector<std::unique_ptr<DS_ABObj>> lines;

  bool Create() {
    device = CreateHeadlessDevice(kWidth, kHeight);
    if (device == nullptr) return false;
    SetPlayerDevice(device);
    RegisterSceneFamilies();
    for (int i = 0; i < kLines; ++i) {
      lines.push_back(MakeLine(i));
      if (lines.back() == nullptr) return false;
    }
    return true;
  }
  ~Session() {
    lines.clear();
    SetPlayerDevice(nullptr);
    if (device) device->Release();
  }
  // Each line's time line, then its frame step.
  void Frame(float t) {
    for (auto& line : lines) {
      auto& mech = static_cast<SVI_ParticleSystemMech&>(*line);
      if (SVI_Timing* timeLine = mech.ctrl->CurrentTimeLine()) timeLine->Advance(t);
      mech.Update(t);
    }
  }
};

void BM_ClassicGrowingLines(benchmark::State& state) {
  Session session;
  if (!session.Create()) {
    state.SkipWithError("no device or a line did not read back");
    return;
  }
  float t = 0.0f;
  for (int i = 0; i < 60; ++i) session.Frame(t += kFrame);
  const std::uint64_t before = AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    session.Frame(t += kFrame);
    ++frames;
  }
  std::uint64_t quads = 0;
  for (auto& line : session.lines) quads += static_cast<SVI_ParticleSystemMech&>(*line).quadCounts[0];
  const auto& first = static_cast<SVI_ParticleSystemMech&>(*session.lines[0]);
  state.counters["samples_per_line"] = static_cast<double>(static_cast<SVI_GrovingLine*>(first.ctrl)->samples.size());
  state.counters["ribbon_quads_last_frame"] = static_cast<double>(quads);
  state.counters["allocs_per_frame"] = static_cast<double>(AllocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_ClassicGrowingLines)->Unit(benchmark::kMillisecond);

}  // namespace
