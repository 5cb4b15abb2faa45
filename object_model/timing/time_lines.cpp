#include "object_model/timing/time_lines.h"

#include <cmath>

#include "object_model/timing/smart_timing.h"

namespace {

std::uint32_t SecondsToHundredths(float seconds) {
  return static_cast<std::uint32_t>(TruncateToInt32(seconds * 100.0f));
}

MasterTimingLookup g_masterLookup = nullptr;

}  // namespace

// ---- continuous ----

bool SVI_ContinuesTimeLine::Write(DS_IOF_Archive& archive) const {
  WriteBlockHeader(archive, u"SVI_ContinuesTimeLine", 1);
  WriteBaseBlock(archive);
  return true;
}

void SVI_ContinuesTimeLine::Read(DS_IOF_Archive& archive, std::uint32_t) { ReadBaseBlock(archive); }

// ---- random cycle parameters ----

RandomCycleParams::RandomCycleParams() {
  fadeIn.Set(50);
  fadeOut.Set(50);
}

void RandomCycleParams::Write(DS_IOF_Archive& archive) const {
  for (const auto* param : {&hiddenMin, &hiddenMax, &shownMin, &shownMax})
    archive.WriteUInt32(param->value);
  archive.WriteUInt32(fadeIn.value);
  archive.WriteUInt32(fadeOut.value);
}

void RandomCycleParams::Read(DS_IOF_Archive& archive) {
  archive.ReadUInt32(hiddenMin.value);
  archive.ReadUInt32(hiddenMax.value);
  archive.ReadUInt32(shownMin.value);
  archive.ReadUInt32(shownMax.value);
  ReadNotified(archive, fadeIn);
  ReadNotified(archive, fadeOut);
}

// ---- random ----

SVI_RandomTimeLine::SVI_RandomTimeLine() {
  state = kStateHidden;
  speed.previousTime = 0.0f;
  DrawShownDuration();
}

bool SVI_RandomTimeLine::Write(DS_IOF_Archive& archive) const {
  WriteBlockHeader(archive, u"SVI_RandomTimeLine", 1);
  params.Write(archive);
  WriteBaseBlock(archive);
  return true;
}

void SVI_RandomTimeLine::Read(DS_IOF_Archive& archive, std::uint32_t) {
  params.Read(archive);
  ReadBaseBlock(archive);
}

void SVI_RandomTimeLine::DrawShownDuration() {
  shownDuration = HundredthsToSeconds(DrawHundredths(params.shownMin.value, params.shownMax.value));
}

// Enters a fade that ends `fade` seconds after the current switch time. A zero fade keeps
// the previous rate, which the cycle has left at 0.
void SVI_RandomTimeLine::BeginFade(float fade) {
  nextSwitch += fade;
  if (fade != 0.0f) fadeRate = 1.0f / fade;
}

float SVI_RandomTimeLine::Advance(float t) {
  ClockStep(t);
  const float now = speed.time;
  // The schedule runs on nextSwitch, each phase added to the previous switch time, so frame
  // lengths never make it drift. At most two transitions happen here.
  if (now > nextSwitch) {
    switch (state) {
      case kStateShown:
        state = kStateFadingOut;
        presence = 1.0f;
        BeginFade(params.fadeOut.scaled);
        break;
      case kStateHidden:
        state = kStateFadingIn;
        presence = 0.0f;
        BeginFade(params.fadeIn.scaled);
        break;
      case kStateFadingIn:
        nextSwitch += shownDuration;
        state = kStateShown;
        presence = 1.0f;
        fadeRate = 0.0f;
        if (nextSwitch > now) break;
        state = kStateFadingOut;
        BeginFade(params.fadeOut.scaled);
        break;
      case kStateFadingOut: {
        state = kStateHidden;
        const std::uint32_t pause = DrawHundredths(params.hiddenMin.value, params.hiddenMax.value);
        presence = 0.0f;
        fadeRate = 0.0f;
        nextSwitch += HundredthsToSeconds(pause);
        DrawShownDuration();
        if (nextSwitch > now) break;
        state = kStateFadingIn;
        BeginFade(params.fadeIn.scaled);
        break;
      }
      default:
        break;
    }
  }
  if (state == kStateFadingIn)
    presence = 1.0f - (nextSwitch - now) * fadeRate;
  else if (state == kStateFadingOut)
    presence = (nextSwitch - now) * fadeRate;
  return now;
}

void SVI_RandomTimeLine::Reset() {
  SVI_Timing::Reset();
  nextSwitch = 0.0f;
  fadeRate = 0.0f;
  state = kStateHidden;
  DrawShownDuration();
}

float SVI_RandomTimeLine::GetShownProgress() {
  if (state != kStateShown || shownDuration == 0.0f) return 0.0f;
  return 1.0f - (nextSwitch - speed.time) / shownDuration;
}

