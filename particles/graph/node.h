// The node tree of a node-graph particle system. Every node may own a physics that holds its particles;
// a node's particles are born on the particles of its parent node. The tree is walked recursively to seed,
// step (counting the draw records it will fill), fill the records, draw, prepare the device, clear and count
// the glow pre-passes. Updates visit the children first to last; filling and drawing visit them last to
// first, so the first child is drawn last, on top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/figures_2d.h"
#include "object_model/archive/registry.h"
#include "object_model/params/collection_params.h"
#include "object_model/params/listeners.h"
#include "object_model/params/safe_ptr.h"
#include "particles/core/particle_core.h"
#include "particles/graph/physics.h"
#include "particles/graph/point_groups.h"
#include "platform/d3dx9/d3dx9math.h"

class DS_2D_Light;
class SVI_PtclSys_Constructor;
class SVI_PtclSys_Obj;
class SVI_PtclSys_Option;

using PtclSysNodeList = SVI_SmartVectorPtr<SVI_PtclSys_Node>;
using PtclSysEffectList = SVI_SmartVectorPtr<SVI_ParticlSystem_Effect>;

class SVI_PtclSys_Node : public SVI_IOF_Item {
 public:
  SVI_PtclSys_Node();
  SVI_PtclSys_Node(const SVI_PtclSys_Node&) = delete;
  SVI_PtclSys_Node& operator=(const SVI_PtclSys_Node&) = delete;
  ~SVI_PtclSys_Node() override;

  // M = M x the frames of the node and its ancestors, the outermost first.
  virtual void ComposeWorldMatrix(D3DXMATRIX& m) const;
  // Takes a world point into the node's frame.
  virtual void ToLocal(D3DXVECTOR3& point) const;
  // Loads effects and textures; runs once when the runtime object is made, before the first Seed.
  virtual void PrepareDevice(SVI_PtclSys_Constructor* description);
  // Empties the physics of the subtree.
  virtual void Clear();
  // New particles for the given parent particles (none: no parents).
  virtual void Seed(const ParticleCells* parents);
  // One frame; answers the number of draw records the subtree fills.
  virtual std::int32_t Update(float dt, const ParticleCells* rootParticles);
  // Every drawing node fills the record at `index` and moves the index on.
  virtual void BuildDrawRecords(SVI_PtclSys_Obj& object, std::size_t& index);
  // Draws the records in the order BuildDrawRecords filled them. `pass` is the slide's remaining pre-pass
  // count (null when the caller keeps none).
  virtual void Render(SVI_PtclSys_Obj& object, std::size_t& index, DS_2D_Light* renderer, std::int32_t* pass);
  // The glow pre-passes the subtree takes while it draws.
  virtual std::int32_t Count();
  // Whether the node's particles are drawn sorted by depth.
  virtual bool NeedsDepthSort() const;
  // Lists the subtree's shared parameters.
  virtual void CollectParams(PhysicsParamList& list, std::int32_t flag);
  // The node's drawing options (glow first); none in the base.
  virtual SVI_PtclSys_Option* Options() { return nullptr; }
  // Makes the node reseed itself whenever `source` changes; the earlier binding is dropped.
  virtual bool BindChangeSource(SVI_VGeom2D* source);
  // The figure of the node's physics; none without one.
  virtual SVI_VGeom2D* Figure() const { return nullptr; }
  // The node's particle list; none without a physics.
  virtual ParticleCells* Particles() { return nullptr; }

