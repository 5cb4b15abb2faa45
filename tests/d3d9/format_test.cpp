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
      {D3DFMT_V16U16, {0x00, 0x40, 0x00, 0xC0}, 0xFF8000FF},
      {D3DFMT_V16U16, {0x00, 0x20, 0xFF, 0x7F}, 0xFF40FFFF},  // u = +0.25, v = +1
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

// Many discards of one small buffer (more than its ring holds) and no-overwrite appends after a discard: every draw
// reads the vertices written for it. Column x ends with the colour of the last quad drawn there.
TEST_F(FormatTest, StreamedBufferDrawsWhatEachLockWrote) {
  IDirect3DVertexBuffer9* vb = nullptr;
  // One spare vertex in front, skipped through the stream offset; then one quad.
  ASSERT_EQ(device_->CreateVertexBuffer(5 * sizeof(TlVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kTlFvf,
                                        D3DPOOL_DEFAULT, &vb, nullptr),
            D3D_OK);
  Plain2D();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetFVF(kTlFvf);
  device_->SetStreamSource(0, vb, sizeof(TlVertex), sizeof(TlVertex));
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  auto colour = [](int i) { return D3DCOLOR_ARGB(255, i & 0xFF, (i >> 8) & 0xFF, 0x40); };
  auto column = [](TlVertex* v, int x, D3DCOLOR c) {
    const float x0 = float(x), x1 = float(x + 1);
    v[0] = {x0, 0, 0, 1, c};
    v[1] = {x1, 0, 0, 1, c};
    v[2] = {x0, 16, 0, 1, c};
    v[3] = {x1, 16, 0, 1, c};
  };
  constexpr int kDraws = 1100;
  for (int i = 0; i < kDraws; ++i) {
    TlVertex* v = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_DISCARD), D3D_OK);
    column(v + 1, i % 32, colour(i));
    vb->Unlock();
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  }
  CapturedImage image = Capture();
  for (int x = 0; x < 32; ++x) {
    const int last = (kDraws - 1) - ((kDraws - 1 - x) % 32);  // the last draw into column x
    EXPECT_EQ(image.Pixel(x, 8), colour(last)) << "column " << x;
  }
  vb->Release();

  // Quads appended with no-overwrite after a discard, each drawn as soon as written.
  ASSERT_EQ(device_->CreateVertexBuffer(8 * 4 * sizeof(TlVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kTlFvf,
                                        D3DPOOL_DEFAULT, &vb, nullptr),
            D3D_OK);
  device_->SetStreamSource(0, vb, 0, sizeof(TlVertex));
  for (int round = 0; round < 2; ++round) {
    for (int q = 0; q < 8; ++q) {
      TlVertex* v = nullptr;
      ASSERT_EQ(vb->Lock(q * 4 * sizeof(TlVertex), 4 * sizeof(TlVertex), reinterpret_cast<void**>(&v),
                         q == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE),
                D3D_OK);
      column(v, round * 8 + q, colour(100 + round * 8 + q));
      vb->Unlock();
      ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, q * 4, 2), D3D_OK);
    }
  }
  image = Capture();
  for (int x = 0; x < 16; ++x) EXPECT_EQ(image.Pixel(x, 8), colour(100 + x)) << "column " << x;
  device_->SetStreamSource(0, nullptr, 0, 0);
  vb->Release();
}

// Discarded index buffers pick quads out of a static vertex buffer; draws from user memory with changing strides and
// formats follow one another in the stream.
TEST_F(FormatTest, StreamedIndicesAndUserMemory) {
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(4 * 4 * sizeof(TlVertex), D3DUSAGE_WRITEONLY, kTlFvf, D3DPOOL_MANAGED, &vb,
                                        nullptr),
            D3D_OK);
  ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                       &ib, nullptr),
            D3D_OK);
  const D3DCOLOR colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  TlVertex* v = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), 0), D3D_OK);
  for (int q = 0; q < 4; ++q) {
    const float x0 = q * 8.f, x1 = x0 + 8;
    v[q * 4 + 0] = {x0, 0, 0, 1, colours[q]};
    v[q * 4 + 1] = {x1, 0, 0, 1, colours[q]};
    v[q * 4 + 2] = {x0, 8, 0, 1, colours[q]};
    v[q * 4 + 3] = {x1, 8, 0, 1, colours[q]};
  }
  vb->Unlock();
  Plain2D();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetFVF(kTlFvf);
  device_->SetStreamSource(0, vb, 0, sizeof(TlVertex));
  device_->SetIndices(ib);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  for (int q : {0, 2, 3}) {
    WORD* indices = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&indices), D3DLOCK_DISCARD), D3D_OK);
    const WORD b = static_cast<WORD>(q * 4);
    const WORD list[6] = {b, WORD(b + 1), WORD(b + 2), WORD(b + 2), WORD(b + 1), WORD(b + 3)};
    std::memcpy(indices, list, sizeof(list));
    ib->Unlock();
    ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 16, 0, 2), D3D_OK);
  }
  CapturedImage image = Capture();
  EXPECT_EQ(image.Pixel(4, 4), colours[0]);
  EXPECT_EQ(image.Pixel(12, 4), 0xFF000000u);
  EXPECT_EQ(image.Pixel(20, 4), colours[2]);
  EXPECT_EQ(image.Pixel(28, 4), colours[3]);
  device_->SetStreamSource(0, nullptr, 0, 0);
  device_->SetIndices(nullptr);
  vb->Release();
  ib->Release();

  // Rows drawn from user memory, alternating a 28-byte and a 20-byte vertex, indexed or not.
  struct Plain {
    float x, y, z, rhw;
    D3DCOLOR c;
  };
  const WORD strip[6] = {0, 1, 2, 2, 1, 3};
  for (int row = 0; row < 32; ++row) {
    const float y0 = float(row), y1 = y0 + 1;
    const D3DCOLOR c = D3DCOLOR_ARGB(255, row * 8, 255 - row * 8, row & 1 ? 0xFF : 0);
    if (row & 1) {
      const Plain p[4] = {{0, y0, 0, 1, c}, {32, y0, 0, 1, c}, {0, y1, 0, 1, c}, {32, y1, 0, 1, c}};
      device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
      ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, strip, D3DFMT_INDEX16, p, sizeof(Plain)),
                D3D_OK);
    } else {
      const TlVertex t[4] = {{0, y0, 0, 1, c}, {32, y0, 0, 1, c}, {0, y1, 0, 1, c}, {32, y1, 0, 1, c}};
      device_->SetFVF(kTlFvf);
      ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, t, sizeof(TlVertex)), D3D_OK);
    }
  }
  image = Capture();
  for (int row = 0; row < 32; ++row)
    EXPECT_EQ(image.Pixel(16, row), D3DCOLOR_ARGB(255, row * 8, 255 - row * 8, row & 1 ? 0xFF : 0)) << "row " << row;
}

}  // namespace
}  // namespace d3d9_test
