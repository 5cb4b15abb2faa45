#include "tools/text_object_writer.h"

#include <array>
#include <cmath>
#include <map>

#include "platform/d3d9/d3d9types.h"
#include "tests/support/archive_writer.h"
#include "tools/text_writer.h"

namespace {

std::uint32_t Hundredths(float seconds) { return static_cast<std::uint32_t>(std::lround(seconds * 100.0f)); }

void WriteRandomTimeLine(ArchiveWriter& w, const TextTimeLineSpec& t) {
  w.Class(u"SVI_RandomTimeLine", 1).U32(Hundredths(t.hidden)).U32(Hundredths(t.hidden));
  w.U32(Hundredths(t.shown)).U32(Hundredths(t.shown)).U32(Hundredths(t.fadeIn)).U32(Hundredths(t.fadeOut));
  w.Class(u"SVI_Timing", 1);
}

// A time line block as the flat and extruded texts store it beside their own fields.
void WriteTimeLine(ArchiveWriter& w, const TextTimeLineSpec& t) {
  if (t.random)
    WriteRandomTimeLine(w, t);
  else
    w.Class(u"SVI_ContinuesTimeLine", 1).Class(u"SVI_Timing", 1);
}

// A named list of image links (version 5), the first current.
void WriteNamedLinks(ArchiveWriter& w, const std::vector<ImageLinkSpec>& links) {
  const std::u16string first = links.empty() ? u"" : links.front().name;
  const std::int64_t firstId = links.empty() ? 0 : links.front().id;
  w.WString(first).U32(static_cast<std::uint32_t>(links.size()));
  for (const ImageLinkSpec& link : links) w.WString(link.name).I64(link.id);
  w.U32(5).I32(1).I32(1).WString(first).I64(firstId).U8(0).Float(0.0f).Float(0.0f).Float(0.0f).I32(-1);
}

// Corners c0 to c3: left top, left bottom, right top, right bottom.
void WriteCorners(ArchiveWriter& w, float left, float top, float right, float bottom) {
  for (const auto& [x, y] : {std::array{left, top}, {left, bottom}, {right, top}, {right, bottom}})
    w.Float(x).Float(y).Float(0.0f);
}

void WriteTextLevel(ArchiveWriter& w, const TextStyleSpec& style, const TextTimeLineSpec& timing) {
  w.Class(u"SVI_Text", 1);
  WriteTextStyle(w, style);
  WriteTextObjectBase(w, u"text", timing);
}

struct MeshVertex {
  float x, y, z, nx, ny, nz;
};

struct MeshBuilder {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;
  std::vector<std::uint32_t> attributes;

  // A triangle wound counter-clockwise seen from the side its normal n points to.
  void Triangle(std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c, std::array<float, 3> n,
                std::uint32_t attribute) {
    const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    const float dot = (uy * vz - uz * vy) * n[0] + (uz * vx - ux * vz) * n[1] + (ux * vy - uy * vx) * n[2];
    if (dot < 0.0f) std::swap(b, c);
    for (const auto& p : {a, b, c}) {
      indices.push_back(static_cast<std::uint16_t>(vertices.size()));
      vertices.push_back({p[0], p[1], p[2], n[0], n[1], n[2]});
    }
    attributes.push_back(attribute);
  }
  void Quad(std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c, std::array<float, 3> d,
            std::array<float, 3> n, std::uint32_t attribute) {
    Triangle(a, b, c, n, attribute);
    Triangle(a, c, d, n, attribute);
  }
};

// A letter: its face at z 0 (facing +z), the same face at -depth (facing -z) and a wall along every contour
// segment facing away from the filled side. A letter without a face is a box filling its quad.
void AddLetter(const ExtrudedLetterSpec& l, float depth, std::uint32_t attribute, MeshBuilder& mesh) {
  std::vector<std::array<float, 2>> face = l.face;
  std::vector<std::vector<std::array<float, 2>>> contours = l.contours;
  if (face.empty()) {
    face = {{l.x0, l.y0}, {l.x1, l.y0}, {l.x1, l.y1}, {l.x0, l.y0}, {l.x1, l.y1}, {l.x0, l.y1}};
    // Clockwise, so that the box's inside is on the right of each edge as in a font's outlines.
    contours = {{{l.x0, l.y0}, {l.x0, l.y1}, {l.x1, l.y1}, {l.x1, l.y0}}};
  }
  for (std::size_t i = 0; i + 2 < face.size(); i += 3) {
    const auto& a = face[i];
    const auto& b = face[i + 1];
    const auto& c = face[i + 2];
    mesh.Triangle({a[0], a[1], 0.0f}, {b[0], b[1], 0.0f}, {c[0], c[1], 0.0f}, {0, 0, 1}, attribute);
    mesh.Triangle({a[0], a[1], -depth}, {b[0], b[1], -depth}, {c[0], c[1], -depth}, {0, 0, -1}, attribute);
  }
  for (const auto& contour : contours) {
    for (std::size_t i = 0; i < contour.size(); ++i) {
      const auto& p = contour[i];
      const auto& q = contour[(i + 1) % contour.size()];
      const float dx = q[0] - p[0], dy = q[1] - p[1];
      const float length = std::sqrt(dx * dx + dy * dy);
      if (length == 0.0f) continue;
      mesh.Quad({p[0], p[1], 0.0f}, {q[0], q[1], 0.0f}, {q[0], q[1], -depth}, {p[0], p[1], -depth},
                {-dy / length, dx / length, 0.0f}, attribute);
    }
  }
}

}  // namespace

