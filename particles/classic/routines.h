// The inner particle routines that the classic systems share: ages and life spans, path placement,
// motion, colour, value ramps, oscillations and the slot of a position-array particle; the standard
// set-up of a new particle and the oscillation builders.
//
// Parameter pointers point into the system description that made the particle; the description outlives
// its particles.
#pragma once

#include <cstdint>

#include "geometry/curve_samples.h"
#include "object_model/params/colour_params.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/routine_particle.h"

class ClassicParticleEngine;
class SplinePath;
class SVI_PosArrImitter;

// ---- Life routines ------------------------------------------------------------------------------------------

// age += dt; the particle lives while the age has not passed the span.
class IPR_ConstantAge : public InnerParticleRoutine {
 public:
  explicit IPR_ConstantAge(float lifeSpan) : lifeSpan(lifeSpan) {}
  bool Step(float dt, RoutineParticle& particle) override;
  // The age at which the particle ends.
  virtual float LifeSpan() const { return lifeSpan; }

  float lifeSpan;
};

// Ages like IPR_ConstantAge but never ends the particle.
class IPR_HeadAge : public IPR_ConstantAge {
 public:
  using IPR_ConstantAge::IPR_ConstantAge;
  bool Step(float dt, RoutineParticle& particle) override;
};

// The age is a distance: age += speed x dt.
class IPR_ConstDistance : public IPR_ConstantAge {
 public:
  IPR_ConstDistance(float lifeSpan, const UINTSclaleTo<float>* speed) : IPR_ConstantAge(lifeSpan), speed(speed) {}
  bool Step(float dt, RoutineParticle& particle) override;

  const UINTSclaleTo<float>* speed;
};

// IPR_ConstDistance over a path whose whole length is the life span.
class IPR_ConstPath : public IPR_ConstDistance {
 public:
  IPR_ConstPath(float lifeSpan, const UINTSclaleTo<float>* speed, const SplinePath* path)
      : IPR_ConstDistance(lifeSpan, speed), path(path) {}
  float LifeSpan() const override;

  const SplinePath* path;
};

// Walks its own cursor over the path's samples at the speed, displaced sideways by the particle's side.
class IPR_PathTracker : public IPR_ConstantAge {
 public:
  IPR_PathTracker(const CurveSamples* samples, const MediaParamT<unsigned int>* width,
                  const UINTSclaleTo<float>* speed, float speedFactor);
  bool Step(float dt, RoutineParticle& particle) override;
  // The whole length of the path (0 with fewer than two samples).
  float LifeSpan() const override;

  const MediaParamT<unsigned int>* width;
  DS_SafePtr<CurveCursor> cursor;
  const UINTSclaleTo<float>* speed;
  float speedFactor;
};

// ---- Path placement -----------------------------------------------------------------------------------------

// Places the particle at arc length `age` on a cursor every particle of the system shares.
class IPR_PathPoint : public InnerParticleRoutine {
 public:
  // Shares the cursor cell.
  IPR_PathPoint(const DS_SafePtr<CurveCursor>& cursor, const MediaParamT<unsigned int>* width)
      : width(width), cursor(cursor) {}
  bool Step(float dt, RoutineParticle& particle) override;

  const MediaParamT<unsigned int>* width;
  DS_SafePtr<CurveCursor> cursor;
};

// Places the particle on the sample its pathIndex names.
class IPR_IndexedPathPoint : public IPR_PathPoint {
 public:
  using IPR_PathPoint::IPR_PathPoint;
  bool Step(float dt, RoutineParticle& particle) override;
};

// ---- Motion -------------------------------------------------------------------------------------------------

// position += v dt + a dt^2 / 2; velocity += a dt, with a = acceleration + force.
class IPR_Kinematic : public InnerParticleRoutine {
 public:
  bool Step(float dt, RoutineParticle& particle) override;
};

// force -= k x velocity.
class IPR_AirResist : public InnerParticleRoutine {
 public:
  explicit IPR_AirResist(float k) : k(k) {}
  bool Step(float dt, RoutineParticle& particle) override;

  float k;
};

// force += (wind - velocity) x k.
class IPR_Wind : public InnerParticleRoutine {
 public:
  IPR_Wind(const D3DXVECTOR3& wind, float k) : wind(wind), k(k) {}
  bool Step(float dt, RoutineParticle& particle) override;

  D3DXVECTOR3 wind;
  float k;
};

// ---- Colour -------------------------------------------------------------------------------------------------

