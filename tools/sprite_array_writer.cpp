#include "tools/sprite_array_writer.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "tests/support/archive_writer.h"

namespace {

constexpr std::u16string_view kClassNames[] = {
    u"DS_FlowConstructor",    u"DS_RainConstructor",   u"DS_FishConstructor",     u"DS_GhostConstructor",
    u"DS_BirdConstructor",    u"DS_GodRayConstructor", u"DS_SparkleConstructor",  u"DS_FogConstructor",
    u"DS_LightingConstructor", u"DS_GrassConstructor", u"DS_StatObjConstructor",  u"DS_FlowerConstructor",
    u"DS_DischargeConstructor"};

constexpr std::string_view kWords[] = {"flow", "rain",      "fish",  "ghost",  "bird",   "godray",   "sparkle",
                                       "fog",  "lightning", "grass", "static", "flower", "discharge"};

std::uint32_t Hundredths(float seconds) { return static_cast<std::uint32_t>(std::lround(seconds * 100.0f)); }

// The object block: the continuous time line, or a random one of the spec's times with its presence mode.
void WriteObject(ArchiveWriter& w, const SpriteArraySpec& s) {
  const std::u16string_view name = u"swarm";
  if (s.timeLineKind != 1) {
    w.Class(u"DS_ABObj_Constructor", 1).WString(name);
    return;
  }
  w.Class(u"DS_ABObj_Constructor", 4).WString(name).U32(100);
  w.Class(u"SVI_RenderObjData", 2).Guid(GUID{});
  w.Class(u"SVI_SmartTiming", 1).I32(1).I32(s.presenceMode).I32(0);
  w.Class(u"SVI_RandomTimeLine", 1).U32(Hundredths(s.hidden)).U32(Hundredths(s.hidden));
  w.U32(Hundredths(s.shown)).U32(Hundredths(s.shown)).U32(Hundredths(s.fade)).U32(Hundredths(s.fade));
  w.Class(u"SVI_Timing", 1);
  w.U32(1);  // restart with the slide
}

void WriteView(ArchiveWriter& w, const SpriteArraySpec& s) {
  w.Class(u"DS_ViewObjCtrl", 2);
  for (int i = 0; i < 6; ++i) w.U32(0);  // the pixel rectangle, made again from the fractions
  w.Float(s.left).Float(s.right).Float(s.top).Float(s.bottom).U8(0).U32(s.viewSpeed);
  WriteObject(w, s);
}

void WriteFlowBody(ArchiveWriter& w, const SpriteArraySpec& s) {
  w.U32(s.direction).U32(s.wobble).U32(s.wobbleRate).Float(s.flowSpeed);
  if (s.flowVersion >= 2) w.U32(static_cast<std::uint32_t>(s.orientation));
  if (s.flowVersion >= 4)
    for (const SpriteEdgeSpec& e : s.edges)
      w.Class(u"DS_BoundControl", 1).U32(static_cast<std::uint32_t>(e.mode)).U32(e.fadeOutMs).U32(e.fadeInMs)
          .U32(e.minDelayMs).U32(e.maxDelayMs);
  WriteSpriteProps(w, s);
}

void WriteStaticBody(ArchiveWriter& w, const SpriteArraySpec& s) {
  for (int i = 0; i < 4; ++i) w.U32(0);  // the screen rectangle, written by the placement
  w.I32(s.centreX).I32(s.centreY).U32(s.rotation);
  if (s.staticVersion < 2)
    w.U32(static_cast<std::uint32_t>(s.flipVertical)).U32(static_cast<std::uint32_t>(s.flipHorizontal));
  WriteSpriteProps(w, s);
}

void WriteFishBody(ArchiveWriter& w, const SpriteArraySpec& s) {
  w.Float(s.maxSpeedX).Float(s.maxSpeedY);
  WriteSpriteProps(w, s);
}

bool Whole(const std::string& text, std::uint32_t* out) {
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || v < 0 || v > UINT32_MAX) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

// Numbers separated by commas; exactly `count` of them.
bool Floats(const std::string& text, std::vector<float>* out, std::size_t count) {
  out->clear();
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string part = text.substr(at, comma - at);
    char* end = nullptr;
    const float v = std::strtof(part.c_str(), &end);
    if (part.empty() || *end != '\0') return false;
    out->push_back(v);
    at = comma + 1;
  }
  return out->size() == count;
}

