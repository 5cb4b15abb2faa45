// The rest of the fixed-function pipeline (texture transforms and generated coordinates, alpha test, clip planes,
// flat shading) and the copies between surfaces.
#include <cstdint>
#include <cstring>

#include "platform/d3d9/device.h"
#include "tests/d3d9/device_fixture.h"

namespace d3d9_test {
namespace {

struct XyzTex {
  float x, y, z, u, v;
};
constexpr DWORD kXyzTexFvf = D3DFVF_XYZ | D3DFVF_TEX1;

class PipelineTest : public DeviceTest {
 protected:
  // A full-target quad in clip space (identity transforms), texture coordinates 0..1 across.
  void ClipQuad(float u0 = 0, float u1 = 1) {
    const XyzTex quad[4] = {{-1, 1, 0.5f, u0, 0}, {1, 1, 0.5f, u1, 0}, {-1, -1, 0.5f, u0, 1}, {1, -1, 0.5f, u1, 1}};
    device_->SetFVF(kXyzTexFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzTex)), D3D_OK);
  }

  // Left texel red, right texel green, clamped, point sampled, on stage 0.
  IDirect3DTexture9* RedGreen() {
    IDirect3DTexture9* texture = Texture(2, 1, {0xFFFF0000, 0xFF00FF00});
    Plain2D();
    device_->SetTexture(0, texture);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    return texture;
  }
};

// Texture transforms: a 2D coordinate is (u, v, 1, 0), so its translation sits in the third row.
TEST_F(PipelineTest, TextureTransformOfTwoDimensionalCoordinates) {
  struct Case {
    DWORD flags;
    int row;  // where the +0.5 translation of u is placed
    D3DCOLOR left;
  } cases[] = {
      {D3DTTFF_DISABLE, 2, 0xFFFF0000},
      {D3DTTFF_COUNT2, 2, 0xFF00FF00},
      {D3DTTFF_COUNT2, 3, 0xFFFF0000},
  };
  IDirect3DTexture9* texture = RedGreen();
  for (const Case& c : cases) {
    D3DMATRIX m = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    m.m[c.row][0] = 0.5f;
    device_->SetTransform(D3DTS_TEXTURE0, &m);
    device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
    ClipQuad();
    EXPECT_EQ(Capture().Pixel(2, 16), c.left) << "flags " << c.flags << " row " << c.row;
  }
  device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// Camera-space positions as coordinates: u = x / 2 + 0.5 through the texture matrix picks the texel by screen side.
TEST_F(PipelineTest, CameraSpacePositionCoordinates) {
  IDirect3DTexture9* texture = RedGreen();
  D3DMATRIX m = {{{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1}}};
  device_->SetTransform(D3DTS_TEXTURE0, &m);
  device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 0);
  device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  ClipQuad(0, 0);  // the vertex coordinates alone would give red everywhere
  CapturedImage image = Capture();
  EXPECT_EQ(image.Pixel(2, 16), 0xFFFF0000u);
  EXPECT_EQ(image.Pixel(29, 16), 0xFF00FF00u);
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// A V16U16 bump map perturbs stage 1's camera-space coordinates (through D3DTS_TEXTURE1): +0.5 in u moves the
// left side's lookup from the red texel to the green one.
TEST_F(PipelineTest, SignedBumpMapPerturbsCameraSpaceCoordinatesOfStageOne) {
  IDirect3DTexture9* bump = nullptr;
  ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_V16U16, D3DPOOL_MANAGED, &bump, nullptr), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(bump->LockRect(0, &locked, nullptr, 0), D3D_OK);
  static_cast<std::int16_t*>(locked.pBits)[0] = 16384;  // du: +0.5
  static_cast<std::int16_t*>(locked.pBits)[1] = 0;      // dv
  bump->UnlockRect(0);
  IDirect3DTexture9* env = RedGreen();
  const auto f = [](float v) {
    DWORD d;
    std::memcpy(&d, &v, sizeof d);
    return d;
  };
  device_->SetTexture(0, bump);
  device_->SetTexture(1, env);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  device_->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, f(1.f));
  device_->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, f(0.f));
  device_->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, f(0.f));
  device_->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, f(1.f));
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  D3DMATRIX m = {{{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1}}};
  device_->SetTransform(D3DTS_TEXTURE1, &m);
  device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1);
  device_->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  device_->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device_->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device_->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  ClipQuad(0, 0);
  EXPECT_EQ(Capture().Pixel(2, 16), 0xFF00FF00u);
  // A zero bump matrix leaves the camera-space lookup alone.
  device_->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, f(0.f));
  ClipQuad(0, 0);
  EXPECT_EQ(Capture().Pixel(2, 16), 0xFFFF0000u);
  device_->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTexture(0, nullptr);
  device_->SetTexture(1, nullptr);
  bump->Release();
  env->Release();
}

