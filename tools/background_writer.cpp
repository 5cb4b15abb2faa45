#include "tools/background_writer.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <variant>

#include "tests/support/archive_writer.h"
#include "tools/effect_writer.h"

namespace {

void Link(ArchiveWriter& w, const BackgroundImageLink& link) { w.WString(link.name).I64(link.id); }


// KEY VALUE pairs into the fields a table names; false with the bad key in *why.
using Field = std::variant<std::int32_t*, std::uint32_t*>;
bool SetFields(const std::vector<std::string>& words, std::size_t first, const std::map<std::string, Field>& fields,
               std::string* why) {
  if ((words.size() - first) % 2 != 0) {
    *why = "background needs KEY VALUE pairs";
    return false;
  }
  for (std::size_t i = first; i + 1 < words.size(); i += 2) {
    const auto it = fields.find(words[i]);
    char* end = nullptr;
    const long long v = std::strtoll(words[i + 1].c_str(), &end, 0);
    if (it == fields.end() || words[i + 1].empty() || *end != '\0') {
      *why = "background: bad setting '" + words[i] + "'";
      return false;
    }
    std::visit([&](auto* target) { *target = static_cast<std::remove_pointer_t<decltype(target)>>(v); }, it->second);
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> MatrixCodeBytes(const MatrixCodeSpec& s) {
  ArchiveWriter w;
  w.Class(u"DS_MatrixCodeLight", s.version);
  w.U32(s.cellSize).U32(s.speed).U32(s.mutatingCells).I32(s.flashes).I32(s.colorMode).I32(s.dropMode);
  w.U32(s.glyphColor).U32(s.highlightColor).U32(s.transparency);
  if (s.version > 1) Link(w, s.glyphImage);
  if (s.version > 2) w.I32(s.inFront);
  return w.Bytes();
}

std::vector<std::uint8_t> WaterRingsBytes(const WaterRingsSpec& s) {
  ArchiveWriter w;
  w.Class(u"DS_WaterRingLight", s.version);
  if (s.version > 1) {
    w.U32(s.waveGain).U32(s.rowDensity).U32(s.columnDensity).U32(s.dropStrength).U32(s.damping).U32(s.depth);
    w.U32(s.dropRate).U32(s.specularLevel).U32(s.shininess);
  }
  w.I32(s.sceneMode);
  return w.Bytes();
}

std::vector<std::uint8_t> GlassBallBytes(const GlassBallSpec& s) {
  ArchiveWriter w;
  w.Class(u"DS_GlassBallLight", s.version);
  for (const BackgroundImageLink* link : {&s.overlay1, &s.overlay2, &s.stand, &s.backdrop}) Link(w, *link);
  w.U32(s.rotationSpeed).I32(s.ballX).I32(s.ballY).U32(s.ballSize).U32(s.magnification);
  w.I32(s.overlay1On).I32(s.overlay2On).I32(s.standOn).I32(s.useBackdropImage).I32(s.rotationMode);
  w.U32(s.topColor).U32(s.bottomColor);
  return w.Bytes();
}

std::vector<std::uint8_t> LakeBytes(const LakeSpec& s) {
  ArchiveWriter w;
  w.Class(u"FakeLake2D", s.version);
  if (s.version > 1) {
    w.U32(s.bumpTiling).U32(s.bumpSpeed).U32(s.horizon).U32(s.smoothness).U32(s.tintStrength).U32(s.edgeFade);
    w.U32(s.bumpAmplitude).U32(s.edgeHeight).I32(s.reflectionLevel).U32(s.lakeColor);
  }
  w.Guid(s.normalMap).WString(s.normalMapName).U8(s.normalMapFlag);
  return w.Bytes();
}

std::vector<std::uint8_t> FlameBytes(const FlameSpec& s) {
  ArchiveWriter w;
  w.Class(u"DS_FlameLight", s.version).I32(s.fireOn).I32(s.distortOn).U32(s.fireOffset);
  if (s.version < 2) w.U32(s.fireSpeed);
  Link(w, s.bumpImage);
  Link(w, s.distortEffect);
  w.U32(s.distortSpeed).U32(s.strength).U32(s.bumpScale);
  if (s.version >= 2) {
    ImageEffectSpec fire;
    fire.speed = s.fireSpeed;
    fire.patternId = 7;
    fire.firstColour = s.fireColour1;
    fire.secondColour = s.fireColour2;
    fire.density = s.density;
    fire.brightness = s.brightness;
    fire.repeat = s.repeat;
    WriteImageEffect(w, fire);
  } else {
    Link(w, {u"assetpack.dll", 7});
    Link(w, {u"assetpack.dll", 8});
  }
  return w.Bytes();
}

std::vector<std::uint8_t> UnderwaterBytes(const UnderwaterSpec& s) {
  ArchiveWriter w;
  w.Class(u"FakeUndervater", s.version);
  if (s.version == 1) {
    w.U32(s.speed);
  } else {
    ImageEffectSpec base;
    base.speed = s.speed;
    WriteUnderwaterEffect(w, s.amplitude, s.wavelength, base);
  }
  return w.Bytes();
}

std::vector<std::uint8_t> RippleNormalMapDds(std::uint32_t size) {
  ArchiveWriter w;
  w.Raw({'D', 'D', 'S', ' '});
  // Header: size, flags (caps, height, width, pixel format, pitch), height, width, pitch, depth, mip count.
  w.U32(124).U32(0x100F).U32(size).U32(size).U32(size * 2).U32(0).U32(0);
  for (int i = 0; i < 11; ++i) w.U32(0);
  // Pixel format: signed du/dv, 16 bits, masks for u and v.
  w.U32(32).U32(0x80000).U32(0).U32(16).U32(0x00FF).U32(0xFF00).U32(0).U32(0);
  w.U32(0x1000).U32(0).U32(0).U32(0).U32(0);
  // Slopes of crossing ripples.
  const double k = 2.0 * std::numbers::pi / static_cast<double>(size);
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      const double du = std::cos(3.0 * k * x + std::sin(2.0 * k * y)) * 0.6;
      const double dv = std::cos(4.0 * k * y + std::sin(1.0 * k * x)) * 0.6;
      w.U8(static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(du * 127.0))));
      w.U8(static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(dv * 127.0))));
    }
  }
  return w.Bytes();
}

