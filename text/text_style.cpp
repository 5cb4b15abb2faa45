#include "text/text_style.h"

#include "object_model/archive/archive.h"

DS_IOF_Archive& TextStyleFill::Read(DS_IOF_Archive& ar, TextStyleFill& fill) {
  (void)ar.ReadVersion();
  ar.ReadWString(fill.face.value);
  ar.ReadUInt32(fill.height.value);
  ar.ReadInt32(fill.style1.value);
  ar.ReadInt32(fill.style2.value);
  ar.ReadDWord(fill.colour.value);
  ReadSet(ar, fill.transparency);
  return ar;
}

DS_IOF_Archive& TextStyleFill::Write(DS_IOF_Archive& ar, const TextStyleFill& fill) {
  ar.WriteInt32(fill.version);
  ar.WriteWString(fill.face.value);
  ar.WriteUInt32(fill.height.value);
  ar.WriteInt32(fill.style1.value);
  ar.WriteInt32(fill.style2.value);
  ar.WriteDWord(fill.colour.value);
  ar.WriteUInt32(fill.transparency.value);
  return ar;
}

DS_IOF_Archive& TextStyle::Read(DS_IOF_Archive& ar, TextStyle& style) {
  const std::uint32_t stored = ar.ReadVersion();
  ar.ReadWString(style.text.value);
  TextStyleFill::Read(ar, style.fill);
  ar.ReadInt32(style.vertical.value);
  ar.ReadInt32(style.horizontal.value);
  // The third integer arrived with version 2.
  if (stored >= 2) ar.ReadInt32(style.third.value);
  return ar;
}

DS_IOF_Archive& TextStyle::Write(DS_IOF_Archive& ar, const TextStyle& style) {
  ar.WriteInt32(style.version);
  ar.WriteWString(style.text.value);
  TextStyleFill::Write(ar, style.fill);
  ar.WriteInt32(style.vertical.value);
  ar.WriteInt32(style.horizontal.value);
  ar.WriteInt32(style.third.value);
  return ar;
}

DS_IOF_Archive& TextEffectLayer::Read(DS_IOF_Archive& ar, TextEffectLayer& layer) {
  ar.ReadInt32(layer.mode.value);
  ar.ReadDWord(layer.colour.value);
  ReadSet(ar, layer.transparency);
  ar.ReadUInt32(layer.amount.value);
  return ar;
}
