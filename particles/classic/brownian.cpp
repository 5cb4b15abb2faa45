#include "particles/classic/brownian.h"

#include <algorithm>
#include <cmath>

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "particles/classic/system_support.h"
#include "player/document/document.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
// Speed a particle is steered back into the area with.
constexpr float kReturnSpeed = 100.0f;

// A random velocity in the plane of 75 to 100 units a second.
D3DXVECTOR3 RandomWanderVelocity() {
  D3DXVECTOR3 v;
  const float speed = 75.0f + RandomUnit() * 25.0f;
  return *RandomDirectionZ(&v, speed, 0.0f, 360.0f);
}

COLORREF FirstColour(const ClassicParticleEngine& engine) {
  const std::vector<COLORREF>& colours = engine.colors.colours.value;
  return colours.empty() ? 0xFFFFFFu : colours.front();
}

}  // namespace

// ---- The wandering routine --------------------------------------------------------------------------------------

IPR_Brownian::IPR_Brownian(const MediaQuad* area, const UINTSclaleTo<float>* motionScale,
                           const UINTSclaleTo<float>* changeRate, const UINTSclaleTo<float>* steeringTime)
    : area(area), motionScale(motionScale), changeRate(changeRate), steeringTime(steeringTime) {
  velocity = RandomWanderVelocity();
  changeLeft = NextChange();
}

// Uniform between 0.5 / f and 1.5 / f.
float IPR_Brownian::NextChange() const {
  const float f = changeRate->scaled;
  return 0.5f / f + RandomUnit() * (1.0f / f);
}

bool IPR_Brownian::Step(float dt, RoutineParticle& particle) {
  const D3DXVECTOR3& c1 = area->corners[0].value;
  const D3DXVECTOR3& c4 = area->corners[3].value;
  D3DXVECTOR3& p = particle.position;
  const float steer = steeringTime->scaled;
  const bool steering = acceleration.x != 0.0f || acceleration.y != 0.0f || acceleration.z != 0.0f;
  if (c1.x <= p.x && p.x <= c4.x && c1.y <= p.y && p.y <= c4.y) {
    inside = 1;
  } else if (inside != 0 || !steering) {
    // Just left the area, or no steer under way: turn towards the middle at the return speed.
    D3DXVECTOR3 d((c1.x + c4.x) / 2.0f - p.x, (c1.y + c4.y) / 2.0f - p.y, -p.z);
    const float length = D3DXVec3Length(&d);
    d = length > 0.0f ? d / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    acceleration = (d * kReturnSpeed - velocity) / steer;
    steeringLeft = steer;
    inside = 0;
  }
  changeLeft -= dt;
  if (changeLeft < 0.0f) {
    changeLeft = NextChange();
    if (inside != 0) {
      acceleration = (RandomWanderVelocity() - velocity) / steer;
      steeringLeft = steer;
    }
  }
  // The steer acts for what is left of it within the step: a step longer than the steering time (the pre-run
  // steps 0.1 s) still completes the turn instead of losing it.
  const float active = std::clamp(steeringLeft, 0.0f, dt);
  p += (acceleration * (active * (dt - 0.5f * active)) + velocity * dt) * motionScale->scaled;
  velocity += acceleration * active;
  steeringLeft -= dt;
  if (steeringLeft < 0.0f) {
    acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    steeringLeft = 0.0f;
  }
  return true;
}

// ---- Brownian system --------------------------------------------------------------------------------------------

SVI_BrownAnimation::SVI_BrownAnimation() {
  localSpeed.factor = 0.01f;
  localSpeed.Set(100, nullptr);
}

SVI_BrownAnimation::SVI_BrownAnimation(const SVI_BrownAnimation& other)
    : SVI_ParticleSystemCtrl(other),
      count(other.count),
      motionScale(other.motionScale),
      changeRate(other.changeRate),
      steeringTime(other.steeringTime),
      area(other.area),
      localSpeed(other.localSpeed) {}

SVI_BrownAnimation::~SVI_BrownAnimation() { DestroyRoutineParticleList(particles); }

SVI_ParticleSystemCtrl* SVI_BrownAnimation::Clone() const { return new SVI_BrownAnimation(*this); }

bool SVI_BrownAnimation::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(count.value);
  ReadSet(ar, motionScale);
  ReadSet(ar, changeRate);
  ReadSet(ar, steeringTime);
  ReadMediaQuad(ar, area.area);
  return ReadLevelAs<SVI_ParticleSystemCtrl>(*this, ar);
}

void SVI_BrownAnimation::Reset() {
  SVI_ParticleSystemCtrl::Reset();
  SetParticleCount();
}

