#include "player/document/slide_renderer.h"

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/render/device_utils.h"
#include "player/render/render_context.h"
#include "player/resources/doc_canvas.h"
#include "player/resources/resource_store.h"

namespace {

// The special renderers in slide_renderers/ are families of their own, listed after this one.
void RegisterSlideRendererReaders() { RegisterStandardReader<DS_2D_Light, DS_2D_Light>(u"DS_2D_Light"); }

}  // namespace

extern const SceneFamily kSlideRendererFamily{"slide renderer", RegisterSlideRendererReaders, nullptr};

namespace {

QuadVerts RectQuad(float w, float h) {
  QuadVerts q;
  q.SetRect(0.0f, 0.0f, w, h);
  return q;
}

int CurrentFitMode() {
  const RenderContext* context = RenderContext::Current();
  return context ? context->fitMode : RenderContext::kLetterbox;
}

}  // namespace

DS_2D_Light::DS_2D_Light() { image.AddControl(&imageCtrl); }

DS_2D_Light::~DS_2D_Light() {
  preTargets.Release();
  SafeRelease(sourceTexture);
}

bool DS_2D_Light::Write(DS_IOF_Archive& ar) const {
  WriteFileLink(ar, image);
  ar.WriteWString(u"DSM_Camera");
  ar.WriteInt32(3);
  return camera.Write(ar);
}

void DS_2D_Light::ReadBody(DS_IOF_Archive& ar, std::uint32_t version) {
  // The link is assigned without telling listeners: reading never reloads the image.
  if (version >= 2) ReadImageFileLink(ar, image);
  if (version >= 3) {
    const DS_IOF_Archive::BlockNesting nesting(ar);
    ar.ReadClassName();
    const std::uint32_t cameraVersion = ar.ReadVersion();
    camera.ReadBody(ar, cameraVersion);
  }
}

// ---- State stack ----------------------------------------------------------------------------

void DS_2D_Light::PushState(int width, int height, int fitMode) {
  savedFitModes.push_back(CurrentFitMode());
  savedDests.push_back(destQuad);
  savedKeepFlags.push_back(keepDestSize);
  keepDestSize = 1;
  destQuad = RectQuad(static_cast<float>(width), static_cast<float>(height));
  camera.SetViewport(destQuad, background.imageInfo, fitMode, true);
}

void DS_2D_Light::PopState() {
  // The show calls this when it leaves a slide, normally with nothing pushed: keep the state.
  if (savedFitModes.empty() || savedDests.empty() || savedKeepFlags.empty()) return;
  destQuad = savedDests.back();
  const int fitMode = savedFitModes.back();
  keepDestSize = savedKeepFlags.back();
  savedDests.pop_back();
  savedFitModes.pop_back();
  savedKeepFlags.pop_back();
  camera.SetViewport(destQuad, background.imageInfo, fitMode, keepDestSize != 0);
}

// ---- Device objects -------------------------------------------------------------------------

void DS_2D_Light::LoadBackground() {
  TextureInfo info;
  if (DS_DocResManager* store = CurrentDocStore()) info = store->GetLinkTexture(image).First();
  SafeRelease(background.imageInfo.texture);
  SafeRelease(background.texture);
  background.imageInfo = info;
  background.texture = info.texture;
  if (background.texture) background.texture->AddRef();
  background.SetSize(static_cast<float>(info.width), static_cast<float>(info.height));
}

void DS_2D_Light::CreateDeviceObjects() {
  background.Create();
  LoadBackground();
  if (RenderContext* context = RenderContext::Current()) context->CreateBars(0xFF000000);
}

