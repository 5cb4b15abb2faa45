#include "player/render/prerender.h"

#include <algorithm>
#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/render/device_utils.h"
#include "player/render/render_context.h"
#include "player/render/render_target_set.h"

namespace {

void ClearTarget() {
  if (IDirect3DDevice9* device = GetPlayerDevice()) device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
}

}  // namespace

// ---- SVI_PrerenderSurface -----------------------------------------------------------------------------------

SVI_PrerenderSurface::~SVI_PrerenderSurface() {
  SafeRelease(target);
  SafeRelease(surface);
  SafeRelease(depth);
}

void SVI_PrerenderSurface::OnLostDevice() { SafeRelease(target); }

void SVI_PrerenderSurface::OnResetDevice() {
  // The store resets its objects at every slide start as well as after a lost device.
  if (used_) EnsureTarget();
}

bool SVI_PrerenderSurface::EnsureTarget() {
  D3DSURFACE_DESC desc{};
  if (target != nullptr && SUCCEEDED(target->GetLevelDesc(0, &desc)) && static_cast<std::int32_t>(desc.Width) == width &&
      static_cast<std::int32_t>(desc.Height) == height)
    return true;
  SafeRelease(target);
  if (width > 0 && height > 0) {
    target = CreateRenderTargetTexture(static_cast<UINT>(width), static_cast<UINT>(height));
    used_ = true;
  }
  return target != nullptr;
}

// ---- SVI_PrerenderEffect ------------------------------------------------------------------------------------

SVI_PrerenderEffect::~SVI_PrerenderEffect() {
  SafeRelease(effect);
  SafeRelease(savedDepth);
  SafeRelease(savedTarget);
}

void SVI_PrerenderEffect::SetEffect(ID3DXEffect* e) {
  AssignRef(effect, e);
}

void SVI_PrerenderEffect::Begin(PrerenderHost* renderer) {
  if (renderer) renderer->RenderFlagsRef() |= kRenderFlagBlurCapture;
  SaveRenderTargets(GetPlayerDevice(), savedTarget, savedDepth);
}

void SVI_PrerenderEffect::RestoreTargets() { RestoreRenderTargets(savedTarget, savedDepth); }

// ---- SVI_BlurEffect -----------------------------------------------------------------------------------------

SVI_BlurEffect::~SVI_BlurEffect() { ReleaseTargets(); }

void SVI_BlurEffect::OnLostDevice() { ReleaseTargets(); }

// The store resets its objects at every slide start as well as after a lost device: targets in use stay.
void SVI_BlurEffect::OnResetDevice() { RefreshTargets(); }

void SVI_BlurEffect::ReleaseTargets() {
  SafeRelease(targetA);
  SafeRelease(targetB);
}

bool SVI_BlurEffect::CreateTargets() {
  if (workWidth <= 0 || workHeight <= 0) return false;
  ReleaseTargets();
  targetA = CreateRenderTargetTexture(static_cast<UINT>(workWidth), static_cast<UINT>(workHeight));
  targetB = CreateRenderTargetTexture(static_cast<UINT>(workWidth), static_cast<UINT>(workHeight));
  madeWidth_ = workWidth;
  madeHeight_ = workHeight;
  return true;
}

bool SVI_BlurEffect::EnsureTargets() {
  if (targetA == nullptr || targetB == nullptr) CreateTargets();
  return targetA != nullptr && targetB != nullptr;
}

void SVI_BlurEffect::RefreshTargets() {
  if (madeWidth_ == 0) return;
  if (targetA != nullptr && targetB != nullptr && madeWidth_ == workWidth && madeHeight_ == workHeight) return;
  CreateTargets();
}

void SVI_BlurEffect::ComputeSize() {
  // Compared as unsigned: a negative quality also counts as the 80 percent limit.
  std::uint32_t q = static_cast<std::uint32_t>(quality.value);
  if (q > 80) q = 80;
  auto side = [q](std::int32_t base) {
    const std::uint32_t product = static_cast<std::uint32_t>(base) * (100u - q);
    const auto size = static_cast<std::int32_t>(static_cast<double>(product) / 100.0);
    return size < 1 ? 1 : size;
  };
  workWidth = side(baseWidth);
  workHeight = side(baseHeight);
}

void SVI_BlurEffect::Pass(PrerenderHost* renderer, const char* technique, IDirect3DTexture9* source,
                          IDirect3DTexture9* destination) {
  SetTextureAsRenderTarget(destination);
  ClearTarget();
  effect->SetTexture("Texture", source);
  effect->SetTechnique(technique);
  renderer->DrawBackgroundWithEffect(&effect);
}

void SVI_BlurEffect::Blur(PrerenderHost* renderer, int n) {
  if (!capturing_ || !renderer) return;
  // The count is stored data: a hostile value must not run millions of passes.
  n = std::clamp(n, 0, kMaxBlurIterations);
  capturing_ = false;
  if (targetA && targetB && effect) {
    effect->SetFloat("TexW", static_cast<float>(workWidth));
    effect->SetFloat("TexH", static_cast<float>(workHeight));
    Pass(renderer, "GaussianBlurVFirst", targetA, targetB);
    Pass(renderer, "GaussianBlurH", targetB, targetA);
    for (int i = 0; i < n; ++i) {
      Pass(renderer, "GaussianBlurV", targetA, targetB);
      Pass(renderer, "GaussianBlurH", targetB, targetA);
    }
    // The effect would otherwise keep a reference to a render target, and a device reset fails
    // while any is held.
    effect->SetTexture("Texture", nullptr);
  }
  RestoreTargets();
  renderer->PopState();
  renderer->RenderFlagsRef() &= ~kRenderFlagBlurCapture;
}

