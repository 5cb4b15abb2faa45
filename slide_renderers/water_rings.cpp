#include "slide_renderers/water_rings.h"

#include <cmath>

#include "platform/d3d9/d3d9.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

namespace {

constexpr std::uint32_t kVersion = 2;
const D3DXVECTOR3 kEye(0.0f, 120.0f, 0.0f);

// Lighting off around a draw service of the base: the scene objects are not lit.
class UnlitScope {
 public:
  UnlitScope() {
    if (IDirect3DDevice9* device = GetPlayerDevice()) device->SetRenderState(D3DRS_LIGHTING, FALSE);
  }
  ~UnlitScope() {
    if (IDirect3DDevice9* device = GetPlayerDevice()) device->SetRenderState(D3DRS_LIGHTING, TRUE);
  }
};

void SetStageToTexture(IDirect3DDevice9* device, DWORD colorOp) {
  device->SetTextureStageState(0, D3DTSS_COLOROP, colorOp);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
}

}  // namespace

DS_WaterRingLight::DS_WaterRingLight() {
  D3DXMatrixIdentity(&worldMatrix);
  D3DXMatrixIdentity(&viewMatrix);
  D3DXMatrixIdentity(&cameraMatrix);
  D3DXMatrixIdentity(&projectionMatrix);
}

bool DS_WaterRingLight::Write(DS_IOF_Archive& ar) const {
  ar.WriteWString(u"DS_WaterRingLight");
  ar.WriteInt32(kVersion);
  for (const MediaParamT<unsigned int>* p : {&waveGain, &rowDensity, &columnDensity, &dropStrength, &damping, &depth})
    ar.WriteUInt32(p->value);
  ar.WriteUInt32(dropRate.value);
  ar.WriteUInt32(specularLevel.value);
  ar.WriteUInt32(shininess.value);
  ar.WriteInt32(sceneMode.value);
  return WriteBaseBlock(ar);
}

void DS_WaterRingLight::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version > 1) {
    for (MediaParamT<unsigned int>* p : {&waveGain, &rowDensity, &columnDensity, &dropStrength, &damping, &depth})
      ar.ReadUInt32(p->value);
    ReadSet(ar, dropRate);
    ReadSet(ar, specularLevel);
    ReadSet(ar, shininess);
  }
  ar.ReadInt32(sceneMode.value);
  ReadBaseBlock(ar);
}

// ---- Draw services: the scene objects are drawn unlit ---------------------------------------

void DS_WaterRingLight::DrawQuadRange(const MeshDraw& mesh, ID3DXEffect** effect, int firstQuad, int quadCount) {
  const UnlitScope unlit;
  DS_2D_Light::DrawQuadRange(mesh, effect, firstQuad, quadCount);
}

void DS_WaterRingLight::DrawMeshInstances(const InstancedMesh& mesh) {
  const UnlitScope unlit;
  DS_2D_Light::DrawMeshInstances(mesh);
}

void DS_WaterRingLight::DrawSpriteArray(DS_SpriteArrayObj* sprites) {
  const UnlitScope unlit;
  DS_2D_Light::DrawSpriteArray(sprites);
}

void DS_WaterRingLight::DrawMeshTwoSided(const InstancedMesh& mesh) {
  const UnlitScope unlit;
  DS_2D_Light::DrawMeshTwoSided(mesh);
}

// ---- Device objects -------------------------------------------------------------------------

float DS_WaterRingLight::ImageAspect() const {
  const UINT w = GetImageWidth(), h = GetImageHeight();
  return w != 0 && h != 0 ? static_cast<float>(h) / static_cast<float>(w) : 1.0f;
}

void DS_WaterRingLight::ApplySurfaceSettings() {
  surface->gain = 1.0f + 0.02f * static_cast<float>(waveGain.value);
  surface->dropStrength = 0.1f + 0.01f * static_cast<float>(dropStrength.value) * 0.7f;
  const float v = static_cast<float>(damping.value);
  surface->damping = damping.value < 50 ? 0.9f + v * 0.09f * 0.02f : 0.99f + (v - 50.0f) * 0.009f * 0.02f;
  surface->depth = 0.01f * static_cast<float>(depth.value);
}

void DS_WaterRingLight::ResizeRipple() { surface->Resize(ImageAspect(), columnDensity.value, rowDensity.value); }

