#include "particles/core/transforms.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "particles/core/param_blocks.h"

float EnvelopeAt(const PercentParams7& envelope, float t) {
  const float riseEnd = envelope.p[1].scaled, fallStart = envelope.p[2].scaled;
  const float birth = envelope.p[4].scaled, death = envelope.p[5].scaled, multiplier = envelope.p[6].scaled;
  if (t < riseEnd) return multiplier * (t / riseEnd * (1.0f - birth) + birth);
  if (t > fallStart) return multiplier * ((1.0f - t) / (1.0f - fallStart) * (1.0f - death) + death);
  return multiplier;
}

bool PtclTr_MaxAge::Apply(float dt, ParticleRecord& p) {
  if (lifetime == 0.0f) return false;
  p.life() += dt / lifetime;
  if (p.life() >= 1.0f) {
    p.life() = 1.0f;
    return false;
  }
  return true;
}

bool PtclTr_PhoenixLife::Apply(float dt, ParticleRecord& p) {
  p.life() += dt / period;
  if (p.life() >= 1.0f) p.life() -= 1.0f;
  return true;
}

bool PtclTr_InheritAge::Apply(float, ParticleRecord& p) {
  if (const ParticleRecord* up = p.Parent()) p.life() = up->prm[kPtclLife];
  return true;
}

bool PtclTr_InheritVectorPrm::Apply(float, ParticleRecord& p) {
  if (const ParticleRecord* up = p.Parent(); up != nullptr && index >= 0 && index <= kPtclSizeFactors)
    p.vec[index] = up->vec[index];
  return true;
}

bool PtclTr_Kinematic::Apply(float dt, ParticleRecord& p) {
  p.position() += p.velocity() * dt + p.acceleration() * (dt * dt / 2.0f);
  p.velocity() += p.acceleration() * dt;
  return true;
}

bool PtclTr_PrmMultiplicator::Apply(float, ParticleRecord& p) {
  p.prm[index] *= factor;
  return true;
}

bool PtclTr_RefMultiplicator::Apply(float, ParticleRecord& p) {
  p.prm[index] *= *factor;
  return true;
}

bool PtclTr_JitterCtrl::Apply(float, ParticleRecord& p) {
  p.prm[index] *= block.At(p.prm[index + kPtclJitter]);
  return true;
}

bool PtclTr_JitterUpdater::Apply(float, ParticleRecord& p) {
  p.prm[index] = block.At(p.prm[index + kPtclJitter]) * p.prm[index];
  return true;
}

bool PtclTr_TimePrm::Apply(float, ParticleRecord& p) {
  p.prm[index] *= JitterRef(block->pair).At(p.prm[index + kPtclJitter]) * block->graph.ValueAt(p.life());
  return true;
}

bool PtclTr_AgeTransform::Apply(float, ParticleRecord& p) {
  p.prm[index] *= EnvelopeAt(*envelope, p.life());
  return true;
}

bool PtclTr_Color::Apply(float, ParticleRecord& p) {
  const std::vector<COLORREF>& list = colours->colours.value;
  if (list.empty()) return true;
  const float t = colours->second.value != 0 ? r : p.life();
  const std::size_t count = list.size();
  COLORREF c = list[0];
  if (colours->first.value == 2) {
    const float scaled = static_cast<float>(count) * t;
    // Negative and NaN positions pick the first colour.
    const std::size_t i = scaled > 0.0f ? static_cast<std::size_t>(std::min(scaled, static_cast<float>(count))) : 0;
    c = list[std::min(i, count - 1)];
  }
  float channel[3];
  for (int k = 0; k < 3; ++k) channel[k] = static_cast<float>((c >> (8 * k)) & 0xFF);
  if (colours->first.value == 1 && count >= 2) {
    for (int k = 0; k < 3; ++k) {
      const float to = static_cast<float>((list[1] >> (8 * k)) & 0xFF);
      channel[k] += (to - channel[k]) * t;
    }
  }
  p.colour() = D3DXVECTOR3(channel[0], channel[1], channel[2]);
  return true;
}

bool PtclTr_TexAtlasAnimation::Apply(float dt, ParticleRecord& p) {
  timer += dt;
  const float period = 1.0f / *fps;
  if (!(timer > period)) return true;
  timer -= period;
  p.atlasCell[0] += 1.0f;
  if (p.atlasCell[0] < static_cast<float>(columns)) return true;
  p.atlasCell[0] = 0.0f;
  p.atlasCell[2] += 1.0f;
  if (p.atlasCell[2] < static_cast<float>(rows)) return true;
  p.atlasCell[2] = 0.0f;
  return loopMode->value == 1;
}

bool PtclTr_Orientation::Apply(float dt, ParticleRecord& p) {
  if (block->rotating != 0)
    angle += static_cast<float>(1 - 2 * block->direction) * dt * block->speed;
  else
    angle = 0.0f;
  D3DXMatrixRotationZ(&p.rotation, angle - block->baseAngle);
  return true;
}

namespace {

// The Z rotation that turns (1, 0, 0) into `direction`: cosine the dot product, sine the length of the
// cross product.
D3DXMATRIX FollowMotion(const D3DXVECTOR3& direction) {
  const D3DXVECTOR3 x(1.0f, 0.0f, 0.0f);
  D3DXVECTOR3 cross;
  D3DXVec3Cross(&cross, &x, &direction);
  const float s = D3DXVec3Length(&cross), c = D3DXVec3Dot(&x, &direction);
  D3DXMATRIX m = IdentityMatrix();
  if (s == 0.0f && c >= 0.0f) return m;
  m._11 = c;
  m._12 = s;
  m._21 = -s;
  m._22 = c;
  return m;
}

}  // namespace

bool PtclTr_StandardSpin::Apply(float dt, ParticleRecord& p) {
  constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180.0f;
  float angle = -(block->startAngle.value.scaled + block->startAngle.jitter.scaled * r1) * kRadiansPerDegree;
  if (block->spinMode.value == 2) {
    const int direction = block->turningDirection.value;
    const float turn = direction == 0 ? 1.0f : direction == 1 ? -1.0f : sign;
    accumulated += JitterRef(block->spin).At(r2) * turn * dt;
    angle += accumulated;
  }
  // Products with identities are skipped: most particles neither turn nor have a turned parent.
  D3DXMATRIX m = IdentityMatrix();
  if (angle != 0.0f) D3DXMatrixRotationZ(&m, angle);
  if (block->spinMode.value == 1) {
    const D3DXMATRIX follow = FollowMotion(p.direction());
    D3DXMatrixMultiply(&m, &m, &follow);
  }
  if (const ParticleRecord* up = p.Parent(); up != nullptr && !IsIdentityMatrix(up->rotation))
    D3DXMatrixMultiply(&m, &m, &up->rotation);
  p.rotation = m;
  return true;
}
