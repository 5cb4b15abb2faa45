#include "particles/graph/group.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "geometry/curve.h"
#include "geometry/offset_maker.h"
#include "object_model/archive/archive.h"
#include "particles/core/particle_core.h"
#include "player/render/render.h"

namespace {

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// The GUIDs of the groups whose members are being made, outermost first. A member that names one of them
// would make a group carry itself, and tick and draw itself for ever.
std::vector<GUID>& GroupsBeingFilled() {
  static std::vector<GUID> groups;
  return groups;
}

bool IsGroupBeingFilled(const GUID& id) {
  if (IsNullGuid(id)) return false;
  const auto& groups = GroupsBeingFilled();
  return std::any_of(groups.begin(), groups.end(), [&id](const GUID& g) { return SameGuid(g, id); });
}

class FillingGroup {
 public:
  explicit FillingGroup(const GUID& id) { GroupsBeingFilled().push_back(id); }
  ~FillingGroup() { GroupsBeingFilled().pop_back(); }
  FillingGroup(const FillingGroup&) = delete;
  FillingGroup& operator=(const FillingGroup&) = delete;
};

// Marks a walk of the members; a walk already under way (a group reached through its own members) is refused.
class MemberWalk {
 public:
  explicit MemberWalk(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
  ~MemberWalk() {
    if (entered_) flag_ = false;
  }
  MemberWalk(const MemberWalk&) = delete;
  MemberWalk& operator=(const MemberWalk&) = delete;
  bool entered() const { return entered_; }

 private:
  bool& flag_;
  bool entered_;
};

// A new shape of the named class, kept only when it is a curve.
SVI_VGeom2D_Curve* MakeCurve(const char* className) {
  std::unique_ptr<SVI_VGeom2D> made = CreateVGeom2DByName(className);
  auto* shape = dynamic_cast<SVI_VGeom2D_Curve*>(made.get());
  if (shape != nullptr) made.release();
  return shape;
}

D3DXVECTOR3 TargetCentre() {
  const RenderContext* context = RenderContext::Current();
  if (context == nullptr) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  return D3DXVECTOR3(context->imageWidth / 2.0f, context->imageHeight / 2.0f, 0.0f);
}

}  // namespace

// ---- SVI_GroupNode ------------------------------------------------------------------------------------------

SVI_GroupNode::SVI_GroupNode() : SVI_PtclSysNode_Root(TargetCentre().x, TargetCentre().y, 0.0f) {
  SetCurve(MakeCurve("SVI_VGeom2D_BSpline"));
  travel.factor = 0.01f;
  travel.Set(100, nullptr);
  travel.Recompute();
  travel.SetChronoFactor(1.0f);
  reference = RootPosition();
}

void SVI_GroupNode::SetCurve(SVI_VGeom2D_Curve* shape) {
  if (shape != curve.object()) curve.SetObject(shape);
  // Lengths and points along the curve come from its offset line, built here once.
  if (shape != nullptr && shape->curve != nullptr)
    if (SVI_CurveOffsetMaker* maker = shape->curve->GetOffsetMaker()) maker->Build(0.0f);
}

D3DXVECTOR3 SVI_GroupNode::RootPosition() const {
  return physics ? physics->offset.value : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void SVI_GroupNode::ComposeWorldMatrix(D3DXMATRIX& m) const {
  SVI_PtclSysNode_Root::ComposeWorldMatrix(m);
  D3DXMATRIX back;
  D3DXMatrixTranslation(&back, -reference.x, -reference.y, -reference.z);
  D3DXMatrixMultiply(&m, &m, &back);
}

void SVI_GroupNode::ToLocal(D3DXVECTOR3& point) const {
  SVI_PtclSysNode_Root::ToLocal(point);
  point += reference;
}

void SVI_GroupNode::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ar.ReadFloat(reference.x);
  ar.ReadFloat(reference.y);
  ar.ReadFloat(reference.z);
  if (version >= 2) {
    // A figure that is not a curve leaves the curve empty.
    std::unique_ptr<SVI_VGeom2D> shape = ReadPolymorphic<SVI_VGeom2D>(ar);
    auto* read = dynamic_cast<SVI_VGeom2D_Curve*>(shape.get());
    if (read != nullptr) shape.release();
    SetCurve(read);
    ar.ReadInt32(mode.value);
    travel.Read(ar);
  }
  ar.ReadClassName();
  SVI_PtclSysNode_Root::Read(ar, ar.ReadVersion());
}

// ---- SVI_Group_Constructor ----------------------------------------------------------------------------------

SVI_Group_Constructor::SVI_Group_Constructor()
    : groupNode(new SVI_GroupNode()), storedMembers(std::make_shared<StoredMembers>()) {}

SVI_Group_Constructor::SVI_Group_Constructor(const SVI_Group_Constructor& other)
    : DS_ABObj_Constructor(other),
      detached(other.detached.value),
      members(other.members),
      groupNode(other.groupNode),
      storedMembers(other.storedMembers) {}

void SVI_Group_Constructor::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  std::uint8_t flag = detached.value ? 1 : 0;
  ar.ReadByte(flag);
  detached.value = flag != 0;
  if (version >= 2) {
    // A node block that is not a group node leaves the group without one: its members stay where they are.
    std::unique_ptr<SVI_PtclSys_Node> node = ReadPolymorphic<SVI_PtclSys_Node>(ar);
    auto* read = dynamic_cast<SVI_GroupNode*>(node.get());
    if (read != nullptr) node.release();
    groupNode = DS_SafePtr<SVI_GroupNode>(read);
  }
  ReadObjectList(ar, *storedMembers);
  DS_ABObj_Constructor::Read(ar, ar.ReadBaseHeader());
}

