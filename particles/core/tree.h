// Particle trees: a description owning a root particle and a tree of nodes. Every node holds a geometry
// that makes particles from the particles of the node above; stems pass their particles on to their child
// nodes, leaves draw theirs. The description's runtime object steps the tree every frame, collects one draw
// record per drawing node and draws them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "object_model/archive/registry.h"
#include "object_model/params/collection_params.h"
#include "particles/core/geometry_base.h"
#include "particles/core/particle_record.h"
#include "platform/base/com_ref.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/document/document.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

class DS_2D_Light;
class SVI_PSTree_Node;
class SVI_PtclSys_Mesh;
struct ID3DXEffect;

// Nodes and geometries are read through the registry of SVI_IOF_Item.
template <>
struct RegistryOf<SVI_PSTree_Node> {
  using Family = SVI_IOF_Item;
};
template <>
struct RegistryOf<SVI_PtclSys_Geometry> {
  using Family = SVI_IOF_Item;
};

// One batch of textured, coloured quads (24-byte vertices) filled every frame by one drawing node.
using DrawBatchRecord = GridMesh;

// Whatever can be a node's parent: the root description or a node.
class SVI_PSTree_Node_Parent {
 public:
  virtual ~SVI_PSTree_Node_Parent() = default;
  // Gives a child node its first particles.
  virtual void SeedChild(SVI_PSTree_Node* child) = 0;
  virtual void AttachTo(SVI_PSTree_Node_Parent* parent) { parentNode = parent; }
  // The depth a child attached to this parent gets: 0 under the root, one more per node.
  virtual std::int32_t ChildDepth() const { return 0; }

  SVI_PSTree_Node_Parent* parentNode = nullptr;
};

using NodeList = SVI_SmartVectorPtr<SVI_PSTree_Node>;

// A count, then that many node blocks read through the registry; a class without a reader gives an entry
// without node. Each entry is appended with notification.
void ReadNodeList(DS_IOF_Archive& ar, NodeList& list);

class SVI_PSTree_Node : public SVI_IOF_Item, public SVI_PSTree_Node_Parent {
 public:
  SVI_PSTree_Node() = default;
  SVI_PSTree_Node(const SVI_PSTree_Node&) = delete;
  SVI_PSTree_Node& operator=(const SVI_PSTree_Node&) = delete;

  // Kills every particle of the own geometry, then asks the parent for new ones.
  virtual void Restart();
  virtual std::int32_t NeedsPrePass() { return 0; }
  virtual void Seed(const ParticleCells& parents);
  virtual void SpawnFromParent(const ParticleCell& parent);
  // Advances one frame; returns the number of draw records the node fills.
  virtual std::int32_t Update(float dt, const ParticleCells& parentParticles) = 0;
  virtual void BuildDrawRecords(SVI_PtclSys_Mesh& owner, std::size_t& index) = 0;
  // `pass` is the renderer's remaining pre-pass count (null when the caller keeps none).
  virtual void Render(SVI_PtclSys_Mesh& owner, std::size_t& index, ID3DXEffect* effect, DS_2D_Light* renderer,
                      std::int32_t* pass) = 0;
  virtual void Prepare();
  virtual void ClearAll();

  void SeedChild(SVI_PSTree_Node* child) override;
  void AttachTo(SVI_PSTree_Node_Parent* parent) override;
  std::int32_t ChildDepth() const override { return depth + 1; }

  SVI_PtclSys_Geometry* Geometry() const { return geometry.get(); }
  // The "SVI_PSTree_Node" block: header, name, geometry block, children.
  void ReadNode(DS_IOF_Archive& ar);

  svi_string name;
  DS_SafePtr<SVI_PtclSys_Geometry> geometry;
  NodeList children;
  std::int32_t depth = 0;

 protected:
  // The particles of one spawn, emptied after it; kept between spawns so births allocate nothing.
  ParticleCells spawned_;
};

// A node that passes its particles on to its children.
class SVI_PSTree_Stem final : public SVI_PSTree_Node {
 public:
  std::int32_t NeedsPrePass() override;
  std::int32_t Update(float dt, const ParticleCells& parentParticles) override;
  void BuildDrawRecords(SVI_PtclSys_Mesh& owner, std::size_t& index) override;
  void Render(SVI_PtclSys_Mesh& owner, std::size_t& index, ID3DXEffect* effect, DS_2D_Light* renderer,
              std::int32_t* pass) override;
  // No fields of its own; then the node block.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

 private:
  ParticleCells newborn_;  // kept between frames so a steady tree allocates nothing
};

class SVI_PSTree_Root : public DS_ABObj_Constructor, public SVI_PSTree_Node_Parent {
 public:
  SVI_PSTree_Root();
  // The clone: parameter values, effect link, stored integer, speed clock and back pointer copied; stems,
  // root particle and compiled effect shared.
  SVI_PSTree_Root(const SVI_PSTree_Root& other);
  ~SVI_PSTree_Root() override = default;

  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  std::int32_t GetKind() const override { return 8; }
  // With restart-on-reset: clears the tree and seeds it afresh.
  void Reset() override;
  DS_ABObj* CreateRenderObject() override;
  void Prepare();
  // One frame of the tree at the runtime object's local time.
  void Step(float time);

  void SeedChild(SVI_PSTree_Node* child) override;

  DS_HLSLEffectFile effect{u"assetpack.dll", 185};
  MediaParamT<D3DXVECTOR3> position{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  NodeList stems;
  MediaParamT<int> restartOnReset{1};
  UINTSclaleTo<float> size{0.01f, 0.0f, 100};
  UINTSclaleTo<float> transparency{-0.01f, 1.0f, 0};
  std::int32_t storedValue = 0;
  MediaSpeedParam speed;
  SVI_PtclSys_Mesh* mesh = nullptr;
  ParticleCell rootParticle;
  ComRef<ID3DXEffect> compiledEffect;

 private:
  ParticleCells rootCells_;  // the root particle alone, handed to the stems every frame
};

// The runtime object of a particle tree.
class SVI_PtclSys_Mesh final : public DS_ABObj {
 public:
  explicit SVI_PtclSys_Mesh(SVI_PSTree_Root* clone);

  void Draw(DS_2D_Light* renderer) override;
  // Draws the stems with the remaining pre-pass count: each glow leaf that reads the picture takes its own
  // step, so the object takes none for itself here.
  void Render(DS_2D_Light* renderer, std::int32_t* prePassCount) override;
  std::int32_t NeedsPrePass() override;
  void Update(float localTime) override;

  SVI_PSTree_Root* Tree() const { return clone_; }
  // The record at `index`; null past the last one.
  DrawBatchRecord* Record(std::size_t index) { return index < records.size() ? &records[index] : nullptr; }

  std::vector<DrawBatchRecord> records;

 private:
  void DrawStems(DS_2D_Light* renderer, std::int32_t* prePassCount);
  SVI_PSTree_Root* clone_;
};
