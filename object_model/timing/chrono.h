// Chrono controllers and the animation clock that steps them once per frame.
#pragma once

#include <cstdint>
#include <vector>

#include "object_model/archive/registry.h"
#include "object_model/params/safe_ptr.h"
#include "object_model/params/scaled_params.h"
#include "object_model/params/vgraph.h"

// What a controller pushes its factor into: implemented by ChronoWrap.
class SVI_ChronePrm {
 public:
  virtual void SetChronoFactor(float factor) = 0;

 protected:
  ~SVI_ChronePrm() = default;
};

// Computes a factor from the animation clock's time.
class SVI_ChronoCtrl : public DS_IOF_Item {
 public:
  bool Write(DS_IOF_Archive& archive) const override = 0;
  virtual const char* ClassTag() const = 0;
  virtual void Reset() = 0;
  virtual float Evaluate(float clockTime) = 0;

  svi_string label;
  // The wrapped parameter that receives the results; null until one binds itself and again
  // after it is destroyed. A controller without a target is dropped by the clock.
  SVI_ChronePrm* target = nullptr;
};

// The only controller: constant 1.0, or an active/pause cycle that follows a graph while active.
class SVI_Chrono_Default : public SVI_ChronoCtrl {
 public:
  SVI_Chrono_Default();
  bool Write(DS_IOF_Archive& archive) const override;
  const char* ClassTag() const override { return "SVI_Chrono_Default"; }
  void Reset() override;
  float Evaluate(float clockTime) override;
  // The fields of an "SVI_Chrono_Default" block and its base header.
  void Read(DS_IOF_Archive& archive, std::uint32_t version);

  MediaParamT<int> mode{0};
  MediaParamT<float> activeDuration{1.0f};
  MediaParamT<float> pauseDuration{1.0f};
  ScaledFloatPair amplitudeJitter; // first: amplitude (percent), second: jitter (percent)
  SVI_CustomGraph graph;
  float switchTime = 0.0f;
  std::int32_t phase = 1; // 1: pause (or before the first phase), 0: active

 private:
  float Constant(float clockTime);
  // Durations that can never end the phase loop: the controller then stays constant.
  bool CycleIsValid(float active, float pause) const;
};

// The parameter that holds a wrapped parameter's controller.
class SVI_SmartChronoCtrl : public MediaParamT<DS_SafePtr<SVI_ChronoCtrl>> {
 public:
  // Starts with a registered default controller, whose factor is 1.0.
  SVI_SmartChronoCtrl();
};

// The global animation clock: steps every registered controller and pushes each result into
// the controller's target, in the order of registration.
class ChronoClock {
 public:
  ChronoClock() = default;
  ChronoClock(const ChronoClock&) = delete;
  ChronoClock& operator=(const ChronoClock&) = delete;

  std::vector<DS_SafePtr<SVI_ChronoCtrl>> controllers;
  MediaSpeedParam speed;
};

// The process-wide clock.
ChronoClock& GlobalChronoClock();
// The clock of the calling thread's slot; the global clock while the slot is empty.
ChronoClock& CurrentChronoClock();
void SetCurrentChronoClock(ChronoClock* clock);

// Sets the holder to the cell (with notification) and appends the cell to the current clock.
void RegisterChronoCtrl(SVI_SmartChronoCtrl& holder, const DS_SafePtr<SVI_ChronoCtrl>& cell);
// Steps the clock to t and evaluates every controller that still has a target; the others
// are dropped.
void ChronoListStep(ChronoClock& clock, float t);
// Reads a controller block (class name, version, fields) through the controller registry;
// an empty holder when the class is unknown.
DS_SafePtr<SVI_ChronoCtrl> ReadChronoCtrl(DS_IOF_Archive& archive);
