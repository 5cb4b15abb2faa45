// Vector and matrix helpers for random directions in the figure plane, scaling about a point and the
// turn between two directions. An angle a in degrees stands for the direction (cos a, -sin a, 0).
#pragma once

#include "platform/d3dx9/d3dx9math.h"

// A fresh random number in [0, 1] from the runtime's shared generator.
float RandomUnit();

D3DXVECTOR3* RandomDirectionZ(D3DXVECTOR3* out, float length, float minDegrees, float maxDegrees);
// As RandomDirectionZ, then turned about y by a second draw within half the span on either side.
D3DXVECTOR3* RandomDirectionZY(D3DXVECTOR3* out, float length, float minDegrees, float maxDegrees);
// Moves a point by -centre, scales it and moves it back.
D3DXMATRIX* MatrixScalingAboutPoint(D3DXMATRIX* out, const D3DXVECTOR3* centre, float sx, float sy, float sz);
// Turns b onto a (unit vectors in the plane): the half turn about z for opposite vectors, the identity for
// parallel or zero ones. The orientation effects share it.
D3DXMATRIX* MatrixRotationFromTo(D3DXMATRIX* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
