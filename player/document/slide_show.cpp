#include "player/document/slide_show.h"

#include "object_model/timing/chrono.h"
#include "object_model/timing/svi_timing.h"
#include "platform/d3d9/d3d9.h"
#include "player/render/device_utils.h"
#include "player/render/quads.h"
#include "player/render/render_context.h"
#include "player/resources/resource_store.h"
#include "sound/audio_file.h"

namespace {

QuadVerts RectQuad(float w, float h) {
  QuadVerts q;
  q.SetRect(0.0f, 0.0f, w, h);
  return q;
}

DS_SlideShow_Light* g_activeShow = nullptr;

}  // namespace

// ---- DS_SlideContainer ----------------------------------------------------------------------

DS_SlideContainer::~DS_SlideContainer() = default;

bool DS_SlideContainer::Write(DS_IOF_Archive& ar) const {
  ar.WriteUInt32(static_cast<std::uint32_t>(mode.value));
  ar.WriteFloat(fadeIn.value);
  ar.WriteFloat(fadeOut.value);
  ar.WriteFloat(showTime.value);
  ar.WriteUInt32(static_cast<std::uint32_t>(slideValue.value));
  ar.WriteWString(slideName.value);
  return true;
}

void DS_SlideContainer::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version >= 5) {
    std::uint32_t m = static_cast<std::uint32_t>(mode.value);
    ar.ReadUInt32(m);
    mode.value = static_cast<int>(m);
    ar.ReadFloat(fadeIn.value);
    ar.ReadFloat(fadeOut.value);
    ar.ReadFloat(showTime.value);
  } else {
    for (MediaParamT<float>* param : {&fadeIn, &fadeOut, &showTime}) {
      if (ar.Remaining() < sizeof(std::uint32_t)) break;  // past the end: the defaults stay
      std::uint32_t whole = 0;
      ar.ReadUInt32(whole);
      param->value = static_cast<float>(whole);
      param->undo.OnParamChanged(nullptr);
    }
  }
  std::uint32_t value = static_cast<std::uint32_t>(slideValue.value);
  ar.ReadUInt32(value);
  slideValue.value = static_cast<int>(value);
  ar.ReadWString(slideName.value);
  std::uint32_t period = 1000;
  if (version >= 3 && version <= 5) {
    ar.ReadUInt32(period);
    if (version == 3) period *= 100;
  }
  renderer = DS_SafePtr<DS_2D_Light>(ReadPolymorphic<DS_2D_Light>(ar).release());
  ReadObjectList(ar, descriptions);
  if (version < 6) {
    for (const auto& description : descriptions)
      if (description)
        if (SVI_Timing* line = description->CurrentTimeLine()) line->SetPeriod(period);
  }
  if (version >= 2) ReadObjectList(ar, extraDescriptions);
}

void DS_SlideContainer::OnLostDevice() {
  for (const auto& item : items)
    if (item && item->owner) item->owner->OnLostDevice();
  if (renderer) renderer->ReleaseDeviceObjects();
}

void DS_SlideContainer::Prepare() {
  // The device-bound objects made for this slide's objects belong to it.
  LosableRegistry* registry = CurrentLosableRegistry();
  const void* previousOwner = registry ? registry->SetOwner(this) : nullptr;
  if (renderer) {
    renderer->CreateDeviceObjects();
    renderer->SetViewportRect(RectQuad(1.0f, 1.0f));
  }
  RuntimeObjectCache cache;
  for (const auto& description : descriptions)
    if (description) description->Instantiate(items, cache);
  for (const auto& item : items)
    if (item && item->data)
      if (SVI_Timing* line = item->data->CurrentTimeLine()) line->ResolveLinks();
  for (const auto& description : extraDescriptions)
    if (description) extraItems.emplace_back(description->CreateRenderObject());
  // Each runtime object holds its own copy of its description.
  descriptions.clear();
  extraDescriptions.clear();
  if (registry) {
    // Off screen until it starts, when they are made again.
    registry->LoseOwnedBy(this);
    registry->SetOwner(previousOwner);
  }
}

void DS_SlideContainer::SetMode(int fitMode) {
  if (renderer) renderer->SetMode(fitMode);
}