void WriteTextObjectBase(ArchiveWriter& w, std::u16string_view name, const TextTimeLineSpec& timing) {
  if (!timing.random) {
    w.Class(u"DS_ABObj_Constructor", 1).WString(name);
    return;
  }
  w.Class(u"DS_ABObj_Constructor", 4).WString(name).U32(100);
  w.Class(u"SVI_RenderObjData", 2).Guid(GUID{});
  w.Class(u"SVI_SmartTiming", 1).I32(1).I32(0).I32(0);
  WriteRandomTimeLine(w, timing);
  w.U32(1);  // restart with the slide
}

void WriteTextStyle(ArchiveWriter& w, const TextStyleSpec& s) {
  w.I32(s.version).WString(s.text);
  w.I32(1).WString(s.face).U32(s.height).I32(0).I32(0).U32(s.colour).U32(s.transparency);
  w.I32(s.vertical).I32(s.horizontal);
  if (s.version >= 2) w.I32(0);
}

void WriteFlatText(ArchiveWriter& w, const FlatTextSpec& s) {
  w.Class(u"SVI_2DTex", 1);
  w.WString(s.effect.name).I64(s.effect.id);
  WriteCorners(w, s.left, s.top, s.right, s.bottom);
  for (int i = 0; i < 2; ++i) w.I32(0).U32(0).U32(0).U32(0);  // the two decorations, off
  w.I32(s.shadowMode).U32(s.shadowColour).U32(s.shadowTransparency).U32(s.shadowDistance);
  w.U32(0).U32(s.shadowAngle);
  WriteNamedLinks(w, s.images);
  w.I32(s.fillMode);
  WriteNamedLinks(w, s.fillImages);
  w.U32(s.fillScale).U32(s.fillSpeed);
  for (int i = 0; i < 2; ++i) w.U32(0).U32(0);  // two stored colours with their transparency
  w.U32(0).U32(0).I32(s.fadeIn).I32(s.fadeOut);
  if (!s.timeLineClass.empty())
    w.Class(s.timeLineClass, 1);
  else
    WriteTimeLine(w, s.timing);
  WriteTextLevel(w, s.style, s.timing);
}