// XYZ | DIFFUSE | TEX2 with stage 1 reading coordinate set 1: each stage samples where its own set points.
TEST_F(PipelineTest, SecondCoordinateSet) {
  struct Vertex {
    float x, y, z;
    D3DCOLOR c;
    float u0, v0, u1, v1;
  };
  IDirect3DTexture9* first = RedGreen();
  IDirect3DTexture9* second = Texture(2, 1, {0xFF808080, 0xFFFFFFFF});
  device_->SetTexture(1, second);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  // Set 0 points at the green texel of the first texture, set 1 at the grey texel of the second.
  const Vertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0.75f, 0, 0.25f, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 0.75f, 0, 0.25f, 0},
                          {-1, -1, 0.5f, 0xFFFFFFFF, 0.75f, 1, 0.25f, 1}, {1, -1, 0.5f, 0xFFFFFFFF, 0.75f, 1, 0.25f, 1}};
  device_->SetFVF(0x242);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
  EXPECT_TRUE(Near(Capture().Pixel(10, 10), 0xFF008000));
  device_->SetTexture(0, nullptr);
  device_->SetTexture(1, nullptr);
  first->Release();
  second->Release();
}

TEST_F(PipelineTest, AlphaTestClipPlaneAndFlatShading) {
  Plain2D();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);

  // Alpha test: GREATEREQUAL 0x80 keeps 0x80 and drops 0x7F.
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  Quad(0, 0, 4, 4, 0x7FFFFFFF);
  Quad(4, 0, 8, 4, 0x80FFFFFF);
  CapturedImage image = Capture();
  EXPECT_EQ(image.Pixel(1, 1), 0xFF000000u);
  EXPECT_EQ(image.Pixel(5, 1), 0x80FFFFFFu);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);

  // Clip plane x >= 0 in world space keeps the right half of a full quad.
  const float plane[4] = {1, 0, 0, 0};
  device_->SetClipPlane(0, plane);
  device_->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  struct XyzColour {
    float x, y, z;
    D3DCOLOR c;
  } quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}, {1, -1, 0.5f, 0xFFFFFFFF}};
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzColour));
  image = Capture();
  EXPECT_EQ(image.Pixel(4, 16), 0xFF000000u);
  EXPECT_EQ(image.Pixel(28, 16), 0xFFFFFFFFu);
  device_->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);

  // Flat shading takes the first vertex's colour.
  device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  const TlVertex triangle[3] = {{0, 0, 0, 1, 0xFFFF0000}, {16, 0, 0, 1, 0xFF00FF00}, {0, 16, 0, 1, 0xFF0000FF}};
  device_->SetFVF(kTlFvf);
  device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(TlVertex));
  image = Capture();
  EXPECT_EQ(image.Pixel(10, 2), 0xFFFF0000u);
  EXPECT_EQ(image.Pixel(2, 10), 0xFFFF0000u);
}

