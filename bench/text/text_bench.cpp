// A slide of text objects at 1920 x 1080, played as render_frames plays it: the frame (update and llvmpipe
// draw), the family's own step of its 43 objects with the allocations per frame, the step of ten text sprites,
// and the hover and click walk over 100 links.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/particles/allocation_count.h"
#include "object_model/archive/registry.h"
#include "platform/base/utf16.h"
#include "platform/d3d9/d3d9.h"
#include "player/app/device_callbacks.h"
#include "player/app/player_app.h"
#include "player/render/device_utils.h"
#include "resources/player_resources.h"
#include "tests/support/archive_writer.h"
#include "text/objects/text_objects.h"
#include "tools/project_writer.h"
#include "tools/text_object_writer.h"
#include "tools/text_sprite_writer.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr float kFrame = 1.0f / 60.0f;
constexpr std::int64_t kTextId = 100, kBackId = 101;

// A 256 x 64 text image: white ink in bands, clear between them.
std::vector<std::uint8_t> TextImage() {
  std::string why;
  std::vector<std::uint8_t> png;
  int w = 256, h = 64;
  RenderTextImage("Benchmark text", 40, 0, &png, &w, &h, &why);
  return png;
}

std::vector<std::vector<std::uint8_t>> SlideBlocks() {
  std::vector<std::vector<std::uint8_t>> blocks;
  for (int i = 0; i < 20; ++i) {
    FlatTextSpec s;
    s.left = 40.0f + (i % 4) * 460.0f, s.top = 40.0f + (i / 4) * 90.0f;
    s.right = s.left + 400.0f, s.bottom = s.top + 80.0f;
    s.images = {{u"text.png", kTextId}, {u"text.png", kTextId}, {u"back.png", kBackId}};
    s.fadeIn = 1 + i % 8, s.fadeOut = 1 + (i + 3) % 8;
    s.shadowMode = i % 2;
    s.timing.random = true;
    s.timing.hidden = 0.5f, s.timing.shown = 2.0f, s.timing.fadeIn = 1.0f, s.timing.fadeOut = 1.0f;
    blocks.push_back(FlatTextBytes(s));
  }
  std::vector<GlyphOutline> glyphs;
  std::string why;
  TextGlyphOutlines("Thirty letters of extruded txt", &glyphs, &why);
  for (int i = 0; i < 3; ++i) {
    ExtrudedTextSpec s;
    s.x = 960.0f, s.y = 520.0f + i * 120.0f;
    s.style.height = 50;
    s.textAnimation = 3, s.turnSpeed = 60, s.letterAnimation = 1 + i, s.arcAngle = 20;
    for (const GlyphOutline& g : glyphs) s.letters.push_back({g.x0, g.y0, g.x1, g.y1, g.triangles, g.contours});
    blocks.push_back(ExtrudedTextBytes(s));
  }
  for (int i = 0; i < 20; ++i) {
    StaticTextSpec s;
    s.kind = i < 10 ? (i % 2 ? StaticTextKind::kScrolling : StaticTextKind::kStatic) : StaticTextKind::kLink;
    s.left = 40.0f + (i % 10) * 185.0f, s.top = 900.0f + (i / 10) * 80.0f;
    s.right = s.left + 180.0f, s.bottom = s.top + 70.0f;
    s.text = {u"text.png", kTextId};
    s.background = {u"back.png", kBackId};
    s.shadowMode = 1;
    s.targetSlide = 5;
    s.timing.random = s.kind == StaticTextKind::kScrolling;
    blocks.push_back(StaticTextBytes(s));
  }
  return blocks;
}

std::filesystem::path WriteProject(bool texts) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.png";
  std::string why;
  int w = kWidth, h = kHeight;
  RenderTextImage("", 4, 0, &slide.imageBytes, &w, &h, &why);
  slide.mode = 1;
  if (texts) slide.descriptions = SlideBlocks();
  project.slides.push_back(std::move(slide));
  project.images.push_back({u"text.png", kTextId, TextImage()});
  int bw = 64, bh = 64;
  std::vector<std::uint8_t> back;
  RenderTextImage("", 4, 0, &back, &bw, &bh, &why);
  project.images.push_back({u"back.png", kBackId, back});
  const std::vector<std::uint8_t> bytes = ProjectBytes(project);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "text_objects_bench.vod";
  FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return {};
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  return file;
}

HWND CreateBenchWindow() {
  HINSTANCE self = GetModuleHandleW(nullptr);
  if (!RegisterPlayerWindowClass(self)) return nullptr;
  return CreateWindowExW(0, kPlayerWindowClass, u"text_bench", WS_POPUP | WS_SYSMENU, 0, 0, kWidth, kHeight, nullptr,
                         nullptr, self, nullptr);
}

// The player started on the slide of texts, as render_frames starts it.
struct Player {
  bool Start(bool texts = true) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    RegisterPlayerResources();
    const std::filesystem::path file = WriteProject(texts);
    HWND window = CreateBenchWindow();
    if (file.empty() || !window || !PrepareDevice(window, true)) return false;
    const std::u16string path = utf16::FromUtf8(file.string());
    LoadStartupProject(path.c_str(), true);
    started = true;
    return true;
  }
  void Frame() {
    IDirect3DDevice9* device = GetPlayerDevice();
    t += kFrame;
    OnFrameMove(t, kFrame, nullptr);
    OnD3D9FrameRender(device, t, kFrame, nullptr);
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  ~Player() {
    if (started) ShutdownPlayer();
  }
  bool started = false;
  double t = 0.0;
};

