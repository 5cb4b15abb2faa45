// Small image files written in memory for the tests.
#pragma once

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

// DDS with a header for the given pixel format, followed by data as given.
std::vector<BYTE> Dds(DWORD w, DWORD h, DWORD mips, DWORD pfFlags, DWORD fourcc, DWORD bits, DWORD r, DWORD g,
                      DWORD b, DWORD a, const std::vector<BYTE>& data);

}  // namespace fixtures
