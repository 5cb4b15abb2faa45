#include "sprites/generators/origin_generator.h"

#include <algorithm>
#include <cmath>

#include "geometry/geometry.h"
#include "object_model/archive/archive.h"
#include "object_model/timing/timing.h"
#include "player/render/render.h"

// ---- The origin generator -----------------------------------------------------------------------------------

DS_ParticleOriginGenerator::DS_ParticleOriginGenerator() { SetScale(clockSpeed, 0.02f, 0.0f, clockSpeed.value); }

DS_ParticleOriginGenerator::DS_ParticleOriginGenerator(const DS_ParticleOriginGenerator& other)
    : DS_StaticGenerator(other),
      recordLife(other.recordLife),
      recordRate(other.recordRate),
      recordSize(other.recordSize),
      sector(other.sector),
      clockSpeed(other.clockSpeed),
      accumulator(other.accumulator) {}

bool DS_ParticleOriginGenerator::ReadOriginLevel(DS_IOF_Archive& ar) {
  ar.ReadClassName();
  const std::uint32_t version = ar.ReadVersion();
  ReadSet(ar, recordLife);
  ReadStored(ar, recordRate);
  ReadStored(ar, recordSize);
  std::uint32_t degrees = sector.value;
  ar.ReadUInt32(degrees);
  StoreValue<unsigned int>(sector, degrees);
  sector.Recompute();
  if (version >= 2) ReadStored(ar, sector.spread);
  ReadSet(ar, clockSpeed);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_StaticGenerator::Read(ar, ar.ReadVersion());
}

void DS_ParticleOriginGenerator::Update(float t, DS_ParticlesObj*) { StepRecords(StepOriginClock(t)); }

void DS_ParticleOriginGenerator::StepRecords(float dt) {
  for (auto it = records.begin(); it != records.end();) {
    EmitterRecord& r = *it;
    r.life -= dt;
    for (const RecordStep& step : r.steps)
      if (step.function != nullptr) step.function(r, dt, step.parameters);
    if (r.life < 0.0f)
      spareRecords.splice(spareRecords.end(), records, it++);
    else
      ++it;
  }
  // Nothing is due while the presence or the rate is 0: the time is not kept for later either, so that the
  // records do not flood out once both are back.
  const float rate = PresenceOf(*this) * static_cast<float>(recordRate.value);
  if (!(rate > 0.0f) || !std::isfinite(rate)) return;
  accumulator += dt;
  while (accumulator > 1.0f / rate) {
    if (records.size() >= QuadBatch::kMaxQuads) {
      // One layer's worth at most: the rest of the time is dropped.
      accumulator = 0.0f;
      break;
    }
    accumulator -= 1.0f / rate;
    if (spareRecords.empty()) spareRecords.emplace_back();
    records.splice(records.end(), spareRecords, spareRecords.begin());
    EmitRecord(records.back());
  }
}

void DS_ParticleOriginGenerator::EmitRecord(EmitterRecord& r) {
  r.steps.clear();
  r.life = recordLife.scaled;
  r.position = origin.value;
  r.velocity = sector.RandomDirection() * 100.0f;
  r.acceleration = {0.0f, 0.0f, 0.0f};
  r.size = 100.0f;
  r.opacity = 1.0f;
}

// ---- Firework -----------------------------------------------------------------------------------------------

DS_Firework::DS_Firework() {
  // The base parameters serve the trails: life in hundredths, 2 x value + 1 sprites a second a spark, growth
  // in tenths of the size.
  SetScale(lifetime, 0.01f, 0.0f, lifetime.value);
  SetScale(rate, 2.0f, 1.0f, rate.value);
  SetScale(particleSize, 0.1f, 0.0f, particleSize.value);
  gravity.Set(0);
}

void DS_Firework::AcquireResources(DS_ParticlesObj* object) {
  CreateTargetSet();
  DS_StaticGenerator::AcquireResources(object);
  emitters.clear();
  if (object != nullptr) object->SetLayerCount(2);
}

