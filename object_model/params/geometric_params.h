// Angles, directions, sectors, quads and rectangles with the geometry derived from them.
// Matrices follow the row-vector convention: a vector is transformed as v x M.
#pragma once

#include "object_model/params/listeners.h"
#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "platform/d3dx9/d3dx9math.h"

class DS_IOF_Archive;

// An angle in degrees, turning clockwise on screen (y down): direction (cos r, -sin r).
class SVI_SmartAngle : public MediaParamT<unsigned int> {
 public:
  SVI_SmartAngle();
  SVI_SmartAngle(const SVI_SmartAngle& other);
  SVI_SmartAngle& operator=(const SVI_SmartAngle& other);

  void Recompute();

  float radians = 0.0f;
  D3DXMATRIX rotation;
  D3DXMATRIX rotationT;
  D3DXVECTOR4 direction;
  SmartCalbackCtrl<SVI_SmartAngle> recompute{&SVI_SmartAngle::Recompute, this, this};
};

// A direction in degrees, turning the other way: direction (cos r, sin r), normal (-sin r, cos r).
class MediaDirection : public MediaParamT<unsigned int> {
 public:
  MediaDirection();
  MediaDirection(const MediaDirection& other);
  MediaDirection& operator=(const MediaDirection& other);

  void Recompute();

  D3DXVECTOR4 direction;
  D3DXVECTOR4 normal;
  D3DXMATRIX rotation;
  SmartCalbackCtrl<MediaDirection> recompute{&MediaDirection::Recompute, this, this};
};

// A direction with a spread in degrees on either side of it.
class MediaSector : public MediaDirection {
 public:
  // A unit vector within the spread, drawn from the runtime's random generator.
  D3DXVECTOR3 RandomDirection() const;

  MediaParamT<unsigned int> spread{0};
};

// Four corners: 0 = (-x, -y), 1 = (-x, +y), 2 = (+x, -y), 3 = (+x, +y) around the centre.
class MediaQuad : public MediaParam {
 public:
  MediaQuad() = default;
  MediaQuad(const MediaQuad& other);
  MediaQuad& operator=(const MediaQuad& other);

  // Stores the corners of a w by h rectangle around `centre` without telling anybody.
  void SetCentredRect(const D3DXVECTOR3& centre, float w, float h);

  MediaParamTB<D3DXVECTOR3> corners[4];
};

class MediaRectangle : public MediaParam {
 public:
  MediaRectangle() = default;
  MediaRectangle(const MediaRectangle& other);
  MediaRectangle& operator=(const MediaRectangle& other);

  MediaParamT<int> xMin{0};
  MediaParamT<int> xMax{0};
  MediaParamT<int> yMin{0};
  MediaParamT<int> yMax{0};
  MediaParamTB<int> extra1{0};
  MediaParamTB<int> extra2{0};
};

// Twelve floats: the four corners as x, y, z. Stored straight into the corners.
void ReadMediaQuad(DS_IOF_Archive& ar, MediaQuad& quad);
// Six 4-byte words into the six values, in member order. Stored straight into the values.
void ReadMediaRectangle(DS_IOF_Archive& ar, MediaRectangle& rect);

// The parameters of a spiral figure.
struct VGeomSpiralParams {
  void Read(DS_IOF_Archive& ar);

  SVI_SmartAngle angle;
  SVI_Angle turn{45};
  MediaParamT<unsigned int> count{3};
  MediaParamT<int> mode{0};
  UINTSclaleTo<float> growth{6.2831855e-6f, 0.0f, 100};
};
