#include "sprites/arrays/flows.h"

#include <bit>
#include <cmath>

#include "platform/base/random.h"

namespace {

// +1 or -1 by the float's sign bit, so that -0 counts as negative.
float SignOf(float v) { return std::signbit(v) ? -1.0f : 1.0f; }

void ReadUInt(DS_IOF_Archive& ar, MediaParamT<unsigned int>& param) { ar.ReadUInt32(param.value); }

void ReadInt(DS_IOF_Archive& ar, MediaParamT<int>& param) {
  std::uint32_t v = static_cast<std::uint32_t>(param.value);
  ar.ReadUInt32(v);
  param.value = static_cast<int>(v);
}

}  // namespace

// ---- DS_BoundControl ----------------------------------------------------------------------------------------

void DS_BoundControl::Read(DS_IOF_Archive& ar) {
  ReadInt(ar, mode);
  ReadUInt(ar, fadeOutMs);
  ReadUInt(ar, fadeInMs);
  ReadUInt(ar, minDelayMs);
  ReadUInt(ar, maxDelayMs);
}

bool DS_BoundControl::Outside(const SpriteRecord& s, const ViewEdges& e) const {
  const float cx = s.centre.x, cy = s.centre.y, hw = s.halfWidth, hh = s.halfHeight;
  switch (edge) {
    case kTop: return e.top > cy + std::fabs(hh);
    case kBottom: return cy - std::fabs(hh) > e.bottom;
    case kLeft: return e.left > cx + std::fabs(hw);
    case kRight: return cx - std::fabs(hw) > e.right;
    default: return false;
  }
}

bool DS_BoundControl::Touches(const SpriteRecord& s, const ViewEdges& e) const {
  const float cx = s.centre.x, cy = s.centre.y, hw = s.halfWidth, hh = s.halfHeight;
  switch (edge) {
    case kTop: return e.top > cy - hh;
    case kBottom: return cy + hh > e.bottom;
    case kLeft: return e.left > cx - hw;
    case kRight: return cx + hw > e.right;
    default: return false;
  }
}

void DS_BoundControl::Negate(SpriteRecord& s) const {
  if (Vertical())
    s.vecA.y = -s.vecA.y;
  else
    s.vecA.x = -s.vecA.x;
}

float DS_BoundControl::RandomDelay() const {
  return UniformBetween(static_cast<float>(minDelayMs.value) * 0.001f, static_cast<float>(maxDelayMs.value) * 0.001f);
}

bool DS_BoundControl::Apply(SpriteRecord& s, DS_FlowConstructor& owner) {
  const ViewEdges e = owner.Edges();
  if (s.state != -1) {
    if (s.state != edge) return false;
    Continue(s, owner, e);
    return true;
  }
  switch (mode.value) {
    case kWrap: {
      if (!Outside(s, e)) return false;
      if (s.opacity > 0.0f) {
        s.state = edge;
        return true;
      }
      const float hw = s.halfWidth, hh = s.halfHeight;
      switch (edge) {
        case kTop: s.centre.y = e.bottom + hh - 1.0f; break;
        case kBottom: s.centre.y = e.top - hh + 1.0f; break;
        case kLeft: s.centre.x = e.right + hw - 1.0f; break;
        default: s.centre.x = e.left - hw + 1.0f; break;
      }
      if (Vertical())
        s.centre.x = UniformBetween(e.left, e.right);
      else
        s.centre.y = UniformBetween(e.top, e.bottom);
      s.counter = 1;
      s.state = edge;
      return true;
    }
    case kBounce:
      if (!Touches(s, e)) return false;
      Negate(s);
      s.state = edge;
      return true;
    case kPause:
      if (!Outside(s, e)) return false;
      Negate(s);
      s.delay = RandomDelay() + owner.viewTime;
      s.value = owner.viewTime;
      s.flag = true;
      s.state = edge;
      return true;
    default:
      return false;
  }
}