void SVI_BrownAnimation::PlaceDefaultArea() {
  if (idValid != 0) return;
  const CanvasSize canvas = CurrentCanvasSize();
  area.area.SetCentredRect(D3DXVECTOR3(canvas.w / 2.0f, canvas.h / 2.0f, 0.0f), canvas.w, canvas.h);
}

void SVI_BrownAnimation::BindMech(SVI_ParticleSystemMech* bound) {
  SVI_ParticleSystemCtrl::BindMech(bound);
  if (bound != nullptr) bound->ResizeLayers(1);
  PlaceDefaultArea();
  SetParticleCount();
}

void SVI_BrownAnimation::SetParticleCount() {
  // No more wanderers than one layer draws.
  const std::size_t n = std::min<std::size_t>(count.value, kMaxParticleBirths);
  while (particles.size() > n) particles.pop_back();
  if (particles.size() == n) return;
  RoutineParticleList born = area.Emit(static_cast<int>(n - particles.size()));
  for (const ParticleHolder& particle : born)
    if (particle)
      particle->AddRoutine(RoutineHolder(new IPR_Brownian(&area.area, &motionScale, &changeRate, &steeringTime)),
                           false);
  particles.splice(particles.end(), born);
}

float SVI_BrownAnimation::StepWanderers(float t) {
  engine.AdvanceClocks(t);
  const float step = localSpeed.Advance(t);
  UpdateRoutineParticles(particles, step);
  return step;
}

void SVI_BrownAnimation::Advance(float t) {
  StepWanderers(t);
  BuildPlainQuads(particles, static_cast<float>(engine.size.value) * 0.01f);
}

// ---- Trail emitter ----------------------------------------------------------------------------------------------

SVI_ParticleTracer::SVI_ParticleTracer() = default;

SVI_ParticleTracer::SVI_ParticleTracer(const SVI_ParticleTracer& other)
    : emitter(other.emitter),
      counter(other.counter),
      engine(other.engine),
      lifetime(other.lifetime),
      diameterShare(other.diameterShare),
      spread(other.spread),
      particles(other.particles) {}

SVI_ParticleTracer::~SVI_ParticleTracer() { DestroyRoutineParticleList(particles); }

void SVI_ParticleTracer::Read(DS_IOF_Archive& ar) {
  std::int32_t version = 0;
  ar.ReadInt32(version);
  if (version >= 2) {
    const std::uint32_t engineVersion = ar.ReadVersion();
    ar.ReadWString(engine.imageName.value);
    engine.Read(ar, engineVersion);
  }
  ReadSet(ar, counter.rate);
  ReadSet(ar, lifetime);
  if (version < 2) ar.ReadUInt32(engine.size.value);
  ReadSet(ar, diameterShare);
  ReadSet(ar, spread);
  if (version < 4) {
    std::int32_t unused = 0;
    ar.ReadInt32(unused);
    engine.flags.Set(engine.flags.value | kEngineMotion);
  }
  if (version < 3) {
    engine.sizeEnvelope.p[0].Set(0);
    engine.sizeEnvelope.p[1].Set(0);
    engine.opacityEnvelope.p[0].Set(10);
    engine.opacityEnvelope.p[1].Set(0);
  }
}

void SVI_ParticleTracer::Step(RoutineParticleList& fireflies, float dt, float size) {
  const std::size_t cap = static_cast<std::size_t>(kMaxParticleBirths);
  if (lifetime.scaled > 0.0f) {
    for (const ParticleHolder& holder : fireflies) {
      if (!holder) continue;
      const RoutineParticle& f = *holder;
      const D3DXVECTOR3 centre = f.position + f.direction * f.factors[RoutineParticle::kAlongFactor] +
                                 f.normal * f.factors[RoutineParticle::kAcrossFactor];
      emitter.position.value = centre;
      emitter.diameter = size * diameterShare.scaled * f.random0;
      int n = counter.Count(dt);
      // The trail keeps to what one layer draws.
      const std::size_t room = particles.size() < cap ? cap - particles.size() : 0;
      n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), room));
      RoutineParticleList born = emitter.Emit(n);
      for (const ParticleHolder& particle : born)
        if (particle) InitParticle(particle, centre, size);
      particles.splice(particles.end(), born);
    }
  }
  UpdateRoutineParticles(particles, dt);
}

