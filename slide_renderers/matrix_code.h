// The matrix code background: columns of glyphs from a strip image falling or scrolling over the slide's
// picture (or lit by its luminance over black), drawn through the background's camera transform behind or
// in front of the scene objects.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "object_model/params/colour_params.h"
#include "player/document/document.h"
#include "platform/base/com_ref.h"
#include "platform/d3d9/d3d9.h"
#include "slide_renderers/glyph_rain.h"

class DS_MatrixCodeLight : public DS_2D_Light {
 public:
  // Most quads one glyph mesh holds: 16-bit indices reach 4 x 16,383 vertices.
  static constexpr std::int64_t kQuadsPerMesh = 16383;

  DS_MatrixCodeLight();
  ~DS_MatrixCodeLight() override;

  bool Write(DS_IOF_Archive& ar) const override;
  // The block after its class name and version, ending with the "DS_2D_Light" block.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  void CreateDeviceObjects() override;
  void SetDeviceStates() override;
  void RenderFinal(const RenderPass* pass) override;
  void RenderBackground(const RenderPass* pass) override;
  void Update(float slideTime) override { time = slideTime; }
  void SetMode(int fitMode) override;
  void DrawTexturedQuad(ScreenQuad* quad) override;
  bool AppendImageRect(ScreenRectList& list) override { return AppendCanvasRect(list); }
  void OnImageChanged() override;

  // The settings from the parameters: cell size at least 1, speed clamped to 1..100.
  void ApplySettings();
  // Glyphs of a strip image w x h: h / w + 2, at most 255; `previous` for an image without width.
  static std::int32_t GlyphCountFor(UINT width, UINT height, std::int32_t previous);
  void RebuildRain();
  void RebuildMeshes();
  void RebuildLuminanceMap();
  // One step of the rain and the rewrite of every quad; once per drawn frame.
  void StepRain();
  void DrawGlyphs();
  // The glyph colour of a quad (D3DCOLOR), with the colour mask applied.
  D3DCOLOR QuadColor(const GlyphQuad& quad) const;

  MediaParamT<unsigned int> cellSize{16u};
  MediaParamT<unsigned int> speed{20u};
  MediaParamT<unsigned int> mutatingCells{50u};
  MediaParamT<int> flashes{0};
  MediaParamT<int> colorMode{0};
  MediaParamT<int> dropMode{2};
  MediaParamT<int> inFront{0};
  SmartCOLORREF glyphColor{0u};
  SmartCOLORREF highlightColor{0u};
  // Percent; `scaled` is the glyph brightness 1 - value / 100.
  UINTSclaleTo<float> transparency{-0.01f, 1.0f, 0u};
  DS_ImageFileLink glyphImage{40, u"assetpack.dll"};

  std::int64_t capacity = 0;
  std::vector<QuadMeshLayer> meshes;
  ComRef<IDirect3DTexture9> glyphTexture;
  // The meshes' locked vertices during a step (kept, so a frame allocates nothing).
  std::vector<QuadMeshLayer::Vertex*> lockedMeshes;
  std::unique_ptr<GlyphRain> rain;
  std::unique_ptr<GlyphCursor> cursor;
  GlyphRainSettings settings{16, 20, 10, 0, 0, 1};
  std::vector<float> luminance;  // 256 x 256, empty when there is none
  float time = 0.0f;
  // The rain's random source; rand() unless a test seeds its own.
  GlyphRain::Random random;
};
