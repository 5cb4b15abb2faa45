#include "tools/sprite_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "tests/support/archive_writer.h"
#include "tools/compiled_effect.h"
#include "tools/text_writer.h"

namespace {

std::uint32_t Hundredths(float seconds) { return static_cast<std::uint32_t>(std::lround(seconds * 100.0f)); }

void WriteLink(ArchiveWriter& w, const ImageLinkSpec& link) { w.WString(link.name).I64(link.id); }

void WriteLinks(ArchiveWriter& w, const std::vector<ImageLinkSpec>& links) {
  w.I32(static_cast<std::int32_t>(links.size()));
  for (const ImageLinkSpec& link : links) WriteLink(w, link);
}

// The object block: the continuous time line, or a random one of the description's times, with its time mode.
void WriteObjectLevel(ArchiveWriter& w, const SpriteGeneratorSpec& s) {
  if (!(s.shown > 0.0f) && !(s.period > 0.0f) && s.timeMode == 0) {
    w.Class(u"DS_ABObj_Constructor", 1).WString(s.name);
    return;
  }
  w.Class(u"DS_ABObj_Constructor", 4).WString(s.name).U32(100);
  w.Class(u"SVI_RenderObjData", 2).Guid(GUID{});
  if (s.period > 0.0f) {
    w.Class(u"SVI_SmartTiming", 1).I32(2).I32(s.timeMode).I32(0);
    w.Class(u"SVI_ManualTimeLine", 1).U32(Hundredths(s.period)).I32(1);
    w.Float(s.showStart).Float(s.showEnd).Float(s.showStart).Float(s.showEnd);
  } else if (s.shown > 0.0f) {
    w.Class(u"SVI_SmartTiming", 1).I32(1).I32(s.timeMode).I32(0);
    w.Class(u"SVI_RandomTimeLine", 1).U32(Hundredths(s.hidden)).U32(Hundredths(s.hidden));
    w.U32(Hundredths(s.shown)).U32(Hundredths(s.shown)).U32(Hundredths(s.fade)).U32(Hundredths(s.fade));
  } else {
    w.Class(u"SVI_SmartTiming", 1).I32(0).I32(s.timeMode).I32(0).Class(u"SVI_ContinuesTimeLine", 1);
  }
  w.Class(u"SVI_Timing", 1);
  w.U32(1);  // restart with the slide
}

void WriteBaseLevel(ArchiveWriter& w, const SpriteGeneratorSpec& s) {
  w.Class(u"DS_ParticleGenerator", s.baseVersion);
  if (s.baseVersion >= 2) {
    w.I32(static_cast<std::int32_t>(s.emitters.size()));
    for (const auto& p : s.emitters) w.Float(p[0]).Float(p[1]).Float(p[2]);
  }
  if (s.baseVersion >= 3) w.U32(s.lifetime).U32(s.rate).U32(s.size).U32(s.speed).I32(s.emission);
  WriteObjectLevel(w, s);
}

void WriteAirBrushLevel(ArchiveWriter& w, const SpriteGeneratorSpec& s) {
  w.Class(u"DS_AirBrush", s.airVersion).U32(s.brushSize).U32(static_cast<std::uint32_t>(s.stroke.size()));
  for (const SpriteStrokePointSpec& p : s.stroke) {
    w.Float(p.x).Float(p.y).Float(p.z);
    if (s.airVersion < 2) continue;
    w.U32(s.pairCount);
    for (std::uint32_t k = 0; k < s.pairCount; ++k) {
      w.Float(k < 10 ? p.a[k] : 0.0f);
      if (s.airVersion > 2) w.Float(k + 5 < 10 ? p.a[k + 5] : 0.0f);
    }
  }
  WriteTexGeneratorLevels(w, s);
}

void WriteStaticLevel(ArchiveWriter& w, const SpriteGeneratorSpec& s) {
  w.Class(u"DS_StaticGenerator", 1).Float(s.origin[0]).Float(s.origin[1]).Float(s.origin[2]);
  WriteTexGeneratorLevels(w, s);
}

void WriteRegion(ArchiveWriter& w, const SpriteGeneratorSpec& s) {
  for (const auto& c : s.corners) w.Float(c[0]).Float(c[1]).Float(c[2]);
}

void WriteOriginLevel(ArchiveWriter& w, const SpriteGeneratorSpec& s) {
  w.Class(u"DS_ParticleOriginGenerator", s.originVersion).U32(s.recordLife).U32(s.recordRate).U32(s.recordSize);
  w.U32(s.sectorDirection);
  if (s.originVersion >= 2) w.U32(s.sectorSpread);
  w.U32(s.clockSpeed);
  WriteStaticLevel(w, s);
}

void WriteSingleRectLevel(ArchiveWriter& w, const SpriteGeneratorSpec& s) {
  w.Class(u"DS_SingleRectGN", s.rectVersion);
  WriteRegion(w, s);
  if (s.rectVersion < 2) w.Float(0.0f).Float(0.0f);
  WriteStaticLevel(w, s);
}

}  // namespace

