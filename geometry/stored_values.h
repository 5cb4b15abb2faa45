// Stored forms shared by the geometry classes' readers and writers.
#pragma once

#include <cstdint>

#include "object_model/archive/archive.h"
#include "platform/d3dx9/d3dx9math.h"

namespace geometry_io {

// A block's header: its class name, then its version.
inline void WriteHeader(DS_IOF_Archive& ar, const char16_t* name, std::int32_t version = 1) {
  ar.WriteWString(name);
  ar.WriteInt32(version);
}

inline void WriteVector(DS_IOF_Archive& ar, const D3DXVECTOR3& v) {
  ar.WriteFloat(v.x);
  ar.WriteFloat(v.y);
  ar.WriteFloat(v.z);
}

// Three floats over `v`: a field past the end of the data keeps its value from `v`.
inline D3DXVECTOR3 ReadVector(DS_IOF_Archive& ar, D3DXVECTOR3 v) {
  ar.ReadFloat(v.x);
  ar.ReadFloat(v.y);
  ar.ReadFloat(v.z);
  return v;
}

}  // namespace geometry_io
