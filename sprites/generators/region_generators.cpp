#include "sprites/generators/region_generators.h"

#include <algorithm>
#include <cmath>

#include "geometry/geometry.h"
#include "object_model/archive/archive.h"
#include "platform/base/random.h"
#include "player/render/render.h"

// ---- The region ---------------------------------------------------------------------------------------------

bool DS_ParticleRctRgnGenerator::Read(DS_IOF_Archive& ar) {
  ReadMediaQuad(ar, region);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_TexParticleGenerator::Read(ar, ar.ReadVersion());
}

void DS_ParticleRctRgnGenerator::AcquireResources(DS_ParticlesObj* object) {
  DS_TexParticleGenerator::AcquireResources(object);
  if (idValid != 0) return;
  if (const RenderContext* context = RenderContext::Current()) {
    const float w = context->imageWidth, h = context->imageHeight;
    region.SetCentredRect(D3DXVECTOR3(w / 2.0f, h / 2.0f, 0.0f), w, h);
  }
}

// ---- Falling stars ------------------------------------------------------------------------------------------

DS_FallingStars::DS_FallingStars() {
  SetScale(starRate, 0.02f, 0.0f, starRate.value);
  // The base parameters serve the trails: life in hundredths, two sprites a second per value, size in percent
  // of the star's.
  SetScale(lifetime, 0.01f, 0.0f, lifetime.value);
  SetScale(rate, 2.0f, 0.0f, rate.value);
  SetScale(particleSize, 0.01f, 0.0f, particleSize.value);
}

bool DS_FallingStars::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, starSpeed);
  ReadStored(ar, starRate);
  std::uint32_t degrees = direction.value;
  ar.ReadUInt32(degrees);
  StoreValue(direction, static_cast<unsigned int>(degrees));
  direction.Recompute();
  ReadStored(ar, starSize);
  ReadSet(ar, glowFactor);
  for (TimeParam* time : {&showTime, &fadeInTime, &fadeOutTime}) {
    ReadSet(ar, *time);
    time->NotifyControls(nullptr);
  }
  return DS_ParticleRctRgnGenerator::Read(ar);
}

void DS_FallingStars::AcquireResources(DS_ParticlesObj* object) {
  DS_ParticleRctRgnGenerator::AcquireResources(object);
  CreateTargetSet();
  emitters.clear();
  if (object != nullptr) object->SetLayerCount(4);
}

void DS_FallingStars::EmitStars(float time) {
  // Taken in double and capped at a layer's worth, so a hostile rate or a long pause cannot run away; what the
  // cap leaves is dropped with the time.
  const double due = static_cast<double>(starRate.scaled) * (static_cast<double>(time) - starRate.lastTime);
  const double whole = std::isfinite(due) ? std::trunc(std::clamp(due, -1.0e9, 1.0e9)) : 0.0;
  const auto n = static_cast<std::int64_t>(std::min(2.0 * whole, static_cast<double>(QuadBatch::kMaxQuads)));
  if (n != 0) starRate.lastTime = time;
  if (n < 1) return;
  const std::int64_t drawn = svi_rand() % (n + 1);
  const auto room = static_cast<std::int64_t>(QuadBatch::kMaxQuads) - static_cast<std::int64_t>(emitters.size());
  const std::int64_t count = std::min(drawn, room);
  const D3DXVECTOR3 c1 = region.corners[0].value, c4 = region.corners[3].value;
  const float speedValue = starSpeed.scaled;
  const D3DXVECTOR4& d = direction.direction;
  const float ts = showTime.scaled, ti = fadeInTime.scaled, to = fadeOutTime.scaled;
  for (std::int64_t i = 0; i < count; ++i) {
    const float y = c1.y + RandomUnit() * (c4.y - c1.y);
    const float x = c1.x + RandomUnit() * (c4.x - c1.x);
    SpriteParticle& star = ReuseSprite(emitters, spareEmitters, D3DXVECTOR3(x, y, 0.0f));
    star.a[SpriteParticle::kOpacity] = 0.0f;
    star.a[SpriteParticle::kRotation] = RandomUnit() * 6.2831855f;
    star.SetProcess<PAgeConst>(0, ts + ti + to);
    star.SetProcess<PKinetic>(1, D3DXVECTOR3(d.x * speedValue, -d.y * speedValue, d.z * speedValue),
                              D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    star.SetProcess<PFade>(2, SpriteParticle::kOpacity, 0.0f, ti, 1.0f);
    star.SetProcess<PSpin>(3, speedValue * 0.002f * ((svi_rand() & 1) != 0 ? -1.0f : 1.0f));
    star.SetProcess<PFade>(4, SpriteParticle::kOpacity, ts + ti, ts + ti + to, -1.0f);
    star.KeepProcesses(5);
  }
}

void DS_FallingStars::WriteQuads(DS_ParticlesObj* object) {
  const auto stars = static_cast<unsigned int>(std::min<std::size_t>(emitters.size(), QuadBatch::kMaxQuads));
  const auto trails = static_cast<unsigned int>(std::min<std::size_t>(emitted.size(), QuadBatch::kMaxQuads));
  object->SetQuadCount(0, stars);
  object->SetQuadCount(2, stars);
  object->SetQuadCount(1, trails);
  object->SetQuadCount(3, trails);
  const float presence = PresenceOf(*this);
  const float z = static_cast<float>(starSize.value);
  const float glow = glowFactor.scaled;
  if (object->LockLayerPair(0, 2)) {
    unsigned int i = 0;
    for (auto it = emitters.begin(); it != emitters.end() && i < stars; ++it, ++i) {
      object->WriteRotatedParticleQuad(0, i, *it, z, z, presence, colour1);
      object->WriteParticleQuad(2, i, *it, glow * z, presence, colour2);
    }
    object->UnlockLayer(0);
    object->UnlockLayer(2);
  }
  if (object->LockLayerPair(1, 3)) {
    const float zt = z * particleSize.scaled;
    unsigned int i = 0;
    for (auto it = emitted.begin(); it != emitted.end() && i < trails; ++it, ++i) {
      object->WriteParticleQuad(1, i, *it, zt, presence, colour1);
      object->WriteParticleQuad(3, i, *it, glow * zt, presence, colour2);
    }
    object->UnlockLayer(1);
    object->UnlockLayer(3);
  }
}

void DS_FallingStars::Update(float t, DS_ParticlesObj* object) {
  DS_ParticleGenerator::Update(t, object);
  const float time = speed.time;
  // Trails first, from where the stars went since the last emission; then the new stars.
  EmitFromEmitters(time);
  EmitStars(time);
  if (object != nullptr) WriteQuads(object);
}

void DS_FallingStars::Render(DS_2D_Light* renderer, DS_ParticlesObj* object) {
  // Stars and trails into one target; trail glows, then star glows into the other.
  RenderGlowComposite(renderer, object, {{0, 0}, {1, 1}}, {{3, 3}, {2, 2}});
}

// ---- Brownian animation -------------------------------------------------------------------------------------

DS_BrownAnimation::DS_BrownAnimation() {
  SetScale(frameSpeed, 0.01f, 0.0f, 100);
  RefreshMotion();
}

DS_BrownAnimation::DS_BrownAnimation(const DS_BrownAnimation& other)
    : DS_ParticleRctRgnGenerator(other),
      count(other.count),
      size(other.size),
      speedScale(other.speedScale),
      frameSpeed(other.frameSpeed),
      changeInterval(other.changeInterval),
      turningTime(other.turningTime),
      motion(other.motion) {
  for (SpriteParticle& copy : emitters)
    for (auto& process : copy.processes)
      if (auto* brownian = dynamic_cast<PBrownian*>(process.get())) brownian->settings = &motion;
}

bool DS_BrownAnimation::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadStored(ar, count);
  ReadSet(ar, size);
  ReadSet(ar, speedScale);
  ReadSet(ar, changeInterval);
  ReadSet(ar, turningTime);
  if (version > 1) ReadSet(ar, frameSpeed);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  ar.ReadVersion();
  const bool read = DS_ParticleRctRgnGenerator::Read(ar);
  RefreshMotion();
  return read;
}

