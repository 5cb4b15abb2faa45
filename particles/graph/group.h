// Groups: a scene object that carries other scene objects (its members) and moves them together. The group
// node holds only placement: a reference point, a curve, a travel value and a mode; every frame the members
// are placed at the offset of the group point from the reference point and, unless the group is detached,
// live on the group's clock and are drawn in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>

#include "geometry/figures_2d.h"
#include "object_model/params/scaled_params.h"
#include "object_model/timing/chrono_wrap.h"
#include "particles/graph/node.h"
#include "player/document/document.h"

// A root node used only for its placement parameters; the group never steps or draws it.
class SVI_GroupNode : public SVI_PtclSysNode_Root {
 public:
  using TravelParam = ChronoWrap<UINTSclaleTo<float>>;

  // At the centre of the current render target, with a default B-spline curve; the reference point is the
  // root physics' position.
  SVI_GroupNode();
  ~SVI_GroupNode() override = default;

  // The root's frame moved back by the reference point.
  void ComposeWorldMatrix(D3DXMATRIX& m) const override;
  void ToLocal(D3DXVECTOR3& point) const override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // The root physics' position parameter (without its input position); zero without a physics.
  D3DXVECTOR3 RootPosition() const;
  // Installs a curve (taken; null empties the parameter).
  void SetCurve(SVI_VGeom2D_Curve* shape);

  MediaParamT<int> mode{0};  // 1: the group point runs along the curve
  SVI_SmartGeom<SVI_VGeom2D_Curve> curve;
  TravelParam travel;  // effective value: the travelled fraction of the curve length
  D3DXVECTOR3 reference{0.0f, 0.0f, 0.0f};
};

class SVI_Group_Obj;

class SVI_Group_Constructor : public DS_ABObj_Constructor {
 public:
  // Member descriptions read from the block, each owned once; taken out (the list left empty) when used.
  using StoredMembers = std::list<std::unique_ptr<DS_ABObj_Constructor>>;

  // Detached, with a new default group node.
  SVI_Group_Constructor();
  // The base (GUID included), the detached value and the member holders copied; the group node and the
  // stored member list shared, so whichever copy instantiates first uses the descriptions once.
  SVI_Group_Constructor(const SVI_Group_Constructor& other);
  ~SVI_Group_Constructor() override = default;

  // The description block after its class name and version.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The group node, the object the group is linked to.
  SVI_GroupNode* GroupNode() const { return groupNode.get(); }
  DS_ABObj* CreateRenderObject() override;
  // On the clone just listed: makes the members from the stored descriptions. Otherwise lists the group's
  // runtime object (made or reused by GUID) and lets its description make the members.
  void Instantiate(RuntimeObjectList& out, RuntimeObjectCache& cache) override;
  // The group point minus the reference point: what every member is moved by.
  virtual D3DXVECTOR3 GroupOffset() const;
  virtual SVI_Group_Constructor* Clone() const { return new SVI_Group_Constructor(*this); }

  MediaParamT<bool> detached{true};
  RuntimeObjectList members;
  DS_SafePtr<SVI_GroupNode> groupNode;
  std::shared_ptr<StoredMembers> storedMembers;

 private:
  void InstantiateMembers(RuntimeObjectCache& cache);
};

class SVI_Group_Obj final : public DS_ABObj {
 public:
  explicit SVI_Group_Obj(SVI_Group_Constructor* clone);

  void Draw(DS_2D_Light* renderer) override { Render(renderer, nullptr); }
  // Unless detached: every member drawn, first to last.
  void Render(DS_2D_Light* renderer, std::int32_t* prePassCount) override;
  // Detached: 0; else the members' sum.
  std::int32_t NeedsPrePass() override;
  // The group's own flag and every member's.
  void SetEnabled(bool on) override;
  // Members placed at the group offset and, unless detached, stepped with the group's local time.
  void Update(float localTime) override;
  std::int32_t GetKind() override { return 10; }
  // The draw list lists the members in the group's place (none while detached).
  bool ExpandInto(RuntimeObjectList& list) override { return AppendMembers(list); }

  // Releases the members, then adopts the objects of [first, last) while their descriptions carry a link.
  void AdoptMembers(RuntimeObjectList::const_iterator first, RuntimeObjectList::const_iterator last);
  // Unless detached, the members appended to the list. Always true.
  bool AppendMembers(RuntimeObjectList& list) const;
  // Detached: the linked run after `index` leaves the list; attached: the members go in after `index`. Then
  // the detached value flips.
  void ToggleDetached(std::size_t index, RuntimeObjectList& list);
  // Detached: the number of members; else 0.
  std::size_t ListedMemberCount() const;

  bool Detached() const { return description->detached.value; }
  RuntimeObjectList& Members() { return description->members; }

  SVI_Group_Constructor* description;

 private:
  // Set while the members are walked, so a group that reached itself through its members stops there.
  bool walking_ = false;
};

// Registers the group description and the group node (a second call changes nothing).
void RegisterGroupReaders();