void WriteExtrudedText(ArchiveWriter& w, const ExtrudedTextSpec& s) {
  w.Class(u"SVI_3DTex", s.version);
  w.Float(s.x).Float(s.y).Float(s.z);
  w.U32(s.depth).I32(1).U32(s.ambient).U32(s.elevation).U32(s.azimuth).I32(s.axis).I32(s.textAnimation);
  w.U32(s.swing).U32(s.turnSpeed).I32(s.letterAnimation).I32(s.letterRepeat).U32(s.letterAmplitude);
  w.U32(s.letterSpeed).U32(s.letterDelay).U32(s.letterPeriod);
  MeshBuilder mesh;
  const float depth = static_cast<float>(s.depth) * 0.004f + 0.001f;
  for (std::size_t i = 0; i < s.letters.size(); ++i)
    AddLetter(s.letters[i], depth, static_cast<std::uint32_t>(i + 1), mesh);
  const std::vector<MeshVertex>& vertices = mesh.vertices;
  const std::vector<std::uint16_t>& indices = mesh.indices;
  const std::vector<std::uint32_t>& attributes = mesh.attributes;
  constexpr std::uint32_t kFvf = D3DFVF_XYZ | D3DFVF_NORMAL;
  const auto faces = static_cast<std::uint32_t>(attributes.size());
  const auto count = static_cast<std::uint32_t>(vertices.size());
  if (s.overrideHeader)
    w.U32(s.faces).U32(s.vertices).U32(s.options).U32(s.fvf).U32(s.stride);
  else
    w.U32(faces).U32(count).U32(0).U32(kFvf).U32(sizeof(MeshVertex));
  w.Raw(vertices.data(), vertices.size() * sizeof(MeshVertex));
  w.Raw(indices.data(), indices.size() * sizeof(std::uint16_t));
  w.Raw(attributes.data(), attributes.size() * sizeof(std::uint32_t));
  // The text bounds, then one quad per letter (glyph units).
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  if (!s.letters.empty()) {
    x0 = s.letters.front().x0, y0 = s.letters.front().y0, x1 = s.letters.front().x1, y1 = s.letters.front().y1;
    for (const ExtrudedLetterSpec& l : s.letters) {
      x0 = std::min(x0, l.x0), y0 = std::min(y0, l.y0), x1 = std::max(x1, l.x1), y1 = std::max(y1, l.y1);
    }
  }
  WriteCorners(w, x0, y0, x1, y1);
  w.U32(static_cast<std::uint32_t>(s.letters.size()));
  for (const ExtrudedLetterSpec& l : s.letters) WriteCorners(w, l.x0, l.y0, l.x1, l.y1);
  if (s.version > 1) w.U32(s.arcAngle).I32(s.arcDirection);
  WriteTextLevel(w, s.style, s.timing);
}

void WriteStaticText(ArchiveWriter& w, const StaticTextSpec& s) {
  if (s.kind == StaticTextKind::kLink) w.Class(u"DS_TextLink", 1).U32(s.targetSlide);
  if (s.kind == StaticTextKind::kScrolling) w.Class(u"DS_ScrollingTex", 1).I32(s.direction);
  w.Class(u"DS_StaticText", 1);
  w.WString(u"text").WString(u"DejaVu Sans").U32(48).I32(0).I32(0).U32(0xFFFFFF);
  w.I32(0).I32(0).I32(0).U32(0).U32(0).U32(0).I32(0).U32(0).U32(0);
  w.I32(s.shadowMode).U32(s.shadowColour).U32(s.shadowTransparency).U32(s.shadowDistance).U32(s.shadowAngle);
  for (int i = 0; i < 2; ++i) w.U32(0).U32(0);
  w.U32(0).U32(0);
  w.Class(u"SVI_StaticObject", 1).U32(0).I32(0);
  w.Class(u"SVI_SingleParticle", 1);
  WriteCorners(w, s.left, s.top, s.right, s.bottom);
  ClassicSystemSpec look;
  look.imageName = s.text.name;
  look.imageId = s.text.id;
  look.moreImages = {s.background};
  look.colours = {s.colour};
  w.Class(u"SVI_ParticleSystemCtrl", 5).I32(11).WString(u"");
  WriteClassicEngine(w, look);
  w.U32(look.systemSpeed);
  WriteTextObjectBase(w, u"static text", s.timing);
}

std::vector<std::uint8_t> FlatTextBytes(const FlatTextSpec& text) {
  ArchiveWriter w;
  WriteFlatText(w, text);
  return w.Bytes();
}

std::vector<std::uint8_t> ExtrudedTextBytes(const ExtrudedTextSpec& text) {
  ArchiveWriter w;
  WriteExtrudedText(w, text);
  return w.Bytes();
}

std::vector<std::uint8_t> StaticTextBytes(const StaticTextSpec& text) {
  ArchiveWriter w;
  WriteStaticText(w, text);
  return w.Bytes();
}

bool IsTextObjectWord(std::string_view key) {
  return key == "flattext" || key == "text3d" || key == "statictext" || key == "scrolltext" || key == "textlink";
}

