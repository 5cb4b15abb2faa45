#include "particles/core/path_transforms.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/figures_2d.h"
#include "geometry/noise.h"
#include "geometry/vector_utils.h"
#include "object_model/timing/timing.h"
#include "particles/core/emitters.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

D3DXVECTOR3 UnitOrZero(const D3DXVECTOR3& v) {
  const float length = D3DXVec3Length(&v);
  return length > 0.0f ? v / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

float Fraction(float x) { return x - std::floor(x); }

}  // namespace

// ---- Path tracker -------------------------------------------------------------------------------------------

bool PtclTr_PathTracker::Apply(float dt, ParticleRecord& p) {
  const CurveSamples& s = *samples;
  D3DXVECTOR3 tangent = p.direction();
  const bool inside = cursor->Advance(&p.position(), &tangent, speed.At(r) * dt);
  p.direction() = UnitOrZero(tangent);
  p.velocity() = p.direction();
  const float total = SamplesLength(s);
  const int n = static_cast<int>(s.size());
  const int index = cursor->Index();
  // Segments past the samples count as the whole length.
  const float start = index >= 0 && index < n - 1 ? s[index].cumulative - s[index].length : total;
  p.prm[kPtclLife] = total > 0.0f ? (start + cursor->Distance()) / total : 1.0f;
  return inside;
}

// ---- Perspective flow and field -----------------------------------------------------------------------------

float PtclTr_PerspectiveFlow::Factor(const D3DXVECTOR3& position) const {
  const SVI_PSGeomEmit_Stream& s = *stream;
  if (s.perspectiveFlag.value == 0) return 1.0f;
  const D3DXVECTOR3 d = s.secondEnd.value - s.firstEnd.value;
  const float length = D3DXVec3Length(&d);
  if (!(length > 0.0f)) return 1.0f;
  const D3DXVECTOR3 u = d / length;
  const D3DXVECTOR3 w = position - s.spawnOffset.value - s.firstEnd.value;
  const float distance = std::fabs(w.x * u.y - w.y * u.x) / length;
  auto cot = [&u](const D3DXVECTOR4& side) {
    const float qx = side.x, qy = -side.y;
    return (qx * u.x + qy * u.y + side.z * u.z) / (qx * u.y - qy * u.x);
  };
  const float f = 1.0f - distance * (cot(s.secondDirection.direction) - cot(s.firstDirection.direction));
  return std::isfinite(f) ? f : 1.0f;
}

bool PtclTr_PerspectiveFlow::Apply(float, ParticleRecord& p) {
  const float f = Factor(p.position());
  p.velocity() = p.direction() * (JitterRef(stream->speed).At(r) * f);
  p.scale() *= f;
  return true;
}

bool PtclTr_PerspectiveField::Apply(float, ParticleRecord& p) {
  const float depth = static_cast<float>(field->height.value), width = static_cast<float>(field->width.value);
  const float t = field->perspective.scaled;
  const D3DXVECTOR3& at = field->spawnOffset.value;
  const float a = p.velocity().y * depth;
  float s = depth / (std::sqrt(std::max(0.0f, 1.0f - t * t)) * a + depth);
  // A field without depth has no perspective.
  if (!std::isfinite(s)) s = 1.0f;
  p.position().x = width * p.velocity().x * s + at.x;
  p.position().y = a * s * t + at.y;
  p.position().z += at.z;
  p.scale() *= s;
  return true;
}

// ---- Velocity field -----------------------------------------------------------------------------------------

bool PtclTr_VelocityField::Apply(float, ParticleRecord& p) {
  const VelocityFieldParams& b = *block;
  // The field evolves with the show's animation clock, not the wall clock, so every play draws the same field.
  const double time = static_cast<double>(CurrentChronoClock().speed.time) * 0.1 * b.evolutionSpeed.scaled;
  const float m = JitterRef(b.flowSpeed).At(r);
  const double q = 0.01 * b.fieldScale.scaled;
  const double x = p.position().x * q, y = p.position().y * q;
  const float nx = static_cast<float>(PerlinNoise3D(b.permutation1, x, y, time));
  const float ny = static_cast<float>(PerlinNoise3D(b.permutation2, x, y, time));
  const float g = b.noiseStrength.scaled;
  const D3DXVECTOR4& d = b.flowDirection.direction;
  p.velocity() = D3DXVECTOR3(nx * g + d.x * m, ny * g + d.y * m, d.z * m);
  return true;
}

// ---- Follow curve and perspective path ----------------------------------------------------------------------

float EaseCurveParameter(int mode, float f) {
  switch (mode) {
    case 1: return (1.0f - std::cos(kPi * f)) / 2.0f;
    case 2: return f * f;
    case 3: return 3.0f * f * f - 2.0f * f * f * f;
    case 4: return f * f * f * (10.0f + f * (-15.0f + 6.0f * f));
    default: return f;
  }
}

