#include "sprites/arrays/lights.h"

#include <cmath>

#include "object_model/timing/timing.h"
#include "platform/base/random.h"

namespace {

constexpr float kPi = 3.1415927f;

// The shear 1 / tan of an angle in degrees.
float Shear(float degrees) { return 1.0f / std::tan(DegreesToRadians(degrees)); }

}  // namespace

void PulseOpacity(DS_BaseSpriteProp& owner, SpriteRecord& s) {
  s.opacity += s.opacityRate * owner.viewStep;
  if (s.opacity < owner.fadeMin) {
    owner.InitParticle(s);
    s.opacityRate = -s.opacityRate;
    s.opacity = owner.fadeMin;
  } else if (s.opacity > owner.fadeMax) {
    s.opacityRate = -s.opacityRate;
    s.opacity = owner.fadeMax;
  }
}

// ---- God rays -----------------------------------------------------------------------------------------------

bool DS_GodRayConstructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(rayAngle.value);
  ReadSpritePropsBlock(ar);
  return true;
}

void DS_GodRayConstructor::InitParticle(SpriteRecord& s) {
  const ViewEdges e = Edges();
  const float x = UniformBetween(e.left, e.right);
  s.vecA = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  s.velocity = D3DXVECTOR3(UniformBetween(-10.0f, 10.0f), 0.0f, 0.0f);
  s.centre = D3DXVECTOR3(x, (e.bottom - e.top) * 0.5f, 0.0f);
  s.halfWidth = static_cast<float>(size.value) * 0.5f;
  s.halfHeight = static_cast<float>(GetDocCanvas().height) * 0.5f;
  // 90 degrees stands upright; 0 and 180 give a shear the quad build collapses.
  const float v = (rayAngle.value < 180 ? 180.0f : 360.0f) - static_cast<float>(rayAngle.value);
  s.axisY = D3DXVECTOR3(Shear(v), 1.0f, 0.0f);
  s.opacity = UniformRandom();
}

void DS_GodRayConstructor::UpdateParticle(SpriteRecord& s) {
  if (viewTime - s.timer > 0.25f) {
    s.timer = viewTime;
    if (svi_rand() & 1) s.velocity = D3DXVECTOR3(UniformBetween(-10.0f, 10.0f), 0.0f, 0.0f);
  }
  s.centre.x += s.velocity.x * viewStep;
  s.centre.y += s.velocity.y * viewStep;
  PulseOpacity(*this, s);
  Recolour(s);
}

// ---- Sparkles -----------------------------------------------------------------------------------------------

bool DS_SparkleConstructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSpritePropsBlock(ar);
  viewFlag = true;
  timing.flags |= 1;
  extra = 1;
  return true;
}

void DS_SparkleConstructor::InitParticle(SpriteRecord& s) {
  const float vx = UniformBetween(-25.0f, 25.0f);
  const float vy = UniformBetween(-25.0f, 25.0f);
  s.velocity = D3DXVECTOR3(vx, vy, 0.0f);
  s.centre = RandomPointInView();
  s.vecA = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  s.opacity = UniformRandom();
}

void DS_SparkleConstructor::UpdateParticle(SpriteRecord& s) {
  s.centre += s.velocity * viewStep;
  PulseOpacity(*this, s);
  Recolour(s);
  const float q = static_cast<float>(size.value) * s.scale * 0.25f;
  s.halfWidth = q * s.opacity + q;
  s.halfHeight = s.halfWidth * 0.5f * s.opacity + q;
}

// ---- Fog ----------------------------------------------------------------------------------------------------

DS_FogConstructor::DS_FogConstructor() {
  fadeMin = 0.2f;
  fadeMax = 1.0f;
  transparency.Set(50, nullptr);
  timing.flags |= 1;
  extra = 2;
  timing.timeMode.value = 1;
}

bool DS_FogConstructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadFiniteFloat(ar, driftX, driftX);
  ReadFiniteFloat(ar, driftY, driftY);
  ReadSpritePropsBlock(ar);
  return true;
}

void DS_FogConstructor::InitParticle(SpriteRecord& s) {
  s.centre = RandomPointInView();
  s.velocity.x = UniformBetween(-driftX, driftX);
  s.velocity.y = UniformBetween(-driftY, driftY);
  s.opacity = UniformRandom();
  D3DXMatrixRotationZ(&s.matrix, UniformBetween(-0.004f, 0.004f));
}

