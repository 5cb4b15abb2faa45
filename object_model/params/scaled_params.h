// Whole-number parameters that keep a derived float current, the speed clock, the rate
// counter, and the records of such parameters that object families embed.
#pragma once

#include <cstdint>
#include <limits>

#include "object_model/params/listeners.h"
#include "object_model/params/media_param.h"

class DS_IOF_Archive;

// x86 truncation of a float: NaN and values outside the int32 range give INT32_MIN.
std::int32_t TruncateToInt32(float f);

// A uint32 value set with notification (listeners told when it differs); the target keeps its value
// after the end of the data.
void ReadSet(DS_IOF_Archive& ar, MediaParamTB<unsigned int>& param);

// `value` times `factor` plus `offset`, in single precision, `value` taken as unsigned.
float ScaleUnsigned(unsigned int value, float factor, float offset);

template <class R>
class UINTSclaleTo : public MediaParamT<unsigned int> {
 public:
  UINTSclaleTo(float factor = 1.0f, float offset = 0.0f, unsigned int value = 0)
      : MediaParamT<unsigned int>(value), factor(factor), offset(offset) {
    AddControl(&recompute);
    Recompute();
  }
  // Takes value, factor and offset, then notifies: the change-history control follows and
  // the derived value is recomputed.
  UINTSclaleTo(const UINTSclaleTo& other)
      : MediaParamT<unsigned int>(other), factor(other.factor), offset(other.offset) {
    AddControl(&recompute);
    NotifyControls(nullptr);
  }
  // Copies value, factor and offset without telling the listeners.
  UINTSclaleTo& operator=(const UINTSclaleTo& other) {
    MediaParamT<unsigned int>::operator=(other);
    factor = other.factor;
    offset = other.offset;
    Recompute();
    return *this;
  }

  void Recompute() {
    const float result = ScaleUnsigned(value, factor, offset);
    if constexpr (sizeof(R) == 1)
      scaled = static_cast<R>(static_cast<std::uint32_t>(TruncateToInt32(result)) & 0xFFu);
    else
      scaled = result;
  }

  R scaled{};
  float factor;
  float offset;
  SmartCalbackCtrl<UINTSclaleTo> recompute{&UINTSclaleTo::Recompute, this, this};
};

// Hundredths of a second; `scaled` in seconds.
class TimeParam : public UINTSclaleTo<float> {
 public:
  TimeParam() : UINTSclaleTo<float>(0.01f, 0.0f) {}
};

// Whole degrees; `scaled` in radians.
class SVI_Angle : public UINTSclaleTo<float> {
 public:
  explicit SVI_Angle(unsigned int degrees = 0) : UINTSclaleTo<float>(0.017453292f, 0.0f, degrees) {}
};

// Percent of jitter; `scaled` = 1 - value / 100.
class SVI_JitterMediaPrm : public UINTSclaleTo<float> {
 public:
  SVI_JitterMediaPrm() : UINTSclaleTo<float>(-0.01f, 1.0f) {}
};

// Items per second; `Count` tells how many are due since the last emission.
class PerSecondCounter : public UINTSclaleTo<float> {
 public:
  PerSecondCounter() = default;
  // Whole items due at time t; the clock moves to t only when some are due.
  int Count(float t);

  float lastTime = 0.0f;
};

class PerSecondCounterRnd : public PerSecondCounter {};

// A speed with its own clock. The clock anchors at its first advance.
class MediaSpeedParam : public UINTSclaleTo<float> {
 public:
  MediaSpeedParam() { Set(1, nullptr); }

  // Advances to time t: the step is the speed times the elapsed time capped at 0.2 s.
  float Advance(float t);
  // Advances by a time difference; the raw differences accumulate in previousTime.
  float AdvanceBy(float dt);

  float lastStep = 0.0f;
  float time = 0.0f;
  float previousTime = std::numeric_limits<float>::infinity();
};

// Percent opacity, `scaled` 0..1.
class SVI_SmartAlpha : public UINTSclaleTo<float> {
 public:
  SVI_SmartAlpha() : UINTSclaleTo<float>(0.01f, 0.0f, 100) {}
};

// An unsigned parameter that is its own listener, keeping a scaled float.
template <class T>
class MediaFloat : public MediaParamT<T>, public MediaControlT<MediaParamT<T>> {
 public:
  MediaFloat() : MediaControlT<MediaParamT<T>>(this) { Attach(); }
  MediaFloat(const MediaFloat& other)
      : MediaParamT<T>(other), MediaControlT<MediaParamT<T>>(this), factor(other.factor), offset(other.offset) {
    Attach();
  }
  MediaFloat& operator=(const MediaFloat& other) {
    MediaParamT<T>::operator=(other);
    factor = other.factor;
    offset = other.offset;
    OnParamChanged(nullptr);
    return *this;
  }
  void OnParamChanged(MediaControl*) override { scaled = ScaleUnsigned(this->value, factor, offset); }

  float scaled = 0.0f;
  float factor = 1.0f;
  float offset = 0.0f;

 private:
  void Attach() {
    this->AddControl(this);
    OnParamChanged(nullptr);
  }
};

// A float parameter stepped by editing commands 0 (+1) and 1 (-1).
class SVI_MediaFloat : public MediaParamT<float> {
 public:
  using MediaParamT<float>::MediaParamT;
  void ApplyCommand(int command, MediaControl* source) override;
};

// A value and its jitter.
struct ScaledFloatPair {
  void Read(DS_IOF_Archive& ar);

  UINTSclaleTo<float> value{1.0f, 0.0f};
  UINTSclaleTo<float> jitter{-0.01f, 1.0f};
};

class SVI_JitterParam : public UINTSclaleTo<float> {
 public:
  void Read(DS_IOF_Archive& ar);

  UINTSclaleTo<float> jitter{-0.01f, 1.0f};
};

struct PercentParams4 {
  PercentParams4() = default;
  PercentParams4(const PercentParams4&) = default;
  // Sets each value, notifying where it changes.
  PercentParams4& operator=(const PercentParams4& other);
  void Read(DS_IOF_Archive& ar);

  UINTSclaleTo<float> p[4] = {{0.01f, 0.0f}, {0.01f, 0.0f, 100}, {0.01f, 0.0f}, {0.01f, 0.0f}};
};

struct PercentParams7 {
  void Read(DS_IOF_Archive& ar);

  std::int32_t kind = 1;
  UINTSclaleTo<float> p[7] = {{0.01f, 0.0f}, {0.01f, 0.0f}, {0.01f, 0.0f, 100}, p[2],
                              {0.01f, 0.0f}, {0.01f, 0.0f}, {1.0f, 0.0f, 1}};
};

// An oscillation: mode, speed (`first`) and depth (`second`).
struct IntScaledParams {
  // u32 depth and u32 speed, each set (listeners told when it differs), then the mode stored as read.
  void Read(DS_IOF_Archive& ar);

  MediaParamT<int> mode{0};
  UINTSclaleTo<float> first{0.1f, 0.0f, 50};
  UINTSclaleTo<float> second{0.005f, 0.0f, 100};
};

struct CloudParams {
  UINTSclaleTo<float> p0{0.02f, 1.0f};
  UINTSclaleTo<float> p1{0.25f, 0.0f};
  UINTSclaleTo<float> p2{0.01f, 0.0f};
  MediaParamT<int> mode;
  UINTSclaleTo<float> p4{0.1f, 1.0f};
  UINTSclaleTo<float> p5{0.01f, 0.0f};
};