float PtclTr_FollowCurve::Advance(float dt, ParticleRecord& p) {
  const SVI_VGeom2D_Curve* figure = *curve;
  const float length = figure != nullptr ? figure->Length() : 0.0f;
  float& raw = p.prm[kPtclLife];
  const float speed = track->speed.scaled;
  const std::int32_t pingPong = track->pingPong.value;
  while (true) {
    while (state >= 0 && timer >= 0.0f) {
      timer -= dt;
      if (timer >= 0.0f) {
        const std::int32_t hide = state == 0 ? timing->hideDuringDelay : timing->hideDuringHold;
        if (hide != 0) p.alpha() = 0.0f;
        return static_cast<float>(state);
      }
      dt = -timer;
      if (pingPong == 0 && state == 1) {
        state = 0;
        timer = timing->startDelay + timer;
      } else {
        state = 2;
      }
    }
    distance += speed * dt;
    float u = length > 0.0f ? distance / length : 0.0f;
    // A curve without length or a speed that is no number keeps the particle at the start.
    if (!std::isfinite(u)) u = 0.0f;
    if (state >= 0 && std::floor(u) != std::floor(raw)) {
      raw = u;
      dt = 0.0f;
      state = reversed != 0 ? 0 : 1;
      timer = reversed != 0 ? timing->startDelay : timing->endHold;
      continue;
    }
    raw = u;
    float f = Fraction(u);
    if (pingPong != 0) {
      const float g = Fraction(u / 2.0f);
      f = 1.0f - 2.0f * std::fabs(g - 0.5f);
      reversed = g >= 0.5f ? 1 : 0;
    }
    return EaseCurveParameter(track->easing.value, f);
  }
}

void PtclTr_FollowCurve::PlaceOn(const SVI_VGeom2D_Curve* figure, float s, ParticleRecord& p) const {
  if (figure == nullptr) return;
  D3DXVECTOR3 tangent(1.0f, 0.0f, 0.0f);
  figure->PointAtLength(s, 0.0f, &p.position(), &tangent);
  tangent = UnitOrZero(tangent);
  D3DXMATRIX mirror, turn;
  D3DXMatrixIdentity(&mirror);
  D3DXMatrixIdentity(&turn);
  const float sign = reversed != 0 ? -1.0f : 1.0f;
  switch (track->orientation.value) {
    case 1:
      D3DXMatrixRotationZ(&turn, std::atan2(tangent.y, tangent.x));
      if (reversed != 0) D3DXMatrixScaling(&mirror, -1.0f, 1.0f, 1.0f);
      break;
    case 2:
      if (tangent.x * sign < 0.0f) D3DXMatrixScaling(&mirror, -1.0f, 1.0f, 1.0f);
      break;
    case 3:
      if (tangent.y * sign > 0.0f) D3DXMatrixScaling(&mirror, 1.0f, -1.0f, 1.0f);
      break;
    default: return;
  }
  const D3DXMATRIX o = mirror * turn;
  p.rotation = p.rotation * o;
}

bool PtclTr_FollowCurve::Apply(float dt, ParticleRecord& p) {
  const float f = Advance(dt, p);
  const SVI_VGeom2D_Curve* figure = *curve;
  PlaceAt(f * (figure != nullptr ? figure->Length() : 0.0f), p);
  return true;
}

void PtclTr_PerspectivePath::Project(float f, float length, float depth, float* distance, float* scale) {
  const float near = 1.0f / depth;
  const float n = f + near;
  const float d = f * (length / depth + length) / n, s = near / n;
  // Depth 0 is the limit of a flat path: progress in proportion and no scaling.
  if (!std::isfinite(d) || !std::isfinite(s)) {
    *distance = f * length;
    *scale = 1.0f;
    return;
  }
  *distance = d;
  *scale = s;
}

bool PtclTr_PerspectivePath::Apply(float dt, ParticleRecord& p) {
  const TrackParams& q = *perspective;
  const bool reverse = q.reverse.value != 0;
  float f = q.fixedOn.value == 0 ? Advance(dt, p) : q.fixedPosition.scaled;
  if (reverse) f = 1.0f - f;
  const SVI_VGeom2D_Curve* figure = trackCurve != nullptr ? *trackCurve : *curve;
  const float length = figure != nullptr ? figure->Length() : 0.0f;
  float distance = 0.0f, scale = 1.0f;
  Project(f, length, q.perspectiveDepth.scaled, &distance, &scale);
  if (reverse) distance = length - distance;
  p.scale() *= scale;
  PlaceOn(figure, distance, p);
  return true;
}

// ---- Random fly and flow ------------------------------------------------------------------------------------

D3DXVECTOR3 RandomFlyVelocity() {
  const float r1 = RandomUnit();
  const float r2 = RandomUnit();
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, -360.0f * r2 * kPi / 180.0f);
  const D3DXVECTOR3 along(75.0f + 25.0f * r1, 0.0f, 0.0f);
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &along, &turn);
  return out;
}