void DS_Firework::LaunchSparks(float time) {
  const std::size_t room = QuadBatch::kMaxQuads - std::min<std::size_t>(emitters.size(), QuadBatch::kMaxQuads);
  SVI_Timing* line = CurrentTimeLine();
  if (timing.Kind() != 0 && line != nullptr) {
    if (armed && line->GetState() != kStateHidden) {
      const float duration = line->GetAppearanceLength();
      const std::size_t n = std::min<std::size_t>(sparkCount.value, room);
      for (std::size_t i = 0; i < n; ++i) {
        InitSpark(ReuseSprite(emitters, spareEmitters, origin.value), duration);
      }
      armed = false;
    }
    if (line->GetState() == kStateHidden) armed = true;
    return;
  }
  if (time > nextLaunch && room > 0) {
    InitSpark(ReuseSprite(emitters, spareEmitters, origin.value), 0.5f);
    nextLaunch = time + 0.5f / static_cast<float>(sparkCount.value);
  }
}

void DS_Firework::WriteQuads(DS_ParticlesObj* object) {
  const auto n = static_cast<unsigned int>(std::min<std::size_t>(emitters.size() + emitted.size(), QuadBatch::kMaxQuads));
  object->SetQuadCount(0, n);
  object->SetQuadCount(1, n);
  if (!object->LockLayerPair(0, 1)) return;
  const float z = static_cast<float>(spriteSize.value);
  const float g = glowFactor.scaled;
  const float presence = PresenceOf(*this);
  unsigned int i = 0;
  // The sparks fade with the presence; the trail sprites took it as their opacity when they were made.
  for (auto it = emitters.begin(); it != emitters.end() && i < n; ++it, ++i) {
    object->WriteParticleQuad(0, i, *it, z, presence, colour1);
    object->WriteParticleQuad(1, i, *it, g * z, presence, colour2);
  }
  for (auto it = emitted.begin(); it != emitted.end() && i < n; ++it, ++i) {
    object->WriteParticleQuad(0, i, *it, z, 1.0f, colour1);
    object->WriteParticleQuad(1, i, *it, g * z, 1.0f, colour2);
  }
  object->UnlockLayer(0);
  object->UnlockLayer(1);
}

void DS_Firework::Update(float t, DS_ParticlesObj* object) {
  const float s = StepOriginClock(t);
  const float time = clockSpeed.time;
  UpdateSpriteParticles(emitters, s, &spareEmitters);
  UpdateSpriteParticles(emitted, s, &spare);
  EmitFromEmitters(time);
  LaunchSparks(time);
  if (object != nullptr) WriteQuads(object);
}

void DS_Firework::Render(DS_2D_Light* renderer, DS_ParticlesObj* object) {
  RenderGlowComposite(renderer, object, {{0, 0}}, {{1, 0}});
}

// ---- Simple firework ----------------------------------------------------------------------------------------

bool DS_FireworkSimple::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadStored(ar, sparkCount);
  ReadStored(ar, spriteSize);
  ReadSet(ar, launchSpeed);
  ReadSet(ar, glowFactor);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  return ReadOriginLevel(ar);
}

void DS_FireworkSimple::InitSpark(SpriteParticle& spark, float duration) {
  spark.a[SpriteParticle::kLife] = 0.0f;
  spark.a[SpriteParticle::kSize] = 1.0f;
  spark.SetProcess<PLifeConst>(0, 1.0f / duration);
  D3DXVECTOR3 velocity;
  RandomDirectionZY(&velocity, launchSpeed.scaled, 0.0f, 360.0f);
  spark.SetProcess<PKinetic>(1, velocity, D3DXVECTOR3(0.0f, gravity.scaled, 0.0f));
  spark.KeepProcesses(2);
}