TEST_F(PipelineTest, IndexedDrawFromUserMemory) {
  Plain2D();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  const TlVertex v[4] = {{0, 0, 0, 1, 0xFF00FFFF}, {8, 0, 0, 1, 0xFF00FFFF}, {0, 8, 0, 1, 0xFF00FFFF},
                         {8, 8, 0, 1, 0xFF00FFFF}};
  WORD indices[6] = {0, 1, 2, 2, 1, 3};
  device_->SetFVF(kTlFvf);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, v, sizeof(TlVertex)),
            D3D_OK);
  EXPECT_EQ(Capture().Pixel(6, 6), 0xFF00FFFFu);
  indices[5] = 4;  // beyond the four vertices given
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, v, sizeof(TlVertex)),
            D3DERR_INVALIDCALL);
}

TEST_F(PipelineTest, SurfaceCopies) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  IDirect3DSurface9* level = nullptr;
  target->GetSurfaceLevel(0, &level);
  const RECT right = {4, 0, 8, 8};
  ASSERT_EQ(device_->ColorFill(level, nullptr, 0xFF0000FF), D3D_OK);
  ASSERT_EQ(device_->ColorFill(level, &right, 0xFFFFFF00), D3D_OK);

  IDirect3DSurface9* system = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
  ASSERT_EQ(device_->GetRenderTargetData(level, system), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(system->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<D3DCOLOR*>(locked.pBits)[0], 0xFF0000FFu);
  EXPECT_EQ(static_cast<D3DCOLOR*>(locked.pBits)[7], 0xFFFFFF00u);
  system->UnlockRect();

  // Stretch the 8x8 target onto the back buffer's top-left 16x16, then copy the back buffer's corner back.
  IDirect3DSurface9* back = nullptr;
  device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  const RECT destination = {0, 0, 16, 16};
  ASSERT_EQ(device_->StretchRect(level, nullptr, back, &destination, D3DTEXF_POINT), D3D_OK);
  CapturedImage image = Capture();
  EXPECT_EQ(image.Pixel(2, 14), 0xFF0000FFu);
  EXPECT_EQ(image.Pixel(14, 2), 0xFFFFFF00u);
  EXPECT_EQ(image.Pixel(20, 2), 0xFF000000u);
  EXPECT_EQ(device_->StretchRect(level, &destination, back, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
  back->Release();

  // A system-memory texture copied into a default-pool texture.
  IDirect3DTexture9 *staging = nullptr, *placed = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &placed, nullptr), D3D_OK);
  ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (int i = 0; i < 4; ++i) static_cast<D3DCOLOR*>(locked.pBits)[i] = 0xFF123456;
  staging->UnlockRect(0);
  ASSERT_EQ(device_->UpdateTexture(staging, placed), D3D_OK);
  IDirect3DSurface9* placedLevel = nullptr;
  placed->GetSurfaceLevel(0, &placedLevel);
  ASSERT_EQ(CaptureSurface(placedLevel, &image), D3D_OK);
  EXPECT_EQ(image.Pixel(1, 1), 0xFF123456u);
  placedLevel->Release();
  staging->Release();
  placed->Release();
  system->Release();
  level->Release();
  target->Release();
}

// Stage 1 with its own texture transform (D3DTS_TEXTURE1): stage 0 passes the diffuse colour on, stage 1 samples
// through the +0.5 translation of u; stage 0's matrix is left alone.
TEST_F(PipelineTest, SecondStageTextureTransform) {
  IDirect3DTexture9* texture = Texture(2, 1, {0xFFFF0000, 0xFF00FF00});
  Plain2D();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetTexture(1, texture);
  device_->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  const D3DMATRIX shift = {{{1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1}}};
  device_->SetTransform(D3DTS_TEXTURE1, &shift);
  struct Case {
    DWORD flags;
    D3DCOLOR left;
  } cases[] = {{D3DTTFF_DISABLE, 0xFFFF0000}, {D3DTTFF_COUNT2, 0xFF00FF00}};
  for (const Case& c : cases) {
    device_->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
    ClipQuad();
    EXPECT_EQ(Capture().Pixel(2, 16), c.left) << "flags " << c.flags;
  }
  device_->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device_->SetTexture(1, nullptr);
  texture->Release();
}