void DS_WaterRingLight::SetMaterial() {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device) return;
  const float s = specularLevel.scaled;
  D3DMATERIAL9 material{};
  material.Diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
  material.Specular = {s, s, s, 0.0f};
  material.Power = shininess.scaled;
  device->SetMaterial(&material);
}

void DS_WaterRingLight::CreateDeviceObjects() {
  DS_2D_Light::CreateDeviceObjects();
  if (!surface->table) surface->table = SharedRefractionTable();
  // The camera looks straight down at the water plane y = 0 from height 120.
  D3DXMATRIX rotation, translation;
  D3DXMatrixRotationX(&rotation, -1.5707964f);
  D3DXMatrixTranslation(&translation, kEye.x, kEye.y, kEye.z);
  cameraMatrix = rotation * translation;
  D3DXMatrixInverse(&viewMatrix, nullptr, &cameraMatrix);
  ApplySurfaceSettings();
  ResizeRipple();
  SetMaterial();
}

void DS_WaterRingLight::SetDeviceStates() {
  if (IDirect3DDevice9* device = GetPlayerDevice()) {
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = lightColor;
    light.Specular = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {lightDirection.x, lightDirection.y, lightDirection.z};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    SetMaterial();
    device->SetFVF(D3DFVF_XYZ);
    device->SetTransform(D3DTS_VIEW, &viewMatrix);
    device->SetTransform(D3DTS_WORLD, &worldMatrix);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    for (DWORD stage : {0u, 1u}) {
      if (stage == 1) device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
      device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      device->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
      device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
      device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
    }
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
  }
  // Every slide start restarts the water flat with one drop.
  ResizeRipple();
  SetViewportRect(destQuad);
  if (DS_DocResManager* store = CurrentDocStore()) store->OnResetDevice();
  CreatePrePassTargets();
}

void DS_WaterRingLight::ReleaseDeviceObjects() {
  DS_2D_Light::ReleaseDeviceObjects();
  surface->ReleaseBuffers();
}

// ---- Per frame ------------------------------------------------------------------------------

void DS_WaterRingLight::Update(float t) {
  camera.Update(t);
  if (lastDropTime > t) lastDropTime = t;
  // A rate of 0 never drops.
  if (dropRate.scaled > 0.0f && t - lastDropTime > 1.0f / dropRate.scaled) {
    surface->Drop();
    lastDropTime = t;
  }
  surface->Step(D3DXVECTOR3(cameraMatrix._41, cameraMatrix._42, cameraMatrix._43));
}

void DS_WaterRingLight::SetViewportRect(const QuadVerts& dest) {
  if (dest.v[3].x - dest.v[0].x == 0.0f || dest.v[2].y - dest.v[1].y == 0.0f) return;
  DS_2D_Light::SetViewportRect(dest);
  IDirect3DDevice9* device = GetPlayerDevice();
  const UINT wi = GetImageWidth(), hi = GetImageHeight();
  if (!device || wi == 0 || hi == 0) return;
  // The render target in plane units: one picture pixel at scale 1 spans sizeX / width across and sizeZ /
  // height down, the target's top left corner at the plane's (-sizeX / 2, sizeZ / 2).
  const D3DSURFACE_DESC target = GetRenderTargetDesc();
  const float hx = surface->sizeX * 0.5f, hz = surface->sizeZ * 0.5f;
  const float fx = static_cast<float>(target.Width) / static_cast<float>(wi);
  const float fy = static_cast<float>(target.Height) / static_cast<float>(hi) * hz;
  D3DXMatrixOrthoOffCenterRH(&projectionMatrix, -hx, 2.0f * fx * hx - hx, hz - 2.0f * fy, hz, -1.0f, 2000.0f);
  device->SetTransform(D3DTS_PROJECTION, &projectionMatrix);
}

void DS_WaterRingLight::SetMode(int fitMode) {
  savedFitMode = fitMode;
  camera.SetViewport(destQuad, background.imageInfo, fitMode, false);
  DS_2D_Light::SetViewportRect(destQuad);
  SetViewportRect(destQuad);
}

