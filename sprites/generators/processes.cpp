#include "sprites/generators/processes.h"

#include <cmath>

#include "geometry/vector_utils.h"
#include "platform/base/random.h"

SpriteParticle::SpriteParticle(const SpriteParticle& other) : position(other.position), origin(other.origin), a(other.a) {
  for (const auto& process : other.processes) processes.emplace_back(process->Clone());
}

SpriteParticle& SpriteParticle::operator=(const SpriteParticle& other) {
  if (this != &other) {
    SpriteParticle copy(other);
    *this = std::move(copy);
  }
  return *this;
}

bool SpriteParticle::RunProcesses(float dt) {
  bool alive = true;
  for (const auto& process : processes) alive = process->Apply(dt, *this) && alive;
  return alive;
}

void UpdateSpriteParticles(SpriteParticleList& list, float dt, SpriteParticleList* spare) {
  for (auto it = list.begin(); it != list.end();) {
    if (it->RunProcesses(dt))
      ++it;
    else if (spare != nullptr)
      spare->splice(spare->end(), list, it++);
    else
      it = list.erase(it);
  }
}

SpriteParticle& ReuseSprite(SpriteParticleList& list, SpriteParticleList& spare, const D3DXVECTOR3& at) {
  if (spare.empty()) return list.emplace_back(at);
  list.splice(list.end(), spare, spare.begin());
  SpriteParticle& p = list.back();
  p.Restart(at);
  return p;
}

namespace {

// The attribute a process names; its indices come from the families, never from stored bytes.
float& Attribute(SpriteParticle& p, int k) {
  static float spare = 0.0f;
  return k >= 0 && k < SpriteParticle::kAttributeCount ? p.a[static_cast<std::size_t>(k)] : spare;
}

}  // namespace

bool PLifeConst::Apply(float dt, SpriteParticle& p) {
  p.a[SpriteParticle::kLife] += rate * dt;
  return p.a[SpriteParticle::kLife] < 1.0f;
}

bool PAgeConst::Apply(float dt, SpriteParticle& p) {
  p.a[SpriteParticle::kAge] += dt;
  return p.a[SpriteParticle::kAge] < lifetime;
}

bool PFade::Apply(float, SpriteParticle& p) {
  if (amount == 0.0f) return true;
  const float age = p.a[SpriteParticle::kAge];
  if (from > age) return true;
  float& value = Attribute(p, attribute);
  if (age >= to) {
    value += amount;
    amount = 0.0f;
    return true;
  }
  const float delta = (age - from) / (to - from) * amount;
  value += delta;
  amount -= delta;
  from = age;
  return true;
}

bool PSteady::Apply(float dt, SpriteParticle& p) {
  const float life = p.a[SpriteParticle::kLife];
  if (from < life && life < to) Attribute(p, attribute) += rate * dt;
  return true;
}

bool PTwinkle::Apply(float dt, SpriteParticle& p) {
  timer += dt;
  if (timer > period) {
    if (svi_rand() % 3 == 0) {
      Attribute(p, attribute) = base * (RandomUnit() * 0.5f + 1.0f);
      period = 0.2f;
    } else {
      Attribute(p, attribute) = base;
      period = 0.2f + 2.3f * RandomUnit();
    }
    timer = 0.0f;
  }
  return true;
}

bool PKinetic::Apply(float dt, SpriteParticle& p) {
  p.position += acceleration * (dt * dt / 2.0f) + velocity * dt;
  velocity += acceleration * dt;
  return true;
}

bool PSpin::Apply(float dt, SpriteParticle& p) {
  p.a[SpriteParticle::kRotation] += rate * dt;
  return true;
}

namespace {

float RandomComponent() { return RandomUnit() * 200.0f - 100.0f; }

}  // namespace

PBrownian::PBrownian(const BrownianSettings* settings) : settings(settings) {
  const float y = RandomComponent();
  const float x = RandomComponent();
  velocity = {x, y, 0.0f};
  changeTimer = 1.0f + 4.0f * RandomUnit();
}

void PBrownian::SteerTowards(const D3DXVECTOR3& target, float turningTime) {
  // No turning time: the new velocity at once (a steering rate would divide by zero).
  if (!(turningTime > 0.0f)) {
    velocity = target;
    acceleration = {0.0f, 0.0f, 0.0f};
    steeringLeft = 0.0f;
    return;
  }
  acceleration = (target - velocity) / turningTime;
  steeringLeft = turningTime;
}

bool PBrownian::Apply(float dt, SpriteParticle& p) {
  if (settings == nullptr) return true;
  const BrownianSettings& s = *settings;
  const D3DXVECTOR3& at = p.position;
  const bool nowInside = s.left <= at.x && at.x <= s.right && s.top <= at.y && at.y <= s.bottom;
  if (!nowInside) {
    const bool steering = acceleration.x != 0.0f || acceleration.y != 0.0f || acceleration.z != 0.0f;
    if (inside || !steering) {
      D3DXVECTOR3 home((s.left + s.right) / 2.0f - at.x, (s.top + s.bottom) / 2.0f - at.y, -at.z);
      D3DXVec3Normalize(&home, &home);
      SteerTowards(home * 100.0f, s.turningTime);
    }
  }
  inside = nowInside;
  changeTimer -= dt;
  if (changeTimer < 0.0f) {
    changeTimer = s.changeInterval * (0.5f + RandomUnit());
    if (nowInside) {
      const float y = RandomComponent();
      const float x = RandomComponent();
      SteerTowards({x, y, 0.0f}, s.turningTime);
    }
  }
  steeringLeft -= dt;
  if (steeringLeft < 0.0f) {
    acceleration = {0.0f, 0.0f, 0.0f};
    steeringLeft = 0.0f;
  }
  p.position += (acceleration * (dt * dt / 2.0f) + velocity * dt) * s.speedScale;
  velocity += acceleration * dt;
  return true;
}