void DS_FireworkSimple::AddDefaultProcesses(SpriteParticle& p, const SpriteParticle&) {
  p.a[SpriteParticle::kOpacity] = PresenceOf(*this);
  const float k = 1.0f / lifetime.scaled;
  p.SetProcess<PLifeConst>(0, k);
  p.SetProcess<PSteady>(1, SpriteParticle::kOpacity, 0.0f, 1.0f, -k);
  p.SetProcess<PSteady>(2, SpriteParticle::kSize, 0.0f, 1.0f, particleSize.scaled * k);
  // The length is drawn before the direction's two angles.
  const float length = initialSpeed.scaled * RandomUnit();
  D3DXVECTOR3 velocity;
  RandomDirectionZY(&velocity, length, 0.0f, 360.0f);
  p.SetProcess<PKinetic>(3, velocity, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  p.KeepProcesses(4);
}

// ---- Smoke --------------------------------------------------------------------------------------------------

namespace {

void SmokeKineticStep(EmitterRecord& r, float dt, const std::vector<float>&) {
  r.position += r.velocity * dt + r.acceleration * (dt * dt / 2.0f);
  r.velocity += r.acceleration * dt;
}

void SmokeGrowStep(EmitterRecord& r, float dt, const std::vector<float>& p) { r.size += p[0] * dt; }

void SmokeFadeInStep(EmitterRecord& r, float dt, const std::vector<float>& p) {
  if (r.life > p[1]) r.opacity += p[0] * dt;
}

void SmokeFadeOutStep(EmitterRecord& r, float dt, const std::vector<float>& p) {
  if (p[1] > r.life) r.opacity -= p[0] * dt;
}

void SmokeTurnStep(EmitterRecord& r, float dt, const std::vector<float>& p) {
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, p[0] * dt * 3.1415927f / 180.0f);
  const D3DXVECTOR3 a = r.axisA, b = r.axisB;
  D3DXVec3TransformCoord(&r.axisA, &a, &turn);
  D3DXVec3TransformCoord(&r.axisB, &b, &turn);
}

void SetStep(RecordStep& step, RecordStep::Function function, std::initializer_list<float> parameters) {
  step.function = function;
  step.parameters.assign(parameters);
}

}  // namespace

DS_Smoke::DS_Smoke() { SetScale(wind, 2.0f, -100.0f, 0); }

bool DS_Smoke::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, wind);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  return ReadOriginLevel(ar);
}

void DS_Smoke::EmitRecord(EmitterRecord& r) {
  const float life = recordLife.scaled;
  r.life = life;
  r.position = origin.value;
  r.velocity = sector.RandomDirection() * 100.0f;
  r.acceleration = {wind.scaled, 0.0f, 0.0f};
  // A pooled record keeps its step vectors: they are filled again in place.
  r.steps.resize(5);
  SetStep(r.steps[0], SmokeKineticStep, {});
  // A puff of no life ends at its next step; it has no growth to spread.
  SetStep(r.steps[1], SmokeGrowStep, {life > 0.0f ? 1.0f / life : 0.0f});
  r.size = 0.5f;
  SetStep(r.steps[2], SmokeFadeInStep, {PresenceOf(*this) * 5.0f, life * 0.8f});
  r.opacity = 0.0f;
  SetStep(r.steps[3], SmokeFadeOutStep, {1.0f, life});
  SetStep(r.steps[4], SmokeTurnStep, {RandomUnit() * 100.0f - 50.0f});
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, RandomUnit() * 360.0f * 3.1415927f / 180.0f);
  const D3DXVECTOR3 a(1.0f, 0.0f, 0.0f), b(0.0f, 1.0f, 0.0f);
  D3DXVec3TransformCoord(&r.axisA, &a, &turn);
  D3DXVec3TransformCoord(&r.axisB, &b, &turn);
}

void DS_Smoke::AcquireResources(DS_ParticlesObj* object) {
  DS_StaticGenerator::AcquireResources(object);
  if (object != nullptr) object->SetLayerCount(1);
  // Five seconds of plume, so that the first frame shows it grown.
  for (int i = 0; i < 100; ++i) StepRecords(0.05f);
}

void DS_Smoke::Update(float t, DS_ParticlesObj* object) {
  StepRecords(StepOriginClock(t));
  if (object == nullptr) return;
  const auto n = static_cast<unsigned int>(std::min<std::size_t>(records.size(), QuadBatch::kMaxQuads));
  // Without puffs nothing is drawn (the last frame's quads are not kept on screen).
  object->SetQuadCount(0, n);
  if (n == 0 || !object->LockLayer(0)) return;
  const float side = static_cast<float>(recordSize.value);
  unsigned int i = 0;
  for (auto it = records.begin(); it != records.end() && i < n; ++it, ++i) {
    QuadMeshLayer::Vertex v[4];
    BuildOrientedQuad(v, it->position, it->axisA, it->axisB, side * it->size);
    const D3DCOLOR colour = SpriteColour(colour1, it->opacity);
    for (auto& vertex : v) vertex.color = colour;
    object->SetQuad(0, i, v);
  }
  object->UnlockLayer(0);
}

void DS_Smoke::Render(DS_2D_Light* renderer, DS_ParticlesObj* object) { RenderPlain(renderer, object); }
