#include "tools/text_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <GL/glu.h>

#include "tests/support/archive_writer.h"

namespace {

// The system font the editor's texts are rendered with (package fonts-dejavu-core).
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// The widest row of the glyph texture, in pixels; cells are a pixel apart so that filtering keeps them apart.
constexpr int kTextureRow = 512;
constexpr int kCellGap = 2;

std::vector<std::uint32_t> DecodeUtf8(const std::string& s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    std::uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
    std::size_t k = 1;
    for (; k <= static_cast<std::size_t>(extra) && i + k < s.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(code);
    i += k;
  }
  return out;
}

bool IsInk(std::uint32_t code) { return code != ' ' && code != '\t' && code != 0xA0; }

struct Font {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  float scale = 1.0f;
  int ascent = 0, lineHeight = 0;
};

bool OpenFont(float pixelHeight, Font* font) {
  std::ifstream in(kFontFile, std::ios::binary);
  font->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (font->bytes.empty() || !stbtt_InitFont(&font->info, font->bytes.data(), 0)) return false;
  font->scale = stbtt_ScaleForPixelHeight(&font->info, pixelHeight);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font->info, &ascent, &descent, &gap);
  font->ascent = static_cast<int>(std::ceil(static_cast<float>(ascent) * font->scale));
  font->lineHeight = font->ascent + static_cast<int>(std::ceil(static_cast<float>(-descent) * font->scale));
  return true;
}

int AdvanceOf(const Font& font, std::uint32_t code) {
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&font.info, static_cast<int>(code), &advance, &bearing);
  return std::max(1, static_cast<int>(std::lround(static_cast<float>(advance) * font.scale)));
}

// Where each inked character's cell lies in the texture, packed in rows.
struct Cell {
  int x = 0, y = 0, width = 0;
};

// Renders one character into its cell: white, the coverage in alpha, clipped to the cell.
void RenderCell(const Font& font, std::uint32_t code, const Cell& cell, int texWidth, std::vector<std::uint8_t>& rgba) {
  int w = 0, h = 0, xoff = 0, yoff = 0;
  unsigned char* bitmap =
      stbtt_GetCodepointBitmap(&font.info, font.scale, font.scale, static_cast<int>(code), &w, &h, &xoff, &yoff);
  if (bitmap == nullptr) return;
  for (int row = 0; row < h; ++row) {
    const int ty = font.ascent + yoff + row;
    if (ty < 0 || ty >= font.lineHeight) continue;
    for (int col = 0; col < w; ++col) {
      const int tx = xoff + col;
      if (tx < 0 || tx >= cell.width) continue;
      const std::size_t at = (static_cast<std::size_t>(cell.y + ty) * texWidth + cell.x + tx) * 4;
      rgba[at] = rgba[at + 1] = rgba[at + 2] = 255;
      rgba[at + 3] = std::max(rgba[at + 3], bitmap[row * w + col]);
    }
  }
  stbtt_FreeBitmap(bitmap, nullptr);
}

void Sink(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Cells for every inked character, in code order; the texture's size.
std::map<std::uint32_t, Cell> PackCells(const Font& font, const std::vector<std::vector<std::uint32_t>>& lines,
                                        int* width, int* height) {
  std::map<std::uint32_t, Cell> cells;
  for (const auto& line : lines)
    for (std::uint32_t code : line)
      if (IsInk(code)) cells[code].width = AdvanceOf(font, code);
  int x = 0, y = 0, widest = 1;
  for (auto& [code, cell] : cells) {
    if (x > 0 && x + cell.width > kTextureRow) {
      x = 0;
      y += font.lineHeight + kCellGap;
    }
    cell.x = x;
    cell.y = y;
    x += cell.width + kCellGap;
    widest = std::max(widest, x);
  }
  *width = widest;
  *height = y + font.lineHeight;
  return cells;
}

std::vector<std::vector<std::uint32_t>> SplitLines(const std::string& text) {
  std::vector<std::vector<std::uint32_t>> lines(1);
  for (std::uint32_t code : DecodeUtf8(text)) {
    if (code == '|')
      lines.emplace_back();
    else
      lines.back().push_back(code);
  }
  return lines;
}

}  // namespace

