// The glass ball background: the whole slide (background and scene objects) drawn into the pre-pass target
// and shown inside a turning glass ball, a lens bent by a fixed-function bump map over the captured
// picture, framed by overlays, an optional stand and a backdrop (a gradient or an image fitted to the view).
#pragma once

#include <cstdint>
#include <vector>

#include "object_model/params/colour_params.h"
#include "platform/base/com_ref.h"
#include "platform/d3d9/d3d9.h"
#include "player/document/document.h"

struct IDirect3DVertexBuffer9;

class DS_GlassBallLight : public DS_2D_Light {
 public:
  struct BallVertex {
    float x, y, z;
    float u, v;
    float u2, v2;
  };
  static constexpr DWORD kBallFvf = D3DFVF_XYZ | D3DFVF_TEX2;
  static constexpr UINT kBumpSize = 256;
  static constexpr UINT kMaskSize = 1024;
  static constexpr UINT kGradientSize = 256;

  DS_GlassBallLight();
  ~DS_GlassBallLight() override;

  bool Write(DS_IOF_Archive& ar) const override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  void PushState(int width, int height, int fitMode) override;
  void PopState() override;
  void CreateDeviceObjects() override;
  void SetDeviceStates() override;
  void ReleaseDeviceObjects() override;
  void RenderFinal(const RenderPass* pass) override;
  void Update(float slideTime) override;
  void SetViewportRect(const QuadVerts& dest) override;
  void SetMode(int fitMode) override;
  bool AppendImageRect(ScreenRectList& list) override { return AppendCanvasRect(list); }
  bool NeedsPrePass() override { return true; }

  // The generated textures; each replaces the previous one and stays null when it cannot be made.
  HRESULT CreateBumpMap();
  void CreateGradient();
  void CreateDiscMask();
  void UpdateCameraNumbers();
  void SetBallTransforms(bool forBall);
  // k of the lens offset: 1.5 - (magnification / 2, whole) x 0.01.
  static float LensOffsetFactor(unsigned int magnification);
  // The background's whole-number width / height quotient, 1 when that is 0 or has no value.
  static UINT WholeAspect(UINT width, UINT height);
  // The triangle wave of rotation mode 3 at a rotation angle.
  static float SwingPhase(float angle);
  // The scroll offset s of rotation modes 1 and 2 at a rotation angle.
  static float ScrollOffset(int mode, float angle);
  // The rotation angle and previous time every glass-ball renderer shares; a test starts from zero.
  static float& SharedAngle();
  static void ResetSharedRotation();

  DS_ImageFileLink overlay1Image{58, u"assetpack.dll"};
  DS_ImageFileLink overlay2Image{59, u"assetpack.dll"};
  DS_ImageFileLink standImage{184, u"assetpack.dll"};
  DS_ImageFileLink backdropImage{5, u"assetpack.dll"};
  UINTSclaleTo<float> rotationSpeed{0.03f, 0.0f, 33u};
  MediaParamTB<POINT> ballPosition{POINT{0, 0}};
  MediaParamT<unsigned int> ballSize{100u};
  MediaParamT<unsigned int> magnification{0u};
  MediaParamT<int> overlay1On{1};
  MediaParamT<int> overlay2On{1};
  MediaParamT<int> standOn{0};
  MediaParamT<int> useBackdropImage{0};
  MediaParamT<int> rotationMode{3};
  SmartCOLORREF topColor{0u};
  SmartCOLORREF bottomColor{0u};

  ComRef<IDirect3DVertexBuffer9> ballBuffer;
  ComRef<IDirect3DVertexBuffer9> standBuffer;
  ComRef<IDirect3DTexture9> bumpMap;
  ComRef<IDirect3DTexture9> discMask;
  ComRef<IDirect3DTexture9> gradient;
  TextureInfo backdrop;  // one reference held
  ComRef<IDirect3DTexture9> overlay1, overlay2, stand;
  ScreenQuad bars[4];
  ScreenQuad backdropQuad;
  ScreenQuad scrollQuads[2];

  float swingPhase = 0.0f;
  float cameraZ = -600.0f, lensScale = 1.0f, swingAmplitude = 0.0f;
  float fitScaleY = 1.0f, fitScaleX = 1.0f;
  std::int32_t viewMode = 1;
  float panX = 0.0f, panY = 0.0f, zoomX = 1.0f, zoomY = 1.0f;
  bool inSubView = false;
  std::vector<std::uint8_t> savedSubView;
  D3DXMATRIX textureMatrix;

 private:
  // The view size the layout uses: the back buffer, or the pushed view inside a sub-view.
  void LayoutSize(float* w, float* h) const;
  void DrawBall(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer);
  void TakeStoreTextures();
};