DS_ABObj* SVI_Group_Constructor::CreateRenderObject() { return new SVI_Group_Obj(Clone()); }

void SVI_Group_Constructor::Instantiate(RuntimeObjectList& out, RuntimeObjectCache& cache) {
  const DS_ABObj* last = out.empty() ? nullptr : out.back().get();
  if (last != nullptr && last->owner != nullptr && SameGuid(last->owner->id, id)) {
    InstantiateMembers(cache);
    return;
  }
  DS_ABObj_Constructor::Instantiate(out, cache);
  DS_ABObj* made = out.empty() ? nullptr : out.back().get();
  // Only a group's description goes on to make members; an object of another kind under the same GUID is
  // simply listed.
  if (auto* group = made != nullptr ? dynamic_cast<SVI_Group_Constructor*>(made->owner) : nullptr)
    group->Instantiate(out, cache);
}

void SVI_Group_Constructor::InstantiateMembers(RuntimeObjectCache& cache) {
  if (!storedMembers) return;
  // The descriptions are used once: taken out of the shared list, which every copy then finds empty.
  StoredMembers stored = std::move(*storedMembers);
  storedMembers->clear();
  const FillingGroup filling(id);
  for (const auto& member : stored) {
    if (member == nullptr || IsGroupBeingFilled(member->id)) continue;
    const std::size_t before = members.size();
    member->Instantiate(members, cache);
    for (std::size_t i = before; i < members.size(); ++i)
      if (DS_ABObj* object = members[i].get(); object != nullptr && object->owner != nullptr)
        object->owner->linkedId = id;
  }
}

D3DXVECTOR3 SVI_Group_Constructor::GroupOffset() const {
  const SVI_GroupNode* node = groupNode.get();
  if (node == nullptr) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 point = node->RootPosition();
  // Without a curve there is nothing to measure: the group point stays the root physics' position.
  if (node->mode.value == 1)
    if (const SVI_VGeom2D_Curve* shape = node->curve.object()) {
      const float d = node->travel.effective * shape->Length();
      D3DXVECTOR3 at, chord;
      if (shape->PointAtLength(d, 0.0f, &at, &chord)) point = at;
    }
  return point - node->reference;
}

// ---- SVI_Group_Obj ------------------------------------------------------------------------------------------

SVI_Group_Obj::SVI_Group_Obj(SVI_Group_Constructor* clone) : DS_ABObj(clone), description(clone) {}

void SVI_Group_Obj::Render(DS_2D_Light* renderer, std::int32_t* prePassCount) {
  const MemberWalk walk(walking_);
  if (!walk.entered() || Detached()) return;
  for (const auto& member : Members())
    if (member) member->Render(renderer, prePassCount);
}

std::int32_t SVI_Group_Obj::NeedsPrePass() {
  const MemberWalk walk(walking_);
  if (!walk.entered() || Detached()) return 0;
  std::int32_t count = 0;
  for (const auto& member : Members())
    if (member) count += member->NeedsPrePass();
  return count;
}

void SVI_Group_Obj::SetEnabled(bool on) {
  enabled = on ? 1 : 0;
  const MemberWalk walk(walking_);
  if (!walk.entered()) return;
  for (const auto& member : Members())
    if (member) member->SetEnabled(on);
}

void SVI_Group_Obj::Update(float localTime) {
  const MemberWalk walk(walking_);
  if (!walk.entered()) return;
  const D3DXVECTOR3 offset = description->GroupOffset();
  for (const auto& member : Members())
    if (member) member->SetPosition(offset.x, offset.y, offset.z);
  if (Detached()) return;
  for (const auto& member : Members())
    if (member) member->Tick(localTime);
}

void SVI_Group_Obj::AdoptMembers(RuntimeObjectList::const_iterator first, RuntimeObjectList::const_iterator last) {
  RuntimeObjectList& members = Members();
  members.clear();
  for (; first != last; ++first) {
    const DS_ABObj* object = first->get();
    if (object == nullptr || object->owner == nullptr || IsNullGuid(object->owner->linkedId)) break;
    members.push_back(*first);
  }
}

bool SVI_Group_Obj::AppendMembers(RuntimeObjectList& list) const {
  if (!description->detached.value) list.insert(list.end(), description->members.begin(), description->members.end());
  return true;
}

void SVI_Group_Obj::ToggleDetached(std::size_t index, RuntimeObjectList& list) {
  const std::size_t at = std::min(index + 1, list.size());
  if (Detached()) {
    std::size_t end = at;
    while (end < list.size() && list[end] && list[end]->owner && !IsNullGuid(list[end]->owner->linkedId)) ++end;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at), list.begin() + static_cast<std::ptrdiff_t>(end));
  } else {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), Members().begin(), Members().end());
  }
  description->detached.Set(!description->detached.value, nullptr);
}

std::size_t SVI_Group_Obj::ListedMemberCount() const { return Detached() ? description->members.size() : 0; }

void RegisterGroupReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, SVI_Group_Constructor>(u"SVI_Group_Constructor");
  RegisterStandardReader<SVI_IOF_Item, SVI_GroupNode>(u"SVI_GroupNode");
}
