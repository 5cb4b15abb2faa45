#include "particles/classic/splash_stream.h"

#include <algorithm>
#include <cmath>

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "particles/classic/system_support.h"

namespace {

// Life and straight motion: the start of every particle of these systems.
void StartParticle(const ClassicParticleEngine& engine, const ParticleHolder& particle, float life) {
  InitRoutineParticle(engine, particle, LifeRoutineHolder(new IPR_ConstantAge(life)));
  particle->AddRoutine(RoutineHolder(new IPR_Kinematic()), false);
}

}  // namespace

// ---- Splash ---------------------------------------------------------------------------------------------------

SVI_SplashPtclSys::SVI_SplashPtclSys() = default;

SVI_SplashPtclSys::SVI_SplashPtclSys(const SVI_SplashPtclSys& other)
    : SVI_ParticleSystemCtrl(other),
      area(other.area),
      spot(other.spot),
      useSpot(other.useSpot),
      count(other.count),
      life(other.life),
      heading(other.heading),
      particleSpeed(other.particleSpeed),
      emittedCount(other.emittedCount) {}

SVI_SplashPtclSys::~SVI_SplashPtclSys() = default;

SVI_ParticleSystemCtrl* SVI_SplashPtclSys::Clone() const { return new SVI_SplashPtclSys(*this); }

void SVI_SplashPtclSys::ReadLegacyTiming(DS_IOF_Archive& ar) {
  ReadSet(ar, engine.sizeJitter);
  std::int32_t unused = 0;
  ar.ReadInt32(unused);
  std::uint32_t t1 = 0, t2 = 0, t3 = 0;
  ar.ReadUInt32(t1);
  ar.ReadUInt32(t2);
  ar.ReadUInt32(t3);
  std::int32_t shapesSize = 0;
  ar.ReadInt32(shapesSize);
  const std::uint32_t total = t1 + t2 + t3;
  life.Set(total, nullptr);
  // Three times of 0 leave no life to divide by: the envelope then spans the whole (empty) life.
  std::uint32_t a = 0, b = 100;
  if (total != 0) {
    a = t1 * 100u / total;
    b = (t1 + t2) * 100u / total;
  }
  PercentParams4& shaped = shapesSize != 0 ? engine.sizeEnvelope : engine.opacityEnvelope;
  PercentParams4& whole = shapesSize != 0 ? engine.opacityEnvelope : engine.sizeEnvelope;
  whole.p[0].Set(0, nullptr);
  whole.p[1].Set(100, nullptr);
  shaped.p[0].Set(a, nullptr);
  shaped.p[1].Set(b, nullptr);
  StoreQuietly(heading.spread, 360u);
  particleSpeed.Set(0, nullptr);
}

bool SVI_SplashPtclSys::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadMediaQuad(ar, area.area);
  D3DXVECTOR3& at = spot.position.value;
  ar.ReadFloat(at.x);
  ar.ReadFloat(at.y);
  ar.ReadFloat(at.z);
  spot.position.undo.OnParamChanged(nullptr);
  ar.ReadUInt32(spot.radius.value);
  ar.ReadUInt32(spot.sector.value);
  spot.sector.Recompute();
  ar.ReadUInt32(spot.sector.spread.value);
  ar.ReadInt32(useSpot.value);
  ar.ReadUInt32(count.value);
  if (version >= 2) {
    ReadSet(ar, life);
    ar.ReadUInt32(heading.value);
    heading.Recompute();
    ar.ReadUInt32(heading.spread.value);
    ReadSet(ar, particleSpeed);
  } else {
    ReadLegacyTiming(ar);
  }
  return ReadLevelAs<SVI_ParticleSystemCtrl>(*this, ar);
}

void SVI_SplashPtclSys::Reset() {
  ClearRoutineParticleList(particles);
  emittedCount = 0;
}

void SVI_SplashPtclSys::BindMech(SVI_ParticleSystemMech* bound) {
  engine.flags.value |= kEngineOscillations;
  SVI_ParticleSystemCtrl::BindMech(bound);
  if (bound != nullptr) bound->ResizeLayers(1);
  if (idValid != 0) return;
  const CanvasSize canvas = CurrentCanvasSize();
  const D3DXVECTOR3 centre(canvas.w / 2.0f, canvas.h / 2.0f, 0.0f);
  area.area.SetCentredRect(centre, canvas.w, canvas.h);
  StoreQuietly(spot.position, centre);
  StoreQuietly(spot.radius, static_cast<unsigned int>(TruncateToInt32(canvas.w * 0.5f)));
  StoreQuietly(spot.sector.spread, 90u);
}

std::size_t SVI_SplashPtclSys::EmitParticles(float) {
  SVI_Timing* line = CurrentTimeLine();
  if (line != nullptr && line->GetState() == kStateHidden) emittedCount = 0;
  const float due = static_cast<float>(count.value) * PresenceOf(*this) - static_cast<float>(emittedCount);
  const std::int32_t n = TruncateToInt32(due);
  if (n > 0) emittedCount += n;
  return SpawnParticles(n);
}

std::size_t SVI_SplashPtclSys::SpawnParticles(int n) {
  n = static_cast<int>(std::min<std::int64_t>(n, static_cast<std::int64_t>(BirthRoom())));
  RoutineParticleList born = useSpot.value != 0 ? spot.Emit(n) : area.Emit(n);
  for (const ParticleHolder& particle : born) SetUpParticle(particle);
  const std::size_t added = born.size();
  particles.splice(particles.end(), born);
  return added;
}

