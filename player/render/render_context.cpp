#include "player/render/render_context.h"

#include <cmath>

#include "object_model/params/geometric_params.h"
#include "platform/base/thread_slot.h"
#include "platform/d3d9/d3d9.h"

namespace {

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

D3DXMATRIX Scaling(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, x, y, z);
  return m;
}

D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

// a / b, or `fallback` when the quotient is not a finite number (a zero size, a failed image).
float Ratio(float a, float b, float fallback) {
  if (b == 0.0f) return fallback;
  const float r = a / b;
  return std::isfinite(r) ? r : fallback;
}

// Left-handed off-centre orthographic projection of a w x h target, origin top left, z -5000..5000.
D3DXMATRIX TargetProjection(float w, float h) {
  D3DXMATRIX m;
  if (w <= 0.0f) w = 1.0f;  // no target yet: keep the matrix finite
  if (h <= 0.0f) h = 1.0f;
  D3DXMatrixOrthoOffCenterLH(&m, 0.0f, w, h, 0.0f, -5000.0f, 5000.0f);
  return m;
}

// Kept to the end of the process and never destroyed: its bars' buffers must not be released during
// static destruction, when the device and the window layer may already be gone.
RenderContext* MakeDefault() {
  static RenderContext* const context = new RenderContext;
  return context;
}

// Created during static initialisation, as the player's global default is.
[[maybe_unused]] RenderContext* const g_defaultContext = MakeDefault();

}  // namespace

// ---- ViewObject ---------------------------------------------------------------------------------------------

ViewObject::ViewObject()
    : imageToScreen(Identity()),
      stretch(Identity()),
      world(Identity()),
      view(Identity()),
      projection(Identity()),
      extra1(Identity()),
      extra2(Identity()) {
  const D3DXVECTOR3 eye(0, 0, -1), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
}

void ViewObject::Setup(int dw, int dh, const TextureInfo& image, int mode, bool keepDestSize) {
  fitMode = mode;
  imageWidth = image.width;
  imageHeight = image.height;
  const float iw = static_cast<float>(image.width), ih = static_cast<float>(image.height);
  const float fdw = static_cast<float>(dw), fdh = static_cast<float>(dh);

  QuadVerts r = QuadVerts::FitImage(image, dw, dh);
  fitLeft = static_cast<std::int32_t>(r.Left());
  fitTop = static_cast<std::int32_t>(r.Top());
  fitRight = static_cast<std::int32_t>(r.Right());
  fitBottom = static_cast<std::int32_t>(r.Bottom());
  imageScale = (r.Right() - r.Left() == fdw) ? Ratio(iw, fdw, 1.0f) : Ratio(ih, fdh, 1.0f);
  if (imageScale == 0.0f) imageScale = 1.0f;  // an image of no size still maps one to one

  float sw = fdw, sh = fdh;
  if (!keepDestSize) {
    r.ScaleToBackBuffer(dw, dh);
    const D3DSURFACE_DESC bb = GetBackBufferDesc();
    sw = static_cast<float>(bb.Width);
    sh = static_cast<float>(bb.Height);
  }
  projection = TargetProjection(fdw, fdh);
  const float fw = r.Right() - r.Left(), fh = r.Bottom() - r.Top();
  screenPerFitX = Ratio(sw, fw, 1.0f);
  screenPerFitY = Ratio(sh, fh, 1.0f);
  imageToScreen = Scaling(1.0f / imageScale, 1.0f / imageScale, 1.0f) *
                  Translation(Ratio(r.Left(), Ratio(sw, fdw, 1.0f), 0.0f), Ratio(r.Top(), Ratio(sh, fdh, 1.0f), 0.0f),
                              0.0f);
  if (IDirect3DDevice9* device = GetPlayerDevice()) {
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
  }

  float sx = 1.0f, sy = 1.0f;
  if (mode == 2) {
    sx = sy = (r.Left() == 0.0f) ? Ratio(2.0f * r.Top() + fh, fh, 1.0f) : Ratio(2.0f * r.Left() + fw, fw, 1.0f);
  } else if (mode == 0 || mode == 3) {
    sx = Ratio(2.0f * r.Left() + fw, fw, 1.0f);
    sy = Ratio(2.0f * r.Top() + fh, fh, 1.0f);
  }
  if (sx == 0.0f) sx = 1.0f;
  if (sy == 0.0f) sy = 1.0f;
  stretchOffsetX = (1.0f - sx) * 0.5f * iw / sx;
  stretchOffsetY = (1.0f - sy) * 0.5f * ih / sy;
  invStretchX = 1.0f / sx;
  invStretchY = 1.0f / sy;
  stretch = Translation(stretchOffsetX, stretchOffsetY, 0.0f) * Scaling(sx, sy, 1.0f);
}

