#include "particles/classic/burst_fountain.h"

#include <algorithm>
#include <cmath>

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "player/render/render.h"

namespace {

constexpr float kHalfPiPerDegree = 3.14159265358979f / 2.0f / 180.0f;

void ReadUIntDirect(DS_IOF_Archive& ar, MediaParamT<unsigned int>& param) { ar.ReadUInt32(param.value); }
void ReadIntDirect(DS_IOF_Archive& ar, MediaParamT<int>& param) { ar.ReadInt32(param.value); }

// A unit vector within [lo, hi] degrees in the canvas plane, tilted out of it when `inDepth`.
D3DXVECTOR3 RandomThrowDirection(bool inDepth, float lo, float hi) {
  D3DXVECTOR3 v;
  if (inDepth)
    RandomDirectionZY(&v, 1.0f, lo, hi);
  else
    RandomDirectionZ(&v, 1.0f, lo, hi);
  return v;
}

}  // namespace

// ---- Burst ----------------------------------------------------------------------------------------------------

SVI_BurstPtclSys::SVI_BurstPtclSys() = default;

SVI_BurstPtclSys::SVI_BurstPtclSys(const SVI_BurstPtclSys& other)
    : SVI_ParticleSystemCtrl(other),
      emitter(other.emitter),
      count(other.count),
      particleSpeed(other.particleSpeed),
      range(other.range),
      spreadInDepth(other.spreadInDepth),
      sector(other.sector),
      focusMode(other.focusMode),
      radius(other.radius),
      emittedCount(other.emittedCount) {}

SVI_BurstPtclSys::~SVI_BurstPtclSys() = default;

SVI_ParticleSystemCtrl* SVI_BurstPtclSys::Clone() const { return new SVI_BurstPtclSys(*this); }

void SVI_BurstPtclSys::ReadThrow(DS_IOF_Archive& ar, bool withCount) {
  D3DXVECTOR3& at = emitter.position.value;
  ar.ReadFloat(at.x);
  ar.ReadFloat(at.y);
  ar.ReadFloat(at.z);
  emitter.position.undo.OnParamChanged(nullptr);
  if (withCount) ReadUIntDirect(ar, count);
  ReadSet(ar, particleSpeed);
  ReadUIntDirect(ar, range);
  ReadIntDirect(ar, spreadInDepth);
  ar.ReadUInt32(sector.value);
  sector.Recompute();
  ReadUIntDirect(ar, sector.spread);
}

void SVI_BurstPtclSys::ReadGravity(DS_IOF_Archive& ar) {
  ReadSet(ar, engine.gravity);
  std::int32_t up = 0;
  ar.ReadInt32(up);
  engine.gravityDirection.value = up != 0 ? 2 : 1;
  engine.flags.value |= kEngineMotion;
}

void SVI_BurstPtclSys::SetLegacyEnvelopes() {
  engine.sizeEnvelope.p[0].Set(0, nullptr);
  engine.sizeEnvelope.p[1].Set(100, nullptr);
  engine.opacityEnvelope.p[0].Set(10, nullptr);
  engine.opacityEnvelope.p[1].Set(60, nullptr);
}

bool SVI_BurstPtclSys::ReadBaseLevel(DS_IOF_Archive& ar) {
  ar.ReadClassName();
  const std::uint32_t version = ar.ReadVersion();
  return SVI_ParticleSystemCtrl::Read(ar, version);
}

bool SVI_BurstPtclSys::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadThrow(ar, true);
  if (version <= 3) ReadGravity(ar);
  if (version >= 2) {
    ReadIntDirect(ar, focusMode);
    ReadUIntDirect(ar, radius);
  }
  if (version < 3) SetLegacyEnvelopes();
  return ReadBaseLevel(ar);
}

void SVI_BurstPtclSys::Reset() {
  ClearRoutineParticleList(particles);
  emittedCount = 0;
}

void SVI_BurstPtclSys::BindMech(SVI_ParticleSystemMech* bound) {
  engine.flags.value |= kEngineOscillations;
  SVI_ParticleSystemCtrl::BindMech(bound);
  if (bound != nullptr) bound->ResizeLayers(1);
  if (idValid == 0) {
    const RenderContext* context = RenderContext::Current();
    emitter.position.value = D3DXVECTOR3(context->imageWidth / 2.0f, context->imageHeight / 2.0f, 0.0f);
    emitter.position.undo.OnParamChanged(nullptr);
  }
}