// A 4x4 texture whose top level is red and next level blue, drawn at level of detail 0.5: a point mip filter takes one
// level whole, a linear one mixes both.
TEST_F(PipelineTest, LinearMipFilterMixesLevels) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  const D3DCOLOR colours[3] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00};
  for (UINT level = 0; level < 3; ++level) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    const UINT side = 4 >> level;
    for (UINT y = 0; y < side; ++y)
      for (UINT x = 0; x < side; ++x)
        static_cast<D3DCOLOR*>(locked.pBits)[y * locked.Pitch / 4 + x] = colours[level];
    texture->UnlockRect(level);
  }
  Plain2D();
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  // Four texels over 4 / sqrt(2) pixels: 2^0.5 texels a pixel.
  const float side = 4.f / 1.41421356f;
  device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  Quad(-0.5f, -0.5f, side - 0.5f, side - 0.5f, 0xFFFFFFFF);
  EXPECT_EQ(Capture().Pixel(0, 0), 0xFFFF0000u) << "no mip filter: top level only";
  device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  Quad(-0.5f, -0.5f, side - 0.5f, side - 0.5f, 0xFFFFFFFF);
  const D3DCOLOR point = Capture().Pixel(0, 0);
  EXPECT_TRUE(point == 0xFFFF0000u || point == 0xFF0000FFu) << std::hex << point;
  device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  Quad(-0.5f, -0.5f, side - 0.5f, side - 0.5f, 0xFFFFFFFF);
  const D3DCOLOR linear = Capture().Pixel(0, 0);
  const int red = (linear >> 16) & 0xFF, green = (linear >> 8) & 0xFF, blue = linear & 0xFF;
  EXPECT_GT(red, 0x50) << std::hex << linear;
  EXPECT_GT(blue, 0x50) << std::hex << linear;
  EXPECT_LT(green, 0x10) << std::hex << linear << ": the third level is not reached";
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// Lighting of a quad facing a white directional light head-on (at 45 degrees for the specular cases).
class LightingTest : public DeviceTest {
 protected:
  struct Vertex {
    float x, y, z, nx, ny, nz;
  };

  void SetUp() override {
    DeviceTest::SetUp();
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetRenderState(D3DRS_AMBIENT, 0);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  }

  void Light(D3DVECTOR direction) {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.f, 1.f, 1.f, 1.f};
    light.Specular = {1.f, 1.f, 1.f, 1.f};
    light.Direction = direction;
    ASSERT_EQ(device_->SetLight(0, &light), D3D_OK);
    device_->LightEnable(0, TRUE);
  }

  // Draws the quad with normals of the given length (pointing at the viewer) and reads its centre.
  D3DCOLOR Draw(float normalLength) {
    const float n = -normalLength;
    const Vertex quad[4] = {{-1, 1, 1, 0, 0, n}, {1, 1, 1, 0, 0, n}, {-1, -1, 1, 0, 0, n}, {1, -1, 1, 0, 0, n}};
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    return Capture().Pixel(kWidth / 2, kHeight / 2);
  }
};

// Normals of length 0.5 light at half strength unless NORMALIZENORMALS makes them unit length; the state is a
// uniform of one program, so turning it on or off links nothing.
TEST_F(LightingTest, NormalizeNormals) {
  D3DMATERIAL9 material{};
  material.Diffuse = {1.f, 1.f, 1.f, 1.f};
  device_->SetMaterial(&material);
  ASSERT_NO_FATAL_FAILURE(Light({0, 0, 1}));
  EXPECT_TRUE(Near(Draw(0.5f), 0xFF808080));
  const std::uint64_t links = dynamic_cast<d3d9::Device*>(device_)->counters().programLinks;
  device_->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  EXPECT_TRUE(Near(Draw(0.5f), 0xFFFFFFFF));
  EXPECT_TRUE(Near(Draw(1.f), 0xFFFFFFFF));
  device_->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
  EXPECT_TRUE(Near(Draw(0.5f), 0xFF808080));
  EXPECT_EQ(dynamic_cast<d3d9::Device*>(device_)->counters().programLinks, links);
}

