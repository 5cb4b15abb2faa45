#include "tools/effect_writer.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/base/utf16.h"
#include "tests/support/archive_writer.h"
#include "tools/project_writer.h"

namespace {

void WriteQuad(ArchiveWriter& w, const ImageEffectSpec& e) {
  // Corner 0 top left, 1 bottom left, 2 top right, 3 bottom right.
  const float corners[4][2] = {{e.left, e.top}, {e.left, e.bottom}, {e.right, e.top}, {e.right, e.bottom}};
  for (const auto& c : corners) w.Float(c[0]).Float(c[1]).Float(0.0f);
}

void WriteCentre(ArchiveWriter& w, const ImageEffectSpec& e) {
  w.Class(u"DS_CentralBased", 1).Float(e.centre[0]).Float(e.centre[1]).Float(e.centre[2]);
}

void WriteCentreEffect(ArchiveWriter& w, const ImageEffectSpec& e) {
  const auto version = [&](std::int32_t current) { return e.classVersion != 0 ? e.classVersion : current; };
  if (e.kind == ImageEffectKind::kExpand) {
    w.Class(u"DS_ExpandFX", version(2)).U32(e.expand).U32(e.shrink).I32(e.expandShape);
  } else if (e.kind == ImageEffectKind::kRadialWave) {
    const std::int32_t v = version(3);
    w.Class(u"DS_RadialWaveFX", v);
    if (v > 1) w.U32(e.amplitude).U32(e.wavelength).U32(e.ringScale).I32(e.outward);
  } else if (e.kind == ImageEffectKind::kBend) {
    w.Class(u"DS_BendFX", version(2)).U32(e.bendA).U32(e.bendB).U32(e.bendStrength).I32(e.bendShape);
  } else if (e.kind == ImageEffectKind::kTarvekRadial) {
    const std::int32_t v = version(2);
    w.Class(u"DS_TarvekRadial", v).U32(e.rippleAmplitude);
    if (v > 1) w.I32(e.crosswise);
  } else if (e.kind == ImageEffectKind::kTarvekVortical) {
    w.Class(u"DS_TarvekVortical", version(1)).U32(e.ellipseDeform).U32(e.ellipseAngle).I32(e.reverse);
    w.U32(e.rippleAmplitude);
  } else {
    const std::int32_t v = version(2);
    w.Class(u"DS_RotationFX", v).U32(e.ellipseRatio).U32(e.ellipseAngle).I32(e.reverse);
    if (v > 1) w.I32(e.fixed).U32(e.rotationAngle);
  }
  WriteCentre(w, e);
}

void WriteLineEffect(ArchiveWriter& w, const ImageEffectSpec& e) {
  if (e.kind == ImageEffectKind::kPerspective) {
    const std::int32_t v = e.classVersion != 0 ? e.classVersion : 3;
    w.Class(u"DS_PerspectiveFX", v).U32(e.tiltA).U32(e.depth);
    if (v >= 2) w.I32(e.lineShape);
    if (v >= 3) w.U32(e.tiltB);
    if (v < 2) w.U32(e.side);
  } else {
    w.Class(u"DS_StretchFX", 1).I32(e.lineShape).U32(e.stretchA).U32(e.stretchB);
  }
  w.Class(u"DS_LineBased", 1).U32(e.lineDirection).Float(e.centre[0]).Float(e.centre[1]).Float(e.centre[2]);
}

void WriteWaterEffect(ArchiveWriter& w, const ImageEffectSpec& e) {
  const std::int64_t image = e.imageId != 0 ? e.imageId : DefaultImageEffectImageId(e.kind);
  if (e.kind == ImageEffectKind::kWaterfall) {
    w.Class(u"DS_WaterfallFX", 1).U32(e.layerOpacity).U32(e.layers).U32(e.noiseAmplitude).U32(0).U32(e.threshold);
    w.WString(e.imageName).I64(image).I32(static_cast<std::int32_t>(e.tint)).I32(e.switchedOff);
    w.Class(u"DS_DirectionBased", 1).U32(e.amount).U32(e.direction);
  } else if (e.kind == ImageEffectKind::kCloud) {
    w.Class(u"DS_CloudFX", 1).I32(static_cast<std::int32_t>(e.cloudColour));
    w.I32(static_cast<std::int32_t>(e.cloudColour2)).WString(e.imageName).I64(image).WString(u"").I64(0);
    w.U32(e.threshold).U32(e.cloudDensity).U32(e.planeDepth).U32(e.planeHeight).U32(e.textureOffset).I32(e.flip);
    w.U32(0).U32(0);
    w.Class(u"DS_DirectionBased", 1).U32(e.amount).U32(e.direction);
  } else {
    w.Class(u"DS_WaterFX", 1).U32(e.profile).U32(e.bumpScale).U32(e.amplitude).U32(e.wavelength).U32(e.direction);
    w.U32(e.shadows).U32(e.highlight).I32(static_cast<std::int32_t>(e.tint)).WString(e.imageName).I64(image);
  }
}

void WritePerspectiveEffect(ArchiveWriter& w, const ImageEffectSpec& e) {
  const auto version = [&](std::int32_t current) { return e.classVersion != 0 ? e.classVersion : current; };
  std::int32_t v = 1;
  if (e.kind == ImageEffectKind::kTurn) {
    w.Class(u"DS_TurnFX", 1);
  } else if (e.kind == ImageEffectKind::kCaustic) {
    v = version(2);
    w.Class(u"DS_CausticFX", v).U32(e.causticBrightness).U32(e.causticScaleX).U32(e.causticScaleY);
    w.I32(static_cast<std::int32_t>(e.blendColour)).I32(e.blendMode).I32(e.captureMode).U32(e.causticPower);
    if (v < 2) {
      w.Class(u"DS_LineBased", 1).U32(e.lineDirection).Float(e.centre[0]).Float(e.centre[1]).Float(e.centre[2]);
      return;
    }
  } else {
    v = version(3);
    w.Class(u"DS_HeatDistortion", v).U32(e.driftSpeed).U32(e.heatStrength).U32(e.heatBumpScale);
    if (v < 3) return;
  }
  w.Class(u"DS_PerspectiveBased", 1).U32(e.tilt).U32(e.distance).U32(e.lineDirection);
  w.Float(e.centre[0]).Float(e.centre[1]).Float(e.centre[2]);
}

}  // namespace

