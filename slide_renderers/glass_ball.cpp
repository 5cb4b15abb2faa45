// The glass ball's settings, archive block, layout, animation and drawing.
#include "slide_renderers/glass_ball.h"

#include <cmath>
#include <limits>

#include "platform/d3d9/d3d9.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

namespace {

constexpr std::uint32_t kVersion = 2;
constexpr float kQuarterPi = 0.78539816f;

float Frac(float x) { return x - std::floor(x); }

struct SharedRotation {
  float angle = 0.0f;
  float previous = 0.0f;
  bool started = false;
};

SharedRotation& Rotation() {
  static SharedRotation rotation;
  return rotation;
}

// Stage 1 reads the captured picture for the ball and the backdrop for the mask; the other passes draw their
// own texture alone.
void SetSecondStage(IDirect3DDevice9* device, bool on) {
  device->SetTextureStageState(1, D3DTSS_COLOROP, on ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

void DrawScreenQuad(IDirect3DDevice9* device, ScreenQuad& quad) {
  if (!quad.vb.buffer) return;
  device->SetTexture(0, quad.texture);
  device->SetFVF(ScreenQuad::kTexFvf);
  device->SetStreamSource(0, quad.vb.buffer, 0, sizeof(ScreenQuad::TexVertex));
  device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(quad.vb.primitiveType), 0, quad.vb.primitiveCount);
}

// Rewrites a textured screen quad's positions and texture coordinates in place.
void SetQuadVertices(ScreenQuad& quad, const QuadVerts& vertices) {
  auto* v = static_cast<ScreenQuad::TexVertex*>(quad.vb.Lock());
  if (!v) return;
  ScreenQuad::SetVertices(v, vertices);
  quad.vb.Unlock();
}

void SetQuadPositions(ScreenQuad& quad, const QuadVerts& positions) {
  auto* v = static_cast<ScreenQuad::Vertex*>(quad.vb.Lock());
  if (!v) return;
  ScreenQuad::SetPositions(v, positions);
  quad.vb.Unlock();
}

QuadVerts Rect(float x, float y, float w, float h) {
  QuadVerts q;
  q.SetRect(x, y, w, h);
  return q;
}

}  // namespace

DS_GlassBallLight::DS_GlassBallLight() { D3DXMatrixIdentity(&textureMatrix); }

DS_GlassBallLight::~DS_GlassBallLight() { SafeRelease(backdrop.texture); }

float& DS_GlassBallLight::SharedAngle() { return Rotation().angle; }

void DS_GlassBallLight::ResetSharedRotation() { Rotation() = SharedRotation{}; }

bool DS_GlassBallLight::Write(DS_IOF_Archive& ar) const {
  ar.WriteWString(u"DS_GlassBallLight");
  ar.WriteInt32(kVersion);
  for (const DS_ImageFileLink* link : {&overlay1Image, &overlay2Image, &standImage, &backdropImage})
    WriteFileLink(ar, *link);
  ar.WriteUInt32(rotationSpeed.value);
  ar.WriteInt32(ballPosition.value.x);
  ar.WriteInt32(ballPosition.value.y);
  ar.WriteUInt32(ballSize.value);
  ar.WriteUInt32(magnification.value);
  for (const MediaParamT<int>* p : {&overlay1On, &overlay2On, &standOn, &useBackdropImage, &rotationMode})
    ar.WriteInt32(p->value);
  ar.WriteDWord(topColor.value);
  ar.WriteDWord(bottomColor.value);
  return WriteBaseBlock(ar);
}

void DS_GlassBallLight::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  for (DS_ImageFileLink* link : {&overlay1Image, &overlay2Image, &standImage, &backdropImage})
    ReadImageFileLink(ar, *link);
  ReadSet(ar, rotationSpeed);
  ar.ReadInt32(ballPosition.value.x);
  ar.ReadInt32(ballPosition.value.y);
  ar.ReadUInt32(ballSize.value);
  ar.ReadUInt32(magnification.value);
  for (MediaParamT<int>* p : {&overlay1On, &overlay2On, &standOn, &useBackdropImage, &rotationMode})
    ar.ReadInt32(p->value);
  ar.ReadDWord(topColor.value);
  ar.ReadDWord(bottomColor.value);
  // Older blocks stored the speed on another scale.
  if (version < 2) rotationSpeed.Set((2 * rotationSpeed.value) / 3 + 33, nullptr);
  ReadBaseBlock(ar);
}