bool LayOutText(GraphTextSpec& text, std::string* why) {
  Font font;
  if (!OpenFont(static_cast<float>(std::max(text.height, 4u)), &font))
    return (*why = std::string("cannot read the font ") + kFontFile, false);
  const std::vector<std::vector<std::uint32_t>> codes = SplitLines(text.text);
  int texWidth = 0, texHeight = 0;
  const std::map<std::uint32_t, Cell> cells = PackCells(font, codes, &texWidth, &texHeight);
  TextLayout& layout = text.layout;
  layout = TextLayout{};
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(texWidth) * texHeight * 4, 0);
  for (const auto& [code, cell] : cells) {
    RenderCell(font, code, cell, texWidth, rgba);
    layout.atlas[code] = {static_cast<float>(cell.x) / texWidth, static_cast<float>(cell.y) / texHeight,
                          static_cast<float>(cell.x + cell.width) / texWidth,
                          static_cast<float>(cell.y + font.lineHeight) / texHeight};
  }
  const float lineHeight = static_cast<float>(font.lineHeight);
  const float top = text.crawl ? 0.0f : -lineHeight * static_cast<float>(codes.size()) * 0.5f;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    TextLineBox line;
    line.height = lineHeight;
    line.baseline = static_cast<float>(font.ascent);
    for (std::uint32_t code : codes[i]) {
      const float advance = static_cast<float>(AdvanceOf(font, code));
      line.glyphs.push_back({code, line.width, 0.0f, advance, lineHeight, IsInk(code)});
      line.width += advance;
    }
    line.x = text.crawl ? 0.0f : -line.width * 0.5f;
    line.y = top + lineHeight * static_cast<float>(i);
    layout.lines.push_back(std::move(line));
  }
  stbi_write_png_to_func(Sink, &layout.png, texWidth, texHeight, 4, rgba.data(), texWidth * 4);
  return !layout.png.empty() || (*why = "cannot encode the glyph texture", false);
}

bool RenderGlyphImages(const std::string& text, std::uint32_t height, GlyphPictureLayout* out, std::string* why) {
  Font font;
  if (!OpenFont(static_cast<float>(std::max(height, 4u)), &font))
    return (*why = std::string("cannot read the font ") + kFontFile, false);
  *out = GlyphPictureLayout{};
  out->height = static_cast<float>(font.lineHeight);
  for (std::uint32_t code : DecodeUtf8(text)) {
    const int advance = AdvanceOf(font, code);
    if (IsInk(code)) {
      out->placed.emplace_back(code, out->width);
      if (!out->images.contains(code)) {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(advance) * font.lineHeight * 4, 0);
        RenderCell(font, code, Cell{0, 0, advance}, advance, rgba);
        std::vector<std::uint8_t>& png = out->images[code];
        stbi_write_png_to_func(Sink, &png, advance, font.lineHeight, 4, rgba.data(), advance * 4);
        if (png.empty()) return (*why = "cannot encode a glyph image", false);
      }
    }
    out->width += static_cast<float>(advance);
  }
  return true;
}

bool RenderTextImage(const std::string& text, std::uint32_t pixelHeight, int margin, std::vector<std::uint8_t>* png,
                     int* width, int* height, std::string* why) {
  Font font;
  if (!OpenFont(static_cast<float>(std::max(pixelHeight, 4u)), &font))
    return (*why = std::string("cannot read the font ") + kFontFile, false);
  const std::vector<std::uint32_t> codes = DecodeUtf8(text);
  int lineWidth = 0;
  for (std::uint32_t code : codes) lineWidth += AdvanceOf(font, code);
  const int w = *width > 0 ? *width : lineWidth + 2 * margin;
  const int h = *height > 0 ? *height : font.lineHeight + 2 * margin;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
  int x = (w - lineWidth) / 2;
  const int top = (h - font.lineHeight) / 2;
  for (std::uint32_t code : codes) {
    const int advance = AdvanceOf(font, code);
    if (IsInk(code) && x >= 0 && x + advance <= w && top >= 0 && top + font.lineHeight <= h)
      RenderCell(font, code, Cell{x, top, advance}, w, rgba);
    x += advance;
  }
  png->clear();
  stbi_write_png_to_func(Sink, png, w, h, 4, rgba.data(), w * 4);
  *width = w;
  *height = h;
  return !png->empty() || (*why = "cannot encode the text image", false);
}