std::u16string_view ImageEffectClassName(ImageEffectKind kind) {
  switch (kind) {
    case ImageEffectKind::kFire: return u"DS_FireFX";
    case ImageEffectKind::kErase: return u"DS_EraseLayerFX";
    case ImageEffectKind::kMove: return u"DS_MoveFX";
    case ImageEffectKind::kWaves: return u"DS_WavesFX";
    case ImageEffectKind::kColourShift: return u"DS_ColorShiftFX";
    case ImageEffectKind::kDayToNight: return u"DS_DayToNight";
    case ImageEffectKind::kSaturationWave: return u"DS_SaturationWaveFX";
    case ImageEffectKind::kSaturation: return u"DS_SaturationFX";
    case ImageEffectKind::kLight: return u"DS_LightFX";
    case ImageEffectKind::kLightII: return u"DS_LightFX_II";
    case ImageEffectKind::kLightWave: return u"DS_LightWaveFX";
    case ImageEffectKind::kBlur: return u"DS_BlureFX";
    case ImageEffectKind::kBump: return u"DS_BumpFX";
    case ImageEffectKind::kExpand: return u"DS_ExpandFX";
    case ImageEffectKind::kRadialWave: return u"DS_RadialWaveFX";
    case ImageEffectKind::kRotation: return u"DS_RotationFX";
    case ImageEffectKind::kBend: return u"DS_BendFX";
    case ImageEffectKind::kTarvekRadial: return u"DS_TarvekRadial";
    case ImageEffectKind::kTarvekVortical: return u"DS_TarvekVortical";
    case ImageEffectKind::kTarvekLinear: return u"DS_TarvekLinear";
    case ImageEffectKind::kPerspective: return u"DS_PerspectiveFX";
    case ImageEffectKind::kStretch: return u"DS_StretchFX";
    case ImageEffectKind::kPattern: return u"DS_PatternBrush";
    case ImageEffectKind::kPatternC: return u"DS_PatternBrushC";
    case ImageEffectKind::kCopy: return u"DS_BackgroundCopy";
    case ImageEffectKind::kWaterfall: return u"DS_WaterfallFX";
    case ImageEffectKind::kCloud: return u"DS_CloudFX";
    case ImageEffectKind::kWater: return u"DS_WaterFX";
    case ImageEffectKind::kTurn: return u"DS_TurnFX";
    case ImageEffectKind::kCaustic: return u"DS_CausticFX";
    case ImageEffectKind::kHeat: return u"DS_HeatDistortion";
  }
  return u"";
}

