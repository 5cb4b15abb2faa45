#include "particles/core/forces.h"

#include <cmath>
#include "platform/base/random.h"
#include <numbers>

#include "geometry/noise.h"
#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "particles/core/spawning_geometries.h"

ForceParams::ForceParams() = default;

void ForceParams::Read(DS_IOF_Archive& ar) {
  const std::uint32_t version = ar.ReadVersion();
  if (version >= 2)
    ar.ReadInt32(dragMode.value);
  else
    dragMode.Set(3, nullptr);
  ar.ReadInt32(gravityMode.value);
  ReadSet(ar, gravity);
  ReadSet(ar, drag);
}

bool PtclTr_StandardForces::Apply(float, ParticleRecord& p) {
  const int gravityMode = forces->gravityMode.value;
  float g = gravityMode >= 1 ? forces->gravity.scaled : 0.0f;
  if (gravityMode >= 2) g = -g;
  const int m = forces->dragMode.value;
  D3DXVECTOR3 drag(0.0f, 0.0f, 0.0f);
  if (m == 1 || m == 2) {
    float s2 = D3DXVec3LengthSq(&p.velocity());
    if (m == 1) {
      const float k = size->jitter.scaled, r = p.prm[kPtclJitter + kPtclScale];
      s2 *= k + r - k * r;
    }
    drag = p.direction() * (forces->drag.scaled * 0.02f) * s2;
  } else if (m >= 3) {
    drag = p.velocity() * forces->drag.scaled;
  }
  p.acceleration() += D3DXVECTOR3(drag.x, drag.y + g, drag.z);
  return true;
}

namespace {

// ((h - b) x depth + b) x value around a base level, or h x depth + value without one.
void Oscillate(float& value, float h, float base, float depth) {
  if (base != 0.0f)
    value = ((h - base) * depth + base) * value;
  else
    value = h * depth + value;
}

}  // namespace

bool PtclTr_Harmonic::Apply(float dt, ParticleRecord& p) {
  phase += block->first.scaled * dt;
  Oscillate(p.prm[index], std::cos(phase), base, block->second.scaled);
  return true;
}

PtclTr_Perlin::PtclTr_Perlin(int index, const IntScaledParams* block, float base)
    : PtclTr_FloatPrm(index), block(block), base(base), noise(new PerlinSettings()) {
  const std::int32_t s = svi_rand() % 32767;
  noise->seed = s * s + 2;
}

bool PtclTr_Perlin::Apply(float dt, ParticleRecord& p) {
  phase += block->first.scaled * dt;
  const PerlinSettings& settings = *noise;
  double n = 0.0, f = settings.frequency, w = 1.0;
  const double seed = static_cast<double>(settings.seed);
  for (std::int32_t octave = 0; octave < settings.octaves; ++octave) {
    n += w * SmoothValueNoise2D(seed, static_cast<double>(phase) * f + seed);
    w *= settings.persistence;
    f *= 2.0;
  }
  Oscillate(p.prm[index], static_cast<float>(settings.amplitude * n), base, block->second.scaled);
  return true;
}

bool PtclTr_Oscilator::Apply(float dt, ParticleRecord& p) {
  const int mode = block->mode.value;
  if (mode == 1)
    harmonic.Apply(dt, p);
  else if (mode == 2)
    perlin.Apply(dt, p);
  return true;
}

bool PtclTr_Brownian::Apply(float dt, ParticleRecord& p) {
  const D3DXVECTOR3& centre = swarm->spawnOffset.value;
  const float width = static_cast<float>(swarm->width.value), height = static_cast<float>(swarm->height.value);
  const float steerTime = swarm->steeringTime.scaled, speed = swarm->speedScale.scaled;
  D3DXVECTOR3& position = p.position();
  const bool outside = std::fabs(position.x - centre.x) > width / 2.0f || std::fabs(position.y - centre.y) > height / 2.0f;
  const bool steeringIdle = steering == D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  if (outside) {
    if (inside != 0 || steeringIdle) {
      D3DXVECTOR3 home = centre - position;
      D3DXVec3Normalize(&home, &home);
      steering = (home * 100.0f - velocity) / steerTime;
      steeringLeft = steerTime;
    }
    inside = 0;
  } else {
    inside = 1;
  }
  timer -= dt;
  if (timer < 0.0f) {
    const float period = 1.0f / swarm->changeRate.scaled;
    timer = period / 2.0f + RandomUnit() * (1.5f * period - period / 2.0f);
    if (inside != 0) {
      D3DXVECTOR3 wander;
      RandomDirectionZ(&wander, 75.0f + 25.0f * RandomUnit(), 0.0f, 360.0f);
      steering = (wander - velocity) / steerTime;
      steeringLeft = steerTime;
    }
  }
  steeringLeft -= dt;
  if (steeringLeft < 0.0f) {
    steering = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    steeringLeft = 0.0f;
  }
  position += (steering * (dt * dt / 2.0f) + velocity * dt) * speed;
  velocity += steering * dt;
  // The normalisation written out (every swarm particle takes one a frame), with the same arithmetic.
  const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
  p.direction() = length == 0.0f ? D3DXVECTOR3(0.0f, 0.0f, 0.0f) : velocity / length;
  return true;
}

bool PtclTr_Circular::Apply(float dt, ParticleRecord& p) {
  const int t = turningMode->value;
  const float turn = t <= 0 ? 1.0f : t == 1 ? -1.0f : sign;
  const float degrees = JitterRef(*speed).At(r) * turn * dt;
  D3DXMATRIX to, rotate, back;
  D3DXMatrixTranslation(&to, -centre.x, -centre.y, -centre.z);
  const D3DXVECTOR3 axis(0.0f, 0.0f, 1.0f);
  D3DXMatrixRotationAxis(&rotate, &axis, degrees * std::numbers::pi_v<float> / 180.0f);
  D3DXMatrixTranslation(&back, centre.x, centre.y, centre.z);
  const D3DXMATRIX m = to * rotate * back;
  D3DXVec3TransformCoord(&p.position(), &p.position(), &m);
  const D3DXVECTOR3& q = p.position();
  p.velocity() = D3DXVECTOR3(-(q.y - centre.y), q.x - centre.x, 0.0f) * turn;
  return true;
}

bool PtclTr_Radial::Apply(float dt, ParticleRecord& p) {
  D3DXVECTOR3 u = p.position() - centre;
  D3DXVec3Normalize(&u, &u);
  p.position() += u * (JitterRef(*speed).At(r) * static_cast<float>(1 - 2 * direction->value) * dt);
  return true;
}