namespace {

// Curve pieces a flattened quadratic or cubic segment is cut into.
constexpr int kCurveSteps = 6;

std::vector<std::vector<std::array<float, 2>>> FlattenShape(const stbtt_vertex* v, int n, float scale, float pen) {
  std::vector<std::vector<std::array<float, 2>>> contours;
  float px = 0.0f, py = 0.0f;
  const auto at = [&](float x, float y) { return std::array<float, 2>{pen + x * scale, y * scale}; };
  for (int i = 0; i < n; ++i) {
    const float x = v[i].x, y = v[i].y;
    switch (v[i].type) {
      case STBTT_vmove:
        contours.emplace_back();
        contours.back().push_back(at(x, y));
        break;
      case STBTT_vline:
        if (!contours.empty()) contours.back().push_back(at(x, y));
        break;
      case STBTT_vcurve:
        for (int k = 1; k <= kCurveSteps && !contours.empty(); ++k) {
          const float t = static_cast<float>(k) / kCurveSteps, u = 1.0f - t;
          contours.back().push_back(at(u * u * px + 2 * u * t * v[i].cx + t * t * x,
                                       u * u * py + 2 * u * t * v[i].cy + t * t * y));
        }
        break;
      case STBTT_vcubic:
        for (int k = 1; k <= kCurveSteps && !contours.empty(); ++k) {
          const float t = static_cast<float>(k) / kCurveSteps, u = 1.0f - t;
          contours.back().push_back(
              at(u * u * u * px + 3 * u * u * t * v[i].cx + 3 * u * t * t * v[i].cx1 + t * t * t * x,
                 u * u * u * py + 3 * u * u * t * v[i].cy + 3 * u * t * t * v[i].cy1 + t * t * t * y));
        }
        break;
      default:
        break;
    }
    px = x, py = y;
  }
  // A closed contour repeats its first point at its end; the repeat is dropped.
  for (auto& c : contours)
    if (c.size() > 1 && c.front() == c.back()) c.pop_back();
  std::erase_if(contours, [](const auto& c) { return c.size() < 3; });
  return contours;
}

// The tessellator's output: with an edge-flag callback it gives separate triangles only.
struct Tessellation {
  std::vector<std::array<float, 2>>* triangles;
  std::deque<std::array<GLdouble, 3>> made;  // points the tessellator combined, kept until it ends
};

void GLAPIENTRY TessBegin(GLenum, void*) {}
void GLAPIENTRY TessEnd(void*) {}
void GLAPIENTRY TessEdge(GLboolean, void*) {}
void GLAPIENTRY TessVertex(void* vertex, void* data) {
  const auto* p = static_cast<const GLdouble*>(vertex);
  static_cast<Tessellation*>(data)->triangles->push_back({static_cast<float>(p[0]), static_cast<float>(p[1])});
}
void GLAPIENTRY TessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
  auto* t = static_cast<Tessellation*>(data);
  t->made.push_back({coords[0], coords[1], coords[2]});
  *out = t->made.back().data();
}

bool Tessellate(const std::vector<std::vector<std::array<float, 2>>>& contours,
                std::vector<std::array<float, 2>>* triangles) {
  GLUtesselator* tess = gluNewTess();
  if (tess == nullptr) return false;
  Tessellation state{triangles, {}};
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(TessBegin));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(TessEnd));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(TessEdge));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(TessVertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(TessCombine));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0.0, 0.0, 1.0);
  std::vector<std::array<GLdouble, 3>> points;
  for (const auto& c : contours)
    for (const auto& p : c) points.push_back({p[0], p[1], 0.0});
  gluTessBeginPolygon(tess, &state);
  std::size_t next = 0;
  for (const auto& c : contours) {
    gluTessBeginContour(tess);
    for (std::size_t i = 0; i < c.size(); ++i, ++next) gluTessVertex(tess, points[next].data(), points[next].data());
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  triangles->resize(triangles->size() / 3 * 3);
  return true;
}

}  // namespace

