#include "particles/classic/particle_path.h"

#include <algorithm>
#include <cmath>

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/brownian.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "particles/classic/system_support.h"
#include "particles/core/particle_core.h"
#include "platform/base/random.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
// Enough control points for kMaxPathSamples samples at the path's samples a segment.
constexpr std::size_t kMaxPathPoints = kMaxPathSamples / 20 + 1;

// The stored control points, kept within the sample bound.
void ReadPathPoints(DS_IOF_Archive& ar, SplinePath& path) {
  ReadBSplinePntVector(ar, path.points);
  if (path.points.size() > kMaxPathPoints) path.points.resize(kMaxPathPoints);
}

// Binds a path system: one quad layer and the samples of its path.
void BindPath(SVI_ParticleSystemMech* mech, SplinePath& path) {
  if (mech != nullptr) mech->ResizeLayers(1);
  path.Rebuild();
}

}  // namespace

// ---- Particle path --------------------------------------------------------------------------------------------

SVI_ParticlePath::SVI_ParticlePath() = default;

SVI_ParticlePath::SVI_ParticlePath(const SVI_ParticlePath& other)
    : SVI_ParticleSystemCtrl(other),
      path(other.path),
      counter(other.counter),
      pathSpeed(other.pathSpeed),
      speedVariation(other.speedVariation),
      width(other.width),
      waveMode(other.waveMode),
      waveFrequency(other.waveFrequency),
      startWidth(other.startWidth),
      endWidth(other.endWidth),
      startRamp(other.startRamp),
      endRamp(other.endRamp) {}

SVI_ParticlePath::~SVI_ParticlePath() { DestroyRoutineParticleList(particles); }

SVI_ParticleSystemCtrl* SVI_ParticlePath::Clone() const { return new SVI_ParticlePath(*this); }

bool SVI_ParticlePath::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadPathPoints(ar, path);
  ReadSet(ar, counter.rate);
  ReadSet(ar, pathSpeed);
  ReadSet(ar, speedVariation);
  ar.ReadUInt32(width.value);
  ar.ReadInt32(waveMode.value);
  for (UINTSclaleTo<float>* p : {&waveFrequency, &startWidth, &endWidth, &startRamp, &endRamp}) ReadSet(ar, *p);
  return ReadLevelAs<SVI_ParticleSystemCtrl>(*this, ar);
}

void SVI_ParticlePath::BindMech(SVI_ParticleSystemMech* bound) {
  SVI_ParticleSystemCtrl::BindMech(bound);
  BindPath(bound, path);
}

float SVI_ParticlePath::PrewarmTime() {
  // A standing stream never fills the path: no pre-run rather than one without end.
  if (!(pathSpeed.scaled > 0.0f)) return 0.0f;
  return path.totalLength / pathSpeed.scaled;
}

std::size_t SVI_ParticlePath::EmitParticles(float dt) {
  if (path.points.size() < 2) return 0;
  int n = counter.Count(dt * PresenceOf(*this));
  n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), BirthRoom()));
  const D3DXVECTOR3 start = path.points.front()->value;
  for (int i = 0; i < n; ++i) {
    ParticleHolder particle(new RoutineParticle(start));
    InitParticle(particle);
    particles.push_back(particle);
  }
  // The base step spreads the births over the step.
  return static_cast<std::size_t>(n);
}

void SVI_ParticlePath::InitParticle(const ParticleHolder& particle) {
  RoutineParticle& p = *particle;
  constexpr std::int32_t kSide = RoutineParticle::kSideFactor;
  if (waveMode.value == 0) {
    p.side = RandomUnit() - 0.5f;
    const float phase = RandomUnit() * kTwoPi;
    const float sense = (svi_rand() % 2) == 0 ? 1.0f : -1.0f;
    auto* wave = new IPR_Harmonic(kSide, phase, 0.0f, sense * waveFrequency.scaled, 1.0f);
    p.factors[kSide] *= wave->Value(p.age);
    p.AddRoutine(RoutineHolder(wave), false);
  } else {
    p.side = 1.0f;
    p.AddRoutine(RoutineHolder(new IPR_Perlin(p, kSide, 1.0f, 0.0f, waveFrequency.scaled)), false);
  }
  // The band widens from the start width and narrows to the end width; ramps that overlap close it at both
  // ends.
  const float length = path.totalLength;
  const bool open = startRamp.value < endRamp.value;
  const float a = open ? startWidth.scaled : 0.0f;
  const float b = open ? endWidth.scaled : 0.0f;
  p.AddRoutine(RoutineHolder(new IPR_IncrementM(kSide, a, 1.0f, 0.0f, startRamp.scaled * length)), false);
  p.AddRoutine(RoutineHolder(new IPR_IncrementM(kSide, 1.0f, b, endRamp.scaled * length, length)), false);
  const float q = speedVariation.scaled;
  const float speedFactor = 2.0f - (q + RandomUnit() * (1.0f - q));
  auto* tracker = new IPR_PathTracker(&path.samples, &width, &pathSpeed, speedFactor);
  InitRoutineParticle(engine, particle, LifeRoutineHolder(tracker));
}

