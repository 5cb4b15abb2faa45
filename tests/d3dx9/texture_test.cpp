#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/utf16.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/pixel_image.h"
#include "tests/d3d9/device_fixture.h"
#include "tests/support/image_fixtures.h"

namespace {

using d3d9_test::Near;

class D3DXTexture : public d3d9_test::DeviceTest {
 protected:
  // Level `level` read back as 0xAARRGGBB values, row by row.
  std::vector<D3DCOLOR> Read(IDirect3DTexture9* t, UINT level = 0) {
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(level, &d);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<D3DCOLOR> out(d.Width * d.Height);
    for (UINT y = 0; y < d.Height; ++y) std::memcpy(&out[y * d.Width], static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, d.Width * 4);
    t->UnlockRect(level);
    return out;
  }

  IDirect3DTexture9* Load(const std::vector<BYTE>& file, UINT w, UINT h, UINT mips, D3DFORMAT fmt, DWORD filter,
                          D3DXIMAGE_INFO* info = nullptr, HRESULT want = D3D_OK) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), static_cast<UINT>(file.size()), w, h, mips, 0, fmt,
                                                  D3DPOOL_MANAGED, filter, D3DX_DEFAULT, 0, info, nullptr, &t),
              want);
    return t;
  }
};

constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kHalfWhite = 0x80FFFFFF;

TEST_F(D3DXTexture, PngLoadsWithSizeLayoutAndColours) {
  D3DXIMAGE_INFO info{};
  IDirect3DTexture9* t = Load(fixtures::Png(fixtures::Quadrants(16, true), 16, 16), D3DX_DEFAULT, D3DX_DEFAULT, 1,
                              D3DFMT_UNKNOWN, D3DX_FILTER_NONE, &info);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(info.Width, 16u);
  EXPECT_EQ(info.Height, 16u);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(t->GetLevelCount(), 1u);
  const auto px = Read(t);
  EXPECT_EQ(px[0], kRed);
  EXPECT_EQ(px[15], kGreen);
  EXPECT_EQ(px[15 * 16], kBlue);
  EXPECT_EQ(px[255], kHalfWhite);
  t->Release();
}

// D3DX_DEFAULT sizes round up to powers of two; the image information keeps the source size.
TEST_F(D3DXTexture, SizesFiltersAndLevels) {
  const auto png = fixtures::Png(fixtures::Quadrants(12, false), 12, 12);
  struct Case {
    const char* name;
    UINT w, h, mips;
    DWORD filter;
    UINT wantW, wantH, wantLevels;
    D3DCOLOR at15_0;  // the pixel at (15, 0)
  };
  const Case cases[] = {
      {"default size, no filter: copied into the corner", D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DX_FILTER_NONE, 16, 16, 1, 0},
      {"default size, triangle: stretched", D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DX_FILTER_TRIANGLE, 16, 16, 1, kGreen},
      {"default size, default filter", 0, 0, 1, D3DX_DEFAULT, 16, 16, 1, kGreen},
      {"full chain", D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FILTER_POINT, 16, 16, 5, kGreen},
      {"source size", D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 0, D3DX_FILTER_NONE, 12, 12, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* t = Load(png, c.w, c.h, c.mips, D3DFMT_UNKNOWN, c.filter, &info);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(info.Width, 12u);
    EXPECT_EQ(info.Height, 12u);
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Width, c.wantW);
    EXPECT_EQ(d.Height, c.wantH);
    EXPECT_EQ(t->GetLevelCount(), c.wantLevels);
    const auto px = Read(t);
    EXPECT_EQ(px[0], kRed);
    if (c.wantW == 16) {
      EXPECT_TRUE(Near(px[15], c.at15_0, 2));
    }
    if (c.wantLevels > 1) {  // the smallest level is the mean of the four quadrants
      EXPECT_TRUE(Near(Read(t, c.wantLevels - 1)[0], 0xFF808080, 2));
    }
    t->Release();
  }
}

