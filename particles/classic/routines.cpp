#include "particles/classic/routines.h"

#include <algorithm>
#include <cmath>

#include "geometry/noise.h"
#include "geometry/paths.h"
#include "geometry/vector_utils.h"
#include "particles/classic/emitter_shapes.h"
#include "platform/base/random.h"

namespace {

float* FactorAt(RoutineParticle& particle, std::int32_t index) {
  return index >= 0 && index < RoutineParticle::kFactorCount ? &particle.factors[index] : nullptr;
}

// Sideways displacement of the path routines, in pixels.
float Lateral(const MediaParamT<unsigned int>* width, const RoutineParticle& particle) {
  const float w = width ? static_cast<float>(width->value) : 0.0f;
  return w * particle.side * particle.factors[RoutineParticle::kSideFactor];
}

bool HasPath(const DS_SafePtr<CurveCursor>& cursor) {
  return cursor && cursor->Samples() && cursor->Samples()->size() >= 2;
}

// Byte `shift` of a colour, blended from a to b by t and truncated, kept to 8 bits.
COLORREF BlendByte(COLORREF a, COLORREF b, int shift, float t) {
  const float ca = static_cast<float>((a >> shift) & 0xFFu);
  const float cb = static_cast<float>((b >> shift) & 0xFFu);
  return (static_cast<COLORREF>(TruncateToInt32(ca + (cb - ca) * t)) & 0xFFu) << shift;
}

// The list entry nearest to (count - 1) x t, halves to the even neighbour, kept inside the list.
std::size_t PaletteIndex(std::size_t count, float t) {
  const float x = static_cast<float>(count - 1) * t;
  if (!(x > 0.0f)) return 0;
  if (x >= static_cast<float>(count - 1)) return count - 1;
  return static_cast<std::size_t>(std::nearbyint(x));
}

}  // namespace

// ---- Life routines ------------------------------------------------------------------------------------------

bool IPR_ConstantAge::Step(float dt, RoutineParticle& particle) {
  particle.age += dt;
  return lifeSpan >= particle.age;
}

bool IPR_HeadAge::Step(float dt, RoutineParticle& particle) {
  particle.age += dt;
  return true;
}

bool IPR_ConstDistance::Step(float dt, RoutineParticle& particle) {
  particle.age += (speed ? speed->scaled : 0.0f) * dt;
  return LifeSpan() >= particle.age;
}

float IPR_ConstPath::LifeSpan() const { return path ? path->totalLength : 0.0f; }

IPR_PathTracker::IPR_PathTracker(const CurveSamples* samples, const MediaParamT<unsigned int>* width,
                                 const UINTSclaleTo<float>* speed, float speedFactor)
    : IPR_ConstantAge(0.0f), width(width), cursor(new CurveCursor(samples)), speed(speed), speedFactor(speedFactor) {}

bool IPR_PathTracker::Step(float dt, RoutineParticle& particle) {
  const float d = speedFactor * dt * (speed ? speed->scaled : 0.0f);
  particle.age += d;
  if (!HasPath(cursor)) return false;
  return cursor->AdvanceOffset(&particle.position, &particle.velocity, d, Lateral(width, particle));
}

float IPR_PathTracker::LifeSpan() const { return HasPath(cursor) ? SamplesLength(*cursor->Samples()) : 0.0f; }

// ---- Path placement -----------------------------------------------------------------------------------------

bool IPR_PathPoint::Step(float, RoutineParticle& particle) {
  if (!cursor || !cursor->Samples()) return false;
  const bool inside = cursor->Seek(&particle.position, &particle.velocity, particle.age, Lateral(width, particle));
  particle.pathIndex = cursor->Index();
  return inside;
}

bool IPR_IndexedPathPoint::Step(float, RoutineParticle& particle) {
  if (!HasPath(cursor)) return false;
  const CurveSamples& samples = *cursor->Samples();
  const int last = static_cast<int>(samples.size()) - 1;
  const CurveSample& s = samples[static_cast<std::size_t>(std::clamp(particle.pathIndex, 0, last))];
  const float lateral = Lateral(width, particle);
  particle.position = D3DXVECTOR3(s.position.x + s.tangent.y * lateral, s.position.y - s.tangent.x * lateral, 0.0f);
  particle.velocity = s.tangent;
  return true;
}

// ---- Motion -------------------------------------------------------------------------------------------------

bool IPR_Kinematic::Step(float dt, RoutineParticle& particle) {
  const D3DXVECTOR3 a = particle.acceleration + particle.force;
  particle.position += particle.velocity * dt + a * (dt * dt * 0.5f);
  particle.velocity += a * dt;
  return true;
}

bool IPR_AirResist::Step(float, RoutineParticle& particle) {
  particle.force -= particle.velocity * k;
  return true;
}

bool IPR_Wind::Step(float, RoutineParticle& particle) {
  particle.force += (wind - particle.velocity) * k;
  return true;
}

// ---- Colour -------------------------------------------------------------------------------------------------

