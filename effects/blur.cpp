#include "effects/blur.h"

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/render/device_utils.h"
#include "player/render/losable.h"
#include "player/render/render_target_set.h"

bool CreateScaledTargets(RenderTargetSet& set) {
  const PlayerDeviceState& values = PlayerDeviceValues();
  const auto w = static_cast<UINT>(values.backBufferWidth > 0 ? values.backBufferWidth : 0);
  const auto h = static_cast<UINT>(values.backBufferHeight > 0 ? values.backBufferHeight : 0);
  for (int k = values.targetScale; k >= 1; --k)
    if (set.Create(static_cast<UINT>(k) * w, static_cast<UINT>(k) * h)) return true;
  return false;
}

DS_BlureFX::DS_BlureFX() {
  speed.factor = 0.04f;
  speed.offset = 0.0f;
  speed.Recompute();
}

DS_BlureFX::DS_BlureFX(const DS_BlureFX& other)
    : DS_FX_Constructor(other), radius(other.radius), shape(other.shape) {}

DS_BlureFX::~DS_BlureFX() = default;

bool DS_BlureFX::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(radius.value);
  radius.undo.OnParamChanged(nullptr);
  ar.ReadInt32(shape.value);
  shape.undo.OnParamChanged(nullptr);
  return ReadFxBase(*this, ar);
}

void DS_BlureFX::AcquireEffect(IDirect3DTexture9* mask) {
  DS_FX_Constructor::AcquireEffect(mask);
  // Registered with the slide being prepared, whose start makes them.
  if (!targets_) targets_ = std::make_unique<SlideTargets>();
}

void DS_BlureFX::OnLostDevice() {
  if (targets_) targets_->set.Release();
}

void DS_BlureFX::RestoreDeviceObjects() {
  if (targets_) CreateScaledTargets(targets_->set);
}

void DS_BlureFX::Apply(DS_2D_Light* renderer) {
  if (!effect || !renderer || !renderer->GetBackgroundQuad() || !targets_) return;
  RenderTargetSet& set = targets_->set;
  IDirect3DDevice9* device = GetPlayerDevice();
  const RenderContext* context = RenderContext::Current();
  // No target could be made: nothing to blur into.
  if (!device || !context || !set.BeginRender()) return;
  const D3DXMATRIX& world = renderer->GetBackgroundQuad()->world;
  renderer->PushState(static_cast<int>(set.width), static_cast<int>(set.height), 3);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  SetFloats(effect, "Radius",
            {static_cast<float>(radius.value) * Presence() * (0.5f + 0.5f * WaveValue(shape.value + 1))});
  effect->SetTexture("Mask", maskTexture);
  IDirect3DTexture9** scene = renderer->GetSourceTextureSlot();
  effect->SetTexture("Background", scene ? *scene : nullptr);
  D3DXMATRIX wvp;
  context->GetWorldViewProj(&wvp, world);
  effect->SetMatrix("WorldViewProj", &wvp);
  SetFloats(effect, "PixelSize", {0.0f, 1.0f / ImageHeight(renderer)});
  effect->SetTechnique(mode.value == 0 ? "BlurPassBG" : "BlurPass");
  DrawCanvas(renderer);
  IDirect3DTexture9* first = set.current;
  set.SelectTarget((set.index + 1) % 2);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  SetFloats(effect, "PixelSize", {1.0f / ImageWidth(renderer), 0.0f});
  effect->SetTexture("Background", first);
  DrawCanvas(renderer);
  IDirect3DTexture9** result = set.EndRender(false);
  renderer->PopState();
  effect->SetTechnique("FinalPass");
  effect->SetTexture("Background", result ? *result : nullptr);
  context->GetWorldViewProj(&wvp, world);
  effect->SetMatrix("WorldViewProj", &wvp);
  DrawCanvas(renderer);
}
