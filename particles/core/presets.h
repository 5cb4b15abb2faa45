// A particle tree saved as a preset (it plays like the tree it holds), and the balloon leaf that blends a
// base image with two light maps.
#pragma once

#include <cstdint>
#include <vector>

#include "particles/core/leaf.h"
#include "particles/core/tree.h"

class SVI_PtclSysPreset final : public SVI_PSTree_Root {
 public:
  // u32 value; from version 2 the floats, from version 3 the parameters; then the root block.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  std::int32_t GetKind() const override { return 3; }

  std::uint32_t presetValue = 0;
  std::vector<float> presetFloats;
  std::vector<MediaParamT<unsigned int>> presetParams;
};

class SVI_PartyBalloon final : public SVI_PSTree_Leaf {
 public:
  // Draws the record with "PartyBalloon": the first three frames as base and light maps.
  void Render(SVI_PtclSys_Mesh& owner, std::size_t& index, ID3DXEffect* effect, DS_2D_Light* renderer,
              std::int32_t* pass) override;
  // u32 first and second light map opacity (set), then the leaf block.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  // (1, first opacity, second opacity).
  void LightMapsOpacity(float out[3]) const;

  UINTSclaleTo<float> firstLightMap{0.01f, 0.0f, 0};
  UINTSclaleTo<float> secondLightMap{0.01f, 0.0f, 0};
};
