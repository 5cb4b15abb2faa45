// Particle-style drawing: 10,000 small textured, blended quads per frame at 1280x720, in batches written through a
// dynamic vertex buffer (lock with discard, fill, unlock, draw), two textures alternating between batches.
// Reports frames per second and the layer's own CPU time per draw call (texture, lock, unlock and draw; the fill
// of the vertices is the caller's and excluded).
//
// Then 1,000 small quads a frame, one draw each, by the ways the families feed vertices: a dynamic buffer locked
// with discard for every quad, one filled quad by quad with no-overwrite locks, user memory (DrawPrimitiveUP), and
// a static buffer with nothing changing between draws.
//
// Thread CPU time per draw, Release build, llvmpipe, 1,000 quads a frame (a loaded machine: +-20%):
//   feed                     re-created GL storage each time   ring of copies / stream ring
//   discard per quad         150-350 us                         0.9-1.2 us
//   no-overwrite append      0.9 us                             0.9 us
//   user memory (UP)         335 us                             0.8-0.9 us
//   static buffer            0.7 us                             0.7 us
#include "platform/d3d9/d3d9.h"

#include "tests/support/headless_device.h"
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstring>
#include <vector>

namespace {

struct Vertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};

constexpr UINT kWidth = 1280, kHeight = 720;
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// CPU time of this thread: the layer's own work and the GL calls it makes (llvmpipe transforms vertices on the
// calling thread), not the rasteriser's threads.
double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
constexpr UINT kQuads = 10000;


struct Scene {
  IDirect3DDevice9* device = nullptr;
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  IDirect3DTexture9* textures[2] = {};

  bool CreateDevice() {
    device = CreateHeadlessDevice(kWidth, kHeight);
    return device != nullptr;
  }

  bool Create(UINT batchQuads) {
    if (!CreateDevice()) return false;
    device->CreateVertexBuffer(batchQuads * 4 * sizeof(Vertex), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kFvf,
                               D3DPOOL_DEFAULT, &vb, nullptr);
    device->CreateIndexBuffer(batchQuads * 6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
    WORD* indices = nullptr;
    ib->Lock(0, 0, reinterpret_cast<void**>(&indices), 0);
    for (UINT q = 0; q < batchQuads; ++q) {
      const WORD base = static_cast<WORD>(q * 4);
      const WORD quad[6] = {base, WORD(base + 1), WORD(base + 2), WORD(base + 2), WORD(base + 1), WORD(base + 3)};
      std::memcpy(indices + q * 6, quad, sizeof(quad));
    }
    ib->Unlock();
    for (int t = 0; t < 2; ++t) {
      device->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t], nullptr);
      D3DLOCKED_RECT locked;
      textures[t]->LockRect(0, &locked, nullptr, 0);
      for (UINT y = 0; y < 32; ++y)
        for (UINT x = 0; x < 32; ++x)
          static_cast<D3DCOLOR*>(locked.pBits)[y * locked.Pitch / 4 + x] =
              D3DCOLOR_ARGB((x + y) * 4, 255, t ? 128 : 255, t ? 255 : 64);
      textures[t]->UnlockRect(0);
    }
    return true;
  }

  void Destroy() {
    if (device) {
      device->SetTexture(0, nullptr);
      device->SetStreamSource(0, nullptr, 0, 0);
      device->SetIndices(nullptr);
    }
    for (auto* t : textures)
      if (t) t->Release();
    if (vb) vb->Release();
    if (ib) ib->Release();
    if (device) device->Release();
  }
};

void BM_ParticleQuads(benchmark::State& state) {
  const UINT batchQuads = static_cast<UINT>(state.range(0));
  Scene scene;
  if (!scene.Create(batchQuads)) {
    state.SkipWithError("no device");
    scene.Destroy();
    return;
  }
  IDirect3DDevice9* d = scene.device;
  D3DMATRIX ortho = {{{2.f / kWidth, 0, 0, 0, 0, -2.f / kHeight, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1}}};
  d->SetTransform(D3DTS_PROJECTION, &ortho);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetFVF(kFvf);
  d->SetIndices(scene.ib);
  d->SetStreamSource(0, scene.vb, 0, sizeof(Vertex));

  std::vector<Vertex> quads(kQuads * 4);
  std::uint64_t frame = 0, draws = 0;
  double layerSeconds = 0;
  // Profiles put the layer itself below 1% of the thread's time here.
  auto now = ThreadSeconds;
  for (auto _ : state) {
    ++frame;
    for (UINT q = 0; q < kQuads; ++q) {  // positions move each frame, as particles do
      const float x = float((q * 37 + frame * 3) % kWidth), y = float((q * 91 + frame) % kHeight);
      const D3DCOLOR c = D3DCOLOR_ARGB(128, q & 255, 200, 100);
      Vertex* v = &quads[q * 4];
      v[0] = {x, y, 0.5f, c, 0, 0};
      v[1] = {x + 8, y, 0.5f, c, 1, 0};
      v[2] = {x, y + 8, 0.5f, c, 0, 1};
      v[3] = {x + 8, y + 8, 0.5f, c, 1, 1};
    }
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    d->BeginScene();
    for (UINT first = 0, batch = 0; first < kQuads; first += batchQuads, ++batch) {
      const UINT n = std::min(batchQuads, kQuads - first);
      double start = now();
      void* data = nullptr;
      d->SetTexture(0, scene.textures[batch & 1]);
      scene.vb->Lock(0, n * 4 * sizeof(Vertex), &data, D3DLOCK_DISCARD);
      layerSeconds += now() - start;
      std::memcpy(data, &quads[first * 4], n * 4 * sizeof(Vertex));
      start = now();
      scene.vb->Unlock();
      d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, n * 4, 0, n * 2);
      layerSeconds += now() - start;
      ++draws;
    }
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
  state.counters["cpu_us_per_draw"] = draws ? layerSeconds * 1e6 / double(draws) : 0.0;
  state.counters["draws_per_frame"] = frame ? double(draws) / double(frame) : 0.0;
  scene.Destroy();
}