// Keys: view L,T,R,B; view_speed; transparency; additive; colour; fade RATE,MIN,MAX; scale MIN,MAX;
// strip FRAMES,RATE; direction; wobble; wobble_rate; flow_speed; orientation; edges MODE (all four);
// speed X,Y; ray_angle; drift X,Y; pause MIN,MAX; sway; centre X,Y; rotation; random HIDDEN,SHOWN,FADE;
// presence; overlay IMAGE.
bool SetValue(SpriteArraySpec& s, const std::string& key, const std::string& value) {
  std::vector<float> f;
  std::uint32_t u = 0;
  if (key == "view" && Floats(value, &f, 4)) {
    s.left = f[0], s.top = f[1], s.right = f[2], s.bottom = f[3];
    return true;
  }
  if (key == "fade" && Floats(value, &f, 3)) {
    s.fadeRate = f[0], s.fadeMin = f[1], s.fadeMax = f[2];
    return true;
  }
  if (key == "scale" && Floats(value, &f, 2)) {
    s.scaleMin = f[0], s.scaleMax = f[1];
    return true;
  }
  if (key == "strip" && Floats(value, &f, 2)) {
    s.frameCount = static_cast<std::int32_t>(f[0]);
    s.frameRate = f[1];
    s.frameStrip = true;
    return true;
  }
  if (key == "speed" && Floats(value, &f, 2)) {
    s.maxSpeedX = f[0], s.maxSpeedY = f[1];
    return true;
  }
  if (key == "drift" && Floats(value, &f, 2)) {
    s.driftX = f[0], s.driftY = f[1];
    return true;
  }
  if (key == "random" && Floats(value, &f, 3)) {
    s.timeLineKind = 1;
    s.hidden = f[0], s.shown = f[1], s.fade = f[2];
    return true;
  }
  if (key == "centre" && Floats(value, &f, 2)) {
    s.centreX = static_cast<std::int32_t>(f[0]), s.centreY = static_cast<std::int32_t>(f[1]);
    return true;
  }
  if (key == "pause" && Floats(value, &f, 2)) {
    s.minPause = static_cast<std::uint32_t>(f[0]), s.maxPause = static_cast<std::uint32_t>(f[1]);
    return true;
  }
  if (key == "overlay") {
    s.secondFile = value;
    return true;
  }
  const std::map<std::string, float*> floats = {
      {"flow_speed", &s.flowSpeed}, {"sway", &s.sway}, {"flower_sway", &s.flowerSway}};
  if (const auto it = floats.find(key); it != floats.end()) return Floats(value, &f, 1) && ((*it->second = f[0]), true);
  const std::map<std::string, std::uint32_t*> words = {
      {"view_speed", &s.viewSpeed}, {"transparency", &s.transparency}, {"colour", &s.colour},
      {"direction", &s.direction},  {"wobble", &s.wobble},             {"wobble_rate", &s.wobbleRate},
      {"ray_angle", &s.rayAngle},   {"rotation", &s.rotation}};
  if (const auto it = words.find(key); it != words.end()) return Whole(value, it->second);
  const std::map<std::string, std::int32_t*> ints = {
      {"additive", &s.additive}, {"orientation", &s.orientation}, {"presence", &s.presenceMode}};
  if (const auto it = ints.find(key); it != ints.end()) {
    if (!Whole(value, &u)) return false;
    *it->second = static_cast<std::int32_t>(u);
    return true;
  }
  if (key == "edges" && Whole(value, &u)) {
    for (SpriteEdgeSpec& e : s.edges) e.mode = static_cast<std::int32_t>(u);
    return true;
  }
  return false;
}

}  // namespace

std::u16string_view SpriteArrayClassName(SpriteArrayKind kind) { return kClassNames[static_cast<int>(kind)]; }

void WriteSpriteProps(ArchiveWriter& w, const SpriteArraySpec& s) {
  const std::uint32_t v = s.spriteVersion;
  w.Class(u"DS_BaseSpriteProp", static_cast<std::int32_t>(v));
  WriteView(w, s);
  w.U32(s.count);
  if (v < 3) w.U32(s.viewSpeed);
  w.U32(s.size).U32(s.transparency).U32(static_cast<std::uint32_t>(s.additive)).U32(s.colour);
  w.Float(s.fadeRate).Float(s.fadeMin).Float(s.fadeMax).Float(s.scaleMin).Float(s.scaleMax);
  if (v == 1) {
    w.I32(0).U32(0).WString(u"").Embedded({}, u"");  // no embedded frames, an empty second image
  } else {
    w.WString(s.imageName).I64(s.imageId).WString(s.secondName).I64(s.secondId);
  }
  w.U32(1).Float(0.0f).U32(static_cast<std::uint32_t>(s.frameCount)).Float(s.frameRate).U8(s.frameStrip ? 1 : 0);
  if (v == 1) {
    w.I32(0);  // no frame durations
    return;
  }
  if (v > 3) w.U32(static_cast<std::uint32_t>(s.textureMode));
  if (v > 4) w.U32(static_cast<std::uint32_t>(s.flipVertical)).U32(static_cast<std::uint32_t>(s.flipHorizontal));
  if (v > 5) w.U32(static_cast<std::uint32_t>(s.staticGeometry));
  if (v > 6) w.U32(s.spriteSpeed);
}