void DS_BoundControl::Continue(SpriteRecord& s, DS_FlowConstructor& owner, const ViewEdges& e) {
  const bool vertical = Vertical();
  float& c = vertical ? s.centre.y : s.centre.x;
  const float low = vertical ? e.top : e.left, high = vertical ? e.bottom : e.right;
  const float half = vertical ? s.halfHeight : s.halfWidth;
  switch (mode.value) {
    case kBounce:
      if (c > high - half) c = high - half - 1.0f;
      if (low + half > c) c = low + half + 1.0f;
      if (!Touches(s, e)) s.state = -1;
      return;
    case kPause:
      if (c > high + half) c = high + half - 1.0f;
      if (low - half > c) c = low - half + 1.0f;
      s.value += owner.viewStep;
      if (s.value <= s.delay) return;
      s.flag = false;
      if (!Outside(s, e)) s.state = -1;
      return;
    case kWrap:
      if (s.counter == 0) {
        if (s.opacity > 0.0f) {
          s.opacity = fadeOutMs.value == 0 ? 0.0f
                                           : std::max(0.0f, s.opacity - 1000.0f / static_cast<float>(fadeOutMs.value) *
                                                                            owner.viewStep);
        } else {
          s.state = -1;
          s.delay = RandomDelay() + owner.viewTime;
          s.value = owner.viewTime;
          s.flag = true;
        }
        return;
      }
      s.value += owner.viewStep;
      if (s.value <= s.delay) return;
      s.flag = false;
      if (s.opacity < 1.0f)
        s.opacity = fadeInMs.value == 0
                        ? 1.0f
                        : std::min(1.0f, s.opacity + 1000.0f / static_cast<float>(fadeInMs.value) * owner.viewStep);
      if (s.opacity >= 1.0f) {
        s.counter = 0;
        s.state = -1;
      }
      return;
    default:
      return;
  }
}

// ---- DS_FlowConstructor -------------------------------------------------------------------------------------

DS_FlowConstructor::DS_FlowConstructor() {
  wobble.factor = 3.0f;
  wobble.OnParamChanged(nullptr);
  wobbleRate.factor = 0.25f;
  wobbleRate.OnParamChanged(nullptr);
  timing.flags |= 1;
  extra = 1;
  changed = false;
  BindDirection();
}

DS_FlowConstructor::DS_FlowConstructor(const DS_FlowConstructor& other)
    : DS_ParticleSystemCtrl(other),
      direction(other.direction),
      wobble(other.wobble),
      wobbleRate(other.wobbleRate),
      flowSpeed(other.flowSpeed),
      orientation(other.orientation),
      edges{other.edges[0], other.edges[1], other.edges[2], other.edges[3]} {
  BindDirection();
}

DS_FlowConstructor::~DS_FlowConstructor() { flowControls.Clear(); }

void DS_FlowConstructor::BindDirection() {
  flowControls.Clear();
  flowControls.Bind(this);
  flowControls.AddSetter(&DS_FlowConstructor::SetDirection, direction);
}

void DS_FlowConstructor::SetDirection(unsigned int degrees) {
  D3DXMatrixRotationZ(&flowMatrix, DegreesToRadians(360.0f - static_cast<float>(degrees)));
  flowVector = D3DXVECTOR4(flowSpeed * flowMatrix._11, flowSpeed * flowMatrix._12, flowSpeed * flowMatrix._13,
                           flowSpeed * flowMatrix._14);
  sideVector = D3DXVECTOR4(flowMatrix._21, flowMatrix._22, flowMatrix._23, flowMatrix._24);
}

bool DS_FlowConstructor::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadFlowBody(ar, version);
  return true;
}

void DS_FlowConstructor::ReadFlowBody(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadUInt(ar, direction);
  ReadUInt(ar, wobble);
  ReadUInt(ar, wobbleRate);
  ReadFiniteFloat(ar, flowSpeed, flowSpeed);
  if (version == 2) {
    std::uint32_t v = 0;
    ar.ReadUInt32(v);
    orientation.value = v != 0 ? 1 : 0;
  } else if (version >= 3) {
    ReadInt(ar, orientation);
  }
  if (version >= 4) {
    for (DS_BoundControl& edge : edges) {
      const DS_IOF_Archive::BlockNesting nesting(ar);
      ar.ReadBaseHeader();
      edge.Read(ar);
    }
  }
  ReadSpritePropsBlock(ar);
}

