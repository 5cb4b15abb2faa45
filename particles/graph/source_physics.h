// Source physics: every parent particle becomes a source that waits a delay, emits a number of particles spread
// evenly over an emission window, pauses and starts again for as long as it lives. The source figure places
// its particles on the physics' shape through a motion law; the lattice sweeps a grid of points over the shape
// at timed intervals, one particle per point.
#pragma once

#include <cstdint>
#include <vector>

#include "object_model/params/scaled_params.h"
#include "object_model/timing/chrono_wrap.h"
#include "particles/core/particle_core.h"
#include "particles/graph/motion_laws.h"
#include "particles/graph/physics.h"

// Particles with a limited life.
class SVI_PtclSysPhys_LifeLimit : public SVI_PtclSysPhys_Points {
 public:
  SVI_PtclSysPhys_LifeLimit();
  // A life limit of G(0) x life x (1 - jitter / 100) seconds.
  void AttachMotion(ParticleCell& cell) override;
  float MaxAge() const;

  // Seconds (factor 0.1), its jitter and its graph.
  GraphedFloatPair life;

 protected:
  // The "SVI_PtclSysPhys_LifeLimit" level with its header, then the points block.
  void ReadLifeLimitLevel(DS_IOF_Archive& ar);
};

class SVI_PtclSysPhys_Source;

// One source particle and where it stands in its schedule.
struct SourceRecord {
  enum State : std::int32_t { kDelay = 0, kEmitting = 1, kPause = 2 };

  ParticleCell parent;
  float accumulator = 0.0f;  // particles owed
  SVI_PtclSysPhys_Source* owner = nullptr;
  float remaining = 0.0f;  // seconds left in the state
  std::int32_t state = kDelay;
};

class SVI_PtclSysPhys_Source : public SVI_PtclSysPhys_LifeLimit {
 public:
  using EmissionParam = ChronoWrap<MediaParamT<unsigned int>>;

  SVI_PtclSysPhys_Source();
  void KillAll() override;
  // A source record for every parent; nothing is born now.
  void Emit(ParticleCells& newborn, const ParticleCells* parents) override;
  // The particles age, every source steps its schedule and emits what it owes; the newborn join the list.
  void Update(ParticleCells& newborn, const ParticleCells* roots, float dt) override;
  // The emission's controller, named "Emission".
  void CollectParams(PhysicsParamList& list, int arg) override;
  // Makes the particles the record owes (as many as fit under the cap); the fraction is carried.
  virtual void EmitFromSource(SourceRecord& record, ParticleCells& out);

  // One schedule step of dt seconds; false when the source's parent is gone or dead.
  bool StepSchedule(SourceRecord& record, float dt) const;
  // N / E, or 0 without a window.
  float Rate() const;

  EmissionParam emission;
  SourceScheduleParams schedule;  // mode, window E, pause P, delay D
  std::vector<DS_SafePtr<SourceRecord>> sources;

 protected:
  // A new particle under `parent` with its motion, appended to `out`.
  void MakeParticle(const ParticleCell& parent, ParticleCells& out);
  // Room left under the cap once `out` joins the list.
  std::size_t RoomWith(const ParticleCells& out) const;
  // The "SVI_PtclSysPhys_Source" block with its header and the levels below it.
  void ReadSourceLevel(DS_IOF_Archive& ar);

 private:
  void ReadScheduleFields(DS_IOF_Archive& ar, std::uint32_t version);
};

// Sources whose particles a motion law places on the physics' shape and sets moving.
class SVI_PtclSysPhys_SourceFig : public SVI_PtclSysPhys_Source {
 public:
  bool Accept(PhysicsVisitor& visitor, void* a, void* b) override { return visitor.VisitSourceFig(*this, a, b); }
  void Update(ParticleCells& newborn, const ParticleCells* roots, float dt) override;
  bool SetOwner(DS_SafePtr<OriginUi> handle) override;
  // Depth sorting when the law moves its particles in depth.
  bool QueryOption() const override;
  // The life limit, then the law; without a law the particle stays at its source.
  void AttachMotion(ParticleCell& cell) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  DS_SafePtr<SVI_PtclSys_MotionLaw> law;

 private:
  // The law follows the shape the physics holds now.
  void ShareShape();
};

// A sweep of one emission event over the lattice.
struct LatticeWalker {
  float endTime = 0.0f;
  float elapsed = 0.0f;
  ParticleCell parent;
};

// Every emission event sweeps a grid of u count x v count points over the shape.
class SVI_PtclSysPhys_Lattice : public SVI_PtclSysPhys_Source {
 public:
  SVI_PtclSysPhys_Lattice();
  bool Accept(PhysicsVisitor& visitor, void* a, void* b) override { return visitor.VisitLattice(*this, a, b); }
  void KillAll() override;
  void Update(ParticleCells& newborn, const ParticleCells* roots, float dt) override;
  // Makes walkers instead of particles.
  void EmitFromSource(SourceRecord& record, ParticleCells& out) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // The grid points whose time lies in [t0, t0 + dt), or in [t0, t0 + dt] on the walker's last step.
  void SweepStep(const LatticeWalker& walker, float dt, bool last, ParticleCells& out);
  // u count x v count, or 0 when the grid is larger than a physics can hold.
  std::uint64_t GridPoints() const;

  MediaParamT<unsigned int> vCount{5u};
  MediaParamT<unsigned int> uCount{5u};
  MediaParamT<int> flipV{0};
  MediaParamT<int> flipU{0};
  TimeParam vStep;
  TimeParam uStep;
  std::vector<DS_SafePtr<LatticeWalker>> walkers;
};

void RegisterSourcePhysicsReaders();
