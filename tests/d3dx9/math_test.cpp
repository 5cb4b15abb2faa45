#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx9/d3dx9math.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kEps = 1e-5f;

void ExpectMatrix(const D3DXMATRIX& m, const float (&want)[16]) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&m._11)[i], want[i], kEps) << "element " << i;
}

void ExpectVec(const D3DXVECTOR3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, kEps);
  EXPECT_NEAR(v.y, y, kEps);
  EXPECT_NEAR(v.z, z, kEps);
}

// Rotating the x axis by a quarter turn about each axis; row vectors, left-handed.
TEST(D3DXMath, RotationsMoveAxesAsTheRowConventionSays) {
  struct Case {
    const char* name;
    D3DXMATRIX m;
    D3DXVECTOR3 in, out;
  };
  D3DXMATRIX rx, ry, rz, ra, rq;
  const D3DXVECTOR3 axis(0, 0, 2);
  D3DXQUATERNION q;
  D3DXQuaternionRotationAxis(&q, &axis, kPi / 2);
  const Case cases[] = {
      {"X", *D3DXMatrixRotationX(&rx, kPi / 2), {0, 1, 0}, {0, 0, 1}},
      {"Y", *D3DXMatrixRotationY(&ry, kPi / 2), {0, 0, 1}, {1, 0, 0}},
      {"Z", *D3DXMatrixRotationZ(&rz, kPi / 2), {1, 0, 0}, {0, 1, 0}},
      {"Axis", *D3DXMatrixRotationAxis(&ra, &axis, kPi / 2), {1, 0, 0}, {0, 1, 0}},
      {"Quaternion", *D3DXMatrixRotationQuaternion(&rq, &q), {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXVECTOR3 r;
    D3DXVec3TransformNormal(&r, &c.in, &c.m);
    ExpectVec(r, c.out.x, c.out.y, c.out.z);
  }
  ExpectMatrix(rz, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(D3DXMath, MultiplyAppliesLeftFirst) {
  D3DXMATRIX s, t, st, ts;
  D3DXMatrixScaling(&s, 2, 3, 4);
  D3DXMatrixTranslation(&t, 10, 20, 30);
  D3DXMatrixMultiply(&st, &s, &t);
  ts = t * s;
  const D3DXVECTOR3 p(1, 1, 1);
  D3DXVECTOR3 r;
  ExpectVec(*D3DXVec3TransformCoord(&r, &p, &st), 12, 23, 34);
  ExpectVec(*D3DXVec3TransformCoord(&r, &p, &ts), 22, 63, 124);
  // Directions ignore translation.
  ExpectVec(*D3DXVec3TransformNormal(&r, &p, &st), 2, 3, 4);
  // Output aliasing an input.
  D3DXMatrixMultiply(&s, &s, &t);
  EXPECT_EQ(s, st);
}

TEST(D3DXMath, TransposeInverseDeterminant) {
  const D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  D3DXMATRIX t;
  ExpectMatrix(*D3DXMatrixTranspose(&t, &m), {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16});
  D3DXMATRIX inv = m;
  float det = 1;
  EXPECT_EQ(D3DXMatrixInverse(&inv, &det, &m), nullptr);  // singular: out untouched
  EXPECT_EQ(det, 0.0f);
  EXPECT_EQ(inv, m);

  D3DXMATRIX a, b, c;
  D3DXMatrixRotationZ(&a, 0.3f);
  D3DXMatrixScaling(&b, 2, 4, 0.5f);
  D3DXMatrixTranslation(&c, 5, -6, 7);
  const D3DXMATRIX abc = a * b * c;
  ASSERT_NE(D3DXMatrixInverse(&inv, &det, &abc), nullptr);
  EXPECT_NEAR(det, 4.0f, kEps);
  ExpectMatrix(abc * inv, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(D3DXMath, DecomposeRecoversScaleRotationTranslation) {
  D3DXMATRIX s, r, t;
  D3DXMatrixScaling(&s, 2, 3, 4);
  D3DXMatrixRotationZ(&r, kPi / 3);
  D3DXMatrixTranslation(&t, 7, 8, 9);
  const D3DXMATRIX m = s * r * t;
  D3DXVECTOR3 scale, trans;
  D3DXQUATERNION q;
  ASSERT_EQ(D3DXMatrixDecompose(&scale, &q, &trans, &m), S_OK);
  ExpectVec(scale, 2, 3, 4);
  ExpectVec(trans, 7, 8, 9);
  EXPECT_NEAR(q.z, std::sin(kPi / 6), kEps);
  EXPECT_NEAR(q.w, std::cos(kPi / 6), kEps);
  D3DXMATRIX back, rebuilt;
  D3DXMatrixRotationQuaternion(&back, &q);
  rebuilt = s * back * t;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&rebuilt._11)[i], (&m._11)[i], 1e-4f);

  D3DXMATRIX flat;
  D3DXMatrixScaling(&flat, 1, 0, 1);
  EXPECT_TRUE(FAILED(D3DXMatrixDecompose(&scale, &q, &trans, &flat)));
}

TEST(D3DXMath, CameraMatrices) {
  const D3DXVECTOR3 eye(0, 0, -1), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX view;
  ExpectMatrix(*D3DXMatrixLookAtLH(&view, &eye, &at, &up), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1});

  D3DXMATRIX proj;
  D3DXMatrixPerspectiveFovLH(&proj, kPi / 2, 2.0f, 1.0f, 11.0f);
  ExpectMatrix(proj, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0});
  const D3DXVECTOR3 nearPt(1, 1, 1), farPt(0, 0, 11);
  D3DXVECTOR3 r;
  ExpectVec(*D3DXVec3TransformCoord(&r, &nearPt, &proj), 0.5f, 1, 0);  // w divide
  ExpectVec(*D3DXVec3TransformCoord(&r, &farPt, &proj), 0, 0, 1);

  D3DXMATRIX lh, rh;
  D3DXMatrixOrthoOffCenterLH(&lh, 0, 800, 600, 0, -5000, 5000);
  ExpectMatrix(lh, {2.0f / 800, 0, 0, 0, 0, -2.0f / 600, 0, 0, 0, 0, 1.0f / 10000, 0, -1, 1, 0.5f, 1});
  D3DXMatrixOrthoOffCenterRH(&rh, 0, 800, 600, 0, -5000, 5000);
  ExpectMatrix(rh, {2.0f / 800, 0, 0, 0, 0, -2.0f / 600, 0, 0, 0, 0, -1.0f / 10000, 0, -1, 1, 0.5f, 1});
  const D3DXVECTOR3 corner(800, 600, 0);
  ExpectVec(*D3DXVec3TransformCoord(&r, &corner, &lh), 1, -1, 0.5f);
}

TEST(D3DXMath, VectorHelpers) {
  const D3DXVECTOR3 zero(0, 0, 0), v(3, 0, 4);
  D3DXVECTOR3 n(9, 9, 9);
  ExpectVec(*D3DXVec3Normalize(&n, &zero), 0, 0, 0);
  ExpectVec(*D3DXVec3Normalize(&n, &v), 0.6f, 0, 0.8f);
  EXPECT_FLOAT_EQ(D3DXVec3Length(&v), 5);
  const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
  D3DXVECTOR3 c;
  ExpectVec(*D3DXVec3Cross(&c, &x, &y), 0, 0, 1);
  EXPECT_FLOAT_EQ(D3DXVec3Dot(&v, &v), 25);

  D3DXMATRIX t;
  D3DXMatrixTranslation(&t, 1, 2, 3);
  const D3DXVECTOR4 p(1, 1, 1, 2), d(1, 1, 1, 0);
  D3DXVECTOR4 r;
  D3DXVec4Transform(&r, &p, &t);
  EXPECT_EQ(r, D3DXVECTOR4(3, 5, 7, 2));  // no divide
  D3DXVec4Transform(&r, &d, &t);
  EXPECT_EQ(r, D3DXVECTOR4(1, 1, 1, 0));
}

}  // namespace
