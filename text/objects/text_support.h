// Small reading helpers the text objects share: quiet stores of stored integers and the polymorphic read of
// a stored time line.
#pragma once

#include <cstdint>
#include <memory>

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "object_model/params/media_param.h"
#include "object_model/timing/smart_timing.h"
#include "object_model/timing/svi_timing.h"

// Stores a value without telling the listeners; only the change-history copy follows.
template <class T, class V>
void StoreTextValue(MediaParamT<T>& param, V value) {
  param.value = static_cast<T>(value);
  param.undo.OnParamChanged(nullptr);
}

// A 4-byte integer read into the parameter without notification; a read past the end keeps the value.
template <class T>
void ReadQuietly(DS_IOF_Archive& ar, MediaParamT<T>& param) {
  static_assert(sizeof(T) == 4, "a 4-byte parameter");
  if constexpr (std::is_signed_v<T>) {
    std::int32_t v = static_cast<std::int32_t>(param.value);
    ar.ReadInt32(v);
    StoreTextValue(param, v);
  } else {
    std::uint32_t v = static_cast<std::uint32_t>(param.value);
    ar.ReadUInt32(v);
    StoreTextValue(param, v);
  }
}

// A time line stored by class name; null for a class without a reader.
inline std::unique_ptr<SVI_Timing> ReadTimeLine(DS_IOF_Archive& ar) {
  RegisterTimingReaders();
  return ReadPolymorphic<SVI_Timing>(ar);
}