void WriteTexGeneratorLevels(ArchiveWriter& w, const SpriteGeneratorSpec& s) {
  w.Class(u"DS_TexParticleGenerator", s.texVersion);
  WriteLinks(w, s.images);
  WriteLink(w, s.effect);
  w.I32(static_cast<std::int32_t>(s.colour1)).U32(s.transparency1);
  w.I32(static_cast<std::int32_t>(s.colour2)).U32(s.transparency2);
  w.I32(s.blend);
  if (s.texVersion >= 2) w.I32(s.mirrorV).I32(s.mirrorH);
  if (s.texVersion >= 3) w.I32(s.archive);
  WriteBaseLevel(w, s);
}

void WriteSpriteGenerator(ArchiveWriter& w, const SpriteGeneratorSpec& s) {
  switch (s.kind) {
    case SpriteGeneratorKind::kBling:
      w.Class(u"DS_Bling", s.blingVersion).U32(s.sparkleSpeed).U32(s.fallTime).U32(s.riseTime);
      if (s.blingVersion > 1) w.U32(s.rotationSpeed).U32(s.minimumSize);
      WriteAirBrushLevel(w, s);
      break;
    case SpriteGeneratorKind::kCustomAirBrush:
      w.Class(u"DS_CustomAirBrush", 1);
      WriteLink(w, s.sprite);
      w.U32(s.frameSpeed);
      WriteAirBrushLevel(w, s);
      break;
    case SpriteGeneratorKind::kTwinklingStars:
      w.Class(u"DS_TwinklingStars", 1).U32(s.twinkleSpeed);
      WriteAirBrushLevel(w, s);
      break;
    case SpriteGeneratorKind::kAurora:
      w.Class(u"DS_Aurora", 1).U32(s.bandHeight);
      for (const auto& wave : s.waves) w.U32(wave[0]).U32(wave[1]).U32(wave[2]);
      w.U32(s.swayDirection);
      WriteAirBrushLevel(w, s);
      break;
    case SpriteGeneratorKind::kAnimatedFont:
      w.Class(u"DS_AnimatedFont", 1).WString(s.text).U32(s.frameSpeed).U32(s.scale);
      w.U32(s.layout[0]).U32(s.layout[1]).U32(s.layout[2]).I32(s.layout4);
      w.I32(static_cast<std::int32_t>(s.glyphs.size()));
      for (const SpriteGlyphSpec& g : s.glyphs)
        w.U16(static_cast<std::uint16_t>(g.character)).WString(g.image.name).U32(static_cast<std::uint32_t>(g.image.id)).U32(0);
      WriteLinks(w, s.glyphImages);
      WriteStaticLevel(w, s);
      break;
    case SpriteGeneratorKind::kPlant:
      w.Class(u"DS_Plant", 1).U32(s.windSpeed).U32(s.frequency).U32(s.wMagnitude).U32(s.bMagnitude);
      WriteSingleRectLevel(w, s);
      break;
    case SpriteGeneratorKind::kStaticAnimation:
      w.Class(u"DS_StaticAnimation", 1).U32(s.frameSpeed).I32(s.reverse);
      WriteSingleRectLevel(w, s);
      break;
    case SpriteGeneratorKind::kFallingStars:
      w.Class(u"DS_FallingStars", 1).U32(s.starSpeed).U32(s.starRate).U32(s.fallDirection).U32(s.starSize);
      w.U32(s.glowFactor).U32(s.showTime).U32(s.fadeInTime).U32(s.fadeOutTime);
      WriteRegion(w, s);
      WriteTexGeneratorLevels(w, s);
      break;
    case SpriteGeneratorKind::kBrownAnimation:
      w.Class(u"DS_BrownAnimation", s.brownVersion).U32(s.copies).U32(s.pictureSize).U32(s.speedScale);
      w.U32(s.changeInterval).U32(s.turningTime);
      if (s.brownVersion > 1) w.U32(s.frameSpeed);
      w.Class(u"DS_ParticleRctRgnGenerator", 1);
      WriteRegion(w, s);
      WriteTexGeneratorLevels(w, s);
      break;
    case SpriteGeneratorKind::kFirework:
      w.Class(u"DS_FireworkSimple", 1).U32(s.sparkCount).U32(s.spriteSize).U32(s.launchSpeed).U32(s.glowFactor);
      WriteOriginLevel(w, s);
      break;
    case SpriteGeneratorKind::kLightning:
      w.Class(u"DS_LightningGN", s.lightningVersion).U32(s.coreWidth).U32(s.iterations).U32(s.jaggedness).U32(s.seed);
      w.U32(s.branchLength).U32(s.branchAngle).U32(s.taper).U32(s.branches[0]).U32(s.branches[1]).U32(s.branches[2]);
      if (s.lightningVersion < 2)
        for (const std::uint32_t o : s.oldTimes) w.U32(o);
      w.U32(s.flicker).U32(s.glowWidth).I32(s.randomShape);
      w.Class(u"DS_StringGenerator", 1).Float(s.boltStart[0]).Float(s.boltStart[1]).Float(s.boltStart[2]);
      w.Float(s.boltEnd[0]).Float(s.boltEnd[1]).Float(s.boltEnd[2]);
      WriteTexGeneratorLevels(w, s);
      break;
    case SpriteGeneratorKind::kRadialRays:
      w.Class(u"DS_RadialRays", 1).U32(s.rayLength).U32(s.rayWidth).U32(s.rayCount).I32(s.imageIndex).I32(s.randomRays);
      w.U32(s.seed).U32(s.shortestRay).U32(s.turnSpeed).I32(s.rotationMode).U32(s.presenceFloor).U32(s.swingAmplitude);
      WriteStaticLevel(w, s);
      break;
    case SpriteGeneratorKind::kSmoke:
      w.Class(u"DS_Smoke", 1).U32(s.wind);
      WriteOriginLevel(w, s);
      break;
    case SpriteGeneratorKind::kPathAnimation:
      w.Class(u"DS_PathAnimtion", s.pathVersion).U32(s.travelSpeed).U32(s.pictureSize).I32(s.orientation);
      w.I32(s.pathMirrorV).I32(s.pathMirrorH);
      if (s.pathVersion > 1) w.U32(s.frameSpeed);
      w.Class(u"DS_PathGenerator", 1).I32(static_cast<std::int32_t>(s.pathPoints.size()));
      for (const auto& p : s.pathPoints) w.Float(p[0]).Float(p[1]).Float(p[2]);
      WriteTexGeneratorLevels(w, s);
      break;
  }
}

