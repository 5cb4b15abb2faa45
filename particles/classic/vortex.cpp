#include "particles/classic/vortex.h"

#include <algorithm>
#include <cmath>

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "particles/classic/system_support.h"
#include "platform/base/random.h"

bool IPR_VortexVel::Step(float, RoutineParticle& particle) {
  const D3DXVECTOR3 d = particle.position - centre->value;
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A particle still at the centre keeps the velocity it was born with.
  if (!(len > 0.0f)) return true;
  D3DXVECTOR3 t(d.y, -d.x, 0.0f);
  if (reverse->value != 0) t = -t;
  particle.velocity = d * (radialSpeed->scaled / len) - t * angularSpeed->scaled;
  return true;
}

SVI_VortexPtclSys::SVI_VortexPtclSys() {
  patternSpeed.factor = 2.0f;
  patternSpeed.value = 0;
  patternSpeed.Recompute();
  patternSpeed.undo.OnParamChanged(nullptr);
}

SVI_VortexPtclSys::SVI_VortexPtclSys(const SVI_VortexPtclSys& other)
    : SVI_ParticleSystemCtrl(other),
      emitter(other.emitter),
      counter(other.counter),
      radialSpeed(other.radialSpeed),
      angularSpeed(other.angularSpeed),
      reverseTurn(other.reverseTurn),
      sector(other.sector),
      arms(other.arms),
      patternSpeed(other.patternSpeed),
      patternSense(other.patternSense),
      range(other.range) {}

SVI_VortexPtclSys::~SVI_VortexPtclSys() = default;

SVI_ParticleSystemCtrl* SVI_VortexPtclSys::Clone() const { return new SVI_VortexPtclSys(*this); }

bool SVI_VortexPtclSys::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, counter.rate);
  D3DXVECTOR3& at = emitter.position.value;
  ar.ReadFloat(at.x);
  ar.ReadFloat(at.y);
  ar.ReadFloat(at.z);
  emitter.position.undo.OnParamChanged(nullptr);
  ReadSet(ar, radialSpeed);
  ReadSet(ar, angularSpeed);
  ar.ReadInt32(reverseTurn.value);
  ar.ReadUInt32(sector.value);
  sector.Recompute();
  ar.ReadUInt32(sector.spread.value);
  ar.ReadUInt32(arms.value);
  ReadSet(ar, patternSpeed);
  ar.ReadInt32(patternSense.value);
  ar.ReadUInt32(range.value);
  return ReadLevelAs<SVI_ParticleSystemCtrl>(*this, ar);
}

void SVI_VortexPtclSys::BindMech(SVI_ParticleSystemMech* bound) {
  SVI_ParticleSystemCtrl::BindMech(bound);
  if (bound != nullptr) bound->ResizeLayers(1);
  if (idValid != 0) return;
  const CanvasSize canvas = CurrentCanvasSize();
  StoreQuietly(emitter.position, D3DXVECTOR3(canvas.w / 2.0f, canvas.h / 2.0f, 0.0f));
}

std::size_t SVI_VortexPtclSys::EmitParticles(float dt) {
  // The pattern clock: last step, accumulated angle, last frame step.
  const float step = patternSpeed.scaled * dt;
  patternSpeed.time += step;
  patternSpeed.lastStep = step;
  patternSpeed.previousTime = dt;
  int n = counter.Count(PresenceOf(*this) * dt);
  n = static_cast<int>(std::min<std::int64_t>(n, static_cast<std::int64_t>(BirthRoom())));
  RoutineParticleList born = emitter.Emit(n);
  for (const ParticleHolder& particle : born) SetUpParticle(particle);
  const std::size_t added = born.size();
  particles.splice(particles.end(), born);
  return added;
}

void SVI_VortexPtclSys::SetUpParticle(const ParticleHolder& particle) {
  if (!particle) return;
  RoutineParticle& p = *particle;
  const float life = static_cast<float>(range.value) / radialSpeed.scaled;
  InitRoutineParticle(engine, particle, LifeRoutineHolder(new IPR_ConstantAge(life)));
  p.AddRoutine(RoutineHolder(new IPR_Kinematic()), false);
  p.AddRoutine(RoutineHolder(new IPR_VortexVel(&emitter.position, &radialSpeed, &angularSpeed, &reverseTurn)), false);
  const float spread = static_cast<float>(sector.spread.value);
  float lo = static_cast<float>(sector.value) - spread * 0.5f;
  float hi = static_cast<float>(sector.value) + spread * 0.5f;
  if (patternSpeed.value != 0) {
    const float turned = patternSense.value == 0 ? -patternSpeed.time : patternSpeed.time;
    lo += turned;
    hi += turned;
  }
  // No arms stored counts as one arm.
  const unsigned int armCount = std::max(arms.value, 1u);
  const unsigned int k = static_cast<unsigned int>(svi_rand()) % armCount;
  const float offset = static_cast<float>(k) * (360.0f / static_cast<float>(armCount));
  RandomDirectionZ(&p.velocity, radialSpeed.scaled, lo + offset, hi + offset);
}

void RegisterVortexReader() {
  RegisterStandardReader<DS_ABObj_Constructor, SVI_VortexPtclSys>(u"SVI_VortexPtclSys");
}