// Sets the particle's colour from the engine's colour list by colour mode: the first colour, a blend of
// the first two, or a pick from the list by the life fraction or the routine's phase.
class IPR_Color : public InnerParticleRoutine {
 public:
  IPR_Color(const ColorListParams* block, float phase) : block(block), phase(phase) {}
  bool Step(float dt, RoutineParticle& particle) override;

  const ColorListParams* block;
  float phase;
};

// ---- Value routines -----------------------------------------------------------------------------------------

// Base of the routines that drive one particle value chosen by an index.
class FloatParamRoutine : public InnerParticleRoutine {};

// Moves the value at valueIndex (age .. side) by `remaining` in all, at |rate| per second of age.
class IPR_Increment : public FloatParamRoutine {
 public:
  IPR_Increment(std::int32_t valueIndex, float lastAge, float remaining, float rate)
      : valueIndex(valueIndex), lastAge(lastAge), remaining(remaining), rate(rate) {}
  bool Step(float dt, RoutineParticle& particle) override;

  std::int32_t valueIndex;
  float lastAge;
  float remaining;
  float rate;
};

// Multiplies a factor by a ramp from startValue to endValue over the ages rampStart to rampEnd.
class IPR_IncrementM : public FloatParamRoutine {
 public:
  IPR_IncrementM(std::int32_t factorIndex, float startValue, float endValue, float rampStart, float rampEnd)
      : factorIndex(factorIndex), startValue(startValue), endValue(endValue), rampStart(rampStart), rampEnd(rampEnd) {}
  bool Step(float dt, RoutineParticle& particle) override;

  std::int32_t factorIndex;
  float startValue;
  float endValue;
  float rampStart;
  float rampEnd;
};

// Base of the oscillations of one factor.
class OscilationRoutine : public FloatParamRoutine {};

// factors[i] *= cos(age x frequency + phase) x amplitude + offset.
class IPR_Harmonic : public OscilationRoutine {
 public:
  IPR_Harmonic(std::int32_t factorIndex, float phase, float offset, float frequency, float amplitude)
      : factorIndex(factorIndex), phase(phase), offset(offset), frequency(frequency), amplitude(amplitude) {}
  bool Step(float dt, RoutineParticle& particle) override;
  float Value(float age) const;

  std::int32_t factorIndex;
  float phase;
  float offset;
  float frequency;
  float amplitude;
};

// The noise of an IPR_Perlin.
struct PerlinNoiseRecord {
  double persistence = 0.5;
  double baseFrequency = 0.0;
  double amplitude = 0.0;
  std::int32_t octaves = 3;
  std::int32_t seed = 0;
};

// factors[i] *= amplitude x (octave sum of smooth noise over time) + offset.
class IPR_Perlin : public OscilationRoutine {
 public:
  // Draws the seed, then steps once with dt 0 on `particle`.
  IPR_Perlin(RoutineParticle& particle, std::int32_t factorIndex, float amplitudeIn, float offset, float frequency);
  bool Step(float dt, RoutineParticle& particle) override;

  std::int32_t factorIndex;
  float time = 0.0f;
  float offset;
  DS_SafePtr<PerlinNoiseRecord> noise;
};

// ---- Position-array slot ------------------------------------------------------------------------------------

// Holds a slot of a position array while its particle lives; gives it back when destroyed undetached.
class IPR_ArrayPtclDeath : public InnerParticleRoutine {
 public:
  IPR_ArrayPtclDeath(std::uint32_t slot, SVI_PosArrImitter* owner) : slot(slot), owner(owner) {}
  ~IPR_ArrayPtclDeath() override;
  bool Step(float dt, RoutineParticle& particle) override;

  std::uint32_t slot;
  SVI_PosArrImitter* owner;
  bool detached = false;
};

// ---- Builders -----------------------------------------------------------------------------------------------

// The standard set-up of a new particle from the engine block: atlas cell, life routine, colour, random
// shares, spin, start angle, oscillations and motion. The draws of the shared random generator follow a
// fixed order that stored projects' looks depend on.
void InitRoutineParticle(const ClassicParticleEngine& engine, const ParticleHolder& particle,
                         const LifeRoutineHolder& lifeRoutine);

// Attaches the oscillation an oscillation group asks for to factor `factorIndex`, around 1 - amplitude.
void AddOscillationRoutine(const IntScaledParams& group, std::int32_t factorIndex, RoutineParticle& particle);
// The same around 0 (offsets along and across the direction of motion).
void AddZeroBasedOscillationRoutine(const IntScaledParams& group, std::int32_t factorIndex,
                                    RoutineParticle& particle);