void DS_GlassBallLight::PushState(int width, int height, int fitMode) {
  savedSubView.push_back(inSubView ? 1 : 0);
  inSubView = true;
  DS_2D_Light::PushState(width, height, fitMode);
}

void DS_GlassBallLight::PopState() {
  if (!savedSubView.empty()) {
    inSubView = savedSubView.back() != 0;
    savedSubView.pop_back();
  }
  DS_2D_Light::PopState();
}

// ---- Layout ---------------------------------------------------------------------------------

void DS_GlassBallLight::UpdateCameraNumbers() {
  const float s = static_cast<float>(ballSize.value), m = static_cast<float>(magnification.value);
  cameraZ = (-600.0f / (s * 0.75f / 100.0f + 0.25f)) / (fitScaleY * zoomX);
  lensScale = ((fitScaleY * s * zoomX) / 100.0f * 1.105f + 0.385f) * 1.05f * (m * 0.5f / 100.0f + 1.0f);
  swingAmplitude = m * 0.5f * 0.125f / 100.0f + 0.125f;
}

void DS_GlassBallLight::SetMode(int fitMode) {
  viewMode = useBackdropImage.value == 1 ? fitMode : 2;
  SetViewportRect(destQuad);
}

void DS_GlassBallLight::LayoutSize(float* w, float* h) const {
  if (inSubView) {
    *w = static_cast<float>(static_cast<int>(destQuad.Right() - destQuad.Left()));
    *h = static_cast<float>(static_cast<int>(destQuad.Bottom() - destQuad.Top()));
  } else {
    const D3DSURFACE_DESC desc = GetBackBufferDesc();
    *w = static_cast<float>(desc.Width);
    *h = static_cast<float>(desc.Height);
  }
}

void DS_GlassBallLight::SetViewportRect(const QuadVerts& dest) {
  DS_2D_Light::SetViewportRect(dest);
  const float rw = dest.v[3].x - dest.v[0].x, rh = dest.v[2].y - dest.v[1].y;
  camera.SetViewport(destQuad, backdrop, viewMode, false);
  UpdateCameraNumbers();
  // A backdrop without pixels fits as the view's own size.
  TextureInfo fitSource = backdrop;
  if (fitSource.width == 0 || fitSource.height == 0) {
    fitSource.width = static_cast<UINT>(std::max(rw, 1.0f));
    fitSource.height = static_cast<UINT>(std::max(rh, 1.0f));
    fitSource.aspect = static_cast<float>(fitSource.height) / static_cast<float>(fitSource.width);
  }
  QuadVerts fit = QuadVerts::FitImage(fitSource, static_cast<int>(rw), static_cast<int>(rh));
  if (!inSubView) fit.ScaleToBackBuffer(static_cast<int>(rw), static_cast<int>(rh));
  const float l = fit.Left(), t = fit.Top(), r = fit.Right(), b = fit.Bottom();
  const float fitW = r - l, fitH = b - t;
  const auto bw = static_cast<float>(fitSource.width), bh = static_cast<float>(fitSource.height);
  const RenderContext* context = RenderContext::Current();
  const ViewObject* view = context ? context->viewObject.get() : nullptr;
  if (view) {
    const D3DXMATRIX m = view->world * view->stretch;
    zoomX = m._11;
    zoomY = m._22;
    panX = m._41 * fitW / bw;
    panY = m._42 * fitH / bh;
  }
  QuadVerts moved = fit;
  for (QuadVertex& v : moved.v) {
    v.x = l + (v.x - l) * zoomX + panX;
    v.y = t + (v.y - t) * zoomY + panY;
  }
  SetQuadVertices(backdropQuad, moved);
  const float w2 = fitW * zoomX, h2 = fitH * zoomY;
  const float lz = l * zoomX, tz = t * zoomY;
  fitScaleX = w2 / (2.0f * static_cast<float>(static_cast<int>(lz) + 1) + w2);
  fitScaleY = h2 / (2.0f * static_cast<float>(static_cast<int>(tz) + 1) + h2);
  if (!std::isfinite(fitScaleX) || fitScaleX == 0.0f) fitScaleX = 1.0f;
  if (!std::isfinite(fitScaleY) || fitScaleY == 0.0f) fitScaleY = 1.0f;
  const float sx = view ? view->invStretchX : 1.0f, sy = view ? view->invStretchY : 1.0f;
  const float ox = view ? view->stretchOffsetX : 0.0f, oy = view ? view->stretchOffsetY : 0.0f;
  const float left3 = l + ox * sx * w2 / bw, right3 = l + (r - l) * sx + ox * sx * w2 / bw;
  const float top3 = t + oy * sy * h2 / bh, bottom3 = t + (b - t) * sy + oy * sy * h2 / bh;
  const auto whole = [](float f) { return static_cast<float>(static_cast<int>(f)); };
  SetQuadPositions(bars[0], Rect(0.0f, 0.0f, whole(left3) + 1.0f, whole(bottom3 - top3)));
  SetQuadPositions(bars[1], Rect(right3, 0.0f, whole(left3) + 1.0f, whole(bottom3 - top3)));
  SetQuadPositions(bars[2], Rect(0.0f, 0.0f, whole(right3 - left3), whole(top3) + 1.0f));
  SetQuadPositions(bars[3], Rect(0.0f, bottom3, whole(right3 - left3), whole(top3) + 1.0f));
  UpdateCameraNumbers();
  camera.SetViewport(destQuad, backdrop, 1, false);
}

