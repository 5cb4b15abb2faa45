// Track physics: a fixed group of particles per parent runs along a curve, may wait at its start and end
// (optionally hidden while waiting) and starts again or goes back and forth. The perspective variant makes the
// curve lead away from the viewer: particles slow down and shrink towards its far end.
#pragma once

#include <cstdint>

#include "object_model/params/collection_params.h"
#include "object_model/params/scaled_params.h"
#include "particles/core/particle_core.h"
#include "particles/graph/point_groups.h"

class SVI_PtclSysPhys_Track : public SVI_PtclSysPhys_ConstPntGroup {
 public:
  // A default B-spline curve, speed 50 a second, back and forth, no pauses.
  SVI_PtclSysPhys_Track();
  bool Accept(PhysicsVisitor& visitor, void* a, void* b) override { return visitor.VisitTrack(*this, a, b); }
  void Emit(ParticleCells& newborn, const ParticleCells* parents) override;
  void Update(ParticleCells& newborn, const ParticleCells* roots, float dt) override;
  void Refresh(ParticleCells& out) override;
  // Follows the curve; the particle does not die with its parent.
  void AttachMotion(ParticleCell& cell) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // Installs a curve (ownership taken; none leaves the track without one) and builds its offsets.
  void SetCurve(SVI_VGeom2D_Curve* shape);

  SVI_SmartGeom<SVI_VGeom2D_Curve> curve;
  // Speed, ping-pong (0 starts again, other values go back and forth), easing, orientation; depth, reverse
  // and the fixed position of the perspective variant.
  TrackParams motion;
  TimeParam startPause;
  TimeParam endPause;
  MediaParamT<int> hideDuringStartPause{0};
  MediaParamT<int> hideDuringEndPause{0};

 protected:
  // A track without a curve has nowhere to put a particle.
  bool CanEmit() const override { return curve.object() != nullptr; }
  // The curve and the pause block as the motion transforms read them, taken from the parameters before
  // every use, so a change reaches every particle at its next step.
  void SyncMotionBlocks();
  void ReadTrackLevel(DS_IOF_Archive& ar, std::uint32_t version);

  const SVI_VGeom2D_Curve* followed_ = nullptr;
  TrackTiming timing_;
};

class SVI_PtclSysPhys_TrackPerspective : public SVI_PtclSysPhys_Track {
 public:
  SVI_PtclSysPhys_TrackPerspective();
  bool Accept(PhysicsVisitor& visitor, void* a, void* b) override { return visitor.VisitTrackPerspective(*this, a, b); }
  // Follows a 100-unit segment of its own for the progress and is placed on the track's curve.
  void AttachMotion(ParticleCell& cell) override;
  // No fields; then the track block under its own header.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

 private:
  // The segment from (0, 0, 0) to (100, 0, 0) that gives every particle its progress; it never changes.
  DS_SafePtr<SVI_VGeom2D_Curve> segment_;
  const SVI_VGeom2D_Curve* segmentFollowed_ = nullptr;
};

void RegisterTrackPhysicsReaders();
