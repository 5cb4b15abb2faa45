// The physics of the node graph: the interface every physics family implements (where particles are born,
// how many and how they move), the point list most families build on, the operations on point lists and
// the registry of editor origin handles that physics constructors consult.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "geometry/figures_2d.h"
#include "object_model/archive/registry.h"
#include "object_model/params/collection_params.h"
#include "particles/core/particle_core.h"

class SVI_SmartTiming;
class SVI_PtclSysPhys_RootPnt;
class SVI_PtclSysPhys_ConstPntGroup;
class SVI_PtclSysPhys_PntNest;
class SVI_PtclSysPhys_Swarm;
class SVI_PtclSysPhys_Flow;
class SVI_PtclSysPhys_LifeEndless;
class SVI_PtclSysPhys_FixedSpots;
class SVI_PtclSysPhys_SourceFig;
class SVI_PtclSysPhys_Lattice;
class SVI_PtclSysPhys_Track;
class SVI_PtclSysPhys_TrackPerspective;
class SVI_PtclSysPhys_Text;
class SVI_PtclSysPhys_CrawlingText;

// Most particles one physics holds: what one draw record draws. Further births are dropped.
constexpr std::size_t kMaxPhysicsParticles = kMaxGeometryParticles;

// An editor-side origin handle. No class of the player implements it.
class OriginUi {
 public:
  virtual ~OriginUi() = default;
  virtual svi_string Name() const = 0;
  // A replacement geometry for `geometry` (owned by the caller), or null.
  virtual SVI_VGeom2D* Adopt(const SVI_VGeom2D* geometry) = 0;
};

// Names of origin handles to their factories. Nothing registers in the player, so every lookup finds none.
class OriginUiRegistry {
 public:
  using Factory = OriginUi* (*)();
  static OriginUiRegistry& Instance();
  void Register(std::u16string_view name, Factory factory);
  // A new handle of the named kind (exact, case-sensitive name), or null.
  OriginUi* Create(std::u16string_view name) const;

 private:
  std::map<svi_string, Factory, std::less<>> factories_;
};

// One named animatable parameter of a physics, as the node graph lists them.
struct PhysicsParamEntry {
  svi_string name;
  MediaParam* param = nullptr;
};
using PhysicsParamList = std::vector<PhysicsParamEntry>;

// Double dispatch over the concrete physics classes; every operation answers false unless overridden. The
// two arguments are passed through untouched.
class PhysicsVisitor {
 public:
  virtual ~PhysicsVisitor() = default;
  virtual bool VisitRootPnt(SVI_PtclSysPhys_RootPnt&, void*, void*) { return false; }
  virtual bool VisitConstPntGroup(SVI_PtclSysPhys_ConstPntGroup&, void*, void*) { return false; }
  virtual bool VisitPntNest(SVI_PtclSysPhys_PntNest&, void*, void*) { return false; }
  virtual bool VisitSwarm(SVI_PtclSysPhys_Swarm&, void*, void*) { return false; }
  virtual bool VisitFlow(SVI_PtclSysPhys_Flow&, void*, void*) { return false; }
  virtual bool VisitLifeEndless(SVI_PtclSysPhys_LifeEndless&, void*, void*) { return false; }
  virtual bool VisitFixedSpots(SVI_PtclSysPhys_FixedSpots&, void*, void*) { return false; }
  virtual bool VisitSourceFig(SVI_PtclSysPhys_SourceFig&, void*, void*) { return false; }
  virtual bool VisitLattice(SVI_PtclSysPhys_Lattice&, void*, void*) { return false; }
  virtual bool VisitTrack(SVI_PtclSysPhys_Track&, void*, void*) { return false; }
  virtual bool VisitTrackPerspective(SVI_PtclSysPhys_TrackPerspective&, void*, void*) { return false; }
  virtual bool VisitText(SVI_PtclSysPhys_Text&, void*, void*) { return false; }
  virtual bool VisitCrawlingText(SVI_PtclSysPhys_CrawlingText&, void*, void*) { return false; }
};

