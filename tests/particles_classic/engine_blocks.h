// Stored classic engine blocks and system blocks, as the editor writes them, for reader tests and the
// concrete systems' tests: one record of values, written in the layout of any engine version.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/archive_writer.h"

namespace classic_test {

struct Oscillation {
  std::uint32_t amplitude = 100;
  std::uint32_t frequency = 50;
  std::int32_t kind = 0;
};

struct EngineBlock {
  std::u16string imageLink = u"spark.png";
  std::int64_t imageId = 7;
  std::int32_t columns = 1;
  std::int32_t rows = 1;
  std::u16string effectModule = u"assetpack.dll";
  std::int64_t effectId = 185;
  std::uint32_t frameSpeed = 100;
  std::int32_t reverseFrames = 0;
  std::int32_t mirrorV = 0;
  std::int32_t mirrorU = 0;
  std::uint32_t size = 32;
  std::vector<std::uint32_t> colours = {0x00FFFFFF};
  std::int32_t colourMode = 0;
  std::int32_t colourTiming = 0;
  std::uint32_t transparency = 0;
  std::uint32_t growEnd = 0, shrinkStart = 100, fadeInEnd = 0, fadeOutStart = 100;
  std::uint32_t sizeJitter = 0, opacityJitter = 0;
  std::int32_t spinDirection = 0;
  std::uint32_t spinSpeed = 0;
  std::uint32_t spinJitter = 0;
  std::int32_t blendMode = 0;
  std::uint32_t startSize = 0, endSize = 0;
  // The start opacity is stored twice; readers keep the second value.
  std::uint32_t startOpacityFirst = 0, startOpacity = 0;
  std::int32_t rotationMode = 0;
  std::uint32_t angle = 0, angleJitter = 0;
  std::int32_t glowMode = 0;
  std::uint32_t blurQuality = 50;
  std::uint32_t glowColor = 0x0000FFFF;
  std::uint32_t glowBrightness = 100;
  std::int32_t blurPasses = 2;
  Oscillation opacityOscillation, sizeOscillation;
  std::uint32_t flags = 0;
  std::int32_t gravityDirection = 0;
  std::uint32_t gravity = 0, airResistance = 0;
  Oscillation alongOscillation{50, 50, 0}, acrossOscillation{50, 50, 0};
};

inline ArchiveWriter& WriteOscillation(ArchiveWriter& w, const Oscillation& o) {
  return w.U32(o.amplitude).U32(o.frequency).I32(o.kind);
}

// The image link data block (version 5) with one link.
inline ArchiveWriter& WriteImageLinkData(ArchiveWriter& w, const EngineBlock& b) {
  w.WString(b.imageLink).U32(1).WString(b.imageLink).I64(b.imageId);
  w.U32(5).I32(b.columns).I32(b.rows).WString(b.imageLink).I64(b.imageId).U8(0);
  return w.Float(0.0f).Float(0.0f).Float(0.0f).I32(-1);
}

// The engine block in the layout of `version` (no class name or version of its own).
inline ArchiveWriter& WriteEngine(ArchiveWriter& w, const EngineBlock& b, std::uint32_t version) {
  if (version >= 7)
    WriteImageLinkData(w, b);
  else
    w.U32(1).WString(b.imageLink).I64(b.imageId);
  w.WString(b.effectModule).I64(b.effectId);
  w.U32(b.frameSpeed).I32(b.reverseFrames).I32(b.mirrorV).I32(b.mirrorU).U32(b.size);
  if (version >= 11) {
    w.U32(0).U32(static_cast<std::uint32_t>(b.colours.size()));
    for (std::uint32_t c : b.colours) w.U32(c);
    w.I32(b.colourMode).I32(b.colourTiming).U32(b.transparency);
  } else {
    w.U32(b.colours.front()).U32(b.transparency);
  }
  if (version < 2) return w;
  w.U32(b.growEnd).U32(b.shrinkStart).U32(b.fadeInEnd).U32(b.fadeOutStart).U32(b.sizeJitter).U32(b.opacityJitter);
  w.I32(b.spinDirection).U32(b.spinSpeed).U32(b.spinJitter).I32(b.blendMode);
  if (version < 3) return w;
  w.U32(b.startSize).U32(b.endSize).U32(b.startOpacityFirst).U32(b.startOpacity);
  if (version < 4) return w;
  w.I32(b.rotationMode).U32(b.angle).U32(b.angleJitter);
  if (version < 5) return w;
  w.I32(b.glowMode).U32(b.blurQuality).U32(b.glowColor).U32(b.glowBrightness).I32(b.blurPasses);
  if (version < 6) return w;
  w.WString(u"assetpack.dll").I64(202);
  if (version < 8) return w;
  WriteOscillation(w, b.opacityOscillation);
  WriteOscillation(w, b.sizeOscillation);
  if (version < 9) return w;
  w.U32(b.flags).I32(b.gravityDirection).U32(b.gravity).U32(b.airResistance);
  if (version < 10) return w;
  WriteOscillation(w, b.alongOscillation);
  return WriteOscillation(w, b.acrossOscillation);
}

// The plain base block of a description (version 1: a name, the continuous time line).
inline ArchiveWriter& WriteDescriptionBase(ArchiveWriter& w, std::u16string_view name = u"particles") {
  return w.Class(u"DS_ABObj_Constructor", 1).WString(name);
}

// The "SVI_ParticleSystemCtrl" block in its current form (class name and version 5 included), then the base.
inline ArchiveWriter& WriteSystemBlock(ArchiveWriter& w, const EngineBlock& b, std::uint32_t engineVersion = 11,
                                       std::uint32_t speed = 100, std::u16string_view imageName = u"") {
  w.Class(u"SVI_ParticleSystemCtrl", 5).I32(static_cast<std::int32_t>(engineVersion)).WString(imageName);
  WriteEngine(w, b, engineVersion).U32(speed);
  return WriteDescriptionBase(w);
}

}  // namespace classic_test
