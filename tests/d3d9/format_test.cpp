// Texture formats: bytes written through LockRect in the platform's layout come out of the sampler as Direct3D
// gives them.
#include "tests/d3d9/device_fixture.h"

#include <cstring>

namespace d3d9_test {
namespace {

class FormatTest : public DeviceTest {
 protected:
  // Draws the texture texel for pixel and returns the first `count` pixels of row 0.
  std::vector<D3DCOLOR> Sample(IDirect3DTexture9* texture, UINT count) {
    Plain2D();
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    Quad(-0.5f, -0.5f, desc.Width - 0.5f, desc.Height - 0.5f, 0xFFFFFFFF);
    device_->SetTexture(0, nullptr);
    CapturedImage image = Capture();
    std::vector<D3DCOLOR> row;
    for (UINT x = 0; x < count; ++x) row.push_back(image.Pixel(x, 0));
    return row;
  }

  IDirect3DTexture9* Filled(D3DFORMAT format, UINT size, const std::vector<BYTE>& bytes) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(size, size, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    if (!texture) return nullptr;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, bytes.data(), bytes.size());
    texture->UnlockRect(0);
    return texture;
  }
};

TEST_F(FormatTest, OneTexelFormats) {
  struct Case {
    D3DFORMAT format;
    std::vector<BYTE> bytes;
    D3DCOLOR expected;
  } cases[] = {
      {D3DFMT_A8R8G8B8, {0x10, 0x20, 0x30, 0x40}, 0x40302010},
      {D3DFMT_X8R8G8B8, {0x10, 0x20, 0x30, 0x00}, 0xFF302010},
      {D3DFMT_R8G8B8, {0x10, 0x20, 0x30, 0x00}, 0xFF302010},
      {D3DFMT_R5G6B5, {0x00, 0xF8}, 0xFFFF0000},
      {D3DFMT_R5G6B5, {0xE0, 0x07}, 0xFF00FF00},
      {D3DFMT_A1R5G5B5, {0x1F, 0x80}, 0xFF0000FF},
      {D3DFMT_A1R5G5B5, {0x1F, 0x00}, 0x000000FF},
      {D3DFMT_A4R4G4B4, {0x00, 0x8F}, 0x88FF0000},
      {D3DFMT_A8, {0x80}, 0x80000000},
      {D3DFMT_L8, {0x40}, 0xFF404040},
      {D3DFMT_A8L8, {0x40, 0x80}, 0x80404040},
      {D3DFMT_V8U8, {0x40, 0xC0}, 0xFF8000FF},  // u = +0.5, v = -0.5 (clamped to 0 in a colour)
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* texture = Filled(c.format, 1, c.bytes);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(Near(Sample(texture, 1)[0], c.expected)) << "format " << c.format;
    texture->Release();
  }
}

// One 4x4 block per format; the first row uses palette entries 0, 1, 2, 3.
TEST_F(FormatTest, BlockCompressedFormats) {
  const std::vector<BYTE> colour = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};  // red, blue; row 0: 0 1 2 3
  std::vector<BYTE> dxt3(8, 0xFF);
  dxt3[0] = 0xF8;  // texel 0 alpha 8 (0x88)
  dxt3.insert(dxt3.end(), colour.begin(), colour.end());
  std::vector<BYTE> dxt5 = {0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};  // texel 0 uses alpha 1 (= 0)
  dxt5.insert(dxt5.end(), colour.begin(), colour.end());
  struct Case {
    D3DFORMAT format;
    std::vector<BYTE> bytes;
    D3DCOLOR expected[4];
  } cases[] = {
      {D3DFMT_DXT1, colour, {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA}},
      {D3DFMT_DXT3, dxt3, {0x88FF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA}},
      {D3DFMT_DXT5, dxt5, {0x00FF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA}},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* texture = Filled(c.format, 4, c.bytes);
    ASSERT_NE(texture, nullptr);
    const std::vector<D3DCOLOR> row = Sample(texture, 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(row[i], c.expected[i])) << "format " << c.format << " texel " << i;
    texture->Release();
  }
}

// A texture changed after it was drawn is drawn with its new texels (uploaded once, at the next use).
TEST_F(FormatTest, RelockedTextureDrawsNewTexels) {
  IDirect3DTexture9* texture = Filled(D3DFMT_A8R8G8B8, 1, {0, 0, 0xFF, 0xFF});
  EXPECT_EQ(Sample(texture, 1)[0], 0xFFFF0000u);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  static_cast<D3DCOLOR*>(locked.pBits)[0] = 0xFF00FF00;
  texture->UnlockRect(0);
  EXPECT_EQ(Sample(texture, 1)[0], 0xFF00FF00u);
  texture->Release();
}

// A dynamic buffer rewritten with discard between draws: both draws keep their own vertices.
TEST_F(FormatTest, DiscardedBufferKeepsEarlierDraws) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(TlVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kTlFvf,
                                        D3DPOOL_DEFAULT, &vb, nullptr),
            D3D_OK);
  Plain2D();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetFVF(kTlFvf);
  device_->SetStreamSource(0, vb, 0, sizeof(TlVertex));
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  for (int i = 0; i < 2; ++i) {
    const float x = i * 8.f;
    const D3DCOLOR c = i ? 0xFF00FF00 : 0xFFFF0000;
    TlVertex* v = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_DISCARD), D3D_OK);
    v[0] = {x, 0, 0, 1, c};
    v[1] = {x + 8, 0, 0, 1, c};
    v[2] = {x, 8, 0, 1, c};
    v[3] = {x + 8, 8, 0, 1, c};
    vb->Unlock();
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  }
  CapturedImage image = Capture();
  EXPECT_EQ(image.Pixel(2, 2), 0xFFFF0000u);
  EXPECT_EQ(image.Pixel(10, 2), 0xFF00FF00u);
  device_->SetStreamSource(0, nullptr, 0, 0);
  vb->Release();
}

}  // namespace
}  // namespace d3d9_test
