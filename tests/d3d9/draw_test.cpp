// Drawing through the fixed-function pipeline, checked pixel by pixel against what Direct3D 9 produces.
#include "tests/d3d9/device_fixture.h"

#include <cmath>
#include <cstring>

namespace d3d9_test {
namespace {

using DrawTest = DeviceTest;

DWORD F(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

// Pixel centres sit on integer coordinates: a quad covers the pixels whose centres lie inside it, the left and
// top edges included.
TEST_F(DrawTest, PretransformedQuadCoversDirect3DPixels) {
  struct Case {
    float x0, y0, x1, y1;
    int first, last;  // covered pixel range on both axes
  } cases[] = {
      {1.5f, 1.5f, 5.5f, 5.5f, 2, 5},
      {2.f, 2.f, 6.f, 6.f, 2, 5},
      {2.4f, 2.4f, 6.4f, 6.4f, 3, 6},
      {-0.5f, -0.5f, 3.5f, 3.5f, 0, 3},
  };
  Plain2D();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0), D3D_OK);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    Quad(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF);
    CapturedImage image = Capture();
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        const bool inside = x >= c.first && x <= c.last && y >= c.first && y <= c.last;
        ASSERT_EQ(image.Pixel(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
      }
  }
}

// A texture mapped texel to pixel (quad edges on half-integers) samples texel centres: even linear filtering gives
// each texel's own colour. Row 0 of the texture is its top row.
TEST_F(DrawTest, TexturedQuadSamplesTexelCentres) {
  std::vector<D3DCOLOR> texels(16);
  for (UINT i = 0; i < 16; ++i) texels[i] = D3DCOLOR_ARGB(255, i * 16, 255 - i * 16, (i % 3) * 100);
  IDirect3DTexture9* texture = Texture(4, 4, texels);
  Plain2D();
  device_->SetTexture(0, texture);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Quad(3.5f, 5.5f, 7.5f, 9.5f, 0xFFFFFFFF);
  CapturedImage image = Capture();
  for (UINT y = 0; y < 4; ++y)
    for (UINT x = 0; x < 4; ++x) EXPECT_TRUE(Near(image.Pixel(4 + x, 6 + y), texels[y * 4 + x])) << x << "," << y;
  device_->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(DrawTest, BlendModes) {
  struct Case {
    DWORD src, dst, op;
    D3DCOLOR expected;  // drawing 0x80FF0000 over 0xFF0000FF
  } cases[] = {
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0xBF80007F},
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFFFF00FF},
      {D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x80FF0000},
      {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFF8000FF},
      {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, 0x80000000},
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0x7F0000FF},
      {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0xBF80007F},
      {D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MAX, 0xFFFF00FF},  // the factors do not apply to MAX
  };
  Plain2D();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  for (const Case& c : cases) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
    device_->SetRenderState(D3DRS_SRCBLEND, c.src);
    device_->SetRenderState(D3DRS_DESTBLEND, c.dst);
    device_->SetRenderState(D3DRS_BLENDOP, c.op);
    Quad(0, 0, 8, 8, 0x80FF0000);
    EXPECT_TRUE(Near(Capture().Pixel(3, 3), c.expected)) << c.src << "/" << c.dst << "/" << c.op;
  }
  // Separate alpha blending: colour blends by source alpha, alpha is replaced by the source's.
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device_->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  device_->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
  device_->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
  device_->SetRenderState(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
  Quad(0, 0, 8, 8, 0x80FF0000);
  EXPECT_TRUE(Near(Capture().Pixel(3, 3), 0x8080007F));
  device_->SetRenderState(D3DRS_BLENDOPALPHA, D3DBLENDOP_MAX);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
  Quad(0, 0, 8, 8, 0x80FF0000);
  EXPECT_TRUE(Near(Capture().Pixel(3, 3), 0xFF80007F));
  device_->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
}