bool TextGlyphOutlines(const std::string& text, std::vector<GlyphOutline>* out, std::string* why) {
  Font font;
  if (!OpenFont(16.0f, &font)) return (*why = std::string("cannot read the font ") + kFontFile, false);
  const float scale = stbtt_ScaleForMappingEmToPixels(&font.info, 1.0f);
  out->clear();
  float pen = 0.0f;
  for (std::uint32_t code : DecodeUtf8(text)) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font.info, static_cast<int>(code), &advance, &bearing);
    stbtt_vertex* shape = nullptr;
    const int n = IsInk(code) ? stbtt_GetCodepointShape(&font.info, static_cast<int>(code), &shape) : 0;
    GlyphOutline glyph;
    glyph.contours = FlattenShape(shape, n, scale, pen);
    stbtt_FreeShape(&font.info, shape);
    if (!glyph.contours.empty() && Tessellate(glyph.contours, &glyph.triangles) && !glyph.triangles.empty()) {
      glyph.x0 = glyph.x1 = glyph.contours.front().front()[0];
      glyph.y0 = glyph.y1 = glyph.contours.front().front()[1];
      for (const auto& c : glyph.contours)
        for (const auto& p : c) {
          glyph.x0 = std::min(glyph.x0, p[0]), glyph.y0 = std::min(glyph.y0, p[1]);
          glyph.x1 = std::max(glyph.x1, p[0]), glyph.y1 = std::max(glyph.y1, p[1]);
        }
      out->push_back(std::move(glyph));
    }
    pen += static_cast<float>(advance) * scale;
  }
  return true;
}

// ---- Stored blocks ----------------------------------------------------------------------------------------

void WriteTextEffect(ArchiveWriter& w, const TextEffectSpec& e) {
  switch (e.kind) {
    case TextEffectKind::kFade:
      w.Class(u"SVI_PtclSys_TxtTypeEffect_Fade", 1);
      break;
    case TextEffectKind::kSmooth:
    case TextEffectKind::kSlide:
      w.Class(u"SVI_PtclSys_TxtTypeEffect_Slide", 2).U32(e.direction);
      w.U32(e.kind == TextEffectKind::kSmooth ? 0 : e.distance);
      break;
    case TextEffectKind::kFly:
      w.Class(u"SVI_PtclSys_TxtTypeEffect_Fly", 1).U32(e.angle).U32(e.spread).U32(e.distance).U32(e.spin);
      w.I32(e.spinMode);
      break;
    case TextEffectKind::kZoom:
      w.Class(u"SVI_PtclSys_TxtTypeEffect_Zoom", 1).U32(e.startScale).U32(e.pivotX).U32(e.pivotY);
      w.I32(e.scaleX).I32(e.scaleY);
      break;
  }
  w.Class(u"SVI_PtclSys_TxtTypeEffect", 1).U32(e.duration).Class(u"SVI_PtclSys_TextEffect", 1);
}

namespace {

// The style (version 2): the text, the fill (face, height, two style integers, colour, transparency), both
// alignments centred and the third integer.
void WriteTextStyle(ArchiveWriter& w, const GraphTextSpec& t) {
  std::u16string text;
  for (std::uint32_t code : DecodeUtf8(t.text)) text.push_back(code == '|' ? u'\n' : static_cast<char16_t>(code));
  w.I32(2).WString(text);
  w.I32(1).WString(u"DejaVu Sans").U32(t.height).I32(0).I32(0).U32(t.colour).U32(t.transparency);
  w.I32(1).I32(1).I32(0);
}

void WriteLines(ArchiveWriter& w, const TextLayout& layout) {
  w.I32(static_cast<std::int32_t>(layout.lines.size()));
  for (const TextLineBox& line : layout.lines) {
    w.I32(3).Float(line.x).Float(line.y).Float(0.0f).I32(static_cast<std::int32_t>(line.glyphs.size()));
    for (const TextGlyphBox& g : line.glyphs)
      w.I32(2).U32(g.code).Float(g.x).Float(g.y).Float(g.width).Float(g.height).U8(g.visible ? 1 : 0);
    w.Float(line.width).Float(line.height).Float(line.baseline);
  }
  w.I32(static_cast<std::int32_t>(layout.atlas.size()));
  for (const auto& [code, r] : layout.atlas) w.U32(code).I32(1).Float(r.left).Float(r.right).Float(r.top).Float(r.bottom);
}

}  // namespace