void SVI_SplashPtclSys::SetUpParticle(const ParticleHolder& particle) {
  if (!particle) return;
  StartParticle(engine, particle, life.scaled);
  particle->velocity = heading.RandomDirection() * particleSpeed.scaled;
}

// ---- Spray ----------------------------------------------------------------------------------------------------

SVI_SprayPtclSys::SVI_SprayPtclSys() = default;

SVI_SprayPtclSys::SVI_SprayPtclSys(const SVI_SprayPtclSys& other)
    : SVI_SplashPtclSys(other), counter(other.counter) {}

SVI_SprayPtclSys::~SVI_SprayPtclSys() = default;

SVI_ParticleSystemCtrl* SVI_SprayPtclSys::Clone() const { return new SVI_SprayPtclSys(*this); }

bool SVI_SprayPtclSys::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, counter.rate);
  if (version != 1) return ReadLevelAs<SVI_SplashPtclSys>(*this, ar);
  // The oldest form: the area, then the old timing fields; no spot, use-spot flag or count.
  ReadMediaQuad(ar, area.area);
  ReadLegacyTiming(ar);
  return ReadLevelAs<SVI_ParticleSystemCtrl>(*this, ar);
}

void SVI_SprayPtclSys::Reset() { Prewarm(); }

std::size_t SVI_SprayPtclSys::EmitParticles(float dt) { return SpawnParticles(counter.Count(PresenceOf(*this) * dt)); }

// ---- Stream ---------------------------------------------------------------------------------------------------

DS_StreamPtclSys::DS_StreamPtclSys() {
  streamSpeed.factor = 2.0f;
  streamSpeed.Recompute();
}

DS_StreamPtclSys::DS_StreamPtclSys(const DS_StreamPtclSys& other)
    : SVI_ParticleSystemCtrl(other),
      counter(other.counter),
      quad(other.quad),
      life(other.life),
      streamSpeed(other.streamSpeed),
      aimJitter(other.aimJitter) {}

DS_StreamPtclSys::~DS_StreamPtclSys() = default;

SVI_ParticleSystemCtrl* DS_StreamPtclSys::Clone() const { return new DS_StreamPtclSys(*this); }

bool DS_StreamPtclSys::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, counter.rate);
  ReadMediaQuad(ar, quad);
  ReadSet(ar, life);
  // The speed pair is stored twice; the second one stays.
  for (int pair = 0; pair < 2; ++pair) {
    ReadSet(ar, streamSpeed);
    ReadSet(ar, streamSpeed.jitter);
  }
  ReadSet(ar, aimJitter);
  return ReadLevelAs<SVI_ParticleSystemCtrl>(*this, ar);
}

void DS_StreamPtclSys::BindMech(SVI_ParticleSystemMech* bound) {
  SVI_ParticleSystemCtrl::BindMech(bound);
  if (bound != nullptr) bound->ResizeLayers(1);
  if (idValid != 0) return;
  const CanvasSize canvas = CurrentCanvasSize();
  quad.SetCentredRect(D3DXVECTOR3(canvas.w / 2.0f, canvas.h / 2.0f, 0.0f), canvas.w * 0.8f, canvas.h * 0.8f);
}

std::size_t DS_StreamPtclSys::EmitParticles(float dt) {
  int n = counter.Count(PresenceOf(*this) * dt);
  n = static_cast<int>(std::min<std::int64_t>(n, static_cast<std::int64_t>(BirthRoom())));
  const D3DXVECTOR3& c1 = quad.corners[0].value;
  const D3DXVECTOR3& c2 = quad.corners[1].value;
  const D3DXVECTOR3& c3 = quad.corners[2].value;
  const D3DXVECTOR3& c4 = quad.corners[3].value;
  const float j = aimJitter.scaled;
  const float m = streamSpeed.jitter.scaled;
  for (int i = 0; i < n; ++i) {
    // Start on the edge from corner 3 to corner 1, aim at the same fraction of the far edge, shifted.
    const float u = RandomUnit();
    const D3DXVECTOR3 start = c3 + (c1 - c3) * u;
    const float t = u + (RandomUnit() * 2.0f * j - j);
    const D3DXVECTOR3 aim = c4 + (c2 - c4) * t;
    D3DXVECTOR3 toAim = aim - start;
    D3DXVECTOR3 d;
    D3DXVec3Normalize(&d, &toAim);
    ParticleHolder particle(new RoutineParticle(start));
    particles.push_back(particle);
    StartParticle(engine, particle, life.scaled);
    particle->velocity = d * (streamSpeed.scaled * (m + RandomUnit() * (1.0f - m)));
    particle->Update(static_cast<float>(i) * dt / static_cast<float>(n));
  }
  return 0;
}

void RegisterSplashStreamReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, SVI_SplashPtclSys>(u"SVI_SplashPtclSys");
  RegisterStandardReader<DS_ABObj_Constructor, SVI_SprayPtclSys>(u"SVI_SprayPtclSys");
  RegisterStandardReader<DS_ABObj_Constructor, DS_StreamPtclSys>(u"DS_StreamPtclSys");
}
