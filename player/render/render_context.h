// The per-document render state: the fit of the visible part of the design canvas (the background
// image's pixel space) into a destination rectangle of the render target, the camera and parallax
// matrices, and the letterbox bars. One context is current per thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/d3dx9/d3dx9math.h"
#include "player/render/device_utils.h"
#include "player/render/quads.h"

class MediaRectangle;

// The same fit described in image-pixel terms, for consumers that work in image pixels.
struct ViewObject {
  ViewObject();

  void Setup(int destWidth, int destHeight, const TextureInfo& image, int fitMode, bool keepDestSize);

  D3DXMATRIX imageToScreen;
  D3DXMATRIX stretch;
  D3DXMATRIX world;
  D3DXMATRIX view;
  D3DXMATRIX projection;
  float invStretchX = 1, invStretchY = 1, stretchOffsetX = 0, stretchOffsetY = 0;
  float zoom = 1, panX = 0, panY = 0;
  D3DXMATRIX extra1;
  D3DXMATRIX extra2;
  int fitMode = 1;
  std::uint32_t imageWidth = 0, imageHeight = 0;
  float screenPerFitX = 1, screenPerFitY = 1;
  float imageScale = 1;
  std::int32_t fitLeft = 0, fitTop = 0, fitRight = 0, fitBottom = 0;
};

struct FitRect {
  float x, y, w, h;
};

class RenderContext {
 public:
  enum FitMode { kLetterbox = 1, kFill = 2, kRaw = 3 };  // any other value stretches

  RenderContext();
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;
  ~RenderContext();

  // The context of this thread: the one made current, else the process-wide default.
  static RenderContext* Current();
  static void SetCurrent(RenderContext* context);
  // The default context, alive from static initialisation to process exit.
  static RenderContext* Default();

  // destQuad: vertex 0 gives the left edge, 1 the top, 2 the bottom, 3 the right.
  void SetViewport(const QuadVerts& destQuad, const TextureInfo& image, const TextureInfo& view, int fitMode,
                   bool keepDestSize);
  void ComputeFit(const FitRect& destination, const FitRect& view, int fitMode);
  // Device world transform = M, times the camera (not in fit mode 3) and parallax while the camera is active.
  void SetWorldTransform(const D3DXMATRIX& m);
  D3DXMATRIX WorldOf(const D3DXMATRIX& m) const;
  D3DXMATRIX* GetWorldViewProj(D3DXMATRIX* out, const D3DXMATRIX& m) const;
  // The four opaque bars outside the fitted area.
  void DrawBorderBars();
  // Builds the bars' buffers (empty rectangles of `color`), as the slide renderer does when it makes its
  // device objects; the fit places them.
  void CreateBars(D3DCOLOR color);
  // Releases the bars' buffers, before the device they were made on goes: the default context outlives every
  // device, and a buffer it kept would keep its dead device too.
  void ReleaseBars();
  // Maps a render-target point back to view coordinates.
  D3DXVECTOR3 TargetToView(float x, float y) const;

  D3DXMATRIX projection;
  D3DXMATRIX view;
  D3DXMATRIX localView;
  D3DXMATRIX inverseView;
  D3DXMATRIX cameraMatrix;
  D3DXMATRIX parallaxMatrix;
  D3DXVECTOR3 cameraOffset{0, 0, 0};
  float viewWidth = 0, viewHeight = 0;
  float imageWidth = 0, imageHeight = 0;
  float destWidth = 0, destHeight = 0;
  float destRightInView = 0, destBottomInView = 0;
  bool cameraActive = false;
  ColorQuad bars[4];  // top, left, bottom, right
  int fitMode = kLetterbox;
  std::unique_ptr<ViewObject> viewObject;

 private:
  void PlaceBars(float w, float h);
};

// True when the render-target point (x, y), mapped back to view coordinates by the current context, lies
// in the rectangle's integer bounds (edges inside).
bool MediaRectangleHitTest(const MediaRectangle& rect, float x, float y);
