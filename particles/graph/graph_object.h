// The node-graph particle object: a scene-object description holding one node tree under a root node and a
// speed, and the runtime object that steps the tree on its own clock every frame, sizes its draw records to
// what the tree asks for, lets the tree fill them and draws them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "object_model/params/scaled_params.h"
#include "particles/core/particle_core.h"
#include "particles/graph/node.h"
#include "player/document/document.h"

class SVI_PtclSys_Obj;

class SVI_PtclSys_Constructor : public DS_ABObj_Constructor {
 public:
  // A root at (0, 0, 0), as the readers make it.
  SVI_PtclSys_Constructor() : SVI_PtclSys_Constructor(0.0f, 0.0f, 0.0f) {}
  SVI_PtclSys_Constructor(float x, float y, float z);
  // The clone: base (GUID included) and speed with its clock copied, the tree shared.
  SVI_PtclSys_Constructor(const SVI_PtclSys_Constructor& other);
  ~SVI_PtclSys_Constructor() override = default;

  // The description block after its class name and version.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  // Clears the tree and seeds it again.
  void Reset() override;
  DS_ABObj* CreateRenderObject() override;
  virtual SVI_PtclSys_Constructor* Clone() const;
  // Prepares every node's device objects and seeds the tree; runs once on the clone a runtime object owns.
  virtual void Prepare();

  // One frame of the tree at the runtime object's local time t.
  void Step(SVI_PtclSys_Obj& object, float t);
  SVI_PtclSysNode_Root* Root() const { return root.get(); }

  DS_SafePtr<SVI_PtclSysNode_Root> root;
  MediaSpeedParam speed;
};

// The same description stored under its own class name, with a header of its own before the block.
class SVI_PtclSys_Builder final : public SVI_PtclSys_Constructor {
 public:
  SVI_PtclSys_Builder() = default;
  SVI_PtclSys_Builder(const SVI_PtclSys_Builder& other) = default;

  // No fields of its own: the description's class name and version follow, whose version is used.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  SVI_PtclSys_Constructor* Clone() const override;
};

class SVI_PtclSys_Obj final : public DS_ABObj {
 public:
  explicit SVI_PtclSys_Obj(SVI_PtclSys_Constructor* clone);

  void Draw(DS_2D_Light* renderer) override;
  // Draws the tree with the slide's remaining pre-pass count: every glow of the tree takes its own step, so
  // the object takes none for itself.
  void Render(DS_2D_Light* renderer, std::int32_t* prePassCount) override;
  // The tree's glow pre-passes; none while disabled.
  std::int32_t NeedsPrePass() override;
  bool DrawsPremultiplied() override { return true; }
  // Places the tree: the root physics' input position.
  void SetPosition(float x, float y, float z) override;
  void Update(float localTime) override;

  SVI_PtclSys_Constructor* Description() const { return description; }
  // The record at `index`; null past the last one.
  DrawBatchRecord* Record(std::size_t index) { return index < records.size() ? &records[index] : nullptr; }

  SVI_PtclSys_Constructor* description;
  std::vector<DrawBatchRecord> records;
};