D3DXMATRIX DS_WaterRingLight::WaterTransform() const {
  // The scene matrix: picture pixels to target pixels as the background is drawn (fit, letterbox, camera).
  D3DXMATRIX m = worldMatrix;
  if (const RenderContext* context = RenderContext::Current()) m = context->WorldOf(worldMatrix) * context->view;
  const UINT wi = GetImageWidth(), hi = GetImageHeight();
  const float sx = surface->sizeX, sz = surface->sizeZ;
  // Its offset in plane units, placed before its scale; its own translation, in target pixels, is left out,
  // since the offset already carries it.
  const float fx = wi != 0 && m._11 != 0.0f ? (m._41 / m._11) / static_cast<float>(wi) : 0.0f;
  const float fz = hi != 0 && m._22 != 0.0f ? (m._42 / m._22) / static_cast<float>(hi) : 0.0f;
  m._41 = m._42 = m._43 = 0.0f;
  // The plane from its corner, seen from the camera above, scaled as the picture is, then laid on the target
  // whose top left corner the projection puts at (-sizeX / 2, sizeZ / 2).
  D3DXMATRIX t1, t2;
  D3DXMatrixTranslation(&t1, sx * 0.5f + sx * fx, 0.0f, sz * 0.5f + sz * fz);
  D3DXMatrixTranslation(&t2, -sx * 0.5f, sz * 0.5f, 0.0f);
  return t1 * viewMatrix * m * t2;
}

void DS_WaterRingLight::DrawWater(IDirect3DTexture9* texture) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || GetImageWidth() == 0 || GetImageHeight() == 0) return;
  DWORD clipPlanes = 0;
  device->GetRenderState(D3DRS_CLIPPLANEENABLE, &clipPlanes);
  device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  SetViewportRect(destQuad);
  SetStageToTexture(device, D3DTOP_SELECTARG1);
  const D3DXMATRIX world = WaterTransform();
  device->SetTransform(D3DTS_PROJECTION, &projectionMatrix);
  device->SetTransform(D3DTS_VIEW, &worldMatrix);
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetTexture(0, texture);
  device->SetFVF(RippleSurface::kFvf);
  if (surface->vertexBuffer && surface->indexBuffer && surface->indexCount > 2 &&
      SUCCEEDED(device->SetStreamSource(0, surface->vertexBuffer, 0, sizeof(RippleVertex))) &&
      SUCCEEDED(device->SetIndices(surface->indexBuffer))) {
    device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, surface->vertexCount, 0, surface->indexCount - 2);
  }
  device->SetRenderState(D3DRS_CLIPPLANEENABLE, clipPlanes);
}

void DS_WaterRingLight::RenderBackground(const RenderPass* pass) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device) return;
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  if (sceneMode.value != 1) {
    DrawWater(background.texture);
  } else {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    SetStageToTexture(device, D3DTOP_SELECTARG1);
    DS_2D_Light::RenderBackground(pass);
  }
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
}

void DS_WaterRingLight::RenderFinal(const RenderPass*) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device) return;
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  if (sceneMode.value == 1) {
    IDirect3DTexture9** picture = DS_2D_Light::EndPrePass(true);
    DrawWater(picture ? *picture : nullptr);
  }
  if (RenderContext* context = RenderContext::Current()) context->DrawBorderBars();
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
}

void DS_WaterRingLight::DrawFadeQuad(ScreenQuad* quad) {
  DS_2D_Light::DrawFadeQuad(quad);
  if (IDirect3DDevice9* device = GetPlayerDevice()) device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void DS_WaterRingLight::DrawTexturedQuad(ScreenQuad* quad) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device) return;
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DS_2D_Light::DrawTexturedQuad(quad);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void DS_WaterRingLight::BeginPrePass() {
  DS_2D_Light::BeginPrePass();
  if (sceneMode.value == 1) return;
  // Objects that read the picture draw it flat: the water is drawn in the fit of mode 0 meanwhile.
  savedFitMode = 0;
  camera.SetViewport(destQuad, background.imageInfo, 0, keepDestSize != 0);
  DS_2D_Light::SetViewportRect(destQuad);
  SetViewportRect(destQuad);
}

IDirect3DTexture9** DS_WaterRingLight::EndPrePass(bool clear) {
  if (sceneMode.value != 1) {
    savedFitMode = 1;
    camera.SetViewport(destQuad, background.imageInfo, 1, keepDestSize != 0);
    DS_2D_Light::SetViewportRect(destQuad);
    SetViewportRect(destQuad);
  }
  return DS_2D_Light::EndPrePass(clear);
}