void BM_TextSlideFrame(benchmark::State& state) {
  Player player;
  if (!player.Start()) {
    state.SkipWithError("no device or no project");
    return;
  }
  for (int i = 0; i < 30; ++i) player.Frame();
  for (auto _ : state) player.Frame();
}
BENCHMARK(BM_TextSlideFrame)->Unit(benchmark::kMillisecond);

// The same slide without its texts: what the frame costs before any text is drawn.
void BM_EmptySlideFrame(benchmark::State& state) {
  Player player;
  if (!player.Start(false)) {
    state.SkipWithError("no device or no project");
    return;
  }
  for (int i = 0; i < 30; ++i) player.Frame();
  for (auto _ : state) player.Frame();
}
BENCHMARK(BM_EmptySlideFrame)->Unit(benchmark::kMillisecond);

// Reads each block as a scene object, steps them 30 frames untimed, then times their steps with the
// allocations per frame.
void StepReadObjects(benchmark::State& state, const std::vector<std::vector<std::uint8_t>>& blocks) {
  std::vector<std::unique_ptr<DS_ABObj>> objects;
  for (const std::vector<std::uint8_t>& block : blocks) {
    MemoryArchive in(block);
    std::unique_ptr<DS_ABObj_Constructor> read = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
    if (read) objects.emplace_back(read->CreateRenderObject());
  }
  float t = 0.0f;
  for (int i = 0; i < 30; ++i, t += kFrame)
    for (auto& object : objects) object->Tick(t);
  const std::uint64_t before = AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    for (auto& object : objects) object->Tick(t);
    t += kFrame;
    ++frames;
  }
  state.counters["objects"] = static_cast<double>(objects.size());
  state.counters["allocs_per_frame"] = static_cast<double>(AllocationCount() - before) / static_cast<double>(frames);
  objects.clear();
}

// The family's own step: the 43 objects of the slide updated as the slide updates them, read from their blocks
// on a player device (the static texts' quads live in device buffers).
void BM_TextFamilyStep(benchmark::State& state) {
  Player player;
  if (!player.Start()) {
    state.SkipWithError("no device or no project");
    return;
  }
  RegisterTextObjectReaders();
  StepReadObjects(state, SlideBlocks());
}
BENCHMARK(BM_TextFamilyStep)->Unit(benchmark::kMicrosecond);

// Ten text sprites (still, repeated, links) stepped as the slide steps them, with their allocations per frame.
void BM_TextSpriteStep(benchmark::State& state) {
  Player player;
  if (!player.Start(false)) {
    state.SkipWithError("no device or no project");
    return;
  }
  RegisterTextObjectReaders();
  std::vector<std::vector<std::uint8_t>> blocks;
  for (int i = 0; i < 10; ++i) {
    TextSpriteSpec s;
    s.kind = static_cast<TextSpriteKind>(i % 3);
    s.sprite.centre[0] = 100.0f + i * 180.0f, s.sprite.centre[1] = 540.0f;
    s.sprite.areaWidth = 170, s.sprite.areaHeight = 60;
    s.imageWidth = 85, s.imageHeight = 60;
    s.sprite.timeLineKind = i % 2;
    blocks.push_back(TextSpriteBytes(s));
  }
  StepReadObjects(state, blocks);
}
BENCHMARK(BM_TextSpriteStep)->Unit(benchmark::kMicrosecond);

// The window procedure's walk: every one of 100 links asked about the cursor and the click, last to first;
// links on static texts (argument 0) or on text sprites (1), the sprites' test on a 1920 x 1080 canvas.
void BM_LinkHoverAndClickWalk(benchmark::State& state) {
  RegisterTextObjectReaders();
  const DocCanvas saved = GetDocCanvas();
  DocCanvas& canvas = GetDocCanvas();
  canvas.width = kWidth, canvas.height = kHeight;
  canvas.scaleX = canvas.scaleY = 1.0f;
  canvas.quad.SetRect(0.0f, 0.0f, kWidth, kHeight);
  RenderContext context;
  RenderContext* savedContext = RenderContext::Current();
  RenderContext::SetCurrent(&context);
  std::vector<std::unique_ptr<DS_ABObj_Constructor>> links;
  for (int i = 0; i < 100; ++i) {
    const float left = (i % 10) * 190.0f, top = (i / 10) * 100.0f;
    std::vector<std::uint8_t> bytes;
    if (state.range(0) == 0) {
      StaticTextSpec s;
      s.kind = StaticTextKind::kLink;
      s.left = left, s.top = top, s.right = s.left + 180.0f, s.bottom = s.top + 90.0f;
      s.targetSlide = 1000;  // past any slide: the click changes nothing
      bytes = StaticTextBytes(s);
    } else {
      TextSpriteSpec s;
      s.kind = TextSpriteKind::kLink;
      s.sprite.centre[0] = left + 90.0f, s.sprite.centre[1] = top + 45.0f;
      s.sprite.areaWidth = 180, s.sprite.areaHeight = 90;
      s.targetSlide = 1000;
      bytes = TextSpriteBytes(s);
    }
    MemoryArchive in(bytes);
    links.push_back(ReadPolymorphic<DS_ABObj_Constructor>(in.ar()));
  }
  const std::uint64_t before = AllocationCount();
  std::uint64_t walks = 0;
  std::int32_t hits = 0;
  for (auto _ : state) {
    for (auto it = links.rbegin(); it != links.rend(); ++it) hits += (*it)->OnHover(500, 250);
    for (auto it = links.rbegin(); it != links.rend(); ++it) (*it)->OnClick(500, 250);
    ++walks;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["allocs_per_walk"] = static_cast<double>(AllocationCount() - before) / static_cast<double>(walks);
  RenderContext::SetCurrent(savedContext);
  GetDocCanvas() = saved;
}
BENCHMARK(BM_LinkHoverAndClickWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