void SVI_ParticleTracer::InitParticle(const ParticleHolder& particle, const D3DXVECTOR3& centre, float size) {
  RoutineParticle& p = *particle;
  const float life = lifetime.scaled;
  p.AddRoutine(RoutineHolder(new IPR_Kinematic()), false);
  InitRoutineParticle(engine, particle, LifeRoutineHolder(new IPR_ConstantAge(life)));
  const float k = spread.scaled;
  if (!(life > 0.0f)) {
    p.velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  } else if (k > 0.0f) {
    // Outward by up to k x size over the life.
    const float r = RandomUnit() * size;
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, RandomUnit() * kTwoPi);
    const D3DXVECTOR3 out(r, 0.0f, 0.0f);
    D3DXVec3TransformNormal(&p.velocity, &out, &turn);
    p.velocity *= k / life;
  } else {
    // Towards the birth centre (k < 0), reaching it at the end of the life when k = -1; still for k = 0.
    p.velocity = (p.position - centre) * (k / life);
  }
  p.random1 = 0.0f;
}

// ---- Fireflies --------------------------------------------------------------------------------------------------

SVI_Firefly::SVI_Firefly() = default;

SVI_Firefly::SVI_Firefly(const SVI_Firefly& other) : SVI_BrownAnimation(other), tracer(other.tracer) {}

SVI_Firefly::~SVI_Firefly() { DestroyRoutineParticleList(tracer.particles); }

SVI_ParticleSystemCtrl* SVI_Firefly::Clone() const { return new SVI_Firefly(*this); }

bool SVI_Firefly::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  tracer.Read(ar);
  const bool read = ReadLevelAs<SVI_BrownAnimation>(*this, ar);
  if (version < 2) MoveTrailLook();
  return read;
}

// Older files kept the trail image first and the firefly image second in the firefly engine, with one set of
// colours and one effect for both.
void SVI_Firefly::MoveTrailLook() {
  const std::vector<DS_ImageFileLink>& links = engine.image.value.links;
  std::vector<DS_ImageFileLink> trail, own;
  if (!links.empty()) trail.push_back(links[0]);
  if (links.size() > 1) own.push_back(links[1]);
  tracer.engine.image.value = DS_NamedFileLinkData(trail);
  tracer.engine.image.NotifyControls(nullptr);
  ColorListParams& to = tracer.engine.colors;
  const ColorListParams& from = engine.colors;
  to.first.Set(from.first.value);
  to.second.Set(from.second.value);
  to.colours.Set(from.colours.value);
  to.alpha.Set(from.alpha.value);
  tracer.engine.effectFile = engine.effectFile;
  tracer.engine.effectFile.NotifyControls(nullptr);
  engine.image.value = DS_NamedFileLinkData(own);
  engine.image.NotifyControls(nullptr);
}

void SVI_Firefly::BindMech(SVI_ParticleSystemMech* bound) {
  SVI_ParticleSystemCtrl::BindMech(bound);
  tracer.engine.LoadTextures();
  tracer.engine.AcquireEffects();
  if (bound != nullptr) bound->ResizeLayers(2);
  PlaceDefaultArea();
  SetParticleCount();
}

void SVI_Firefly::Advance(float t) {
  const float step = StepWanderers(t);
  tracer.engine.AdvanceClocks(t);
  // Fireflies have no colour routine: they take the engine's first colour.
  const COLORREF colour = FirstColour(engine);
  for (const ParticleHolder& firefly : particles)
    if (firefly) firefly->color = colour;
  engine.BuildQuads(particles, mech, engine.size.value, 1);
  tracer.Step(particles, step, static_cast<float>(engine.size.value));
  tracer.engine.BuildQuads(tracer.particles, mech, tracer.engine.size.value, 0);
}

std::uint32_t SVI_Firefly::PrePassCount() const {
  return (tracer.engine.glowMode.value == 2 ? 1u : 0u) + (engine.glowMode.value == 2 ? 1u : 0u);
}

// Each glow-2 pass completes its pre-pass step without marking the next draw as consuming a fresh target:
// the particle pass after it must blend over the picture, not replace it.
void SVI_Firefly::Render(DS_2D_Light* renderer, std::int32_t* pending) {
  if (tracer.engine.glowMode.value == 2 && renderer != nullptr) renderer->AdvancePrePass(pending, false);
  tracer.engine.Render(mech, 0, renderer);
  if (engine.glowMode.value == 2 && renderer != nullptr) renderer->AdvancePrePass(pending, false);
  engine.Render(mech, 1, renderer);
}

void RegisterBrownianReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, SVI_BrownAnimation>(u"SVI_BrownAnimation");
  RegisterStandardReader<DS_ABObj_Constructor, SVI_Firefly>(u"SVI_Firefly");
}