// A PNG goes straight into the top level, interlaced ones too: at the image's size, or into the corner of a larger
// texture whose rest is transparent black, and the level below is made from it.
TEST_F(D3DXTexture, PngFillsTheLevelItIsDecodedInto) {
  const auto rgba = fixtures::Quadrants(12, true);
  fixtures::PngForm form;
  form.width = 12, form.height = 10, form.colour = 6, form.interlaced = true;
  const std::vector<BYTE> png = fixtures::PngOfForm(form, std::vector<BYTE>(rgba.begin(), rgba.begin() + 12 * 10 * 4));
  d3dx::PixelImage decoded;
  ASSERT_TRUE(d3dx::DecodeImageFile(png.data(), png.size(), &decoded));
  for (const UINT side : {D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT}) {
    SCOPED_TRACE(side == D3DX_DEFAULT ? "in the corner of 16 x 16" : "at its own size");
    IDirect3DTexture9* t = Load(png, side, side, 2, D3DFMT_UNKNOWN, D3DX_FILTER_NONE);
    ASSERT_NE(t, nullptr);
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    const auto px = Read(t);
    ASSERT_EQ(px.size(), size_t{d.Width} * d.Height);
    for (UINT y = 0; y < d.Height; ++y) {
      for (UINT x = 0; x < d.Width; ++x) {
        D3DCOLOR want = 0;
        if (x < 12 && y < 10) std::memcpy(&want, &decoded.levels[0][(y * 12 + x) * 4], 4);
        ASSERT_EQ(px[y * d.Width + x], want) << x << "," << y;
      }
    }
    EXPECT_EQ(Read(t, 1)[0], kRed);
    t->Release();
  }
}

// The colour key turns texels of exactly that colour into transparent black, before any resizing: stretched keyed
// texels stay transparent, and other colours keep theirs.
TEST_F(D3DXTexture, ColourKeyMakesTransparentBlack) {
  struct Case {
    const char* name;
    int side;
    DWORD filter;
  } cases[] = {
      {"same size", 16, D3DX_FILTER_NONE},
      {"stretched 12 to 16", 12, D3DX_FILTER_TRIANGLE},
      {"stretched, point", 12, D3DX_FILTER_POINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto png = fixtures::Png(fixtures::Quadrants(c.side, false), c.side, c.side);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, png.data(), static_cast<UINT>(png.size()), 16, 16, 1, 0,
                                                  D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, c.filter, D3DX_DEFAULT, kGreen,
                                                  nullptr, nullptr, &t),
              D3D_OK);
    const auto px = Read(t);
    EXPECT_EQ(px[0], kRed);
    EXPECT_EQ(px[15], 0u) << "green became transparent black";
    EXPECT_EQ(px[15 * 16], kBlue);
    EXPECT_EQ(px[255], 0xFFFFFFFFu);
    t->Release();
  }
}