void DS_BrownAnimation::AcquireResources(DS_ParticlesObj* object) {
  DS_ParticleRctRgnGenerator::AcquireResources(object);
  // The stored copies are not used: the count makes them at run time.
  emitters.clear();
  RefreshMotion();
  if (object != nullptr) object->SetLayerCount(1);
}

void DS_BrownAnimation::RefreshMotion() {
  motion.left = Left();
  motion.top = Top();
  motion.right = Right();
  motion.bottom = Bottom();
  motion.speedScale = speedScale.scaled;
  motion.changeInterval = changeInterval.scaled;
  motion.turningTime = turningTime.scaled;
}

void DS_BrownAnimation::AdjustCount() {
  const std::size_t wanted = std::min<std::size_t>(count.value, QuadBatch::kMaxQuads);
  while (emitters.size() > wanted) emitters.pop_back();
  while (emitters.size() < wanted) {
    const float y = motion.top + RandomUnit() * (motion.bottom - motion.top);
    const float x = motion.left + RandomUnit() * (motion.right - motion.left);
    SpriteParticle& copy = emitters.emplace_back(D3DXVECTOR3(x, y, 0.0f));
    copy.AddProcess(new PBrownian(&motion));
  }
}

void DS_BrownAnimation::Update(float t, DS_ParticlesObj* object) {
  frameSpeed.Advance(t);
  if (!textures.empty()) textures.front().StepRestart(frameSpeed.time);
  RefreshMotion();
  DS_ParticleGenerator::Update(t, object);
  AdjustCount();
  if (object == nullptr) return;
  const auto n = static_cast<unsigned int>(emitters.size());
  object->SetQuadCount(0, n);
  if (!object->LockLayer(0)) return;
  const float w = textures.empty() ? 0.0f : static_cast<float>(textures.front().imageWidth) * size.scaled;
  const float h = textures.empty() ? 0.0f : static_cast<float>(textures.front().imageHeight) * size.scaled;
  const D3DCOLOR colour = SpriteColour(colour1, 1.0f);
  unsigned int i = 0;
  for (auto it = emitters.begin(); it != emitters.end() && i < n; ++it, ++i) {
    QuadMeshLayer::Vertex v[4];
    BuildSpriteQuad(v, it->position, w, h);
    for (auto& vertex : v) vertex.color = colour;
    object->SetQuad(0, i, v);
  }
  object->UnlockLayer(0);
}

void DS_BrownAnimation::Render(DS_2D_Light* renderer, DS_ParticlesObj* object) { RenderPlain(renderer, object); }
