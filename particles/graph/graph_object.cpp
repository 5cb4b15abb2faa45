#include "particles/graph/graph_object.h"

#include <algorithm>

#include "object_model/timing/svi_timing.h"
#include "particles/core/particle_core.h"

// ---- SVI_PtclSys_Constructor ----------------------------------------------------------------------------

SVI_PtclSys_Constructor::SVI_PtclSys_Constructor(float x, float y, float z)
    : root(new SVI_PtclSysNode_Root(x, y, z)) {
  speed.factor = 0.01f;
  speed.offset = 0.0f;
  speed.Recompute();
  if (speed.value != 100) speed.Set(100, nullptr);
}

SVI_PtclSys_Constructor::SVI_PtclSys_Constructor(const SVI_PtclSys_Constructor& other)
    : DS_ABObj_Constructor(other), root(other.root), speed(other.speed) {}

void SVI_PtclSys_Constructor::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  // A root block of a class without a reader, or of a class that is not a root, leaves the cell empty:
  // the object then neither steps nor draws.
  std::unique_ptr<SVI_PtclSys_Node> node = ReadPolymorphic<SVI_PtclSys_Node>(ar);
  auto* read = dynamic_cast<SVI_PtclSysNode_Root*>(node.get());
  if (read != nullptr) node.release();
  root = DS_SafePtr<SVI_PtclSysNode_Root>(read);
  if (version >= 2) {
    std::uint32_t percent = speed.value;
    ar.ReadUInt32(percent);
    if (percent != speed.value) speed.Set(percent, nullptr);
  }
  DS_ABObj_Constructor::Read(ar, ar.ReadBaseHeader());
}

void SVI_PtclSys_Constructor::Reset() {
  SVI_PtclSysNode_Root* tree = root.get();
  if (tree == nullptr) return;
  tree->Clear();
  tree->Seed(nullptr);
}

SVI_PtclSys_Constructor* SVI_PtclSys_Constructor::Clone() const { return new SVI_PtclSys_Constructor(*this); }

DS_ABObj* SVI_PtclSys_Constructor::CreateRenderObject() {
  SVI_PtclSys_Constructor* clone = Clone();
  auto* object = new SVI_PtclSys_Obj(clone);
  clone->Prepare();
  return object;
}

void SVI_PtclSys_Constructor::Prepare() {
  SVI_PtclSysNode_Root* tree = root.get();
  if (tree == nullptr) return;
  tree->PrepareDevice(this);
  tree->Seed(nullptr);
}

void SVI_PtclSys_Constructor::Step(SVI_PtclSys_Obj& object, float t) {
  SVI_PtclSysNode_Root* tree = root.get();
  if (tree == nullptr) {
    object.records.clear();
    return;
  }
  // The clock: a time before the previous one steps 0 and becomes the previous one; the first frame steps 0
  // (the previous time starts at +infinity); a gap over 0.2 s counts as 0.2 s; the speed scales the step.
  const float step = speed.Advance(t);
  SVI_Timing* line = CurrentTimeLine();
  const float presence = line != nullptr ? line->GetPresence() : 1.0f;
  const std::int32_t count = tree->Update(step, nullptr);
  // Time-line mode 1: the root particle's alpha, and so every particle's through the parent chain, follows
  // the time line's presence.
  if (timing.timeMode.value == 1)
    if (ParticleRecord* rootParticle = tree->RootParticle()) rootParticle->alpha() = presence;
  object.records.resize(static_cast<std::size_t>(std::max(count, 0)));
  std::size_t index = 0;
  tree->BuildDrawRecords(object, index);
}

// ---- SVI_PtclSys_Builder --------------------------------------------------------------------------------

void SVI_PtclSys_Builder::Read(DS_IOF_Archive& ar, std::uint32_t) {
  SVI_PtclSys_Constructor::Read(ar, ar.ReadBaseHeader());
}

SVI_PtclSys_Constructor* SVI_PtclSys_Builder::Clone() const { return new SVI_PtclSys_Builder(*this); }

// ---- SVI_PtclSys_Obj ------------------------------------------------------------------------------------

SVI_PtclSys_Obj::SVI_PtclSys_Obj(SVI_PtclSys_Constructor* clone) : DS_ABObj(clone), description(clone) {}

void SVI_PtclSys_Obj::Update(float localTime) { description->Step(*this, localTime); }

void SVI_PtclSys_Obj::Draw(DS_2D_Light* renderer) { Render(renderer, nullptr); }

void SVI_PtclSys_Obj::Render(DS_2D_Light* renderer, std::int32_t* prePassCount) {
  SVI_PtclSysNode_Root* tree = description->Root();
  if (tree == nullptr) return;
  std::size_t index = 0;
  tree->Render(*this, index, renderer, prePassCount);
}

std::int32_t SVI_PtclSys_Obj::NeedsPrePass() {
  SVI_PtclSysNode_Root* tree = description->Root();
  if (enabled == 0 || tree == nullptr) return 0;
  return tree->Count();
}

void SVI_PtclSys_Obj::SetPosition(float x, float y, float z) {
  SVI_PtclSysNode_Root* tree = description->Root();
  if (tree != nullptr && tree->physics) tree->physics->inputPosition = D3DXVECTOR3(x, y, z);
}
