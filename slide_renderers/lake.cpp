#include "slide_renderers/lake.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/d3d9.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

namespace {

constexpr std::uint32_t kVersion = 2;

DWORD AsDword(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

D3DCOLOR ToD3DColor(COLORREF c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

void SetColorRect(ColorQuad& quad, const QuadRectF& rect) {
  auto* v = static_cast<ColorQuad::Vertex*>(quad.vb.Lock());
  if (!v) return;
  ColorQuad::SetRect(v, rect);
  quad.vb.Unlock();
}

}  // namespace

FakeLake2D::FakeLake2D() {
  bumpSpeed.factor = 0.02f;
  bumpSpeed.Set(50, nullptr);
  CoCreateGuid(&normalMapGuid);
}

bool FakeLake2D::Write(DS_IOF_Archive& ar) const {
  ar.WriteWString(u"FakeLake2D");
  ar.WriteInt32(kVersion);
  ar.WriteUInt32(bumpTiling.value);
  ar.WriteUInt32(bumpSpeed.value);
  ar.WriteUInt32(horizon.value);
  ar.WriteUInt32(smoothness.value);
  ar.WriteUInt32(tintStrength.value);
  ar.WriteUInt32(edgeFade.value);
  ar.WriteUInt32(bumpAmplitude.value);
  ar.WriteUInt32(edgeHeight.value);
  ar.WriteInt32(reflectionLevel.value);
  ar.WriteDWord(lakeColor.value);
  ar.WriteGuid(normalMapGuid);
  ar.WriteWString(normalMapName);
  ar.WriteByte(normalMapFlag);
  return WriteBaseBlock(ar);
}

void FakeLake2D::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version > 1) {
    ReadSet(ar, bumpTiling);
    ReadSet(ar, bumpSpeed);
    ReadSet(ar, horizon);
    ReadSet(ar, smoothness);
    ReadSet(ar, tintStrength);
    ReadSet(ar, edgeFade);
    ar.ReadUInt32(bumpAmplitude.value);
    ar.ReadUInt32(edgeHeight.value);
    ar.ReadInt32(reflectionLevel.value);
    ar.ReadDWord(lakeColor.value);
  }
  ar.ReadGuid(normalMapGuid);
  ar.ReadWString(normalMapName);
  ar.ReadByte(normalMapFlag);
  ReadBaseBlock(ar);
}

// ---- Draw services --------------------------------------------------------------------------

void FakeLake2D::DrawSpriteArray(DS_SpriteArrayObj* sprites) {
  DS_2D_Light::DrawSpriteArray(sprites);
  if (IDirect3DDevice9* device = GetPlayerDevice()) device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

void FakeLake2D::DrawPreparedMesh(PreparedMesh* mesh, const RenderPass* pass) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (device) {
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  }
  DS_2D_Light::DrawPreparedMesh(mesh, pass);
  if (device) {
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  }
}

// ---- Layout ---------------------------------------------------------------------------------

float FakeLake2D::BandFraction() const {
  const UINT h = GetImageHeight();
  // A horizon of 100 or more would leave no band (and divide by it): at least one image row.
  const float minimum = h != 0 ? 1.0f / static_cast<float>(h) : 0.0f;
  float fraction = horizon.scaled;
  if (!std::isfinite(fraction)) fraction = 0.5f;
  return std::clamp(fraction, std::min(minimum, 0.5f), 0.5f);
}

UINT FakeLake2D::ReflectionSize() const {
  return 128u << std::clamp(reflectionLevel.value, 0, kMaxReflectionLevel);
}

void FakeLake2D::UpdateLakeGeometry() {
  const auto w = static_cast<float>(GetImageWidth()), h = static_cast<float>(GetImageHeight());
  const float band = BandFraction();
  const float a = bumpTiling.scaled;
  waterLine = h * (1.0f - band);
  const float y0 = waterLine;
  const float mirrorTop = 1.0f - 2.0f * band, mirrorBottom = 1.0f - band;
  const LakeVertex vertices[6] = {
      {0, y0, 0, 0.01f, 0.01f, 0, mirrorBottom}, {0, h, 0, 0.01f, a, 0, mirrorTop},
      {w, h, 0, a, a, 1, mirrorTop},             {0, y0, 0, 0.01f, 0.01f, 0, mirrorBottom},
      {w, h, 0, a, a, 1, mirrorTop},             {w, y0, 0, a, 0.01f, 1, mirrorBottom},
  };
  if (auto* v = static_cast<LakeVertex*>(lakeQuad.vb.Lock())) {
    std::memcpy(v, vertices, sizeof vertices);
    lakeQuad.vb.Unlock();
  }
  SetColorRect(tintQuad, {0.0f, y0, w, h - y0});
  // The strip covers the band's share of the edge height; (h - y0) / h is the band again, so a trace of
  // rounding must not cost the strip its last row.
  const double rows = band > 0.0f && h > 0.0f
                          ? (static_cast<double>(h - y0) / h) * static_cast<double>(edgeHeight.value) / band + 1e-3
                          : 0.0;
  const float n = static_cast<float>(static_cast<std::int64_t>(std::min(rows, 1e9)));
  edgeTop = y0 - n;
  SetColorRect(edgeQuad, {0.0f, y0, static_cast<float>(static_cast<int>(w)), -n});
}