float SVI_RandomTimeLine::GetAppearanceLength() {
  return params.fadeIn.scaled + shownDuration + params.fadeOut.scaled;
}

void SVI_RandomTimeLine::ApplyDefaults(const SVI_SmartTiming& owner) {
  params.fadeIn.Set(SecondsToHundredths(owner.defaultFadeIn));
  params.fadeOut.Set(SecondsToHundredths(owner.defaultFadeOut));
  params.shownMax.value = SecondsToHundredths(owner.defaultShown);
  params.shownMin.value = params.shownMax.value;
}

// ---- show intervals ----

bool InsertShowInterval(ShowIntervalSet& set, const ShowInterval& interval) {
  const bool finite = std::isfinite(interval.start) && std::isfinite(interval.end) &&
                      std::isfinite(interval.fadeInEnd) && std::isfinite(interval.fadeOutStart);
  if (!finite || interval.end < interval.start) return false;
  return set.insert(interval).second;
}

void ReadShowIntervals(DS_IOF_Archive& archive, ShowIntervalSet& set) {
  const std::uint32_t count = archive.ReadCount(4 * sizeof(float));
  for (std::uint32_t i = 0; i < count; ++i) {
    ShowInterval interval;
    archive.ReadFloat(interval.start);
    archive.ReadFloat(interval.end);
    archive.ReadFloat(interval.fadeInEnd);
    archive.ReadFloat(interval.fadeOutStart);
    InsertShowInterval(set, interval);
  }
}

void WriteShowIntervals(DS_IOF_Archive& archive, const ShowIntervalSet& set) {
  archive.WriteInt32(static_cast<std::int32_t>(set.size()));
  for (const ShowInterval& interval : set) {
    archive.WriteFloat(interval.start);
    archive.WriteFloat(interval.end);
    archive.WriteFloat(interval.fadeInEnd);
    archive.WriteFloat(interval.fadeOutStart);
  }
}

// ---- manual ----

SVI_ManualTimeLine::SVI_ManualTimeLine() {
  state = kStateHidden;
  presence = 0.0f;
  speed.previousTime = 0.0f;
  period.Set(1000);
}

bool SVI_ManualTimeLine::Write(DS_IOF_Archive& archive) const {
  WriteBlockHeader(archive, u"SVI_ManualTimeLine", 1);
  archive.WriteUInt32(period.value);
  WriteShowIntervals(archive, intervals);
  WriteBaseBlock(archive);
  return true;
}

void SVI_ManualTimeLine::Read(DS_IOF_Archive& archive, std::uint32_t) {
  ReadNotified(archive, period);
  ReadShowIntervals(archive, intervals);
  ReadBaseBlock(archive);
}

const ShowInterval* SVI_ManualTimeLine::FindInterval(float w) const {
  // The set's order compares an interval's end with the key's start: this finds the first
  // interval whose end is at or after w.
  const auto it = intervals.lower_bound(ShowInterval{w, w, w, w});
  return it == intervals.end() ? nullptr : &*it;
}

float SVI_ManualTimeLine::Advance(float t) {
  const float step = ClockStep(t);
  const float length = period.scaled;
  // A period of 0 has no valid remainder: the cycle then stands at 0.
  const float w = length > 0.0f && std::isfinite(length)
                      ? static_cast<float>(std::fmod(static_cast<double>(cycleTime + step), static_cast<double>(length)))
                      : 0.0f;
  cycleTime = w;

  const ShowInterval* in = FindInterval(w);
  // Only an interval that is current or starts within the next 3 s counts.
  if (in == nullptr || in->start > w + 3.0f) {
    state = kStateHidden;
    presence = 0.0f;
    intervalLength = 0.0f;
    return w;
  }
  intervalLength = in->end - in->start;
  if (w < in->start || w > in->end) {
    state = kStateHidden;
    presence = 0.0f;
  } else if (w < in->fadeInEnd) {
    state = kStateFadingIn;
    presence = (w - in->start) / (in->fadeInEnd - in->start);
  } else if (w < in->fadeOutStart) {
    state = kStateShown;
    presence = 1.0f;
  } else {
    state = kStateFadingOut;
    // A fade-out of no length is over at once.
    const float fadeLength = in->end - in->fadeOutStart;
    presence = fadeLength > 0.0f ? 1.0f - (w - in->fadeOutStart) / fadeLength : 0.0f;
  }
  return w;
}

void SVI_ManualTimeLine::Reset() {
  SVI_Timing::Reset();
  state = kStateHidden;
  presence = 0.0f;
  intervalLength = 0.0f;
  cycleTime = 0.0f;
}

float SVI_ManualTimeLine::GetShownProgress() {
  if (state != kStateShown) return 0.0f;
  const float w = cycleTime;
  const ShowInterval* in = FindInterval(w);
  if (in == nullptr || in->fadeOutStart <= in->fadeInEnd) return 0.0f;
  return 1.0f - (in->fadeOutStart - w) / (in->fadeOutStart - in->fadeInEnd);
}

