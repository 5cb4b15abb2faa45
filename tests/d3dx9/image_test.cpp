#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <stb/stb_image.h>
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

// Rows of samples for a PNG form, each sample one of a few values, so transparency keys match some pixels; 16-bit
// values share their high byte with others, so a key is told from them only by all sixteen bits.
std::vector<BYTE> PngSamples(const fixtures::PngForm& form, unsigned seed) {
  const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
  const size_t perRow = static_cast<size_t>(form.width) * channels[form.colour];
  const size_t pitch = (perRow * form.depth + 7) / 8;
  std::vector<BYTE> rows(pitch * form.height, 0);
  std::mt19937 random(seed);
  const unsigned top = (1u << form.depth) - 1;
  const unsigned values[4] = {0, top, top / 3, form.depth == 16 ? 0x12FFu : top / 2};
  for (int y = 0; y < form.height; ++y) {
    BYTE* row = rows.data() + y * pitch;
    for (size_t i = 0; i < perRow; ++i) {
      const unsigned v = values[random() % 4];
      if (form.depth == 16) {
        row[i * 2] = static_cast<BYTE>(v >> 8), row[i * 2 + 1] = static_cast<BYTE>(v);
      } else if (form.depth == 8) {
        row[i] = static_cast<BYTE>(v);
      } else {
        const size_t bit = i * form.depth;
        row[bit / 8] |= static_cast<BYTE>(v << (8 - form.depth - bit % 8));
      }
    }
  }
  return rows;
}

// The reference decoder's pixels of a file as B,G,R,A; empty when it refuses the file.
std::vector<BYTE> ReferenceBgra(const std::vector<BYTE>& file) {
  int w = 0, h = 0, n = 0;
  stbi_uc* rgba = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 4);
  if (!rgba) return {};
  std::vector<BYTE> bgra(rgba, rgba + static_cast<size_t>(w) * h * 4);
  stbi_image_free(rgba);
  for (size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
  return bgra;
}

// Every stored form of PNG, plain and interlaced, decodes to the reference decoder's pixels: grey, RGB, grey and
// RGBA with alpha, palettes, at each bit depth, with transparency chunks.
TEST(D3DXImage, PngFormsDecodeAsTheReferenceDoes) {
  struct Form {
    const char* name;
    int colour;
    std::vector<int> depths;
    bool key;  // with a transparency chunk
  };
  const Form forms[] = {
      {"grey", 0, {1, 2, 4, 8, 16}, false},  {"grey, keyed", 0, {1, 2, 4, 8, 16}, true},
      {"RGB", 2, {8, 16}, false},            {"RGB, keyed", 2, {8, 16}, true},
      {"palette", 3, {1, 2, 4, 8}, false},   {"palette with alpha", 3, {1, 2, 4, 8}, true},
      {"grey and alpha", 4, {8, 16}, false}, {"RGBA", 6, {8, 16}, false},
  };
  for (const Form& f : forms) {
    for (const int depth : f.depths) {
      for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(depth) + " bits" + (interlaced ? ", interlaced" : ""));
        fixtures::PngForm form;
        form.width = 37, form.height = 23, form.depth = depth, form.colour = f.colour, form.interlaced = interlaced;
        const unsigned top = (1u << depth) - 1;
        if (f.colour == 3) {
          for (unsigned i = 0; i <= top; ++i) form.palette.insert(form.palette.end(), {BYTE(i * 7), BYTE(i * 31), BYTE(255 - i)});
          const std::vector<BYTE> alpha = {0, 100, 200};  // later entries stay opaque
          if (f.key) form.paletteAlpha.assign(alpha.begin(), alpha.begin() + std::min(3u, top + 1));
        } else if (f.key) {
          form.key.assign(f.colour == 2 ? 3 : 1, depth == 16 ? 0x12FFu : top / 3);
        }
        const std::vector<BYTE> file = fixtures::PngOfForm(form, PngSamples(form, depth * 16 + f.colour));
        ASSERT_FALSE(file.empty());
        const std::vector<BYTE> want = ReferenceBgra(file);
        ASSERT_EQ(want.size(), size_t{37} * 23 * 4);
        PixelImage img;
        ASSERT_TRUE(d3dx::DecodeImageFile(file.data(), file.size(), &img));
        EXPECT_EQ(img.width, 37u);
        EXPECT_EQ(img.height, 23u);
        EXPECT_EQ(img.fileKind, kind::PNG);
        ASSERT_EQ(img.levels.size(), 1u);
        EXPECT_EQ(img.levels[0], want);
        // Decoded straight into rows wider than the image, as into a texture's level: the rest is not touched.
        std::vector<BYTE> rows(size_t{23} * 40 * 4, 0xAB);
        ASSERT_TRUE(d3dx::DecodePngRows(file.data(), file.size(), 37, 23, rows.data(), 40 * 4));
        for (size_t y = 0; y < 23; ++y) {
          EXPECT_EQ(std::memcmp(&rows[y * 160], &want[y * 148], 148), 0) << y;
          EXPECT_EQ(rows[y * 160 + 150], 0xAB) << y;
        }
      }
    }
  }
}

