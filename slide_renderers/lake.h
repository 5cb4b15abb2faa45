// The lake background: the lower band of the slide's picture turned into a lake mirroring the strip above
// it, shifted by a bump map whose environment matrix turns over time (fixed-function bump mapping), tinted
// towards the bottom, with a soft fade strip along the water line. Drawn with the background.
#pragma once

#include <cstdint>

#include "object_model/params/colour_params.h"
#include "platform/base/com_ref.h"
#include "platform/d3d9/d3d9.h"
#include "platform/base/guid.h"
#include "player/document/document.h"

class FakeLake2D : public DS_2D_Light {
 public:
  struct LakeVertex {
    float x, y, z;
    float bu, bv;  // bump map
    float ru, rv;  // reflection
  };
  static constexpr DWORD kLakeFvf = D3DFVF_XYZ | D3DFVF_TEX2;
  static constexpr std::int32_t kMaxReflectionLevel = 5;

  FakeLake2D();
  ~FakeLake2D() override = default;

  bool Write(DS_IOF_Archive& ar) const override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  void DrawSpriteArray(DS_SpriteArrayObj* sprites) override;
  void DrawPreparedMesh(PreparedMesh* mesh, const RenderPass* pass) override;
  void CreateDeviceObjects() override;
  void SetDeviceStates() override;
  void RenderBackground(const RenderPass* pass) override;
  void Update(float slideTime) override;
  void OnImageChanged() override;
  bool AppendImageRect(ScreenRectList& list) override { return AppendCanvasRect(list); }

  // The band's height as a fraction of the image: the horizon's, kept between one image row and a half.
  float BandFraction() const;
  // Side of the square reflection texture: 128 << level, the level clamped to 0..5.
  UINT ReflectionSize() const;
  void UpdateLakeGeometry();
  void CopyReflection();
  void SetBumpStates();
  // The bump matrix of the current phase.
  void UpdateBumpMatrix();

  MediaSpeedParam bumpSpeed;
  UINTSclaleTo<float> bumpTiling{0.01f, 0.0f, 100u};
  UINTSclaleTo<float> horizon{-0.005f, 0.5f, 25u};
  UINTSclaleTo<float> smoothness{0.01f, 0.0f, 100u};
  UINTSclaleTo<float> tintStrength{0.008f, 0.0f, 31u};
  UINTSclaleTo<float> edgeFade{0.01f, 0.0f, 58u};
  MediaParamT<unsigned int> bumpAmplitude{25u};
  MediaParamT<unsigned int> edgeHeight{7u};
  MediaParamT<int> reflectionLevel{1};
  SmartCOLORREF lakeColor{0x408000u};

  ComRef<IDirect3DTexture9> reflection;
  ColorQuad tintQuad, edgeQuad;
  float bumpMatrix[2][2] = {{0.04f, 0.0f}, {0.0f, 0.04f}};
  QuadRecord lakeQuad;
  GUID normalMapGuid{};
  svi_string normalMapName;
  std::uint8_t normalMapFlag = 1;
  ComRef<IDirect3DTexture9> normalMap;
  std::uint8_t rebuild = 1;
  // Where the band and the mirrored strip lie (image pixels), as the last layout placed them.
  float waterLine = 0.0f;
  float edgeTop = 0.0f;
};
