// The per-object clock and base of the time lines.
#pragma once

#include <cstdint>

#include "object_model/archive/registry.h"
#include "object_model/params/scaled_params.h"

class SVI_SmartTiming;

// Visibility states of a time line.
enum TimeLineState : std::int32_t {
  kStateShown = 0,
  kStateHidden = 1,
  kStateFadingIn = 2,
  kStateFadingOut = 3,
};

// Hundredths of a second as seconds, in single precision as stored projects expect.
inline float HundredthsToSeconds(std::uint32_t hundredths) { return static_cast<float>(hundredths) * 0.01f; }

// A duration in hundredths between min and max from the process-wide generator; drawn only
// when max > min, otherwise min.
std::uint32_t DrawHundredths(std::uint32_t min, std::uint32_t max);

// A uint32 value stored "with notification": assigned and the listeners told even when
// equal, so derived values are always recomputed. A read past the end keeps the value.
void ReadNotified(DS_IOF_Archive& archive, MediaParamT<unsigned int>& param);
// A block header: class name and version.
void WriteBlockHeader(DS_IOF_Archive& archive, const char16_t* className, std::int32_t version);

// Local clock (speed × capped frame step) and the visibility state of one object.
class SVI_Timing : public DS_IOF_Item {
 public:
  SVI_Timing() = default;
  SVI_Timing(const SVI_Timing&) = delete;
  SVI_Timing& operator=(const SVI_Timing&) = delete;
  ~SVI_Timing() override = default;

  // Writes the whole block, header first; the readers take the header from their caller.
  bool Write(DS_IOF_Archive& archive) const override;
  virtual void ResolveLinks() {}
  // Steps the clock to the object's time base t (seconds).
  virtual float Advance(float t);
  virtual void Reset();
  virtual float GetPresence() { return presence; }
  virtual float GetShownProgress() { return 0.0f; }
  virtual float GetAppearanceLength() { return 0.0f; }
  virtual std::int32_t GetState() { return state; }
  virtual void SetPeriod(std::uint32_t /*hundredths*/) {}
  virtual void ApplyDefaults(const SVI_SmartTiming& /*owner*/) {}

  std::int32_t state = kStateShown;
  float presence = 1.0f;
  // Scaled value: the clock speed; lastStep, time, previousTime: this line's clock.
  MediaSpeedParam speed;

 protected:
  // p = min(previousTime, t); step = speed × min(t - p, 0.2); returns the step.
  float ClockStep(float t);
  // The trailing "SVI_Timing" base header, which has no fields.
  static void ReadBaseBlock(DS_IOF_Archive& archive);
  static void WriteBaseBlock(DS_IOF_Archive& archive);
};