void DS_2D_Light::SetDeviceStates() {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (device) {
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  if (DS_DocResManager* store = CurrentDocStore()) store->OnResetDevice();
  CreatePrePassTargets();
}

void DS_2D_Light::CreatePrePassTargets() {
  const PlayerDeviceState& values = PlayerDeviceValues();
  const auto w = static_cast<UINT>(values.backBufferWidth > 0 ? values.backBufferWidth : 0);
  const auto h = static_cast<UINT>(values.backBufferHeight > 0 ? values.backBufferHeight : 0);
  for (int k = values.targetScale > 1 ? values.targetScale : 1; k >= 1; --k) {
    if (preTargets.Create(static_cast<UINT>(k) * w, static_cast<UINT>(k) * h)) break;
  }
}

void DS_2D_Light::ReleaseDeviceObjects() {
  ClosePrePass();
  preTargets.Release();
  SafeRelease(sourceTexture);
  savedKeepFlags.clear();
  savedFitModes.clear();
  savedDests.clear();
}

// ---- Drawing --------------------------------------------------------------------------------

void DS_2D_Light::SetContextTransforms() {
  IDirect3DDevice9* device = GetPlayerDevice();
  const RenderContext* context = RenderContext::Current();
  if (!device || !context) return;
  device->SetTransform(D3DTS_VIEW, &context->view);
  device->SetTransform(D3DTS_PROJECTION, &context->projection);
}

void DS_2D_Light::RenderFinal(const RenderPass*) {
  if (RenderContext* context = RenderContext::Current()) context->DrawBorderBars();
}

void DS_2D_Light::RenderBackground(const RenderPass*) {
  IDirect3DDevice9* device = GetPlayerDevice();
  RenderContext* context = RenderContext::Current();
  if (!device || !context) return;
  SetContextTransforms();
  D3DXMatrixTranslation(&context->parallaxMatrix, 0.0f, 0.0f, 0.0f);
  context->SetWorldTransform(background.world);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  background.Draw(background.texture);
}

void DS_2D_Light::Update(float slideTime) { camera.Update(slideTime); }

void DS_2D_Light::SetViewportRect(const QuadVerts& dest) {
  if (!keepDestSize) destQuad = dest;
  camera.SetViewport(destQuad, background.imageInfo, CurrentFitMode(), keepDestSize != 0);
  const int w = static_cast<int>(destQuad.Right() - destQuad.Left());
  const int h = static_cast<int>(destQuad.Bottom() - destQuad.Top());
  QuadVerts fitted = QuadVerts::FitImage(background.imageInfo, w, h);
  fitted.ScaleToBackBuffer(w, h);
  DocCanvas& canvas = GetDocCanvas();
  const PlayerDeviceState& values = PlayerDeviceValues();
  // A zero destination has no scale; the canvas then keeps zero factors rather than infinities.
  canvas.scaleX = w != 0 ? static_cast<float>(values.backBufferWidth) / static_cast<float>(w) : 0.0f;
  canvas.scaleY = h != 0 ? static_cast<float>(values.backBufferHeight) / static_cast<float>(h) : 0.0f;
  canvas.quad = fitted;
  canvas.width = background.imageInfo.width;
  canvas.height = background.imageInfo.height;
}

void DS_2D_Light::SetMode(int fitMode) {
  savedFitMode = fitMode;
  camera.SetViewport(destQuad, background.imageInfo, fitMode, false);
  SetViewportRect(destQuad);
}

void DS_2D_Light::DrawFadeQuad(ScreenQuad* quad) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (quad == nullptr || !device || !quad->vb.buffer) return;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetFVF(ScreenQuad::kFvf);
  device->SetStreamSource(0, quad->vb.buffer, 0, sizeof(ScreenQuad::Vertex));
  device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(quad->vb.primitiveType), 0, quad->vb.primitiveCount);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

void DS_2D_Light::DrawTexturedQuad(ScreenQuad* quad) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (quad == nullptr || !device || !quad->vb.buffer) return;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTexture(0, quad->texture);
  device->SetFVF(ScreenQuad::kTexFvf);
  device->SetStreamSource(0, quad->vb.buffer, 0, sizeof(ScreenQuad::TexVertex));
  device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(quad->vb.primitiveType), 0, quad->vb.primitiveCount);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

bool DS_2D_Light::StartSlide(bool enableCamera) {
  const bool was = camera.enabled.value == 1;
  camera.Reset(enableCamera);
  camera.SetViewport(destQuad, background.imageInfo, CurrentFitMode(), false);
  return was;
}

void DS_2D_Light::OnImageChanged() {
  LoadBackground();
  camera.SetPathViewSize(static_cast<float>(background.imageInfo.width),
                         static_cast<float>(background.imageInfo.height));
  SetViewportRect(destQuad);
}

void DS_2D_Light::GetBackgroundTexture(IDirect3DTexture9** out) {
  if (out == nullptr) return;
  *out = background.imageInfo.texture;
  if (*out) (*out)->AddRef();
}

bool DS_2D_Light::AppendCanvasRect(ScreenRectList& list) {
  const RenderContext* context = RenderContext::Current();
  if (!context) return false;
  list.push_back({0, 0, static_cast<std::int32_t>(context->imageWidth), static_cast<std::int32_t>(context->imageHeight)});
  return true;
}

void DS_2D_Light::ReadBaseBlock(DS_IOF_Archive& ar) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  const std::uint32_t version = ar.ReadBaseHeader();
  ReadBody(ar, version);
}

bool DS_2D_Light::WriteBaseBlock(DS_IOF_Archive& ar) const {
  ar.WriteWString(u"DS_2D_Light");
  ar.WriteInt32(3);
  return DS_2D_Light::Write(ar);
}
