// PNG files decoded a row at a time, straight into where their pixels are to live: the inflated data is never held
// whole beside the image. The pixels and the files refused are those of the other decoders here: 8 bits a channel
// (16-bit samples keep their high byte), palettes and transparency chunks made alpha, CRCs and the stream checksum
// not checked.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/d3dx9/pixel_image.h"

namespace d3dx {

namespace {

struct Source {
  const BYTE* data;
  size_t size;
  size_t at;
};

void ReadSource(png_structp png, png_bytep out, size_t bytes) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  // A file that ends just after its end chunk's type, without the checksum, is whole (as the other decoders read it).
  const size_t at = source->at;
  if (bytes == 4 && at == source->size && at >= 12 && std::memcmp(source->data + at - 4, "IEND", 4) == 0) {
    std::memset(out, 0, bytes);
    return;
  }
  if (bytes > source->size - source->at) png_error(png, "file cut short");
  std::memcpy(out, source->data + source->at, bytes);
  source->at += bytes;
}

// Errors end the decode (and are not printed); warnings are dropped.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Ignore(png_structp, png_const_charp) {}

// What a chunk walk tells before decoding: a transparency chunk after the image data makes the file refused (as the
// other decoders refuse it), and an iPhone file (its first chunk CgBI) is left to them.
struct ChunkWalk {
  bool refused = false;
  bool iphone = false;
};

ChunkWalk WalkChunks(const BYTE* d, size_t n) {
  ChunkWalk walk;
  bool data = false;
  for (size_t at = 8; at + 8 <= n;) {
    const size_t length = (size_t{d[at]} << 24) | (size_t{d[at + 1]} << 16) | (size_t{d[at + 2]} << 8) | d[at + 3];
    const BYTE* type = d + at + 4;
    if (at == 8 && std::memcmp(type, "CgBI", 4) == 0) walk.iphone = true;
    if (std::memcmp(type, "IDAT", 4) == 0) data = true;
    if (data && std::memcmp(type, "tRNS", 4) == 0) walk.refused = true;
    if (std::memcmp(type, "IEND", 4) == 0 || length > n - at - 8) break;
    at += 12 + length;
  }
  return walk;
}

// The body of a decode, between libpng's set-up and tear-down; an error jumps out of it. With `target`, the image is
// decoded as B,G,R,A into the rows it gives, when its size is the one given; without, only its header is read for
// its size and form. Holds no object with a destructor, which the jump would skip.
bool ReadPng(png_structp png, png_infop info, UINT* width, UINT* height, bool* interlaced, const PngRowTarget* target) {
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide || size_t{w} * h > kMaxImagePixels) return false;
  if (!target) {
    *width = w;
    *height = h;
    *interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    return true;
  }
  if (w != *width || h != *height) return false;
  png_set_expand(png);  // palettes, small grey samples and transparency chunks to 8-bit channels with alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);  // interlaced passes fill in the rows already written
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{w} * 4) return false;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < h; ++y) {
      BYTE* row = target->row(target->context, y);
      if (!row) return false;
      png_read_row(png, row, nullptr);
    }
  }
  png_read_end(png, nullptr);  // the file must run on to its end chunk
  return true;
}

bool RunPng(const BYTE* d, size_t n, UINT* width, UINT* height, bool* interlaced, const PngRowTarget* target) {
  if (n < 8 || png_sig_cmp(d, 0, 8) != 0) return false;
  const ChunkWalk walk = WalkChunks(d, n);
  if (walk.refused || walk.iphone) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  Source source{d, n, 0};
  volatile bool ok = false;
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &source, ReadSource);
    ok = ReadPng(png, info, width, height, interlaced, target);
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return ok;
}

}  // namespace

bool IsRowDecodedPng(const BYTE* data, size_t size) {
  return size >= 8 && png_sig_cmp(data, 0, 8) == 0 && !WalkChunks(data, size).iphone;
}

bool ReadPngSize(const BYTE* data, size_t size, UINT* width, UINT* height, bool* interlaced) {
  bool passes = false;
  return RunPng(data, size, width, height, interlaced ? interlaced : &passes, nullptr);
}

bool DecodePngRows(const BYTE* data, size_t size, UINT width, UINT height, const PngRowTarget& target) {
  bool interlaced = false;
  return RunPng(data, size, &width, &height, &interlaced, &target);
}

bool DecodePngRows(const BYTE* data, size_t size, UINT width, UINT height, BYTE* rows, size_t pitch) {
  if (!rows || pitch < size_t{width} * 4) return false;
  struct Rows {
    BYTE* first;
    size_t pitch;
  } place{rows, pitch};
  const PngRowTarget target{[](void* context, UINT y) {
                              auto* p = static_cast<Rows*>(context);
                              return p->first + y * p->pitch;
                            },
                            &place};
  return DecodePngRows(data, size, width, height, target);
}

}  // namespace d3dx
