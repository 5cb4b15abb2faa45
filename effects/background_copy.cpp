#include "effects/background_copy.h"

#include "effects/blur.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"

DS_BackgroundCopy::DS_BackgroundCopy() { effectLink = DS_HLSLEffectFile(u"assetpack.dll", 75); }

DS_BackgroundCopy::DS_BackgroundCopy(const DS_BackgroundCopy& other)
    : DS_FX_Constructor(other),
      rectangle(other.rectangle),
      verticalFlag(other.verticalFlag),
      horizontalFlag(other.horizontalFlag),
      source(other.source) {}

DS_BackgroundCopy::~DS_BackgroundCopy() = default;

bool DS_BackgroundCopy::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadMediaRectangle(ar, rectangle);
  for (MediaParamT<int>* flag : {&verticalFlag, &horizontalFlag}) {
    ar.ReadInt32(flag->value);
    flag->undo.OnParamChanged(nullptr);
  }
  if (version >= 2) ar.ReadGuid(source.value);
  return ReadFxBase(*this, ar);
}

void DS_BackgroundCopy::AcquireEffect(IDirect3DTexture9* mask) {
  DS_FX_Constructor::AcquireEffect(mask);
  // Only a named source is drawn into a target; registered with the slide being prepared, whose start makes it.
  if (!targets_ && !IsNullGuid(source.value)) targets_ = std::make_unique<SlideTargets>();
}

void DS_BackgroundCopy::OnLostDevice() {
  if (targets_) targets_->set.Release();
}

void DS_BackgroundCopy::RestoreDeviceObjects() {
  if (targets_) CreateScaledTargets(targets_->set);
}

bool DS_BackgroundCopy::HasTarget() const { return targets_ && targets_->set.current; }

bool DS_BackgroundCopy::DrawSource(DS_2D_Light* renderer) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!targets_ || !device) return false;
  RenderTargetSet& set = targets_->set;
  if (!set.BeginRender()) return false;
  DS_ABObj* object = nullptr;
  if (GuidObjectMapType* map = GuidObjectMap())
    if (const auto it = map->find(source.value); it != map->end()) object = it->second;
  renderer->PushState(static_cast<int>(set.width), static_cast<int>(set.height), RenderContext::kRaw);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  // Reached again while drawing (a copy of itself, copies naming each other): nothing is drawn, the copy is
  // empty. The source takes no pre-pass step here: its capture would end the slide's pre-pass in this target.
  if (object && !drawing_) {
    drawing_ = true;
    const std::uint32_t flags = renderer->renderFlags;
    renderer->renderFlags = 0;
    renderer->HoldPrePass(true);
    // The copy's coverage is its alpha, which the slide's drawing leaves unwritten.
    DWORD writeMask = 0xF;
    device->GetRenderState(D3DRS_COLORWRITEENABLE, &writeMask);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                                       D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA);
    std::int32_t steps = 0;
    object->Render(renderer, &steps);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, writeMask);
    renderer->HoldPrePass(false);
    renderer->renderFlags = flags;
    drawing_ = false;
  }
  set.EndRender(false);
  renderer->PopState();
  return true;
}

void DS_BackgroundCopy::Apply(DS_2D_Light* renderer) {
  if (!effect || !renderer || drawing_) return;
  const bool fromSource = !IsNullGuid(source.value);
  // No target could be made for the source: the copy is skipped.
  if (fromSource && !DrawSource(renderer)) return;
  float ox = static_cast<float>(rectangle.extra1.value) / ImageWidth(renderer);
  float oy = static_cast<float>(rectangle.extra2.value) / ImageHeight(renderer);
  if (verticalFlag.value != 0) oy += 1.0f;
  if (horizontalFlag.value != 0) ox += 1.0f;
  SetFloats(effect, "offset", {ox, oy});
  IDirect3DTexture9** scene = renderer->GetSourceTextureSlot();
  ApplyAndDraw(renderer, fromSource ? targets_->set.current : (scene ? *scene : nullptr));
}