namespace {

// Two or three numbers separated by commas.
bool ToFloats(const std::string& s, float* out, int count) {
  std::size_t start = 0;
  for (int i = 0; i < count; ++i) {
    const std::size_t comma = s.find(',', start);
    if ((comma == std::string::npos) != (i == count - 1)) return false;
    if (!ToFloat(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start), &out[i]))
      return false;
    start = comma + 1;
  }
  return true;
}

bool SetTiming(TextTimeLineSpec& t, const std::string& value) {
  float v[3];
  if (!ToFloats(value, v, 3)) return false;
  t.random = true;
  t.hidden = v[0], t.shown = v[1], t.fadeIn = t.fadeOut = v[2];
  return true;
}

bool SetFlatValue(FlatTextSpec& s, const std::string& key, const std::string& value) {
  const std::map<std::string, std::uint32_t*> values = {
      {"height", &s.style.height},           {"colour", &s.style.colour},
      {"transparency", &s.style.transparency}, {"shadow_colour", &s.shadowColour},
      {"shadow_angle", &s.shadowAngle},        {"shadow_transparency", &s.shadowTransparency},
      {"fill_scale", &s.fillScale},            {"fill_speed", &s.fillSpeed}};
  if (auto it = values.find(key); it != values.end()) return ToUInt(value, it->second);
  if (key == "fade_in") return ToInt(value, &s.fadeIn);
  if (key == "fade_out") return ToInt(value, &s.fadeOut);
  if (key == "shadow") return (s.shadowMode = 1, ToUInt(value, &s.shadowDistance));
  if (key == "fill") return (s.fillMode = 1, s.files[3] = value, true);
  if (key == "random") return SetTiming(s.timing, value);
  if (key == "align") {
    float a[2];
    if (!ToFloats(value, a, 2)) return false;
    s.style.horizontal = static_cast<std::int32_t>(a[0]), s.style.vertical = static_cast<std::int32_t>(a[1]);
    return true;
  }
  return false;
}

bool SetExtrudedValue(ExtrudedTextSpec& s, const std::string& key, const std::string& value) {
  const std::map<std::string, std::uint32_t*> values = {
      {"colour", &s.style.colour}, {"depth", &s.depth},         {"ambient", &s.ambient},
      {"swing", &s.swing},         {"turn", &s.turnSpeed},      {"amplitude", &s.letterAmplitude},
      {"letter_speed", &s.letterSpeed}, {"delay", &s.letterDelay}, {"period", &s.letterPeriod},
      {"arc", &s.arcAngle},        {"azimuth", &s.azimuth},      {"elevation", &s.elevation}};
  if (auto it = values.find(key); it != values.end()) return ToUInt(value, it->second);
  const std::map<std::string, std::int32_t*> ints = {{"axis", &s.axis},
                                                     {"animation", &s.textAnimation},
                                                     {"letters", &s.letterAnimation},
                                                     {"repeat", &s.letterRepeat},
                                                     {"arc_direction", &s.arcDirection}};
  if (auto it = ints.find(key); it != ints.end()) return ToInt(value, it->second);
  if (key == "random") return SetTiming(s.timing, value);
  return false;
}

bool SetStaticValue(StaticTextSpec& s, std::uint32_t& height, const std::string& key, const std::string& value) {
  const std::map<std::string, std::uint32_t*> values = {
      {"height", &height},           {"shadow_colour", &s.shadowColour}, {"shadow_angle", &s.shadowAngle},
      {"shadow_transparency", &s.shadowTransparency}, {"slide", &s.targetSlide}, {"colour", &s.colour}};
  if (auto it = values.find(key); it != values.end()) return ToUInt(value, it->second);
  if (key == "shadow") return (s.shadowMode = 1, ToUInt(value, &s.shadowDistance));
  if (key == "direction") return ToInt(value, &s.direction);
  if (key == "random") return SetTiming(s.timing, value);
  return false;
}

// The words after ":" joined by spaces.
std::string TextAfterColon(const std::vector<std::string>& w, std::size_t* colon) {
  std::string text;
  for (*colon = 0; *colon < w.size() && w[*colon] != ":"; ++*colon) {
  }
  for (std::size_t i = *colon + 1; i < w.size(); ++i) text += (text.empty() ? "" : " ") + w[i];
  return text;
}

// A 4 x 4 clear image: the background of a text that shows none.
std::vector<std::uint8_t> ClearImage(std::string* why) {
  std::vector<std::uint8_t> png;
  int w = 4, h = 4;
  RenderTextImage("", 4, 0, &png, &w, &h, why);
  return png;
}

}  // namespace