// Stage 0 colour operations on texture 0xFF804020 (alpha 0x80 in its own case) and diffuse 0xFF4080C0.
TEST_F(DrawTest, TextureStageOperations) {
  struct Case {
    DWORD op, arg1, arg2;
    D3DCOLOR expected;
  } cases[] = {
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80804020},
      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x804080C0},
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80202018},
      {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80404030},
      {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80C0C0E0},
      {D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80414161},
      {D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80400000},
      {D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80606070},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0x807FBFDF},
      {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0x80123456},
  };
  IDirect3DTexture9* texture = Texture(1, 1, {0x80804020});
  Plain2D();
  device_->SetTexture(0, texture);
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF123456);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  for (const Case& c : cases) {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    Quad(0, 0, 8, 8, 0xFF4080C0);
    EXPECT_TRUE(Near(Capture().Pixel(2, 2), c.expected)) << "op " << c.op << " arg1 " << c.arg1;
  }
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// Two stages: the second modulates the first's result with the diffuse colour; alpha from the diffuse colour.
TEST_F(DrawTest, SecondStageReadsCurrent) {
  IDirect3DTexture9* texture = Texture(1, 1, {0xFF80FF40});
  Plain2D();
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
  device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  Quad(0, 0, 8, 8, 0x40808080);
  EXPECT_TRUE(Near(Capture().Pixel(1, 1), 0x40408020));
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// Address modes, sampled with point filtering on a 2x1 texture (red, green) over u = -1 .. 2.
TEST_F(DrawTest, AddressModes) {
  struct Case {
    DWORD mode;
    D3DCOLOR expected[6];  // pixel columns at u = -0.75, -0.25, 0.25, 0.75, 1.25, 1.75
  } cases[] = {
      {D3DTADDRESS_WRAP, {0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00}},
      {D3DTADDRESS_MIRROR, {0xFF00FF00, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFFFF0000}},
      {D3DTADDRESS_CLAMP, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00}},
      {D3DTADDRESS_BORDER, {0x800000FF, 0x800000FF, 0xFFFF0000, 0xFF00FF00, 0x800000FF, 0x800000FF}},
  };
  IDirect3DTexture9* texture = Texture(2, 1, {0xFFFF0000, 0xFF00FF00});
  Plain2D();
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device_->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0x800000FF);  // only BORDER reads it
  for (const Case& c : cases) {
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, c.mode);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSV, c.mode);
    // Six pixels wide: pixel i centre at u = -1 + (i + 0.5) / 2.
    Quad(-0.5f, -0.5f, 5.5f, 1.5f, 0xFFFFFFFF, -1.f, 0.f, 2.f, 1.f);
    CapturedImage image = Capture();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image.Pixel(i, 0), c.expected[i]) << "mode " << c.mode << " column " << i;
  }
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// Bump environment mapping: a V8U8 offset of (+0.5, 0) through the bump matrix moves stage 1's lookup by half the
// texture; luminance values are accepted. Signed texels: 64 is +0.5.
TEST_F(DrawTest, BumpEnvironmentMapping) {
  IDirect3DTexture9* bump = nullptr;
  ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &bump, nullptr), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(bump->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, 2);
  static_cast<signed char*>(locked.pBits)[0] = 64;  // du
  static_cast<signed char*>(locked.pBits)[1] = 0;   // dv
  bump->UnlockRect(0);
  IDirect3DTexture9* env = Texture(2, 1, {0xFFFF0000, 0xFF0000FF});
  Plain2D();
  device_->SetTexture(0, bump);
  device_->SetTexture(1, env);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  device_->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, F(1.f));
  device_->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, F(0.f));
  device_->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, F(0.f));
  device_->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, F(1.f));
  device_->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, F(1.f));
  device_->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, F(0.f));
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  device_->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  // Left half of the quad samples u = 0.25 (red) without the bump; with it, 0.75 (blue).
  Quad(-0.5f, -0.5f, 1.5f, 0.5f, 0xFFFFFFFF);
  EXPECT_TRUE(Near(Capture().Pixel(0, 0), 0xFF0000FF, 8));
  // A zero matrix leaves the lookup alone.
  device_->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, F(0.f));
  Quad(-0.5f, -0.5f, 1.5f, 0.5f, 0xFFFFFFFF);
  EXPECT_TRUE(Near(Capture().Pixel(0, 0), 0xFFFF0000, 8));
  device_->SetTexture(0, nullptr);
  device_->SetTexture(1, nullptr);
  bump->Release();
  env->Release();
}

