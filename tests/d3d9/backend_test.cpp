// The back end does no work for state that did not change: no GL state set again, no data uploaded again, no
// program generated again.
#include "platform/d3d9/device.h"
#include "tests/d3d9/device_fixture.h"

namespace d3d9_test {
namespace {

class BackendTest : public DeviceTest {
 protected:
  d3d9::BackendCounters& Counters() { return dynamic_cast<d3d9::Device*>(device_)->counters(); }
};

TEST_F(BackendTest, UnchangedStateCostsNothing) {
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_NO_FATAL_FAILURE(QuadBuffers(-1, 1, 1, -1, 0xFFFFFFFF, &vb, &ib));
  IDirect3DTexture9* a = Texture(1, 1, {0xFF808080});
  IDirect3DTexture9* b = Texture(1, 1, {0xFF404040});

  Plain2D();
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device_->SetFVF(0x142);
  device_->SetStreamSource(0, vb, 0, sizeof(Vertex));
  device_->SetIndices(ib);
  device_->SetTexture(0, a);
  auto draw = [&] { ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK); };
  draw();
  const d3d9::BackendCounters first = Counters();
  EXPECT_EQ(first.bufferUploads, 2u);
  EXPECT_EQ(first.textureUploads, 1u);

  struct Step {
    const char* what;
    void (*change)(IDirect3DDevice9*, IDirect3DTexture9*, IDirect3DTexture9*);
    std::uint64_t stateChanges, programLinks;
  } steps[] = {
      {"nothing", [](IDirect3DDevice9*, IDirect3DTexture9*, IDirect3DTexture9*) {}, 0, 0},
      {"same values set again",
       [](IDirect3DDevice9* d, IDirect3DTexture9* t, IDirect3DTexture9*) {
         d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
         d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
         d->SetTexture(0, t);
         d->SetFVF(0x142);
       },
       0, 0},
      {"changed and changed back",
       [](IDirect3DDevice9* d, IDirect3DTexture9*, IDirect3DTexture9*) {
         d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
         d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
         d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
         d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
       },
       0, 0},
      {"other texture", [](IDirect3DDevice9* d, IDirect3DTexture9*, IDirect3DTexture9* o) { d->SetTexture(0, o); }, 1, 0},
      {"new operation",
       [](IDirect3DDevice9* d, IDirect3DTexture9*, IDirect3DTexture9*) {
         d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
       },
       1, 1},
      {"operation back: cached program",
       [](IDirect3DDevice9* d, IDirect3DTexture9*, IDirect3DTexture9*) {
         d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
       },
       1, 0},
  };
  for (const Step& step : steps) {
    const d3d9::BackendCounters before = Counters();
    step.change(device_, a, b);
    draw();
    const d3d9::BackendCounters& after = Counters();
    EXPECT_EQ(after.stateChanges - before.stateChanges, step.stateChanges) << step.what;
    EXPECT_EQ(after.programLinks - before.programLinks, step.programLinks) << step.what;
    EXPECT_EQ(after.bufferUploads, first.bufferUploads) << step.what;
    EXPECT_EQ(after.textureUploads - before.textureUploads, std::string(step.what) == "other texture" ? 1u : 0u)
        << step.what;
  }
  device_->SetTexture(0, nullptr);
  device_->SetStreamSource(0, nullptr, 0, 0);
  device_->SetIndices(nullptr);
  a->Release();
  b->Release();
  vb->Release();
  ib->Release();
}

}  // namespace
}  // namespace d3d9_test
