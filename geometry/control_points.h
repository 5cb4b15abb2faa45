// Animatable control points of curves and paths. Every point is a parameter, so a change notifies the
// listeners of that point.
#pragma once

#include "object_model/params/media_param.h"
#include "object_model/params/safe_ptr.h"
#include "platform/d3dx9/d3dx9math.h"

class DS_IOF_Archive;
class DX_SmartPnt;
class DX_BSplinePnt;
class SVI_CornerBSplinePnt;

// What a point may carry for its editor; no curve operation reads it.
class PointAttachment {
 public:
  virtual ~PointAttachment() = default;
};

// One operation per point class.
class PointVisitor {
 public:
  virtual ~PointVisitor() = default;
  virtual void VisitCorner(SVI_CornerBSplinePnt& point) = 0;
  virtual void VisitBSpline(DX_BSplinePnt& point) = 0;
  virtual void VisitPoint(DX_SmartPnt& point) = 0;
};

class DX_SmartPnt : public MediaParamT<D3DXVECTOR3> {
 public:
  DX_SmartPnt() = default;
  explicit DX_SmartPnt(const D3DXVECTOR3& position) : MediaParamT<D3DXVECTOR3>(position) {}
  // The position and the attachment cell of another point.
  DX_SmartPnt(const DX_SmartPnt& other) : MediaParamT<D3DXVECTOR3>(other), attachment(other.attachment) {}

  virtual void Accept(PointVisitor& visitor) { visitor.VisitPoint(*this); }
  const D3DXVECTOR3& Position() const { return value; }

  DS_SafePtr<PointAttachment> attachment;
};

class DX_BSplinePnt : public DX_SmartPnt {
 public:
  DX_BSplinePnt() = default;
  // At (x, y, 0) with zero handles.
  DX_BSplinePnt(float x, float y) : DX_SmartPnt(D3DXVECTOR3(x, y, 0.0f)) {}
  // At another point's position, sharing its attachment; the handles start at zero.
  explicit DX_BSplinePnt(const DX_SmartPnt& positionOf) : DX_SmartPnt(positionOf) {}
  // A full copy: position and both handles.
  DX_BSplinePnt(const DX_BSplinePnt& other)
      : DX_SmartPnt(other), outgoing(other.outgoing.value), incoming(other.incoming.value) {}

  void Accept(PointVisitor& visitor) override { visitor.VisitBSpline(*this); }

  MediaParamT<D3DXVECTOR3> outgoing;  // offset towards the next point
  MediaParamT<D3DXVECTOR3> incoming;  // offset towards the previous point
};

class SVI_CornerBSplinePnt : public DX_BSplinePnt {
 public:
  SVI_CornerBSplinePnt() = default;
  SVI_CornerBSplinePnt(float x, float y) : DX_BSplinePnt(x, y) {}
  explicit SVI_CornerBSplinePnt(const DX_SmartPnt& positionOf) : DX_BSplinePnt(positionOf) {}
  SVI_CornerBSplinePnt(const SVI_CornerBSplinePnt& other) : DX_BSplinePnt(other) {}
  explicit SVI_CornerBSplinePnt(const DX_BSplinePnt& other) : DX_BSplinePnt(other) {}

  void Accept(PointVisitor& visitor) override { visitor.VisitCorner(*this); }
};

class DX_CamPathPnt : public DX_SmartPnt {
 public:
  DX_CamPathPnt() = default;
  explicit DX_CamPathPnt(const DX_SmartPnt& positionOf) : DX_SmartPnt(positionOf) {}
  DX_CamPathPnt(const DX_CamPathPnt& other)
      : DX_SmartPnt(other), transitionTime(other.transitionTime.value), zoom(other.zoom.value) {}

  void Accept(PointVisitor& visitor) override { visitor.VisitPoint(*this); }

  MediaParamT<float> transitionTime{5.0f};  // seconds to the next point
  MediaParamT<unsigned int> zoom{100u};     // percent
};

// Readers of the stored point blocks.
void ReadSmartPnt(DS_IOF_Archive& archive, DX_SmartPnt& point);
void ReadBSplinePnt(DS_IOF_Archive& archive, DS_SafePtr<DX_BSplinePnt>& cell);
void ReadCamPathPnt(DS_IOF_Archive& archive, DS_SafePtr<DX_CamPathPnt>& cell);