void DS_FogConstructor::UpdateParticle(SpriteRecord& s) {
  s.centre.x += s.velocity.x * viewStep;
  s.centre.y += s.velocity.y * viewStep;
  s.opacity += s.opacityRate * viewStep;
  if (s.opacity < fadeMin) {
    s.opacityRate = -s.opacityRate;
    s.opacity = fadeMin;
  } else if (s.opacity > fadeMax) {
    s.opacityRate = -s.opacityRate;
    s.opacity = fadeMax;
  }
  // The centre bounces inside the view, whatever part of the patch is still in it.
  const ViewEdges e = Edges();
  if (s.centre.y > e.bottom) s.velocity.y = -std::fabs(s.velocity.y);
  if (e.top > s.centre.y) s.velocity.y = std::fabs(s.velocity.y);
  if (e.left > s.centre.x) s.velocity.x = std::fabs(s.velocity.x);
  if (s.centre.x > e.right) s.velocity.x = -std::fabs(s.velocity.x);
  // The spin turns by a fixed angle a frame.
  const D3DXVECTOR3 x = s.axisX, y = s.axisY;
  D3DXVec3TransformCoord(&s.axisX, &x, &s.matrix);
  D3DXVec3TransformCoord(&s.axisY, &y, &s.matrix);
  Recolour(s);
}

// ---- Lightning ----------------------------------------------------------------------------------------------

DS_LightingConstructor::DS_LightingConstructor() {
  additive.value = 1;
  viewFlag = true;
}

bool DS_LightingConstructor::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version > 1) {
    ar.ReadUInt32(minPause.value);
    ar.ReadUInt32(maxPause.value);
  }
  ReadSpritePropsBlock(ar);
  timing.flags &= ~1;
  timing.Set(kKindRandom, nullptr);
  return true;
}

void DS_LightingConstructor::PlaceBolt(SpriteRecord& s) {
  Shape(s);
  const ViewEdges e = Edges();
  const float x = UniformBetween(e.left + s.halfWidth, e.right - s.halfWidth);
  const float y = UniformBetween(e.top + s.halfHeight, e.bottom - s.halfHeight);
  s.centre = D3DXVECTOR3(x, y, 0.0f);
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, UniformBetween(-0.3926991f, 0.3926991f));
  const D3DXVECTOR3 ax((svi_rand() & 1) ? -1.0f : 1.0f, 0.0f, 0.0f), ay(0.0f, 1.0f, 0.0f);
  D3DXVec3TransformCoord(&s.axisX, &ax, &turn);
  D3DXVec3TransformCoord(&s.axisY, &ay, &turn);
}

void DS_LightingConstructor::InitParticle(SpriteRecord& s) {
  PlaceBolt(s);
  s.opacity = 0.0f;
}

void DS_LightingConstructor::UpdateParticle(SpriteRecord& s) {
  const float t = viewPrevTime;
  if (s.opacity == 0.0f) {
    if (t - s.timer > s.phase) {
      PlaceBolt(s);
      s.opacity = 1.0f;
      s.timer = viewTime;
    }
  } else {
    s.opacity -= viewStep * 6.0f;
    if (viewTime - s.timer > 0.15f) {
      s.timer = viewTime;
      if (svi_rand() & 1) s.opacity = 1.0f;
    }
  }
  if (s.opacity < 0.0f) {
    s.opacity = 0.0f;
    s.timer = t;
    std::uint32_t p = minPause.value;
    if (maxPause.value > minPause.value)
      p = minPause.value + static_cast<std::uint32_t>(svi_rand()) % (maxPause.value - minPause.value + 1);
    s.phase = static_cast<float>(p) * 0.01f;
  }
  Recolour(s);
}

// ---- Grass --------------------------------------------------------------------------------------------------

bool DS_GrassConstructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  timing.flags |= 1;
  extra = 6;
  timing.timeMode.value = 2;
  sway = 3.0f;
  ReadFiniteFloat(ar, sway, 3.0f);
  ReadSpritePropsBlock(ar);
  return true;
}

void DS_GrassConstructor::InitParticle(SpriteRecord& s) {
  const ViewEdges e = Edges();
  const float root = UniformBetween(e.left, e.right);
  s.centre.x = root;
  s.centre.y = e.bottom - s.halfHeight;
  s.velocity.z = root;
  s.velocity.y = UniformBetween(0.0f, 1.5707964f);
  s.axisX.x = (svi_rand() & 1) ? -1.0f : 1.0f;
  s.axisX.z = 0.0f;
}

void DS_GrassConstructor::UpdateParticle(SpriteRecord& s) {
  const auto w = static_cast<float>(GetDocCanvas().width);
  const float root = s.velocity.z;
  const float a = viewTime + s.velocity.y + (w > 0.0f ? 2.0f * kPi * root / w : 0.0f);
  const float angle = std::sin(a) * sway + 90.0f;
  const float shear = Shear(180.0f - angle);
  s.axisY = D3DXVECTOR3(shear, 1.0f, 0.0f);
  s.centre.x = root - s.halfHeight * shear;
}

std::uint32_t DS_GrassConstructor::FadeColour(std::uint32_t argb) {
  return timing.timeMode.value == 1 ? DS_ParticleSystemCtrl::FadeColour(argb) : argb;
}

void RegisterLightReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, DS_GodRayConstructor>(u"DS_GodRayConstructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_SparkleConstructor>(u"DS_SparkleConstructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_FogConstructor>(u"DS_FogConstructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_LightingConstructor>(u"DS_LightingConstructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_GrassConstructor>(u"DS_GrassConstructor");
}
