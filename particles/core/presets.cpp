#include "particles/core/presets.h"

#include "object_model/archive/archive.h"

void SVI_PtclSysPreset::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ar.ReadUInt32(presetValue);
  if (version >= 2) {
    presetFloats.clear();
    // Counts are bounded by the bytes left.
    const std::uint32_t count = ar.ReadCount(4);
    presetFloats.resize(count);
    for (float& f : presetFloats) ar.ReadFloat(f);
  }
  if (version >= 3) {
    presetParams.clear();
    const std::uint32_t count = ar.ReadCount(4);
    presetParams.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t value = 0;
      ar.ReadUInt32(value);
      presetParams.emplace_back(value);
    }
  }
  const DS_IOF_Archive::BlockNesting nesting(ar);
  SVI_PSTree_Root::Read(ar, ar.ReadBaseHeader());
}

void SVI_PartyBalloon::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, firstLightMap);
  ReadSet(ar, secondLightMap);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  SVI_PSTree_Leaf::Read(ar, ar.ReadBaseHeader());
}

void SVI_PartyBalloon::LightMapsOpacity(float out[3]) const {
  out[0] = 1.0f;
  out[1] = firstLightMap.scaled;
  out[2] = secondLightMap.scaled;
}

void SVI_PartyBalloon::Render(SVI_PtclSys_Mesh& owner, std::size_t& index, ID3DXEffect* drawEffect, DS_2D_Light*,
                              std::int32_t*) {
  if (Geometry() == nullptr) return;
  DrawBatchRecord* record = owner.Record(index++);
  // A balloon needs a base image and two light maps: with fewer frame records it draws nothing.
  if (record == nullptr || drawEffect == nullptr || texture.textures.size() < 3) return;
  const char* slots[3] = {"Texture0", "Texture1", "Texture2"};
  for (std::size_t i = 0; i < 3; ++i) drawEffect->SetTexture(slots[i], texture.textures[i].CurrentTexture());
  float opacity[3];
  LightMapsOpacity(opacity);
  drawEffect->SetFloatArray("LightMapsOpacity", opacity, 3);
  record->DrawColorTexWithEffect(drawEffect, "PartyBalloon");
}