bool PtclTr_RandomFly::Apply(float dt, ParticleRecord& p) {
  const SwarmParams& s = *swarm;
  const float t = s.steeringTime.scaled;
  // Without a steering time there is no steering.
  auto steerTo = [&](const D3DXVECTOR3& target) {
    steering = t > 0.0f ? (target - velocity) / t : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    steeringLeft = std::max(t, 0.0f);
  };
  const bool in = area != nullptr && area->Contains(p.position());
  if (!in && area != nullptr) {
    if (inside != 0 || steering == D3DXVECTOR3(0.0f, 0.0f, 0.0f)) {
      D3DXVECTOR3 centre;
      area->Centre(&centre);
      steerTo(UnitOrZero(centre - p.position()) * 100.0f);
    }
    inside = 0;
  } else if (in) {
    inside = 1;
  }
  toChange -= dt;
  if (toChange < 0.0f) {
    const float period = 1.0f / s.changeRate.scaled;
    toChange = period / 2.0f + RandomUnit() * (1.5f * period - period / 2.0f);
    if (in) steerTo(RandomFlyVelocity());
  }
  steeringLeft -= dt;
  if (steeringLeft < 0.0f) {
    steering = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    steeringLeft = 0.0f;
  }
  const D3DXVECTOR3 move = steering * (dt * dt / 2.0f) + velocity * dt;
  const float k = s.speedFactor.scaled;
  p.position() += D3DXVECTOR3(move.x * k, move.y * k * s.verticalFactor.scaled, move.z * k);
  velocity += steering * dt;
  p.direction() = UnitOrZero(velocity);
  return true;
}

bool PtclTr_Flow::Apply(float dt, ParticleRecord& p) {
  const float angle = (phase - 0.5f) * 2.0f * kPi * flow->spread.scaled;
  const D3DXVECTOR3 planar(std::cos(angle), -std::sin(angle), 0.0f);
  D3DXVECTOR3 d;
  D3DXVec3TransformNormal(&d, &planar, &flow->direction.rotation);
  p.velocity() = d * JitterRef(flow->speed).At(r);
  p.position() += p.velocity() * dt;
  if (area == nullptr || area->Contains(p.position())) return true;
  D3DXVECTOR3 point, uv;
  if (!area->RandomPoint(&point, &uv)) return true;
  p.position() = point;
  p.direction().x = uv.x;
  p.direction().y = uv.y;
  D3DXVECTOR3 exit;
  if (area->RayExit(point, -d, &exit)) p.position() = exit;
  return true;
}

// ---- Spiral and loop ----------------------------------------------------------------------------------------

bool PtclTr_Spiral::Apply(float, ParticleRecord& p) {
  const SpiralParams& s = *spiral;
  D3DXVECTOR3 o(0.0f, 0.0f, 0.0f);
  if (centre != nullptr) centre->Centre(&o);
  if (offset != nullptr) o += *offset;
  const int mode = s.turningMode.value;
  const float turn = mode <= 0 ? 1.0f : mode == 1 ? -1.0f : sign;
  const float w = JitterRef(s.angularSpeed).At(r) * turn;
  const D3DXVECTOR3 away = p.position() - o;
  const float radius = D3DXVec3Length(&away);
  D3DXVECTOR3 u;
  if (radius > 0.0f)
    u = away / radius;
  else
    RandomDirectionZ(&u, 1.0f, 0.0f, 360.0f);
  const float speed = JitterRef(s.radialSpeed).At(r) * static_cast<float>(1 - 2 * s.radialDirection.value);
  const float wr = w * kPi / 180.0f;
  p.velocity() = D3DXVECTOR3(u.x * speed - u.y * radius * wr, u.y * speed + u.x * radius * wr, u.z * speed);
  return true;
}

bool PtclTr_Loop::Apply(float, ParticleRecord& p) {
  const LoopMotionParams& l = *loop;
  const float m = JitterRef(l.step.pair).At(r) * l.step.graph.ValueAt(0.0f);
  const float du = l.direction.direction.x, dv = l.direction.direction.y;
  u += du * m;
  v += dv * m;
  if (l.mode.value == 1 && (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f)) return false;
  if (figure == nullptr) return true;
  auto wrap = [&p](float& x) {
    if (x > 1.0f) x -= 1.0f;
    else if (x < 0.0f) x += 1.0f;
    else return;
    p.flags |= kPtclJumped;
  };
  if (!figure->IsClosed()) wrap(u);
  if (!figure->QueryFlag()) wrap(v);
  D3DXVECTOR3 direction;
  figure->PointAtUV(u, v, &p.position(), &direction);
  D3DXVECTOR3 a(1.0f, 0.0f, 0.0f), b(0.0f, 1.0f, 0.0f);
  const D3DXVECTOR3 uv(u, v, 0.0f);
  if (figure->Normal(p.position(), uv, &a, &b))
    p.velocity() = a * (du * m) + b * (dv * m);
  else
    p.velocity() = D3DXVECTOR3(du * m * a.x - dv * m * a.y, dv * m * a.x + du * m * a.y, du * m * a.z);
  return true;
}
