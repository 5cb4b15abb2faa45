#include "object_model/timing/chrono.h"

#include <cmath>

#include "object_model/timing/smart_timing.h"
#include "platform/base/thread_slot.h"

// ---- the default controller ----

SVI_Chrono_Default::SVI_Chrono_Default() {
  // Amplitude in percent (100 → 1.0); jitter in percent keeps its 1 - jitter / 100.
  amplitudeJitter.value.factor = 0.01f;
  amplitudeJitter.value.Set(100);
  amplitudeJitter.value.Recompute();
}

bool SVI_Chrono_Default::Write(DS_IOF_Archive& archive) const {
  archive.WriteWString(u"SVI_Chrono_Default");
  archive.WriteInt32(1);
  archive.WriteInt32(mode.value);
  archive.WriteFloat(activeDuration.value);
  archive.WriteFloat(pauseDuration.value);
  if (const SVI_VGraph* g = graph.object()) g->Write(archive);
  archive.WriteUInt32(amplitudeJitter.value.value);
  archive.WriteUInt32(amplitudeJitter.jitter.value);
  archive.WriteWString(u"SVI_ChronoCtrl");
  archive.WriteInt32(1);
  return true;
}

void SVI_Chrono_Default::Reset() {
  switchTime = 0.0f;
  phase = 1;
}

float SVI_Chrono_Default::Constant(float clockTime) {
  switchTime = clockTime;
  phase = 1;
  return 1.0f;
}

bool SVI_Chrono_Default::CycleIsValid(float active, float pause) const {
  // Negative, non-finite or all-zero durations never let the phase loop end.
  return std::isfinite(active) && std::isfinite(pause) && active >= 0.0f && pause >= 0.0f && active + pause > 0.0f;
}

float SVI_Chrono_Default::Evaluate(float clockTime) {
  if (mode.value == 0) return Constant(clockTime);
  const float active = activeDuration.value;
  const float pause = pauseDuration.value;
  if (!CycleIsValid(active, pause)) return Constant(clockTime);

  // A clock far ahead of the phases (a controller first asked late) skips whole cycles at
  // once instead of walking them one phase at a time.
  const double cycle = static_cast<double>(active) + pause;
  const double behind = static_cast<double>(clockTime) - switchTime;
  if (behind > 1000.0 * cycle)
    switchTime = static_cast<float>(switchTime + std::floor(behind / cycle - 1.0) * cycle);

  // The phases are laid end to end on the clock, independent of frame length.
  int stalled = 0;
  while (clockTime >= switchTime) {
    const float before = switchTime;
    if (phase == 1) {
      switchTime += active;
      phase = 0;
    } else {
      switchTime += pause;
      phase = 1;
    }
    // A whole cycle that no longer moves the switch time (durations below the clock's
    // precision) would loop for ever.
    stalled = switchTime == before ? stalled + 1 : 0;
    if (stalled >= 2) return Constant(clockTime);
  }
  if (phase == 1) return 0.0f;
  const float elapsed = 1.0f - (switchTime - clockTime) / active;
  return graph.ValueAt(elapsed) * amplitudeJitter.jitter.scaled * amplitudeJitter.value.scaled;
}

void SVI_Chrono_Default::Read(DS_IOF_Archive& archive, std::uint32_t) {
  archive.ReadInt32(mode.value);
  archive.ReadFloat(activeDuration.value);
  archive.ReadFloat(pauseDuration.value);
  // An unknown graph class keeps the graph in force rather than leaving none.
  if (std::unique_ptr<SVI_VGraph> read = ReadPolymorphic<SVI_VGraph>(archive))
    graph.SetObject(read.release());
  std::uint32_t amplitude = amplitudeJitter.value.value;
  archive.ReadUInt32(amplitude);
  amplitudeJitter.value.Set(amplitude);
  std::uint32_t jitter = amplitudeJitter.jitter.value;
  archive.ReadUInt32(jitter);
  amplitudeJitter.jitter.Set(jitter);
  archive.ReadBaseHeader();
}

// ---- holder and clock ----

SVI_SmartChronoCtrl::SVI_SmartChronoCtrl() {
  DS_SafePtr<SVI_ChronoCtrl> cell(new SVI_Chrono_Default());
  RegisterChronoCtrl(*this, cell);
}

ChronoClock& GlobalChronoClock() {
  static ChronoClock clock;
  return clock;
}

ChronoClock& CurrentChronoClock() {
  ChronoClock* clock = ThreadSlot<ChronoClock>::Get();
  return clock != nullptr ? *clock : GlobalChronoClock();
}

void SetCurrentChronoClock(ChronoClock* clock) { ThreadSlot<ChronoClock>::Set(clock); }

void RegisterChronoCtrl(SVI_SmartChronoCtrl& holder, const DS_SafePtr<SVI_ChronoCtrl>& cell) {
  holder.Set(cell, nullptr);
  CurrentChronoClock().controllers.push_back(cell);
}

void ChronoListStep(ChronoClock& clock, float t) {
  clock.speed.Advance(t);
  const float now = clock.speed.time;
  auto& list = clock.controllers;
  for (std::size_t i = 0; i < list.size();) {
    SVI_ChronoCtrl* ctrl = list[i].get();
    if (ctrl != nullptr && ctrl->target != nullptr) {
      ctrl->target->SetChronoFactor(ctrl->Evaluate(now));
      ++i;
    } else {
      // Its parameter is gone (or it never held a controller): drop it and examine the entry
      // that moves into this place.
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

DS_SafePtr<SVI_ChronoCtrl> ReadChronoCtrl(DS_IOF_Archive& archive) {
  RegisterTimingReaders();
  std::unique_ptr<SVI_ChronoCtrl> read = ReadPolymorphic<SVI_ChronoCtrl>(archive);
  return read ? DS_SafePtr<SVI_ChronoCtrl>(read.release()) : DS_SafePtr<SVI_ChronoCtrl>();
}
