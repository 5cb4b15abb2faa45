#include "geometry/control_points.h"

#include "geometry/paths.h"
#include "geometry/stored_values.h"
#include "object_model/archive/archive.h"

namespace {

using geometry_io::ReadVector;

// A stored point: int32 version, position, outgoing and incoming handles.
constexpr std::size_t kBSplinePointBytes = 4 + 9 * 4;

}  // namespace

void ReadSmartPnt(DS_IOF_Archive& ar, DX_SmartPnt& point) {
  point.value = ReadVector(ar, point.value);
  point.undo.OnParamChanged(nullptr);
  point.attachment = DS_SafePtr<PointAttachment>();
}

void ReadBSplinePnt(DS_IOF_Archive& ar, DS_SafePtr<DX_BSplinePnt>& cell) {
  if (!cell) cell = DS_SafePtr<DX_BSplinePnt>(new DX_BSplinePnt());
  ar.ReadVersion();  // stored, never looked at
  ReadSmartPnt(ar, *cell);
  cell->outgoing.Set(ReadVector(ar, cell->outgoing.value));
  cell->incoming.Set(ReadVector(ar, cell->incoming.value));
}

void ReadCamPathPnt(DS_IOF_Archive& ar, DS_SafePtr<DX_CamPathPnt>& cell) {
  if (!cell) cell = DS_SafePtr<DX_CamPathPnt>(new DX_CamPathPnt());
  const std::uint32_t version = ar.ReadVersion();
  ReadSmartPnt(ar, *cell);
  ar.ReadFloat(cell->transitionTime.value);
  if (static_cast<std::int32_t>(version) > 0) ar.ReadUInt32(cell->zoom.value);
}

void ReadBSplinePntVector(DS_IOF_Archive& ar, std::vector<DS_SafePtr<DX_BSplinePnt>>& points) {
  points.clear();
  const std::uint32_t count = ar.ReadCount(kBSplinePointBytes);
  points.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    DS_SafePtr<DX_BSplinePnt> cell;
    ReadBSplinePnt(ar, cell);
    points.push_back(std::move(cell));
  }
}

void WriteBSplinePntVector(DS_IOF_Archive& ar, const std::vector<DS_SafePtr<DX_BSplinePnt>>& points) {
  ar.WriteInt32(static_cast<std::int32_t>(points.size()));
  for (const auto& point : points) {
    ar.WriteInt32(1);
    for (const D3DXVECTOR3* v : {&point->value, &point->outgoing.value, &point->incoming.value}) {
      ar.WriteFloat(v->x);
      ar.WriteFloat(v->y);
      ar.WriteFloat(v->z);
    }
  }
}