// One directional light with a material: diffuse N.L, ambient, specular (Blinn, local viewer).
TEST_F(DrawTest, DirectionalLightWithMaterial) {
  struct Vertex {
    float x, y, z, nx, ny, nz;
  };
  struct Case {
    D3DVECTOR direction;
    BOOL specular;
    D3DCOLOR expected;
  } cases[] = {
      {{0, 0, 1}, FALSE, 0xFF80C040},            // facing the light: diffuse 0.5 + ambient 0.25 (green)
      {{0, 0, -1}, FALSE, 0xFF004000},           // light from behind: ambient only
      {{0, 0.70710678f, 0.70710678f}, FALSE, 0xFF5A9A2D},  // 45 degrees: diffuse scaled by 0.707
      {{0, 0, 1}, TRUE, 0xFFFFFFFF},             // head-on specular adds full white
  };
  const Vertex quad[4] = {{-1, 1, 1, 0, 0, -1}, {1, 1, 1, 0, 0, -1}, {-1, -1, 1, 0, 0, -1}, {1, -1, 1, 0, 0, -1}};
  device_->SetRenderState(D3DRS_ZENABLE, FALSE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_LIGHTING, TRUE);
  device_->SetRenderState(D3DRS_AMBIENT, 0xFF004000);
  device_->SetRenderState(D3DRS_LOCALVIEWER, FALSE);  // the half vector is then (L + (0,0,-1))
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  D3DMATERIAL9 material{};
  material.Diffuse = {1.f, 1.f, 0.5f, 1.f};
  material.Ambient = {1.f, 1.f, 1.f, 1.f};
  material.Specular = {1.f, 1.f, 1.f, 1.f};
  material.Power = 8.f;
  device_->SetMaterial(&material);
  for (const Case& c : cases) {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.5f, 0.5f, 0.5f, 1.f};
    light.Specular = {1.f, 1.f, 1.f, 1.f};
    light.Direction = c.direction;
    device_->SetLight(0, &light);
    device_->LightEnable(0, TRUE);
    device_->SetRenderState(D3DRS_SPECULARENABLE, c.specular);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    EXPECT_TRUE(Near(Capture().Pixel(kWidth / 2, kHeight / 2), c.expected, 3))
        << c.direction.y << "," << c.direction.z << " specular " << c.specular;
  }
}

// A target without alpha blends as if its alpha were 1.
TEST_F(DrawTest, DestinationAlphaOfOpaqueTarget) {
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(device_->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
  IDirect3DSurface9* saved = nullptr;
  device_->GetRenderTarget(0, &saved);
  Plain2D();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  device_->SetRenderTarget(0, target);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.f, 0);  // stored alpha 0
  Quad(0, 0, 8, 8, 0xFF408020);
  CapturedImage image;
  ASSERT_EQ(CaptureSurface(target, &image), D3D_OK);
  EXPECT_EQ(image.Pixel(2, 2), 0xFF408020u);
  device_->SetRenderTarget(0, saved);
  saved->Release();
  target->Release();
}

TEST_F(DrawTest, ColourWriteMaskKeepsMaskedChannels) {
  struct Case {
    DWORD mask;
    D3DCOLOR expected;  // drawing 0xFFFFFFFF over 0x00000000
  } cases[] = {{0xF, 0xFFFFFFFF}, {7, 0x00FFFFFF}, {D3DCOLORWRITEENABLE_RED, 0x00FF0000}, {0, 0x00000000}};
  Plain2D();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  for (const Case& c : cases) {
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.f, 0);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, c.mask);
    Quad(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(Capture().Pixel(1, 1), c.expected) << "mask " << c.mask;
  }
}

// Direct3D culls counter-clockwise triangles by default (clockwise on screen is front).
TEST_F(DrawTest, CullModes) {
  struct Case {
    DWORD cull;
    bool clockwiseDrawn, counterClockwiseDrawn;
  } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}};
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_ZENABLE, FALSE);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetFVF(kTlFvf);
  const TlVertex clockwise[3] = {{0, 0, 0, 1, 0xFFFFFFFF}, {16, 0, 0, 1, 0xFFFFFFFF}, {0, 16, 0, 1, 0xFFFFFFFF}};
  const TlVertex counter[3] = {{0, 0, 0, 1, 0xFFFFFFFF}, {0, 16, 0, 1, 0xFFFFFFFF}, {16, 0, 0, 1, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    device_->SetRenderState(D3DRS_CULLMODE, c.cull);
    for (int winding = 0; winding < 2; ++winding) {
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
      device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, winding == 0 ? clockwise : counter, sizeof(TlVertex));
      const bool drawn = Capture().Pixel(2, 2) == 0xFFFFFFFF;
      EXPECT_EQ(drawn, winding == 0 ? c.clockwiseDrawn : c.counterClockwiseDrawn) << "cull " << c.cull << " winding "
                                                                                  << winding;
    }
  }
}