BENCHMARK(BM_ParticleQuads)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// How the quads of BM_SmallQuads reach the device.
enum Feed { kDiscardPerQuad, kNoOverwrite, kUserMemory, kStaticBuffer };
constexpr UINT kSmallQuads = 1000;

void SmallQuad(UINT q, std::uint64_t frame, Vertex* v) {
  const float x = float((q * 37 + frame * 3) % kWidth), y = float((q * 91 + frame) % kHeight);
  const D3DCOLOR c = D3DCOLOR_ARGB(255, q & 255, 200, 100);
  v[0] = {x, y, 0.5f, c, 0, 0};
  v[1] = {x + 4, y, 0.5f, c, 1, 0};
  v[2] = {x, y + 4, 0.5f, c, 0, 1};
  v[3] = {x + 4, y + 4, 0.5f, c, 1, 1};
}

// One frame's draws; answers the thread's CPU seconds spent in them.
double DrawSmallQuads(Scene& scene, Feed feed, std::uint64_t frame) {
  IDirect3DDevice9* d = scene.device;
  const UINT quadBytes = 4 * sizeof(Vertex);
  Vertex quad[4];
  const double start = ThreadSeconds();
  for (UINT q = 0; q < kSmallQuads; ++q) {
    void* data = nullptr;
    switch (feed) {
      case kDiscardPerQuad:
        scene.vb->Lock(0, 0, &data, D3DLOCK_DISCARD);
        SmallQuad(q, frame, static_cast<Vertex*>(data));
        scene.vb->Unlock();
        d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        break;
      case kNoOverwrite:
        scene.vb->Lock(q * quadBytes, quadBytes, &data, q == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE);
        SmallQuad(q, frame, static_cast<Vertex*>(data));
        scene.vb->Unlock();
        d->DrawPrimitive(D3DPT_TRIANGLESTRIP, q * 4, 2);
        break;
      case kUserMemory:
        SmallQuad(q, frame, quad);
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
        break;
      case kStaticBuffer:
        d->DrawPrimitive(D3DPT_TRIANGLESTRIP, q * 4, 2);
        break;
    }
  }
  return ThreadSeconds() - start;
}

void BM_SmallQuads(benchmark::State& state) {
  const Feed feed = static_cast<Feed>(state.range(0));
  Scene scene;
  if (!scene.CreateDevice()) {
    state.SkipWithError("no device");
    scene.Destroy();
    return;
  }
  IDirect3DDevice9* d = scene.device;
  const UINT quads = feed == kDiscardPerQuad ? 1 : kSmallQuads;
  d->CreateVertexBuffer(quads * 4 * sizeof(Vertex), D3DUSAGE_WRITEONLY | (feed == kStaticBuffer ? 0 : D3DUSAGE_DYNAMIC),
                        kFvf, feed == kStaticBuffer ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT, &scene.vb, nullptr);
  if (feed == kStaticBuffer) {
    Vertex* v = nullptr;
    scene.vb->Lock(0, 0, reinterpret_cast<void**>(&v), 0);
    for (UINT q = 0; q < kSmallQuads; ++q) SmallQuad(q, 0, v + q * 4);
    scene.vb->Unlock();
  }
  const D3DMATRIX ortho = {{{2.f / kWidth, 0, 0, 0, 0, -2.f / kHeight, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1}}};
  d->SetTransform(D3DTS_PROJECTION, &ortho);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetFVF(kFvf);
  if (feed != kUserMemory) d->SetStreamSource(0, scene.vb, 0, sizeof(Vertex));
  std::uint64_t frame = 0, draws = 0;
  double layerSeconds = 0;
  for (auto _ : state) {
    ++frame;
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    d->BeginScene();
    layerSeconds += DrawSmallQuads(scene, feed, frame);
    draws += kSmallQuads;
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
  }
  state.counters["cpu_us_per_draw"] = draws ? layerSeconds * 1e6 / double(draws) : 0.0;
  scene.Destroy();
}

BENCHMARK(BM_SmallQuads)
    ->ArgName("feed")  // 0 discard per quad, 1 no-overwrite, 2 user memory, 3 static buffer
    ->Arg(kDiscardPerQuad)
    ->Arg(kNoOverwrite)
    ->Arg(kUserMemory)
    ->Arg(kStaticBuffer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