std::int64_t DefaultImageEffectId(ImageEffectKind kind) {
  switch (kind) {
    case ImageEffectKind::kFire: return 92;
    case ImageEffectKind::kErase: return 310;
    case ImageEffectKind::kMove: return 91;
    case ImageEffectKind::kWaves: return 77;
    case ImageEffectKind::kColourShift: return 311;
    case ImageEffectKind::kDayToNight: return 312;
    case ImageEffectKind::kSaturationWave:
    case ImageEffectKind::kSaturation: return 313;
    case ImageEffectKind::kLight: return 76;
    case ImageEffectKind::kLightII:
    case ImageEffectKind::kLightWave: return 190;
    case ImageEffectKind::kBlur: return 314;
    case ImageEffectKind::kBump: return 315;
    case ImageEffectKind::kExpand: return 102;
    case ImageEffectKind::kRadialWave: return 103;
    case ImageEffectKind::kRotation: return 320;
    case ImageEffectKind::kBend: return 321;
    case ImageEffectKind::kTarvekRadial: return 322;
    case ImageEffectKind::kTarvekVortical: return 323;
    case ImageEffectKind::kTarvekLinear: return 324;
    case ImageEffectKind::kPerspective: return 325;
    case ImageEffectKind::kStretch: return 326;
    case ImageEffectKind::kPattern:
    case ImageEffectKind::kPatternC: return 78;
    case ImageEffectKind::kCopy: return 75;
    case ImageEffectKind::kWaterfall: return 335;
    case ImageEffectKind::kCloud: return 336;
    case ImageEffectKind::kWater: return 90;
    case ImageEffectKind::kTurn: return 340;
    case ImageEffectKind::kCaustic: return 341;
    case ImageEffectKind::kHeat: return 342;
  }
  return 0;
}

std::int64_t DefaultImageEffectImageId(ImageEffectKind kind) {
  switch (kind) {
    case ImageEffectKind::kWaterfall: return 337;
    case ImageEffectKind::kCloud: return 338;
    case ImageEffectKind::kWater: return 89;
    default: return 0;
  }
}

void WriteImageEffectBase(ArchiveWriter& w, const ImageEffectSpec& e) {
  const std::int32_t v = e.baseVersion;
  w.Class(u"DS_FX_Constructor", v).U32(e.speed).I32(e.mode).Guid(e.mask).WString(u"").U8(1);
  w.WString(e.effectModule).I64(e.effectId != 0 ? e.effectId : DefaultImageEffectId(e.kind));
  if (v >= 2) w.U32(e.scale);
  if (v >= 3) {
    WriteQuad(w, e);
    w.I32(0);
  }
  if (v >= 4) w.U32(e.angle);
  WriteObjectBlockShowing(w, u"image effect", e.period, e.showStart, e.showEnd, e.id, e.presenceMode);
}

