#include "particles/classic/description.h"

#include <cmath>
#include <iterator>

#include "object_model/archive/archive.h"
#include "object_model/timing/smart_timing.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/emitter_shapes.h"
#include "platform/base/random.h"

namespace {

// The step of the pre-run.
constexpr float kPrewarmStep = 0.1f;

}  // namespace

SVI_ParticleSystemCtrl::SVI_ParticleSystemCtrl() {
  speed.factor = 0.01f;
  speed.Set(100, nullptr);
}

SVI_ParticleSystemCtrl::SVI_ParticleSystemCtrl(const SVI_ParticleSystemCtrl& other)
    : DS_ABObj_Constructor(other), engine(other.engine), speed(other.speed), particles(other.particles) {}

// The controls go first: each leaves the parameter it listens to while the engine still exists.
SVI_ParticleSystemCtrl::~SVI_ParticleSystemCtrl() {
  controls.Clear();
  DestroyRoutineParticleList(particles);
}

bool SVI_ParticleSystemCtrl::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version > 4)
    ReadCurrentForm(ar);
  else
    ReadLegacyForm(ar, version);
  // The base block's class name is not compared.
  return DS_ABObj_Constructor::Read(ar, ar.ReadBaseHeader());
}

void SVI_ParticleSystemCtrl::ReadCurrentForm(DS_IOF_Archive& ar) {
  const std::uint32_t engineVersion = ar.ReadVersion();
  ar.ReadWString(engine.imageName.value);
  engine.Read(ar, engineVersion);
  ReadSet(ar, speed);
}

// The oldest blocks hold the engine's first parameters inline and name a library image by a shape index.
// Engine fields they lack keep what the reading constructor gave them.
void SVI_ParticleSystemCtrl::ReadLegacyForm(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadLegacyImageLinks(ar, engine.image.value);
  std::int32_t shape = -1;
  if (version >= 3) {
    const std::uint32_t count = ar.ReadCount(4);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::int32_t value = -1;
      ar.ReadInt32(value);
      if (i == 0) shape = value;
    }
  } else {
    ar.ReadInt32(shape);
  }
  ReadFileLink(ar, engine.effectFile);
  ReadSet(ar, engine.frameSpeed);
  ar.ReadUInt32(engine.size.value);
  DWORD colour = engine.colors.colours.value.front();
  ar.ReadDWord(colour);
  SetFirstColour(engine.colors, colour);
  ReadSet(ar, engine.colors.alpha);
  if (version >= 2) {
    ar.ReadInt32(engine.reverseFrames.value);
    ar.ReadInt32(engine.mirrorV.value);
    ar.ReadInt32(engine.mirrorU.value);
  }
  if (version == 4) ReadSet(ar, speed);
  if (shape >= 0 && shape < static_cast<std::int32_t>(std::size(kLegacyShapeNames)))
    engine.imageName.Set(kLegacyShapeNames[shape]);
}

std::uint32_t SVI_ParticleSystemCtrl::PrePassCount() const { return engine.glowMode.value == 2 ? 1u : 0u; }

void SVI_ParticleSystemCtrl::BindMech(SVI_ParticleSystemMech* runtime) {
  mech = runtime;
  engine.LoadTextures();
  engine.AcquireEffects();
  controls.Bind(this);
  controls.AddCallback(&SVI_ParticleSystemCtrl::OnImageChanged, engine.image);
}

void SVI_ParticleSystemCtrl::OnImageChanged() {
  engine.LoadTextures();
  for (const ParticleHolder& particle : particles)
    if (particle) particle->atlasCell = engine.RandomAtlasCell();
}

void SVI_ParticleSystemCtrl::Advance(float t) {
  const float step = speed.Advance(t);
  engine.AdvanceClocks(t);
  EmitStep(step);
  engine.BuildQuads(particles, mech, engine.size.value, 0);
}

std::size_t SVI_ParticleSystemCtrl::BirthRoom() const {
  const std::size_t cap = static_cast<std::size_t>(kMaxParticleBirths);
  return particles.size() < cap ? cap - particles.size() : 0;
}

void SVI_ParticleSystemCtrl::EmitStep(float dt) {
  UpdateRoutineParticles(particles, dt);
  std::size_t born = EmitParticles(dt);
  if (born > particles.size()) born = particles.size();
  // A system holds one layer's quads at most; births beyond that are dropped, newest first.
  const std::size_t cap = static_cast<std::size_t>(kMaxParticleBirths);
  while (particles.size() > cap && born > 0) {
    particles.pop_back();
    --born;
  }
  if (born == 0) return;
  // Births are spread over the step: the first is not advanced, the last almost by the whole step.
  const float n = static_cast<float>(born);
  auto it = std::prev(particles.end(), static_cast<std::ptrdiff_t>(born));
  for (std::size_t i = 0; i < born; ++i, ++it)
    if (*it) (*it)->Update(static_cast<float>(i) * dt / n);
}

void SVI_ParticleSystemCtrl::Prewarm() {
  if (timing.Kind() != kKindContinuous) {
    ClearRoutineParticleList(particles);
    return;
  }
  // The time is counted by single-precision additions (5 s gives 51 steps) and asked anew every turn; a
  // time that is not finite runs nothing, a long one stops after 60 s.
  float t = 0.0f;
  for (int steps = 0; steps < kMaxPrewarmSteps; ++steps) {
    const float limit = PrewarmTime();
    if (!std::isfinite(limit) || !(limit > t)) break;
    PrewarmStep(kPrewarmStep);
    t += kPrewarmStep;
  }
}
