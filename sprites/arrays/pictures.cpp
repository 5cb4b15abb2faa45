#include "sprites/arrays/pictures.h"

#include <cmath>

#include "platform/base/random.h"

namespace {

constexpr float kPi = 3.1415927f;

// Stores a coordinate through its change history without telling the other listeners.
void StoreQuietly(MediaParamT<int>& coordinate, float v) {
  coordinate.value = TruncateToInt32(v);
  coordinate.undo.OnParamChanged(nullptr);
}

}  // namespace

// ---- Static pictures ----------------------------------------------------------------------------------------

DS_StatObjConstructor::DS_StatObjConstructor() { D3DXMatrixIdentity(&turn); }

bool DS_StatObjConstructor::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadMediaRectangle(ar, area);
  ar.ReadUInt32(rotation.value);
  if (version < 2) {
    // Older files kept the flips here; a sprite block of version 5 or more overwrites them.
    for (MediaParamT<int>* flip : {&flipVertical, &flipHorizontal}) {
      std::uint32_t v = static_cast<std::uint32_t>(flip->value);
      ar.ReadUInt32(v);
      flip->value = static_cast<int>(v);
    }
  }
  ReadSpritePropsBlock(ar);
  return true;
}

QuadVerts DS_StatObjConstructor::GetViewQuad() const {
  QuadVerts q;
  const auto l = static_cast<float>(area.xMin.value), r = static_cast<float>(area.xMax.value);
  const auto t = static_cast<float>(area.yMin.value), b = static_cast<float>(area.yMax.value);
  q.SetRect(l, t, r - l, b - t);
  return q;
}

void DS_StatObjConstructor::InitParticle(SpriteRecord& s) {
  const auto cx = static_cast<float>(area.extra1.value), cy = static_cast<float>(area.extra2.value);
  s.centre = D3DXVECTOR3(cx, cy, 0.0f);
  Shape(s);
  Recolour(s);
  D3DXMatrixRotationZ(&turn, static_cast<float>(rotation.value) * -kPi / 180.0f);
  const D3DXVECTOR3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f);
  D3DXVec3TransformCoord(&s.axisX, &x, &turn);
  D3DXVec3TransformCoord(&s.axisY, &y, &turn);
  const float dx = std::fabs(s.halfWidth * s.axisX.x) + std::fabs(s.halfHeight * s.axisY.x);
  const float dy = std::fabs(s.halfHeight * s.axisY.y) + std::fabs(s.halfWidth * s.axisX.y);
  StoreQuietly(area.xMin, cx - dx);
  StoreQuietly(area.xMax, cx + dx);
  StoreQuietly(area.yMin, cy - dy);
  StoreQuietly(area.yMax, cy + dy);
}

// ---- Flowers ------------------------------------------------------------------------------------------------

bool DS_FlowerConstructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  timing.flags |= 1;
  extra = 6;
  timing.timeMode.value = 2;
  ReadFiniteFloat(ar, flowerSway, 1.5f);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  DS_StatObjConstructor::Read(ar, ar.ReadBaseHeader());
  return true;
}

void DS_FlowerConstructor::UpdateParticle(SpriteRecord& s) {
  const float angle = std::sin(spriteSpeed.time + s.velocity.y) * flowerSway + 90.0f;
  const float shear = 1.0f / std::tan(DegreesToRadians(180.0f - angle));
  const D3DXVECTOR3 sheared(shear, 1.0f, 0.0f);
  D3DXVec3TransformCoord(&s.axisY, &sheared, &turn);
  // The foot of the stem stays where the unswayed picture had it.
  s.centre.x = static_cast<float>(area.extra1.value) - s.axisX.x * s.halfHeight * shear;
  s.centre.y = static_cast<float>(area.extra2.value) - s.axisX.y * s.halfHeight * shear;
}

std::uint32_t DS_FlowerConstructor::FadeColour(std::uint32_t argb) {
  return timing.timeMode.value == 1 ? DS_StatObjConstructor::FadeColour(argb) : argb;
}

// ---- Discharges ---------------------------------------------------------------------------------------------

bool DS_DischargeConstructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  DS_StatObjConstructor::Read(ar, ar.ReadBaseHeader());
  return true;
}

std::int32_t DS_DischargeConstructor::NextFrame(std::int32_t frame) {
  const std::int32_t frames = Frames();
  if (frames <= 1) return 0;
  std::int32_t next = frame;
  while (next == frame) next = svi_rand() % frames;
  return next;
}

void RegisterPictureReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, DS_StatObjConstructor>(u"DS_StatObjConstructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_FlowerConstructor>(u"DS_FlowerConstructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_DischargeConstructor>(u"DS_DischargeConstructor");
}