void DS_SlideContainer::SetItemsEnabled(bool on) {
  for (const auto& item : extraItems)
    if (item) item->SetEnabled(on);
  for (const auto& item : items)
    if (item) item->SetEnabled(on);
}

void DS_SlideContainer::Render(const RuntimeObjectList& objects, const RenderPass* pass) {
  DS_2D_Light* r = renderer.get();
  if (r == nullptr) return;
  std::int32_t count = 0;
  for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    if (*it) count += (*it)->NeedsPrePass();
  if (r->NeedsPrePass()) count += 1;
  if (count > 0) {
    if (IDirect3DDevice9* device = GetPlayerDevice()) device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    r->BeginPrePass();
  }
  r->RenderBackground(pass);
  r->RenderItems(objects, count);
}

void ReadSlideList(DS_IOF_Archive& ar, std::vector<DS_SafePtr<DS_SlideContainer>>& slides) {
  const std::uint32_t count = ar.ReadCount(4 + 4);
  for (std::uint32_t i = 0; i < count; ++i)
    slides.emplace_back(ReadPolymorphic<DS_SlideContainer>(ar).release());
}

// ---- DS_SlideShow_Light ---------------------------------------------------------------------

DS_SlideShow_Light::DS_SlideShow_Light() = default;

DS_SlideShow_Light::~DS_SlideShow_Light() {
  if (g_activeShow == this) g_activeShow = nullptr;
  // The thread must not keep drawing with a context that dies with this document.
  if (renderContext && RenderContext::Current() == renderContext.get()) RenderContext::SetCurrent(nullptr);
}

bool DS_SlideShow_Light::Write(DS_IOF_Archive& ar) const {
  WriteBlockHeader(ar, u"DS_SlideShow_Light", 2);
  ar.WriteInt32(static_cast<std::int32_t>(slides.size()));
  for (const auto& slide : slides) {
    WriteBlockHeader(ar, u"DS_SlideContainer", 6);
    if (slide) slide->Write(ar);
  }
  ar.WriteInt32(static_cast<std::int32_t>(playlist.size()));
  for (const auto& track : playlist)
    if (track) track->Write(ar);
  ar.WriteUInt32(static_cast<std::uint32_t>(setting.value));
  return true;
}

void DS_SlideShow_Light::Render(const RenderPass* pass) {
  DS_SlideContainer* slide = current.get();
  if (slide == nullptr) return;
  slide->Render(slide->items, pass);
  if (DS_2D_Light* r = slide->Renderer()) {
    r->RenderFinal(pass);
    // A special renderer's final pass may leave the pre-pass open: the frame ends on the back buffer.
    r->ClosePrePass();
    if (transitionQuad) r->DrawFadeQuad(transitionQuad.get());
  }
  if (IDirect3DDevice9* device = GetPlayerDevice()) device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

int DS_SlideShow_Light::OnLostDevice() {
  for (const auto& slide : slides)
    if (slide) slide->OnLostDevice();
  // Render targets and effects of the store must go too, or the device cannot be reset.
  if (DS_DocResManager* store = CurrentDocStore()) store->OnLostDevice();
  return 0;
}

int DS_SlideShow_Light::OnResetDevice() {
  if (current && current->renderer) current->renderer->SetDeviceStates();
  return 0;
}

void DS_SlideShow_Light::SetTransitionOpacity(float a) {
  // Durations from a damaged file (negative, infinite, not a number) must not reach the quad's alpha.
  if (!(a > 0.0f)) a = 0.0f;
  if (a > 1.0f) a = 1.0f;
  transitionOpacity_ = a;
  if (transitionQuad) transitionQuad->SetFade(a, a, a, a);
}

int DS_SlideShow_Light::Update(float t) {
  ChronoListStep(CurrentChronoClock(), t);
  lastUpdateTime = t;
  const std::size_t n = slides.size();
  std::size_t usable = 0;
  for (const auto& slide : slides) usable += slide ? 1 : 0;
  // The first slide holder at or after `from` that holds a slide, wrapping; n when there is none.
  auto nextUsable = [&](std::size_t from) {
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t index = (from + k) % n;
      if (slides[index]) return index;
    }
    return n;
  };
  if (current && transitionQuad) {
    if (usable > 1) {
      DS_SlideContainer* slide = current.get();
      if (slide->mode.value != DS_SlideContainer::kHold && t - slideStart > slide->Length()) {
        if (slide->renderer) slide->renderer->PopState();
        slide->SetItemsEnabled(false);
        LeaveSlide(slide);
        const std::size_t index = nextUsable(static_cast<std::size_t>(nextIndex < 0 ? 0 : nextIndex) % n);
        current = slides[index];
        slideStart = t;
        nextIndex = index + 1 < n ? static_cast<std::int32_t>(index + 1) : 0;
        StartSlide();
      }
      slide = current.get();
      const float e = t - slideStart;
      const float fadeIn = slide->fadeIn.value, showTime = slide->showTime.value, fadeOut = slide->fadeOut.value;
      float a = 0.0f;
      if (fadeIn > e)
        a = (fadeIn - e) / fadeIn;
      else if (slide->mode.value != DS_SlideContainer::kHold && e > fadeIn + showTime)
        a = (e - fadeIn - showTime) / fadeOut;
      SetTransitionOpacity(a);
    }
  } else {
    if (current && current->renderer) current->renderer->PopState();
    const std::size_t index = n == 0 ? 0 : nextUsable(0);
    // A show without slides has nothing to start: it draws nothing.
    if (index >= n) return 0;
    current = slides[index];
    slideStart = t - current->fadeIn.value;
    StartSlide();
    QuadVerts screen;
    transitionQuad = std::make_unique<ScreenQuad>();
    transitionQuad->Create(GetScreenQuadVertices(screen), 0x00000000);
    transitionOpacity_ = 0.0f;
  }
  DS_SlideContainer* slide = current.get();
  const float e = t - slideStart;
  if (slide->renderer) slide->renderer->Update(e);
  for (const auto& item : slide->items)
    if (item) item->Tick(e);
  for (const auto& item : slide->extraItems)
    if (item) item->Tick(e);
  return 0;
}