  // Clears the node, then seeds it from its parent's particles.
  void Reseed();
  // The "SVI_PtclSys_Node" block: class name, version and body.
  void ReadNode(DS_IOF_Archive& ar);
  // The children that exist, in list order.
  template <class F>
  void ForEachChild(F&& f) const {
    for (const auto& cell : children.value)
      if (SVI_PtclSys_Node* child = cell.get()) f(*child);
  }
  // The children that exist, from the last to the first.
  template <class F>
  void ForEachChildBackwards(F&& f) const {
    for (auto it = children.value.rbegin(); it != children.value.rend(); ++it)
      if (SVI_PtclSys_Node* child = it->get()) f(*child);
  }
  // Adds a child at the end and makes this node its parent.
  void AppendChild(SVI_PtclSys_Node* child);
  // Adds an effect at the end of the node's effect list.
  void AppendEffect(SVI_ParticlSystem_Effect* effect);

  svi_string name;
  PtclSysEffectList effects;
  DS_SafePtr<SVI_IOF_Item> attachment;
  PtclSysNodeList children;
  FigureCallbackHolder changeLinks;
  SVI_PtclSys_Node* parent = nullptr;

 protected:
  // The sum of the children's Update, first to last.
  std::int32_t UpdateChildren(float dt, const ParticleCells* rootParticles);
  void SeedChildren(const ParticleCells* parents);
};

// The anchor of a particle system: one root particle that every first-level node emits from.
class SVI_PtclSysNode_Root : public SVI_PtclSys_Node {
 public:
  SVI_PtclSysNode_Root();
  SVI_PtclSysNode_Root(float x, float y, float z);
  ~SVI_PtclSysNode_Root() override;

  void ComposeWorldMatrix(D3DXMATRIX& m) const override;
  void ToLocal(D3DXVECTOR3& point) const override;
  void Seed(const ParticleCells* parents) override;
  std::int32_t Update(float dt, const ParticleCells* rootParticles) override;
  // The two root cells named "Size" and "Translucency", then the children's.
  void CollectParams(PhysicsParamList& list, std::int32_t flag) override;
  ParticleCells* Particles() override;

  // The root block: the physics block, then the node block.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The root particle; null when the root physics holds none.
  ParticleRecord* RootParticle() const;
  // Where the tree sits: the physics position plus its input position.
  D3DXVECTOR3 Origin() const;

  DS_SafePtr<SVI_PtclSysPhys_RootPnt> physics;

 private:
  ParticleCells newborn_;  // the root's own newborns, dropped every frame
};

// A node whose physics emits particles that the node sets up with its effects and motion.
class SVI_PtclSysNode_Emitter : public SVI_PtclSys_Node {
 public:
  SVI_PtclSysNode_Emitter() = default;
  ~SVI_PtclSysNode_Emitter() override;

  void ComposeWorldMatrix(D3DXMATRIX& m) const override;
  void ToLocal(D3DXVECTOR3& point) const override;
  void Clear() override;
  void Seed(const ParticleCells* parents) override;
  std::int32_t Update(float dt, const ParticleCells* rootParticles) override;
  bool NeedsDepthSort() const override;
  void CollectParams(PhysicsParamList& list, std::int32_t flag) override;
  SVI_VGeom2D* Figure() const override;
  ParticleCells* Particles() override;

  // The per-particle set-up of a newborn: its effects vector, every transform primed, then the kinematic
  // step unless the particle asks for none.
  virtual void SetupParticle(const ParticleCell& particle);

  // The emitter block: the physics block (kept only when it is a point list), then the node block.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  // Reads the emitter level (class name, version and body) into this node: for the picture nodes.
  void ReadEmitterBlock(DS_IOF_Archive& ar);
  // Installs a physics (the node takes it) and binds the node to its figure.
  void SetPhysics(SVI_PtclSys_Physics* next);
  // The physics when it is a point list; null otherwise.
  SVI_PtclSysPhys_Points* Points() const;
  // The position of the physics' figure; zero without a figure.
  D3DXVECTOR3 FigurePosition() const;

  DS_SafePtr<SVI_PtclSys_Physics> physics;

 protected:
  // The physics' newborns of one Seed or Update, set up and handed to the children.
  void AdoptNewborn(ParticleCells& newborn);

  ParticleCells newborn_;  // kept between frames so a steady tree allocates nothing
};
