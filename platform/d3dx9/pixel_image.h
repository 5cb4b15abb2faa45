// CPU images for the D3DX texture functions: decoding image files, converting
// between pixel formats and resampling. Pixel rows are stored top row first.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/base/win_types.h"

namespace d3dx {

constexpr DWORD FourCC(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
         (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

// Pixel formats by their D3DFORMAT numbers.
namespace fmt {
constexpr DWORD Unknown = 0, R8G8B8 = 20, A8R8G8B8 = 21, X8R8G8B8 = 22, R5G6B5 = 23, X1R5G5B5 = 24,
                A1R5G5B5 = 25, A4R4G4B4 = 26, A8 = 28, A8B8G8R8 = 32, X8B8G8R8 = 33, L8 = 50, A8L8 = 51,
                V8U8 = 60, Q8W8V8U8 = 63, V16U16 = 64;
constexpr DWORD DXT1 = FourCC('D', 'X', 'T', '1'), DXT3 = FourCC('D', 'X', 'T', '3'), DXT5 = FourCC('D', 'X', 'T', '5');
}  // namespace fmt

// File kinds by their D3DXIMAGE_FILEFORMAT numbers; GIF has none on the platform.
namespace file_kind {
constexpr DWORD BMP = 0, JPG = 1, TGA = 2, PNG = 3, DDS = 4, GIF = 9;
}

// Images larger than this on a side, or in all, are refused: no real texture is, and it bounds
// allocation (256 MB of pixels at most).
constexpr UINT kMaxImageSide = 16384;
constexpr size_t kMaxImagePixels = size_t{64} << 20;

struct PixelImage {
  UINT width = 0;
  UINT height = 0;
  DWORD format = fmt::Unknown;
  DWORD fileKind = file_kind::BMP;
  std::vector<std::vector<BYTE>> levels;  // mip levels of the top surface, each tightly packed
};

bool IsBlockFormat(DWORD format);
// Bytes per pixel of an uncompressed format we handle, 0 for block or unknown formats.
UINT BytesPerPixel(DWORD format);
// Bytes of one row (one row of 4x4 blocks for DXT); 0 for an unknown format.
size_t RowPitch(DWORD format, UINT width);
size_t RowCount(DWORD format, UINT height);
size_t LevelSize(DWORD format, UINT width, UINT height);

// Decodes PNG, JPEG, BMP, TGA, GIF (first frame) or DDS. Fails on anything else, on
// truncated or corrupt data and on images beyond kMaxImageSide.
bool DecodeImageFile(const void* data, size_t size, PixelImage* out);
bool ReadDds(const BYTE* data, size_t size, PixelImage* out);

// PNG files other than iPhone ones are decoded a row at a time, straight into the memory that keeps the pixels.
bool IsRowDecodedPng(const BYTE* data, size_t size);
// The size (and whether it is interlaced) from such a PNG's header; false for a file refused there (or beyond
// kMaxImageSide).
bool ReadPngSize(const BYTE* data, size_t size, UINT* width, UINT* height, bool* interlaced = nullptr);
// Where each decoded row goes: `row` gives the memory of row y (width * 4 bytes), asked for in order, and again for
// each pass of an interlaced file (which then needs every row kept). A null row ends the decode as failed.
struct PngRowTarget {
  BYTE* (*row)(void* context, UINT y);
  void* context;
};
// Decodes such a PNG of the given size as B,G,R,A rows. False, with the rows partly written, on a file refused, cut
// short or corrupt, or of another size.
bool DecodePngRows(const BYTE* data, size_t size, UINT width, UINT height, const PngRowTarget& target);
// The same into row y at rows + y * pitch (pitch at least width * 4).
bool DecodePngRows(const BYTE* data, size_t size, UINT width, UINT height, BYTE* rows, size_t pitch);

// Converts one level to B,G,R,A bytes per pixel and back. Signed formats map -1..1 to 0..255
// (U to red, V to green, W to blue, Q to alpha; channels a format lacks read 255).
bool ToBgra(DWORD format, UINT width, UINT height, const BYTE* src, std::vector<BYTE>* out);
bool FromBgra(DWORD format, UINT width, UINT height, const BYTE* bgra, std::vector<BYTE>* out);

// Resamples a BGRA image. filter is the D3DX_FILTER value (low byte: NONE 1 copies into the top
// left corner and leaves the rest transparent black, POINT 2 picks nearest, BOX 5 averages the
// covered pixels, others filter with a triangle).
std::vector<BYTE> ResizeBgra(const BYTE* src, UINT sw, UINT sh, UINT dw, UINT dh, DWORD filter);

}  // namespace d3dx
