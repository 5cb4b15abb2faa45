// The core per-particle transforms: life, inheritance, motion, parameter factors, colour, texture-atlas
// animation and orientation. Transforms that read a block of their creator keep a plain pointer to it and
// read its current values every frame; the block outlives the creator's particles.
#pragma once

#include <cstdint>

#include "object_model/params/colour_params.h"
#include "object_model/params/scaled_params.h"
#include "particles/core/particle_record.h"

struct GraphedFloatPair;
struct GeomSharedParams;

// A value v with its constancy k (1 - jitter / 100), as the derived floats of a pair.
struct JitterRef {
  JitterRef(const ScaledFloatPair& pair) : value(&pair.value.scaled), constancy(&pair.jitter.scaled) {}
  JitterRef(const SVI_JitterParam& pair) : value(&pair.scaled), constancy(&pair.jitter.scaled) {}
  // v x (k + (1 - k) x r).
  float At(float r) const { return *value * (*constancy + (1.0f - *constancy) * r); }

  const float* value;
  const float* constancy;
};

// The envelope of a PercentParams7 at life fraction t: rise end (second value), fall start (third), level
// at birth (fifth), level at death (sixth), multiplier (seventh).
float EnvelopeAt(const PercentParams7& envelope, float t);

class PtclTr_MaxAge final : public SVI_PtclTransform {
 public:
  explicit PtclTr_MaxAge(float lifetime) : lifetime(lifetime) {}
  bool Apply(float dt, ParticleRecord& p) override;
  float lifetime;
};

class PtclTr_PhoenixLife final : public SVI_PtclTransform {
 public:
  explicit PtclTr_PhoenixLife(float period) : period(period) {}
  bool Apply(float dt, ParticleRecord& p) override;
  float period;
};

class PtclTr_DieOnTimer final : public SVI_PtclTransform {
 public:
  explicit PtclTr_DieOnTimer(float limit) : limit(limit) {}
  bool Apply(float, ParticleRecord& p) override { return p.age() < limit; }
  float limit;
};

class PtclTr_InheritAge final : public SVI_PtclTransform {
 public:
  bool Apply(float dt, ParticleRecord& p) override;
};

class PtclTr_InheritVectorPrm final : public SVI_PtclTransform {
 public:
  explicit PtclTr_InheritVectorPrm(int index) : index(index) {}
  bool Apply(float dt, ParticleRecord& p) override;
  int index;
};

class PtclTr_Kinematic final : public SVI_PtclTransform {
 public:
  bool Apply(float dt, ParticleRecord& p) override;
};

// Base of the transforms that change float parameter `index` (0 to 5) of the particle.
class PtclTr_FloatPrm : public SVI_PtclTransform {
 public:
  explicit PtclTr_FloatPrm(int index) : index(index) {}
  int index;
};

class PtclTr_PrmMultiplicator final : public PtclTr_FloatPrm {
 public:
  PtclTr_PrmMultiplicator(int index, float factor) : PtclTr_FloatPrm(index), factor(factor) {}
  bool Apply(float dt, ParticleRecord& p) override;
  float factor;
};

class PtclTr_RefMultiplicator final : public PtclTr_FloatPrm {
 public:
  PtclTr_RefMultiplicator(int index, const float* factor) : PtclTr_FloatPrm(index), factor(factor) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const float* factor;
};

class PtclTr_JitterCtrl final : public PtclTr_FloatPrm {
 public:
  PtclTr_JitterCtrl(int index, JitterRef block) : PtclTr_FloatPrm(index), block(block) {}
  bool Apply(float dt, ParticleRecord& p) override;
  JitterRef block;
};

class PtclTr_JitterUpdater final : public PtclTr_FloatPrm {
 public:
  PtclTr_JitterUpdater(int index, JitterRef block) : PtclTr_FloatPrm(index), block(block) {}
  bool Apply(float dt, ParticleRecord& p) override;
  JitterRef block;
};

class PtclTr_TimePrm final : public PtclTr_FloatPrm {
 public:
  PtclTr_TimePrm(int index, const GraphedFloatPair* block) : PtclTr_FloatPrm(index), block(block) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const GraphedFloatPair* block;
};

class PtclTr_AgeTransform final : public PtclTr_FloatPrm {
 public:
  PtclTr_AgeTransform(int index, const PercentParams7* envelope) : PtclTr_FloatPrm(index), envelope(envelope) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const PercentParams7* envelope;
};

class PtclTr_Color final : public SVI_PtclTransform {
 public:
  PtclTr_Color(const ColorListParams* colours, float r) : colours(colours), r(r) {}
  // An empty list keeps the particle's colour.
  bool Apply(float dt, ParticleRecord& p) override;
  const ColorListParams* colours;
  float r;
};

class PtclTr_TexAtlasAnimation final : public SVI_PtclTransform {
 public:
  PtclTr_TexAtlasAnimation(std::int32_t columns, std::int32_t rows, const float* fps, const MediaParamT<int>* loopMode)
      : columns(columns), rows(rows), fps(fps), loopMode(loopMode) {}
  // One cell step at most a frame; false when a pass is complete and the loop mode is not 1.
  bool Apply(float dt, ParticleRecord& p) override;
  std::int32_t columns, rows;
  const float* fps;
  const MediaParamT<int>* loopMode;
  float timer = 0.0f;
};

// The orientation block of the node graph's root point (angles in radians).
struct OrientationParams {
  std::int32_t rotating = 0;
  std::int32_t direction = 0;
  float speed = 0.0f;
  float baseAngle = 0.0f;
};

class PtclTr_Orientation final : public SVI_PtclTransform {
 public:
  explicit PtclTr_Orientation(const OrientationParams* block) : block(block) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const OrientationParams* block;
  float angle = 0.0f;
};

class PtclTr_StandardSpin final : public SVI_PtclTransform {
 public:
  PtclTr_StandardSpin(const GeomSharedParams* block, float r1, float r2, float sign)
      : block(block), r1(r1), r2(r2), sign(sign) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const GeomSharedParams* block;
  float r1;  // spread factor, -1 to 1
  float r2;  // jitter value, 0 to 1
  float accumulated = 0.0f;
  float sign;  // +1 or -1
};