// A material power of 0 gives the full specular colour wherever the light faces the surface, black where it does not.
TEST_F(LightingTest, SpecularPowerZeroGivesFullSpecular) {
  D3DMATERIAL9 material{};
  material.Specular = {0.5f, 0.5f, 0.5f, 1.f};
  material.Power = 0.f;
  device_->SetMaterial(&material);
  device_->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  ASSERT_NO_FATAL_FAILURE(Light({0, 0.70710678f, 0.70710678f}));
  EXPECT_TRUE(Near(Draw(1.f), 0xFF808080));
  ASSERT_NO_FATAL_FAILURE(Light({0, 0, -1}));  // from behind
  EXPECT_EQ(Draw(1.f), 0xFF000000u);
  // Point and spot lights are not drawn, so they are refused.
  D3DLIGHT9 point{};
  point.Type = D3DLIGHT_POINT;
  point.Range = 10.f;
  EXPECT_EQ(device_->SetLight(1, &point), D3DERR_INVALIDCALL);
  point.Type = D3DLIGHT_SPOT;
  EXPECT_EQ(device_->SetLight(1, &point), D3DERR_INVALIDCALL);
}

// The vertex formats the families draw with, each read at its own offsets.
TEST_F(PipelineTest, VertexFormatsTheFamiliesUse) {
  IDirect3DTexture9* texture = RedGreen();  // point sampled, clamped, stage 0 selects the texture
  {  // XYZRHW | DIFFUSE: pre-transformed, coloured, untextured
    struct V {
      float x, y, z, rhw;
      D3DCOLOR c;
    } quad[4] = {{0, 0, 0.5f, 1, 0xFF2040C0}, {8, 0, 0.5f, 1, 0xFF2040C0}, {0, 8, 0.5f, 1, 0xFF2040C0},
                 {8, 8, 0.5f, 1, 0xFF2040C0}};
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
    EXPECT_EQ(Capture().Pixel(4, 4), 0xFF2040C0u);
  }
  {  // XYZ | NORMAL | DIFFUSE | TEX1, unlit: texture modulated by the diffuse colour
    struct V {
      float x, y, z, nx, ny, nz;
      D3DCOLOR c;
      float u, v;
    } quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0xFF808080, 0, 0}, {1, 1, 0.5f, 0, 0, -1, 0xFF808080, 1, 0},
                 {-1, -1, 0.5f, 0, 0, -1, 0xFF808080, 0, 1}, {1, -1, 0.5f, 0, 0, -1, 0xFF808080, 1, 1}};
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
    CapturedImage image = Capture();
    EXPECT_TRUE(Near(image.Pixel(4, 16), 0xFF800000));
    EXPECT_TRUE(Near(image.Pixel(28, 16), 0xFF008000));
  }
  {  // XYZ | TEX2, no colour: stage 0 samples through set 1 (set 0 points at the red texel everywhere)
    struct V {
      float x, y, z, u0, v0, u1, v1;
    } quad[4] = {{-1, 1, 0.5f, 0, 0, 0, 0}, {1, 1, 0.5f, 0, 0, 1, 0}, {-1, -1, 0.5f, 0, 1, 0, 1},
                 {1, -1, 0.5f, 0, 1, 1, 1}};
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX2), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
    CapturedImage image = Capture();
    EXPECT_EQ(image.Pixel(4, 16), 0xFFFF0000u);
    EXPECT_EQ(image.Pixel(28, 16), 0xFF00FF00u);
    device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  }
  device_->SetTexture(0, nullptr);
  texture->Release();
}

}  // namespace
}  // namespace d3d9_test