void WriteSpriteArray(ArchiveWriter& w, const SpriteArraySpec& s) {
  switch (s.kind) {
    case SpriteArrayKind::kFlow:
      w.Class(u"DS_FlowConstructor", static_cast<std::int32_t>(s.flowVersion));
      WriteFlowBody(w, s);
      return;
    case SpriteArrayKind::kRain:
      w.Class(u"DS_RainConstructor", 1).Class(u"DS_FlowConstructor", static_cast<std::int32_t>(s.flowVersion));
      WriteFlowBody(w, s);
      return;
    case SpriteArrayKind::kFish:
      w.Class(u"DS_FishConstructor", 1);
      WriteFishBody(w, s);
      return;
    case SpriteArrayKind::kGhost:
    case SpriteArrayKind::kBird:
      w.Class(SpriteArrayClassName(s.kind), s.kind == SpriteArrayKind::kGhost ? static_cast<std::int32_t>(s.ghostVersion) : 1);
      w.Class(u"DS_FishConstructor", 1);
      WriteFishBody(w, s);
      return;
    case SpriteArrayKind::kGodRay:
      w.Class(u"DS_GodRayConstructor", 1).U32(s.rayAngle);
      break;
    case SpriteArrayKind::kSparkle:
      w.Class(u"DS_SparkleConstructor", 1);
      break;
    case SpriteArrayKind::kFog:
      w.Class(u"DS_FogConstructor", 1).Float(s.driftX).Float(s.driftY);
      break;
    case SpriteArrayKind::kLightning:
      w.Class(u"DS_LightingConstructor", 2).U32(s.minPause).U32(s.maxPause);
      break;
    case SpriteArrayKind::kGrass:
      w.Class(u"DS_GrassConstructor", 1).Float(s.sway);
      break;
    case SpriteArrayKind::kStatic:
      w.Class(u"DS_StatObjConstructor", static_cast<std::int32_t>(s.staticVersion));
      WriteStaticBody(w, s);
      return;
    case SpriteArrayKind::kFlower:
    case SpriteArrayKind::kDischarge:
      w.Class(SpriteArrayClassName(s.kind), 1);
      if (s.kind == SpriteArrayKind::kFlower) w.Float(s.flowerSway);
      w.Class(u"DS_StatObjConstructor", static_cast<std::int32_t>(s.staticVersion));
      WriteStaticBody(w, s);
      return;
  }
  WriteSpriteProps(w, s);
}

std::vector<std::uint8_t> SpriteArrayBytes(const SpriteArraySpec& s) {
  ArchiveWriter w;
  WriteSpriteArray(w, s);
  return w.Bytes();
}

bool IsSpriteArrayWord(std::string_view key) { return key == "swarm"; }

bool ParseSpriteArray(const std::vector<std::string>& w, SpriteArraySpec* out, std::string* why) {
  SpriteArraySpec& s = *out;
  const auto usage = [&] {
    *why = "swarm needs CLASS IMAGE SIZE COUNT and KEY VALUE pairs";
    return false;
  };
  if (w.size() < 5 || w.size() % 2 != 1 || !Whole(w[3], &s.size) || !Whole(w[4], &s.count)) return usage();
  bool known = false;
  for (std::size_t i = 0; i < std::size(kWords); ++i)
    if (w[1] == kWords[i]) {
      s.kind = static_cast<SpriteArrayKind>(i);
      known = true;
    }
  if (!known) {
    *why = "swarm: unknown class '" + w[1] + "'";
    return false;
  }
  s.imageFile = w[2];
  for (std::size_t i = 5; i + 1 < w.size(); i += 2)
    if (!SetValue(s, w[i], w[i + 1])) {
      *why = "swarm: bad setting '" + w[i] + "'";
      return false;
    }
  return true;
}
