#include "geometry/vector_utils.h"

#include <cmath>

#include "platform/base/random.h"

namespace {
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
}

float RandomUnit() { return static_cast<float>(svi_rand()) / 32767.0f; }

D3DXVECTOR3* RandomDirectionZ(D3DXVECTOR3* out, float length, float minDegrees, float maxDegrees) {
  const D3DXVECTOR3 base(length, 0.0f, 0.0f);
  const float a = minDegrees + RandomUnit() * (maxDegrees - minDegrees);
  D3DXMATRIX rotation;
  D3DXMatrixRotationZ(&rotation, -a * kDegreesToRadians);
  D3DXVec3TransformCoord(out, &base, &rotation);
  return out;
}

D3DXVECTOR3* RandomDirectionZY(D3DXVECTOR3* out, float length, float minDegrees, float maxDegrees) {
  RandomDirectionZ(out, length, minDegrees, maxDegrees);
  const float span = maxDegrees - minDegrees;
  const float b = -span / 2.0f + RandomUnit() * span;
  D3DXMATRIX rotation;
  D3DXMatrixRotationY(&rotation, b * kDegreesToRadians);
  const D3DXVECTOR3 in = *out;
  D3DXVec3TransformCoord(out, &in, &rotation);
  return out;
}

D3DXMATRIX* MatrixScalingAboutPoint(D3DXMATRIX* out, const D3DXVECTOR3* centre, float sx, float sy, float sz) {
  // Translation(-c) x Scaling(s) x Translation(c), written out: the scaling with c - c x s as its translation.
  *out = D3DXMATRIX();
  out->_11 = sx;
  out->_22 = sy;
  out->_33 = sz;
  out->_44 = 1.0f;
  out->_41 = -centre->x * sx + centre->x;
  out->_42 = -centre->y * sy + centre->y;
  out->_43 = -centre->z * sz + centre->z;
  return out;
}

D3DXMATRIX* MatrixRotationFromTo(D3DXMATRIX* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  D3DXMatrixIdentity(out);
  D3DXVECTOR3 k;
  D3DXVec3Cross(&k, a, b);
  const float length = D3DXVec3Length(&k);
  if (length > 0.0f) {
    const float cs = D3DXVec3Dot(a, b);
    const float s = k.z < 0.0f ? -length : length;
    out->m[0][0] = cs;
    out->m[1][1] = cs;
    out->m[0][1] = -s;
    out->m[1][0] = s;
  } else if (D3DXVec3Dot(a, b) < 0.0f) {
    // Opposite directions: the half turn about z.
    out->m[0][0] = -1.0f;
    out->m[1][1] = -1.0f;
  }
  return out;
}
