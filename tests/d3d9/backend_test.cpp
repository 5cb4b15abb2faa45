// The back end does no work for state that did not change: no GL state set again, no data uploaded again, no
// program generated again.
#include "platform/d3d9/device.h"
#include "tests/d3d9/device_fixture.h"

namespace d3d9_test {
namespace {

// What a viewport change sends a pre-transformed draw's program: the viewport and the depth range it places
// screen coordinates by.
constexpr std::uint64_t kViewportUniforms = 2;

class BackendTest : public DeviceTest {
 protected:
  d3d9::BackendCounters& Counters() { return dynamic_cast<d3d9::Device*>(device_)->counters(); }
};

TEST_F(BackendTest, UnchangedStateCostsNothing) {
  struct Objects {
    IDirect3DDevice9* d;
    IDirect3DTexture9 *a, *b;
    IDirect3DIndexBuffer9 *ib, *otherIb;
  } o{device_, nullptr, nullptr, nullptr, nullptr};
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DVertexBuffer9* otherVb = nullptr;
  ASSERT_NO_FATAL_FAILURE(QuadBuffers(-1, 1, 1, -1, 0xFFFFFFFF, &vb, &o.ib));
  ASSERT_NO_FATAL_FAILURE(QuadBuffers(-1, 1, 1, -1, 0xFFFFFFFF, &otherVb, &o.otherIb));
  o.a = Texture(1, 1, {0xFF808080});
  o.b = Texture(1, 1, {0xFF404040});

  Plain2D();
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device_->SetFVF(0x142);
  device_->SetStreamSource(0, vb, 0, sizeof(Vertex));
  device_->SetTexture(0, o.a);
  auto draw = [&] { ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK); };
  device_->SetIndices(o.otherIb);
  draw();  // the second index buffer's data is sent once, here
  device_->SetIndices(o.ib);
  draw();
  const d3d9::BackendCounters first = Counters();
  EXPECT_EQ(first.bufferUploads, 3u);
  EXPECT_EQ(first.textureUploads, 2u);  // each managed texture when it was unlocked

  struct Step {
    const char* what;
    void (*change)(const Objects&);
    std::uint64_t stateChanges, programLinks, textureUploads;
  } steps[] = {
      {"nothing", [](const Objects&) {}, 0, 0, 0},
      {"same values set again",
       [](const Objects& o) {
         o.d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
         o.d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
         o.d->SetTexture(0, o.a);
         o.d->SetFVF(0x142);
         o.d->SetIndices(o.ib);
         const D3DVIEWPORT9 viewport = {0, 0, kWidth, kHeight, 0.f, 1.f};
         o.d->SetViewport(&viewport);
       },
       0, 0, 0},
      {"changed and changed back",
       [](const Objects& o) {
         o.d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
         o.d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
         o.d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
         o.d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
         o.d->SetIndices(o.otherIb);
         o.d->SetIndices(o.ib);
       },
       0, 0, 0},
      {"other texture", [](const Objects& o) { o.d->SetTexture(0, o.b); }, 1, 0, 0},
      {"new operation",
       [](const Objects& o) { o.d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD); }, 1, 1, 0},
      {"operation back: cached program",
       [](const Objects& o) { o.d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE); }, 1, 0, 0},
      {"other index buffer: one element buffer bind", [](const Objects& o) { o.d->SetIndices(o.otherIb); }, 1, 0, 0},
      {"index buffer back", [](const Objects& o) { o.d->SetIndices(o.ib); }, 1, 0, 0},
      {"other viewport: one glViewport",
       [](const Objects& o) {
         const D3DVIEWPORT9 viewport = {0, 0, kWidth / 2, kHeight, 0.f, 1.f};
         o.d->SetViewport(&viewport);
       },
       1, 0, 0},
      {"same viewport again",
       [](const Objects& o) {
         const D3DVIEWPORT9 viewport = {0, 0, kWidth / 2, kHeight, 0.f, 1.f};
         o.d->SetViewport(&viewport);
       },
       0, 0, 0},
      {"scissor rectangle while the test is off", [](const Objects& o) {
         const RECT r = {0, 0, 16, 16};
         o.d->SetScissorRect(&r);
       }, 0, 0, 0},
      {"scissor test on: enable and one glScissor",
       [](const Objects& o) { o.d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE); }, 2, 0, 0},
      {"same scissor rectangle again", [](const Objects& o) {
         const RECT r = {0, 0, 16, 16};
         o.d->SetScissorRect(&r);
       }, 0, 0, 0},
      {"other scissor rectangle: one glScissor", [](const Objects& o) {
         const RECT r = {0, 0, 8, 16};
         o.d->SetScissorRect(&r);
       }, 1, 0, 0},
      {"first argument selected: a new program",
       [](const Objects& o) { o.d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1); }, 1, 1, 0},
      {"a second argument the operation does not read: the same code, so the same program",
       [](const Objects& o) { o.d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR); }, 0, 0, 0},
  };
  for (const Step& step : steps) {
    const d3d9::BackendCounters before = Counters();
    step.change(o);
    draw();
    const d3d9::BackendCounters& after = Counters();
    EXPECT_EQ(after.stateChanges - before.stateChanges, step.stateChanges) << step.what;
    EXPECT_EQ(after.programLinks - before.programLinks, step.programLinks) << step.what;
    EXPECT_EQ(after.bufferUploads, first.bufferUploads) << step.what;
    EXPECT_EQ(after.textureUploads - before.textureUploads, step.textureUploads) << step.what;
  }
  device_->SetTexture(0, nullptr);
  device_->SetStreamSource(0, nullptr, 0, 0);
  device_->SetIndices(nullptr);
  for (IUnknown* object : std::initializer_list<IUnknown*>{o.a, o.b, vb, otherVb, o.ib, o.otherIb}) object->Release();
}

