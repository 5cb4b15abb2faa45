#include "particles/core/text_transforms.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/figures_2d.h"
#include "object_model/timing/smart_timing.h"

namespace {

// The state and presence of the timing's current time line; shown at full presence without one.
struct LineReading {
  std::int32_t state = kStateShown;
  float presence = 1.0f;
};

LineReading ReadLine(SVI_SmartTiming* timing) {
  LineReading r;
  if (SVI_Timing* line = timing != nullptr ? timing->Current() : nullptr) {
    r.state = line->GetState();
    r.presence = line->GetPresence();
  }
  return r;
}

bool ComingIn(std::int32_t state) { return state == kStateFadingIn || state == kStateShown; }
bool GoingOut(std::int32_t state) { return state == kStateFadingOut || state == kStateHidden; }

}  // namespace

bool TxtAppear::Apply(float dt, ParticleRecord& p) {
  const LineReading line = ReadLine(timing);
  if ((p.flags & kPtclTextPhase) != 0 && ComingIn(line.state) && line.presence >= threshold)
    p.flags &= ~kPtclTextPhase;
  if ((p.flags & kPtclTextPhase) != 0) return true;  // still waiting
  // Without an effect the glyph shows at rest.
  if (effect == nullptr) {
    p.life() = 1.0f;
    return true;
  }
  if (threshold >= 0.0f) {
    const float duration = effect->Duration();
    p.life() = duration > 0.0f ? std::min(1.0f, p.life() + dt / duration) : 1.0f;
  } else if (ComingIn(line.state)) {
    p.life() = line.presence;
  }
  effect->GlyphMatrix(p, p.life(), kGlyphAppearing);
  return true;
}

bool TxtDisappear::Apply(float dt, ParticleRecord& p) {
  const LineReading line = ReadLine(timing);
  if ((p.flags & kPtclTextPhase) == 0 && GoingOut(line.state) && threshold >= line.presence)
    p.flags |= kPtclTextPhase;
  if ((p.flags & kPtclTextPhase) == 0) return true;  // not disappearing
  if (effect == nullptr) return true;
  if (threshold <= 1.0f) {
    const float duration = effect->Duration();
    p.life() = duration > 0.0f ? std::max(0.0f, p.life() - dt / duration) : 0.0f;
  } else if (GoingOut(line.state)) {
    p.life() = line.presence;
  }
  effect->GlyphMatrix(p, p.life(), kGlyphDisappearing);
  return true;
}

float PtclTr_CrawlingText::PathLength() const {
  const float extent = path != nullptr ? path->ExtentAlong(0.0f) : 0.0f;
  return std::max(extent, minLength);
}

float PtclTr_CrawlingText::Along() const {
  float s = crawl->scroll + glyphOffset;
  if (crawl->wrap == 0) return s;
  const float round = crawl->leadIn + PathLength();
  // A round of no length has nowhere to wrap to.
  if (!(round > 0.0f)) return s;
  if (crawl->wrapMode == 0) {
    const float m = std::fmod(std::fabs(s), round);
    s = s < 0.0f ? round - m : m;
  } else if (crawl->wrapMode == 1) {
    s = std::fmod(s, round);
  } else {
    return s;
  }
  return s - crawl->leadIn;
}

bool PtclTr_CrawlingText::Apply(float, ParticleRecord& p) {
  if (path == nullptr || crawl == nullptr) return true;
  const float length = PathLength();
  const float s = Along();
  D3DXVECTOR3 point(0.0f, 0.0f, 0.0f), d(0.0f, 0.0f, 0.0f);
  path->PointAtUV(length > 0.0f ? s / length : 0.0f, 0.0f, &point, &d);
  // Off the path along its normal n = (d.y, -d.x) by the glyph's height in the line (a left-to-right stripe
  // answers d pointing back along it, so n points down the scene and the glyph's foot rests on the path).
  const D3DXVECTOR3 n(d.y, -d.x, 0.0f);
  p.position() = point + n * (heightPosition - baseLine);
  // The glyph's y axis turned onto n; along the axis already, none, or a half turn when opposite.
  D3DXMATRIX turn;
  if (n.x * n.x < 1e-6f)
    D3DXMatrixRotationZ(&turn, n.y >= 0.0f ? 0.0f : std::numbers::pi_v<float>);
  else
    D3DXMatrixRotationZ(&turn, std::atan2(-n.x, n.y));
  D3DXMatrixMultiply(&p.rotation, &p.rotation, &turn);
  // The shares of the glyph before the path's start and before its end; a glyph without width shows nothing.
  if (width > 0.0f) {
    p.secondRect[0] = std::min(1.0f, std::max(0.0f, -s) / width);
    p.secondRect[1] = std::min(1.0f, std::max(0.0f, length - s) / width);
  } else {
    p.secondRect[0] = p.secondRect[1] = 0.0f;
  }
  p.secondRect[2] = 0.0f;
  p.secondRect[3] = 1.0f;
  return true;
}