// ---- RenderContext ------------------------------------------------------------------------------------------

RenderContext::RenderContext()
    : projection(Identity()),
      view(Identity()),
      localView(Identity()),
      inverseView(Identity()),
      cameraMatrix(Identity()),
      parallaxMatrix(Identity()),
      viewObject(std::make_unique<ViewObject>()) {}

RenderContext::~RenderContext() = default;

RenderContext* RenderContext::Current() {
  RenderContext* current = ThreadSlot<RenderContext>::Get();
  return current ? current : Default();
}

void RenderContext::SetCurrent(RenderContext* context) { ThreadSlot<RenderContext>::Set(context); }

RenderContext* RenderContext::Default() { return MakeDefault(); }

void RenderContext::SetViewport(const QuadVerts& destQuad, const TextureInfo& image, const TextureInfo& viewSize,
                                int mode, bool keepDestSize) {
  const FitRect destination{destQuad.Left(), destQuad.Top(), destQuad.Right() - destQuad.Left(),
                            destQuad.Bottom() - destQuad.Top()};
  ComputeFit(destination, {0, 0, static_cast<float>(viewSize.width), static_cast<float>(viewSize.height)}, mode);
  imageWidth = static_cast<float>(image.width);
  imageHeight = static_cast<float>(image.height);
  viewObject->Setup(static_cast<int>(destWidth), static_cast<int>(destHeight), image, mode, keepDestSize);
}

void RenderContext::ComputeFit(const FitRect& destination, const FitRect& viewRect, int mode) {
  const float W = viewRect.w, H = viewRect.h;
  const float x = destination.x, y = destination.y, w = destination.w, h = destination.h;
  viewWidth = W;
  viewHeight = H;
  destWidth = w;
  destHeight = h;
  fitMode = mode;

  float fitWidth = w, fitHeight = h, ox = 0.0f, oy = 0.0f;
  const bool usable = W > 0.0f && H > 0.0f && w > 0.0f && h > 0.0f && std::isfinite(W * H * w * h);
  if (usable) {
    const float a = H / W;
    if (mode == kLetterbox) {
      if (a > h / w) {
        fitHeight = h;
        fitWidth = h / a;
        ox = (w - fitWidth) * 0.5f;
      } else {
        fitWidth = w;
        fitHeight = a * w;
        oy = (h - fitHeight) * 0.5f;
      }
    } else if (mode == kFill) {
      if (a > h / w) {
        fitWidth = w;
        fitHeight = a * w;
        oy = (h - fitHeight) * 0.5f;
      } else {
        fitHeight = h;
        fitWidth = h / a;
        ox = (w - fitWidth) * 0.5f;
      }
    }
  }

  const D3DSURFACE_DESC target = GetRenderTargetDesc();
  projection = TargetProjection(static_cast<float>(target.Width), static_cast<float>(target.Height));

  if (usable) {
    destRightInView = W / fitWidth * (w - ox);
    destBottomInView = H / fitHeight * (h - oy);
    const D3DXMATRIX scale = Scaling(fitWidth / W, fitHeight / H, 1.0f);
    view = scale * Translation(x + ox, y + oy, 0.0f);
    localView = scale * Translation(ox, oy, 0.0f);
    if (!D3DXMatrixInverse(&inverseView, nullptr, &view)) inverseView = Identity();
  } else {
    // Nothing to fit (no view or no destination): the canvas shrinks to a point, so whatever is
    // drawn through the view covers no pixel and the frame shows only its clear colour.
    destRightInView = destBottomInView = 0.0f;
    view = Scaling(0.0f, 0.0f, 1.0f) * Translation(x, y, 0.0f);
    localView = Scaling(0.0f, 0.0f, 1.0f);
    inverseView = Identity();
  }
  PlaceBars(usable ? W : 0.0f, usable ? H : 0.0f);
}