void WriteTextLevels(ArchiveWriter& w, const GraphTextSpec& t) {
  if (t.crawl) {
    w.Class(u"SVI_PtclSysPhys_CrawlingText", 1).I32(2);
    w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1).U32(t.crawlSpeed).U32(0);
    w.I32(t.crawlDirection).U32(t.gap);
  }
  w.Class(u"SVI_PtclSysPhys_Text", 3);
  WriteTextStyle(w, t);
  w.I32(0).I32(t.appearOrder).I32(t.disappearOrder);
  WriteLines(w, t.layout);
  WriteTextEffect(w, t.appear);
  WriteTextEffect(w, t.disappear);
  w.Class(u"SVI_RandomTimeLine", 1).U32(t.hidden).U32(t.hidden).U32(t.shown).U32(t.shown).U32(t.fadeIn);
  w.U32(t.fadeOut).Class(u"SVI_Timing", 1);
}

// ---- The project description's settings -------------------------------------------------------------------

namespace {

bool Whole(const std::string& s, long long* out) {
  char* end = nullptr;
  *out = std::strtoll(s.c_str(), &end, 0);
  return !s.empty() && *end == '\0' && *out >= INT32_MIN && *out <= UINT32_MAX;
}

bool EffectKind(const std::string& s, TextEffectKind* out) {
  static const std::map<std::string, TextEffectKind> kinds = {{"fade", TextEffectKind::kFade},
      {"smooth", TextEffectKind::kSmooth}, {"slide", TextEffectKind::kSlide}, {"fly", TextEffectKind::kFly},
      {"zoom", TextEffectKind::kZoom}};
  const auto it = kinds.find(s);
  return it != kinds.end() && (*out = it->second, true);
}

}  // namespace

bool SetTextValue(GraphTextSpec& t, const std::string& key, const std::string& value) {
  if (key == "effect") return EffectKind(value, &t.appear.kind);
  if (key == "out") return EffectKind(value, &t.disappear.kind);
  if (key == "timeline") {
    std::uint32_t* parts[4] = {&t.hidden, &t.fadeIn, &t.shown, &t.fadeOut};
    std::size_t at = 0;
    for (std::uint32_t* part : parts) {
      const std::size_t comma = std::min(value.find(',', at), value.size());
      long long v = 0;
      if (at > value.size() || !Whole(value.substr(at, comma - at), &v) || v < 0) return false;
      *part = static_cast<std::uint32_t>(v);
      at = comma + 1;
    }
    return at == value.size() + 1;
  }
  long long v = 0;
  if (!Whole(value, &v)) return false;
  const auto u = static_cast<std::uint32_t>(v);
  const auto i = static_cast<std::int32_t>(v);
  if (key == "duration") return (t.appear.duration = t.disappear.duration = u, true);
  if (key == "distance") return (t.appear.distance = t.disappear.distance = u, true);
  if (key == "direction") return (t.appear.direction = t.disappear.direction = u, true);
  if (key == "spin") return (t.appear.spin = t.disappear.spin = u, true);
  if (key == "zoom_start") return (t.appear.startScale = t.disappear.startScale = u, true);
  const std::map<std::string, std::uint32_t*> unsignedKeys = {{"height", &t.height}, {"colour", &t.colour},
      {"fade", &t.transparency}, {"crawl_speed", &t.crawlSpeed}, {"gap", &t.gap}};
  const std::map<std::string, std::int32_t*> signedKeys = {
      {"order", &t.appearOrder}, {"out_order", &t.disappearOrder}, {"reverse", &t.crawlDirection}};
  if (const auto it = unsignedKeys.find(key); it != unsignedKeys.end()) return (*it->second = u, true);
  if (const auto it = signedKeys.find(key); it != signedKeys.end()) return (*it->second = i, true);
  return false;
}
