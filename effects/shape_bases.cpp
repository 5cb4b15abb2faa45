#include "effects/shape_bases.h"

#include <cmath>

#include "platform/d3dx9/d3dx9effect.h"

namespace {

constexpr float kPi = 3.1415927f;

// The line through a and b as (A, B, C) with A x + B y + C = 0 and (A, B) of length 1.
void LineThrough(float ax, float ay, float bx, float by, float out[3]) {
  const float a = ay - by, b = bx - ax, c = ax * by - ay * bx;
  const float len = std::sqrt(a * a + b * b);
  const float k = len > 0.0f ? 1.0f / len : 0.0f;
  out[0] = a * k;
  out[1] = b * k;
  out[2] = c * k;
}

void Unit(float x, float y, float out[2]) {
  const float len = std::sqrt(x * x + y * y);
  const float k = len > 0.0f ? 1.0f / len : 0.0f;
  out[0] = x * k;
  out[1] = y * k;
}

D3DXMATRIX RotationAbout(float cb, float sb, float px, float py) {
  return D3DXMATRIX(cb, -sb, 0, 0, sb, cb, 0, 0, -px * cb - py * sb, px * sb - py * cb, 1, 0, 0, 0, 0, 1);
}

}  // namespace

void CanvasSize(float* w, float* h) {
  const RenderContext* context = RenderContext::Current();
  *w = context && context->imageWidth != 0.0f ? context->imageWidth : 1.0f;
  *h = context && context->imageHeight != 0.0f ? context->imageHeight : 1.0f;
}

// ---- DS_DirectionBased ----------------------------------------------------------------------

DS_DirectionBased::DS_DirectionBased() {
  direction.AddControl(&directionCtrl);
  UpdateDirection();
}

DS_DirectionBased::DS_DirectionBased(const DS_DirectionBased& other)
    : DS_FX_Constructor(other), amount(other.amount), direction(other.direction) {
  direction.AddControl(&directionCtrl);
  UpdateDirection();
}

void DS_DirectionBased::UpdateDirection() {
  D3DXMATRIX r;
  const auto turn = static_cast<std::int32_t>(360u - direction.value);
  D3DXMatrixRotationZ(&r, static_cast<float>(turn) * kPi / 180.0f);
  const D3DXVECTOR4 x(1.0f, 0.0f, 0.0f, 0.0f);
  D3DXVec4Transform(&directionVector, &x, &r);
}

bool DS_DirectionBased::ReadDirectionBlock(DS_IOF_Archive& ar) {
  ar.ReadBaseHeader();
  ReadSet(ar, amount);
  // Stored directly: the copy that draws computes its vector.
  ar.ReadUInt32(direction.value);
  direction.undo.OnParamChanged(nullptr);
  return ReadFxBase(*this, ar);
}

// ---- DS_CentralBased ------------------------------------------------------------------------

bool DS_CentralBased::ReadCentre(DS_IOF_Archive& ar) {
  D3DXVECTOR3 c = centre.value;
  ReadFiniteFloat(ar, c.x);
  ReadFiniteFloat(ar, c.y);
  ReadFiniteFloat(ar, c.z);
  centre.value = c;
  centre.undo.OnParamChanged(nullptr);
  return ReadFxBase(*this, ar);
}

void DS_CentralBased::SetCenterParam(DS_2D_Light* renderer) {
  SetSharedParams(renderer);
  float w = 1.0f, h = 1.0f;
  CanvasSize(&w, &h);
  const float ox = UsesOffset() ? offset.x : 0.0f, oy = UsesOffset() ? offset.y : 0.0f;
  SetFloats(effect, "Center", {(centre.value.x + ox) / w, (centre.value.y + oy) / h});
}

// ---- DS_LineBased ---------------------------------------------------------------------------

DS_LineBased::DS_LineBased(const DS_LineBased& other) : DS_CentralBased(other), lineDirection(other.lineDirection) {
  lineDirection.Recompute();
  for (int i = 0; i < 3; ++i) {
    ln[i] = other.ln[i];
    lt[i] = other.lt[i];
  }
}

bool DS_LineBased::ReadLineBlock(DS_IOF_Archive& ar) {
  ar.ReadBaseHeader();
  ar.ReadUInt32(lineDirection.value);
  lineDirection.undo.OnParamChanged(nullptr);
  lineDirection.Recompute();
  return ReadCentre(ar);
}

void DS_LineBased::AcquireEffect(IDirect3DTexture9* mask) {
  DS_CentralBased::AcquireEffect(mask);
  UpdateLines();
}