void RenderContext::PlaceBars(float W, float H) {
  // The bars reach 1000 view units past the canvas on every side (in view coordinates, z = 0).
  const D3DXVECTOR3 positions[4][4] = {
      {{W + 1000, -1000, 0}, {W + 1000, 0, 0}, {-1000, -1000, 0}, {-1000, 0, 0}},
      {{-1000, -1000, 0}, {0, -1000, 0}, {-1000, H + 1000, 0}, {0, H + 1000, 0}},
      {{-1000, H + 1000, 0}, {-1000, H, 0}, {W + 1000, H + 1000, 0}, {W + 1000, H, 0}},
      {{W + 1000, H + 1000, 0}, {W, H + 1000, 0}, {W + 1000, -1000, 0}, {W, -1000, 0}}};
  for (int i = 0; i < 4; ++i) bars[i].SetPositions(positions[i]);
}

void RenderContext::CreateBars(D3DCOLOR color) {
  for (ColorQuad& bar : bars) bar.Create({0, 0, 0, 0}, color);
}

void RenderContext::ReleaseBars() {
  for (ColorQuad& bar : bars) bar.vb.Release();
}

D3DXMATRIX RenderContext::WorldOf(const D3DXMATRIX& m) const {
  D3DXMATRIX w = m;
  if (fitMode != kRaw && cameraActive) w = w * cameraMatrix;
  if (cameraActive) w = w * parallaxMatrix;
  return w;
}

void RenderContext::SetWorldTransform(const D3DXMATRIX& m) {
  const D3DXMATRIX w = WorldOf(m);
  if (IDirect3DDevice9* device = GetPlayerDevice()) device->SetTransform(D3DTS_WORLD, &w);
}

D3DXMATRIX* RenderContext::GetWorldViewProj(D3DXMATRIX* out, const D3DXMATRIX& m) const {
  *out = WorldOf(m) * view * projection;
  return out;
}

void RenderContext::DrawBorderBars() {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device) return;
  const D3DXMATRIX identity = Identity();
  device->SetTransform(D3DTS_VIEW, &view);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  device->SetTransform(D3DTS_WORLD, &identity);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  for (ColorQuad& bar : bars) {
    if (!bar.vb.buffer) continue;
    device->SetFVF(ColorQuad::kFvf);
    device->SetStreamSource(0, bar.vb.buffer, 0, sizeof(ColorQuad::Vertex));
    device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(bar.vb.primitiveType), 0, bar.vb.primitiveCount);
  }
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

D3DXVECTOR3 RenderContext::TargetToView(float x, float y) const {
  const D3DXVECTOR4 p(x, y, 0.0f, 1.0f);
  D3DXVECTOR4 q;
  D3DXVec4Transform(&q, &p, &inverseView);
  return {q.x, q.y, q.z};
}

bool MediaRectangleHitTest(const MediaRectangle& rect, float x, float y) {
  const D3DXVECTOR3 p = RenderContext::Current()->TargetToView(x, y);
  return static_cast<float>(rect.xMin.value) <= p.x && p.x <= static_cast<float>(rect.xMax.value) &&
         static_cast<float>(rect.yMin.value) <= p.y && p.y <= static_cast<float>(rect.yMax.value);
}
