// Effect drawing: 1,000 small quads a frame, each its own draw through one pass of an effect whose
// parameters (a colour and a position) change before every draw, or stay as they are.
// Reports per draw: the effect runtime's CPU time (the parameter sets and CommitChanges, with the
// GL uniform calls they make), the device's draw (GL driver included), the GL uniform values sent
// and the allocations made on this thread in both; per frame, the allocations of Begin,
// BeginPass, EndPass and End once the first frame is done.
#include "platform/base/sanitizers.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/device.h"
#include "platform/d3dx9/d3dx9.h"

#include "platform/d3d9/shader_program.h"
#include "platform/d3dx9/effect_fx2.h"
#include "tests/support/fx2_writer.h"
#include "tests/support/headless_device.h"
#include "tests/support/shader_assembler.h"
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <new>

namespace {

thread_local std::uint64_t t_allocations = 0;

}  // namespace

#if defined(SCENE_ADDRESS_SANITIZER)
#define COUNT_ALLOCATIONS 0  // the sanitizer owns operator new: allocations are not counted
#endif
#ifndef COUNT_ALLOCATIONS
#define COUNT_ALLOCATIONS 1
#endif

#if COUNT_ALLOCATIONS
// Every allocation through operator new is counted on the thread that makes it.
void* operator new(std::size_t size) {
  ++t_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// GCC sees this free inlined after a replaced operator new and takes the pair for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }
#endif

namespace {

constexpr UINT kWidth = 640, kHeight = 480;
constexpr UINT kQuads = 1000;

const char kEffect[] = R"(effect-text 1
float4 Color = {1, 1, 1, 1};
float2 Offset = {0, 0};
vertexshader MovedVS """
layout(location = D3D9_ATTRIB_POSITION) in vec4 p;
uniform vec2 Offset;
void main() { gl_Position = d3d9_FromScreen(vec4(p.xy + Offset, p.zw)); }
"""
pixelshader ColourPS """
uniform vec4 Color;
layout(location = 0) out vec4 c;
void main() { c = Color; }
"""
technique Draw { pass { AlphaBlendEnable = FALSE; VertexShader = MovedVS; PixelShader = ColourPS; } }
)";

struct Vertex {
  float x, y, z, rhw;
};

std::vector<DWORD> Body(const char* text) {
  const std::vector<DWORD> tokens = shader_test::Assemble(text);
  return tokens.size() < 2 ? std::vector<DWORD>{} : std::vector<DWORD>(tokens.begin() + 1, tokens.end() - 1);
}

// The same effect compiled: the vertex shader moves the screen position by Offset (c0) and maps it
// to clip space, the pixel shader writes Color (c0).
std::vector<std::uint8_t> CompiledEffect() {
  Fx2Effect fx;
  fx.objectCount = 3;
  fx.parameters.push_back({Fx2Vector("Color", 4), Fx2Floats({1, 1, 1, 1})});
  fx.parameters.push_back({Fx2Vector("Offset", 2), Fx2Floats({0, 0})});
  const std::vector<DWORD> vs = Fx2Shader(0xFFFE0200, {{"Offset", 2, 0, 1, kFx2Vector, 1, 2}}, {},
                                          Body("vs_2_0\n"
                                               "def c1, 0.003125, -0.00416667, -1, 1\n"  // 2 / 640, -2 / 480
                                               "dcl_position v0\n"
                                               "add r0.xy, v0, c0\n"
                                               "mad oPos.xy, r0, c1, c1.zwzw\n"
                                               "mov oPos.z, v0.z\n"
                                               "mov oPos.w, c1.w\n"));
  const std::vector<DWORD> ps = Fx2Shader(0xFFFF0200, {{"Color", 2, 0, 1, kFx2Vector, 1, 4}}, {},
                                          Body("ps_2_0\nmov oC0, c0\n"));
  Fx2Pass pass{"P", {}, {Fx2IntState(kFx2AlphaBlendEnable, FALSE),
                         Fx2ObjectState(kFx2VertexShader, kFx2VertexShaderType, 1),
                         Fx2ObjectState(kFx2PixelShader, kFx2PixelShaderType, 2)}};
  fx.techniques.push_back({"Draw", {}, {pass}});
  fx.largeObjects = {{0, 0, 0, 1, 0, Fx2Bytes(vs)}, {0, 0, 0, 2, 0, Fx2Bytes(ps)}};
  return fx.Write();
}


struct Scene {
  IDirect3DDevice9* device = nullptr;
  IDirect3DVertexBuffer9* vb = nullptr;
  ID3DXEffect* effect = nullptr;

  bool Create(bool compiled) {
    device = CreateHeadlessDevice(kWidth, kHeight);
    if (!device) return false;
    if (FAILED(device->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, D3DFVF_XYZRHW, D3DPOOL_MANAGED, &vb,
                                          nullptr)))
      return false;
    Vertex* v = nullptr;
    vb->Lock(0, 0, reinterpret_cast<void**>(&v), 0);
    v[0] = {0, 0, 0.5f, 1};
    v[1] = {8, 0, 0.5f, 1};
    v[2] = {0, 8, 0.5f, 1};
    v[3] = {8, 8, 0.5f, 1};
    vb->Unlock();
    if (compiled) {
      const std::vector<std::uint8_t> bytes = CompiledEffect();
      return SUCCEEDED(D3DXCreateEffect(device, bytes.data(), UINT(bytes.size()), nullptr, nullptr, 0, nullptr, &effect,
                                        nullptr));
    }
    return SUCCEEDED(D3DXCreateEffect(device, kEffect, sizeof kEffect - 1, nullptr, nullptr, 0, nullptr, &effect,
                                      nullptr));
  }

  void Destroy() {
    if (effect) effect->Release();
    if (device) device->SetStreamSource(0, nullptr, 0, 0);
    if (vb) vb->Release();
    if (device) device->Release();
  }
};

