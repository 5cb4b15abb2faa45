#include "slide_renderers/flame.h"

#include <algorithm>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

namespace {

constexpr DWORD kQuadFvf = BackgroundQuad::kFvf;

// Re-creates the quad's buffer with the four strip vertices.
void SetQuadVertices(BackgroundQuad& quad, const BackgroundQuad::Vertex (&vertices)[4]) {
  if (!quad.vb.Create(sizeof(vertices), kQuadFvf)) return;
  auto* out = static_cast<BackgroundQuad::Vertex*>(quad.vb.Lock());
  if (!out) return;
  std::copy(std::begin(vertices), std::end(vertices), out);
  quad.vb.Unlock();
}

// New positions for the quad's vertices, keeping their texture coordinates.
void SetQuadPositions(BackgroundQuad& quad, const float (&xy)[4][2]) {
  auto* out = static_cast<BackgroundQuad::Vertex*>(quad.vb.Lock());
  if (!out) return;
  for (int i = 0; i < 4; ++i) {
    out[i].x = xy[i][0];
    out[i].y = xy[i][1];
    out[i].z = 0.0f;
  }
  quad.vb.Unlock();
}

void ReadSetUInt(DS_IOF_Archive& ar, MediaParamT<unsigned int>& param) {
  ar.ReadUInt32(param.value);
  param.undo.OnParamChanged(nullptr);
}

void ReadSetInt(DS_IOF_Archive& ar, MediaParamT<int>& param) {
  ar.ReadInt32(param.value);
  param.undo.OnParamChanged(nullptr);
}

}  // namespace

// ---- BumpDistortLayer -----------------------------------------------------------------------

BumpDistortLayer::BumpDistortLayer() {
  speed.factor = 0.001f;
  speed.offset = 0.0f;
  speed.Set(50);
  speed.Recompute();
  strength.Set(25);
  bumpScale.Set(88);
}

BumpDistortLayer::~BumpDistortLayer() {
  SafeRelease(effect);
  SafeRelease(bumpTexture);
}

bool BumpDistortLayer::AcquireResources() {
  SetQuadVertices(quad, {{0, 600, 0, 0, 1}, {0, 0, 0, 0, 0}, {800, 600, 0, 1, 1}, {800, 0, 0, 1, 0}});
  SafeRelease(effect);
  DS_DocResManager* store = CurrentDocStore();
  if (!store) return false;
  IDirect3DTexture9* bump = store->GetImageTexture(bumpImage, D3DX_DEFAULT).CurrentTexture();
  if (bump) bump->AddRef();
  SafeRelease(bumpTexture);
  bumpTexture = bump;
  effect = store->GetEffect(distortEffect);  // the store's reference is ours
  return effect != nullptr;
}

void BumpDistortLayer::Layout(float w, float h) {
  SetQuadPositions(quad, {{0, h}, {0, 0}, {w, h}, {w, 0}});
  aspect = w != 0.0f ? h / w : 1.0f;
}

void BumpDistortLayer::Update(float t) {
  if (!effect) return;
  speed.Advance(t);
  const float phase = speed.time;
  SetFloats(effect, "stenght", {strength.scaled * 0.05f});
  SetFloats(effect, "Offset", {phase, -phase});
  SetFloats(effect, "bump_scale", {bumpScale.scaled, aspect * bumpScale.scaled});
}

// ---- DS_FlameLight --------------------------------------------------------------------------

DS_FlameLight::DS_FlameLight() {
  fire.patternLink = DS_ImageFileLink(7, u"assetpack.dll");
  fire.noiseLink = DS_ImageFileLink(8, u"assetpack.dll");
}