void DS_LineBased::UpdateLines() {
  float w = 1.0f, h = 1.0f;
  CanvasSize(&w, &h);
  D3DXVECTOR3 p = centre.value;
  if (IsFullScreen() && UsesOffset()) p += offset;
  const D3DXVECTOR4& d = lineDirection.direction;
  const D3DXVECTOR4& n = lineDirection.normal;
  const float ax = p.x / w, ay = p.y / h;
  LineThrough(ax, ay, (d.x + p.x) / w, (p.y - d.y) / h, ln);
  LineThrough(ax, ay, (n.x + p.x) / w, (p.y - n.y) / h, lt);
}

void DS_LineBased::SetLineParams(DS_2D_Light* renderer) {
  SetCenterParam(renderer);
  float w = 1.0f, h = 1.0f;
  CanvasSize(&w, &h);
  SetFloats(effect, "Ln", {ln[0], ln[1], ln[2]});
  SetFloats(effect, "Lt", {lt[0], lt[1], lt[2]});
  float t[2], n[2];
  Unit(lineDirection.normal.x / w, -lineDirection.normal.y / h, t);
  Unit(lineDirection.direction.x / w, -lineDirection.direction.y / h, n);
  SetFloats(effect, "t", {t[0], t[1]});
  SetFloats(effect, "n", {n[0], n[1]});
}

// ---- DS_PerspectiveBased --------------------------------------------------------------------

DS_PerspectiveBased::DS_PerspectiveBased() { lineDirection.Set(90u); }

bool DS_PerspectiveBased::ReadPerspectiveBlock(DS_IOF_Archive& ar) {
  ar.ReadBaseHeader();
  ReadSet(ar, tilt);
  ReadSet(ar, distance);
  ar.ReadUInt32(lineDirection.value);
  lineDirection.undo.OnParamChanged(nullptr);
  lineDirection.Recompute();
  return ReadCentre(ar);
}

void DS_PerspectiveBased::SetPerspectiveParams(DS_2D_Light* renderer) {
  if (!effect) return;
  const float ca = std::cos(tilt.scaled), sa = std::sin(tilt.scaled);
  const float d = distance.scaled, e = depthRatio.scaled;
  // A tilt of 0 sends infinite third and fourth components, as stored projects expect.
  SetFloats(effect, "Perspective", {ca, sa / d, e * ca * d / sa, (1.0f - e) * ca * d / sa});
  const float width = ImageWidth(renderer), height = ImageHeight(renderer);
  const float px = centre.value.x / width, py = centre.value.y / height;
  const float beta = -static_cast<float>(lineDirection.value) * kPi / 180.0f;
  const float cb = std::cos(beta), sb = std::sin(beta);
  const D3DXMATRIX r2 = RotationAbout(cb, sb, px, py);
  effect->SetMatrix("r_matrix2", &r2);
  const D3DXMATRIX r(cb, sb, 0, 0, -sb, cb, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  D3DXMATRIX s, rs, r5;
  D3DXMatrixScaling(&s, width, height, 1.0f);
  D3DXMatrixMultiply(&rs, &r, &s);
  D3DXMatrixMultiply(&r5, &rs, &r2);
  effect->SetMatrix("r_matrix5", &r5);
  if (renderer && renderer->GetBackgroundQuad())
    if (const RenderContext* context = RenderContext::Current()) {
      D3DXMATRIX wvp;
      context->GetWorldViewProj(&wvp, renderer->GetBackgroundQuad()->world);
      effect->SetMatrix("WorldViewProj", &wvp);
    }
}

void SetRotationMatrices(DS_2D_Light* renderer, ID3DXEffect* effect, float degrees, const D3DXVECTOR3& point) {
  if (!effect) return;
  const UINT iw = renderer ? renderer->GetImageWidth() : 0, ih = renderer ? renderer->GetImageHeight() : 0;
  const float width = iw ? static_cast<float>(iw) : 1.0f, height = ih ? static_cast<float>(ih) : 1.0f;
  const float beta = -(degrees + 90.0f) * kPi / 180.0f;
  const float cb = std::cos(beta), sb = std::sin(beta);
  const float px = point.x / width, py = point.y / height;
  const D3DXMATRIX r2 = RotationAbout(cb, sb, px, py);
  effect->SetMatrix("r_matrix2", &r2);
  const D3DXMATRIX r5(cb, sb, 0, 0, -sb, cb, 0, 0, px, py, 1, 0, 0, 0, 0, 1);
  effect->SetMatrix("r_matrix5", &r5);
}