// ---- Particle trace -------------------------------------------------------------------------------------------

SVI_ParticleTrace::SVI_ParticleTrace() = default;

SVI_ParticleTrace::SVI_ParticleTrace(const SVI_ParticleTrace& other)
    : SVI_ParticleSystemCtrl(other),
      path(other.path),
      count(other.count),
      lifetime(other.lifetime),
      scatter(other.scatter),
      driftSpeed(other.driftSpeed),
      pending(other.pending),
      cursor(other.cursor) {}

SVI_ParticleTrace::~SVI_ParticleTrace() { DestroyRoutineParticleList(particles); }

SVI_ParticleSystemCtrl* SVI_ParticleTrace::Clone() const { return new SVI_ParticleTrace(*this); }

bool SVI_ParticleTrace::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadPathPoints(ar, path);
  ar.ReadUInt32(count.value);
  ReadSet(ar, lifetime);
  ar.ReadUInt32(scatter.value);
  ReadSet(ar, driftSpeed);
  cursor = DS_SafePtr<CurveCursor>();
  pending = 0.0f;
  return ReadLevelAs<SVI_ParticleSystemCtrl>(*this, ar);
}

// The bound copy walks a cursor of its own over its own samples: a cursor left shared with another copy
// would walk samples that copy may already have freed.
void SVI_ParticleTrace::BindMech(SVI_ParticleSystemMech* bound) {
  SVI_ParticleSystemCtrl::BindMech(bound);
  BindPath(bound, path);
  cursor = DS_SafePtr<CurveCursor>(new CurveCursor(&path.samples));
}

void SVI_ParticleTrace::Rewind() {
  if (cursor) *cursor = CurveCursor(&path.samples);
  pending = 0.0f;
}

std::size_t SVI_ParticleTrace::EmitParticles(float dt) {
  SVI_Timing* line = CurrentTimeLine();
  const float length = path.totalLength;
  const float cycle = line != nullptr ? line->GetAppearanceLength() : 0.0f;
  if (line == nullptr || line->GetState() != kStateShown || !(length > 0.0f) || !(cycle > 0.0f) ||
      count.value <= 1 || !cursor) {
    Rewind();
    return 0;
  }
  // More particles than a layer draws would only be spaced closer than anything can show.
  const std::size_t n = std::min<std::size_t>(count.value, kMaxParticleBirths);
  if (pending == 0.0f) DropAfter(0.0f);
  pending += length * dt / cycle;
  const float spacing = length / static_cast<float>(n - 1);
  while (pending > spacing) {
    if (!DropAfter(spacing)) break;
    pending -= spacing;
  }
  // The drops start where they were dropped: the base step does not spread them over the step.
  return 0;
}

bool SVI_ParticleTrace::DropAfter(float step) {
  D3DXVECTOR3 at, tangent;
  if (!cursor->Advance(&at, &tangent, step) && step > 0.0f) return false;
  if (BirthRoom() == 0) return true;
  // Coinciding control points give no direction: the trace then counts as running along +x.
  const float norm = D3DXVec3Length(&tangent);
  tangent = norm > 0.0f ? tangent / norm : D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  InitParticle(at, tangent);
  return true;
}

void SVI_ParticleTrace::InitParticle(const D3DXVECTOR3& at, const D3DXVECTOR3& tangent) {
  D3DXVECTOR3 offset;
  RandomDirectionZ(&offset, static_cast<float>(scatter.value), 0.0f, 360.0f);
  ParticleHolder particle(new RoutineParticle(at + offset));
  RoutineParticle& p = *particle;
  InitRoutineParticle(engine, particle, LifeRoutineHolder(new IPR_ConstantAge(lifetime.scaled)));
  if (engine.rotationMode.value == 1) {
    static const D3DXVECTOR3 kXAxis(1.0f, 0.0f, 0.0f);
    D3DXMATRIX turn;
    MatrixRotationFromTo(&turn, &tangent, &kXAxis);
    D3DXMatrixMultiply(&p.orientation, &p.orientation, &turn);
  }
  // Across the trace at a random angle about it: sideways within +-speed, the rest in depth.
  D3DXMATRIX about;
  D3DXMatrixRotationAxis(&about, &tangent, RandomUnit() * kTwoPi);
  const D3DXVECTOR3 out(0.0f, 0.0f, driftSpeed.scaled);
  D3DXVec3TransformNormal(&p.velocity, &out, &about);
  p.AddRoutine(RoutineHolder(new IPR_Kinematic()), false);
  particles.push_back(particle);
}

void RegisterPathAndWandererReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, SVI_ParticlePath>(u"SVI_ParticlePath");
  RegisterStandardReader<DS_ABObj_Constructor, SVI_ParticleTrace>(u"SVI_ParticleTrace");
  RegisterBrownianReaders();
}
