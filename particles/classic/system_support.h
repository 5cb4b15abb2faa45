// Small pieces the classic systems share: quiet stores of default values, the presence of the current time
// line, the design canvas and the reading of a base level (class name, version, block).
#pragma once

#include <cstdint>

#include "object_model/archive/archive.h"
#include "object_model/params/media_param.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/description.h"
#include "player/render/render.h"

// Stores a value without telling the listeners; only the change-history copy follows.
template <class T>
void StoreQuietly(MediaParamT<T>& param, const T& value) {
  param.value = value;
  param.undo.OnParamChanged(nullptr);
}

// The presence of the system's current time line (1 without one).
inline float PresenceOf(const SVI_ParticleSystemCtrl& system) {
  SVI_Timing* line = system.CurrentTimeLine();
  return line != nullptr ? line->GetPresence() : 1.0f;
}

// The design canvas of the thread's current render context.
struct CanvasSize {
  float w, h;
};
inline CanvasSize CurrentCanvasSize() {
  const RenderContext* context = RenderContext::Current();
  return {context->imageWidth, context->imageHeight};
}

// Reads the class name and version of the next level, then that level's block through Level::Read.
template <class Level>
bool ReadLevelAs(Level& self, DS_IOF_Archive& ar) {
  ar.ReadClassName();
  const std::uint32_t version = ar.ReadVersion();
  return self.Level::Read(ar, version);
}