// ---- Animation ------------------------------------------------------------------------------

float DS_GlassBallLight::SwingPhase(float angle) { return 2.0f * std::fabs(2.0f * Frac(angle / 2.0f) - 1.0f) - 1.0f; }

float DS_GlassBallLight::ScrollOffset(int mode, float angle) {
  return mode == 1 ? Frac(-angle / 2.0f) : Frac(angle / 2.0f);
}

void DS_GlassBallLight::Update(float t) {
  camera.Update(t);
  SetViewportRect(destQuad);
  if (rotationMode.value == 0) {
    swingPhase = 0.0f;
    return;
  }
  SharedRotation& shared = Rotation();
  if (!shared.started) {
    shared.previous = t;
    shared.started = true;
  }
  // No step cap: a pause of the turn shows as a jump later, as the shared clock always did.
  shared.angle += (t - shared.previous) * rotationSpeed.scaled * 0.0625f;
  if (rotationMode.value == 1 || rotationMode.value == 2) {
    swingPhase = 0.0f;
    const float s = ScrollOffset(rotationMode.value, shared.angle);
    const auto w = static_cast<float>(preTargets.width), h = static_cast<float>(preTargets.height);
    SetQuadVertices(scrollQuads[0], Rect(s * w, 0.0f, w, h));
    SetQuadVertices(scrollQuads[1], Rect((s - 1.0f) * w, 0.0f, w, h));
  } else if (rotationMode.value == 3) {
    swingPhase = SwingPhase(shared.angle);
  }
  shared.previous = t;
}

// ---- Drawing --------------------------------------------------------------------------------

float DS_GlassBallLight::LensOffsetFactor(unsigned int magnification) {
  return 1.5f - static_cast<float>(magnification / 2) * 0.01f;
}

UINT DS_GlassBallLight::WholeAspect(UINT width, UINT height) {
  // A portrait or empty background has no whole-number quotient: the offset then uses 1.
  return height != 0 && width / height != 0 ? width / height : 1;
}