// Arg changing 1: every draw sets a new colour and position; 0: every draw sets nothing. Arg
// compiled 1: the effect in fx_2_0, its shaders translated; 0: the text form.
void BM_EffectQuads(benchmark::State& state) {
  const bool changing = state.range(0) != 0;
  Scene scene;
  if (!scene.Create(state.range(1) != 0)) {
    state.SkipWithError("no device or effect");
    scene.Destroy();
    return;
  }
  IDirect3DDevice9* d = scene.device;
  ID3DXEffect* e = scene.effect;
  const D3DXHANDLE colour = e->GetParameterByName(nullptr, "Color");
  const D3DXHANDLE offset = e->GetParameterByName(nullptr, "Offset");
  const d3d9::BackendCounters& counters = dynamic_cast<d3d9::Device*>(d)->counters();
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetFVF(D3DFVF_XYZRHW);
  d->SetStreamSource(0, scene.vb, 0, sizeof(Vertex));

  using Clock = std::chrono::steady_clock;
  Clock::duration effectTime{}, drawTime{};
  std::uint64_t frames = 0, draws = 0, effectAllocations = 0, drawAllocations = 0, passAllocations = 0;
  std::uint64_t uniforms = 0, firstPassAllocations = 0;
  for (auto _ : state) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    d->BeginScene();
    UINT passes = 0;
    std::uint64_t allocationsBefore = t_allocations;
    e->Begin(&passes, 0);
    e->BeginPass(0);
    passAllocations += t_allocations - allocationsBefore;
    const std::uint64_t uniformsBefore = counters.uniformUploads;
    for (UINT q = 0; q < kQuads; ++q) {
      allocationsBefore = t_allocations;
      const Clock::time_point start = Clock::now();
      if (changing) {
        const D3DXVECTOR4 c(float(q % 7) / 6, float(q % 11) / 10, float((q + frames) % 13) / 12, 1);
        const float xy[2] = {float((q * 37 + frames) % (kWidth - 8)), float((q * 91) % (kHeight - 8))};
        e->SetVector(colour, &c);
        e->SetFloatArray(offset, xy, 2);
      }
      e->CommitChanges();
      const Clock::time_point committed = Clock::now();
      const std::uint64_t allocationsCommitted = t_allocations;
      d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
      drawTime += Clock::now() - committed;
      effectTime += committed - start;
      effectAllocations += allocationsCommitted - allocationsBefore;
      drawAllocations += t_allocations - allocationsCommitted;
      ++draws;
    }
    uniforms += counters.uniformUploads - uniformsBefore;
    allocationsBefore = t_allocations;
    e->EndPass();
    e->End();
    passAllocations += t_allocations - allocationsBefore;
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
    if (++frames == 1) firstPassAllocations = passAllocations;
  }
  const double perDraw = draws ? 1.0 / double(draws) : 0.0;
  state.counters["effect_us_per_draw"] = std::chrono::duration<double, std::micro>(effectTime).count() * perDraw;
  state.counters["draw_us_per_draw"] = std::chrono::duration<double, std::micro>(drawTime).count() * perDraw;
  state.counters["uniforms_per_draw"] = double(uniforms) * perDraw;
  if (COUNT_ALLOCATIONS) {
    state.counters["effect_allocs_per_draw"] = double(effectAllocations) * perDraw;
    state.counters["draw_allocs_per_draw"] = double(drawAllocations) * perDraw;
    const std::uint64_t later = passAllocations - firstPassAllocations;
    state.counters["pass_allocs_per_frame"] = frames > 1 ? double(later) / double(frames - 1) : 0.0;
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  scene.Destroy();
}

