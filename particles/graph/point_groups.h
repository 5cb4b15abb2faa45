// The point-group physics: the root particle of a system, a fixed number of particles per parent, particles
// on random points of a shape that stay, swarm or flow, and a grid of spots whose age cycles for ever. The
// motion is done by particle-core transforms that point back into these parameters, so a later change of a
// parameter reaches every living particle.
#pragma once

#include <cstdint>

#include "object_model/params/geometric_params.h"
#include "object_model/params/vgraph.h"
#include "object_model/timing/chrono_wrap.h"
#include "particles/core/particle_core.h"
#include "particles/graph/physics.h"

// How many of `perParent` x `parents` births fit under the cap `room`, worked out in 64 bits.
std::size_t BirthsThatFit(std::uint64_t perParent, std::size_t parents, std::size_t room);

// The one particle that stands for a whole particle system at the root of its node tree.
class SVI_PtclSysPhys_RootPnt : public SVI_PtclSysPhys_Points {
 public:
  using ScaleParam = ChronoWrap<UINTSclaleTo<float>>;
  using TransparencyParam = ChronoWrap<SVI_SmartAlpha>;

  explicit SVI_PtclSysPhys_RootPnt(const D3DXVECTOR3& position = D3DXVECTOR3(0.0f, 0.0f, 0.0f));

  // Places the root particle at offset + input position and steps it; never any newborn.
  void Update(ParticleCells& newborn, const ParticleCells* roots, float dt) override;
  bool Accept(PhysicsVisitor& visitor, void* a, void* b) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // The root particle (null once KillAll emptied the list).
  ParticleRecord* Root() const { return particles.empty() ? nullptr : particles.front().get(); }
  // offset + input position.
  D3DXVECTOR3 Placement() const;

  MediaParamT<D3DXVECTOR3> offset;
  SVI_SmartAngle angle;
  MediaParamT<int> spinDirection{0};
  UINTSclaleTo<float> spinSpeed{0.0069813174f, 0.0f, 0};  // radians per second
  // Shared cells: the node graph lists them as "Size" and "Translucency".
  DS_SafePtr<ScaleParam> scale;
  DS_SafePtr<TransparencyParam> transparency;  // its effective value is the opacity
  D3DXVECTOR3 inputPosition{0.0f, 0.0f, 0.0f};

 private:
  void MakeRootParticle();
  // The block the orientation transform reads, taken from the parameters before each step.
  OrientationParams orientation_;
};

// A constant number of particles per parent particle.
class SVI_PtclSysPhys_ConstPntGroup : public SVI_PtclSysPhys_Points {
 public:
  // countPerParent particles for each parent in order, appended to the list and returned.
  void Emit(ParticleCells& newborn, const ParticleCells* parents) override;
  bool Accept(PhysicsVisitor& visitor, void* a, void* b) override;
  // The particle dies with its parent.
  void AttachMotion(ParticleCell& cell) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The count field, then the points block.
  void ReadGroupLevel(DS_IOF_Archive& ar);

  MediaParamT<unsigned int> countPerParent{1};

 protected:
  // False when the family cannot place particles now (so nothing is born).
  virtual bool CanEmit() const { return true; }
};

// Particles at random points of the shape.
class SVI_PtclSysPhys_PntNest : public SVI_PtclSysPhys_ConstPntGroup {
 public:
  bool Accept(PhysicsVisitor& visitor, void* a, void* b) override;
  void AttachMotion(ParticleCell& cell) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The "SVI_PtclSysPhys_PntNest" header, its level and the levels below it.
  void ReadNestLevel(DS_IOF_Archive& ar);

 protected:
  // Without a shape there is nowhere to put a particle.
  bool CanEmit() const override { return Geometry() != nullptr; }
};

// Particles that fly about at random inside the shape.
class SVI_PtclSysPhys_Swarm : public SVI_PtclSysPhys_PntNest {
 public:
  bool Accept(PhysicsVisitor& visitor, void* a, void* b) override;
  void AttachMotion(ParticleCell& cell) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  SwarmParams swarm;
};

// Particles that stream across the shape.
class SVI_PtclSysPhys_Flow : public SVI_PtclSysPhys_PntNest {
 public:
  bool Accept(PhysicsVisitor& visitor, void* a, void* b) override;
  void AttachMotion(ParticleCell& cell) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  FlowParams flow;
};

// Particles whose normalised age cycles for ever with the life period.
class SVI_PtclSysPhys_LifeEndless : public SVI_PtclSysPhys_Points {
 public:
  SVI_PtclSysPhys_LifeEndless();
  bool Accept(PhysicsVisitor& visitor, void* a, void* b) override;
  // Dies with its parent; its age cycles with the life period.
  void AttachMotion(ParticleCell& cell) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The "SVI_PtclSysPhys_LifeEndless" header, its level and the points block.
  void ReadLifeLevel(DS_IOF_Archive& ar);
  // Jitter factor x life x the life curve at 0 (a missing curve counts as 1).
  float LifePeriod() const;

  GraphedFloatPair life;  // life in seconds (factor 0.1) and its jitter; the life curve
};

// A grid of spots on the shape, optionally travelling through the shape's (u, v) space.
class SVI_PtclSysPhys_FixedSpots : public SVI_PtclSysPhys_LifeEndless {
 public:
  // columns x rows spots per parent, columns varying fastest.
  void Emit(ParticleCells& newborn, const ParticleCells* parents) override;
  bool Accept(PhysicsVisitor& visitor, void* a, void* b) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  // One spot at (u, v) of the shape under `parent`.
  ParticleCell MakeSpot(const ParticleCell& parent, float u, float v);

  MediaParamT<unsigned int> columns{3};
  MediaParamT<unsigned int> rows{3};
  MediaParamT<int> loopFlag{0};  // exactly 1 makes the spots travel
  LoopMotionParams loop;
};
