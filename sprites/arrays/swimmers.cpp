#include "sprites/arrays/swimmers.h"

#include <cmath>

#include "object_model/timing/timing.h"
#include "platform/base/random.h"

namespace {

// A uniform magnitude in [low, high] carrying the sign of `like`.
float WithSignOf(float low, float high, float like) {
  return std::copysign(std::fabs(UniformBetween(low, high)), like);
}

}  // namespace

// ---- Fish ---------------------------------------------------------------------------------------------------

bool DS_FishConstructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadFishBody(ar);
  return true;
}

void DS_FishConstructor::ReadFishBody(DS_IOF_Archive& ar) {
  ReadFiniteFloat(ar, maxSpeedX, maxSpeedX);
  ReadFiniteFloat(ar, maxSpeedY, maxSpeedY);
  ReadSpritePropsBlock(ar);
}

void DS_FishConstructor::InitParticle(SpriteRecord& s) {
  const float vx = UniformBetween(-maxSpeedX, maxSpeedX);
  const float vy = UniformBetween(-maxSpeedY, maxSpeedY);
  s.centre = RandomPointInView();
  s.vecA = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  s.velocity = D3DXVECTOR3(vx, vy, 0.0f);
  Shape(s);
  Recolour(s);
  if (vx < 0.0f) s.halfWidth = -s.halfWidth;
}

void DS_FishConstructor::UpdateParticle(SpriteRecord& s) {
  s.centre.x += s.velocity.x * viewStep;
  s.centre.y += s.velocity.y * viewStep;
  const ViewEdges e = Edges();
  const float hw = std::fabs(s.halfWidth);
  // Horizontally a fish turns once it is wholly outside; vertically as soon as it crosses the edge.
  if (e.left > s.centre.x + hw) {
    s.velocity.x = std::fabs(s.velocity.x);
    s.halfWidth = hw;
    changed = true;
  } else if (s.centre.x - hw > e.right) {
    s.velocity.x = -std::fabs(s.velocity.x);
    s.halfWidth = -hw;
    changed = true;
  }
  if (e.top > s.centre.y - s.halfHeight) {
    s.velocity.y = std::fabs(s.velocity.y);
    changed = true;
  } else if (s.centre.y + s.halfHeight > e.bottom) {
    s.velocity.y = -std::fabs(s.velocity.y);
    changed = true;
  }
  // At most one random change a second of local time, keeping the direction of vx.
  if (viewPrevTime - s.timer > 1.0f) {
    s.timer = viewPrevTime;
    if (svi_rand() & 1) {
      s.velocity.x = WithSignOf(-maxSpeedX, maxSpeedX, s.velocity.x);
      s.velocity.y = UniformBetween(-maxSpeedY, maxSpeedY);
      s.velocity.z = 0.0f;
      changed = true;
    }
  }
}

// ---- Ghost --------------------------------------------------------------------------------------------------

DS_GhostConstructor::DS_GhostConstructor() {
  maxSpeedX = 50.0f;
  maxSpeedY = 50.0f;
  fadeRate = 0.66f;
  transparency.Set(50, nullptr);
  scaleMin = scaleMax = 1.0f;
  timing.flags |= 1;
  extra = 2;
  timing.timeMode.value = 1;
}

bool DS_GhostConstructor::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  {
    const DS_IOF_Archive::BlockNesting nesting(ar);
    ar.ReadBaseHeader();
    ReadFishBody(ar);
  }
  if (version < 2) {
    // Older ghosts hid and showed themselves at random: a random line without pauses and 1.5 s fades.
    auto* line = dynamic_cast<SVI_RandomTimeLine*>(CreateTimingByName(u"SVI_RandomTimeLine"));
    if (line) {
      line->params.hiddenMin.value = line->params.hiddenMax.value = 0;
      line->params.shownMin.value = line->params.shownMax.value = 0;
      line->params.fadeIn.Set(150, nullptr);
      line->params.fadeOut.Set(150, nullptr);
      timing.value = kKindRandom;
      timing.SetTimeLine(line);
    }
  }
  return true;
}

void DS_GhostConstructor::InitParticle(SpriteRecord& s) {
  DS_FishConstructor::InitParticle(s);
  s.opacity = UniformRandom();
}

void DS_GhostConstructor::UpdateParticle(SpriteRecord& s) {
  DS_FishConstructor::UpdateParticle(s);
  SVI_Timing* line = CurrentTimeLine();
  const std::int32_t state = line ? line->GetState() : kStateShown;
  if (state == kStateHidden) {
    reappear = true;
  } else if (reappear) {
    // `reappear` belongs to the object: only the first ghost updated after the hidden phase moves.
    InitParticle(s);
    changed = true;
    reappear = false;
  }
  s.opacity = Presence();
  Recolour(s);
}

// ---- Bird ---------------------------------------------------------------------------------------------------

bool DS_BirdConstructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadBaseHeader();
  ReadFishBody(ar);
  return true;
}

void DS_BirdConstructor::UpdateParticle(SpriteRecord& s) {
  DS_FishConstructor::UpdateParticle(s);
  if (0.7f * maxSpeedY > std::fabs(s.velocity.y)) s.velocity.y = s.velocity.y * 0.3f / 0.7f + 0.7f * maxSpeedY;
  if (0.7f * maxSpeedX > std::fabs(s.velocity.x)) s.velocity.x = WithSignOf(0.7f * maxSpeedX, maxSpeedX, s.velocity.x);
}

void RegisterSwimmerReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, DS_FishConstructor>(u"DS_FishConstructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_GhostConstructor>(u"DS_GhostConstructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_BirdConstructor>(u"DS_BirdConstructor");
}