void SVI_ManualTimeLine::SetPeriod(std::uint32_t hundredths) { period.Set(hundredths); }

// ---- dependent ----

void SetMasterTimingLookup(MasterTimingLookup lookup) { g_masterLookup = lookup; }

SVI_DependedTimeLine::SVI_DependedTimeLine() {
  params.hiddenMin.Set(0);
  params.hiddenMax.Set(0);
  masterId.AddControl(&masterIdListener_);
}

bool SVI_DependedTimeLine::Write(DS_IOF_Archive& archive) const {
  WriteBlockHeader(archive, u"SVI_DependedTimeLine", 2);
  archive.WriteGuid(masterId.value);
  archive.WriteInt32(mode.value);
  params.Write(archive);
  WriteBaseBlock(archive);
  return true;
}

void SVI_DependedTimeLine::Read(DS_IOF_Archive& archive, std::uint32_t version) {
  archive.ReadGuid(masterId.value);
  if (version >= 2) {
    std::int32_t m = mode.value;
    archive.ReadInt32(m);
    mode.value = m;
    params.Read(archive);
  } else {
    mode.Set(kMirror);
  }
  ReadBaseBlock(archive);
}

SVI_SmartTiming* SVI_DependedTimeLine::Master() const {
  if (master_ != nullptr && masterLife_.expired()) return nullptr;
  return master_;
}

void SVI_DependedTimeLine::ResolveLinks() {
  master_ = nullptr;
  masterLife_.reset();
  if (g_masterLookup != nullptr) {
    if (SVI_SmartTiming* found = g_masterLookup(masterId.value)) {
      master_ = found;
      masterLife_ = found->LifeToken();
    }
  }
  cycleRunning = 0;
  lastMasterState = kStateHidden;
}

std::int32_t SVI_DependedTimeLine::MasterState() const {
  const SVI_SmartTiming* m = Master();
  SVI_Timing* line = m != nullptr ? m->Current() : nullptr;
  if (line == nullptr || asking_) return kStateHidden;
  asking_ = true;
  const std::int32_t s = line->GetState();
  asking_ = false;
  return s;
}

float SVI_DependedTimeLine::MasterPresence() const {
  const SVI_SmartTiming* m = Master();
  SVI_Timing* line = m != nullptr ? m->Current() : nullptr;
  if (line == nullptr || asking_) return 0.0f;
  asking_ = true;
  const float p = line->GetPresence();
  asking_ = false;
  return p;
}

void SVI_DependedTimeLine::StartCycle(float t) {
  cycleRunning = 1;
  const std::uint32_t delay = DrawHundredths(params.hiddenMin.value, params.hiddenMax.value);
  fadeInStart = HundredthsToSeconds(delay) + t;
  fadeInEnd = fadeInStart + params.fadeIn.scaled;
  const std::uint32_t shown = DrawHundredths(params.shownMin.value, params.shownMax.value);
  fadeOutStart = HundredthsToSeconds(shown) + fadeInEnd;
  cycleEnd = fadeOutStart + params.fadeOut.scaled;
}

float SVI_DependedTimeLine::Advance(float t) {
  if (mode.value != kTriggeredCycle || Master() == nullptr) return t;
  lastTime = t;
  if (cycleRunning) {
    if (t > cycleEnd) cycleRunning = 0;
  } else if (MasterState() != kStateHidden && lastMasterState == kStateHidden) {
    // The master has just left the hidden state, or was already visible at the first
    // Advance after a resolution.
    StartCycle(t);
  }
  lastMasterState = MasterState();
  return t;
}

std::int32_t SVI_DependedTimeLine::CycleState() const {
  const float x = lastTime;
  if (x > cycleEnd) return kStateHidden;
  if (x > fadeOutStart) return kStateFadingOut;
  if (x > fadeInEnd) return kStateShown;
  if (x > fadeInStart) return kStateFadingIn;
  return kStateHidden;
}

float SVI_DependedTimeLine::CyclePresence() const {
  const float x = lastTime;
  if (x > cycleEnd) return 0.0f;
  if (x > fadeOutStart) return 1.0f - (x - fadeOutStart) / (cycleEnd - fadeOutStart);
  if (x > fadeInEnd) return 1.0f;
  if (x > fadeInStart) return (x - fadeInStart) / (fadeInEnd - fadeInStart);
  return 0.0f;
}

std::int32_t SVI_DependedTimeLine::GetState() {
  if (mode.value == kMirror) return MasterState();
  return Master() != nullptr ? CycleState() : kStateHidden;
}

float SVI_DependedTimeLine::GetPresence() {
  if (mode.value == kMirror) return MasterPresence();
  return Master() != nullptr ? CyclePresence() : 0.0f;
}