void DS_GlassBallLight::SetBallTransforms(bool forBall) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device) return;
  float w = 0.0f, h = 0.0f;
  LayoutSize(&w, &h);
  if (w <= 0.0f || h <= 0.0f) return;
  const auto px = static_cast<float>(ballPosition.value.x), py = static_cast<float>(ballPosition.value.y);
  float tx = ((px + 250.0f) * zoomX - 250.0f + (panX * 500.0f / w) / fitScaleX) * (cameraZ / -600.0f);
  float ty = ((py + 250.0f) * zoomY - 250.0f + (panY * 500.0f / h) / fitScaleY) * (cameraZ / 600.0f);
  const float viewW = destQuad.Right() - destQuad.Left(), viewH = destQuad.Bottom() - destQuad.Top();
  const float viewAspect = viewH != 0.0f ? viewW / viewH : 1.0f;
  if (useBackdropImage.value == 1) {
    ty *= fitScaleY;
    tx *= viewAspect * fitScaleX;
  }
  float du = 0.0f, dv = 0.0f;
  if (forBall) {
    const float k = LensOffsetFactor(magnification.value);
    const auto q = static_cast<float>(WholeAspect(GetImageWidth(), GetImageHeight()));
    du = swingAmplitude * swingPhase - (tx / w) * k / q;
    dv = (ty / h) * k;
  }
  D3DXMATRIX world, view, projection, p2;
  D3DXMatrixTranslation(&world, tx, ty, 0.0f);
  const D3DXVECTOR3 eye(0.0f, 0.0f, cameraZ), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&projection, kQuarterPi, viewAspect, 1.0f, 3000.0f);
  const bool backdropAspect = !forBall && useBackdropImage.value != 0;
  const UINT aw = backdropAspect ? backdrop.width : GetImageWidth();
  const UINT ah = backdropAspect ? backdrop.height : GetImageHeight();
  const float a2 = aw != 0 && ah != 0 ? static_cast<float>(aw) / static_cast<float>(ah) : 1.0f;
  D3DXMatrixPerspectiveFovLH(&p2, kQuarterPi, a2, 1.0f, 3000.0f);
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetTransform(D3DTS_VIEW, &view);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  const float depth = std::sqrt(view._41 * view._41 + view._42 * view._42 + view._43 * view._43) *
                      (forBall ? lensScale : fitScaleY);
  const float d = p2._33 * depth + p2._34;
  D3DXMatrixIdentity(&textureMatrix);
  textureMatrix._11 = p2._11 / d * 0.5f;
  textureMatrix._22 = p2._22 / d * -0.5f;
  textureMatrix._41 = du - std::floor(du) + 0.5f;
  textureMatrix._42 = dv + 0.5f;
  device->SetTransform(D3DTS_TEXTURE1, &textureMatrix);
  device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1);
}

void DS_GlassBallLight::DrawBall(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer) {
  if (!buffer) return;
  device->SetFVF(kBallFvf);
  device->SetStreamSource(0, buffer, 0, sizeof(BallVertex));
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void DS_GlassBallLight::RenderFinal(const RenderPass*) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device) return;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  SetSecondStage(device, false);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  ComRef<IDirect3DTexture9> held;
  if (InPrePass() && (rotationMode.value == 1 || rotationMode.value == 2)) {
    IDirect3DTexture9** captured = SwapPrePassTarget(true);
    held = ComRef<IDirect3DTexture9>::Share(captured ? *captured : nullptr);
    for (ScreenQuad& quad : scrollQuads) {
      AssignRef(quad.texture, held.get());
      DrawScreenQuad(device, quad);
    }
  }
  if (InPrePass()) {
    IDirect3DTexture9** captured = EndPrePass(false);
    held = ComRef<IDirect3DTexture9>::Share(captured ? *captured : nullptr);
  }
  DrawScreenQuad(device, backdropQuad);
  SetBallTransforms(true);
  SetSecondStage(device, true);
  device->SetTexture(0, bumpMap.get());
  device->SetTexture(1, held.get());
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  DrawBall(device, ballBuffer.get());
  SetBallTransforms(false);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTexture(1, nullptr);
  SetSecondStage(device, false);
  // An overlay or stand whose image could not be loaded is left out rather than drawn as a blank square.
  if (overlay1On.value != 0 && overlay1) {
    device->SetTexture(0, overlay1.get());
    DrawBall(device, ballBuffer.get());
  }
  if (overlay2On.value != 0 && overlay2) {
    device->SetTexture(0, overlay2.get());
    DrawBall(device, ballBuffer.get());
  }
  // The backdrop painted again through the disc mask over the square's corners.
  float w = 0.0f, h = 0.0f;
  LayoutSize(&w, &h);
  device->SetTexture(0, discMask.get());
  device->SetTexture(1, backdropQuad.texture);
  SetSecondStage(device, true);
  if (w > 0.0f && h > 0.0f) {
    textureMatrix._11 /= zoomX;
    textureMatrix._22 /= zoomY;
    textureMatrix._41 = (textureMatrix._41 - (panX / w) / fitScaleX) / zoomX;
    textureMatrix._42 = (textureMatrix._42 - (panY / h) / fitScaleY) / zoomY;
  }
  device->SetTransform(D3DTS_TEXTURE1, &textureMatrix);
  DrawBall(device, ballBuffer.get());
  device->SetTexture(1, nullptr);
  SetSecondStage(device, false);
  if (standOn.value != 0 && stand) {
    device->SetTexture(0, stand.get());
    DrawBall(device, standBuffer.get());
  }
  device->SetTexture(0, nullptr);
  if (useBackdropImage.value == 1 && viewMode == 1)
    for (ScreenQuad& bar : bars) DS_2D_Light::DrawFadeQuad(&bar);
  device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
}