void DS_SlideShow_Light::LeaveSlide(DS_SlideContainer* slide) {
  // Only the slide on screen holds render targets; the others' are made again when they start.
  if (slide->renderer) slide->renderer->ReleaseDeviceObjects();
  if (DS_DocResManager* store = CurrentDocStore()) store->OnSlideLeft(slide);
}

void DS_SlideShow_Light::StartSlide() {
  DS_SlideContainer* slide = current.get();
  if (slide == nullptr) return;
  // Device-bound objects made from now on are this slide's; only its own are reset below.
  if (LosableRegistry* registry = CurrentLosableRegistry()) registry->SetOwner(slide);
  const D3DSURFACE_DESC desc = GetBackBufferDesc();
  DS_2D_Light* r = slide->Renderer();
  if (r) {
    if (desc.Width != 0) r->SetViewportRect(RectQuad(static_cast<float>(desc.Width), static_cast<float>(desc.Height)));
    r->StartSlide(true);
  }
  for (const auto& item : slide->items)
    if (item) item->RestartWithSlide();
  if (r) r->SetDeviceStates();
  slide->SetItemsEnabled(true);
}

QuadVerts& DS_SlideShow_Light::GetScreenQuadVertices(QuadVerts& out) {
  out.SetFullScreen();
  return out;
}

void DS_SlideShow_Light::GoToSlide(std::int32_t n) {
  if (n < 0 || static_cast<std::size_t>(n) >= slides.size() || !slides[static_cast<std::size_t>(n)]) return;
  if (current) {
    current->SetItemsEnabled(false);
    LeaveSlide(current.get());
  }
  current = slides[static_cast<std::size_t>(n)];
  nextIndex = static_cast<std::size_t>(n) + 1 < slides.size() ? n + 1 : 0;
  slideStart = lastUpdateTime;
  StartSlide();
}

void DS_SlideShow_Light::SetRenderContext(RenderContext* context) {
  renderContext = DS_SafePtr<RenderContext>(context);
  if (renderContext) RenderContext::SetCurrent(renderContext.get());
}

void SetActiveSlideShow(DS_SlideShow_Light* show) { g_activeShow = show; }
DS_SlideShow_Light* ActiveSlideShow() { return g_activeShow; }

void GoToSlide(std::int32_t n) {
  if (DS_SlideShow_Light* show = ActiveSlideShow()) show->GoToSlide(n);
}
