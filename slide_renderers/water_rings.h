// The water rings background: the slide seen from above through a sheet of water on which drops keep
// falling, a lit height field whose texture coordinates bend the background image (or, in scene mode, the
// whole slide captured by the pre-pass) by refraction. Fixed-function lighting with one directional light.
#pragma once

#include <cstdint>
#include <memory>

#include "player/document/document.h"
#include "slide_renderers/ripple_surface.h"

class DS_WaterRingLight : public DS_2D_Light {
 public:
  DS_WaterRingLight();
  ~DS_WaterRingLight() override = default;

  bool Write(DS_IOF_Archive& ar) const override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  void DrawQuadRange(const MeshDraw& mesh, ID3DXEffect** effect, int firstQuad, int quadCount) override;
  void DrawMeshInstances(const InstancedMesh& mesh) override;
  void DrawSpriteArray(DS_SpriteArrayObj* sprites) override;
  void DrawMeshTwoSided(const InstancedMesh& mesh) override;
  void CreateDeviceObjects() override;
  void SetDeviceStates() override;
  void ReleaseDeviceObjects() override;
  void RenderFinal(const RenderPass* pass) override;
  void RenderBackground(const RenderPass* pass) override;
  void Update(float slideTime) override;
  void SetViewportRect(const QuadVerts& dest) override;
  void SetMode(int fitMode) override;
  void DrawFadeQuad(ScreenQuad* quad) override;
  void DrawTexturedQuad(ScreenQuad* quad) override;
  bool AppendImageRect(ScreenRectList& list) override { return AppendCanvasRect(list); }
  void BeginPrePass() override;
  IDirect3DTexture9** EndPrePass(bool clear) override;
  bool NeedsPrePass() override { return sceneMode.value == 1; }

  // The surface's wave settings from the parameters.
  void ApplySurfaceSettings();
  // Flat water of the grid the image and densities ask for, with one drop.
  void ResizeRipple();
  void DrawWater(IDirect3DTexture9* texture);
  // The water's world transform: the plane seen from the camera above, carried by the scene matrix onto the
  // target that SetViewportRect's projection spans, so that the water lies where the picture would.
  D3DXMATRIX WaterTransform() const;
  void SetMaterial();
  float ImageAspect() const;

  MediaParamT<int> sceneMode{0};
  MediaParamT<unsigned int> waveGain{0u};
  MediaParamT<unsigned int> rowDensity{0u};
  MediaParamT<unsigned int> columnDensity{0u};
  MediaParamT<unsigned int> dropStrength{50u};
  MediaParamT<unsigned int> damping{50u};
  MediaParamT<unsigned int> depth{20u};
  UINTSclaleTo<float> dropRate{1.0f / 60.0f, 0.0f, 30u};
  UINTSclaleTo<float> specularLevel{0.01f, 0.0f, 90u};
  UINTSclaleTo<float> shininess{0.79999995f, 0.0f, 50u};
  std::unique_ptr<RippleSurface> surface = std::make_unique<RippleSurface>();
  D3DXVECTOR4 lightDirection{0.5f, 1.0f, -1.0f, 0.0f};
  D3DCOLORVALUE lightColor{1.0f, 1.0f, 1.0f, 1.0f};
  D3DXMATRIX worldMatrix, viewMatrix, cameraMatrix, projectionMatrix;
  float lastDropTime = 0.0f;
};
