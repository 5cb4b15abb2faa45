// The standard set-up of a new routine particle from the engine block.
#include <cmath>

#include "geometry/vector_utils.h"
#include "particles/classic/engine.h"
#include "particles/classic/routines.h"
#include "platform/base/random.h"

namespace {

enum SpinDirection { kSpinPositive = 0, kSpinNegative = 1, kSpinEitherWay = 2 };
enum GravityDirection { kGravityDown = 1, kGravityUp = 2 };

void SetSpin(RoutineParticle& p, std::int32_t direction, float magnitude) {
  switch (direction) {
    case kSpinPositive: p.spin = magnitude; break;
    case kSpinNegative: p.spin = -magnitude; break;
    case kSpinEitherWay: p.spin = (svi_rand() & 1) != 0 ? -magnitude : magnitude; break;
    default: break;
  }
}

void SetStartAngle(RoutineParticle& p, const ClassicParticleEngine& engine) {
  const float jitter = static_cast<float>(engine.angleJitter.value);
  // The draw happens even without jitter: later draws keep their places in the sequence.
  const float a = static_cast<float>(engine.angle.value) + (RandomUnit() * 2.0f * jitter - jitter);
  D3DXMatrixRotationZ(&p.orientation, -(a * 3.14159265358979f / 180.0f));
}

void SetMotion(RoutineParticle& p, const ClassicParticleEngine& engine) {
  const float g = engine.gravity.scaled;
  if (engine.gravityDirection.value == kGravityDown) p.acceleration = D3DXVECTOR3(0.0f, g, 0.0f);
  if (engine.gravityDirection.value == kGravityUp) p.acceleration = D3DXVECTOR3(0.0f, -g, 0.0f);
  const float k = engine.airResistance.scaled;
  if (k > 0.0f) p.AddRoutine(RoutineHolder(new IPR_AirResist(k)), false);
}

}  // namespace

void InitRoutineParticle(const ClassicParticleEngine& engine, const ParticleHolder& particle,
                         const LifeRoutineHolder& lifeRoutine) {
  if (!particle) return;
  RoutineParticle& p = *particle;
  p.atlasCell = engine.RandomAtlasCell();
  if (lifeRoutine) p.SetLifeRoutine(lifeRoutine);
  p.AddRoutine(RoutineHolder(new IPR_Color(&engine.colors, RandomUnit())), true);
  const float j = engine.spinJitter.scaled;
  const float magnitude = RandomUnit() * (1.0f - j) + j;
  p.random0 = RandomUnit();
  p.random1 = RandomUnit();
  SetSpin(p, engine.spinDirection.value, magnitude);
  SetStartAngle(p, engine);
  AddOscillationRoutine(engine.opacityOscillation, RoutineParticle::kOpacityFactor, p);
  AddOscillationRoutine(engine.sizeOscillation, RoutineParticle::kSizeFactor, p);
  const std::uint32_t flags = engine.flags.value;
  if (flags & kEngineOscillations) {
    AddZeroBasedOscillationRoutine(engine.alongOscillation, RoutineParticle::kAlongFactor, p);
    AddZeroBasedOscillationRoutine(engine.acrossOscillation, RoutineParticle::kAcrossFactor, p);
  }
  if (flags & kEngineMotion) SetMotion(p, engine);
}