// A broken or odd PNG is refused exactly when the reference decoder refuses it, and read as it reads it otherwise.
TEST(D3DXImage, PngRefusedAsTheReferenceRefuses) {
  fixtures::PngForm form;
  form.width = 16, form.height = 16, form.colour = 2;
  const std::vector<BYTE> good = fixtures::PngOfForm(form, PngSamples(form, 7));
  form.colour = 3;
  form.palette.assign(2 * 3, 90);
  form.depth = 1;
  const std::vector<BYTE> palette = fixtures::PngOfForm(form, PngSamples(form, 7));
  // Where a chunk of the file starts.
  auto chunk = [](const std::vector<BYTE>& file, const char* type) {
    for (size_t at = 8; at + 8 <= file.size();) {
      if (std::memcmp(&file[at + 4], type, 4) == 0) return at;
      at += 12 + ((size_t{file[at]} << 24) | (size_t{file[at + 1]} << 16) | (size_t{file[at + 2]} << 8) | file[at + 3]);
    }
    return size_t{0};
  };
  auto with = [](std::vector<BYTE> file, size_t at, std::vector<BYTE> bytes) {
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    return file;
  };
  auto cut = [](const std::vector<BYTE>& file, size_t size) { return std::vector<BYTE>(file.begin(), file.begin() + size); };
  auto insert = [](std::vector<BYTE> file, size_t at, std::vector<BYTE> bytes) {
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
    return file;
  };
  const size_t idat = chunk(good, "IDAT"), iend = chunk(good, "IEND");
  const std::vector<BYTE> trns = {0, 0, 0, 6, 't', 'R', 'N', 'S', 0, 1, 0, 2, 0, 3, 0, 0, 0, 0};
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  const Case cases[] = {
      {"whole", good},
      {"header only", cut(good, 33)},
      {"cut in the image data", cut(good, idat + 20)},
      {"cut before the end chunk", cut(good, iend)},
      {"end chunk without its checksum", cut(good, good.size() - 4)},
      {"image data checksum wrong", with(good, iend - 1, {BYTE(good[iend - 1] ^ 0xFF)})},
      {"stream checksum wrong", with(good, iend - 5, {BYTE(good[iend - 5] ^ 0xFF)})},
      {"deflate stream broken", with(good, idat + 10, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"zero width", with(good, 16, {0, 0, 0, 0})},
      {"wider than the largest side", with(good, 16, {0, 0, 0x40, 1})},
      {"bad colour type", with(good, 25, {5})},
      {"16-bit palette", with(palette, 24, {16})},
      {"bad interlace method", with(good, 28, {2})},
      {"unknown critical chunk", insert(good, idat, {0, 0, 0, 0, 'Z', 'Z', 'Z', 'Z', 0, 0, 0, 0})},
      {"unknown ancillary chunk", insert(good, idat, {0, 0, 0, 0, 'z', 'z', 'z', 'z', 0, 0, 0, 0})},
      {"transparency after the image data", insert(good, iend, trns)},
      {"palette image without its palette", [&] {
         std::vector<BYTE> file = palette;
         const size_t plte = chunk(file, "PLTE");
         file.erase(file.begin() + static_cast<std::ptrdiff_t>(plte), file.begin() + static_cast<std::ptrdiff_t>(plte + 12 + 6));
         return file;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<BYTE> want = ReferenceBgra(c.bytes);
    // An exactly sized copy, so reading past the end trips the address sanitizer.
    std::unique_ptr<BYTE[]> exact(new BYTE[c.bytes.size()]);
    std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
    PixelImage img;
    ASSERT_EQ(d3dx::DecodeImageFile(exact.get(), c.bytes.size(), &img), !want.empty());
    if (!want.empty()) EXPECT_EQ(img.levels[0], want);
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