class SVI_PtclSys_Physics : public SVI_IOF_Item {
 public:
  SVI_PtclSys_Physics() = default;
  SVI_PtclSys_Physics(const SVI_PtclSys_Physics&) = delete;
  SVI_PtclSys_Physics& operator=(const SVI_PtclSys_Physics&) = delete;

  virtual void KillAll() = 0;
  // Receives the owning object's timing; nothing in the base.
  virtual void SetTiming(SVI_SmartTiming*) {}
  // The particles born for `parents` (null: none) replace the contents of `newborn`.
  virtual void Emit(ParticleCells& newborn, const ParticleCells* parents);
  // One frame step of dt seconds (already clamped). `roots` is the root physics' particle list, null when
  // the root updates itself. The particles born in the step replace the contents of `newborn`.
  virtual void Update(ParticleCells& newborn, const ParticleCells* roots, float dt) = 0;
  // Re-runs the particles' transforms without time passing; `out` ends empty.
  virtual void Refresh(ParticleCells& out);
  virtual bool Accept(PhysicsVisitor& visitor, void* a, void* b);
  // Takes the handle when its Adopt answers a geometry; false (and nothing changed) otherwise.
  virtual bool SetOwner(DS_SafePtr<OriginUi> handle);
  // Appends this physics' named animatable parameters; nothing in the base.
  virtual void CollectParams(PhysicsParamList&, int) {}

  // Installs `shape` (ownership taken) unless it is the held one; listeners are told of a change. A shape
  // replaced while particles live is kept until they are gone, since their transforms point at it.
  void SetGeometry(SVI_VGeom2D* shape);
  SVI_VGeom2D* Geometry() const { return geometry.object(); }

  // The "SVI_PtclSys_Physics" block: header, then the fields of its version.
  void ReadPhysicsBase(DS_IOF_Archive& ar);

  DS_SafePtr<OriginUi> originHandle;
  SVI_SmartGeom<SVI_VGeom2D> geometry;

 protected:
  // Drops the shapes kept for particles that are gone.
  void ReleaseRetiredGeometry() { retiredGeometry_.clear(); }
  // True while particles may point at the held shape or a retired one.
  virtual bool HoldsParticles() const { return false; }

 private:
  std::vector<DS_SafePtr<SVI_VGeom2D>> retiredGeometry_;
};

class SVI_PtclSysPhys_Points : public SVI_PtclSys_Physics {
 public:
  // Every particle is flagged dead (other holders see it so), then the list is emptied.
  void KillAll() override;
  // Steps every particle; the dead leave the list, the survivors keep their order. No newborns.
  void Update(ParticleCells& newborn, const ParticleCells* roots, float dt) override;
  void Refresh(ParticleCells& out) override;
  // Whether the picture nodes at and below this physics' node sort their particles by depth.
  virtual bool QueryOption() const { return false; }
  // Gives a new particle the family's motion; nothing here.
  virtual void AttachMotion(ParticleCell&) {}

  // The "SVI_PtclSysPhys_Points" header (skipped), then the base block.
  void ReadPointsBase(DS_IOF_Archive& ar);

  ParticleCells particles;

 protected:
  bool HoldsParticles() const override { return !particles.empty(); }
  // Room left under kMaxPhysicsParticles.
  std::size_t Room() const {
    return particles.size() < kMaxPhysicsParticles ? kMaxPhysicsParticles - particles.size() : 0;
  }
};

// Depth of a particle: the z of its position, plus its parent's world z when it is parent-relative.
bool DepthGreater(const ParticleCell& a, const ParticleCell& b);
// Sorts deepest first.
void SortByDepth(ParticleCells& points);
// Appends shared cells, reserving room for them first.
void AppendParticles(ParticleCells& points, const ParticleCell* first, const ParticleCell* last);
void ReserveParticles(ParticleCells& points, std::size_t n);
