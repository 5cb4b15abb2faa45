// Small image files written in memory for the tests.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "platform/base/win_types.h"

namespace fixtures {

// RGBA size x size image of four solid quadrants: red, green / blue, half-transparent white
// (alpha 128 when withAlpha, else 255).
std::vector<BYTE> Quadrants(int size, bool withAlpha);

std::vector<BYTE> Png(const std::vector<BYTE>& rgba, int w, int h);
std::vector<BYTE> Bmp(const std::vector<BYTE>& rgba, int w, int h);
std::vector<BYTE> Tga(const std::vector<BYTE>& rgba, int w, int h);
std::vector<BYTE> Jpeg(const std::vector<BYTE>& rgba, int w, int h);
// GIF with a palette of the distinct colours (at most 4), alpha dropped.
std::vector<BYTE> Gif(const std::vector<BYTE>& rgba, int w, int h);

// A PNG of any stored form, written by libpng (Adam7 passes when interlaced). `rows` holds each row's samples as
// stored: small samples packed into bytes, 16-bit ones big-endian. A palette is R,G,B triples; `paletteAlpha` the
// alpha of its first entries; `key` the grey or R,G,B sample that is transparent in other forms (none when empty).
struct PngForm {
  int width = 1, height = 1, depth = 8, colour = 0;  // colour: 0 grey, 2 RGB, 3 palette, 4 grey-alpha, 6 RGBA
  bool interlaced = false;
  std::vector<BYTE> palette, paletteAlpha;
  std::vector<unsigned> key;
};
std::vector<BYTE> PngOfForm(const PngForm& form, const std::vector<BYTE>& rows);

// DDS with a header for the given pixel format, followed by data as given.
std::vector<BYTE> Dds(DWORD w, DWORD h, DWORD mips, DWORD pfFlags, DWORD fourcc, DWORD bits, DWORD r, DWORD g,
                      DWORD b, DWORD a, const std::vector<BYTE>& data);

// An image read back as 8-bit RGB rows, such as a frame the player wrote; empty (w = h = 0) when the file
// cannot be read.
struct RgbImage {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * w + x) * 3]; }
  int Red(int x, int y) const { return At(x, y)[0]; }
  int Green(int x, int y) const { return At(x, y)[1]; }
  int Blue(int x, int y) const { return At(x, y)[2]; }
};

RgbImage ReadRgbImage(const std::filesystem::path& file);

}  // namespace fixtures