void DS_FlameLight::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSetInt(ar, fireOn);
  ReadSetInt(ar, distortOn);
  ReadSetUInt(ar, fireOffset);
  if (version < 2) ReadSet(ar, fire.speed);
  ReadImageFileLink(ar, distortLayer.bumpImage);
  ReadFileLink(ar, distortLayer.distortEffect);
  ReadSet(ar, distortLayer.speed);
  ReadSet(ar, distortLayer.strength);
  ReadSet(ar, distortLayer.bumpScale);
  if (version >= 2) {
    const DS_IOF_Archive::BlockNesting nesting(ar);
    DS_FireFX read;
    read.Read(ar, ar.ReadBaseHeader());
    fire = read;
  } else {
    DS_ImageFileLink dropped;
    ReadImageFileLink(ar, dropped);
    ReadImageFileLink(ar, dropped);
  }
  ReadBaseBlock(ar);
}

float DS_FlameLight::BandBottom(float h) const {
  return (static_cast<float>(fireOffset.value) * 0.005f + 1.0f) * h;
}

float DS_FlameLight::BandTop(float h) const { return BandBottom(h) - 0.65f * h; }

void DS_FlameLight::CreateDeviceObjects() {
  DS_2D_Light::CreateDeviceObjects();
  SetQuadVertices(fireQuad, {{0, 0, 0, 0, 0}, {800, 0, 0, 1, 0}, {0, 600, 0, 0, 0.95f}, {800, 600, 0, 1, 0.95f}});
  if (!distortLayer.AcquireResources()) {
    distortOn.value = 0;
    distortOn.undo.OnParamChanged(nullptr);
  }
  OnImageChanged();
  fire.AcquireEffect(nullptr);
}

void DS_FlameLight::OnImageChanged() {
  DS_2D_Light::OnImageChanged();
  DS_2D_Light::SetViewportRect(destQuad);
  const float w = static_cast<float>(GetImageWidth());
  const float h = static_cast<float>(GetImageHeight());
  distortLayer.Layout(w, h);
  const float top = BandTop(h), bottom = BandBottom(h);
  SetQuadPositions(fireQuad, {{0, top}, {w, top}, {0, bottom}, {w, bottom}});
}

void DS_FlameLight::SetDeviceStates() {
  if (IDirect3DDevice9* device = GetPlayerDevice()) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    for (DWORD s = 0; s < 4; ++s) {
      device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      device->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
  }
  if (DS_DocResManager* store = CurrentDocStore()) store->OnResetDevice();
  DS_2D_Light::SetViewportRect(destQuad);
  CreatePrePassTargets();
}

void DS_FlameLight::Update(float slideTime) {
  fire.Update(slideTime);
  camera.Update(slideTime);
  distortLayer.Update(slideTime);
}

void DS_FlameLight::RenderBackground(const RenderPass* pass) {
  DS_2D_Light::RenderBackground(pass);
  if (fireOn.value == 0 || !fire.effect) return;
  IDirect3DDevice9* device = GetPlayerDevice();
  DWORD clipPlanes = 0;
  if (device) {
    device->GetRenderState(D3DRS_CLIPPLANEENABLE, &clipPlanes);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  }
  fire.SetNoiseParameters(fireQuad.world);
  fire.SetColourParameters();
  fire.effect->SetTechnique("AsEffect");
  DrawTexMesh(MeshDraw::Of(fireQuad), &fire.effect);
  if (device) device->SetRenderState(D3DRS_CLIPPLANEENABLE, clipPlanes);
}

void DS_FlameLight::RenderFinal(const RenderPass*) {
  // Only a pre-pass that NeedsPrePass asked for is ended here (a stored value other than 1 asked for none).
  if (distortOn.value == 1 && InPrePass()) {
    IDirect3DTexture9** captured = EndPrePass(false);
    ID3DXEffect* effect = distortLayer.effect;
    if (effect) {
      effect->SetTexture("Background", captured ? *captured : nullptr);
      effect->SetTexture("Bumpmap", distortLayer.bumpTexture);
      effect->SetTechnique("BumpmapDistortLow2");
      DrawTexMesh(MeshDraw::Of(distortLayer.quad), &effect);
    }
  }
  IDirect3DDevice9* device = GetPlayerDevice();
  if (device) device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  if (RenderContext* context = RenderContext::Current()) context->DrawBorderBars();
  if (device) device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
}
