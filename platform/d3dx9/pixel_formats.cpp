// Pixel format sizes, conversion to and from BGRA bytes, and resampling.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <stb/stb_dxt.h>

#include "platform/d3dx9/pixel_image.h"

namespace d3dx {

bool IsBlockFormat(DWORD f) { return f == fmt::DXT1 || f == fmt::DXT3 || f == fmt::DXT5; }

UINT BytesPerPixel(DWORD f) {
  switch (f) {
    case fmt::A8R8G8B8: case fmt::X8R8G8B8: case fmt::A8B8G8R8: case fmt::X8B8G8R8:
    case fmt::Q8W8V8U8: case fmt::V16U16:
      return 4;
    case fmt::R8G8B8:
      return 3;
    case fmt::R5G6B5: case fmt::X1R5G5B5: case fmt::A1R5G5B5: case fmt::A4R4G4B4: case fmt::A8L8: case fmt::V8U8:
      return 2;
    case fmt::A8: case fmt::L8:
      return 1;
    default:
      return 0;
  }
}

size_t RowPitch(DWORD f, UINT width) {
  if (IsBlockFormat(f)) return static_cast<size_t>(std::max(1u, (width + 3) / 4)) * (f == fmt::DXT1 ? 8 : 16);
  return static_cast<size_t>(width) * BytesPerPixel(f);
}

size_t RowCount(DWORD f, UINT height) { return IsBlockFormat(f) ? std::max(1u, (height + 3) / 4) : height; }

size_t LevelSize(DWORD f, UINT width, UINT height) { return RowPitch(f, width) * RowCount(f, height); }

namespace {

BYTE Expand(unsigned v, unsigned bits) { return static_cast<BYTE>(bits == 0 ? 0 : (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1)); }

void Rgb565(unsigned c, BYTE* bgr) {
  bgr[2] = Expand((c >> 11) & 31, 5);
  bgr[1] = Expand((c >> 5) & 63, 6);
  bgr[0] = Expand(c & 31, 5);
}

unsigned U16(const BYTE* p) { return p[0] | (p[1] << 8); }
DWORD U32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

// Decodes one 8-byte colour block into 16 BGRA pixels. Three-colour mode (c0 <= c1) with its
// transparent black is only honoured for DXT1.
void DecodeColourBlock(const BYTE* b, bool dxt1, BYTE out[16][4]) {
  const unsigned c0 = U16(b), c1 = U16(b + 2);
  BYTE pal[4][4];
  Rgb565(c0, pal[0]);
  Rgb565(c1, pal[1]);
  pal[0][3] = pal[1][3] = 255;
  const bool four = !dxt1 || c0 > c1;
  for (int ch = 0; ch < 3; ++ch) {
    if (four) {
      pal[2][ch] = static_cast<BYTE>((2 * pal[0][ch] + pal[1][ch] + 1) / 3);
      pal[3][ch] = static_cast<BYTE>((pal[0][ch] + 2 * pal[1][ch] + 1) / 3);
    } else {
      pal[2][ch] = static_cast<BYTE>((pal[0][ch] + pal[1][ch]) / 2);
      pal[3][ch] = 0;
    }
  }
  pal[2][3] = 255;
  pal[3][3] = four ? 255 : 0;
  const DWORD idx = U32(b + 4);
  for (int i = 0; i < 16; ++i) std::memcpy(out[i], pal[(idx >> (2 * i)) & 3], 4);
}

void DecodeAlpha5(const BYTE* b, BYTE out[16][4]) {
  BYTE a[8] = {b[0], b[1]};
  if (a[0] > a[1]) {
    for (int i = 1; i < 7; ++i) a[i + 1] = static_cast<BYTE>(((7 - i) * a[0] + i * a[1] + 3) / 7);
  } else {
    for (int i = 1; i < 5; ++i) a[i + 1] = static_cast<BYTE>(((5 - i) * a[0] + i * a[1] + 2) / 5);
    a[6] = 0;
    a[7] = 255;
  }
  std::uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(b[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) out[i][3] = a[(bits >> (3 * i)) & 7];
}

void DecodeBlocks(DWORD f, UINT w, UINT h, const BYTE* src, BYTE* dst) {
  const size_t blockBytes = f == fmt::DXT1 ? 8 : 16;
  const UINT bw = std::max(1u, (w + 3) / 4), bh = std::max(1u, (h + 3) / 4);
  for (UINT by = 0; by < bh; ++by) {
    for (UINT bx = 0; bx < bw; ++bx) {
      const BYTE* b = src + (static_cast<size_t>(by) * bw + bx) * blockBytes;
      BYTE px[16][4];
      if (f == fmt::DXT1) {
        DecodeColourBlock(b, true, px);
      } else {
        DecodeColourBlock(b + 8, false, px);
        if (f == fmt::DXT3) {
          for (int i = 0; i < 16; ++i) px[i][3] = Expand((b[i / 2] >> (4 * (i & 1))) & 15, 4);
        } else {
          DecodeAlpha5(b, px);
        }
      }
      for (int i = 0; i < 16; ++i) {
        const UINT x = bx * 4 + i % 4, y = by * 4 + i / 4;
        if (x < w && y < h) std::memcpy(dst + (static_cast<size_t>(y) * w + x) * 4, px[i], 4);
      }
    }
  }
}

// Encodes a block with transparent pixels in DXT1's three-colour mode: the opaque pixels pick
// between the two end colours and their midpoint, transparent ones take index 3.
void EncodePunchThrough(const BYTE rgba[16][4], BYTE* out) {
  auto to565 = [](const BYTE* p) {
    return static_cast<unsigned>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
  };
  int lo = -1, hi = -1, loL = 1 << 30, hiL = -1;
  for (int i = 0; i < 16; ++i) {
    if (rgba[i][3] < 128) continue;
    const int l = rgba[i][0] * 2 + rgba[i][1] * 4 + rgba[i][2];
    if (l < loL) loL = l, lo = i;
    if (l > hiL) hiL = l, hi = i;
  }
  unsigned c0 = lo < 0 ? 0 : to565(rgba[lo]), c1 = hi < 0 ? 0 : to565(rgba[hi]);
  if (c0 > c1) std::swap(c0, c1);
  BYTE pal[3][4];
  Rgb565(c0, pal[0]);
  Rgb565(c1, pal[1]);
  for (int ch = 0; ch < 3; ++ch) pal[2][ch] = static_cast<BYTE>((pal[0][ch] + pal[1][ch]) / 2);
  DWORD idx = 0;
  for (int i = 0; i < 16; ++i) {
    unsigned best = 3;
    if (rgba[i][3] >= 128) {
      int bestD = 1 << 30;
      for (unsigned k = 0; k < 3; ++k) {  // palette is BGR, pixels RGBA
        const int d0 = pal[k][2] - rgba[i][0], d1 = pal[k][1] - rgba[i][1], d2 = pal[k][0] - rgba[i][2];
        const int d = d0 * d0 + d1 * d1 + d2 * d2;
        if (d < bestD) bestD = d, best = k;
      }
    }
    idx |= best << (2 * i);
  }
  const BYTE bytes[8] = {BYTE(c0), BYTE(c0 >> 8), BYTE(c1), BYTE(c1 >> 8), BYTE(idx), BYTE(idx >> 8), BYTE(idx >> 16), BYTE(idx >> 24)};
  std::memcpy(out, bytes, 8);
}

void EncodeBlocks(DWORD f, UINT w, UINT h, const BYTE* bgra, BYTE* dst) {
  const size_t blockBytes = f == fmt::DXT1 ? 8 : 16;
  const UINT bw = std::max(1u, (w + 3) / 4), bh = std::max(1u, (h + 3) / 4);
  for (UINT by = 0; by < bh; ++by) {
    for (UINT bx = 0; bx < bw; ++bx) {
      BYTE rgba[16][4];
      bool transparent = false;
      for (int i = 0; i < 16; ++i) {
        // Blocks past the edge repeat the last row and column.
        const UINT x = std::min(bx * 4 + i % 4, w - 1), y = std::min(by * 4 + i / 4, h - 1);
        const BYTE* p = bgra + (static_cast<size_t>(y) * w + x) * 4;
        rgba[i][0] = p[2], rgba[i][1] = p[1], rgba[i][2] = p[0], rgba[i][3] = p[3];
        transparent |= p[3] < 128;
      }
      BYTE* out = dst + (static_cast<size_t>(by) * bw + bx) * blockBytes;
      if (f == fmt::DXT1) {
        if (transparent) EncodePunchThrough(rgba, out);
        else stb_compress_dxt_block(out, &rgba[0][0], 0, STB_DXT_HIGHQUAL);
      } else if (f == fmt::DXT5) {
        stb_compress_dxt_block(out, &rgba[0][0], 1, STB_DXT_HIGHQUAL);
      } else {
        for (int i = 0; i < 8; ++i) out[i] = static_cast<BYTE>((rgba[2 * i][3] >> 4) | (rgba[2 * i + 1][3] & 0xF0));
        stb_compress_dxt_block(out + 8, &rgba[0][0], 0, STB_DXT_HIGHQUAL);
      }
    }
  }
}

// Signed (bump) formats hold -1..1; as colour they read 0..255 with 128 for zero, as the
// platform converts between unsigned and signed data.
int ToSigned(unsigned c, int max) {
  return static_cast<int>(std::lround(std::clamp((c / 255.0) * 2.0 - 1.0, -1.0, 1.0) * max));
}
BYTE FromSigned(int s, int max) {
  const double v = std::clamp(static_cast<double>(s) / max, -1.0, 1.0);
  return static_cast<BYTE>(std::lround((v * 0.5 + 0.5) * 255.0));
}
int S8(BYTE b) { return static_cast<signed char>(b); }
int S16(const BYTE* p) { return static_cast<std::int16_t>(U16(p)); }

}  // namespace

bool ToBgra(DWORD f, UINT w, UINT h, const BYTE* src, std::vector<BYTE>* out) {
  out->assign(static_cast<size_t>(w) * h * 4, 0);
  BYTE* d = out->data();
  if (IsBlockFormat(f)) {
    DecodeBlocks(f, w, h, src, d);
    return true;
  }
  const size_t n = static_cast<size_t>(w) * h;
  for (size_t i = 0; i < n; ++i, d += 4) {
    switch (f) {
      case fmt::A8R8G8B8: std::memcpy(d, src + i * 4, 4); break;
      case fmt::X8R8G8B8: std::memcpy(d, src + i * 4, 3); d[3] = 255; break;
      case fmt::A8B8G8R8: case fmt::X8B8G8R8: {
        const BYTE* s = src + i * 4;
        d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = f == fmt::A8B8G8R8 ? s[3] : 255;
        break;
      }
      case fmt::R8G8B8: std::memcpy(d, src + i * 3, 3); d[3] = 255; break;
      case fmt::R5G6B5: Rgb565(U16(src + i * 2), d); d[3] = 255; break;
      case fmt::X1R5G5B5: case fmt::A1R5G5B5: {
        const unsigned c = U16(src + i * 2);
        d[2] = Expand((c >> 10) & 31, 5), d[1] = Expand((c >> 5) & 31, 5), d[0] = Expand(c & 31, 5);
        d[3] = f == fmt::X1R5G5B5 || (c & 0x8000) ? 255 : 0;
        break;
      }
      case fmt::A4R4G4B4: {
        const unsigned c = U16(src + i * 2);
        d[3] = Expand(c >> 12, 4), d[2] = Expand((c >> 8) & 15, 4), d[1] = Expand((c >> 4) & 15, 4), d[0] = Expand(c & 15, 4);
        break;
      }
      case fmt::A8: d[3] = src[i]; break;
      case fmt::L8: d[0] = d[1] = d[2] = src[i]; d[3] = 255; break;
      case fmt::A8L8: d[0] = d[1] = d[2] = src[i * 2]; d[3] = src[i * 2 + 1]; break;
      case fmt::V8U8: d[2] = FromSigned(S8(src[i * 2]), 127), d[1] = FromSigned(S8(src[i * 2 + 1]), 127), d[0] = d[3] = 255; break;
      case fmt::Q8W8V8U8: {
        const BYTE* s = src + i * 4;
        d[2] = FromSigned(S8(s[0]), 127), d[1] = FromSigned(S8(s[1]), 127), d[0] = FromSigned(S8(s[2]), 127), d[3] = FromSigned(S8(s[3]), 127);
        break;
      }
      case fmt::V16U16: d[2] = FromSigned(S16(src + i * 4), 32767), d[1] = FromSigned(S16(src + i * 4 + 2), 32767), d[0] = d[3] = 255; break;
      default: return false;
    }
  }
  return true;
}

bool FromBgra(DWORD f, UINT w, UINT h, const BYTE* bgra, std::vector<BYTE>* out) {
  out->assign(LevelSize(f, w, h), 0);
  if (out->empty() && w && h) return false;
  BYTE* d = out->data();
  if (IsBlockFormat(f)) {
    EncodeBlocks(f, w, h, bgra, d);
    return true;
  }
  const size_t n = static_cast<size_t>(w) * h;
  for (size_t i = 0; i < n; ++i) {
    const BYTE* s = bgra + i * 4;
    const unsigned b = s[0], g = s[1], r = s[2], a = s[3];
    auto put16 = [&](unsigned v) { d[i * 2] = BYTE(v), d[i * 2 + 1] = BYTE(v >> 8); };
    switch (f) {
      case fmt::A8R8G8B8: std::memcpy(d + i * 4, s, 4); break;
      case fmt::X8R8G8B8: std::memcpy(d + i * 4, s, 3); d[i * 4 + 3] = 255; break;
      case fmt::A8B8G8R8: case fmt::X8B8G8R8:
        d[i * 4] = BYTE(r), d[i * 4 + 1] = BYTE(g), d[i * 4 + 2] = BYTE(b), d[i * 4 + 3] = f == fmt::A8B8G8R8 ? BYTE(a) : 255;
        break;
      case fmt::R8G8B8: std::memcpy(d + i * 3, s, 3); break;
      case fmt::R5G6B5: put16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); break;
      case fmt::X1R5G5B5: put16(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); break;
      case fmt::A1R5G5B5: put16((a >= 128 ? 0x8000 : 0) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); break;
      case fmt::A4R4G4B4: put16(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); break;
      case fmt::A8: d[i] = BYTE(a); break;
      case fmt::L8: d[i] = BYTE((r * 77 + g * 150 + b * 29 + 128) >> 8); break;
      case fmt::A8L8: d[i * 2] = BYTE((r * 77 + g * 150 + b * 29 + 128) >> 8), d[i * 2 + 1] = BYTE(a); break;
      case fmt::V8U8: d[i * 2] = BYTE(ToSigned(r, 127)), d[i * 2 + 1] = BYTE(ToSigned(g, 127)); break;
      case fmt::Q8W8V8U8:
        d[i * 4] = BYTE(ToSigned(r, 127)), d[i * 4 + 1] = BYTE(ToSigned(g, 127)), d[i * 4 + 2] = BYTE(ToSigned(b, 127)),
        d[i * 4 + 3] = BYTE(ToSigned(a, 127));
        break;
      case fmt::V16U16: {
        const unsigned u = static_cast<std::uint16_t>(ToSigned(r, 32767)), v = static_cast<std::uint16_t>(ToSigned(g, 32767));
        d[i * 4] = BYTE(u), d[i * 4 + 1] = BYTE(u >> 8), d[i * 4 + 2] = BYTE(v), d[i * 4 + 3] = BYTE(v >> 8);
        break;
      }
      default: return false;
    }
  }
  return true;
}

namespace {

// Weights of the source pixels that make up each destination pixel along one axis, with a
// triangle filter whose width grows with the reduction (a tent over the covered source span).
struct Tap {
  UINT first;
  std::vector<float> weights;
};

std::vector<Tap> Taps(UINT sn, UINT dn) {
  std::vector<Tap> taps(dn);
  const float scale = static_cast<float>(sn) / dn, radius = std::max(1.0f, scale);
  for (UINT i = 0; i < dn; ++i) {
    const float centre = (i + 0.5f) * scale - 0.5f;
    const int lo = std::max(0, static_cast<int>(std::floor(centre - radius)) + 1);
    const int hi = std::min(static_cast<int>(sn) - 1, static_cast<int>(std::ceil(centre + radius)) - 1);
    Tap& t = taps[i];
    float sum = 0;
    for (int s = lo; s <= hi; ++s) {
      const float wgt = std::max(0.0f, 1.0f - std::fabs(s - centre) / radius);
      t.weights.push_back(wgt);
      sum += wgt;
    }
    t.first = static_cast<UINT>(lo);
    if (sum <= 0) {  // centre exactly between clamped samples at the edge
      t.first = static_cast<UINT>(std::clamp(static_cast<int>(std::lround(centre)), 0, static_cast<int>(sn) - 1));
      t.weights.assign(1, 1.0f);
      sum = 1;
    }
    for (float& wgt : t.weights) wgt /= sum;
  }
  return taps;
}

}  // namespace

std::vector<BYTE> ResizeBgra(const BYTE* src, UINT sw, UINT sh, UINT dw, UINT dh, DWORD filter) {
  std::vector<BYTE> out(static_cast<size_t>(dw) * dh * 4, 0);
  const DWORD kind = filter & 0xFF;
  if (kind == 1) {  // NONE: copy what fits
    for (UINT y = 0; y < std::min(sh, dh); ++y)
      std::memcpy(&out[static_cast<size_t>(y) * dw * 4], src + static_cast<size_t>(y) * sw * 4, std::min(sw, dw) * 4);
    return out;
  }
  if (sw == dw && sh == dh) {
    std::memcpy(out.data(), src, out.size());
    return out;
  }
  if (kind == 5) {  // BOX: the mean of the source pixels each destination pixel covers
    for (UINT y = 0; y < dh; ++y) {
      const UINT y0 = static_cast<UINT>(static_cast<std::uint64_t>(y) * sh / dh);
      const UINT y1 = std::max(y0 + 1, static_cast<UINT>(static_cast<std::uint64_t>(y + 1) * sh / dh));
      for (UINT x = 0; x < dw; ++x) {
        const UINT x0 = static_cast<UINT>(static_cast<std::uint64_t>(x) * sw / dw);
        const UINT x1 = std::max(x0 + 1, static_cast<UINT>(static_cast<std::uint64_t>(x + 1) * sw / dw));
        unsigned sum[4] = {0, 0, 0, 0};
        for (UINT sy = y0; sy < y1; ++sy)
          for (UINT sx = x0; sx < x1; ++sx)
            for (int c = 0; c < 4; ++c) sum[c] += src[(static_cast<size_t>(sy) * sw + sx) * 4 + c];
        const unsigned n = (y1 - y0) * (x1 - x0);
        for (int c = 0; c < 4; ++c) out[(static_cast<size_t>(y) * dw + x) * 4 + c] = static_cast<BYTE>((sum[c] + n / 2) / n);
      }
    }
    return out;
  }
  if (kind == 2) {  // POINT
    for (UINT y = 0; y < dh; ++y) {
      const UINT sy = static_cast<UINT>((y + 0.5) * sh / dh);
      for (UINT x = 0; x < dw; ++x) {
        const UINT sx = static_cast<UINT>((x + 0.5) * sw / dw);
        std::memcpy(&out[(static_cast<size_t>(y) * dw + x) * 4], src + (static_cast<size_t>(sy) * sw + sx) * 4, 4);
      }
    }
    return out;
  }
  // Separable filter, one destination row at a time: the source rows it covers are summed
  // into one float row, which is then filtered across. Colour is weighted by alpha so that
  // transparent pixels do not bleed their colour into opaque neighbours.
  const std::vector<Tap> tx = Taps(sw, dw), ty = Taps(sh, dh);
  std::vector<float> row(static_cast<size_t>(sw) * 4);
  for (UINT y = 0; y < dh; ++y) {
    std::fill(row.begin(), row.end(), 0.0f);
    const Tap& vt = ty[y];
    for (size_t k = 0; k < vt.weights.size(); ++k) {
      const BYTE* p = src + static_cast<size_t>(vt.first + k) * sw * 4;
      for (UINT x = 0; x < sw; ++x, p += 4) {
        const float a = p[3] * vt.weights[k];
        float* r = &row[static_cast<size_t>(x) * 4];
        r[0] += p[0] * a, r[1] += p[1] * a, r[2] += p[2] * a, r[3] += a;
      }
    }
    for (UINT x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      const Tap& t = tx[x];
      for (size_t k = 0; k < t.weights.size(); ++k) {
        const float* p = &row[(t.first + k) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += p[c] * t.weights[k];
      }
      BYTE* d = &out[(static_cast<size_t>(y) * dw + x) * 4];
      for (int c = 0; c < 3; ++c) d[c] = acc[3] > 0 ? BYTE(std::clamp(std::lround(acc[c] / acc[3]), 0l, 255l)) : 0;
      d[3] = BYTE(std::clamp(std::lround(acc[3]), 0l, 255l));
    }
  }
  return out;
}

}  // namespace d3dx