// ---- SVI_BlurSurface ----------------------------------------------------------------------------------------

SVI_BlurSurface::SVI_BlurSurface() { quality.AddControl(&qualityCtrl); }

SVI_BlurSurface::~SVI_BlurSurface() { quality.RemoveControl(&qualityCtrl); }

void SVI_BlurSurface::OnResetDevice() {
  if (baseWidth == 0 || baseHeight == 0) return;
  ComputeSize();
  RefreshTargets();
}

void SVI_BlurSurface::OnResize() {
  const RenderContext* context = RenderContext::Current();
  baseWidth = static_cast<std::int32_t>(context->imageWidth);
  baseHeight = static_cast<std::int32_t>(context->imageHeight);
  if (baseWidth == 0 || baseHeight == 0) return;
  ComputeSize();
  CreateTargets();
}

void SVI_BlurSurface::RebuildTargets() {
  ComputeSize();
  // A zero base size makes no targets.
  if (baseWidth > 0 && baseHeight > 0)
    RefreshTargets();
  else
    ReleaseTargets();
}

bool SVI_BlurSurface::BeginCapture(PrerenderHost* renderer) {
  IDirect3DDevice9* device = GetPlayerDevice();
  // Every pass needs both targets, made here on the first capture: without them nothing is captured and the
  // blur is skipped.
  if (!renderer || !device || capturing_ || !EnsureTargets()) return false;
  Begin(renderer);
  SetTextureAsRenderTarget(targetA);
  device->SetDepthStencilSurface(nullptr);
  renderer->PushState(workWidth, workHeight, RenderContext::kRaw);
  ClearTarget();
  capturing_ = true;
  return true;
}

// ---- SVI_InnerGlowEffect ------------------------------------------------------------------------------------

SVI_InnerGlowEffect::~SVI_InnerGlowEffect() { SafeRelease(sceneTarget); }

void SVI_InnerGlowEffect::OnLostDevice() {
  ReleaseTargets();
  SafeRelease(sceneTarget);
}

void SVI_InnerGlowEffect::OnResetDevice() {
  if (baseWidth == 0 || baseHeight == 0) return;
  ComputeSize();
  RefreshTargets();
  if (!sceneTarget && sceneWidth > 0 && sceneHeight > 0)
    sceneTarget = CreateRenderTargetTexture(static_cast<UINT>(sceneWidth), static_cast<UINT>(sceneHeight));
}

bool SVI_InnerGlowEffect::Resize() {
  const RenderContext* context = RenderContext::Current();
  baseWidth = static_cast<std::int32_t>(context->imageWidth);
  baseHeight = static_cast<std::int32_t>(context->imageHeight);
  if (baseWidth == 0 || baseHeight == 0) return false;
  ComputeSize();
  CreateTargets();
  SafeRelease(sceneTarget);
  sceneWidth = static_cast<std::int32_t>(context->viewWidth);
  sceneHeight = static_cast<std::int32_t>(context->viewHeight);
  if (sceneWidth > 0 && sceneHeight > 0)
    sceneTarget = CreateRenderTargetTexture(static_cast<UINT>(sceneWidth), static_cast<UINT>(sceneHeight));
  return true;
}

bool SVI_InnerGlowEffect::BeginMask(PrerenderHost* renderer) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!renderer || !device || !effect || !sceneTarget || !targetA || !targetB || capturing_) return false;
  Begin(renderer);
  // The mask and the blur keep coverage in alpha, which the scene's drawing may leave unwritten.
  DWORD writeMask = 0xF;
  device->GetRenderState(D3DRS_COLORWRITEENABLE, &writeMask);
  savedWriteMask_ = static_cast<std::uint32_t>(writeMask);
  device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                                     D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA);
  SetTextureAsRenderTarget(sceneTarget);
  device->SetDepthStencilSurface(nullptr);
  renderer->PushState(baseWidth, baseHeight, RenderContext::kRaw);
  ClearTarget();
  return true;
}

void SVI_InnerGlowEffect::BlurMask(PrerenderHost* renderer, int n) {
  if (!renderer) return;
  renderer->PopState();
  SetTextureAsRenderTarget(targetA);
  renderer->PushState(workWidth, workHeight, RenderContext::kRaw);
  ClearTarget();
  effect->SetTexture("Texture", sceneTarget);
  effect->SetTechnique("InnerGlowFirstStep");
  renderer->DrawBackgroundWithEffect(&effect);
  renderer->PopState();
  // Blur ends the capture: it puts the saved targets back and pops this state.
  renderer->PushState(workWidth, workHeight, RenderContext::kRaw);
  capturing_ = true;
  Blur(renderer, n);
  if (IDirect3DDevice9* device = GetPlayerDevice()) device->SetRenderState(D3DRS_COLORWRITEENABLE, savedWriteMask_);
}

void SVI_InnerGlowEffect::Compose(PrerenderHost* renderer, const float rgba[4]) {
  if (!renderer || !effect) return;
  effect->SetTexture("Mask", sceneTarget);
  effect->SetTexture("Texture", targetA);
  effect->SetFloat("TexW", static_cast<float>(baseWidth));
  effect->SetFloat("TexH", static_cast<float>(baseHeight));
  effect->SetFloatArray("Color", rgba, 4);
  effect->SetTechnique("MaskedNormalEffect");
  renderer->DrawBackgroundWithEffect(&effect);
  // No render target stays bound to the effect: a device reset needs them all released.
  effect->SetTexture("Mask", nullptr);
  effect->SetTexture("Texture", nullptr);
}
