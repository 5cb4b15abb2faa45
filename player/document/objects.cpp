#include "player/document/objects.h"

#include "object_model/timing/svi_timing.h"
#include "platform/base/guid.h"
#include "player/render/render_context.h"
#include "player/document/slide_renderer.h"

namespace {

// Lives from static initialisation to exit; the pointer is cleared when it goes, so runtime
// objects destroyed later (static documents) find no map rather than a dead one.
struct GuidMapHolder {
  GuidObjectMapType map;
  GuidObjectMapType* live = &map;
  ~GuidMapHolder() { live = nullptr; }
};
GuidMapHolder g_guidMap;

}  // namespace

GuidObjectMapType* GuidObjectMap() { return g_guidMap.live; }

bool IsNullGuid(const GUID& guid) {
  static const GUID kNull{};
  return std::memcmp(&guid, &kNull, sizeof(GUID)) == 0;
}

// ---- SVI_RenderObjData ----------------------------------------------------------------------

SVI_RenderObjData::SVI_RenderObjData(const SVI_RenderObjData& other)
    : DS_IOF_Item(),
      restartWithSlide(other.restartWithSlide),
      timing(other.timing),
      lastTime(other.lastTime),
      localTime(other.localTime),
      id(other.id),
      idValid(other.idValid) {}

bool SVI_RenderObjData::HasValidId() const { return idValid != 0 && !IsNullGuid(id); }

bool SVI_RenderObjData::Write(DS_IOF_Archive& ar) const {
  WriteBlockHeader(ar, u"SVI_RenderObjData", 2);
  ar.WriteGuid(id);
  timing.Write(ar);
  ar.WriteUInt32(static_cast<std::uint32_t>(restartWithSlide.value));
  return true;
}

bool SVI_RenderObjData::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ar.ReadGuid(id);
  {
    const DS_IOF_Archive::BlockNesting nesting(ar);
    ar.ReadClassName();
    const std::uint32_t timingVersion = ar.ReadVersion();
    timing.Read(ar, timingVersion);
  }
  if (version >= 2) {
    std::uint32_t restart = static_cast<std::uint32_t>(restartWithSlide.value);
    ar.ReadUInt32(restart);
    restartWithSlide.value = static_cast<int>(restart);
    restartWithSlide.undo.OnParamChanged(nullptr);
  }
  return true;
}

// ---- DS_ABObj_Constructor -------------------------------------------------------------------

DS_ABObj_Constructor::DS_ABObj_Constructor(const DS_ABObj_Constructor& other)
    : SVI_RenderObjData(other), depth(other.depth), name(other.name), extra(other.extra), linkedId{} {}

bool DS_ABObj_Constructor::Write(DS_IOF_Archive& ar) const {
  WriteBlockHeader(ar, u"DS_ABObj_Constructor", 4);
  ar.WriteWString(name);
  ar.WriteUInt32(depth.value);
  return SVI_RenderObjData::Write(ar);
}

bool DS_ABObj_Constructor::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ar.ReadWString(name);
  if (version >= 3) {
    ar.ReadUInt32(depth.value);
    depth.undo.OnParamChanged(nullptr);
  }
  if (version <= 1) {
    timing.value = kKindContinuous;
    timing.SetKind(nullptr);
    return true;
  }
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  const std::uint32_t baseVersion = ar.ReadVersion();
  if (version <= 3) {
    DS_TimeLineControl legacy;
    legacy.Read(ar, baseVersion);
    ConvertTimeLineControl(legacy, timing);
    return true;
  }
  return SVI_RenderObjData::Read(ar, baseVersion);
}

std::int32_t DS_ABObj_Constructor::OnHover(int, int) { return 0; }

void DS_ABObj_Constructor::OnClick(int, int) {}

void DS_ABObj_Constructor::GetPreview(ObjectPreview& out, bool) { out = ObjectPreview{}; }

bool DS_ABObj_Constructor::AppendScreenRects(ScreenRectList& list) {
  const RenderContext* context = RenderContext::Current();
  const auto w = context ? static_cast<std::int32_t>(context->imageWidth) : 0;
  const auto h = context ? static_cast<std::int32_t>(context->imageHeight) : 0;
  list.push_back(ScreenRect{0, 0, w, h});
  return true;
}

std::uint32_t DS_ABObj_Constructor::GetLinkedValue() const { return LinkedValue(kMaxLinkDepth); }

std::uint32_t DS_ABObj_Constructor::LinkedValue(int depthLeft) const {
  // A chain that comes back to itself would recurse for ever; a bounded walk answers 0 then.
  if (depthLeft <= 0 || IsNullGuid(linkedId)) return 0;
  const GuidObjectMapType* map = GuidObjectMap();
  if (map == nullptr) return 0;
  const auto it = map->find(linkedId);
  if (it == map->end() || it->second == nullptr || it->second->owner == nullptr) return 0;
  const DS_ABObj_Constructor* linked = it->second->owner;
  return linked->LinkedValue(depthLeft - 1);
}

void DS_ABObj_Constructor::Instantiate(RuntimeObjectList& out, RuntimeObjectCache& cache) {
  if (!IsNullGuid(id)) {
    const auto it = cache.find(id);
    if (it != cache.end()) {
      out.push_back(it->second);
      return;
    }
  }
  DS_SafePtr<DS_ABObj> holder(CreateRenderObject());
  out.push_back(holder);
  // The runtime object may just have given this description its GUID.
  cache[id] = holder;
}

// ---- SVI_RenderObj --------------------------------------------------------------------------

void SVI_RenderObj::Draw(DS_2D_Light*) {}

void SVI_RenderObj::Render(DS_2D_Light* renderer, std::int32_t* prePassCount) {
  if (NeedsPrePass() != 0 && renderer != nullptr) renderer->AdvancePrePass(prePassCount, true);
  Draw(renderer);
}

void SVI_RenderObj::RestartWithSlide() {
  if (data == nullptr || data->restartWithSlide.value == 0) return;
  if (SVI_Timing* line = data->CurrentTimeLine()) line->Reset();
  data->Reset();
}

void SVI_RenderObj::Restart() {
  if (data == nullptr) return;
  data->lastTime = 0.0f;
  data->localTime = 0.0f;
  if (SVI_Timing* line = data->CurrentTimeLine()) line->Reset();
  data->Reset();
}

SVI_SmartTiming* SVI_RenderObj::GetTiming() { return data ? &data->timing : nullptr; }

void SVI_RenderObj::Tick(float t) {
  SVI_RenderObjData* d = data;
  if (d == nullptr) {
    Update(t);
    return;
  }
  float step = t - d->lastTime;
  d->lastTime = t;
  SVI_Timing* line = d->CurrentTimeLine();
  if (line) line->Advance(t);
  if ((d->timing.flags & SVI_SmartTiming::kFlagNoPresenceScaling) == 0 && d->timing.timeMode.value == 2 && line)
    step *= line->GetPresence();
  d->localTime += step;
  Update(d->localTime);
}

// ---- DS_ABObj -------------------------------------------------------------------------------

DS_ABObj::DS_ABObj(DS_ABObj_Constructor* description) : SVI_RenderObj(description), owner(nullptr) {
  if (description != nullptr) {
    if (IsNullGuid(description->id) || description->idValid == 0) CoCreateGuid(&description->id);
    if (GuidObjectMapType* map = GuidObjectMap()) (*map)[description->id] = this;
  }
  owner = description;
}

DS_ABObj::~DS_ABObj() {
  if (owner == nullptr) return;
  if (GuidObjectMapType* map = GuidObjectMap()) map->erase(owner->id);
  delete owner;
}