std::size_t SVI_BurstPtclSys::EmitParticles(float) {
  SVI_Timing* line = CurrentTimeLine();
  if (line != nullptr && line->GetState() == 1) emittedCount = 0;
  const float presence = line != nullptr ? line->GetPresence() : 1.0f;
  const float due = static_cast<float>(count.value) * presence - static_cast<float>(emittedCount);
  // Out-of-range values truncate to the smallest integer, which throws nothing.
  const std::int32_t n = TruncateToInt32(due);
  if (n > 0) emittedCount += n;
  return SpawnParticles(n);
}

std::size_t SVI_BurstPtclSys::SpawnParticles(int n) {
  // Births beyond one layer's quads are dropped before they are made.
  n = static_cast<int>(std::min<std::int64_t>(n, static_cast<std::int64_t>(BirthRoom())));
  RoutineParticleList born = emitter.Emit(n);
  for (const ParticleHolder& particle : born) InitParticle(particle);
  const std::size_t count = born.size();
  particles.splice(particles.end(), born);
  return count;
}

void SVI_BurstPtclSys::InitParticle(ParticleHolder holder) {
  RoutineParticle* p = holder.get();
  if (p == nullptr) return;
  const float s = particleSpeed.scaled;
  const float a = static_cast<float>(sector.value), w = static_cast<float>(sector.spread.value);
  const D3DXVECTOR3 axis(sector.direction.x, -sector.direction.y, sector.direction.z);
  const float life = static_cast<float>(range.value) / s;
  InitRoutineParticle(engine, holder, LifeRoutineHolder(new IPR_ConstantAge(life)));
  p->AddRoutine(RoutineHolder(new IPR_Kinematic()), false);
  const float lo = a - w * 0.5f, hi = a + w * 0.5f;
  const bool inDepth = spreadInDepth.value != 0;
  const float r = static_cast<float>(radius.value);
  if (focusMode.value == 0) {
    const D3DXVECTOR3 v = RandomThrowDirection(inDepth, lo, hi);
    p->velocity = v;
    p->position += v * (RandomUnit() * r);
  } else {
    const float u = RandomUnit() * r;
    p->position += RandomThrowDirection(inDepth, 0.0f, 360.0f) * u;
    if (w != 0.0f && radius.value != 0) {
      // The focus: where a disc of the radius is seen under half the spread, on the sector's axis.
      const float k = r / std::sin(w * kHalfPiPerDegree);
      const D3DXVECTOR3 focus = emitter.position.value + axis * k;
      D3DXVECTOR3 toFocus = focus - p->position;
      D3DXVec3Normalize(&p->velocity, &toFocus);
    } else {
      p->velocity = axis;
    }
  }
  p->velocity *= s;
  // Burst particles keep their full opacity: the opacity jitter has no share to work on.
  p->random1 = 0.0f;
}

// ---- Fountain -------------------------------------------------------------------------------------------------

SVI_FontainPtclSys::SVI_FontainPtclSys() = default;

SVI_FontainPtclSys::SVI_FontainPtclSys(const SVI_FontainPtclSys& other)
    : SVI_BurstPtclSys(other), counter(other.counter) {}

SVI_FontainPtclSys::~SVI_FontainPtclSys() = default;

SVI_ParticleSystemCtrl* SVI_FontainPtclSys::Clone() const { return new SVI_FontainPtclSys(*this); }

bool SVI_FontainPtclSys::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, counter.rate);
  if (version != 1) {
    ar.ReadClassName();
    const std::uint32_t burstVersion = ar.ReadVersion();
    return SVI_BurstPtclSys::Read(ar, burstVersion);
  }
  // The oldest form carries the throw inline, without count, focus mode or radius.
  ReadThrow(ar, false);
  ReadGravity(ar);
  SetLegacyEnvelopes();
  return ReadBaseLevel(ar);
}

void SVI_FontainPtclSys::Reset() { Prewarm(); }

std::size_t SVI_FontainPtclSys::EmitParticles(float dt) {
  SVI_Timing* line = CurrentTimeLine();
  const float presence = line != nullptr ? line->GetPresence() : 1.0f;
  return SpawnParticles(counter.Count(presence * dt));
}

void RegisterBurstFountainReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, SVI_BurstPtclSys>(u"SVI_BurstPtclSys");
  RegisterStandardReader<DS_ABObj_Constructor, SVI_FontainPtclSys>(u"SVI_FontainPtclSys");
}