TEST_F(D3DXTexture, EachFileFormLoads) {
  const auto rgba = fixtures::Quadrants(16, false);
  struct Case {
    const char* name;
    std::vector<BYTE> file;
    D3DFORMAT format;
    D3DXIMAGE_FILEFORMAT kind;
    int tolerance;
  };
  // Solid blocks: c0 = c1 = the quadrant colour in 565, all indices 0; DXT3/5 blocks lead with opaque alpha.
  std::vector<BYTE> dxt1Blocks, dxt3Blocks, dxt5Blocks;
  for (int by = 0; by < 4; ++by)
    for (int bx = 0; bx < 4; ++bx) {
      const WORD c = by < 2 ? (bx < 2 ? 0xF800 : 0x07E0) : (bx < 2 ? 0x001F : 0xFFFF);
      const std::vector<BYTE> colour = {BYTE(c), BYTE(c >> 8), BYTE(c), BYTE(c >> 8), 0, 0, 0, 0};
      dxt1Blocks.insert(dxt1Blocks.end(), colour.begin(), colour.end());
      dxt3Blocks.insert(dxt3Blocks.end(), 8, 0xFF);
      dxt3Blocks.insert(dxt3Blocks.end(), colour.begin(), colour.end());
      dxt5Blocks.insert(dxt5Blocks.end(), {255, 255, 0, 0, 0, 0, 0, 0});
      dxt5Blocks.insert(dxt5Blocks.end(), colour.begin(), colour.end());
    }
  const Case cases[] = {
      {"BMP", fixtures::Bmp(rgba, 16, 16), D3DFMT_UNKNOWN, D3DXIFF_BMP, 0},
      {"TGA", fixtures::Tga(rgba, 16, 16), D3DFMT_UNKNOWN, D3DXIFF_TGA, 0},
      {"JPEG", fixtures::Jpeg(rgba, 16, 16), D3DFMT_UNKNOWN, D3DXIFF_JPG, 40},
      {"GIF as DXT1", fixtures::Gif(rgba, 16, 16), D3DFMT_DXT1, D3DXIFF_GIF, 8},
      {"DDS DXT1 kept", fixtures::Dds(16, 16, 1, 0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0, dxt1Blocks), D3DFMT_UNKNOWN, D3DXIFF_DDS, 8},
      {"DDS DXT1 to A8R8G8B8", fixtures::Dds(16, 16, 1, 0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0, dxt1Blocks), D3DFMT_A8R8G8B8, D3DXIFF_DDS, 8},
      {"DDS DXT3 kept", fixtures::Dds(16, 16, 1, 0x4, D3DFMT_DXT3, 0, 0, 0, 0, 0, dxt3Blocks), D3DFMT_UNKNOWN, D3DXIFF_DDS, 8},
      {"DDS DXT5 kept", fixtures::Dds(16, 16, 1, 0x4, D3DFMT_DXT5, 0, 0, 0, 0, 0, dxt5Blocks), D3DFMT_UNKNOWN, D3DXIFF_DDS, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* t = Load(c.file, D3DX_DEFAULT, D3DX_DEFAULT, 1, c.format, D3DX_FILTER_NONE, &info);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(info.ImageFileFormat, c.kind);
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    const bool dxt = d.Format == D3DFMT_DXT1 || d.Format == D3DFMT_DXT3 || d.Format == D3DFMT_DXT5;
    EXPECT_EQ(dxt, c.format == D3DFMT_DXT1 || (c.kind == D3DXIFF_DDS && c.format == D3DFMT_UNKNOWN));
    std::vector<D3DCOLOR> px;
    if (dxt) {  // decode the blocks through an A8R8G8B8 copy
      IDirect3DTexture9* copy = nullptr;
      ASSERT_EQ(D3DXCreateTexture(device_, 16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &copy), D3D_OK);
      IDirect3DSurface9 *from = nullptr, *to = nullptr;
      t->GetSurfaceLevel(0, &from);
      copy->GetSurfaceLevel(0, &to);
      ASSERT_EQ(D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
      from->Release();
      to->Release();
      px = Read(copy);
      copy->Release();
    } else {
      px = Read(t);
    }
    EXPECT_TRUE(Near(px[3 * 16 + 3], kRed, c.tolerance));
    EXPECT_TRUE(Near(px[3 * 16 + 12], kGreen, c.tolerance));
    EXPECT_TRUE(Near(px[12 * 16 + 3], kBlue, c.tolerance));
    EXPECT_TRUE(Near(px[12 * 16 + 12], 0xFFFFFFFF, c.tolerance));
    t->Release();
  }
}

// A default-pool texture cannot be locked: it is filled through a system-memory copy.
TEST_F(D3DXTexture, DefaultPoolTextureIsFilled) {
  const auto png = fixtures::Png(fixtures::Quadrants(8, true), 8, 8);
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, png.data(), UINT(png.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0,
                                                nullptr, nullptr, &t),
            D3D_OK);
  IDirect3DSurface9* s = nullptr;
  t->GetSurfaceLevel(0, &s);
  CapturedImage img;
  ASSERT_EQ(CaptureSurface(s, &img), D3D_OK);
  EXPECT_EQ(img.Pixel(0, 0), kRed);
  EXPECT_EQ(img.Pixel(7, 0), kGreen);
  EXPECT_EQ(img.Pixel(0, 7), kBlue);
  s->Release();
  t->Release();
}

TEST_F(D3DXTexture, BadImagesFailWithoutATexture) {
  const auto png = fixtures::Png(fixtures::Quadrants(16, true), 16, 16);
  const std::vector<BYTE> cut(png.begin(), png.begin() + png.size() / 3), junk = {'n', 'o', 'p', 'e'};
  for (const auto* bytes : {&cut, &junk}) {
    IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(0x1);
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileInMemoryEx(device_, bytes->data(), UINT(bytes->size()), D3DX_DEFAULT,
                                                           D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                           D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr, &t)));
    EXPECT_EQ(t, nullptr);
  }
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(D3DXCreateTextureFromFileExW(device_, u"/nonexistent/file.png", D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                         D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 1, 1, 0, nullptr, nullptr, &t),
            D3DERR_NOTFOUND);
}

TEST_F(D3DXTexture, FromFileReadsTheNamedFile) {
  const auto png = fixtures::Png(fixtures::Quadrants(8, true), 8, 8);
  const std::string path = ::testing::TempDir() + "d3dx9_texture_test.png";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  IDirect3DTexture9* t = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXCreateTextureFromFileExW(device_, utf16::FromUtf8(path).c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                         D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, &info,
                                         nullptr, &t),
            D3D_OK);
  EXPECT_EQ(info.Width, 8u);
  EXPECT_EQ(Read(t)[7], kGreen);
  t->Release();
  std::remove(path.c_str());
}