void FakeLake2D::CopyReflection() {
  const UINT size = ReflectionSize();
  CopyTexture(background.imageInfo.texture, reflection.out(), size, size, D3DFMT_UNKNOWN);
}

// ---- Device objects -------------------------------------------------------------------------

void FakeLake2D::CreateDeviceObjects() {
  DS_2D_Light::CreateDeviceObjects();
  if (lakeQuad.vb.Create(6 * sizeof(LakeVertex), kLakeFvf)) {
    lakeQuad.vb.primitiveType = D3DPT_TRIANGLELIST;
    lakeQuad.vb.primitiveCount = 2;
  }
  const D3DCOLOR color = ToD3DColor(lakeColor.value);
  const float d = tintStrength.scaled, e = edgeFade.scaled;
  tintQuad.Create({0.0f, 0.0f, 0.0f, 0.0f}, color);
  tintQuad.SetAlphas(d, d, (1.0f - e) * d, (1.0f - e) * d);
  edgeQuad.Create({0.0f, 0.0f, 0.0f, 0.0f}, color);
  edgeQuad.SetAlphas(0.0f, 0.0f, (1.0f - e) * d, (1.0f - e) * d);
  // The normal map comes from the document's stored image under the GUID (below); building one from the
  // player's own relief image would be replaced by it at once, so it is not built.
  LoadBackground();
  camera.SetPathViewSize(static_cast<float>(GetImageWidth()), static_cast<float>(GetImageHeight()));
  SetViewportRect(destQuad);
  CopyReflection();
  DS_2D_Light::SetViewportRect(destQuad);
  UpdateLakeGeometry();
  normalMap.reset();
  if (DS_DocResManager* store = CurrentDocStore())
    normalMap = ComRef<IDirect3DTexture9>::Share(
        store->GetGuidTexture(GuidKey(normalMapGuid, normalMapName, normalMapFlag)));
  rebuild = 0;
}

void FakeLake2D::SetBumpStates() {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device) return;
  device->SetTexture(0, normalMap.get());
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, AsDword(bumpMatrix[0][0]));
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, AsDword(bumpMatrix[0][1]));
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, AsDword(bumpMatrix[1][0]));
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, AsDword(bumpMatrix[1][1]));
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTexture(1, reflection.get());
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
}

void FakeLake2D::SetDeviceStates() {
  if (IDirect3DDevice9* device = GetPlayerDevice()) {
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    for (DWORD sampler : {0u, 1u}) {
      device->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
      device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    }
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetBumpStates();
    device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  }
  if (DS_DocResManager* store = CurrentDocStore()) store->OnResetDevice();
  CreatePrePassTargets();
}

// ---- Per frame ------------------------------------------------------------------------------

void FakeLake2D::UpdateBumpMatrix() {
  const float a = bumpSpeed.time * 0.5f * 9.0f;
  bumpMatrix[0][0] = std::cos(a) * 0.04f;
  bumpMatrix[0][1] = -std::sin(a) * 0.04f;
  bumpMatrix[1][0] = std::sin(a) * 0.04f;
  bumpMatrix[1][1] = std::cos(a) * 0.04f;
}

void FakeLake2D::Update(float t) {
  camera.Update(t);
  bumpSpeed.Advance(t);
  UpdateBumpMatrix();
}

void FakeLake2D::RenderBackground(const RenderPass* pass) {
  IDirect3DDevice9* device = GetPlayerDevice();
  RenderContext* context = RenderContext::Current();
  if (!device || !context) return;
  device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  DS_2D_Light::RenderBackground(pass);
  SetContextTransforms();
  context->SetWorldTransform(lakeQuad.world);
  if (lakeQuad.vb.buffer) {
    device->SetStreamSource(0, lakeQuad.vb.buffer, 0, sizeof(LakeVertex));
    SetBumpStates();
    device->SetVertexShader(nullptr);
    device->SetFVF(kLakeFvf);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
  }
  device->SetTexture(1, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  tintQuad.DrawBlended();
  edgeQuad.DrawBlended();
}

void FakeLake2D::OnImageChanged() {
  LoadBackground();
  camera.SetPathViewSize(static_cast<float>(GetImageWidth()), static_cast<float>(GetImageHeight()));
  SetViewportRect(destQuad);
  CopyReflection();
  DS_2D_Light::SetViewportRect(destQuad);
  UpdateLakeGeometry();
}
