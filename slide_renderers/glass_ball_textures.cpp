// The glass ball's device objects: the generated hemisphere bump map, disc mask and gradient, the store's
// textures, the ball and stand buffers, the screen quads and the fixed-function states of the lens.
#include <cmath>
#include <cstring>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "player/render/render.h"
#include "player/resources/resources.h"
#include "slide_renderers/glass_ball.h"

namespace {

const DS_GlassBallLight::BallVertex kBallVertices[4] = {
    {-256.0f, -256.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
    {-256.0f, 256.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {256.0f, -256.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f},
    {256.0f, 256.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
};
const DS_GlassBallLight::BallVertex kStandVertices[4] = {
    {-230.4f, -372.19293f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
    {-230.4f, -185.61412f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {232.9f, -372.19293f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f},
    {232.9f, -185.61412f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
};

constexpr float kQuarterPi = 0.78539816f;

float HemisphereHeight(int a, int b) {
  const int d = (a - 128) * (a - 128) + (b - 128) * (b - 128);
  return d <= 16384 ? std::sqrt(static_cast<float>(16384 - d)) : 0.0f;
}

std::int16_t Slope(float dh) { return static_cast<std::int16_t>(std::atan(dh) * 16297.4658f); }

ComRef<IDirect3DVertexBuffer9> MakeBuffer(const DS_GlassBallLight::BallVertex (&vertices)[4]) {
  ComRef<IDirect3DVertexBuffer9> buffer;
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || FAILED(device->CreateVertexBuffer(sizeof vertices, D3DUSAGE_WRITEONLY, DS_GlassBallLight::kBallFvf,
                                                   D3DPOOL_MANAGED, buffer.out(), nullptr)))
    return {};
  void* data = nullptr;
  if (SUCCEEDED(buffer->Lock(0, 0, &data, 0)) && data) {
    std::memcpy(data, vertices, sizeof vertices);
    buffer->Unlock();
  }
  return buffer;
}

ComRef<IDirect3DTexture9> FirstTexture(const DS_ImageFileLink& link) {
  DS_DocResManager* store = CurrentDocStore();
  if (!store) return {};
  TextureInfo info = store->GetLinkTexture(link).First();
  return ComRef<IDirect3DTexture9>(info.texture);
}

QuadVerts FullScreen() {
  QuadVerts q;
  q.SetFullScreen();
  return q;
}

}  // namespace

HRESULT DS_GlassBallLight::CreateBumpMap() {
  bumpMap.reset();
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || FAILED(device->CreateTexture(kBumpSize, kBumpSize, 1, 0, D3DFMT_V16U16, D3DPOOL_MANAGED,
                                              bumpMap.out(), nullptr)) || !bumpMap)
    return E_FAIL;
  D3DLOCKED_RECT locked{};
  if (FAILED(bumpMap->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) return E_FAIL;
  for (int y = 0; y < static_cast<int>(kBumpSize); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                 static_cast<std::ptrdiff_t>(y) * locked.Pitch);
    const int y1 = y == 255 ? y : y + 1;
    for (int x = 0; x < static_cast<int>(kBumpSize); ++x) {
      const int x1 = x == 255 ? x : x + 1;
      const float h = HemisphereHeight(x, y);
      const auto u = static_cast<std::uint16_t>(Slope(h - HemisphereHeight(x1, y)));
      const auto v = static_cast<std::uint16_t>(Slope(h - HemisphereHeight(x, y1)));
      row[x] = static_cast<std::uint32_t>(u) | (static_cast<std::uint32_t>(v) << 16);
    }
  }
  bumpMap->UnlockRect(0);
  return S_OK;
}

void DS_GlassBallLight::CreateGradient() {
  gradient.reset();
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || FAILED(D3DXCreateTexture(device, kGradientSize, kGradientSize, 0, 0, D3DFMT_A8R8G8B8,
                                          D3DPOOL_MANAGED, gradient.out())) || !gradient)
    return;
  D3DLOCKED_RECT locked{};
  if (FAILED(gradient->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) return;
  const COLORREF top = topColor.value, bottom = bottomColor.value;
  auto channel = [](COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFFu); };
  for (int y = 0; y < static_cast<int>(kGradientSize); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                 static_cast<std::ptrdiff_t>(y) * locked.Pitch);
    std::uint32_t texel = 0;
    for (int shift : {0, 8, 16}) {
      const int t = channel(top, shift), b = channel(bottom, shift);
      const auto value = static_cast<std::uint32_t>(t + (b - t) * y / 255);
      // COLORREF red (shift 0) goes to the texel's bits 16-23, blue (16) to bits 0-7.
      texel |= (value & 0xFFu) << (16 - shift);
    }
    for (UINT x = 0; x < kGradientSize; ++x) row[x] = texel;
  }
  gradient->UnlockRect(0);
  // Every level of the chain is filled: the sampler filters between them when the backdrop is drawn small.
  D3DXFilterTexture(gradient.get(), nullptr, 0, D3DX_DEFAULT);
}

void DS_GlassBallLight::CreateDiscMask() {
  discMask.reset();
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || FAILED(device->CreateTexture(kMaskSize, kMaskSize, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED,
                                              discMask.out(), nullptr)) || !discMask)
    return;
  D3DLOCKED_RECT locked{};
  if (FAILED(discMask->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) return;
  for (int y = 0; y < static_cast<int>(kMaskSize); ++y) {
    auto* row = static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch;
    for (int x = 0; x < static_cast<int>(kMaskSize); ++x) {
      const int dx = x - 512, dy = y - 512;
      row[x] = dx * dx + dy * dy <= 258064 ? 0 : 255;
    }
  }
  discMask->UnlockRect(0);
}

void DS_GlassBallLight::TakeStoreTextures() {
  overlay1 = FirstTexture(overlay1Image);
  overlay2 = FirstTexture(overlay2Image);
  stand = FirstTexture(standImage);
}

void DS_GlassBallLight::CreateDeviceObjects() {
  DS_2D_Light::CreateDeviceObjects();
  TakeStoreTextures();
  CreateBumpMap();
  CreateGradient();
  CreateDiscMask();
  const QuadVerts full = FullScreen();
  backdropQuad.SetTexture(gradient.get(), full);
  for (ScreenQuad& quad : scrollQuads) quad.SetTexture(nullptr, full);
  ballBuffer = MakeBuffer(kBallVertices);
  if (!ballBuffer) return;
  for (ScreenQuad& bar : bars) bar.Create(full, 0xFF000000);
  standBuffer = MakeBuffer(kStandVertices);
  if (!standBuffer) return;
  if (IDirect3DDevice9* device = GetPlayerDevice()) {
    D3DXMATRIX world, view, projection;
    D3DXMatrixScaling(&world, 0.5f, 0.5f, 0.5f);
    const D3DXVECTOR3 eye(0.0f, 0.0f, -2001.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, kQuarterPi, 1.0f, 1.0f, 3000.0f);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
  }
  // The backdrop starts as the gradient; with a backdrop image it takes the image once it is loaded.
  viewMode = useBackdropImage.value == 1 ? 1 : 2;
  SetViewportRect(destQuad);
  SetViewportRect(destQuad);
  SafeRelease(backdrop.texture);
  if (DS_DocResManager* store = CurrentDocStore()) backdrop = store->GetLinkTexture(backdropImage).First();
  if (useBackdropImage.value == 1) {
    backdropQuad.SetTexture(backdrop.texture, full);
    SetViewportRect(destQuad);
  }
}

void DS_GlassBallLight::SetDeviceStates() {
  DS_2D_Light::SetDeviceStates();
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device) return;
  device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  auto asDword = [](float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
  };
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, asDword(0.2f));
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, asDword(0.0f));
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, asDword(0.0f));
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, asDword(0.25f));
  device->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, asDword(1.0f));
  device->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, asDword(0.0f));
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

void DS_GlassBallLight::ReleaseDeviceObjects() {
  DS_2D_Light::ReleaseDeviceObjects();
  for (ScreenQuad& quad : scrollQuads) SafeRelease(quad.texture);
}
