#include "slide_renderers/underwater.h"

#include "platform/d3d9/d3d9.h"
#include "player/render/render.h"

void FakeUndervater::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version == 1) {
    ReadSet(ar, effect.speed);
    effect.speed.Set(effect.speed.value >> 1);
  } else {
    const DS_IOF_Archive::BlockNesting nesting(ar);
    DS_UnderwaterFX read;
    read.Read(ar, ar.ReadBaseHeader());
    effect.DS_FX_Constructor::operator=(read);
    effect.amplitude = read.amplitude;
    effect.amplitude.NotifyControls(nullptr);
    effect.wavelength = read.wavelength;
    effect.wavelength.NotifyControls(nullptr);
  }
  ReadBaseBlock(ar);
}

void FakeUndervater::CreateDeviceObjects() {
  DS_2D_Light::CreateDeviceObjects();
  effect.AcquireEffect(nullptr);
}

void FakeUndervater::Update(float slideTime) {
  camera.Update(slideTime);
  effect.Update(slideTime);
}

void FakeUndervater::RenderFinal(const RenderPass*) {
  if (InPrePass()) {
    IDirect3DTexture9** captured = EndPrePass(false);
    AssignRef(sourceTexture, captured ? *captured : nullptr);
    if (effect.effect) effect.Apply(this);
  }
  if (RenderContext* context = RenderContext::Current()) context->DrawBorderBars();
}
