#include "particles/classic/growing_lines.h"

#include <algorithm>

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/runtime.h"
#include "particles/classic/system_support.h"

namespace {

// The time line's state and appearance length; a system without one is shown for good.
std::int32_t StateOf(const SVI_ParticleSystemCtrl& system) {
  SVI_Timing* line = system.CurrentTimeLine();
  return line != nullptr ? line->GetState() : kStateShown;
}
float AppearanceLengthOf(const SVI_ParticleSystemCtrl& system) {
  SVI_Timing* line = system.CurrentTimeLine();
  return line != nullptr ? line->GetAppearanceLength() : 0.0f;
}
float ShownProgressOf(const SVI_ParticleSystemCtrl& system) {
  SVI_Timing* line = system.CurrentTimeLine();
  return line != nullptr ? line->GetShownProgress() : 0.0f;
}

}  // namespace

// ---- Growing line ---------------------------------------------------------------------------------------------

SVI_GrovingLine::SVI_GrovingLine(const SVI_GrovingLine& other)
    : SVI_StaticLineCtrl(other),
      startWidthEnvelope(other.startWidthEnvelope),
      startAlphaEnvelope(other.startAlphaEnvelope),
      retractOnFadeOut(other.retractOnFadeOut),
      front(other.front),
      previousState(other.previousState) {}

SVI_GrovingLine::~SVI_GrovingLine() = default;

bool SVI_GrovingLine::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  startWidthEnvelope.Read(ar);
  startAlphaEnvelope.Read(ar);
  std::int32_t retract = 0;
  if (version >= 2) ar.ReadInt32(retract);
  StoreQuietly(retractOnFadeOut, static_cast<int>(retract));
  return ReadLevelAs<SVI_StaticLineCtrl>(*this, ar);
}

void SVI_GrovingLine::Advance(float t) {
  SVI_StaticLineCtrl::Advance(t);
  const float cycle = AppearanceLengthOf(*this);
  const std::int32_t state = StateOf(*this);
  if ((cycle == 0.0f && state != kStateHidden) || (previousState == kStateHidden && state != kStateHidden))
    RestartHead(cycle);
  previousState = state;
  const float L = PathLength();
  front = L * PresenceOf(*this);
  if (retractOnFadeOut.value != 0 && state == kStateFadingOut)
    BuildRibbon(L - front, L);
  else
    BuildRibbon(0.0f, front);
}

float SVI_GrovingLine::FromFront(float x) const {
  const float L = PathLength();
  return L > 0.0f ? x / L : 0.0f;
}

float SVI_GrovingLine::FromStart(float x) const {
  const float L = PathLength();
  return L > 0.0f ? (front - x) / L : 0.0f;
}

float SVI_GrovingLine::Width(float x) {
  return maxWidth.scaled * EnvelopeFactor(widthEnvelope, FromFront(x)) *
         EnvelopeFactor(startWidthEnvelope, FromStart(x));
}

float SVI_GrovingLine::Alpha(float x) {
  return TransparencyByte(line.engine) * EnvelopeFactor(alphaEnvelope, FromFront(x)) *
         EnvelopeFactor(startAlphaEnvelope, FromStart(x));
}

// ---- Sliding line ---------------------------------------------------------------------------------------------

SVI_SlidingLine::SVI_SlidingLine(const SVI_SlidingLine& other)
    : SVI_StaticLineCtrl(other),
      length(other.length),
      alternateDirection(other.alternateDirection),
      restartPending(other.restartPending) {}

SVI_SlidingLine::~SVI_SlidingLine() = default;

bool SVI_SlidingLine::Read(DS_IOF_Archive& ar, std::uint32_t) {
  std::uint32_t stored = length.value;
  ar.ReadUInt32(stored);
  StoreQuietly(length, static_cast<unsigned int>(stored));
  std::int32_t alternate = alternateDirection.value;
  ar.ReadInt32(alternate);
  StoreQuietly(alternateDirection, static_cast<int>(alternate));
  restartPending = false;
  return ReadLevelAs<SVI_StaticLineCtrl>(*this, ar);
}

void SVI_SlidingLine::Advance(float t) {
  SVI_StaticLineCtrl::Advance(t);
  const std::int32_t state = StateOf(*this);
  const float len = static_cast<float>(length.value);
  if (restartPending && state == kStateShown) {
    restartPending = false;
    if (alternateDirection.value == 1) {
      reversed = (reversed & 0xFF) != 0 ? 0 : 1;
      RebuildSamples();
    } else if ((reversed & 0xFF) != 0) {
      reversed = 0;
      RebuildSamples();
    }
    const float L = PathLength();
    RestartHead(len + L > 0.0f ? L * AppearanceLengthOf(*this) / (len + L) : 0.0f);
  } else if (!restartPending && state != kStateShown) {
    restartPending = true;
  }
  const float L = PathLength();
  const float frontEnd = (len + L) * ShownProgressOf(*this);
  const float tail = std::max(0.0f, frontEnd - len);
  if (frontEnd > L) HideHead();
  BuildRibbon(tail, frontEnd);
}

float SVI_SlidingLine::Along(float x) const {
  const float len = static_cast<float>(length.value);
  return len > 0.0f ? 1.0f - x / len : 1.0f;
}

float SVI_SlidingLine::Width(float x) { return maxWidth.scaled * EnvelopeFactor(widthEnvelope, Along(x)); }

float SVI_SlidingLine::Alpha(float x) {
  return TransparencyByte(line.engine) * EnvelopeFactor(alphaEnvelope, Along(x));
}

void RegisterGrowingLineReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, SVI_GrovingLine>(u"SVI_GrovingLine");
  RegisterStandardReader<DS_ABObj_Constructor, SVI_SlidingLine>(u"SVI_SlidingLine");
}
