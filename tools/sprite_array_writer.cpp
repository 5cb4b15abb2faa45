#include "tools/sprite_array_writer.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "tests/support/archive_writer.h"
#include "tools/project_writer.h"

namespace {

constexpr std::u16string_view kClassNames[] = {
    u"DS_FlowConstructor",    u"DS_RainConstructor",   u"DS_FishConstructor",     u"DS_GhostConstructor",
    u"DS_BirdConstructor",    u"DS_GodRayConstructor", u"DS_SparkleConstructor",  u"DS_FogConstructor",
    u"DS_LightingConstructor", u"DS_GrassConstructor", u"DS_StatObjConstructor",  u"DS_FlowerConstructor",
    u"DS_DischargeConstructor", u"DS_ExplosionConstructor", u"DS_DischargeFXConstructor",
    u"DS_ButterflyConstructor", u"DS_ClockConstructor",  u"DS_3D_in_2D_array_Constructor"};

constexpr std::string_view kWords[] = {"flow", "rain",      "fish",  "ghost",  "bird",   "godray",   "sparkle",
                                       "fog",  "lightning", "grass", "static", "flower", "discharge",
                                       "explosion", "glow_discharge", "butterfly", "clock", "leaves"};

std::uint32_t Hundredths(float seconds) { return static_cast<std::uint32_t>(std::lround(seconds * 100.0f)); }

// The object block: the continuous time line, or a random one of the description's times with its presence mode.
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

// The effect level: header, effect link, the sprite settings.
void WriteEffectLevel(ArchiveWriter& w, const SpriteArraySpec& s) {
  w.Class(u"DS_FXParticleSystemCtrl", 1).WString(s.effectName).I64(s.effectId);
  WriteSpriteProps(w, s);
}

void WriteExplosion(ArchiveWriter& w, const SpriteArraySpec& s) {
  w.Class(u"DS_ExplosionConstructor", static_cast<std::int32_t>(s.explosionVersion));
  w.U32(s.noise[0]).U32(s.noise[1]).U32(s.noise[2]).U32(s.driftDirection).U32(s.explosionSpeed);
  if (s.explosionVersion < 2)
    for (std::uint32_t t : s.legacyTiming) w.U32(t);
  w.U32(s.seed).I32(s.randomMode).U32(s.secondColour);
  WriteStatLevel(w, s);
}

void WriteGlowDischarge(ArchiveWriter& w, SpriteArraySpec s) {
  // The class's own effect unless the description names one.
  if (s.effectName.empty()) s.effectName = u"assetpack.dll", s.effectId = 97;
  w.Class(u"DS_DischargeFXConstructor", 1);
  for (float v : s.start) w.Float(v);
  for (float v : s.end) w.Float(v);
  w.U32(s.amplitude).I32(s.textureChoice).U32(s.flicker).U32(s.morph);
  w.Class(u"DS_GlowEffectCtrl", 1).U32(s.glowColour).U32(s.glowOpacity);
  WriteEffectLevel(w, s);
}

// The scene level (actors, their size, image and mesh links) over the view block.
// A link left empty in the description is written as the class's own module link (id 0: none).
void WriteScene(ArchiveWriter& w, const SpriteArraySpec& s, std::int64_t defaultMesh, std::int64_t defaultImage) {
  const bool ownMesh = s.meshName.empty();
  const bool ownImage = s.imageName.empty() && defaultImage != 0;
  w.Class(u"DS_3D_Obj_Ctrl", 1).U32(s.count).U32(s.size);
  w.WString(ownImage ? std::u16string(u"assetpack.dll") : s.imageName).I64(ownImage ? defaultImage : s.imageId);
  w.WString(ownMesh ? std::u16string(u"assetpack.dll") : s.meshName).I64(ownMesh ? defaultMesh : s.meshId);
  WriteView(w, s);
}

void WriteLeaves(ArchiveWriter& w, const SpriteArraySpec& s) {
  w.Class(u"DS_3D_in_2D_array_Constructor", 1).WString(u"leaves").U32(s.count);
  w.Stored(0, u"", s.leafMesh, s.leafMeshName).Stored(0, u"", s.leafTexture, s.leafTextureName);
  w.U32(s.size).U32(s.leafFlowSpeed).U32(s.leafDrift).U32(s.leafDriftRate).U32(s.leafSpin).U32(s.leafAngle);
  WriteObject(w, s);
}

// Keys: view L,T,R,B; view_speed; transparency; additive; colour; fade RATE,MIN,MAX; scale MIN,MAX;
// strip FRAMES,RATE; direction; wobble; wobble_rate; flow_speed; orientation; edges MODE (all four);
// speed X,Y; ray_angle; drift X,Y; pause MIN,MAX; sway; centre X,Y; rotation; random HIDDEN,SHOWN,FADE;
// presence; overlay IMAGE. Effect sprites: effect ID (of "assetpack.dll"), at X,Y (the centre), seed,
// random_mode, second_colour, explosion_speed; bolt X0,Y0,X1,Y1, amplitude, flicker, morph, texture_choice,
// glow_colour, glow_opacity. Scenes: mesh FILE (leaves), leaf_speed, leaf_drift, drift_rate, spin, flow (degrees).
bool SetValue(SpriteArraySpec& s, const std::string& key, const std::string& value) {
  std::vector<float> f;
  std::uint32_t u = 0;
  if (key == "view" && ToFloats(value, &f, 4)) {
    s.left = f[0], s.top = f[1], s.right = f[2], s.bottom = f[3];
    return true;
  }
  if (key == "fade" && ToFloats(value, &f, 3)) {
    s.fadeRate = f[0], s.fadeMin = f[1], s.fadeMax = f[2];
    return true;
  }
  if (key == "scale" && ToFloats(value, &f, 2)) {
    s.scaleMin = f[0], s.scaleMax = f[1];
    return true;
  }
  if (key == "strip" && ToFloats(value, &f, 2)) {
    s.frameCount = static_cast<std::int32_t>(f[0]);
    s.frameRate = f[1];
    s.frameStrip = true;
    return true;
  }
  if (key == "speed" && ToFloats(value, &f, 2)) {
    s.maxSpeedX = f[0], s.maxSpeedY = f[1];
    return true;
  }
  if (key == "drift" && ToFloats(value, &f, 2)) {
    s.driftX = f[0], s.driftY = f[1];
    return true;
  }
  if (key == "random" && ToFloats(value, &f, 3)) {
    s.timeLineKind = 1;
    s.hidden = f[0], s.shown = f[1], s.fade = f[2];
    return true;
  }
  if (key == "centre" && ToFloats(value, &f, 2)) {
    s.centreX = static_cast<std::int32_t>(f[0]), s.centreY = static_cast<std::int32_t>(f[1]);
    return true;
  }
  if (key == "pause" && ToFloats(value, &f, 2)) {
    s.minPause = static_cast<std::uint32_t>(f[0]), s.maxPause = static_cast<std::uint32_t>(f[1]);
    return true;
  }
  if (key == "overlay") {
    s.secondFile = value;
    return true;
  }
  if (key == "mesh") {
    s.meshFile = value;
    return true;
  }
  if (key == "at" && ToFloats(value, &f, 2)) {
    s.centre[0] = f[0], s.centre[1] = f[1];
    return true;
  }
  if (key == "bolt" && ToFloats(value, &f, 4)) {
    s.start[0] = f[0], s.start[1] = f[1], s.end[0] = f[2], s.end[1] = f[3];
    return true;
  }
  if (key == "effect" && ToUInt(value, &u)) {
    s.effectName = u"assetpack.dll";
    s.effectId = u;
    return true;
  }
  const std::map<std::string, float*> floats = {
      {"flow_speed", &s.flowSpeed}, {"sway", &s.sway}, {"flower_sway", &s.flowerSway}};
  if (const auto it = floats.find(key); it != floats.end()) return ToFloats(value, &f, 1) && ((*it->second = f[0]), true);
  const std::map<std::string, std::uint32_t*> words = {
      {"view_speed", &s.viewSpeed}, {"transparency", &s.transparency}, {"colour", &s.colour},
      {"direction", &s.direction},  {"wobble", &s.wobble},             {"wobble_rate", &s.wobbleRate},
      {"ray_angle", &s.rayAngle},   {"rotation", &s.rotation},       {"seed", &s.seed},
      {"second_colour", &s.secondColour}, {"glow_colour", &s.glowColour}, {"glow_opacity", &s.glowOpacity},
      {"amplitude", &s.amplitude}, {"flicker", &s.flicker},         {"morph", &s.morph},
      {"leaf_speed", &s.leafFlowSpeed}, {"leaf_drift", &s.leafDrift}, {"drift_rate", &s.leafDriftRate},
      {"spin", &s.leafSpin},       {"flow", &s.leafAngle},          {"explosion_speed", &s.explosionSpeed}};
  if (const auto it = words.find(key); it != words.end()) return ToUInt(value, it->second);
  const std::map<std::string, std::int32_t*> ints = {
      {"additive", &s.additive}, {"orientation", &s.orientation}, {"presence", &s.presenceMode},
      {"random_mode", &s.randomMode}, {"texture_choice", &s.textureChoice}};
  if (const auto it = ints.find(key); it != ints.end()) {
    if (!ToUInt(value, &u)) return false;
    *it->second = static_cast<std::int32_t>(u);
    return true;
  }
  if (key == "edges" && ToUInt(value, &u)) {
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

void WriteStatLevel(ArchiveWriter& w, const SpriteArraySpec& s) {
  w.Class(u"DS_StatBaseFXCtrl", static_cast<std::int32_t>(s.statVersion));
  w.Float(s.centre[0]).Float(s.centre[1]).Float(s.centre[2]);
  if (s.statVersion > 1) w.U32(s.areaHeight).U32(s.areaWidth);
  w.Class(u"DS_BaseFXCtrl", 1);
  WriteEffectLevel(w, s);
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
    case SpriteArrayKind::kExplosion:
      WriteExplosion(w, s);
      return;
    case SpriteArrayKind::kGlowDischarge:
      WriteGlowDischarge(w, s);
      return;
    case SpriteArrayKind::kButterfly:
      w.Class(u"DS_ButterflyConstructor", static_cast<std::int32_t>(s.butterflyVersion));
      w.WString(s.bodyImageName).I64(s.bodyImageId).WString(s.bodyMeshName).I64(s.bodyMeshId).U32(50).U32(50);
      if (s.butterflyVersion > 1) w.Float(s.wingScale);
      WriteScene(w, s, 69, 0);
      return;
    case SpriteArrayKind::kClock: {
      const auto cx = static_cast<std::int32_t>(s.centre[0]), cy = static_cast<std::int32_t>(s.centre[1]);
      w.Class(u"DS_ClockConstructor", 1).I32(0).I32(0).I32(0).I32(0).I32(cx).I32(cy);
      w.WString(s.handsName).I64(s.handsId);
      WriteScene(w, s, 70, 71);
      return;
    }
    case SpriteArrayKind::kLeaves:
      WriteLeaves(w, s);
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
  if (w.size() < 5 || w.size() % 2 != 1 || !ToUInt(w[3], &s.size) || !ToUInt(w[4], &s.count)) return usage();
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
