#include "particles/core/effects.h"

#include <algorithm>

#include "particles/core/geometry_base.h"

namespace {

// A frame longer than this counts as this long on the effect clock.
constexpr float kMaxEffectStep = 0.2f;

}  // namespace

bool SVI_ParticlSystem_Effect::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ar.ReadWString(name);
  if (version >= 2) {
    // The attachment is looked up by name in a table that is never filled: the name is dropped.
    svi_string attachmentName;
    ar.ReadWString(attachmentName);
  }
  if (version >= 3) ar.ReadBool(useEffectTime);
  return true;
}

void SVI_ParticlSystem_Effect::ReadBaseLevel(DS_IOF_Archive& ar) {
  const std::uint32_t version = ar.ReadBaseHeader();
  SVI_ParticlSystem_Effect::Read(ar, version);
}

PtclTr_EffectsVector::PtclTr_EffectsVector(const EffectList* effects, const SVI_VGeom2D* sourceFigure)
    : effects_(effects) {
  time_.sourceFigure = sourceFigure;
}

void PtclTr_EffectsVector::Init(ParticleRecord& p) {
  instances_.clear();
  walk_.clear();
  if (effects_ == nullptr) return;
  instances_.reserve(effects_->size());
  walk_.reserve(effects_->size());
  for (const EffectCell& effect : *effects_) {
    if (!effect) continue;
    SVI_ParticlSystem_Effect* clone = effect->Clone();
    instances_.emplace_back(clone);
    walk_.push_back(clone);
    clone->Init(&p);
  }
}

bool PtclTr_EffectsVector::Apply(float dt, ParticleRecord& p) {
  time_.step = time_.speed * std::min(dt, kMaxEffectStep);
  time_.time += time_.step;
  // The instances were allocated one by one at birth: ask for all of them before the first is used.
  for (SVI_ParticlSystem_Effect* instance : walk_) __builtin_prefetch(instance);
  for (SVI_ParticlSystem_Effect* instance : walk_) instance->Apply(time_, &p);
  return true;
}