void WriteImageEffect(ArchiveWriter& w, const ImageEffectSpec& e) {
  switch (e.kind) {
    case ImageEffectKind::kFire:
      w.Class(u"DS_FireFX", e.fireVersion);
      if (e.fireVersion >= 2) {
        if (e.fireVersion == 2) WriteQuad(w, e);
        w.U32(e.firstColour).U32(e.secondColour).U32(0);
        w.WString(e.patternName).I64(e.patternId).WString(e.noiseName).I64(e.noiseId);
        if (e.fireVersion == 2) w.U32(0);
        w.U32(e.density).U32(e.brightness).U32(e.repeat);
      }
      break;
    case ImageEffectKind::kErase:
      w.Class(u"DS_EraseLayerFX", 1).I32(e.invert);
      break;
    case ImageEffectKind::kMove:
      w.Class(u"DS_MoveFX", e.moveVersion).I32(e.motion);
      if (e.moveVersion >= 2) w.U32(e.backward);
      w.Class(u"DS_DirectionBased", 1).U32(e.amount).U32(e.direction);
      break;
    case ImageEffectKind::kWaves:
      w.Class(u"DS_WavesFX", 1).U32(e.amplitude).U32(e.wavelength).U32(e.direction).I32(e.displacement);
      break;
    case ImageEffectKind::kColourShift:
      w.Class(u"DS_ColorShiftFX", 1).I32(e.shape).U32(e.hueSwing).U32(e.hueShift).U32(e.saturation).U32(e.value);
      break;
    case ImageEffectKind::kDayToNight:
      w.Class(u"DS_DayToNight", 1).U32(e.multiply).U32(e.softHsb[0]).U32(e.softHsb[1]).U32(e.softHsb[2]);
      for (float f : e.softLight) w.Float(f);
      w.U32(e.desaturation);
      break;
    case ImageEffectKind::kSaturation:
    case ImageEffectKind::kSaturationWave:
      if (e.kind == ImageEffectKind::kSaturation) w.Class(u"DS_SaturationFX", 1);
      w.Class(u"DS_SaturationWaveFX", 1).I32(e.shape).U32(e.extraPercent).U32(e.saturation).U32(e.direction);
      w.U32(e.waveWidth);
      break;
    case ImageEffectKind::kLight:
      w.Class(u"DS_LightFX", 1).U32(e.intensity).I32(e.pulse);
      break;
    case ImageEffectKind::kLightII:
    case ImageEffectKind::kLightWave:
      if (e.kind == ImageEffectKind::kLightWave) {
        w.Class(u"DS_LightWaveFX", e.waveVersion);
        for (float f : e.start) w.Float(f);
        for (float f : e.end) w.Float(f);
        w.U32(e.waveWidth);
        if (e.waveVersion >= 2) w.I32(e.bounce);
      }
      w.Class(u"DS_LightFX_II", e.lightVersion).U32(e.intensity).I32(e.pulse).I32(e.blendMode);
      w.I32(static_cast<std::int32_t>(e.blendColour));
      if (e.lightVersion >= 3) w.I32(e.captureMode);
      break;
    case ImageEffectKind::kBlur:
      w.Class(u"DS_BlureFX", 1).U32(e.radius).I32(e.shape);
      break;
    case ImageEffectKind::kBump:
      w.Class(u"DS_BumpFX", 1).U32(e.bumpPulseMode).U32(e.bumpPulseShape).U32(e.height);
      w.WString(e.bumpName).I64(e.bumpId).U32(e.elevation).U32(e.azimuth).U32(e.secondSpeed);
      break;
    case ImageEffectKind::kExpand:
    case ImageEffectKind::kRadialWave:
    case ImageEffectKind::kRotation:
    case ImageEffectKind::kBend:
    case ImageEffectKind::kTarvekRadial:
    case ImageEffectKind::kTarvekVortical:
      WriteCentreEffect(w, e);
      break;
    case ImageEffectKind::kTarvekLinear: {
      const std::int32_t v = e.classVersion != 0 ? e.classVersion : 2;
      w.Class(u"DS_TarvekLinear", v);
      if (v >= 2)
        w.U32(e.tilt).U32(e.distance).U32(e.orientation).Float(e.centre[0]).Float(e.centre[1]).Float(e.centre[2]);
      w.Class(u"DS_DirectionBased", 1).U32(e.amount).U32(e.direction);
      break;
    }
    case ImageEffectKind::kPerspective:
    case ImageEffectKind::kStretch:
      WriteLineEffect(w, e);
      break;
    case ImageEffectKind::kPattern:
    case ImageEffectKind::kPatternC:
      if (e.kind == ImageEffectKind::kPatternC) w.Class(u"DS_PatternBrushC", 1);
      w.Class(u"DS_PatternBrush", 1).WString(e.patternName).I64(e.patternId).I32(e.flipVertical);
      w.I32(e.flipHorizontal).U32(e.patternRotation).U32(e.patternScale).U32(e.offsetX).U32(e.offsetY);
      break;
    case ImageEffectKind::kCopy:
      w.Class(u"DS_BackgroundCopy", e.copyVersion).I32(0).I32(0).I32(0).I32(0).I32(e.shiftX).I32(e.shiftY);
      w.I32(e.copyVertical).I32(e.copyHorizontal);
      if (e.copyVersion >= 2) w.Guid(e.source);
      break;
    case ImageEffectKind::kWaterfall:
    case ImageEffectKind::kCloud:
    case ImageEffectKind::kWater:
      WriteWaterEffect(w, e);
      break;
    case ImageEffectKind::kTurn:
    case ImageEffectKind::kCaustic:
    case ImageEffectKind::kHeat:
      WritePerspectiveEffect(w, e);
      break;
  }
  WriteImageEffectBase(w, e);
}