// Draws from user memory send their data once a draw (the vertices, and the indices when indexed); the device's
// own uniforms go when the state behind them changed, and not again.
TEST_F(BackendTest, UserMemoryAndDeviceUniformUploadsAreCounted) {
  Plain2D();
  Quad(0, 0, 8, 8, 0xFFFFFFFF);  // the program's first draw sends its uniforms
  d3d9::BackendCounters before = Counters();
  Quad(0, 0, 8, 8, 0xFFFFFFFF);
  EXPECT_EQ(Counters().bufferUploads - before.bufferUploads, 1u);
  EXPECT_EQ(Counters().uniformUploads - before.uniformUploads, 0u);

  const TlVertex v[4] = {{0, 0, 0.5f, 1.f, 0xFFFFFFFF, 0, 0},
                         {8, 0, 0.5f, 1.f, 0xFFFFFFFF, 1, 0},
                         {0, 8, 0.5f, 1.f, 0xFFFFFFFF, 0, 1},
                         {8, 8, 0.5f, 1.f, 0xFFFFFFFF, 1, 1}};
  const WORD indices[6] = {0, 1, 2, 2, 1, 3};
  before = Counters();
  ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, v, sizeof(TlVertex)),
            D3D_OK);
  EXPECT_EQ(Counters().bufferUploads - before.bufferUploads, 2u);
  EXPECT_EQ(Counters().uniformUploads - before.uniformUploads, 0u);

  // A new viewport: its uniforms go with the next draw, once.
  const D3DVIEWPORT9 half = {0, 0, kWidth / 2, kHeight, 0.f, 1.f};
  device_->SetViewport(&half);
  before = Counters();
  Quad(0, 0, 8, 8, 0xFFFFFFFF);
  EXPECT_EQ(Counters().uniformUploads - before.uniformUploads, kViewportUniforms);
  before = Counters();
  Quad(0, 0, 8, 8, 0xFFFFFFFF);
  EXPECT_EQ(Counters().uniformUploads - before.uniformUploads, 0u);
}

}  // namespace
}  // namespace d3d9_test