BENCHMARK(BM_EffectQuads)
    ->ArgNames({"changing", "compiled"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A compiled effect of 4 techniques, each a pass with 200-instruction vertex and pixel shaders
// (kept raw by the reader), over 16 parameters and a sampler.
std::vector<std::uint8_t> FourTechniqueEffect() {
  Fx2Effect fx;
  fx.objectCount = 1 + 4 * 2 + 2;
  for (int i = 0; i < 16; ++i) fx.parameters.push_back({Fx2Matrix("M" + std::to_string(i), 4, 4), std::vector<DWORD>(16, 0)});
  fx.parameters.push_back({Fx2ObjectType("Tex", kFx2Texture2D), {9}});
  Fx2Parameter sampler{Fx2ObjectType("Samp", kFx2Sampler2D), {}};
  sampler.sampler = {{Fx2ObjectState(kFx2Texture, kFx2Texture2D, 10), Fx2IntState(kFx2MinFilter, D3DTEXF_POINT)}};
  fx.parameters.push_back(sampler);
  fx.smallObjects = {{10, Fx2Name("Tex")}};
  for (DWORD t = 0; t < 4; ++t) {
    Fx2Pass pass{"P", {}, {Fx2IntState(kFx2AlphaBlendEnable, TRUE), Fx2IntState(kFx2SrcBlend, D3DBLEND_SRCALPHA),
                           Fx2ObjectState(kFx2VertexShader, kFx2VertexShaderType, 1 + 2 * t),
                           Fx2ObjectState(kFx2PixelShader, kFx2PixelShaderType, 2 + 2 * t)}};
    fx.techniques.push_back({"T" + std::to_string(t), {}, {pass}});
    for (DWORD stage = 0; stage < 2; ++stage) {
      std::vector<DWORD> tokens{stage ? 0xFFFF0300u : 0xFFFE0300u};
      for (int k = 0; k < 200; ++k) tokens.insert(tokens.end(), {0x03000002, 0x800F0000, 0x80E40000, 0xA0E40000});  // add r0, r0, c0
      tokens.push_back(0x0000FFFF);
      fx.largeObjects.push_back({t, 0, 0, 2 + stage, 0, Fx2Bytes(tokens)});
    }
  }
  return fx.Write();
}

// Reading the compiled effect into the effect model, and with arg 1 translating every shader it
// holds too (the goal: under 5 ms).
void BM_Fx2Read(benchmark::State& state) {
  const bool translate = state.range(0) != 0;
  const std::vector<std::uint8_t> bytes = FourTechniqueEffect();
  std::string error;
  for (auto _ : state) {
    d3dx::EffectDesc desc;
    if (!d3dx::ReadEffectFx2(bytes.data(), bytes.size(), &desc, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(desc);
    for (size_t i = 0; translate && i < desc.shaders.size(); ++i) {
      ShaderTranslation translation;
      if (!TranslateShader(desc.shaders[i].tokens.data(), desc.shaders[i].tokens.size(), &translation)) {
        state.SkipWithError(translation.error.c_str());
        return;
      }
      benchmark::DoNotOptimize(translation);
    }
  }
  state.counters["bytes"] = double(bytes.size());
}

BENCHMARK(BM_Fx2Read)->ArgName("translate")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Creating the effect on a device and drawing once with each technique, so that the driver links
// every program (the goal: under 50 ms).
void BM_Fx2CreateWithLinks(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = FourTechniqueEffect();
  IDirect3DDevice9* device = CreateHeadlessDevice(kWidth, kHeight);
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  const Vertex quad[4] = {{0, 0, 0.5f, 1}, {8, 0, 0.5f, 1}, {0, 8, 0.5f, 1}, {8, 8, 0.5f, 1}};
  device->SetFVF(D3DFVF_XYZRHW);
  for (auto _ : state) {
    ID3DXEffect* effect = nullptr;
    if (FAILED(D3DXCreateEffect(device, bytes.data(), UINT(bytes.size()), nullptr, nullptr, 0, nullptr, &effect,
                                nullptr))) {
      state.SkipWithError("the effect was not created");
      break;
    }
    device->BeginScene();
    for (UINT t = 0; t < 4; ++t) {
      effect->SetTechnique(effect->GetTechnique(t));
      UINT passes = 0;
      effect->Begin(&passes, 0);
      effect->BeginPass(0);
      device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
      effect->EndPass();
      effect->End();
    }
    device->EndScene();
    effect->Release();
  }
  device->Release();
}

BENCHMARK(BM_Fx2CreateWithLinks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