TEST_F(D3DXTexture, CreateTextureAndFilterChain) {
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(D3DXCreateTexture(device_, 8, 4, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &t), D3D_OK);
  EXPECT_EQ(t->GetLevelCount(), 4u);  // 8x4, 4x2, 2x1, 1x1
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  // Left half black, right half white: the 1x1 level is mid grey.
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = x < 4 ? 0xFF000000 : 0xFFFFFFFF;
  t->UnlockRect(0);
  ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
  EXPECT_EQ(Read(t, 1), (std::vector<D3DCOLOR>{0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}));
  EXPECT_TRUE(Near(Read(t, 3)[0], 0xFF808080, 1));
  t->Release();

  ASSERT_EQ(D3DXCreateTexture(device_, 0, D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 256u);
  EXPECT_EQ(d.Height, 256u);
  t->Release();
}

TEST_F(D3DXTexture, LoadSurfaceFromSurfaceResizesAndConverts) {
  IDirect3DTexture9* src = Texture(4, 2, {kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue});
  struct Case {
    const char* name;
    UINT w, h;
    D3DFORMAT format;
    DWORD filter;
    std::vector<D3DCOLOR> want;
  };
  const Case cases[] = {
      {"halved with box", 2, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_BOX, {kRed, kBlue}},
      {"same size to R5G6B5", 4, 2, D3DFMT_R5G6B5, D3DX_FILTER_NONE, {kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue}},
      {"to one pixel", 1, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_TRIANGLE, {0xFF800080}},
      // Signed: red and green become U and V (255 -> 127, 0 -> -127); blue and alpha read back as 255.
      {"to V8U8", 4, 2, D3DFMT_V8U8, D3DX_FILTER_NONE, {0xFFFF00FF, 0xFFFF00FF, 0xFF0000FF, 0xFF0000FF, 0xFFFF00FF, 0xFFFF00FF, 0xFF0000FF, 0xFF0000FF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture9* dst = nullptr;
    ASSERT_EQ(device_->CreateTexture(c.w, c.h, 1, 0, c.format, D3DPOOL_MANAGED, &dst, nullptr), D3D_OK);
    IDirect3DSurface9 *from = nullptr, *to = nullptr, *back = nullptr;
    src->GetSurfaceLevel(0, &from);
    dst->GetSurfaceLevel(0, &to);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, c.filter, 0), D3D_OK);
    // Read back through A8R8G8B8.
    IDirect3DTexture9* check = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device_, c.w, c.h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &check), D3D_OK);
    check->GetSurfaceLevel(0, &back);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(back, nullptr, nullptr, to, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
    const auto px = Read(check);
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_TRUE(Near(px[i], c.want[i], 3)) << i;
    for (auto* s : {from, to, back}) s->Release();
    dst->Release();
    check->Release();
  }
  src->Release();
}

// Render targets cannot be locked: copies read and write them through system memory.
TEST_F(D3DXTexture, LoadSurfaceFromSurfaceWithRenderTargets) {
  IDirect3DTexture9 *target = nullptr, *target2 = nullptr, *managed = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target2, nullptr), D3D_OK);
  ASSERT_EQ(D3DXCreateTexture(device_, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  IDirect3DSurface9 *rt = nullptr, *rt2 = nullptr, *back = nullptr, *plain = nullptr;
  target->GetSurfaceLevel(0, &rt);
  target2->GetSurfaceLevel(0, &rt2);
  managed->GetSurfaceLevel(0, &plain);
  device_->GetRenderTarget(0, &back);
  device_->SetRenderTarget(0, rt);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  device_->SetRenderTarget(0, back);
  // Render target -> render target (halved), then render target -> managed.
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(rt2, nullptr, nullptr, rt, nullptr, nullptr, D3DX_FILTER_TRIANGLE, 0), D3D_OK);
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(plain, nullptr, nullptr, rt2, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
  const auto px = Read(managed);
  EXPECT_TRUE(Near(px[0], 0xFF00FF00));
  EXPECT_TRUE(Near(px[15], 0xFF00FF00));
  for (auto* s : {rt, rt2, back, plain}) s->Release();
  for (auto* t : {target, target2, managed}) t->Release();
}

TEST_F(D3DXTexture, NormalMapFromRedChannel) {
  // Height rises to the right in red: normals lean left (negative x), y flat.
  IDirect3DTexture9* src = Texture(4, 1, {0xFF000000, 0xFF400000, 0xFF800000, 0xFFC00000});
  IDirect3DTexture9* out = nullptr;
  ASSERT_EQ(D3DXCreateTexture(device_, 4, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &out), D3D_OK);
  ASSERT_EQ(D3DXComputeNormalMap(out, src, nullptr, D3DX_NORMALMAP_MIRROR, D3DX_CHANNEL_RED, 4.0f), D3D_OK);
  const auto px = Read(out);
  const int x = (px[1] >> 16) & 0xFF, y = (px[1] >> 8) & 0xFF, z = px[1] & 0xFF;
  EXPECT_LT(x, 100);
  EXPECT_NEAR(y, 128, 1);
  EXPECT_GT(z, 180);
  src->Release();
  out->Release();
}

}  // namespace