std::vector<std::uint8_t> SpriteGeneratorBytes(const SpriteGeneratorSpec& s) {
  ArchiveWriter w;
  WriteSpriteGenerator(w, s);
  return w.Bytes();
}

// ---- The description lines ----------------------------------------------------------------------------------

namespace {

bool Number(const std::string& s, float* out) {
  char* end = nullptr;
  *out = std::strtof(s.c_str(), &end);
  return !s.empty() && *end == '\0' && std::isfinite(*out);
}

bool Whole(const std::string& s, std::uint32_t* out) {
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (s.empty() || *end != '\0' || v < 0 || v > UINT32_MAX) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

bool Signed(const std::string& s, std::int32_t* out) {
  std::uint32_t v = 0;
  if (!Whole(s, &v) || v > INT32_MAX) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

// Numbers separated by commas.
bool Numbers(const std::string& s, std::vector<float>* out) {
  out->clear();
  std::size_t at = 0;
  while (at <= s.size()) {
    const std::size_t comma = std::min(s.find(',', at), s.size());
    float v = 0.0f;
    if (!Number(s.substr(at, comma - at), &v)) return false;
    out->push_back(v);
    at = comma + 1;
  }
  return true;
}

// X,Y[,SIZE[,PHASE]];... : the stroke's points with their size factor (a1, a6) and phase (a0, a9 in turns).
bool StrokePoints(const std::string& s, std::vector<SpriteStrokePointSpec>* out) {
  out->clear();
  std::size_t at = 0;
  while (at < s.size()) {
    const std::size_t semi = std::min(s.find(';', at), s.size());
    std::vector<float> v;
    if (!Numbers(s.substr(at, semi - at), &v) || v.size() < 2 || v.size() > 4) return false;
    SpriteStrokePointSpec p;
    p.x = v[0];
    p.y = v[1];
    if (v.size() > 2) p.a[1] = p.a[6] = v[2];
    if (v.size() > 3) {
      p.a[0] = v[3];
      p.a[9] = v[3] * 6.2831855f;
    }
    out->push_back(p);
    at = semi + 1;
  }
  return !out->empty();
}

bool SetWave(std::array<std::uint32_t, 3>& wave, const std::string& value) {
  std::vector<float> v;
  if (!Numbers(value, &v) || v.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (v[i] < 0.0f) return false;
    wave[i] = static_cast<std::uint32_t>(v[i]);
  }
  return true;
}

bool SetValue(SpriteGeneratorSpec& s, const std::string& key, const std::string& value) {
  static const std::map<std::string, std::uint32_t SpriteGeneratorSpec::*> kWholes = {
      {"colour", &SpriteGeneratorSpec::colour1},        {"colour2", &SpriteGeneratorSpec::colour2},
      {"fade", &SpriteGeneratorSpec::transparency1},    {"fade2", &SpriteGeneratorSpec::transparency2},
      {"sparkle_speed", &SpriteGeneratorSpec::sparkleSpeed}, {"rise", &SpriteGeneratorSpec::riseTime},
      {"fall", &SpriteGeneratorSpec::fallTime},         {"rotation", &SpriteGeneratorSpec::rotationSpeed},
      {"min_size", &SpriteGeneratorSpec::minimumSize},  {"frame_speed", &SpriteGeneratorSpec::frameSpeed},
      {"twinkle", &SpriteGeneratorSpec::twinkleSpeed},  {"band", &SpriteGeneratorSpec::bandHeight},
      {"direction", &SpriteGeneratorSpec::swayDirection}, {"scale", &SpriteGeneratorSpec::scale},
      {"wind", &SpriteGeneratorSpec::windSpeed},        {"frequency", &SpriteGeneratorSpec::frequency},
      {"smoke_wind", &SpriteGeneratorSpec::wind},
      {"w_magnitude", &SpriteGeneratorSpec::wMagnitude}, {"b_magnitude", &SpriteGeneratorSpec::bMagnitude},
      {"star_speed", &SpriteGeneratorSpec::starSpeed},  {"star_rate", &SpriteGeneratorSpec::starRate},
      {"fall_direction", &SpriteGeneratorSpec::fallDirection}, {"star_size", &SpriteGeneratorSpec::starSize},
      {"glow", &SpriteGeneratorSpec::glowFactor},       {"show", &SpriteGeneratorSpec::showTime},
      {"fade_in", &SpriteGeneratorSpec::fadeInTime},    {"fade_out", &SpriteGeneratorSpec::fadeOutTime},
      {"trail_life", &SpriteGeneratorSpec::lifetime},   {"trail_rate", &SpriteGeneratorSpec::rate},
      {"trail_size", &SpriteGeneratorSpec::size},       {"trail_speed", &SpriteGeneratorSpec::speed},
      {"copies", &SpriteGeneratorSpec::copies},         {"picture_size", &SpriteGeneratorSpec::pictureSize},
      {"speed_scale", &SpriteGeneratorSpec::speedScale}, {"change", &SpriteGeneratorSpec::changeInterval},
      {"turning", &SpriteGeneratorSpec::turningTime},   {"travel", &SpriteGeneratorSpec::travelSpeed},
      {"sparks", &SpriteGeneratorSpec::sparkCount},     {"sprite_size", &SpriteGeneratorSpec::spriteSize},
      {"launch", &SpriteGeneratorSpec::launchSpeed},    {"record_life", &SpriteGeneratorSpec::recordLife},
      {"record_rate", &SpriteGeneratorSpec::recordRate}, {"record_size", &SpriteGeneratorSpec::recordSize},
      {"sector", &SpriteGeneratorSpec::sectorDirection}, {"spread", &SpriteGeneratorSpec::sectorSpread},
      {"clock", &SpriteGeneratorSpec::clockSpeed},       {"core", &SpriteGeneratorSpec::coreWidth},
      {"iterations", &SpriteGeneratorSpec::iterations}, {"jagged", &SpriteGeneratorSpec::jaggedness},
      {"seed", &SpriteGeneratorSpec::seed},             {"branch_length", &SpriteGeneratorSpec::branchLength},
      {"branch_angle", &SpriteGeneratorSpec::branchAngle}, {"taper", &SpriteGeneratorSpec::taper},
      {"flicker", &SpriteGeneratorSpec::flicker},       {"glow_width", &SpriteGeneratorSpec::glowWidth},
      {"ray_length", &SpriteGeneratorSpec::rayLength},  {"ray_width", &SpriteGeneratorSpec::rayWidth},
      {"ray_count", &SpriteGeneratorSpec::rayCount},    {"shortest", &SpriteGeneratorSpec::shortestRay},
      {"turn", &SpriteGeneratorSpec::turnSpeed},    {"floor", &SpriteGeneratorSpec::presenceFloor},
      {"swing", &SpriteGeneratorSpec::swingAmplitude}};
  static const std::map<std::string, std::int32_t SpriteGeneratorSpec::*> kSigned = {
      {"blend", &SpriteGeneratorSpec::blend},         {"mirror_v", &SpriteGeneratorSpec::mirrorV},
      {"mirror_h", &SpriteGeneratorSpec::mirrorH},    {"reverse", &SpriteGeneratorSpec::reverse},
      {"time_mode", &SpriteGeneratorSpec::timeMode},  {"emission", &SpriteGeneratorSpec::emission},
      {"orientation", &SpriteGeneratorSpec::orientation}, {"path_mirror_v", &SpriteGeneratorSpec::pathMirrorV},
      {"path_mirror_h", &SpriteGeneratorSpec::pathMirrorH}, {"random_shape", &SpriteGeneratorSpec::randomShape},
      {"random", &SpriteGeneratorSpec::randomRays},    {"turn_mode", &SpriteGeneratorSpec::rotationMode},
      {"image_index", &SpriteGeneratorSpec::imageIndex}};
  if (const auto it = kWholes.find(key); it != kWholes.end()) return Whole(value, &(s.*(it->second)));
  if (const auto it = kSigned.find(key); it != kSigned.end()) return Signed(value, &(s.*(it->second)));
  if (key == "compiled_effect") {  // 1: draw with the compiled picture effect the project stores
    if (value != "1") return false;
    s.effect = {u"assetpack.dll", kCompiledPictureEffectId};
    return true;
  }
  if (key == "height_wave") return SetWave(s.waves[0], value);
  if (key == "brightness_wave") return SetWave(s.waves[1], value);
  if (key == "sway_wave") return SetWave(s.waves[2], value);
  if (key == "frames") {
    s.frameFiles.clear();
    for (std::size_t at = 0; at <= value.size();) {
      const std::size_t comma = std::min(value.find(',', at), value.size());
      if (comma == at) return false;
      s.frameFiles.push_back(value.substr(at, comma - at));
      at = comma + 1;
    }
    return true;
  }
  if (key == "durations") return Numbers(value, &s.frameDurations);
  if (key == "branches") {
    std::vector<float> v;
    if (!Numbers(value, &v) || v.size() != 3) return false;
    for (std::size_t i = 0; i < 3; ++i) {
      if (v[i] < 0.0f) return false;
      s.branches[i] = static_cast<std::uint32_t>(v[i]);
    }
    return true;
  }
  if (key == "timeline") {
    std::vector<float> v;
    if (!Numbers(value, &v) || v.size() != 3) return false;
    s.hidden = v[0];
    s.fade = v[1];
    s.shown = v[2];
    return true;
  }
  return false;
}

// LEFT TOP RIGHT BOTTOM into the four corners.
bool Corners(const std::vector<std::string>& words, std::size_t first, SpriteGeneratorSpec* s) {
  float v[4];
  for (int i = 0; i < 4; ++i)
    if (!Number(words[first + static_cast<std::size_t>(i)], &v[i])) return false;
  s->corners = {{{v[0], v[1], 0.0f}, {v[0], v[3], 0.0f}, {v[2], v[1], 0.0f}, {v[2], v[3], 0.0f}}};
  s->origin = {(v[0] + v[2]) / 2.0f, (v[1] + v[3]) / 2.0f, 0.0f};
  return true;
}

}  // namespace

bool IsSpriteGeneratorWord(const std::string& word) {
  return word == "bling" || word == "airbrush" || word == "stars" || word == "aurora" || word == "plant" ||
         word == "animation" || word == "fallingstars" || word == "wander" || word == "walk" ||
         word == "firework" || word == "lightning" || word == "fan" || word == "smoke";
}

bool ParseSpriteGeneratorLine(const std::vector<std::string>& w, SpriteGeneratorSpec* out,
                              std::vector<std::size_t>* imageWords, std::string* why) {
  SpriteGeneratorSpec s;
  imageWords->clear();
  const std::string& key = w.empty() ? std::string() : w[0];
  std::size_t next = 0;
  if (key == "plant" || key == "animation") {
    // plant|animation LEFT TOP RIGHT BOTTOM IMAGE
    if (w.size() < 6 || !Corners(w, 1, &s)) return (*why = key + " LEFT TOP RIGHT BOTTOM IMAGE", false);
    s.kind = key == "plant" ? SpriteGeneratorKind::kPlant : SpriteGeneratorKind::kStaticAnimation;
    s.effect = {u"assetpack.dll", key == "plant" ? 118 : 116};
    imageWords->push_back(5);
    next = 6;
  } else if (key == "fallingstars" || key == "wander") {
    // fallingstars LEFT TOP RIGHT BOTTOM STAR TRAIL STAR_GLOW TRAIL_GLOW; wander LEFT TOP RIGHT BOTTOM IMAGE
    const std::size_t images = key == "fallingstars" ? 4 : 1;
    if (w.size() < 5 + images || !Corners(w, 1, &s))
      return (*why = key + " LEFT TOP RIGHT BOTTOM " + (images == 4 ? "STAR TRAIL STAR_GLOW TRAIL_GLOW" : "IMAGE"), false);
    s.kind = images == 4 ? SpriteGeneratorKind::kFallingStars : SpriteGeneratorKind::kBrownAnimation;
    s.effect = images == 4 ? ImageLinkSpec{u"assetpack.dll", kSpriteGlowEffectId} : ImageLinkSpec{};
    for (std::size_t i = 0; i < images; ++i) imageWords->push_back(5 + i);
    next = 5 + images;
  } else if (key == "firework" || key == "fan" || key == "smoke") {
    // firework|fan|smoke X Y IMAGE
    if (w.size() < 4 || !Number(w[1], &s.origin[0]) || !Number(w[2], &s.origin[1]))
      return (*why = key + " X Y IMAGE", false);
    s.kind = key == "firework" ? SpriteGeneratorKind::kFirework
             : key == "fan"    ? SpriteGeneratorKind::kRadialRays
                               : SpriteGeneratorKind::kSmoke;
    s.effect = key == "firework" ? ImageLinkSpec{u"assetpack.dll", kSpriteGlowEffectId}
               : key == "fan"    ? ImageLinkSpec{u"assetpack.dll", 117}
                                 : ImageLinkSpec{};
    imageWords->push_back(3);
    next = 4;
  } else if (key == "lightning") {
    // lightning X1 Y1 X2 Y2 IMAGE
    float v[4];
    for (int i = 0; i < 4; ++i)
      if (w.size() < 6 || !Number(w[1 + static_cast<std::size_t>(i)], &v[i])) return (*why = "lightning X1 Y1 X2 Y2 IMAGE", false);
    s.kind = SpriteGeneratorKind::kLightning;
    s.effect = {u"assetpack.dll", kSpriteGlowEffectId};
    s.boltStart = {v[0], v[1], 0.0f};
    s.boltEnd = {v[2], v[3], 0.0f};
    imageWords->push_back(5);
    next = 6;
  } else if (key == "walk") {
    // walk X,Y;X,Y;... IMAGE
    std::vector<SpriteStrokePointSpec> points;
    if (w.size() < 3 || !StrokePoints(w[1], &points)) return (*why = "walk X,Y;X,Y;... IMAGE", false);
    s.kind = SpriteGeneratorKind::kPathAnimation;
    s.effect = {};
    for (const SpriteStrokePointSpec& p : points) s.pathPoints.push_back({p.x, p.y, 0.0f});
    imageWords->push_back(2);
    next = 3;
  } else {
    // bling POINTS IMAGE IMAGE SIZE; airbrush|stars|aurora POINTS IMAGE SIZE
    const std::size_t images = key == "bling" ? 2 : 1;
    if (w.size() < 3 + images || !StrokePoints(w[1], &s.stroke) || !Whole(w[2 + images], &s.brushSize))
      return (*why = key + " X,Y[,SIZE[,PHASE]];... IMAGE" + (images == 2 ? " IMAGE" : "") + " SIZE", false);
    s.kind = key == "bling"      ? SpriteGeneratorKind::kBling
             : key == "airbrush" ? SpriteGeneratorKind::kCustomAirBrush
             : key == "stars"    ? SpriteGeneratorKind::kTwinklingStars
                                 : SpriteGeneratorKind::kAurora;
    for (std::size_t i = 0; i < images; ++i) imageWords->push_back(2 + i);
    if (key == "aurora")
      for (std::size_t i = 0; i < s.stroke.size(); ++i) s.stroke[i].a[0] = static_cast<float>(i) * 10.0f;
    next = 3 + images;
  }
  s.name = std::u16string(key.begin(), key.end());
  if ((w.size() - next) % 2 != 0) return (*why = key + ": KEY VALUE pairs expected", false);
  for (std::size_t i = next; i + 1 < w.size(); i += 2)
    if (!SetValue(s, w[i], w[i + 1])) return (*why = key + ": bad " + w[i] + " " + w[i + 1], false);
  *out = std::move(s);
  return true;
}

bool ParseGlyphPictureLine(const std::vector<std::string>& w, const SpriteImageStore& store, SpriteGeneratorSpec* out,
                           std::string* why) {
  const auto colon = std::find(w.begin(), w.end(), ":");
  float x = 0.0f, y = 0.0f;
  std::uint32_t height = 0;
  if (w.size() < 4 || colon == w.end() || colon + 1 == w.end() || !Number(w[1], &x) || !Number(w[2], &y) ||
      !Whole(w[3], &height))
    return (*why = "glyphs X Y HEIGHT [KEY VALUE]... : WORDS", false);
  SpriteGeneratorSpec s;
  s.kind = SpriteGeneratorKind::kAnimatedFont;
  s.name = u"glyphs";
  s.effect = {};
  const auto keys = static_cast<std::size_t>(colon - w.begin());
  if ((keys - 4) % 2 != 0) return (*why = "glyphs: KEY VALUE pairs expected", false);
  for (std::size_t i = 4; i + 1 < keys; i += 2)
    if (!SetValue(s, w[i], w[i + 1])) return (*why = "glyphs: bad " + w[i] + " " + w[i + 1], false);
  std::string words;
  for (auto it = colon + 1; it != w.end(); ++it) words += (words.empty() ? "" : " ") + *it;
  GlyphPictureLayout layout;
  if (!RenderGlyphImages(words, height, &layout, why)) return false;
  std::map<std::uint32_t, ImageLinkSpec> stored;
  for (auto& [code, png] : layout.images) {
    ImageLinkSpec link;
    if (!store("glyph-" + std::to_string(code) + ".png", std::move(png), &link.name, &link.id))
      return (*why = "cannot store a glyph image", false);
    stored[code] = link;
    if (code <= 0xFFFF) s.glyphs.push_back({static_cast<char16_t>(code), link});
  }
  for (const auto& [code, along] : layout.placed) {
    s.emitters.push_back({x + along, y, 0.0f});
    s.glyphImages.push_back(stored[code]);
    s.text += static_cast<char16_t>(code);
  }
  s.origin = {x + layout.width / 2.0f, y + layout.height / 2.0f, 0.0f};
  *out = std::move(s);
  return true;
}

bool AddSpriteGenerator(const std::vector<std::string>& words, const std::filesystem::path& baseDir,
                        const SpriteImageLinker& link, const SpriteImageStore& store,
                        const SpriteFramesStore& storeFrames, SlideSpec* slide, std::string* why) {
  SpriteGeneratorSpec s;
  if (!words.empty() && words[0] == "glyphs") {
    if (!ParseGlyphPictureLine(words, store, &s, why)) return false;
    slide->descriptions.push_back(SpriteGeneratorBytes(s));
    return true;
  }
  std::vector<std::size_t> imageWords;
  if (!ParseSpriteGeneratorLine(words, &s, &imageWords, why)) return false;
  for (std::size_t at : imageWords) {
    ImageLinkSpec image;
    if (!link(words[at], &image)) return (*why = "cannot read image " + words[at], false);
    s.images.push_back(image);
  }
  if (s.kind == SpriteGeneratorKind::kCustomAirBrush && !s.images.empty()) s.sprite = s.images.front();
  if (!s.frameFiles.empty()) {
    // The frames travel as one multi-frame image, which takes the picture's place.
    FramedImageSpec frames;
    for (std::size_t i = 0; i < s.frameFiles.size(); ++i) {
      std::vector<std::uint8_t> bytes;
      if (!ReadWholeFile(baseDir / s.frameFiles[i], &bytes)) return (*why = "cannot read image " + s.frameFiles[i], false);
      frames.frames.emplace_back(std::move(bytes), i < s.frameDurations.size() ? s.frameDurations[i] : 0.1f);
    }
    ImageLinkSpec image;
    if (!storeFrames("frames", std::move(frames), &image)) return (*why = "cannot store the frames", false);
    s.images.assign(1, image);
  }
  slide->descriptions.push_back(SpriteGeneratorBytes(s));
  return true;
}
