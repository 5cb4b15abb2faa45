#include "object_model/params/geometric_params.h"

#include "object_model/archive/archive.h"
#include "platform/base/random.h"

namespace {

constexpr float kPi = 3.1415927f;

float DegreesToRadians(unsigned int degrees) { return static_cast<float>(degrees) * kPi / 180.0f; }

}  // namespace

SVI_SmartAngle::SVI_SmartAngle() : MediaParamT<unsigned int>(0u) {
  AddControl(&recompute);
  Recompute();
}

SVI_SmartAngle::SVI_SmartAngle(const SVI_SmartAngle& other) : MediaParamT<unsigned int>(other) {
  AddControl(&recompute);
  Recompute();
}

SVI_SmartAngle& SVI_SmartAngle::operator=(const SVI_SmartAngle& other) {
  MediaParamT<unsigned int>::operator=(other);
  Recompute();
  return *this;
}

void SVI_SmartAngle::Recompute() {
  radians = DegreesToRadians(value);
  D3DXMatrixRotationZ(&rotation, -radians);
  const D3DXVECTOR4 unitX(1.0f, 0.0f, 0.0f, 0.0f);
  D3DXVec4Transform(&direction, &unitX, &rotation);
  D3DXMatrixTranspose(&rotationT, &rotation);
}

MediaDirection::MediaDirection() : MediaParamT<unsigned int>(0u) {
  AddControl(&recompute);
  Recompute();
}

MediaDirection::MediaDirection(const MediaDirection& other) : MediaParamT<unsigned int>(other) {
  AddControl(&recompute);
  Recompute();
}

MediaDirection& MediaDirection::operator=(const MediaDirection& other) {
  MediaParamT<unsigned int>::operator=(other);
  Recompute();
  return *this;
}

void MediaDirection::Recompute() {
  D3DXMatrixRotationZ(&rotation, DegreesToRadians(value));
  const D3DXVECTOR4 unitX(1.0f, 0.0f, 0.0f, 0.0f);
  const D3DXVECTOR4 unitY(0.0f, 1.0f, 0.0f, 0.0f);
  D3DXVec4Transform(&direction, &unitX, &rotation);
  D3DXVec4Transform(&normal, &unitY, &rotation);
}

D3DXVECTOR3 MediaSector::RandomDirection() const {
  const float s = static_cast<float>(spread.value);
  const float u = static_cast<float>(svi_rand()) / 32767.0f * (s - (-s)) + (-s);
  const float a = (360.0f - (static_cast<float>(value) + u)) * kPi / 180.0f;
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, a);
  const D3DXVECTOR3 unitX(1.0f, 0.0f, 0.0f);
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &unitX, &turn);
  return out;
}

MediaQuad::MediaQuad(const MediaQuad& other) : MediaParam() {
  for (int i = 0; i < 4; ++i) corners[i].value = other.corners[i].value;
}

MediaQuad& MediaQuad::operator=(const MediaQuad& other) {
  for (int i = 0; i < 4; ++i) corners[i].value = other.corners[i].value;
  return *this;
}

void MediaQuad::SetCentredRect(const D3DXVECTOR3& c, float w, float h) {
  const float hw = w / 2.0f;
  const float hh = h / 2.0f;
  corners[0].value = D3DXVECTOR3(c.x - hw, c.y - hh, c.z);
  corners[1].value = D3DXVECTOR3(c.x - hw, c.y + hh, c.z);
  corners[2].value = D3DXVECTOR3(c.x + hw, c.y - hh, c.z);
  corners[3].value = D3DXVECTOR3(c.x + hw, c.y + hh, c.z);
}

MediaRectangle::MediaRectangle(const MediaRectangle& other)
    : MediaParam(),
      xMin(other.xMin),
      xMax(other.xMax),
      yMin(other.yMin),
      yMax(other.yMax),
      extra1(other.extra1),
      extra2(other.extra2) {}

MediaRectangle& MediaRectangle::operator=(const MediaRectangle& other) {
  xMin = other.xMin;
  xMax = other.xMax;
  yMin = other.yMin;
  yMax = other.yMax;
  extra1 = other.extra1;
  extra2 = other.extra2;
  return *this;
}

void ReadMediaQuad(DS_IOF_Archive& ar, MediaQuad& quad) {
  for (auto& corner : quad.corners) {
    ar.ReadFloat(corner.value.x);
    ar.ReadFloat(corner.value.y);
    ar.ReadFloat(corner.value.z);
  }
}

namespace {

void ReadWordInto(DS_IOF_Archive& ar, MediaParamTB<int>& param) {
  DWORD word = static_cast<DWORD>(param.value);
  ar.ReadDWord(word);
  param.value = static_cast<int>(word);
}

}  // namespace

void ReadMediaRectangle(DS_IOF_Archive& ar, MediaRectangle& rect) {
  MediaParamTB<int>* const values[] = {&rect.xMin, &rect.xMax, &rect.yMin, &rect.yMax, &rect.extra1, &rect.extra2};
  for (MediaParamTB<int>* param : values) ReadWordInto(ar, *param);
}

void VGeomSpiralParams::Read(DS_IOF_Archive& ar) {
  DWORD ignored = 0;
  ar.ReadDWord(ignored);
  std::uint32_t v = angle.value;
  ar.ReadUInt32(v);
  angle.Set(v, nullptr);
  v = turn.value;
  ar.ReadUInt32(v);
  turn.Set(v, nullptr);
  ar.ReadUInt32(count.value);
  DWORD word = static_cast<DWORD>(mode.value);
  ar.ReadDWord(word);
  mode.value = static_cast<int>(word);
  v = growth.value;
  ar.ReadUInt32(v);
  growth.Set(v, nullptr);
}
