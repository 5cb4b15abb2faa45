#include "tools/text_object_writer.h"

#include <array>
#include <cmath>

#include "platform/d3d9/d3d9types.h"
#include "tests/support/archive_writer.h"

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

// A box letter: six faces of four vertices, each face two triangles wound counter-clockwise seen from
// outside, every face carrying the letter's attribute.
void AddBox(const ExtrudedLetterSpec& l, float depth, std::uint32_t attribute, std::vector<MeshVertex>& vertices,
            std::vector<std::uint16_t>& indices, std::vector<std::uint32_t>& attributes) {
  const float z0 = 0.0f, z1 = -depth;
  // Each face: its normal and four corners counter-clockwise seen from outside.
  struct Face {
    std::array<float, 3> n;
    std::array<std::array<float, 3>, 4> p;
  };
  const Face faces[6] = {
      {{0, 0, 1}, {{{l.x0, l.y0, z0}, {l.x1, l.y0, z0}, {l.x1, l.y1, z0}, {l.x0, l.y1, z0}}}},
      {{0, 0, -1}, {{{l.x1, l.y0, z1}, {l.x0, l.y0, z1}, {l.x0, l.y1, z1}, {l.x1, l.y1, z1}}}},
      {{-1, 0, 0}, {{{l.x0, l.y0, z1}, {l.x0, l.y0, z0}, {l.x0, l.y1, z0}, {l.x0, l.y1, z1}}}},
      {{1, 0, 0}, {{{l.x1, l.y0, z0}, {l.x1, l.y0, z1}, {l.x1, l.y1, z1}, {l.x1, l.y1, z0}}}},
      {{0, 1, 0}, {{{l.x0, l.y1, z0}, {l.x1, l.y1, z0}, {l.x1, l.y1, z1}, {l.x0, l.y1, z1}}}},
      {{0, -1, 0}, {{{l.x0, l.y0, z1}, {l.x1, l.y0, z1}, {l.x1, l.y0, z0}, {l.x0, l.y0, z0}}}},
  };
  for (const Face& f : faces) {
    const auto base = static_cast<std::uint16_t>(vertices.size());
    for (const auto& p : f.p) vertices.push_back({p[0], p[1], p[2], f.n[0], f.n[1], f.n[2]});
    for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint16_t>(base + i));
    attributes.push_back(attribute);
    attributes.push_back(attribute);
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
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;
  std::vector<std::uint32_t> attributes;
  const float depth = static_cast<float>(s.depth) * 0.004f + 0.001f;
  for (std::size_t i = 0; i < s.letters.size(); ++i)
    AddBox(s.letters[i], depth, static_cast<std::uint32_t>(i + 1), vertices, indices, attributes);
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
  return key == "text" || key == "text3d" || key == "statictext" || key == "scrolltext" || key == "textlink";
}
