#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "platform/d3dx9/pixel_image.h"
#include "tests/support/image_fixtures.h"

namespace {

using d3dx::PixelImage;
namespace fmt = d3dx::fmt;
namespace kind = d3dx::file_kind;

struct FileCase {
  const char* name;
  std::vector<BYTE> (*make)(const std::vector<BYTE>& rgba, int w, int h);
  DWORD kind;
  int tolerance;
  bool alpha;  // the form keeps alpha
};

// Every form decodes the 16x16 quadrant image to the right size and colours (BGRA).
TEST(D3DXImage, DecodesEachFileForm) {
  const auto rgba = fixtures::Quadrants(16, true);
  const FileCase cases[] = {
      {"PNG", fixtures::Png, kind::PNG, 0, true},   {"BMP", fixtures::Bmp, kind::BMP, 0, false},
      {"TGA", fixtures::Tga, kind::TGA, 0, true},   {"JPEG", fixtures::Jpeg, kind::JPG, 40, false},
      {"GIF", fixtures::Gif, kind::GIF, 0, false},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<BYTE> file = c.make(rgba, 16, 16);
    PixelImage img;
    ASSERT_TRUE(d3dx::DecodeImageFile(file.data(), file.size(), &img));
    EXPECT_EQ(img.width, 16u);
    EXPECT_EQ(img.height, 16u);
    EXPECT_EQ(img.fileKind, c.kind);
    ASSERT_EQ(img.format, fmt::A8R8G8B8);
    ASSERT_EQ(img.levels.size(), 1u);
    for (int y : {3, 12}) {
      for (int x : {3, 12}) {
        const BYTE* got = &img.levels[0][(y * 16 + x) * 4];
        const BYTE* want = &rgba[(y * 16 + x) * 4];
        EXPECT_NEAR(got[0], want[2], c.tolerance) << x << "," << y;
        EXPECT_NEAR(got[1], want[1], c.tolerance) << x << "," << y;
        EXPECT_NEAR(got[2], want[0], c.tolerance) << x << "," << y;
        EXPECT_EQ(got[3], c.alpha ? want[3] : 255) << x << "," << y;
      }
    }
  }
}

TEST(D3DXImage, DdsUncompressedFormats) {
  struct Case {
    const char* name;
    DWORD pfFlags, bits, r, g, b, a;
    std::vector<BYTE> pixel;  // one pixel as stored
    DWORD format;
    BYTE bgra[4];
  };
  const Case cases[] = {
      {"A8R8G8B8", 0x41, 32, 0xff0000, 0xff00, 0xff, 0xff000000, {10, 20, 30, 40}, fmt::A8R8G8B8, {10, 20, 30, 40}},
      {"X8R8G8B8", 0x40, 32, 0xff0000, 0xff00, 0xff, 0, {10, 20, 30, 0}, fmt::X8R8G8B8, {10, 20, 30, 255}},
      {"R5G6B5", 0x40, 16, 0xf800, 0x7e0, 0x1f, 0, {0x1f, 0xf8}, fmt::R5G6B5, {255, 0, 255, 255}},
      {"A8", 0x2, 8, 0, 0, 0, 0xff, {77}, fmt::A8, {0, 0, 0, 77}},
      {"L8", 0x20000, 8, 0xff, 0, 0, 0, {99}, fmt::L8, {99, 99, 99, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = fixtures::Dds(1, 1, 1, c.pfFlags, 0, c.bits, c.r, c.g, c.b, c.a, c.pixel);
    PixelImage img;
    ASSERT_TRUE(d3dx::DecodeImageFile(file.data(), file.size(), &img));
    EXPECT_EQ(img.fileKind, kind::DDS);
    ASSERT_EQ(img.format, c.format);
    std::vector<BYTE> bgra;
    ASSERT_TRUE(d3dx::ToBgra(img.format, 1, 1, img.levels[0].data(), &bgra));
    EXPECT_EQ(std::vector<BYTE>(bgra.begin(), bgra.end()), std::vector<BYTE>(c.bgra, c.bgra + 4));
  }
}

// One 4x4 block per format with end colours red and blue; the first row uses indices 0,1,2,3.
TEST(D3DXImage, DdsBlockFormatsDecode) {
  const BYTE red[4] = {0, 0, 255, 255}, blue[4] = {255, 0, 0, 255};
  const BYTE twoThirdsRed[4] = {85, 0, 170, 255}, oneThirdRed[4] = {170, 0, 85, 255};
  const BYTE half[4] = {127, 0, 127, 255}, clear[4] = {0, 0, 0, 0};
  struct Case {
    const char* name;
    DWORD fourcc;
    std::vector<BYTE> block;
    std::vector<const BYTE*> row0;
    std::vector<BYTE> alpha0;  // alpha of the first row
  };
  const std::vector<BYTE> fourColour = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};  // c0 red > c1 blue
  const std::vector<BYTE> threeColour = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};  // c0 blue < c1 red
  std::vector<BYTE> dxt3(8, 0x88);  // every alpha 8/15
  dxt3.insert(dxt3.end(), fourColour.begin(), fourColour.end());
  std::vector<BYTE> dxt5 = {255, 0, 0, 0, 0, 0, 0, 0};  // alphas index 0 (255) everywhere...
  dxt5[2] = 0x01;                                        // ...but pixel 0 takes index 1 (0)
  dxt5.insert(dxt5.end(), fourColour.begin(), fourColour.end());
  const std::vector<const BYTE*> redBlue = {red, blue, twoThirdsRed, oneThirdRed};
  const Case cases[] = {
      {"DXT1 four colours", fmt::DXT1, fourColour, redBlue, {255, 255, 255, 255}},
      {"DXT1 punch-through", fmt::DXT1, threeColour, {blue, red, half, clear}, {255, 255, 255, 0}},
      {"DXT3", fmt::DXT3, dxt3, redBlue, {136, 136, 136, 136}},
      {"DXT5", fmt::DXT5, dxt5, redBlue, {0, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = fixtures::Dds(4, 4, 1, 0x4, c.fourcc, 0, 0, 0, 0, 0, c.block);
    PixelImage img;
    ASSERT_TRUE(d3dx::DecodeImageFile(file.data(), file.size(), &img));
    EXPECT_EQ(img.format, c.fourcc);
    std::vector<BYTE> bgra;
    ASSERT_TRUE(d3dx::ToBgra(img.format, 4, 4, img.levels[0].data(), &bgra));
    for (int x = 0; x < 4; ++x) {
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(bgra[x * 4 + ch], c.row0[x][ch], 1) << "pixel " << x << " channel " << ch;
      EXPECT_EQ(bgra[x * 4 + 3], c.alpha0[x]) << "pixel " << x;
    }
  }
}

TEST(D3DXImage, DxtEncodeRoundTrips) {
  const auto rgba = fixtures::Quadrants(8, true);
  std::vector<BYTE> bgra(rgba.size());
  for (size_t i = 0; i < rgba.size(); i += 4) bgra[i] = rgba[i + 2], bgra[i + 1] = rgba[i + 1], bgra[i + 2] = rgba[i], bgra[i + 3] = rgba[i + 3];
  for (DWORD f : {fmt::DXT1, fmt::DXT3, fmt::DXT5}) {
    SCOPED_TRACE(f);
    std::vector<BYTE> blocks, back;
    ASSERT_TRUE(d3dx::FromBgra(f, 8, 8, bgra.data(), &blocks));
    EXPECT_EQ(blocks.size(), f == fmt::DXT1 ? 32u : 64u);
    ASSERT_TRUE(d3dx::ToBgra(f, 8, 8, blocks.data(), &back));
    for (size_t i = 0; i < bgra.size(); ++i) {
      if (i % 4 == 3 && f == fmt::DXT1) {
        EXPECT_EQ(back[i], bgra[i] < 128 ? 0 : 255) << i;  // one-bit alpha
      } else {
        EXPECT_NEAR(back[i], bgra[i], 8) << i;
      }
    }
  }
}

TEST(D3DXImage, RejectsBadAndTruncatedData) {
  const auto rgba = fixtures::Quadrants(16, true);
  const auto png = fixtures::Png(rgba, 16, 16);
  const auto dxt = fixtures::Dds(8, 8, 4, 0x4, d3dx::FourCC('D', 'X', 'T', '5'), 0, 0, 0, 0, 0, std::vector<BYTE>(64 + 16 + 16 + 16, 0));
  auto hugeDds = fixtures::Dds(1, 1, 1, 0x4, d3dx::FourCC('D', 'X', 'T', '1'), 0, 0, 0, 0, 0, std::vector<BYTE>(8, 0));
  hugeDds[12] = hugeDds[13] = hugeDds[14] = 0x7F;  // height near 2^31
  auto oddFourCC = dxt;
  oddFourCC[84] = 'Z';
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"PNG cut in half", std::vector<BYTE>(png.begin(), png.begin() + png.size() / 2)},
      {"PNG signature only", std::vector<BYTE>(png.begin(), png.begin() + 8)},
      {"DDS header only", std::vector<BYTE>(dxt.begin(), dxt.begin() + 128)},
      {"DDS last mip cut", std::vector<BYTE>(dxt.begin(), dxt.end() - 1)},
      {"DDS huge size", hugeDds},
      {"DDS unknown FourCC", oddFourCC},
  };
  PixelImage ok;
  ASSERT_TRUE(d3dx::DecodeImageFile(dxt.data(), dxt.size(), &ok));
  EXPECT_EQ(ok.levels.size(), 4u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copy into an exactly sized heap block so reading past the end trips the address sanitizer.
    std::unique_ptr<BYTE[]> exact(new BYTE[c.bytes.size() + 1]);
    if (!c.bytes.empty()) std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
    PixelImage img;
    EXPECT_FALSE(d3dx::DecodeImageFile(exact.get(), c.bytes.size(), &img));
  }
}

TEST(D3DXImage, ResizeFilters) {
  // 2x1 black | white, widened to 4x1.
  const std::vector<BYTE> src = {0, 0, 0, 255, 255, 255, 255, 255};
  struct Case {
    const char* name;
    DWORD filter;
    BYTE expect[4];  // blue channel of each output pixel
  };
  const Case cases[] = {
      {"none copies into the corner", 1, {0, 255, 0, 0}},
      {"point", 2, {0, 0, 255, 255}},
      {"triangle", 4, {0, 64, 191, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = d3dx::ResizeBgra(src.data(), 2, 1, 4, 1, c.filter);
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(out[x * 4], c.expect[x], 1) << x;
  }
  // Halving averages.
  const auto half = d3dx::ResizeBgra(src.data(), 2, 1, 1, 1, 4);
  EXPECT_NEAR(half[0], 128, 1);
  EXPECT_EQ(half[3], 255);
}

}  // namespace
