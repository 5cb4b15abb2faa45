// A parameter whose value is multiplied by the factor of its chrono controller.
#pragma once

#include <cstdint>

#include "object_model/timing/chrono.h"

namespace chrono_detail {
// The value of P that the factor multiplies: the scaled value of the scaled kinds, the value
// itself for a plain unsigned parameter.
template <class P>
float BaseValue(const P& param) {
  if constexpr (requires { param.scaled; })
    return static_cast<float>(param.scaled);
  else
    return static_cast<float>(param.value);
}
}  // namespace chrono_detail

template <class P>
class ChronoWrap : public P, public SVI_ChronePrm {
 public:
  ChronoWrap() { Bind(); }
  ChronoWrap(const ChronoWrap&) = delete;
  ChronoWrap& operator=(const ChronoWrap&) = delete;
  ~ChronoWrap() {
    // The clock drops a controller without a target at its next step.
    if (SVI_ChronoCtrl* ctrl = chrono.value.get()) ctrl->target = nullptr;
  }

  void SetChronoFactor(float factor) override { effective = chrono_detail::BaseValue<P>(*this) * factor; }

  // The stored form: a 4-byte word (ignored), the value (set with notification on change),
  // then a controller block. An unknown controller class keeps the controller in force.
  void Read(DS_IOF_Archive& archive) {
    std::uint32_t ignored = 0;
    archive.ReadUInt32(ignored);
    std::uint32_t v = this->value;
    archive.ReadUInt32(v);
    this->Set(v, nullptr);
    DS_SafePtr<SVI_ChronoCtrl> next = ReadChronoCtrl(archive);
    if (!next) return;
    if (SVI_ChronoCtrl* old = chrono.value.get()) old->target = nullptr;
    RegisterChronoCtrl(chrono, next);
    next->target = this;
  }

  SVI_SmartChronoCtrl chrono;
  float effective = 0.0f; // what the owner reads
  std::int32_t ownerFlag = 0;

 private:
  void Bind() {
    ownerFlag = 1;
    // The default controller's factor is 1.0 until the clock first steps.
    effective = chrono_detail::BaseValue<P>(*this);
    if (SVI_ChronoCtrl* ctrl = chrono.value.get()) ctrl->target = this;
  }
};