void DS_FlowConstructor::ShapeFlowSprite(SpriteRecord& s) const {
  Shape(s);
  Recolour(s);
  if (orientation.value == 1) {
    const D3DXVECTOR3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f);
    D3DXVec3TransformCoord(&s.axisX, &x, &flowMatrix);
    D3DXVec3TransformCoord(&s.axisY, &y, &flowMatrix);
  } else if (orientation.value == 0) {
    s.axisX = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    s.axisY = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  }
}

void DS_FlowConstructor::InitParticle(SpriteRecord& s) {
  s.vecA = D3DXVECTOR3(1.0f, 1.0f, 0.0f);
  s.velocity = D3DXVECTOR3(0.0f, 0.0f, UniformBetween(-1.0f, 1.0f));
  s.centre = RandomPointInView();
  ShapeFlowSprite(s);
}

void DS_FlowConstructor::UpdateParticle(SpriteRecord& s) {
  const float f = wobble.scaled, w = s.velocity.z;
  const float vx = (sideVector.x * w * f + flowVector.x * s.vecA.x) * s.scale;
  const float vy = (flowVector.y * s.vecA.y + sideVector.y * w * f) * s.scale;
  if (!s.flag) {
    s.centre.x += viewStep * vx;
    s.centre.y += viewStep * vy;
  }
  for (DS_BoundControl& edge : edges)
    if (edge.Apply(s, *this)) break;
  if (s.flag) changed = true;
  if (orientation.value == 2) {
    s.axisX = D3DXVECTOR3(SignOf(vx), 0.0f, 0.0f);
    s.axisY = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  } else if (orientation.value == 3) {
    s.axisX = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    s.axisY = D3DXVECTOR3(0.0f, SignOf(vy), 0.0f);
  }
  // With wobbleRate 0 the interval is infinite: a sprite keeps its first sideways factor.
  if (viewTime - s.timer > 1.0f / wobbleRate.scaled) {
    s.timer = viewTime;
    if (svi_rand() & 1) s.velocity.z = UniformBetween(-1.0f, 1.0f);
  }
  Recolour(s);
}

std::uint32_t DS_FlowConstructor::GetParticleCount() {
  if (timing.timeMode.value == 0 && count.value > 1)
    return static_cast<std::uint32_t>(TruncateToInt32(static_cast<float>(count.value) * Presence()));
  return count.value;
}

std::uint32_t DS_FlowConstructor::FadeColour(std::uint32_t argb) {
  return timing.timeMode.value == 1 ? DS_ParticleSystemCtrl::FadeColour(argb) : argb;
}

// ---- DS_RainConstructor -------------------------------------------------------------------------------------

DS_RainConstructor::DS_RainConstructor() {
  direction.value = 270;
  direction.undo.OnParamChanged(nullptr);
  wobble.value = 0;
  wobble.OnParamChanged(nullptr);
  flowSpeed = 2000.0f;
  scaleMin = 0.5f;
  scaleMax = 1.0f;
  orientation.value = 1;
  D3DXMatrixRotationZ(&rainTurn, 4.712389f);
}

bool DS_RainConstructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ReadFlowBody(ar, ar.ReadBaseHeader());
  return true;
}

void DS_RainConstructor::InitParticle(SpriteRecord& s) {
  DS_FlowConstructor::InitParticle(s);
  s.velocity.x = s.velocity.y = 0.0f;
  s.opacity = UniformRandom();
  ShapeFlowSprite(s);
  if (orientation.value == 1) {
    const D3DXVECTOR3 x = s.axisX, y = s.axisY;
    D3DXVec3TransformCoord(&s.axisX, &x, &rainTurn);
    D3DXVec3TransformCoord(&s.axisY, &y, &rainTurn);
  }
}

void DS_RainConstructor::UpdateParticle(SpriteRecord& s) {
  const float kept = s.opacity;
  s.opacity = 1.0f;
  DS_FlowConstructor::UpdateParticle(s);
  s.opacity = kept + viewStep * s.opacityRate;
  if (s.opacity < fadeMin) {
    InitParticle(s);
    s.opacityRate = -s.opacityRate;
    s.opacity = fadeMin;
  } else if (s.opacity > fadeMax) {
    s.opacityRate = -s.opacityRate;
    s.opacity = fadeMax;
  }
  Recolour(s);
}

void RegisterFlowReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, DS_FlowConstructor>(u"DS_FlowConstructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_RainConstructor>(u"DS_RainConstructor");
}
