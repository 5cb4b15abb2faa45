#include "tools/shot_writer.h"

#include <cstdlib>
#include <map>

#include "tests/support/archive_writer.h"
#include "tools/project_writer.h"

namespace {

// A point with smooth handles: a third of the way towards its neighbours' mean direction.
void WriteSmoothPoints(ArchiveWriter& w, const std::vector<std::pair<float, float>>& points) {
  const std::size_t n = points.size();
  w.I32(static_cast<std::int32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const auto& before = points[i == 0 ? 0 : i - 1];
    const auto& after = points[i + 1 < n ? i + 1 : i];
    const float tx = (after.first - before.first) / 6.0f, ty = (after.second - before.second) / 6.0f;
    w.I32(1).Float(points[i].first).Float(points[i].second).Float(0.0f);
    w.Float(tx).Float(ty).Float(0.0f).Float(-tx).Float(-ty).Float(0.0f);
  }
}

void WriteSystemLevel(ArchiveWriter& w, const ClassicSystemSpec& look, std::u16string_view name) {
  w.Class(u"SVI_ParticleSystemCtrl", 5).I32(11).WString(u"");
  WriteClassicEngine(w, look);
  w.U32(look.systemSpeed);
  w.Class(u"DS_ABObj_Constructor", 1).WString(name);
}

void WriteShooting(ArchiveWriter& w, const ShotLineSpec& s) {
  if (s.kind == ShotLineKind::kTears) w.Class(u"SVI_Tears", 1);
  w.Class(u"SVI_ShootingLine", 2);
  WriteSmoothPoints(w, s.points);
  w.I32(11).WString(u"");
  WriteClassicEngine(w, s.line);
  w.Float(s.minInterval).Float(s.maxInterval).U32(s.speed).U32(s.wobble).U32(s.trailLength).U32(s.width);
  for (std::uint32_t e : s.envelope) w.U32(e);
  w.U32(s.wobbleFrequency).I32(s.particles).Float(0.0f).Float(0.0f);
  WriteSystemLevel(w, s.look, s.kind == ShotLineKind::kTears ? u"tears" : u"shooting line");
}

void WriteWaving(ArchiveWriter& w, const ShotLineSpec& s) {
  w.Class(u"SVI_WavingLine", 1).U32(s.width);
  for (std::uint32_t e : s.envelope) w.U32(e);
  w.I32(11).WString(u"");
  WriteClassicEngine(w, s.line);
  w.U32(s.amplitude).U32(s.secondWave).I32(s.particles).Float(s.offsetAcross).Float(s.offsetAlong);
  const auto from = s.points.empty() ? std::pair{0.0f, 0.0f} : s.points.front();
  const auto to = s.points.empty() ? from : s.points.back();
  w.Class(u"DS_StraightLine", 1).Float(from.first).Float(from.second).Float(0.0f);
  w.Float(to.first).Float(to.second).Float(0.0f);
  WriteSystemLevel(w, s.look, u"waving line");
}

bool Whole(const std::string& s, std::uint32_t* out) {
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (s.empty() || *end != '\0' || v < 0 || v > UINT32_MAX) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

// X,Y;X,Y;... into points.
bool Points(const std::string& s, std::vector<std::pair<float, float>>* out) {
  out->clear();
  std::size_t at = 0;
  std::vector<float> xy;
  while (at < s.size()) {
    const std::size_t semi = std::min(s.find(';', at), s.size());
    if (!ToFloats(s.substr(at, semi - at), &xy, 2)) return false;
    out->emplace_back(xy[0], xy[1]);
    at = semi + 1;
  }
  return !out->empty();
}

// The line engine's keys: line_colour (repeatable), line_transparency, line_blend (1 multiplies the ribbon
// over the scene), line_glow.
bool SetLineEngineValue(ClassicSystemSpec& line, const std::string& key, const std::string& value) {
  if (key.rfind("line_", 0) != 0) return false;
  return SetClassicSystemValue(line, key.substr(5), value);
}

bool SetLineValue(ShotLineSpec& s, const std::string& key, const std::string& value) {
  std::vector<float> f;
  if (key == "intervals" && ToFloats(value, &f, 2)) {
    s.minInterval = f[0];
    s.maxInterval = f[1];
    return true;
  }
  if (key == "offset" && ToFloats(value, &f, 2)) {
    s.offsetAcross = f[0];
    s.offsetAlong = f[1];
    return true;
  }
  if (key == "envelope" && ToFloats(value, &f, 4)) {
    for (int i = 0; i < 4; ++i) s.envelope[i] = static_cast<std::uint32_t>(f[static_cast<std::size_t>(i)]);
    return true;
  }
  const std::map<std::string, std::uint32_t*> values = {
      {"speed", &s.speed},   {"wobble", &s.wobble},     {"wobble_frequency", &s.wobbleFrequency},
      {"trail", &s.trailLength}, {"width", &s.width}, {"amplitude", &s.amplitude},
      {"second_wave", &s.secondWave}};
  if (const auto it = values.find(key); it != values.end()) return Whole(value, it->second);
  if (key == "particles") {
    std::uint32_t v = 0;
    if (!Whole(value, &v)) return false;
    s.particles = static_cast<std::int32_t>(v);
    return true;
  }
  return SetLineEngineValue(s.line, key, value) || SetClassicSystemValue(s.look, key, value);
}

}  // namespace

void WriteShotLine(ArchiveWriter& w, const ShotLineSpec& line) {
  if (line.kind == ShotLineKind::kWaving)
    WriteWaving(w, line);
  else
    WriteShooting(w, line);
}

std::vector<std::uint8_t> ShotLineBytes(const ShotLineSpec& line) {
  ArchiveWriter w;
  WriteShotLine(w, line);
  return w.Bytes();
}

bool IsShotLineWord(std::string_view key) { return key == "shooting" || key == "tears" || key == "waving"; }

bool ParseShotLine(const std::vector<std::string>& w, ShotLineSpec* out, std::string* why) {
  ShotLineSpec& s = *out;
  s.kind = w[0] == "tears" ? ShotLineKind::kTears : w[0] == "waving" ? ShotLineKind::kWaving
                                                                         : ShotLineKind::kShooting;
  s.look.colours.clear();
  s.line.colours.clear();
  if (w.size() < 5 || w.size() % 2 != 1 || !Points(w[1], &s.points) || !Whole(w[3], &s.look.size)) {
    *why = w[0] + " needs POINTS IMAGE SIZE LINE_IMAGE and KEY VALUE pairs";
    return false;
  }
  if (s.kind == ShotLineKind::kWaving && s.points.size() != 2) {
    *why = "waving needs its two ends: X0,Y0;X1,Y1";
    return false;
  }
  s.lookFile = w[2];
  s.lineFile = w[4];
  for (std::size_t i = 5; i + 1 < w.size(); i += 2)
    if (!SetLineValue(s, w[i], w[i + 1])) {
      *why = w[0] + ": bad setting '" + w[i] + "'";
      return false;
    }
  if (s.look.colours.empty()) s.look.colours.push_back(0xFFFFFF);
  if (s.line.colours.empty()) s.line.colours.push_back(0xFFFFFF);
  return true;
}