bool IPR_Color::Step(float, RoutineParticle& particle) {
  if (!block || block->colours.value.empty()) return true;
  const std::vector<COLORREF>& colours = block->colours.value;
  const int mode = block->first.value;
  if (mode == 0) {
    particle.color = colours.front();
    return true;
  }
  const float t = block->second.value != 0 ? phase : particle.age / particle.LifeSpan();
  if (mode == 1) {
    // A list of one colour blends it with itself.
    const COLORREF c0 = colours.front();
    const COLORREF c1 = colours.size() > 1 ? colours[1] : c0;
    particle.color = BlendByte(c0, c1, 0, t) | BlendByte(c0, c1, 8, t) | BlendByte(c0, c1, 16, t);
  } else {
    particle.color = colours[PaletteIndex(colours.size(), t)];
  }
  return true;
}

// ---- Value routines -----------------------------------------------------------------------------------------

bool IPR_Increment::Step(float, RoutineParticle& particle) {
  if (!(remaining > 0.0f) || !(particle.age > lastAge)) return true;
  const float d = std::fabs((particle.age - lastAge) * rate);
  lastAge = particle.age;
  if (float* value = particle.Value(valueIndex)) *value += std::copysign(std::min(remaining, d), rate);
  remaining -= d;
  return true;
}

bool IPR_IncrementM::Step(float, RoutineParticle& particle) {
  const float age = particle.age;
  float m = endValue;
  if (age <= rampStart)
    m = startValue;
  else if (age <= rampEnd)
    m = startValue + (endValue - startValue) * (age - rampStart) / (rampEnd - rampStart);
  if (float* factor = FactorAt(particle, factorIndex)) *factor *= m;
  return true;
}

float IPR_Harmonic::Value(float age) const { return std::cos(age * frequency + phase) * amplitude + offset; }

bool IPR_Harmonic::Step(float, RoutineParticle& particle) {
  if (float* factor = FactorAt(particle, factorIndex)) *factor *= Value(particle.age);
  return true;
}

IPR_Perlin::IPR_Perlin(RoutineParticle& particle, std::int32_t factorIndex, float amplitudeIn, float offset,
                       float frequency)
    : factorIndex(factorIndex), offset(offset), noise(new PerlinNoiseRecord) {
  const std::int32_t s = svi_rand() % 32767;
  noise->baseFrequency = frequency;
  noise->amplitude = static_cast<double>(amplitudeIn) * 0.5;
  noise->seed = s * s + 2;
  Step(0.0f, particle);
}

bool IPR_Perlin::Step(float dt, RoutineParticle& particle) {
  time += dt;
  const PerlinNoiseRecord& n = *noise;
  const double seed = n.seed;
  double sum = 0.0, weight = 1.0, f = n.baseFrequency;
  for (std::int32_t octave = 0; octave < n.octaves; ++octave) {
    sum += weight * SmoothValueNoise2D(seed, seed + static_cast<double>(time) * f);
    weight *= n.persistence;
    f *= 2.0;
  }
  if (float* factor = FactorAt(particle, factorIndex)) *factor *= static_cast<float>(n.amplitude * sum) + offset;
  return true;
}

// ---- Position-array slot ------------------------------------------------------------------------------------

IPR_ArrayPtclDeath::~IPR_ArrayPtclDeath() {
  if (owner) owner->ReleaseSlot(slot, this, !detached);
}

bool IPR_ArrayPtclDeath::Step(float, RoutineParticle&) { return !detached; }

// ---- Builders -----------------------------------------------------------------------------------------------

namespace {

enum OscillationKind { kNoOscillation = 0, kHarmonicOscillation = 1, kPerlinOscillation = 2 };

void AddOscillation(const IntScaledParams& group, std::int32_t factorIndex, RoutineParticle& particle, float base) {
  const float frequency = group.first.scaled;
  const float amplitude = group.second.scaled;
  switch (group.mode.value) {
    case kHarmonicOscillation: {
      const float phase = RandomUnit() * 6.2831855f;
      auto* harmonic = new IPR_Harmonic(factorIndex, phase, base, frequency, amplitude);
      const RoutineHolder routine(harmonic);
      if (float* factor = FactorAt(particle, factorIndex)) *factor *= harmonic->Value(particle.age);
      particle.AddRoutine(routine, false);
      break;
    }
    case kPerlinOscillation:
      particle.AddRoutine(RoutineHolder(new IPR_Perlin(particle, factorIndex, 4.0f * amplitude, base, frequency)),
                          false);
      break;
    default:
      break;
  }
}

}  // namespace

void AddOscillationRoutine(const IntScaledParams& group, std::int32_t factorIndex, RoutineParticle& particle) {
  AddOscillation(group, factorIndex, particle, 1.0f - group.second.scaled);
}

void AddZeroBasedOscillationRoutine(const IntScaledParams& group, std::int32_t factorIndex,
                                    RoutineParticle& particle) {
  AddOscillation(group, factorIndex, particle, 0.0f);
}