std::vector<std::uint8_t> ImageEffectBytes(const ImageEffectSpec& effect) {
  ArchiveWriter w;
  WriteImageEffect(w, effect);
  return w.Bytes();
}

void WriteUnderwaterEffect(ArchiveWriter& w, std::uint32_t amplitude, std::uint32_t wavelength,
                           const ImageEffectSpec& base) {
  w.Class(u"DS_UnderwaterFX", 1).U32(amplitude).U32(wavelength);
  ImageEffectSpec b = base;
  if (b.effectId == 0) b.effectId = 88;
  WriteImageEffectBase(w, b);
}

bool IsImageEffectWord(std::string_view key) { return key == "effect"; }

namespace {

bool Whole(const std::string& s, std::uint32_t* out) {
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (s.empty() || *end != '\0' || v < 0 || v > UINT32_MAX) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

bool Number(const std::string& s, float* out) {
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (s.empty() || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool Signed(const std::string& s, std::int32_t* out) {
  std::uint32_t v = 0;
  if (!Whole(s, &v) || v > INT32_MAX) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

// The pattern brushes' and the copy's keys, and the GUIDs naming objects.
bool SetBrushValue(ImageEffectSpec& e, const std::string& key, const std::string& value) {
  if (key == "id" || key == "source") {
    std::uint32_t n = 0;
    if (!Whole(value, &n) || n == 0) return false;
    (key == "id" ? e.id : e.source) = ObjectGuid(n);
    return true;
  }
  if (key == "shift_x" || key == "shift_y") {
    char* end = nullptr;
    const long v = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    (key == "shift_x" ? e.shiftX : e.shiftY) = static_cast<std::int32_t>(v);
    return true;
  }
  const std::map<std::string, std::uint32_t*> whole = {
      {"pattern_rotation", &e.patternRotation}, {"pattern_scale", &e.patternScale}, {"offset_x", &e.offsetX},
      {"offset_y", &e.offsetY}};
  if (const auto it = whole.find(key); it != whole.end()) return Whole(value, it->second);
  const std::map<std::string, std::int32_t*> flags = {
      {"flip_v", &e.flipVertical}, {"flip_h", &e.flipHorizontal}, {"copy_v", &e.copyVertical},
      {"copy_h", &e.copyHorizontal}, {"presence_mode", &e.presenceMode}};
  if (const auto it = flags.find(key); it != flags.end()) return Signed(value, it->second);
  return false;
}

bool SetValue(ImageEffectSpec& e, const std::string& key, const std::string& value, std::string* maskFile) {
  if (key == "mask" || key == "pattern_image" || key == "noise_image") {
    (key == "mask" ? *maskFile : key == "pattern_image" ? e.patternFile : e.noiseFile) = value;
    return true;
  }
  if (key == "image") {
    e.imageFile = value;
    return true;
  }
  const std::map<std::string, std::uint32_t*> whole = {
      {"speed", &e.speed},         {"scale", &e.scale},           {"angle", &e.angle},
      {"colour", &e.firstColour},  {"second_colour", &e.secondColour}, {"density", &e.density},
      {"brightness", &e.brightness}, {"repeat", &e.repeat},       {"amount", &e.amount},
      {"backward", &e.backward},   {"direction", &e.direction},   {"amplitude", &e.amplitude},
      {"wavelength", &e.wavelength}, {"hue_swing", &e.hueSwing},  {"hue_shift", &e.hueShift},
      {"saturation", &e.saturation}, {"value", &e.value},         {"multiply", &e.multiply},
      {"soft_hue", &e.softHsb[0]}, {"soft_saturation", &e.softHsb[1]}, {"soft_brightness", &e.softHsb[2]},
      {"desaturation", &e.desaturation}, {"extra", &e.extraPercent}, {"wave_width", &e.waveWidth},
      {"intensity", &e.intensity}, {"light_colour", &e.blendColour}, {"radius", &e.radius},
      {"pulse_mode", &e.bumpPulseMode}, {"pulse_shape", &e.bumpPulseShape}, {"height", &e.height},
      {"elevation", &e.elevation}, {"azimuth", &e.azimuth}, {"second_speed", &e.secondSpeed},
      {"expand", &e.expand}, {"shrink", &e.shrink},
      {"ring_scale", &e.ringScale}, {"ellipse_ratio", &e.ellipseRatio}, {"ellipse_angle", &e.ellipseAngle},
      {"rotation_angle", &e.rotationAngle}, {"bend_a", &e.bendA}, {"bend_b", &e.bendB},
      {"bend_strength", &e.bendStrength}, {"ripple_amplitude", &e.rippleAmplitude},
      {"ellipse_deform", &e.ellipseDeform}, {"tilt", &e.tilt}, {"distance", &e.distance},
      {"orientation", &e.orientation}, {"tilt_a", &e.tiltA}, {"tilt_b", &e.tiltB}, {"depth", &e.depth},
      {"stretch_a", &e.stretchA}, {"stretch_b", &e.stretchB}, {"line_direction", &e.lineDirection},
      {"layer_opacity", &e.layerOpacity}, {"layers", &e.layers}, {"noise_amplitude", &e.noiseAmplitude},
      {"threshold", &e.threshold}, {"tint", &e.tint}, {"cloud_colour", &e.cloudColour},
      {"cloud_colour2", &e.cloudColour2}, {"cloud_density", &e.cloudDensity}, {"plane_depth", &e.planeDepth},
      {"plane_height", &e.planeHeight}, {"texture_offset", &e.textureOffset}, {"profile", &e.profile},
      {"bump_scale", &e.bumpScale}, {"shadows", &e.shadows}, {"highlight", &e.highlight},
      {"caustic_brightness", &e.causticBrightness}, {"caustic_scale_x", &e.causticScaleX},
      {"caustic_scale_y", &e.causticScaleY}, {"caustic_power", &e.causticPower}, {"drift_speed", &e.driftSpeed},
      {"heat_strength", &e.heatStrength}, {"heat_bump_scale", &e.heatBumpScale}};
  if (const auto it = whole.find(key); it != whole.end()) return Whole(value, it->second);
  const std::map<std::string, std::int32_t*> signedValues = {
      {"invert", &e.invert}, {"motion", &e.motion}, {"displacement", &e.displacement}, {"shape", &e.shape},
      {"pulse", &e.pulse},   {"blend", &e.blendMode}, {"capture", &e.captureMode}, {"bounce", &e.bounce},
      {"expand_shape", &e.expandShape}, {"outward", &e.outward}, {"reverse", &e.reverse}, {"fixed", &e.fixed},
      {"bend_shape", &e.bendShape}, {"crosswise", &e.crosswise},
      {"line_shape", &e.lineShape}, {"switched_off", &e.switchedOff}, {"flip", &e.flip}};
  if (const auto it = signedValues.find(key); it != signedValues.end()) return Signed(value, it->second);
  const std::map<std::string, float*> floats = {{"period", &e.period},     {"show_start", &e.showStart},
                                                {"show_end", &e.showEnd},  {"soft_red", &e.softLight[0]},
                                                {"soft_green", &e.softLight[1]}, {"soft_blue", &e.softLight[2]},
                                                {"soft_alpha", &e.softLight[3]},
                                                {"start_x", &e.start[0]}, {"start_y", &e.start[1]},
                                                {"end_x", &e.end[0]},     {"end_y", &e.end[1]},
                                                {"centre_x", &e.centre[0]},
                                                {"centre_y", &e.centre[1]}};
  if (const auto it = floats.find(key); it != floats.end()) return Number(value, it->second);
  return SetBrushValue(e, key, value);
}

}  // namespace

bool ParseImageEffect(const std::vector<std::string>& w, ImageEffectSpec* out, std::string* maskFile,
                      std::string* why) {
  static const std::map<std::string, ImageEffectKind> kinds = {
      {"fire", ImageEffectKind::kFire},   {"erase", ImageEffectKind::kErase},
      {"move", ImageEffectKind::kMove},   {"waves", ImageEffectKind::kWaves},
      {"colour_shift", ImageEffectKind::kColourShift}, {"day_to_night", ImageEffectKind::kDayToNight},
      {"saturation_wave", ImageEffectKind::kSaturationWave}, {"saturation", ImageEffectKind::kSaturation},
      {"light", ImageEffectKind::kLight}, {"light_blend", ImageEffectKind::kLightII},
      {"light_wave", ImageEffectKind::kLightWave}, {"blur", ImageEffectKind::kBlur},
      {"bump", ImageEffectKind::kBump},
      {"expand", ImageEffectKind::kExpand}, {"radial_wave", ImageEffectKind::kRadialWave},
      {"rotation", ImageEffectKind::kRotation}, {"bend", ImageEffectKind::kBend},
      {"tarvek_radial", ImageEffectKind::kTarvekRadial}, {"tarvek_vortical", ImageEffectKind::kTarvekVortical},
      {"tarvek_linear", ImageEffectKind::kTarvekLinear}, {"perspective", ImageEffectKind::kPerspective},
      {"stretch", ImageEffectKind::kStretch}, {"pattern", ImageEffectKind::kPattern},
      {"pattern_c", ImageEffectKind::kPatternC}, {"copy", ImageEffectKind::kCopy},
      {"waterfall", ImageEffectKind::kWaterfall}, {"clouds", ImageEffectKind::kCloud},
      {"water", ImageEffectKind::kWater}, {"turn", ImageEffectKind::kTurn}, {"caustic", ImageEffectKind::kCaustic},
      {"heat", ImageEffectKind::kHeat}};
  ImageEffectSpec& e = *out;
  e = ImageEffectSpec{};
  maskFile->clear();
  const auto kind = w.size() > 1 ? kinds.find(w[1]) : kinds.end();
  if (w.size() < 7 || w.size() % 2 != 1 || kind == kinds.end() || !Signed(w[2], &e.mode) ||
      !Number(w[3], &e.left) || !Number(w[4], &e.top) || !Number(w[5], &e.right) || !Number(w[6], &e.bottom)) {
    *why = "effect needs KIND (fire, erase, move, waves, colour_shift, day_to_night, saturation_wave, "
           "saturation, light, light_blend, light_wave, blur, bump, expand, radial_wave, rotation, bend, "
           "tarvek_radial, tarvek_vortical, tarvek_linear, perspective, stretch, pattern, pattern_c, copy, waterfall, "
           "clouds, water, turn, caustic, heat) MODE LEFT TOP RIGHT BOTTOM and KEY VALUE pairs";
    return false;
  }
  e.kind = kind->second;
  // Each class's own speed: the fire, move and colour shift run at value x 0.02, the others at the value.
  if (e.kind == ImageEffectKind::kWaves) e.speed = 25;
  if (e.kind == ImageEffectKind::kErase || e.kind == ImageEffectKind::kDayToNight ||
      e.kind == ImageEffectKind::kRotation || e.kind == ImageEffectKind::kBend ||
      e.kind == ImageEffectKind::kTarvekRadial || e.kind == ImageEffectKind::kTarvekVortical ||
      e.kind == ImageEffectKind::kTarvekLinear || e.kind == ImageEffectKind::kPerspective ||
      e.kind == ImageEffectKind::kStretch)
    e.speed = 1;
  if (e.kind == ImageEffectKind::kPattern || e.kind == ImageEffectKind::kPatternC) e.presenceMode = 1;
  // The water's own defaults.
  if (e.kind == ImageEffectKind::kWater) {
    e.amplitude = e.wavelength = 20;
    e.direction = 40;
    e.scale = 30;
  }
  if (e.kind == ImageEffectKind::kCaustic) e.speed = 100;
  for (std::size_t i = 7; i + 1 < w.size(); i += 2)
    if (!SetValue(e, w[i], w[i + 1], maskFile)) {
      *why = "effect: bad setting '" + w[i] + "'";
      return false;
    }
  // A pattern brush's image travels in the project under its file name.
  if ((e.kind == ImageEffectKind::kPattern || e.kind == ImageEffectKind::kPatternC) && !e.patternFile.empty()) {
    const std::string file = e.patternFile.substr(e.patternFile.find_last_of('/') + 1);
    e.patternName = utf16::FromUtf8(file);
    e.patternId = 0;
  }
  return true;
}

GUID ObjectGuid(std::uint32_t n) {
  return GUID{0x6F626A65u, 0, 0, {0, 0, 0, 0, static_cast<BYTE>(n >> 24), static_cast<BYTE>(n >> 16),
                                  static_cast<BYTE>(n >> 8), static_cast<BYTE>(n)}};
}