bool ParseBackgroundLine(const std::vector<std::string>& words, std::vector<std::uint8_t>* renderer,
                         BackgroundExtras* extras, std::string* why) {
  const std::string kind = words.size() > 1 ? words[1] : "";
  *extras = BackgroundExtras{};
  if (kind == "matrix") {
    MatrixCodeSpec s;
    std::int32_t glyphs = 40;
    if (!SetFields(words, 2,
                   {{"cell", &s.cellSize}, {"speed", &s.speed}, {"mutating", &s.mutatingCells},
                    {"flashes", &s.flashes}, {"colour_mode", &s.colorMode}, {"drop_mode", &s.dropMode},
                    {"colour", &s.glyphColor}, {"highlight", &s.highlightColor}, {"fade", &s.transparency},
                    {"in_front", &s.inFront}, {"glyphs", &glyphs}},
                   why))
      return false;
    s.glyphImage.id = glyphs;
    *renderer = MatrixCodeBytes(s);
    extras->moduleImages.emplace_back(glyphs, "../images/glyphs.png");
  } else if (kind == "rings") {
    WaterRingsSpec s;
    if (!SetFields(words, 2,
                   {{"gain", &s.waveGain}, {"rows", &s.rowDensity}, {"columns", &s.columnDensity},
                    {"strength", &s.dropStrength}, {"damping", &s.damping}, {"depth", &s.depth},
                    {"rate", &s.dropRate}, {"specular", &s.specularLevel}, {"shininess", &s.shininess},
                    {"scene", &s.sceneMode}},
                   why))
      return false;
    *renderer = WaterRingsBytes(s);
  } else if (kind == "glass") {
    GlassBallSpec s;
    if (!SetFields(words, 2,
                   {{"speed", &s.rotationSpeed}, {"x", &s.ballX}, {"y", &s.ballY}, {"size", &s.ballSize},
                    {"magnify", &s.magnification}, {"overlay1", &s.overlay1On}, {"overlay2", &s.overlay2On},
                    {"stand", &s.standOn}, {"backdrop_image", &s.useBackdropImage}, {"rotation", &s.rotationMode},
                    {"top", &s.topColor}, {"bottom", &s.bottomColor}},
                   why))
      return false;
    *renderer = GlassBallBytes(s);
    extras->moduleImages = {{58, "../images/ball-gloss.png"},
                            {59, "../images/ball-rim.png"},
                            {184, "../images/ball-stand.png"},
                            {5, "../images/backdrop.png"}};
  } else if (kind == "lake") {
    LakeSpec s;
    if (!SetFields(words, 2,
                   {{"tiling", &s.bumpTiling}, {"speed", &s.bumpSpeed}, {"horizon", &s.horizon},
                    {"tint", &s.tintStrength}, {"edge_fade", &s.edgeFade}, {"edge", &s.edgeHeight},
                    {"reflection", &s.reflectionLevel}, {"colour", &s.lakeColor}},
                   why))
      return false;
    *renderer = LakeBytes(s);
    extras->guid = s.normalMap;
    extras->guidImage = RippleNormalMapDds(128);
  } else if (kind == "flame") {
    FlameSpec s;
    if (!SetFields(words, 2,
                   {{"fire", &s.fireOn}, {"distort", &s.distortOn}, {"offset", &s.fireOffset},
                    {"fire_speed", &s.fireSpeed}, {"speed", &s.distortSpeed}, {"strength", &s.strength},
                    {"bump_scale", &s.bumpScale}, {"brightness", &s.brightness}, {"density", &s.density}},
                   why))
      return false;
    *renderer = FlameBytes(s);
    extras->moduleImages = {{7, "../images/fire_pattern.png"}, {8, "../images/fire_noise.png"}, {62, "../images/noise.png"}};
  } else if (kind == "underwater") {
    UnderwaterSpec s;
    if (!SetFields(words, 2, {{"speed", &s.speed}, {"amplitude", &s.amplitude}, {"wavelength", &s.wavelength}}, why))
      return false;
    *renderer = UnderwaterBytes(s);
  } else {
    *why = "background needs one of: matrix, rings, glass, lake, flame, underwater";
    return false;
  }
  return true;
}