bool ParseTextObjectLine(const std::vector<std::string>& w, const TextImageHooks& hooks,
                         std::vector<std::uint8_t>* block, std::string* why) {
  const std::string& kind = w[0];
  std::size_t colon = 0;
  const std::string text = TextAfterColon(w, &colon);
  if (text.empty()) return (*why = kind + " needs ': WORDS' at its end", false);
  const auto badKey = [&](std::size_t i) { return (*why = kind + ": bad setting '" + w[i] + "'", false); };
  if (kind == "text3d") {
    ExtrudedTextSpec s;
    if (colon < 4 || (colon - 4) % 2 != 0 || !ToFloat(w[1], &s.x) || !ToFloat(w[2], &s.y) ||
        !ToUInt(w[3], &s.style.height))
      return (*why = "text3d needs X Y HEIGHT and KEY VALUE pairs", false);
    for (std::size_t i = 4; i + 1 < colon; i += 2)
      if (!SetExtrudedValue(s, w[i], w[i + 1])) return badKey(i);
    std::vector<GlyphOutline> glyphs;
    if (!TextGlyphOutlines(text, &glyphs, why)) return false;
    for (const GlyphOutline& g : glyphs) s.letters.push_back({g.x0, g.y0, g.x1, g.y1, g.triangles, g.contours});
    s.style.text = std::u16string(text.begin(), text.end());
    *block = ExtrudedTextBytes(s);
    return true;
  }
  float box[4];
  if (colon < 6 || (colon - 6) % 2 != 0 || !ToFloat(w[1], &box[0]) || !ToFloat(w[2], &box[1]) ||
      !ToFloat(w[3], &box[2]) || !ToFloat(w[4], &box[3]) || box[2] <= box[0] || box[3] <= box[1])
    return (*why = kind + " needs LEFT TOP RIGHT BOTTOM BACKGROUND and KEY VALUE pairs", false);
  ImageLinkSpec background;
  if (w[5] == "none") {
    background = hooks.storeImage("clear.png", ClearImage(why));
  } else if (!hooks.linkFile(w[5], &background)) {
    return (*why = "cannot read image " + w[5], false);
  }
  if (kind == "flattext") {
    FlatTextSpec s;
    s.left = box[0], s.top = box[1], s.right = box[2], s.bottom = box[3];
    for (std::size_t i = 6; i + 1 < colon; i += 2)
      if (!SetFlatValue(s, w[i], w[i + 1])) return badKey(i);
    std::vector<std::uint8_t> png;
    int iw = 0, ih = 0;
    if (!RenderTextImage(text, s.style.height, 4, &png, &iw, &ih, why)) return false;
    const ImageLinkSpec image = hooks.storeImage(text + ".png", std::move(png));
    s.images = {image, image, background};
    if (s.fillMode != 0) {
      ImageLinkSpec fill;
      if (!hooks.linkFile(s.files[3], &fill)) return (*why = "cannot read image " + s.files[3], false);
      s.fillImages = {fill};
    }
    s.style.text = std::u16string(text.begin(), text.end());
    *block = FlatTextBytes(s);
    return true;
  }
  StaticTextSpec s;
  s.kind = kind == "scrolltext" ? StaticTextKind::kScrolling
           : kind == "textlink" ? StaticTextKind::kLink
                                : StaticTextKind::kStatic;
  s.left = box[0], s.top = box[1], s.right = box[2], s.bottom = box[3];
  std::uint32_t height = 32;
  for (std::size_t i = 6; i + 1 < colon; i += 2)
    if (!SetStaticValue(s, height, w[i], w[i + 1])) return badKey(i);
  // The quad shows the whole image: it is rendered at the quad's size (along a scroll, at the text's own).
  int iw = static_cast<int>(box[2] - box[0]), ih = static_cast<int>(box[3] - box[1]);
  if (s.kind == StaticTextKind::kScrolling) (s.direction < 2 ? ih : iw) = 0;
  std::vector<std::uint8_t> png;
  if (!RenderTextImage(text, height, 4, &png, &iw, &ih, why)) return false;
  s.text = hooks.storeImage(text + ".png", std::move(png));
  s.background = background;
  *block = StaticTextBytes(s);
  return true;
}
