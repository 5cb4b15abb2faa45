// Line systems driven by their time line: a growing line draws its path from the start as the object fades
// in and withdraws as it fades out; a sliding line moves a ribbon of fixed length through the path once per
// appearance. Both carry one head particle at the ribbon's front end.
#pragma once

#include <cstdint>

#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/line_system.h"

class SVI_GrovingLine : public SVI_StaticLineCtrl {
 public:
  SVI_GrovingLine() = default;
  SVI_GrovingLine(const SVI_GrovingLine& other);
  ~SVI_GrovingLine() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The head particle restarts on every change out of the hidden state (every frame without a cycle);
  // the ribbon runs from the start to the front (or, retracting while fading out, from L - front to L).
  void Advance(float t) override;
  SVI_ParticleSystemCtrl* Clone() const override { return new SVI_GrovingLine(*this); }
  float Width(float x) override;
  float Alpha(float x) override;

  PercentParams4 startWidthEnvelope;
  PercentParams4 startAlphaEnvelope;
  MediaParamT<int> retractOnFadeOut{0};
  float front = 0.0f;
  std::int32_t previousState = kStateHidden;

 private:
  // x / L and (front - x) / L; 0 for a path of no length.
  float FromFront(float x) const;
  float FromStart(float x) const;
};

class SVI_SlidingLine : public SVI_StaticLineCtrl {
 public:
  SVI_SlidingLine() = default;
  SVI_SlidingLine(const SVI_SlidingLine& other);
  ~SVI_SlidingLine() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // A stretch of `length` ending at (length + L) x the shown progress; the first shown frame after a
  // hidden or fading one restarts the head particle (and turns the path round with alternateDirection).
  void Advance(float t) override;
  SVI_ParticleSystemCtrl* Clone() const override { return new SVI_SlidingLine(*this); }
  float Width(float x) override;
  float Alpha(float x) override;

  MediaParamT<unsigned int> length{0u};
  MediaParamT<int> alternateDirection{0};
  bool restartPending = false;

 private:
  // 1 - x / length: 0 at the tail, 1 at the front (1 for a length of 0).
  float Along(float x) const;
};

void RegisterGrowingLineReaders();