// Render to a texture, then sample it: what was drawn at the top comes out at the top.
TEST_F(DrawTest, RenderToTextureKeepsOrientation) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  IDirect3DSurface9 *level = nullptr, *saved = nullptr, *savedDepth = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
  ASSERT_EQ(device_->GetRenderTarget(0, &saved), D3D_OK);
  ASSERT_EQ(device_->GetDepthStencilSurface(&savedDepth), D3D_OK);
  Plain2D();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  ASSERT_EQ(device_->SetRenderTarget(0, level), D3D_OK);
  ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), D3D_OK);
  D3DVIEWPORT9 viewport;
  device_->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 8u);  // setting a target resets the viewport to it
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
  Quad(0, 0, 8, 2, 0xFFFF0000);  // red band along the top
  CapturedImage drawn;
  ASSERT_EQ(CaptureSurface(level, &drawn), D3D_OK);
  EXPECT_EQ(drawn.Pixel(4, 0), 0xFFFF0000u);
  EXPECT_EQ(drawn.Pixel(4, 7), 0xFF0000FFu);

  device_->SetRenderTarget(0, saved);
  device_->SetDepthStencilSurface(savedDepth);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  device_->SetTexture(0, target);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFFFFFF);
  CapturedImage image = Capture();
  EXPECT_EQ(image.Pixel(4, 0), 0xFFFF0000u);
  EXPECT_EQ(image.Pixel(4, 7), 0xFF0000FFu);
  device_->SetTexture(0, nullptr);
  level->Release();
  saved->Release();
  savedDepth->Release();
  target->Release();
}

// Depth: nearer (smaller z) wins with LESSEQUAL; disabling writes keeps the old depth.
TEST_F(DrawTest, DepthTestAndWrite) {
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_ZENABLE, TRUE);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetFVF(kTlFvf);
  auto draw = [&](float z, D3DCOLOR colour) {
    const TlVertex v[4] = {{0, 0, z, 1, colour}, {8, 0, z, 1, colour}, {0, 8, z, 1, colour}, {8, 8, z, 1, colour}};
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TlVertex));
  };
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
  draw(0.5f, 0xFFFF0000);
  draw(0.7f, 0xFF00FF00);  // behind: hidden
  EXPECT_EQ(Capture().Pixel(2, 2), 0xFFFF0000u);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  draw(0.3f, 0xFF0000FF);  // in front, drawn, depth kept at 0.5
  draw(0.4f, 0xFFFFFF00);  // still in front of 0.5
  EXPECT_EQ(Capture().Pixel(2, 2), 0xFFFFFF00u);
}

// Clearing the stencil alone keeps colour and depth; the stencil test then sees the cleared value.
TEST_F(DrawTest, StencilClearAndTest) {
  Plain2D();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.f, 0);
  const D3DRECT left = {0, 0, 16, 32};
  ASSERT_EQ(device_->Clear(1, &left, D3DCLEAR_STENCIL, 0xFFFFFFFF, 0.f, 7), D3D_OK);
  EXPECT_EQ(Capture().Pixel(4, 4), 0xFF000000u) << "the colour stays";
  device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  device_->SetRenderState(D3DRS_STENCILREF, 7);
  Quad(0, 0, 32, 32, 0xFF00FF00);
  CapturedImage image = Capture();
  EXPECT_EQ(image.Pixel(4, 4), 0xFF00FF00u);
  EXPECT_EQ(image.Pixel(20, 4), 0xFF000000u);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.f, 0), D3D_OK);
  Quad(0, 0, 32, 32, 0xFFFF0000);
  EXPECT_EQ(Capture().Pixel(4, 4), 0xFF00FF00u) << "stencil 0 everywhere: nothing passes";
  device_->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

// Vertex and index buffers with the fixed-function transform: a unit quad through an orthographic projection.
TEST_F(DrawTest, IndexedDrawFromBuffers) {
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_NO_FATAL_FAILURE(QuadBuffers(-1, 1, 0, 0, 0xFF00FF00, &vb, &ib));
  WORD* indices = nullptr;
  Plain2D();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  device_->SetFVF(0x142);
  device_->SetStreamSource(0, vb, 0, sizeof(Vertex));
  device_->SetIndices(ib);
  ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  CapturedImage image = Capture();
  EXPECT_EQ(image.Pixel(0, 0), 0xFF00FF00u);                       // top-left quarter
  EXPECT_EQ(image.Pixel(kWidth / 2 - 1, kHeight / 2 - 1), 0xFF00FF00u);
  EXPECT_EQ(image.Pixel(kWidth / 2, kHeight / 2), 0xFF000000u);
  // Ranges beyond the buffers are refused rather than read.
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0x55555556), D3DERR_INVALIDCALL);  // count would wrap
  device_->SetStreamSource(0, vb, 8, sizeof(Vertex));  // the fourth vertex would end past the buffer
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  device_->SetStreamSource(0, vb, 0, sizeof(Vertex));
  ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&indices), 0), D3D_OK);
  indices[5] = 4000;
  ib->Unlock();
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  device_->SetStreamSource(0, nullptr, 0, 0);
  device_->SetIndices(nullptr);
  vb->Release();
  ib->Release();
}

}  // namespace
}  // namespace d3d9_test
