// A particle tree of 10,000 particles (a stem of 100 wandering parents, a leaf swarm of 100 about each), stepped
// and filled into its draw record every frame: the CPU time per frame, beside a plain loop over the same
// records (the yardstick) and the llvmpipe draw of the filled record. Allocations per frame are counted at the
// steady particle count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/particles/allocation_count.h"
#include "particles/core/particle_core.h"
#include "tests/support/headless_device.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/render/device_utils.h"


namespace {

constexpr UINT kWidth = 1280, kHeight = 720;
constexpr std::uint32_t kParents = 100, kChildren = 100;
constexpr float kFrame = 1.0f / 60.0f;

// A headless device made the player's device, so the draw records get real buffers.
struct Device {
  IDirect3DDevice9* device = nullptr;

  bool Create() {
    device = CreateHeadlessDevice(kWidth, kHeight);
    if (!device) return false;
    SetPlayerDevice(device);
    return true;
  }
  ~Device() {
    SetPlayerDevice(nullptr);
    if (device) device->Release();
  }
};

// Root -> stem swarm of 100 parents -> leaf swarm of 100 about each: 10,000 drawn particles.
std::unique_ptr<DS_ABObj> MakeTree() {
  auto root = std::make_unique<SVI_PSTree_Root>();
  root->position.value = D3DXVECTOR3(640.0f, 360.0f, 0.0f);
  auto* stem = new SVI_PSTree_Stem();
  auto* parents = new SVI_PSGeometry_Swarm();
  parents->count.value = kParents;
  parents->width.value = 1000;
  parents->height.value = 500;
  parents->speedScale.Set(25);
  parents->size.value.Set(100);
  stem->geometry = DS_SafePtr<SVI_PtclSys_Geometry>(parents);
  auto* leaf = new SVI_PSTree_Leaf();
  auto* children = new SVI_PSGeometry_Swarm();
  children->count.value = kChildren;
  children->width.value = 60;
  children->height.value = 60;
  children->speedScale.Set(25);
  children->size.value.Set(100);
  leaf->geometry = DS_SafePtr<SVI_PtclSys_Geometry>(children);
  leaf->size.value = 6;
  stem->children.Append(DS_SafePtr<SVI_PSTree_Node>(leaf), stem->children.selected);
  root->stems.Append(DS_SafePtr<SVI_PSTree_Node>(stem), root->stems.selected);
  root->idValid = 1;
  return std::unique_ptr<DS_ABObj>(root->CreateRenderObject());
}

SVI_PtclSys_Mesh& MeshOf(DS_ABObj& object) { return static_cast<SVI_PtclSys_Mesh&>(object); }

void BM_TreeStepAndFill(benchmark::State& state) {
  Device device;
  if (!device.Create()) {
    state.SkipWithError("no device");
    return;
  }
  auto object = MakeTree();
  SVI_PtclSys_Mesh& mesh = MeshOf(*object);
  float t = 0.0f;
  for (int i = 0; i < 10; ++i) mesh.Update(t += kFrame);  // past the first frames: buffers sized
  const std::uint64_t before = AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    mesh.Update(t += kFrame);
    ++frames;
  }
  const std::uint64_t allocations = AllocationCount() - before;
  state.counters["particles"] =
      static_cast<double>(mesh.Tree()->stems.value[0]->children.value[0]->Geometry()->particles.size());
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["ns_per_particle"] = benchmark::Counter(static_cast<double>(frames) * kParents * kChildren,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TreeStepAndFill)->Unit(benchmark::kMillisecond);

// The yardstick: the same 10,000 records moved by their velocity and written as quads in a plain loop.
void BM_PlainLoopYardstick(benchmark::State& state) {
  std::vector<ParticleRecord> records(kParents * kChildren);
  for (ParticleRecord& p : records) p.velocity() = D3DXVECTOR3(RandomUnit(), RandomUnit(), 0.0f);
  std::vector<QuadMeshLayer::Vertex> vertices(records.size() * 4);
  for (auto _ : state) {
    QuadMeshLayer::Vertex* out = vertices.data();
    for (ParticleRecord& p : records) {
      p.position() += p.velocity() * kFrame;
      const D3DXVECTOR3& q = p.position();
      *out++ = {q.x - 3, q.y + 3, 0, 0xFFFFFFFF, 0, 1};
      *out++ = {q.x - 3, q.y - 3, 0, 0xFFFFFFFF, 0, 0};
      *out++ = {q.x + 3, q.y + 3, 0, 0xFFFFFFFF, 1, 1};
      *out++ = {q.x + 3, q.y - 3, 0, 0xFFFFFFFF, 1, 0};
    }
    benchmark::DoNotOptimize(vertices.data());
  }
}
BENCHMARK(BM_PlainLoopYardstick)->Unit(benchmark::kMillisecond);

// The llvmpipe draw of the filled record with the particle effect.
void BM_DrawFilledRecord(benchmark::State& state) {
  Device device;
  if (!device.Create()) {
    state.SkipWithError("no device");
    return;
  }
  std::ifstream file(SCENE_PARTICLE_EFFECT_FILE, std::ios::binary);
  const std::vector<char> text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ID3DXEffect* effect = nullptr;
  if (FAILED(D3DXCreateEffect(device.device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr,
                              &effect, nullptr))) {
    state.SkipWithError("no effect");
    return;
  }
  auto object = MakeTree();
  SVI_PtclSys_Mesh& mesh = MeshOf(*object);
  float t = 0.0f;
  for (int i = 0; i < 3; ++i) mesh.Update(t += kFrame);
  for (auto _ : state) {
    device.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device.device->BeginScene();
    mesh.records[0].DrawColorTexWithEffect(effect, "BlendNormal");
    device.device->EndScene();
    device.device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  effect->Release();
}
BENCHMARK(BM_DrawFilledRecord)->Unit(benchmark::kMillisecond);

// 10,000 particles, each with an effects vector of four effects (colour over life, pulsation, gravitation, a
// random scale factor) and a kinematic transform, stepped every frame: CPU time and allocations per frame.
void BM_EffectsStep(benchmark::State& state) {
  EffectList effects;
  auto* colour = new SVI_PtclSysEffect<SVI_PtclSysEffect_ColorD>();
  colour->colours->mode.value = 1;
  effects.emplace_back(colour);
  effects.emplace_back(new SVI_PtclSysEffect<SVI_PtclSysEffect_Pulsation>());
  auto* gravitation = new SVI_PtclSysEffect<SVI_PtclSysEffect_ForceGravitation>();
  gravitation->strength->Set(10);
  effects.emplace_back(gravitation);
  auto* variator = new SVI_PtclSysEffect<SVI_PtclSysEff_VariatorMF>();
  variator->level->jitter.Set(50);
  variator->channel = kPtclScale;
  effects.emplace_back(variator);
  std::vector<ParticleCell> particles;
  particles.reserve(kParents * kChildren);
  for (std::uint32_t i = 0; i < kParents * kChildren; ++i) {
    ParticleCell cell(new ParticleRecord(D3DXVECTOR3(RandomUnit() * 1000.0f, RandomUnit() * 500.0f, 0.0f)));
    ParticleRecord& p = *cell;
    AddTransform<PtclTr_EffectsVector>(p, &effects, nullptr);
    for (SVI_PtclTransform* transform : p.transforms) {
      transform->Init(p);
      transform->Apply(0.0f, p);
    }
    AddTransform<PtclTr_Kinematic>(p);
    particles.push_back(std::move(cell));
  }
  ParentView view;
  for (int i = 0; i < 3; ++i)
    for (ParticleCell& p : particles) p->Update(kFrame, view);
  const std::uint64_t before = AllocationCount();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    for (ParticleCell& p : particles) p->Update(kFrame, view);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(frames);
  state.counters["ns_per_particle"] = benchmark::Counter(static_cast<double>(frames) * kParents * kChildren,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EffectsStep)->Unit(benchmark::kMillisecond);

}  // namespace
