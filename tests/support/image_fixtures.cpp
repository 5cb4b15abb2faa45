#include "tests/support/image_fixtures.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <png.h>

#include <csetjmp>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace fixtures {

namespace {

void Sink(void* ctx, void* data, int size) {
  auto* v = static_cast<std::vector<BYTE>*>(ctx);
  const BYTE* p = static_cast<const BYTE*>(data);
  v->insert(v->end(), p, p + size);
}

void Put32(std::vector<BYTE>& v, DWORD x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<BYTE>(x >> (8 * i)));
}

void Put16(std::vector<BYTE>& v, unsigned x) {
  v.push_back(static_cast<BYTE>(x));
  v.push_back(static_cast<BYTE>(x >> 8));
}

}  // namespace

std::vector<BYTE> Quadrants(int size, bool withAlpha) {
  std::vector<BYTE> px(static_cast<size_t>(size) * size * 4);
  const BYTE colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                              {255, 255, 255, static_cast<BYTE>(withAlpha ? 128 : 255)}};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      std::memcpy(&px[(y * size + x) * 4], colours[(y >= size / 2) * 2 + (x >= size / 2)], 4);
  return px;
}

std::vector<BYTE> Png(const std::vector<BYTE>& rgba, int w, int h) {
  std::vector<BYTE> out;
  stbi_write_png_to_func(Sink, &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

namespace {

void PngSink(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void PngFlush(png_structp) {}

}  // namespace

std::vector<BYTE> PngOfForm(const PngForm& form, const std::vector<BYTE>& rows) {
  std::vector<BYTE> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
  const size_t pitch = (static_cast<size_t>(form.width) * channels[form.colour] * form.depth + 7) / 8;
  std::vector<png_bytep> pointers(static_cast<size_t>(form.height));
  for (size_t y = 0; y < pointers.size(); ++y) pointers[y] = const_cast<BYTE*>(rows.data()) + y * pitch;
  std::vector<png_color> palette(form.palette.size() / 3);
  for (size_t i = 0; i < palette.size(); ++i)
    palette[i] = {form.palette[i * 3], form.palette[i * 3 + 1], form.palette[i * 3 + 2]};
  png_color_16 key{};
  if (form.key.size() == 1) key.gray = static_cast<png_uint_16>(form.key[0]);
  if (form.key.size() == 3)
    key.red = static_cast<png_uint_16>(form.key[0]), key.green = static_cast<png_uint_16>(form.key[1]),
    key.blue = static_cast<png_uint_16>(form.key[2]);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, &out, PngSink, PngFlush);
    png_set_IHDR(png, info, form.width, form.height, form.depth, form.colour,
                 form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!form.paletteAlpha.empty() || !form.key.empty())
      png_set_tRNS(png, info, form.paletteAlpha.empty() ? nullptr : const_cast<BYTE*>(form.paletteAlpha.data()),
                   static_cast<int>(form.paletteAlpha.size()), form.key.empty() ? nullptr : &key);
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
  } else {
    out.clear();
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<BYTE> Bmp(const std::vector<BYTE>& rgba, int w, int h) {
  std::vector<BYTE> rgb;
  for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
  std::vector<BYTE> out;
  stbi_write_bmp_to_func(Sink, &out, w, h, 3, rgb.data());
  return out;
}

std::vector<BYTE> Tga(const std::vector<BYTE>& rgba, int w, int h) {
  std::vector<BYTE> out;
  stbi_write_tga_to_func(Sink, &out, w, h, 4, rgba.data());
  return out;
}

std::vector<BYTE> Jpeg(const std::vector<BYTE>& rgba, int w, int h) {
  std::vector<BYTE> out;
  stbi_write_jpg_to_func(Sink, &out, w, h, 4, rgba.data(), 95);
  return out;
}

// LZW with a clear code before every pixel keeps every code 3 bits wide.
std::vector<BYTE> Gif(const std::vector<BYTE>& rgba, int w, int h) {
  std::vector<std::array<BYTE, 3>> palette;
  std::vector<BYTE> indices;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const std::array<BYTE, 3> c = {rgba[i], rgba[i + 1], rgba[i + 2]};
    auto it = std::find(palette.begin(), palette.end(), c);
    if (it == palette.end()) it = palette.insert(palette.end(), c);
    indices.push_back(static_cast<BYTE>(it - palette.begin()));
  }
  palette.resize(4);
  std::vector<BYTE> out = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(out, w);
  Put16(out, h);
  out.insert(out.end(), {0x81, 0, 0});  // global table of 4 entries
  for (const auto& c : palette) out.insert(out.end(), c.begin(), c.end());
  out.push_back(',');
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, w);
  Put16(out, h);
  out.push_back(0);
  out.push_back(2);  // minimum code size
  std::vector<BYTE> bits;
  unsigned acc = 0, n = 0;
  auto emit = [&](unsigned code) {
    acc |= code << n;
    n += 3;
    while (n >= 8) bits.push_back(static_cast<BYTE>(acc)), acc >>= 8, n -= 8;
  };
  for (BYTE i : indices) emit(4), emit(i);
  emit(5);
  if (n) bits.push_back(static_cast<BYTE>(acc));
  for (size_t i = 0; i < bits.size(); i += 255) {
    const size_t len = std::min<size_t>(255, bits.size() - i);
    out.push_back(static_cast<BYTE>(len));
    out.insert(out.end(), bits.begin() + i, bits.begin() + i + len);
  }
  out.push_back(0);
  out.push_back(';');
  return out;
}

std::vector<BYTE> Dds(DWORD w, DWORD h, DWORD mips, DWORD pfFlags, DWORD fourcc, DWORD bits, DWORD r, DWORD g,
                      DWORD b, DWORD a, const std::vector<BYTE>& data) {
  std::vector<BYTE> out = {'D', 'D', 'S', ' '};
  Put32(out, 124);
  Put32(out, 0x1007 | (mips > 1 ? 0x20000 : 0));  // caps, height, width, pixel format (+ mip count)
  Put32(out, h);
  Put32(out, w);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, mips);
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  Put32(out, 32);
  Put32(out, pfFlags);
  Put32(out, fourcc);
  Put32(out, bits);
  Put32(out, r);
  Put32(out, g);
  Put32(out, b);
  Put32(out, a);
  Put32(out, 0x1000);
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

RgbImage ReadRgbImage(const std::filesystem::path& file) {
  RgbImage image;
  int channels = 0;
  unsigned char* data = stbi_load(file.string().c_str(), &image.w, &image.h, &channels, 3);
  if (data == nullptr) return RgbImage{};
  image.rgb.assign(data, data + static_cast<std::size_t>(image.w) * image.h * 3);
  stbi_image_free(data);
  return image;
}

}  // namespace fixtures
